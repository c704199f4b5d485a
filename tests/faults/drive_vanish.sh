#!/usr/bin/env bash
# The drive vanishing and coming back while the program runs: refreshes without a drive keep the
# last reading on the gauge, and the tray shows its picture grey (the tip says why); the first
# refresh with the drive back shows its new temperature in colour. Twice, the second time with a
# drive that opens but answers nothing.
# Usage: drive_vanish.sh <path to quorvex-e2e>
source "$(dirname "$0")/lib.sh"
faults_init linux "$1" drive-vanish

# The gauge's hub takes the zone colour of the value shown.
hub_is() { [ "$(count_colour "$W" 40 48 20 17 "$1")" -ge 8 ]; }
shows() { hub_is "$1" && tray_has "$1"; }
# handled — waits until the program has handled every input sent so far: its tray icon, clicked
# after them, has hidden the window and shown it again. (A refresh runs on the program's one
# thread, so a later click's effect means the refresh before it is done; the icon's clicks leave
# the window's keyboard focus where the refresh key expects it.)
visible() { is_viewable "$W"; }
hidden() { ! visible; }
# The icon's place is taken while it is coloured: a kept reading's picture is grey.
handled() {
  local x y
  read -r x y <<<"${ICON_XY:-}" || true
  [ -n "${x:-}" ] || fail "no tray icon"
  click_at "$x" "$y" 1
  eventually 10 hidden || fail "the tray icon's click did not hide the window"
  click_at "$x" "$y" 1
  eventually 10 visible || fail "the tray icon's second click did not show the window"
}
# The last reading kept on the gauge, its tray picture grey: no colour in the tray.
kept() { hub_is "$1" && ! tray_has $AQUA && ! tray_has $LIME && ! tray_has $RED; }

set_drive 38
start_program
W=$(find_window) || fail "no window titled Varnok appeared"
eventually 30 shows "$LIME" || fail "38 not shown (hub and tray lime)"
note "38 shown"
ICON_XY=$(icon_centre)

for gone in removed silent; do
  if [ "$gone" = removed ]; then rm -f "$E2E_BASE.drive"; else set_drive none; fi
  for _ in 1 2 3; do
    refresh
    handled
    kill -0 "$E2E_PID" 2>/dev/null || fail "the program ended without its drive"
    eventually 5 kept "$LIME" || fail "the last reading was not kept (or still coloured) with the drive $gone"
  done
  note "drive $gone: three refreshes, 38 kept on the gauge, the tray picture grey"
  e2e_shot "drive-$gone" >/dev/null

  set_drive 80
  start=$(now)
  refresh
  eventually 10 shows "$RED" || fail "80 not shown after the drive came back"
  note "drive back: 80 shown $(elapsed "$start") s after the refresh"
  set_drive 38
  refresh
  eventually 10 shows "$LIME" || fail "38 not shown again"
done

# Still a working program: the menu's exit ends it with code 0.
read -r IX IY < <(icon_centre) || true
[ -n "${IX:-}" ] || fail "no tray icon"
popup_click "$IX" "$IY"
menu_exit
wait_exit
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
echo "PASS"
