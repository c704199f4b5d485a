#!/usr/bin/env bash
# The settings file and the about window with the real program in a virtual desktop.
# Usage: settings_e2e.sh <linux|windows> <path to quorvex-e2e[.exe]>
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" settings
set_drive 38

# Dark pixels around the always-on-top box (top right); a tick adds a good few to the box's own
# edges, which each style draws differently, so a ticked box is judged against the unticked one.
box_dark() {
  import -window "$W" -crop 18x18+82+0 +repage png:- 2>/dev/null |
    convert png:- -colorspace Gray -threshold 40% -format "%[fx:round(w*h*(1-mean))]" info: ||
    echo 0
}
box_ticked() { [ "$(box_dark)" -ge $((UNTICKED_DARK + 4)) ]; }

# First run, no file: at (0, 0), a normal window, box unticked; the close writes the file.
rm -f "$E2E_INI"
start_program
W=$(find_window) || fail "no window"
# The place and state are judged once the window manager has framed the window.
eventually 10 managed "$W" || fail "the window manager did not take the window"
at $(frame_origin "$W") 0 0 || fail "first run not at 0,0 but $(frame_origin "$W")"
net_state "$W" | grep -q _NET_WM_STATE_ABOVE && fail "first run is topmost"
UNTICKED_DARK=$(box_dark)

# The about window: centred at its first showing, its text, back where it was left.
menu_key h
A=$(other_window) || true
[ -n "$A" ] || fail "the about window did not open"
eventually 10 managed "$A" || fail "the window manager did not take the about window"
about_size() { [ "$(window_size "$A")" = "566x409" ]; }
eventually 10 about_size || fail "about window client is $(window_size "$A")"
read -r ax ay < <(frame_origin "$A")
ext=$(xprop -id "$A" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
read -r el er et eb <<<"$ext"
fw=$((566 + el + er)) fh=$((409 + et + eb))
cx=$(((1024 - fw) / 2)) cy=$(((768 - fh) / 2))
SLACK=$((E2E_SLACK + 2)) at "$ax" "$ay" "$cx" "$cy" ||
  fail "about window at $ax,$ay, centred would be $cx,$cy"
e2e_shot about >/dev/null
note "about window centred at $ax,$ay"
move_window "$A" 40 60
read -r mx my < <(frame_origin "$A")
xdotool key alt+F4
eventually 10 bash -c "! xwininfo -id $A 2>/dev/null | grep -q IsViewable" || fail "about window did not close"
menu_key h
eventually 10 bash -c "xwininfo -id $A 2>/dev/null | grep -q IsViewable" || fail "about window did not reopen"
eventually 10 managed "$A" || fail "the window manager did not take the reopened about window"
[ "$(frame_origin "$A")" = "$mx $my" ] || fail "about window reopened at $(frame_origin "$A"), left at $mx $my"
note "about window reopens where it was left"
xdotool key alt+F4
eventually 10 bash -c "! xwininfo -id $A 2>/dev/null | grep -q IsViewable" || fail "about window did not close again"

menu_key x
wait_exit
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
[ -f "$E2E_INI" ] || fail "no settings file after the close"
[ "$(ini_value mainform top)" = 0 ] && [ "$(ini_value mainform left)" = 0 ] &&
  [ "$(ini_value formmein stay)" = 0 ] || fail "unexpected settings: $(cat "$E2E_INI")"
order=$(tr -d '\r' <"$E2E_INI" | grep -E '^\[|=' | cut -d= -f1 | tr '\n' ' ')
[ "$order" = "[mainform] top left [formmein] stay " ] || fail "file layout: $order"
note "settings written: $order"

# Restart with a stored place and always-on-top.
mkdir -p "$(dirname "$E2E_INI")"
printf '[mainform]\r\ntop=200\r\nleft=300\r\n[formmein]\r\nstay=1\r\n' >"$E2E_INI"
start_program
W=$(find_window) || fail "no window on restart"
eventually 10 managed "$W" || fail "the window manager did not take the window on restart"
at $(frame_origin "$W") 300 200 || fail "restart at $(frame_origin "$W"), not 300 200"
eventually 10 above "$W" || fail "not topmost"
box_ticked || fail "box not ticked ($(box_dark) dark pixels, unticked $UNTICKED_DARK)"
e2e_shot stay >/dev/null
note "restart at 300,200, topmost, box ticked ($(box_dark) dark pixels, unticked $UNTICKED_DARK)"

# A settings path that cannot be written: the close reports it and the program stays.
rm -f "$E2E_INI"
mkdir "$E2E_INI"
menu_key x
E=$(other_window) || true
[ -n "$E" ] || fail "no error box"
eventually 10 managed "$E" || fail "the window manager did not take the error box"
shot=$(e2e_shot write-error)
kill -0 "$E2E_PID" || fail "the program ended despite the write error"
xdotool key Return
box_gone() { ! is_viewable "$E"; }
eventually 10 box_gone || fail "the error box did not close on Enter"
# The box's close is the last thing the failed exit does; whether the program then stays is
# judged after a later input's effect: the always-on-top box still ticks.
click_in "$W" 91 8
eventually 10 not_above "$W" || fail "the program did not answer after the error box (still on top)"
kill -0 "$E2E_PID" || fail "the program ended after the error box"
is_viewable "$W" || fail "the monitor window went away"
note "write error shown ($shot), program still running"
echo "PASS"
