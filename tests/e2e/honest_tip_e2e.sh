#!/usr/bin/env bash
# A drive going from 41 to standby to 39 to gone, on a StatusNotifierItem host: a reading of
# this refresh shows as always (coloured disc, "41℃"); a refresh without one keeps the last
# temperature in the tip with the reason beside it, and shows the application icon instead of a
# colour. Each tip is read from the item's ToolTip property and photographed as the host shows it.
# Usage: honest_tip_e2e.sh linux <path to quorvex-e2e>
source "$(dirname "$0")/lib.sh"
command -v xfce4-panel >/dev/null || { echo "FAIL: xfce4-panel is not installed (scripts/setup)" >&2; exit 1; }
e2e_init "$1" "$2" honest-tip sni
sni_host_ready || fail "the StatusNotifierItem host did not come up"

set_drive 41
start_program
W=$(find_window) || fail "no window titled Varnok appeared"
eventually 20 tray_has $LIME || fail "no lime icon for 41"
read -r IX IY < <(icon_centre) || true
[ -n "${IX:-}" ] || fail "icon not found"

# The host draws the tip just above the notification area, at the bottom right. Whether one is
# up is judged against that corner as it looked with no tip: an old tip still fading out (or
# updating its text in place) when the pointer moves away must not count as the new one.
TIP_AREA=424x140+600+604
tip_area() { import -window root -crop "$TIP_AREA" +repage "$E2E_WORK/$1.png" 2>/dev/null; }
tip_up() {
  local n
  tip_area tip-now || return 1
  n=$(compare -metric AE "$E2E_WORK/tip-none.png" "$E2E_WORK/tip-now.png" null: 2>&1 || true)
  [ "${n%%.*}" -gt 300 ] 2>/dev/null
}
tip_down() { ! tip_up; }
xdotool mousemove 300 300
sleep 1
tip_area tip-none || fail "cannot capture the screen"

# shoot <name> — the tip as the host draws it with the pointer resting on the icon. The panel
# starts its tip's delay on motion over the icon; a pointer that arrives while the panel is
# still busy with the last tip's leaving gets none, as a user's would, who then moves it
# again: so does this, up to three times.
shoot() {
  local try
  for try in 1 2 3; do
    xdotool mousemove 300 300
    eventually 15 tip_down || fail "the last tip did not go away ($1)"
    sleep 0.5
    xdotool mousemove "$((IX - 1))" "$IY" sleep 0.1 mousemove "$IX" "$IY"
    if eventually 10 tip_up; then
      sleep 0.7
      e2e_shot "$1"
      return 0
    fi
  done
  fail "no tip appeared over the icon in three tries ($1)"
}

no_colour() { ! tray_has $LIME && ! tray_has $AQUA && ! tray_has $RED; }

step() {  # step <drive script> <tip regex> <lime|none> <name>
  refresh "$1"
  eventually 10 sni_tip_matches "$2" || fail "$4: the ToolTip is [$(sni_tip_texts | tr '\n' '|')], not $2"
  if [ "$3" = lime ]; then
    eventually 10 tray_has $LIME || fail "$4: the icon is not lime"
  else
    eventually 10 no_colour || fail "$4: the icon still shows a colour"
  fi
  local tip shot
  tip=$(sni_tip_texts | grep -E "^$2\$" | head -n1)
  shot=$(shoot "tip-$4")
  note "$4: ToolTip \"$tip\", icon $3, $shot"
}

eventually 10 sni_tip_matches "41℃" || fail "the first tip is [$(sni_tip_texts | tr '\n' '|')], not 41℃"
note "41: ToolTip \"41℃\", icon lime, $(shoot tip-41)"
step standby "41℃ \(待機中 [0-9]{1,2}:[0-9]{2}から\)" none standby
step 39 "39℃" lime 39
step gone "39℃ \(ディスクが見つかりません\)" none gone
step 39 "39℃" lime back

xdotool mousemove 300 300
popup_click "$IX" "$IY"
menu_exit
wait_exit
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
echo "PASS"
