#!/usr/bin/env bash
# "sudo -E": the program run once as root with an ordinary user's HOME, then as that user. The
# settings folder and file root creates in the user's home belong to the user, so the user's own
# run reads them, and its close saves (exit 0) instead of refusing with the write-error box.
# Usage: sudo_settings_e2e.sh linux <path to quorvex-e2e>
source "$(dirname "$0")/lib.sh"
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to run as root and then as another user"; exit 0; }
e2e_init "$1" "$2" sudo-settings
set_drive 38

user=65534
chmod 755 "$E2E_WORK"
home=$E2E_WORK/home
runtime=$E2E_WORK/run
mkdir -p "$home" "$runtime"
chown "$user:$user" "$home" "$runtime"
chmod 700 "$runtime"
chmod -R a+rX "$E2E_WORK"
E2E_INI=$home/.config/varnok/quorvex.ini

# run_as <root|user> <x> <y> — starts the program with the user's HOME, moves its window to x,y
# and closes it from the menu; the exit code lands in E2E_EXIT.
run_as() {
  local who=$1 x=$2 y=$3
  if [ "$who" = root ]; then
    (cd / && exec env -u XDG_CONFIG_HOME HOME="$home" "$E2E_EXE") >"$E2E_WORK/$who.log" 2>&1 &
  else
    (cd / && exec setpriv --reuid=$user --regid=$user --clear-groups \
      env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" "$E2E_EXE") \
      >"$E2E_WORK/$who.log" 2>&1 &
  fi
  E2E_PID=$!
  W=$(find_window) || fail "$who: no window ($(cat "$E2E_WORK/$who.log"))"
  xdotool windowmove "$W" "$x" "$y"
  sleep 0.5
  read -r FX FY < <(frame_origin "$W")
  menu_key x
  wait_exit
}

run_as root 200 150
[ "$E2E_EXIT" = 0 ] || fail "root: the close did not end the program (exit $E2E_EXIT)"
[ -f "$E2E_INI" ] || fail "root: no $E2E_INI"
for made in "$home/.config" "$home/.config/varnok" "$E2E_INI"; do
  [ "$(stat -c %u "$made")" = "$user" ] || fail "root left $made owned by $(stat -c '%U (%u) %a' "$made")"
done
at "$(ini_value mainform left)" "$(ini_value mainform top)" "$FX" "$FY" ||
  fail "root: saved $(tr '\r\n' '  ' <"$E2E_INI"), window at $FX $FY"
note "root with the user's HOME: exit 0; $(stat -c '%U %a' "$home/.config/varnok") folder, $(stat -c '%U %a' "$E2E_INI") file"

# The user's run starts where root left the window, and its close saves its own place.
run_as user 420 300
[ "$E2E_EXIT" = 0 ] || fail "user: the close did not end the program (exit $E2E_EXIT): $(cat "$E2E_WORK/user.log")"
at "$(ini_value mainform left)" "$(ini_value mainform top)" "$FX" "$FY" ||
  fail "user: saved $(tr '\r\n' '  ' <"$E2E_INI"), window at $FX $FY"
[ "$(stat -c %u "$E2E_INI")" = "$user" ] || fail "user: the file changed owner"
note "then as uid $user: exit 0, saved at $FX $FY: $(tr '\r\n' '  ' <"$E2E_INI")"
echo "PASS"
