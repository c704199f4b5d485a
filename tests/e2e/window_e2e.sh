#!/usr/bin/env bash
# The real program in a virtual desktop: the monitor window, its gauge, the refresh key, the
# hide button, the always-on-top box and the menu's exit.
# Usage: window_e2e.sh <linux|windows> <path to quorvex-e2e[.exe]>
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" window

# The hub sits at the bottom centre; its colour is the zone of the shown value.
hub_is() { [ "$(count_colour "$W" 40 48 20 17 "$1")" -ge 8 ]; }
NAVY=000080

set_drive 38
start_program
W=$(find_window) || fail "no window titled Varnok appeared"
note "monitor window $W"

size_is_100x65() { [ "$(window_size "$W")" = 100x65 ]; }
eventually 10 size_is_100x65 || fail "client area is $(window_size "$W"), not 100x65"

# The state is set before the window is mapped; the window manager reflects it once it manages
# the window, which its frame extents show.
eventually 10 managed "$W" || fail "the window manager did not take the window"
state=$(net_state "$W")
case "$state" in *_NET_WM_STATE_SKIP_TASKBAR*) ;; *) fail "no skip-taskbar state: $state" ;; esac
note "off the task bar: $state"

eventually 10 hub_is "$LIME" || fail "the gauge does not show 38 (hub not lime)"
[ "$(count_colour "$W" 0 0 100 65 "$NAVY")" -ge 10 ] || fail "no navy needle or ticks"
shot=$(e2e_shot window-38)
note "screenshot $shot"

# Enter on the first activation runs a refresh, which picks up the new temperature.
refresh 75
eventually 10 hub_is "$RED" || fail "Enter did not refresh (hub not red after 75)"
note "Enter refreshed to 75"

# The always-on-top box, on the same native window.
click_in "$W" 91 8
eventually 10 bash -c "xprop -id $W _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
  fail "ticking the box did not make the window topmost"
click_in "$W" 91 8
eventually 10 bash -c "! xprop -id $W _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
  fail "clearing the box did not end topmost"
note "always-on-top toggles on window $W"

# The hide button hides; the window's menu is then still reachable from the tray icon, and
# its exit ends the program with code 0.
e2e_shot before-hide >/dev/null
click_in "$W" 8 8
eventually 10 bash -c "! xwininfo -id $W 2>/dev/null | grep -q IsViewable" ||
  fail "the hide button did not hide the window"
note "hide button hides"
read -r IX IY < <(icon_centre) || true
[ -n "${IX:-}" ] || fail "no tray icon"
popup_click "$IX" "$IY"
e2e_shot menu >/dev/null
menu_exit
wait_exit
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
note "menu exit: code 0"
echo "PASS"
