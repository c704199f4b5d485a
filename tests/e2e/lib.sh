# Shared steps of the end-to-end tests: a private copy of the program in a fresh folder,
# its scripted drive, a virtual desktop, and ways to look at what it shows.
# Usage from a test: source lib.sh; e2e_init <linux|windows> <program> <name>; ...
set -euo pipefail
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$E2E_DIR/../.." && pwd)
source "$ROOT/scripts/lib/desktop.sh"
source "$ROOT/scripts/lib/wine.sh"

fail() {
  echo "FAIL: $*" >&2
  e2e_shot "failure"
  if [ -n "${E2E_HOLD_ON_FAIL:-}" ]; then
    echo "-- holding the desktop ($DISPLAY, $E2E_WORK) for $E2E_HOLD_ON_FAIL s" >&2
    sleep "$E2E_HOLD_ON_FAIL"
  fi
  exit 1
}
note() { echo "-- $*"; }

# e2e_init <system> <program> <test-name> [tray|sni] — the desktop's tray host: XEmbed (the
# default) or StatusNotifierItem. E2E_FIRST_DISPLAY sets where the search for a free X display
# starts.
e2e_init() {
  E2E_SYSTEM=$1
  E2E_NAME=$3
  E2E_WORK=$(mktemp -d "/tmp/varnok-e2e-$E2E_NAME.XXXXXX")
  E2E_ART=$ROOT/artifacts
  mkdir -p "$E2E_ART"
  cp "$2" "$E2E_WORK/"
  E2E_EXE=$E2E_WORK/$(basename "$2")
  E2E_BASE=${E2E_EXE%.exe}
  # The settings file: beside the executable on Windows, under the user's configuration folder
  # on Linux (a private one for each test run).
  if [ "$E2E_SYSTEM" = windows ]; then
    E2E_INI=$E2E_BASE.ini
  else
    export XDG_CONFIG_HOME=$E2E_WORK/config
    E2E_INI=$XDG_CONFIG_HOME/varnok/quorvex.ini
  fi
  E2E_PID=
  E2E_PIDS=()
  # Every wait is a budget in real seconds, sized for a native run with room for a busy machine.
  # The one place it stretches: the 32-bit Wine may run emulated here (qemu-user), where a
  # program start takes a minute or more and every reaction several seconds, so under Wine each
  # budget is multiplied by E2E_SCALE.
  E2E_SCALE=1
  [ "$E2E_SYSTEM" = windows ] && E2E_SCALE=${E2E_WINE_SCALE:-20}
  E2E_SLACK=0
  [ "$E2E_SYSTEM" = windows ] && E2E_SLACK=3
  if [ "$E2E_SYSTEM" = windows ]; then
    wine_env
    # A server of its own: Wine's shell belongs to the display of the server's first program,
    # and one left from the unit tests would keep the shell (with its tray) on their display.
    wineserver -k 2>/dev/null || true
    wineserver -p 2>/dev/null || true
  fi
  trap e2e_cleanup EXIT
  DESKTOP_FIRST_DISPLAY=${E2E_FIRST_DISPLAY:-$((100 + RANDOM % 200))} desktop_start "${4:-tray}" ||
    fail "the virtual desktop did not come up (see above)"
  if [ "$E2E_SYSTEM" = windows ]; then wine_shell_start; fi
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_PID:-}" "${E2E_PIDS[@]}"; do
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || continue
    # A close that cannot save shows its error box and stays, as a user would want: after a
    # grace period the test ends it for good.
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "$E2E_SYSTEM" = windows ]; then wineserver -k 2>/dev/null || true; fi
  desktop_stop
  rm -rf "$E2E_WORK"
}

# The temperature the scripted drive reports from now on ("none" = answers nothing).
set_drive() { printf '%s\n' "$1" >"$E2E_BASE.drive"; }

