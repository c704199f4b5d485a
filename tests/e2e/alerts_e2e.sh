#!/usr/bin/env bash
# The warnings on Linux, end to end: the real program (scripted drive) sends its hot warning to
# a real notification daemon (xfce4-notifyd) on a private session bus; every Notify call is
# captured with dbus-monitor. 69, 70, 71, 69, 66, 64, 70 must warn at the first and the last
# 70 only; a click on the bubble shows the hidden monitor window.
# Usage: alerts_e2e.sh linux <path to quorvex-e2e>
source "$(dirname "$0")/lib.sh"
NOTIFYD=/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd
[ -x "$NOTIFYD" ] || { echo "FAIL: xfce4-notifyd is not installed (scripts/setup)" >&2; exit 1; }
e2e_init "$1" "$2" alerts tray
dbus_session_start
sni_env
"${SNI_ENV[@]}" "$NOTIFYD" >"$E2E_WORK/notifyd.log" 2>&1 &
E2E_PIDS+=($!)
eventually 10 bus_has org.freedesktop.Notifications || fail "the notification daemon did not come up"

dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications'" \
  "type='signal',interface='org.freedesktop.Notifications'" >"$E2E_ART/e2e-linux-alerts-calls.log" 2>&1 &
E2E_PIDS+=($!)
CALLS=$E2E_ART/e2e-linux-alerts-calls.log
sleep 0.5
notifies() { grep -c 'member=Notify' "$CALLS" || true; }

set_drive 69
start_program
W=$(find_window) || fail "no window titled Varnok appeared"
sleep 1
[ "$(notifies)" -eq 0 ] || fail "a warning at 69"
expected=(1 1 1 1 1 2)
i=0
for t in 70 71 69 66 64 70; do
  refresh "$t"
  sleep 1
  [ "$(notifies)" -eq "${expected[i]}" ] || fail "after $t: $(notifies) Notify calls, expected ${expected[i]}"
  i=$((i + 1))
done
note "69 70 71 69 66 64 70: Notify at the first and the last 70 only"
grep -q 'string "ディスクが高温です"' "$CALLS" || fail "the title is not in the Notify call"
grep -q 'string "ディスクの温度が 70℃ になりました。"' "$CALLS" || fail "the text is not in the Notify call"
note "bubble: $(e2e_shot bubble)"

# Hide the window (its hide button), then click the bubble: the window comes back.
click_in "$W" 8 8
eventually 5 bash -c "! xwininfo -id $W 2>/dev/null | grep -q IsViewable" || fail "the hide button did not hide"
B=$(xdotool search --onlyvisible --class xfce4-notifyd 2>/dev/null | tail -n1 || true)
[ -n "$B" ] || fail "no bubble window"
read -r BW BH < <(window_size "$B" | tr x ' ')
# xfce4-notifyd shows the click action as a button ("表示") at the bubble's bottom right; a
# click elsewhere on the bubble only closes it.
click_in "$B" $((BW - 57)) $((BH - 31))
eventually 5 grep -q 'member=ActionInvoked' "$CALLS" || fail "the daemon reported no click"
eventually 5 is_viewable "$W" || fail "a click on the bubble did not show the window"
note "a click on the bubble shows the window: $(e2e_shot clicked)"
echo PASS
