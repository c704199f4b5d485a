#!/usr/bin/env bash
# A DLL planted beside quorvex.exe is never loaded, under any name the program or the system
# DLLs it uses might load: the program, in a folder that also holds a copy of a marker DLL under
# the name of every DLL the program imports and every DLL of the system folder, starts
# (under Wine), shows its window and menu and ends from the menu. No copy may have been mapped:
# none left its marker file, and the loader's log names no module from that folder but the
# program. One start of the program for all names: each costs a minute or more under qemu.
# Usage: dll_planting.sh <path to quorvex.exe> <path to the marker DLL>
source "$(dirname "$0")/lib.sh"
faults_init windows "$1" dll-planting
PLANTED=$2

# The system folders of the prefix (a 64-bit prefix keeps the 32-bit DLLs in syswow64, when
# it has them as files at all; the names are the same in both).
system=$WINEPREFIX/drive_c/windows
[ -d "$system/system32" ] || fail "no system folder at $system/system32"
names=$( {
  i686-w64-mingw32-objdump -p "$E2E_EXE" | sed -n 's/^\s*DLL Name: //p'
  find "$system/system32" "$system/syswow64" -maxdepth 1 -iname '*.dll' -printf '%f\n' 2>/dev/null
} | tr 'A-Z' 'a-z' | sort -u)
count=0
for name in $names; do
  [ "$name" = "$(basename "$E2E_EXE" | tr 'A-Z' 'a-z')" ] && continue
  cp "$PLANTED" "$E2E_WORK/$name"
  count=$((count + 1))
done
note "$count DLLs planted beside $(basename "$E2E_EXE"), among them: $(echo $names | tr ' ' '\n' |
  grep -E '^(version|uxtheme|dwmapi|winmm|comctl32|msvcrt|shell32|cryptbase|profapi)\.dll$' | tr '\n' ' ')"

# The loader's log (every module it mapped, and from where) is kept as an artefact whatever
# the outcome.
LOADER_LOG=$E2E_ART/fault-dll-planting-loader.log
planted_fail() {
  cp "$E2E_WORK/program.log" "$LOADER_LOG" 2>/dev/null || true
  fail "$@"
}

set_drive 38
(cd "$E2E_WORK" && WINEDEBUG=-all,+loaddll exec wine "$E2E_EXE") >"$E2E_WORK/program.log" 2>&1 &
E2E_PID=$!
W=$(find_window) || planted_fail "no window titled Varnok appeared (loader's log: $LOADER_LOG)"
note "window up"
sleep 2
o=$(window_origin "$W")
set -- $o
popup_click $(($1 + 50)) $(($2 + 25))
e2e_shot menu >/dev/null
menu_exit
wait_exit
note "ended from the menu with code $E2E_EXIT"

# What the loader mapped, by path; Wine writes the folder as Z:\tmp\... with doubled backslashes.
# Wine's own system DLLs ("builtin") stand where Windows keeps its known DLLs: the loader names
# them by the file it found first, which may be a planted one, but runs its own code and maps
# nothing of that file. A module loaded from a file ("native") is what planting achieves.
cp "$E2E_WORK/program.log" "$LOADER_LOG" 2>/dev/null || true
loaded=$(grep -o 'Loaded L"[^"]*"' "$E2E_WORK/program.log" | sed 's/^Loaded L"//; s/"$//' | sort -u)
[ -n "$loaded" ] || fail "the loader's log is empty ($LOADER_LOG)"
folder=$(basename "$E2E_WORK")
from_folder=$(grep -o 'Loaded L"[^"]*" at [0-9A-Fa-f]*: native' "$E2E_WORK/program.log" |
  sed 's/^Loaded L"//; s/" at .*//' | grep -iF "$folder" | grep -viE '\\quorvex[^\\]*\.exe$' || true)
markers=$(cd "$E2E_WORK" && ls -- *.loaded 2>/dev/null || true)
[ -z "$from_folder" ] || fail "planted DLLs were loaded: $from_folder"
[ -z "$markers" ] || fail "planted DLLs ran: $markers"

# Every DLL the process loaded had a planted twin, or the test would not cover it.
modules=$(echo "$loaded" | sed 's/.*\\//' | tr 'A-Z' 'a-z' | grep '\.dll$' | sort -u)
missing=$(comm -23 <(echo "$modules") <(echo "$names"))
[ -z "$missing" ] || fail "DLLs loaded without a planted twin: $missing"
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
note "the process loaded $(echo "$modules" | wc -l) DLLs, all from the system: $(echo $modules)"
echo "PASS"
