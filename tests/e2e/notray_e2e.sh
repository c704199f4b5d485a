#!/usr/bin/env bash
# The real program on a desktop without a tray host, each case on a desktop of its own (display,
# session bus, settings folder): openbox with a task bar that hosts no tray icons.
#   alone   the window keeps a task-bar button; the hide button minimises it, the task-bar
#           button brings it back, and closing exits with code 0 and saves.
#   xembed  hidden (minimised) first, then an XEmbed tray host (tint2) starts: the icon docks
#           within 5 s, the window is hidden for good and off the task bar, and clicks work.
#   sni     the same with a StatusNotifierItem host (xfce4-panel) on the private session bus:
#           the item registers within 5 s with its menu, whose exit ends the program.
#   lost    with an XEmbed host, hidden; the host is killed: the window comes back, minimised,
#           with a task-bar button.
# Usage: notray_e2e.sh linux <path to quorvex-e2e> <alone|xembed|sni|lost>
source "$(dirname "$0")/lib.sh"
CASE=${3:?case}
HOST=none
[ "$CASE" = lost ] && HOST=tray
e2e_init "$1" "$2" "notray-$CASE" "$HOST"

# A task bar with no notification area (tint2 with only its task list), at the bottom left.
tint2 -c "$E2E_DIR/taskbar-tint2rc" >/dev/null 2>&1 &
E2E_PIDS+=($!)
if [ "$CASE" = sni ]; then
  dbus_session_start # the program's bus; the panel comes later
fi

