# Wine set-up shared by the test and run scripts: one prefix inside the build tree, no
# Mono/Gecko installers, quiet logs. A new prefix is a copy of one made once per Wine version
# and kept outside the clone (scripts/lib/cache.sh): making one takes minutes where 32-bit Wine
# runs emulated.
source "$(dirname "${BASH_SOURCE[0]}")/cache.sh"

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
    # Made in place only where nothing can be kept (the copy fails with 2 then).
    local code=0
    wine_prefix_copy "$WINEPREFIX" || code=$?
    [ "$code" != 2 ] || wine_prefix_make "$WINEPREFIX"
  fi
}

# wine_prefix_make <dir> — a new prefix at <dir> (which must not exist yet). Fails when a step
# failed; the prefix may still be usable then.
wine_prefix_make() {
  (
    export WINEPREFIX=$1
    code=0
    timeout 1800 wineboot -i >/dev/null 2>&1 || code=$?
    # Wine's menu font has no Japanese glyphs: link it to the IPA font the set-up installs.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v Tahoma /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1 || code=$?
    exit "$code"
  )
}

# wine_prefix_key — what a kept prefix depends on: the Wine packages, the prefix's architecture,
# the user (whose folders it holds) and how wine_prefix_make makes it (the "2": raise it when
# that changes).
wine_prefix_key() {
  {
    echo 2 "$WINEARCH" "$(id -un)"
    dpkg-query -W -f='${Package} ${Version} ${Architecture}\n' wine wine32 wine64 libwine \
      libwine:i386 2>/dev/null || wine --version 2>/dev/null
  } | sha256sum | cut -c1-16
}

# wine_prefix_copy <dir> — <dir> as a copy of the kept prefix of this Wine, made first when there
# is none. Fails with 1 when no prefix could be made, with 2 when the cache folder cannot be
# written.
wine_prefix_copy() {
  local dest=$1 cache key kept
  cache=$(varnok_cache)/wine
  key=$(wine_prefix_key)
  kept=$cache/prefix-$key
  mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || return 2
  # One maker at a time; a run that waits here finds the prefix made.
  local code=0
  (
    flock 9
    [ -f "$kept/system.reg" ] && exit 0
    # Halves left by a maker that was stopped (no other maker runs while we hold the lock).
    find "$cache" -mindepth 1 -maxdepth 1 -name 'new-*' -exec rm -rf {} +
    new=$cache/new-$$
    made=0
    wine_prefix_make "$new" || made=$?
    # The server keeps the registry in memory and writes it when it ends: the copy must only be
    # taken after that, and no server may stay behind on the kept prefix.
    WINEPREFIX=$new timeout 120 wineserver -w 2>/dev/null || true
    WINEPREFIX=$new wineserver -k 2>/dev/null || true
    [ -f "$new/system.reg" ] || { rm -rf "$new"; exit 1; }
    if [ "$made" != 0 ]; then
      # Not kept (a step failed or timed out), but used this once, as a prefix made in place.
      rm -rf "$dest"
      mkdir -p "$(dirname "$dest")"
      mv "$new" "$dest"
      echo "wine: the new prefix is not kept (a step of making it failed)" >&2
      exit 3
    fi
    rm -rf "$kept"
    mv "$new" "$kept"
    # Prefixes of Wine versions no longer installed.
    find "$cache" -mindepth 1 -maxdepth 1 -name 'prefix-*' ! -name "prefix-$key" \
      -exec rm -rf {} +
  ) 9>"$cache/lock" || code=$?
  case $code in
    0) ;;
    3) return 0 ;;
    *) return 1 ;;
  esac
  rm -rf "$dest"
  mkdir -p "$(dirname "$dest")"
  # Links stay links (z: is /); the copy belongs to whoever runs this, as Wine requires, and
  # being a new folder it has no server of its own yet.
  cp -RP --preserve=mode,timestamps,links "$kept" "$dest.tmp-$$" &&
    mv "$dest.tmp-$$" "$dest" || { rm -rf "$dest.tmp-$$"; return 1; }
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
  wine_shell_wait
}
# wine_shell_wait — up to 30 s for a window of the shell (desktop_wait, from desktop.sh), then a
# second for its tray. Not fatal: the shell also starts with the program, which then waits for
# its tray; but a shell that shows nothing is said, not a silent pause in the test's log.
wine_shell_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"explorer.exe"'; }
wine_shell_wait() {
  desktop_wait 30 "Wine's shell (a window of explorer.exe)" wine_shell_shown ||
    echo "-- going on: the shell also starts with the program" >&2
  sleep 1
}
