#!/usr/bin/env bash
# The tray host killed and restarted while the program runs, three times: each time the icon is
# gone with the host and back within 5 s of the new host being up, and clicks on it still arrive
# (a left click hides the window and another shows it; the right click's menu exits the program).
# Usage: tray_host_restart.sh <path to quorvex-e2e>
source "$(dirname "$0")/lib.sh"
faults_init linux "$1" tray-host-restart

visible() { xwininfo -id "$W" 2>/dev/null | grep -q IsViewable; }
hidden() { ! visible; }

set_drive 50
start_program
W=$(find_window) || fail "no window titled Varnok appeared"
eventually 30 tray_has "$LIME" || fail "no lime icon docked for 50"
note "icon docked"

for round in 1 2 3; do
  kill "${DESKTOP_PIDS[2]}"
  wait "${DESKTOP_PIDS[2]}" 2>/dev/null || true
  eventually 10 tray_empty || fail "round $round: icon still shown without a tray host"
  kill -0 "$E2E_PID" 2>/dev/null || fail "round $round: the program ended with the tray host"
  launched=$(now)
  tray_host_start || fail "round $round: the tray host did not come back up"
  DESKTOP_PIDS[2]=$TRAY_HOST_PID
  # tray_host_start returns once the host's panel is up: from then the program has 5 s.
  ready=$(now)
  eventually 5 tray_has "$LIME" || fail "round $round: icon not back within 5 s"
  took=$(elapsed "$ready")
  awk -v t="$took" 'BEGIN { exit !(t <= 5) }' || fail "round $round: icon back only after $took s"
  note "round $round: icon back $took s after the tray host was up" \
    "($(elapsed "$launched") s after its start)"

  read -r IX IY < <(icon_centre) || true
  [ -n "${IX:-}" ] || fail "round $round: icon not found"
  click_at "$IX" "$IY" 1
  eventually 10 hidden || fail "round $round: left click did not hide the window"
  click_at "$IX" "$IY" 1
  eventually 10 visible || fail "round $round: second left click did not show the window"
  note "round $round: left clicks hide and show the window"
done
e2e_shot after-restarts >/dev/null

read -r IX IY < <(icon_centre) || true
popup_click "$IX" "$IY"
menu_exit
wait_exit
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
eventually 10 tray_empty || fail "icon left in the tray after the exit"
note "menu exit: code 0, icon gone"
echo "PASS"
