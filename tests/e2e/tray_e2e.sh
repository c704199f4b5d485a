#!/usr/bin/env bash
# The real program's tray icon in a virtual desktop with an XEmbed tray host:
# class colours, the tip, left click hide/show, a restarted tray host, the menu's exit.
# Usage: tray_e2e.sh <linux|windows> <path to quorvex-e2e[.exe]> [taskbar_restart.exe]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/wintext.sh"
e2e_init "$1" "$2" tray
RESTART_TOOL=
case ${3:-} in "" | WINTEXT=*) ;; *) RESTART_TOOL=$(realpath "$3") ;; esac
wintext_arg "$@"

set_drive 25
start_program
[ "$E2E_SYSTEM" != windows ] || wintext_start
W=$(find_window) || fail "no window titled Varnok appeared"
eventually 30 tray_shows $AQUA || fail "no aqua icon docked for 25"
note "icon docked, aqua for 25"
refresh 50
eventually 10 tray_shows $LIME || fail "icon not lime for 50"
refresh 80
eventually 10 tray_shows $RED || fail "icon not red for 80"
note "lime for 50, red for 80"
e2e_shot tray-80 >/dev/null

# The tip: hovering shows it by the icon, a box in the system's tip colour (Qt's default,
# FFFFE1) that was not there before. (Its text is not readable from outside on an XEmbed tray;
# tray_sni_e2e.sh reads it from the StatusNotifierItem's ToolTip property.) Wine's shell shows
# no tip for a pointer moved onto an icon docked in an XEmbed tray, but it keeps the text in the
# icon's tip window, where tools/wintext reads it.
if [ "$E2E_SYSTEM" = windows ]; then
  eventually 10 tip_reads "80℃" || fail "the tray tip reads [$TIP_READ], not 80℃"
  note "tip read from the shell: $TIP_READ"
fi
read -r IX IY < <(icon_centre) || true
[ -n "${IX:-}" ] || fail "icon not found"
if [ "$E2E_SYSTEM" = linux ]; then
  TIP=FFFFE1
  tip_x=$((IX - 200 < 0 ? 0 : IX - 200)) tip_y=$((IY - 80))
  tip_pixels() { screen_count_colour "$tip_x" "$tip_y" 300 100 "$TIP"; }
  tip_shown() { [ "$(tip_pixels)" -ge 150 ]; }
  no_tip() { ! tip_shown; }
  xdotool mousemove 300 300
  eventually 10 tray_has $RED || fail "the icon went away"
  eventually 10 no_tip || fail "a tip-coloured box is by the icon before the hover"
  xdotool mousemove "$IX" "$IY"
  eventually 10 tip_shown || fail "no tip appeared by the icon ($(tip_pixels) pixels of #$TIP)"
  shot=$(e2e_shot tip-80)
  note "tip shown: $(tip_pixels) pixels of #$TIP by the icon ($shot)"
fi

# Left click hides, another shows (real pointer moves, then clicks).
click_at "$IX" "$IY" 1
eventually 10 bash -c "! xwininfo -id $W 2>/dev/null | grep -q IsViewable" || fail "left click did not hide"
click_at "$IX" "$IY" 1
eventually 10 bash -c "xwininfo -id $W 2>/dev/null | grep -q IsViewable" || fail "second left click did not show"
note "left click hides and shows"

# A tray host that goes away and comes back gets the icon again.
if [ "$E2E_SYSTEM" = linux ]; then
  kill "${DESKTOP_PIDS[2]}"
  wait "${DESKTOP_PIDS[2]}" 2>/dev/null || true
  eventually 10 tray_empty || fail "icon still shown without a tray host"
  tray_host_start || fail "the tray host did not come back up"
  DESKTOP_PIDS[2]=$TRAY_HOST_PID
  eventually 30 tray_has $RED || fail "icon did not come back after the tray host restarted"
  note "icon back after the tray host restarted"
elif [ -n "$RESTART_TOOL" ]; then
  (cd "$E2E_WORK" && exec wine "$RESTART_TOOL") >"$E2E_WORK/restart.log" 2>&1 &
  tool=$!
  # Its start takes as long as the program's; it ends by itself when it finds nothing to do.
  eventually 30 bash -c "grep -q deleted '$E2E_WORK/restart.log' || ! kill -0 $tool 2>/dev/null" || true
  grep -q deleted "$E2E_WORK/restart.log" || fail "shell stand-in did not run: $(cat "$E2E_WORK/restart.log")"
  eventually 10 tray_empty || fail "icon not removed by the shell stand-in"
  eventually 30 tray_shows $RED || fail "icon not re-added after TaskbarCreated"
  wait "$tool" || true
  eventually 10 tip_reads "80℃" || fail "the re-added icon's tip reads [$TIP_READ], not 80℃"
  note "icon re-added after TaskbarCreated"
fi

# Right click opens the menu at the cursor; its exit ends the program and removes the icon.
read -r IX IY < <(icon_centre) || true
popup_click "$IX" "$IY"
e2e_shot tray-menu >/dev/null
menu_exit
wait_exit
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
eventually 10 tray_empty || fail "icon left in the tray after the exit"
note "menu exit: code 0, icon gone"
echo "PASS"