# refresh [temperature] — Enter on the monitor window ($W) runs a refresh now; with a
# temperature, the scripted drive reports it first.
refresh() {
  [ $# -eq 0 ] || set_drive "$1"
  xdotool windowactivate --sync "$W" 2>/dev/null || xdotool windowfocus "$W"
  sleep 0.3
  xdotool key Return
}

start_program() {
  if [ "$E2E_SYSTEM" = windows ]; then
    (cd "$E2E_WORK" && exec wine "$E2E_EXE") >"$E2E_WORK/program.log" 2>&1 &
  else
    (cd "$E2E_WORK" && exec "$E2E_EXE") >"$E2E_WORK/program.log" 2>&1 &
  fi
  E2E_PID=$!
}

# Waits for the program's process to end; sets E2E_EXIT to its exit code. (Not usable in a
# command substitution: only this shell can wait for its child.)
wait_exit() {
  local code=0
  eventually 10 program_ended || fail "the program did not end"
  wait "$E2E_PID" || code=$?
  E2E_PID=
  E2E_EXIT=$code
}
program_ended() { ! kill -0 "$E2E_PID" 2>/dev/null; }

# The visible top-level window titled exactly "Varnok" (the monitor window); waits for it.
find_window() { eventually 30 monitor_window; }
monitor_window() {
  local id g
  for id in $(xdotool search --onlyvisible --name '^Varnok$' 2>/dev/null); do
    # the monitor window is the 100 x 65 one; the about window is much larger
    g=$(window_size "$id")
    [ "$g" != "0x0" ] && [ "$g" != "1x1" ] && { echo "$id"; return 0; }
  done
  return 1
}

# move_window <window> <x> <y> — asks for the move; waits until the window has left its place.
move_window() {
  local before
  before=$(frame_origin "$1")
  xdotool windowmove "$1" "$2" "$3"
  eventually 10 origin_not "$1" "$before" || fail "window $1 did not move from $before"
}
origin_not() { [ "$(frame_origin "$1")" != "$2" ]; }
# managed <window> — the window manager has framed the window (its frame extents are set).
managed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '; }
# above <window> / not_above <window> — whether the window is kept on top.
above() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }
not_above() { ! above "$1"; }

# Outer frame position of a managed window: its client origin minus the frame extents.
frame_origin() {
  local ext left top x y
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed 's/.*= //; s/,//g')
  read -r left _ top _ <<<"${ext:-0 0 0 0}"
  read -r x y < <(window_origin "$1")
  echo "$((x - left)) $((y - top))"
}
# at <x> <y> <expected-x> <expected-y> — the same place to within $SLACK (else $E2E_SLACK) pixels. Under Wine the
# X window also holds the part of the dialog frame the window manager does not draw (a few
# pixels each side), so places there are checked to within that much.
at() {
  local slack=${SLACK:-$E2E_SLACK}
  [ $(($1 - $3)) -le $slack ] && [ $(($3 - $1)) -le $slack ] &&
    [ $(($2 - $4)) -le $slack ] && [ $(($4 - $2)) -le $slack ]
}
# menu_key <key> — right click on the monitor window $W's gauge, then the item's access key.
menu_key() {
  local o
  o=$(window_origin "$W")
  set -- "$1" $o
  popup_click $(($2 + 50)) $(($3 + 25))
  xdotool key "$1"
}
# other_window — waits for a visible window titled "Varnok" besides the monitor window (the
# about window or an error box) and prints its id.
other_window() { eventually 10 another_window; }
another_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Varnok$' 2>/dev/null); do
    case $(window_size "$id") in 100x65 | 1x1 | 0x0) ;; *) echo "$id" && return 0 ;; esac
  done
  return 1
}
# ini_value <section> <key> — the value in the settings file $E2E_INI.
ini_value() { tr -d '\r' <"$E2E_INI" | awk -F= -v s="[$1]" -v k="$2" '$0==s{in_s=1;next} /^\[/{in_s=0} in_s && $1==k{print $2}'; }

