#!/usr/bin/env bash
# Windows under Wine, one program start for three behaviours:
# - without administrator rights: a drive whose elevated open is refused but whose unelevated
#   queries answer (predict-failure sector, NVMe log, storage temperature property) shows its
#   temperature in the tip, the tray icon and the gauge;
# - an honest display: 41, then standby, 39, then gone; a reading that is not from this refresh
#   keeps the last temperature with the reason in the tip and greys the tray picture;
# - the hot warning: at 70 and up a balloon (NIF_INFO, warning icon) rises from the tray icon.
# Wine's balloon is a tooltip window of its shell (explorer.exe), whose text cannot be read from
# outside; the shell is started here with its tooltip trace on, which names the title and text
# of every balloon it shows where the trace reaches the log.
# Usage: unelevated_honest_e2e.sh windows <path to quorvex-e2e.exe>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/wintext.sh"
[ "$1" = windows ] || { echo "FAIL: this test is for the Windows build under Wine" >&2; exit 1; }

# The shell, as lib.sh starts it, but tracing its tooltips into a log of its own (the shell
# inherits the standard error of the first program that needs a desktop).
wine_shell_start() {
  local loader=/usr/lib/wine/wine64
  [ -x "$loader" ] || loader=wine
  SHELL_LOG=$E2E_WORK/shell.log
  WINEDEBUG=-all,+tooltips "$loader" cmd.exe /c exit </dev/null >/dev/null 2>"$SHELL_LOG" || true
  wine_shell_wait
}
e2e_init "$1" "$2" unelevated-honest
wintext_arg "$@"
# The shell's trace is evidence too: kept beside the screenshots.
trap 'cp "$SHELL_LOG" "$E2E_ART/e2e-windows-unelevated-honest-shell.log" 2>/dev/null || true; e2e_cleanup' EXIT

# Wine writes wide strings as L"..." with \xNNNN for every character beyond ASCII.
decode_w() {
  perl -CS -pe 's/\\x([0-9a-fA-F]{4})/chr(hex($1))/ge; s/\\x([0-9a-fA-F]{2})/chr(hex($1))/ge'
}
# The text of the last tip the shell showed ("Show tooltip <tool>, L"<text>", size ...").
last_shown_tip() {
  sed -n 's/.*Show tooltip [0-9-]*, L"\(.*\)", size.*/\1/p' "$SHELL_LOG" | tail -n1 | decode_w
}
# shown_count — how many tips the shell has shown so far.
shown_count() { grep -c 'Show tooltip [0-9-]*, L"' "$SHELL_LOG" || true; }
# The hub sits at the bottom centre of the gauge; its colour is the zone of the shown value.
hub_is() { [ "$(count_colour "$W" 40 48 20 17 "$1")" -ge 8 ]; }
# A coloured disc drawn as a disabled control's picture: lime's brightness, raised pale.
GREY=CACACA TIP=FFFFE1
no_colour() { ! tray_has $LIME && ! tray_has $AQUA && ! tray_has $RED; }
greyed() { no_colour && tray_has $GREY; }

# hover_tip <name> <expected tip regex> — photographs the screen with the icon as it is now and
# reads the icon's tip from the shell (tools/wintext): Wine's shell shows no tip for a pointer
# moved onto an icon docked in an XEmbed tray (see tray_e2e.sh), but keeps its text.
TIP_TEXT=
hover_tip() {
  local x y
  # A greyed picture has none of the class colours: it stays where the coloured one was.
  read -r x y < <(icon_centre) || true
  [ -z "${x:-}" ] || { IX=$x IY=$y; }
  [ -n "${IX:-}" ] || fail "$1: no icon in the tray"
  TIP_SHOT=$(e2e_shot "$1")
  eventually 10 tip_reads "$2" || fail "$1: the tray tip reads [$TIP_READ], not /$2/"
  TIP_TEXT=$TIP_READ
}

