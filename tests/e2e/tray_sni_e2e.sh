#!/usr/bin/env bash
# The real program's tray icon on a StatusNotifierItem host (xfce4-panel's notification area,
# reached over a private D-Bus session bus) in a virtual desktop: class colours, the tip, left
# click hide/show, a restarted host, and the menu the host draws from what the program
# publishes, whose exit ends the program. Every call the host makes on the icon and its menu is
# logged, and each click is checked against the calls it caused.
# Usage: tray_sni_e2e.sh linux <path to quorvex-e2e>
source "$(dirname "$0")/lib.sh"
command -v xfce4-panel >/dev/null || { echo "FAIL: xfce4-panel is not installed (scripts/setup)" >&2; exit 1; }
e2e_init "$1" "$2" tray-sni sni
sni_host_ready || fail "the StatusNotifierItem host did not come up"

dbus-monitor --session "type='method_call',interface='org.kde.StatusNotifierItem'" \
  "type='method_call',interface='com.canonical.dbusmenu'" >"$E2E_WORK/calls.log" 2>&1 &
E2E_PIDS+=($!)
# calls_mark, then calls_since — the methods the host called on the icon or its menu since.
calls_mark() { CALLS_MARK=$(stat -c %s "$E2E_WORK/calls.log"); }
calls_made() { [ -n "$(calls_since)" ]; }
calls_since() {
  tail -c +$((CALLS_MARK + 1)) "$E2E_WORK/calls.log" | tr -d '\0' |
    sed -n 's/^method call .*member=\([A-Za-z]*\).*/\1/p' | tr '\n' ' ' | sed 's/ $//'
}

set_drive 25
start_program
W=$(find_window) || fail "no window titled Varnok appeared"
eventually 30 tray_has $AQUA || fail "no aqua icon on the host for 25"
note "icon shown, aqua for 25"
refresh 50
eventually 10 tray_has $LIME || fail "icon not lime for 50"
refresh 80
eventually 10 tray_has $RED || fail "icon not red for 80"
note "lime for 50, red for 80"
e2e_shot tray-80 >/dev/null

eventually 10 sni_tip_matches "80℃" || fail "the item's tip is [$(sni_tip_texts | tr '\n' '|')], not 80℃"

# The host shows the tip when the pointer rests on the icon.
read -r IX IY < <(icon_centre) || true
[ -n "${IX:-}" ] || fail "icon not found"
xdotool mousemove 300 300
eventually 10 tray_has $RED || fail "the icon went away"
screen_mark
xdotool mousemove "$IX" "$IY"
eventually 10 screen_changed || fail "no tip appeared over the icon"
note "tip 80℃ shown: $(e2e_shot tip-80)"

# Left click: the host calls Activate once, on release; the tray hides, then shows, the window.
calls_mark
click_at "$IX" "$IY" 1
eventually 10 bash -c "! xwininfo -id $W 2>/dev/null | grep -q IsViewable" || fail "left click did not hide"
[ "$(calls_since)" = Activate ] || fail "a left click made the host call: $(calls_since)"
click_at "$IX" "$IY" 1
eventually 10 bash -c "xwininfo -id $W 2>/dev/null | grep -q IsViewable" || fail "second left click did not show"
note "left click: Activate; hides and shows"

# Middle click: SecondaryActivate, which the tray takes for a middle button (no window change).
# The window's state is judged once a later click's effect shows that the program has handled
# the middle click: a left click (Activate) after it hides the window, which it would show had
# the middle click hidden it.
calls_mark
click_at "$IX" "$IY" 2
eventually 10 calls_made || fail "a middle click made the host call nothing"
[ "$(calls_since)" = SecondaryActivate ] || fail "a middle click made the host call: $(calls_since)"
calls_mark
click_at "$IX" "$IY" 1
eventually 10 bash -c "! xwininfo -id $W 2>/dev/null | grep -q IsViewable" ||
  fail "a middle click changed the window (the next left click did not hide it)"
[ "$(calls_since)" = Activate ] || fail "the left click after it made the host call: $(calls_since)"
click_at "$IX" "$IY" 1
eventually 10 bash -c "xwininfo -id $W 2>/dev/null | grep -q IsViewable" || fail "left click did not show"
note "middle click: SecondaryActivate"

# A host that goes away and comes back shows the icon again (Qt registers it anew).
sni_host_stop
eventually 10 tray_empty || fail "icon still shown without a host"
sni_host_start || fail "the StatusNotifierItem host did not come back up"
eventually 30 tray_has $RED || fail "icon did not come back after the host restarted"
note "icon back after the host restarted"

# Right click: the host never calls ContextMenu; it draws the menu the program published and
# asks for it to be brought up to date first.
SERVICE=$(sni_item_service)
[ -n "$SERVICE" ] || fail "the watcher lists no item"
LAYOUT=$(dbus-send --session --print-reply --dest="$SERVICE" /MenuBar com.canonical.dbusmenu.GetLayout \
  int32:0 int32:-1 array:string: 2>/dev/null | tr -d '\n')
case $LAYOUT in *'ヘルプ(_H)'*'終了(_X)'*) ;; *) fail "the published menu is not help, exit: $LAYOUT" ;; esac
read -r IX IY < <(icon_centre) || true
calls_mark
popup_click "$IX" "$IY"
note "menu shown: $(e2e_shot tray-menu)"
case " $(calls_since) " in *' ContextMenu '*) fail "the host called ContextMenu" ;; esac
case " $(calls_since) " in *' AboutToShow'*) ;; *) fail "the host did not ask for the menu: $(calls_since)" ;; esac
note "right click: $(calls_since)"
calls_mark
menu_exit
wait_exit
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
note "exit entry: $(calls_since); code 0"
eventually 10 tray_empty || fail "icon left on the host after the exit"
echo "PASS"