window_size() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w"x"h}'; }
window_origin() { xwininfo -id "$1" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x" "y}'; }
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# net_state <window> — the _NET_WM_STATE atoms of the window's managed top-level.
net_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null || true; }

# e2e_shot <label> — saves the whole screen now as an artefact; prints the path, or nothing
# (and a note on stderr) when no capture could be made: never an older file of the same name.
e2e_shot() {
  local f="$E2E_ART/e2e-$E2E_SYSTEM-$E2E_NAME-$1.png"
  rm -f "$f"
  if import -window root "$f" 2>/dev/null && [ -s "$f" ]; then
    echo "$f"
  else
    rm -f "$f"
    echo "-- no screenshot could be taken for $1" >&2
  fi
}

# count_colour <window> <x> <y> <w> <h> <RRGGBB> — how many pixels of the region have it.
count_colour() {
  import -window "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- 2>/dev/null |
    grep -c -i "#$6" || true
}

# screen_count_colour <x> <y> <w> <h> <RRGGBB> — the same on the whole screen.
screen_count_colour() {
  import -window root -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null | grep -c -i "#$5" || true
}

# Real pointer actions: move first, then click (Wine ignores synthetic clicks on a window).
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click "${3:-1}"
}

# click_in <window> <x> <y> [button] — a click at a point of the window's client area.
click_in() {
  local o
  o=$(window_origin "$1")
  set -- "$1" "$2" "$3" "${4:-1}" $o
  click_at $(($5 + $2)) $(($6 + $3)) "$4"
}

# screen_mark — remembers the screen as it is now; screen_changed — true once a few hundred
# of its pixels differ (a menu, tip or box has appeared).
screen_mark() { import -window root "$E2E_WORK/mark.png" 2>/dev/null; }
screen_changed() {
  local n
  import -window root "$E2E_WORK/now.png" 2>/dev/null || return 1
  n=$(compare -metric AE "$E2E_WORK/mark.png" "$E2E_WORK/now.png" null: 2>&1 || true)
  [ "${n%%.*}" -gt 300 ] 2>/dev/null
}

# popup_click <x> <y> — a right click that opens a popup menu; waits until it is on screen.
popup_click() {
  screen_mark
  click_at "$1" "$2" 3
  eventually 10 screen_changed || fail "no menu opened at $1,$2"
  sleep 0.3
}

# menu_exit — chooses the open popup menu's last item, "終了(&X)": by its access key where the
# menu has the keyboard, else (Wine gives no X keyboard focus to a menu opened for a hidden
# window) by a click on the menu window's last row.
menu_exit() {
  if [ "$E2E_SYSTEM" != windows ]; then
    xdotool key x
    return
  fi
  local m w h
  m=$(xdotool search --onlyvisible --class "$(basename "$E2E_EXE")" 2>/dev/null | while read -r id; do
    case $(window_size "$id") in 100x65 | 1x1 | 0x0) ;; *) echo "$id" ;; esac
  done | tail -n1 || true)
  [ -n "$m" ] || fail "the menu's window was not found"
  read -r w h < <(window_size "$m" | tr x ' ')
  click_in "$m" $((w - 12)) $((h - 8))
}

# eventually <seconds> <command...> — runs the command until it succeeds or the budget (in real
# seconds, times E2E_SCALE) is spent. On a timeout it says what it waited for, saves a fresh
# screenshot and returns 1; the caller decides whether that fails the test. What the command
# prints goes to stdout, so a finder can be used in a command substitution.
E2E_TIMEOUTS=0
eventually() {
  local budget=$(($1 * ${E2E_SCALE:-1}))
  shift
  local now deadline
  now=${EPOCHREALTIME/./}
  deadline=$((now + budget * 1000000))
  while :; do
    "$@" && return 0
    now=${EPOCHREALTIME/./}
    [ "$now" -lt "$deadline" ] || break
    sleep 0.1
  done
  E2E_TIMEOUTS=$((E2E_TIMEOUTS + 1))
  echo "-- waited $budget s in vain for: $*" >&2
  e2e_shot "timeout-$BASHPID-$E2E_TIMEOUTS" >&2
  return 1
}