# step <name> <drive script> <tip regex> <lime|grey|red> <hub colour>
step() {
  refresh "$2"
  case $4 in
    lime) eventually 10 tray_shows $LIME || fail "$1: the icon is not lime" ;;
    red) eventually 10 tray_shows $RED || fail "$1: the icon is not red" ;;
    grey) eventually 10 greyed || fail "$1: the icon is not the greyed picture (#$GREY, no colour)" ;;
  esac
  eventually 10 hub_is "$5" || fail "$1: the gauge's hub is not #$5"
  hover_tip "tip-$1" "$3"
  note "$1 (drive: $2): tip \"$TIP_TEXT\", icon $4, hub #$5, $TIP_SHOT"
}

# Without rights: the elevated open is refused; the predict-failure sector answers.
set_drive "limited predict 41"
start_program
wintext_start
W=$(find_window) || fail "no window titled Varnok appeared"
eventually 30 tray_shows $LIME || fail "no lime icon for 41 from the predict-failure sector"
eventually 10 hub_is $LIME || fail "the gauge's hub is not lime for 41"
hover_tip tip-41 "41℃"
note "41 without rights (predict-failure sector): tip \"$TIP_TEXT\", icon lime, hub lime, $TIP_SHOT"
note "gauge: $(e2e_shot window-41)"

step standby standby "41℃ \(待機中 [0-9]{1,2}:[0-9]{2}から\)" grey $LIME
step 39 "limited nvme 39" "39℃" lime $LIME
step gone gone "39℃ \(ディスクが見つかりません\)" grey $LIME
step back "limited property 40" "40℃" lime $LIME

# Hot: the balloon. The shell creates it two seconds after the call and keeps it at least ten.
TITLE="ディスクが高温です" TEXT="ディスクの温度が 72℃ になりました。"
xdotool mousemove 300 300
titles_before=$(grep -c 'title = L"' "$SHELL_LOG" || true)
refresh "limited property 72"
balloon_titled() {
  [ "$(grep -c 'title = L"' "$SHELL_LOG" || true)" -gt "$titles_before" ] &&
    sed -n 's/.*hwnd = .*, title = L"\(.*\)", icon = \(.*\)/\1|\2/p' "$SHELL_LOG" | tail -n1 |
    decode_w | grep -q -x -E "$TITLE\|(0x)?0*2"
}
# On screen: a tip-coloured box above the tray (the pointer is far away, so no hover tip).
balloon_pixels() { screen_count_colour 424 544 600 200 "$TIP"; }
balloon_drawn() { [ "$(balloon_pixels)" -ge 1000 ]; }
# Wine 8's shell draws balloons only for icons shown in its own tray window, not for one docked
# in an XEmbed tray host as here; the block the program sends is checked on golden bytes and
# against the shell's structure by the unit tests. Where a balloon is drawn or traced, it must be
# the right one.
if eventually 3 balloon_drawn; then
  note "balloon: $(balloon_pixels) pixels of #$TIP above the tray"
else
  note "no balloon drawn above the tray (Wine shows none for an icon docked in an XEmbed tray)"
fi
BALLOON_SHOT=$(e2e_shot balloon-72)
if [ -s "$SHELL_LOG" ] && grep -q 'title = L"' "$SHELL_LOG"; then
  balloon_titled || fail "the shell's balloon is not titled $TITLE with the warning icon: \
$(sed -n 's/.*title = \(.*\)/\1/p' "$SHELL_LOG" | tail -n1 | decode_w)"
  balloon_text_shown() { [ "$(last_shown_tip)" = "$TEXT" ]; }
  balloon_text_shown || fail "the balloon's text is [$(last_shown_tip)], not $TEXT"
  note "balloon traced by the shell: title \"$TITLE\", warning icon, text \"$TEXT\""
fi
note "after the hot refresh: $BALLOON_SHOT"
tray_has $RED || fail "the icon is not red for 72"
hub_is $RED || fail "the gauge's hub is not red for 72"
note "72: icon red, hub red, $(e2e_shot window-72)"

read -r IX IY < <(icon_centre) || true
popup_click "$IX" "$IY"
menu_exit
wait_exit
[ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
echo "PASS"
