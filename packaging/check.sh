#!/usr/bin/env bash
# Builds the Debian package (from build/linux) and the Windows release archive (from
# build/windows), copies both to artifacts/, and checks what a user would get: the desktop entries,
# the AppStream metadata, lintian, the package's fields and file list, its dependencies against
# this machine's package lists, the icons against the Windows icon, and the archive's contents.
# Both builds must have been configured (scripts/test builds them first).
#
# The package's program is run from a throw-away root (the package unpacked) as an ordinary user
# in a virtual desktop: its icon docks, and SIGTERM ends it with its settings written under that
# user's ~/.config/varnok. VARNOK_PACKAGE_INSTALL=1 also installs the package on this machine
# with apt, runs /usr/bin/quorvex the same way, and removes the package again.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT" || exit 1
mkdir -p artifacts
app_id=org.varnok.Varnok
passed=0
failed=0
pass() { echo "  ok    $1"; passed=$((passed + 1)); }
fail() { echo "  FAIL  $1"; failed=$((failed + 1)); }
check() { # check <name> <command...>: passes when the command succeeds
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

echo "== Packages"
version=$(sed -n 's/^project(varnok VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb_name="varnok_${version}-1_$(dpkg --print-architecture).deb"
zip_name="varnok-${version}-windows.zip"

# cpack builds what is out of date first, then stages the install rules.
rm -f "build/linux/$deb_name"
if ! (cd build/linux && cpack -G DEB >cpack.log 2>&1); then
  cat build/linux/cpack.log
  fail "Debian package builds"
  echo "packages: $passed passed, $failed failed"
  exit 1
fi
cp "build/linux/$deb_name" artifacts/
deb=$ROOT/artifacts/$deb_name
pass "Debian package builds: artifacts/$deb_name"

rm -f "build/windows/$zip_name"
if cmake --build build/windows --target varnok_zip >build/windows/zip.log 2>&1; then
  cp "build/windows/$zip_name" artifacts/
  pass "Windows archive builds: artifacts/$zip_name"
else
  cat build/windows/zip.log
  fail "Windows archive builds"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/root
dpkg-deb -x "$deb" "$tree"

# What the package carries, exactly: nothing missing and nothing stray (the test programs, the
# build's own files).
expected=(
  ./usr/bin/quorvex
  ./usr/bin/quorvex-smart
  "./usr/share/applications/$app_id.desktop"
  ./usr/share/doc/varnok/changelog.Debian.gz
  ./usr/share/doc/varnok/copyright
  ./usr/share/lintian/overrides/varnok
  ./usr/share/man/man1/quorvex-smart.1.gz
  ./usr/share/man/man1/quorvex.1.gz
  "./usr/share/metainfo/$app_id.metainfo.xml"
  ./usr/share/varnok/autostart/varnok.desktop
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if diff -u <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual"); then
  pass "package holds exactly the expected files"
else
  fail "package holds exactly the expected files"
fi
check "every file is owned by root" \
  test -z "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')"
field() { dpkg-deb -f "$deb" "$1"; }
check "package fields: name, version, section, maintainer" test \
  "$(field Package) $(field Version) $(field Section)" = "varnok ${version}-1 utils" -a \
  -n "$(field Maintainer)"
echo "  Depends: $(field Depends)"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  check "depends on $lib" grep -qxF "$lib" <<<"$depends"
done
for exe in quorvex quorvex-smart; do
  check "/usr/bin/$exe is stripped" \
    bash -c "file -b '$tree/usr/bin/$exe' | grep -q ', stripped'"
done
# The package's dependencies resolve on this system (no change is made).
check "apt can install it (simulated)" \
  bash -c "apt-get -s -q install '$deb' >'$work/apt.log' 2>&1 || { cat '$work/apt.log'; false; }"

for entry in "usr/share/applications/$app_id.desktop" usr/share/varnok/autostart/varnok.desktop; do
  check "desktop-file-validate $(basename "$entry")" desktop-file-validate "$tree/$entry"
done
desktop=$tree/usr/share/applications/$app_id.desktop
check "desktop entry: Name=Varnok, Exec=quorvex, System and Monitor" bash -c "
  grep -qx 'Name=Varnok' '$desktop' && grep -qx 'Exec=quorvex' '$desktop' &&
  grep -qx 'Icon=$app_id' '$desktop' &&
  grep -q '^Categories=.*System;' '$desktop' && grep -q '^Categories=.*Monitor;' '$desktop'"
check "appstreamcli validate (strict)" \
  appstreamcli validate --no-net --strict "$tree/usr/share/metainfo/$app_id.metainfo.xml"

# Each icon has its folder's size, and where the sizes meet it is the program's own icon,
# pixel for pixel.
icons=$tree/usr/share/icons/hicolor
for size in 16 22 24 32 48 64 128 256; do
  check "icon ${size}x${size} is a ${size} px PNG" bash -c \
    "file -b '$icons/${size}x${size}/apps/$app_id.png' | grep -q 'PNG image data, $size x $size,'"
done
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
check "32 px icon is the Windows icon" \
  same_picture "$icons/32x32/apps/$app_id.png" resources/mainicon.ico
check "16 px icon is the lime tray icon" \
  same_picture "$icons/16x16/apps/$app_id.png" resources/tray_lime.ico

echo "  lintian:"
if lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1; then
  sed 's/^/    /' "$work/lintian"
  pass "lintian: no errors"
else
  sed 's/^/    /' "$work/lintian"
  fail "lintian: no errors"
fi

if [ -f "artifacts/$zip_name" ]; then
  folder=varnok-${version}-windows
  listing=$(unzip -Z1 "artifacts/$zip_name" | grep -v '/$' | sort)
  check "archive holds the two programs, the README and the licence" test "$listing" = \
    "$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/quorvex-smart.exe" \
      "$folder/quorvex.exe")"
  unzip -q -o "artifacts/$zip_name" -d "$tree/zip"
  check "the archive's licence is ours, with the statically linked runtime's notices" bash -c \
    "head -n 3 '$tree/zip/$folder/LICENSE.txt' | grep -qx 'Copyright (c) 2026 the Varnok developers' &&
     grep -q '^winpthreads' '$tree/zip/$folder/LICENSE.txt' &&
     grep -q 'Lockless Inc' '$tree/zip/$folder/LICENSE.txt'"
  for exe in quorvex quorvex-smart; do
    check "$exe.exe is a 32-bit Windows program" bash -c \
      "file -b '$tree/zip/$folder/$exe.exe' | grep -q '^PE32 executable (.*) Intel 80386'"
  done
fi

# run_as_user <program> <label> — the program as an ordinary user (nobody) with a home of its
# own, in a virtual desktop with a tray host: its icon must dock, and a SIGTERM (the session's
# stop) must end it with its settings written under ~/.config/varnok, private to that user.
run_as_user() {
  local program=$1 label=$2 user=nobody home pid code=0 ini log
  home=$work/home-$label
  log=$ROOT/artifacts/installed-run-$label.log
  mkdir -p "$home" "$work/run-$label"
  chown "$user" "$home" "$work/run-$label"
  chmod 700 "$work/run-$label"
  chmod 755 "$work"
  if ! desktop_start tray; then
    fail "$label: a virtual desktop with a tray host for the run"
    return
  fi
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/run-$label" \
    "$program" >"$log" 2>&1 &
  pid=$!
  # Docked: the grey strip of the tray host has an icon's worth of other pixels.
  if desktop_wait 60 "$label: the program's tray icon" icon_docked; then
    import -window root "$ROOT/artifacts/installed-run-$label.png" 2>/dev/null || true
    pass "$label: runs as $user, its icon docked (artifacts/installed-run-$label.png)"
  else
    fail "$label: runs as $user, its icon docked ($(cat "$log"))"
  fi
  kill -TERM "$pid" 2>/dev/null
  desktop_wait 20 "$label: the program's end after SIGTERM" program_gone "$pid" || kill -KILL "$pid"
  wait "$pid" 2>/dev/null || code=$?
  check "$label: SIGTERM ends it with code 0 (got $code)" test "$code" = 0
  ini=$home/.config/varnok/quorvex.ini
  check "$label: settings written to ~/.config/varnok/quorvex.ini" \
    grep -q '^\[mainform\]' "$ini"
  check "$label: the settings file is the user's alone (0600), in a 0700 folder" test \
    "$(stat -c '%U %a' "$ini" "$(dirname "$ini")" 2>/dev/null | tr '\n' ' ')" = "$user 600 $user 700 "
  desktop_stop
}
icon_docked() {
  local n
  n=$(import -window root -crop 300x24+724+744 +repage -depth 8 txt:- 2>/dev/null |
    grep -v '^#' | grep -c -v -i '#D0D0D0' || true)
  [ "$n" -ge 20 ]
}
program_gone() { ! kill -0 "$1" 2>/dev/null; }

source scripts/lib/desktop.sh
# The package's files in a throw-away root: its dependencies are what this machine resolves for
# it (asked without installing), and its program runs from there with the system's libraries.
check "the package's dependencies resolve here (apt-get --simulate)" bash -c \
  "apt-get -s -q install '$deb' >'$work/simulate.log' 2>&1"
run_as_user "$tree/usr/bin/quorvex" unpacked

if [ "${VARNOK_PACKAGE_INSTALL:-0}" = 1 ]; then
  echo "  installing $deb_name on this machine"
  if DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q "$deb" \
    >"$work/install.log" 2>&1; then
    pass "apt install ./$deb_name"
    check "/usr/bin/quorvex is installed" test -x /usr/bin/quorvex
    run_as_user /usr/bin/quorvex installed
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 remove -y -q varnok \
      >>"$work/install.log" 2>&1
    check "package removed again" \
      bash -c "! dpkg-query -W -f='\${Status}' varnok 2>/dev/null | grep -q 'install ok installed'"
  else
    cat "$work/install.log"
    fail "apt install ./$deb_name"
  fi
fi

echo "packages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