# The tray strip: the tray host sits at the bottom right of the 1024 x 768 screen, 24 pixels high.
AQUA=00FFFF LIME=00FF00 RED=FF0000
TRAY_X=724 TRAY_Y=744 TRAY_W=300 TRAY_H=24
tray_has() { [ "$(screen_count_colour $TRAY_X $TRAY_Y $TRAY_W $TRAY_H "$1")" -ge 20 ]; }
tray_empty() { ! tray_has $AQUA && ! tray_has $LIME && ! tray_has $RED; }
# tray_shows <colour> — tray_has, for the waits on an icon that is to appear or change. Under
# Wine each turn that does not see it nudges the shell's docked icon windows first (below).
tray_shows() {
  tray_has "$1" && return 0
  # At most once a second: each nudge is a burst of configure events for Wine to work through.
  if [ "$E2E_SYSTEM" = windows ] && [ "${E2E_NUDGED_AT:-0}" != "$EPOCHSECONDS" ]; then
    E2E_NUDGED_AT=$EPOCHSECONDS
    wine_tray_nudge
  fi
  return 1
}
# wine_tray_nudge — Wine's X11 driver can miss where an XEmbed tray host put an icon window it
# docked (seen when an icon is docked again seconds after the last one went): it then keeps the
# window at the screen's corner in its own books, outside the host's socket, and clips every
# paint away, so the slot stays empty although the shell holds the icon and the host embeds it.
# A host that lays its icons out again moves them, and Wine reads the place anew; this does the
# same, a pixel and back, for each of the shell's windows inside another window.
wine_tray_nudge() {
  local id geometry x y
  while read -r id geometry; do
    [[ $geometry =~ ^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || continue
    x=${BASH_REMATCH[1]} y=${BASH_REMATCH[2]}
    xdotool windowmove "$id" $((x + 1)) $((y + 1)) 2>/dev/null || continue
    xdotool windowmove "$id" "$x" "$y" 2>/dev/null || true
  done < <(xwininfo -root -tree 2>/dev/null |
    awk '/\("explorer\.exe" / && match($0, /^ */) && RLENGTH > 5 {print $1, $(NF-1)}')
}
# The icon's centre: the middle of the coloured pixels in the tray strip.
icon_centre() {
  import -window root -crop "${TRAY_W}x${TRAY_H}+$TRAY_X+$TRAY_Y" +repage -depth 8 txt:- 2>/dev/null |
    grep -i -E "#(00FFFF|00FF00|FF0000)" |
    awk -F'[,:]' -v x0=$TRAY_X -v y0=$TRAY_Y '{sx+=$1; sy+=$2; n++} END{if(n) printf "%d %d\n", x0+sx/n, y0+sy/n}'
}

# The StatusNotifierItem's tip, read where the host reads it: the item's ToolTip property.
# sni_items lists the items as the watcher knows them ("service/path" or a bare service, whose
# object is then /StatusNotifierItem); sni_tip_texts prints the tips' texts (title and body),
# one a line.
sni_items() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p'
}
# sni_item_service — the bus name of the first item the watcher lists.
sni_item_service() { sni_items | head -n1 | sed 's|/.*||'; }
sni_tip_texts() {
  local item service object
  sni_items |
    while read -r item; do
      service=${item%%/*}
      object=/${item#*/}
      [ "$object" != "/$item" ] || object=/StatusNotifierItem
      dbus-send --session --print-reply --dest="$service" "$object" \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:ToolTip \
        2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p'
    done
}
# sni_tip_matches <extended regex> — some text of the tip matches it whole.
sni_tip_matches() { sni_tip_texts | grep -q -E "^$1\$"; }