hex() { printf '0x%x' "$1"; }
on_client_list() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q -w "$(hex "$1")"; }
skips_taskbar() { net_state "$1" | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
# Minimised with a task-bar button: managed, iconic, not skipping the task bar.
minimised_on_taskbar() { on_client_list "$1" && iconic "$1" && ! skips_taskbar "$1"; }
# Hidden as with a tray host: unmapped and unmanaged.
withdrawn() { ! is_viewable "$1" && ! on_client_list "$1"; }
# The task-bar button of the only managed window: the first one, at the bottom left.
TASK_X=60 TASK_Y=756

set_drive 25
start_program
W=$(find_window) || fail "no window titled Varnok appeared"
note "monitor window $W ($(hex "$W"))"
eventually 20 on_client_list "$W" || fail "the window is not in _NET_CLIENT_LIST"

# The gauge's hub in the zone colour of 25: the window has painted, so its event loop runs and
# a click on it is handled rather than lost to a window still being set up.
painted() { [ "$(count_colour "$W" 40 48 20 17 "$AQUA")" -ge 8 ]; }
hide_by_button() {
  eventually 20 painted || fail "the window never painted its gauge"
  click_in "$W" 8 8
  eventually 20 minimised_on_taskbar "$W" ||
    fail "the hide button did not minimise with a task-bar button: $(net_state "$W"); $(xprop -id "$W" WM_STATE)"
}

case $CASE in
  alone)
    sleep 0.5
    ! skips_taskbar "$W" || fail "without a tray host the window skips the task bar: $(net_state "$W")"
    note "task-bar button: $(e2e_shot shown)"
    hide_by_button
    note "hide button minimises: $(e2e_shot minimised)"
    # The task-bar button restores it, and the hide button minimises it again.
    click_at $TASK_X $TASK_Y 1
    eventually 20 is_viewable "$W" || fail "the task-bar button did not bring the window back"
    ! skips_taskbar "$W" || fail "restored without its task-bar button"
    note "back from the task bar"
    sleep 0.5
    hide_by_button
    note "minimised again"
    # Closing saves and ends the program, minimised or not: a moved window's place is kept.
    wmctrl -i -a "$W"
    eventually 20 is_viewable "$W" || fail "not restored for the close"
    xdotool windowmove --sync "$W" 210 130 2>/dev/null || xdotool windowmove "$W" 210 130
    sleep 0.5
    read -r FX FY < <(frame_origin "$W")
    wmctrl -i -c "$W"
    wait_exit
    [ "$E2E_EXIT" = 0 ] || fail "close: exit code $E2E_EXIT"
    [ -s "$E2E_INI" ] || fail "no settings file after the close"
    [ "$(ini_value mainform left)" = "$FX" ] && [ "$(ini_value mainform top)" = "$FY" ] ||
      fail "saved place $(ini_value mainform left),$(ini_value mainform top), frame at $FX,$FY"
    note "close: code 0, saved at $FX,$FY"
    ;;
  xembed | sni)
    hide_by_button
    note "minimised before any tray host: $(e2e_shot minimised)"
    STARTED=$(date +%s.%N)
    if [ "$CASE" = xembed ]; then
      tray_host_start
      E2E_PIDS+=("$TRAY_HOST_PID")
    else
      sni_host_start
      sni_host_ready || fail "the StatusNotifierItem host did not come up"
    fi
    READY=$(date +%s.%N)
    # The goal is 5 s; the budget leaves room for the other tests running beside this one, and
    # the note below prints the time measured.
    eventually 10 tray_has $AQUA || fail "no icon within 10 s of the host"
    since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN{printf "%.1f", b - a}'; }
    note "icon shown $(since "$READY") s after the host was up ($(since "$STARTED") s after its start)"
    eventually 20 withdrawn "$W" || fail "the minimised window was not hidden once the host came"
    note "host up: window hidden, icon shown: $(e2e_shot host-up)"
    if [ "$CASE" = sni ]; then
      ITEMS=$(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems 2>/dev/null |
        sed -n 's/^ *string "\(.*\)"$/\1/p' | head -n1)
      [ -n "$ITEMS" ] || fail "the watcher lists no item: the icon went another way"
      SERVICE=${ITEMS%%/*}
      menu_ready() {
        dbus-send --session --print-reply --dest="$SERVICE" /MenuBar com.canonical.dbusmenu.GetLayout \
          int32:0 int32:-1 array:string: 2>/dev/null | tr -d '\n' | grep -q 'ヘルプ(_H).*終了(_X)'
      }
      eventually 20 menu_ready || fail "the item publishes no help/exit menu"
      note "StatusNotifierItem $ITEMS with its menu"
    fi
    # The icon's clicks: left shows the window (off the task bar again), the hide button hides it.
    read -r IX IY < <(icon_centre) || true
    [ -n "${IX:-}" ] || fail "icon not found"
    click_at "$IX" "$IY" 1
    eventually 20 is_viewable "$W" || fail "a left click on the icon did not show the window"
    eventually 20 skips_taskbar "$W" || fail "shown with a host, but on the task bar: $(net_state "$W")"
    note "left click shows, off the task bar: $(e2e_shot shown-by-icon)"
    sleep 0.5
    click_in "$W" 8 8
    eventually 20 withdrawn "$W" || fail "with a host the hide button did not hide"
    iconic "$W" && fail "hidden, yet iconic"
    note "hide button hides"
    read -r IX IY < <(icon_centre) || true
    popup_click "$IX" "$IY"
    note "menu: $(e2e_shot menu)"
    menu_exit
    wait_exit
    [ "$E2E_EXIT" = 0 ] || fail "menu exit: code $E2E_EXIT"
    note "menu exit: code 0"
    ;;
  lost)
    eventually 20 tray_has $AQUA || fail "no icon docked"
    eventually 20 skips_taskbar "$W" || fail "with a host the window is on the task bar"
    click_in "$W" 8 8
    eventually 20 withdrawn "$W" || fail "with a host the hide button did not hide"
    note "hidden with a host: $(e2e_shot hidden)"
    kill "${DESKTOP_PIDS[2]}"
    wait "${DESKTOP_PIDS[2]}" 2>/dev/null || true
    eventually 20 minimised_on_taskbar "$W" ||
      fail "the host went, the window did not come back minimised: $(net_state "$W"); $(xprop -id "$W" WM_STATE)"
    note "host gone: minimised with a task-bar button: $(e2e_shot host-gone)"
    click_at $TASK_X $TASK_Y 1
    eventually 20 is_viewable "$W" || fail "the task-bar button did not bring the window back"
    ! skips_taskbar "$W" || fail "restored without its task-bar button"
    note "restored from the task bar: $(e2e_shot restored)"
    wmctrl -i -c "$W"
    wait_exit
    [ "$E2E_EXIT" = 0 ] || fail "close: exit code $E2E_EXIT"
    note "close: code 0"
    ;;
  *) fail "unknown case $CASE" ;;
esac
echo "PASS"
