# Wine set-up shared by the test and run scripts: one prefix inside the build tree, no
# Mono/Gecko installers, quiet logs.
wine_env() {
  export WINEPREFIX=${WINEPREFIX:-$ROOT/build/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
  # A 64-bit prefix: Wine's own processes (wineboot, services, explorer) then run natively,
  # and only the 32-bit programs under test need 32-bit Wine (emulated on some kernels).
  export WINEARCH=win64
  # Where 32-bit programs run under qemu-user, qemu's default reservation of the whole 4 GiB
  # guest space makes Wine's fixed mapping of the shared user data page (0x7ffe0000) fail
  # with STATUS_CONFLICTING_ADDRESSES before main(); a 3 GiB reservation leaves it free.
  # Native 32-bit kernels ignore the variable.
  export QEMU_RESERVED_VA=${QEMU_RESERVED_VA:-0xc0000000}
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 1800 wineboot -i >/dev/null 2>&1 || true
    # Wine's menu font has no Japanese glyphs: link it to the IPA font the set-up installs.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v Tahoma /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1 || true
  fi
}

# wine_services_start — Wine's background services (services.exe, winedevice.exe) for a server
# kept with `wineserver -p`, brought up here with their output on /dev/null: started by the
# first test instead, they would hold that test's output pipe open, and the test runner would
# wait for them for ever.
wine_services_start() {
  local loader=/usr/lib/wine/wine64
  [ -x "$loader" ] || loader=wine
  "$loader" wineboot.exe </dev/null >/dev/null 2>&1 || true
}

# Wine's shell (explorer.exe, which docks the tray icons into the tray host) starts with the
# first program that needs a desktop. Brought up here by a quick native 64-bit command, it has
# its tray ready before a test's program adds an icon.
wine_shell_start() {
  local loader=/usr/lib/wine/wine64
  [ -x "$loader" ] || loader=wine
  "$loader" cmd.exe /c exit >/dev/null 2>&1 || true
  for _ in $(seq 1 300); do
    xwininfo -root -tree 2>/dev/null | grep -q '"explorer.exe"' && break
    sleep 0.1
  done
  sleep 1
}
