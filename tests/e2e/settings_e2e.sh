#!/usr/bin/env bash
# The settings file and the about window with the real program in a virtual desktop.
# Usage: settings_e2e.sh <linux|windows> <path to quorvex-e2e[.exe]>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/wintext.sh"
e2e_init "$1" "$2" settings
wintext_arg "$@"
PROGRAM=$(basename "$2")
set_drive 38

# The about window's memo as the program holds it (Windows: read by tools/wintext), one line a
# line: the fixed lines word for word; those left to us (the rights notice, the tools, the
# credits, the first two history entries) present and of their form.
about_text_ok() {
  local lines=() i
  # A line break after the last line ends that line; it starts no 24th.
  mapfile -t lines < <(wintext_children "$PROGRAM" Varnok Edit | head -n1 |
    sed 's/\\r\\n$//' | wintext_decode)
  ABOUT_WHY=
  [ "${#lines[@]}" = 23 ] || { ABOUT_WHY="${#lines[@]} lines, not 23"; return 1; }
  local -A fixed=(
    [1]="Varnok V2.1" [2]="" [4]="" [12]="" [18]="" [19]="変更履歴"
    [5]="S.M.A.R.T.を利用してハードディスクの温度を測定表示するソフトです。" [6]=""
    [7]="quorvex.exeがプログラム本体で、これを任意のフォルダに置いて"
    [8]="『管理者として実行』すると、ハードディスクの温度を1分おきに取得表示します。"
    [9]="タスクトレイアイコンの色は0℃～30℃が水色、31℃～70℃が緑色、71℃～100℃"
    [10]="が赤色です。"
    [11]="タスクトレイアイコンをクリックすると半円形のメーターで温度が表示されます。"
    [22]="2020/07/04 V2.1 まれにフォームが余分に大きく表示されていたので"
    [23]="　１分ごとに大きさを訂正するようにした"
  )
  for i in "${!fixed[@]}"; do
    [ "${lines[i - 1]}" = "${fixed[$i]}" ] ||
      { ABOUT_WHY="line $i is [${lines[i - 1]}], not [${fixed[$i]}]"; return 1; }
  done
  for i in 13 14 15 16 17; do
    [ -n "${lines[i - 1]}" ] || { ABOUT_WHY="line $i is empty"; return 1; }
  done
  [[ ${lines[2]} =~ [12][0-9]{3} ]] || { ABOUT_WHY="line 3 has no year: ${lines[2]}"; return 1; }
  [[ ${lines[19]} =~ ^[12][0-9]{3}/[01][0-9]/[0-3][0-9]\ V1\.0\ . ]] ||
    { ABOUT_WHY="line 20 is not the 1.0 entry: ${lines[19]}"; return 1; }
  [[ ${lines[20]} =~ ^[12][0-9]{3}/[01][0-9]/[0-3][0-9]\ V2\.0\ . ]] ||
    { ABOUT_WHY="line 21 is not the 2.0 entry: ${lines[20]}"; return 1; }
}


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
[ "$E2E_SYSTEM" != windows ] || wintext_start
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
if [ "$E2E_SYSTEM" = windows ]; then
  about_text_ok || fail "the about window's memo: $ABOUT_WHY"
  note "about window's memo: its 23 lines as they must read"
fi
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
if [ "$E2E_SYSTEM" = windows ]; then
  write_error_named "$PROGRAM" "$E2E_INI" ||
    fail "the error box does not name $E2E_INI: $(wintext texts "$PROGRAM" Varnok | grep Static)"
  note "the error box names the file: $(wintext_children "$PROGRAM" Varnok Static | grep -F 'に書き込めません')"
fi
xdotool key Return
box_gone() { ! is_viewable "$E"; }
eventually 10 box_gone || fail "the error box did not close on Enter"
if [ "$E2E_SYSTEM" = windows ]; then
  eventually 10 write_error_gone "$PROGRAM" || fail "the error box's text is still among the program's windows"
fi
# The box's close is the last thing the failed exit does; whether the program then stays is
# judged after a later input's effect: the always-on-top box still ticks.
click_in "$W" 91 8
eventually 10 not_above "$W" || fail "the program did not answer after the error box (still on top)"
kill -0 "$E2E_PID" || fail "the program ended after the error box"
is_viewable "$W" || fail "the monitor window went away"
note "write error shown ($shot), program still running"
echo "PASS"
