#!/usr/bin/env bash
# The real program on a Wayland desktop: weston (headless, with XWayland), its tray on a
# StatusNotifierItem host reached over D-Bus (xfce4-panel, on an X display of its own).
#   1. XWayland there (DISPLAY and WAYLAND_DISPLAY set, no platform chosen): the program is an
#      X11 client and its stored place is followed; what the compositor's window manager makes
#      of its task-bar and stacking wishes is reported.
#   2. The user's choice wins: QT_QPA_PLATFORM=wayland with XWayland there makes no X window.
#   3. Wayland only (no DISPLAY): the gauge and the tray work (colour, tip, left click hides
#      and shows, the host-drawn menu's exit ends the program); the compositor places the
#      window, and the stored place survives the run.
# Screenshots of the compositor's output go to artifacts/.
# Usage: wayland_e2e.sh linux <path to quorvex-e2e>
source "$(dirname "$0")/lib.sh"
for tool in weston weston-screenshooter xfce4-panel; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup)" >&2; exit 1; }
done
e2e_init "$1" "$2" wayland sni
sni_host_ready || fail "the StatusNotifierItem host did not come up"
weston_start xwayland || fail "the compositor did not come up (see above)"
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "weston did not start"
[ -n "$WESTON_X_DISPLAY" ] || fail "weston started no XWayland"
note "weston on $WAYLAND_DISPLAY, XWayland on $WESTON_X_DISPLAY, tray host on $DISPLAY"

shot() {  # shot <label> — the compositor's output now; prints the path, or fails with no file
  local f="$E2E_ART/e2e-linux-wayland-$1.png"
  weston_shot "$f" || { echo "-- no screenshot of the compositor for $1" >&2 && return 1; }
  echo "$f"
}
# png_count <file> <RRGGBB> — how many pixels have the colour.
png_count() {
  convert "$1" -alpha off -fill black +opaque "#$2" -fill white -opaque "#$2" \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
# gauge_in <file> — the gauge's three zone arcs and its navy needle and figures are there.
gauge_in() {
  [ "$(png_count "$1" 00FFFF)" -ge 20 ] && [ "$(png_count "$1" 00FF00)" -ge 20 ] &&
    [ "$(png_count "$1" FF0000)" -ge 20 ] && [ "$(png_count "$1" 000080)" -ge 10 ]
}
# Both judge a fresh capture of the compositor's output; no capture is neither.
gauge_shown() { local f && f=$(shot "$1") && gauge_in "$f"; }
gauge_gone() { local f && f=$(shot "$1") && ! gauge_in "$f"; }
# client_at <file> — the top left corner of the client area in a screenshot, from the lime arc,
# whose bounding box starts 22 pixels right of the client area's left edge and 2 below its top.
client_at() {
  local x y
  read -r x y < <(lime_corner "$1") || return 1
  echo "$((x - 22)) $((y - 2))"
}
lime_corner() {
  convert "$1" -alpha off -fill black +opaque '#00FF00' -fill white -opaque '#00FF00' \
    -format '%@\n' info: 2>/dev/null | sed 's/.*+\([0-9]*\)+\([0-9]*\)$/\1 \2/'
}
# Starts the program with the environment given: "-u VAR" (unset) first, then VAR=value.
start_with() {
  (cd "$E2E_WORK" && exec env "$@" "$E2E_EXE") >"$E2E_WORK/program.log" 2>&1 &
  E2E_PID=$!
}
stored() { mkdir -p "$(dirname "$E2E_INI")"; printf '[mainform]\ntop=%s\nleft=%s\n[formmein]\nstay=%s\n' "$1" "$2" "$3" >"$E2E_INI"; }
# exit_from_tray — the host-drawn menu's exit entry; waits for the program's end, code 0.
exit_from_tray() {
  local x y
  read -r x y < <(icon_centre) || true
  [ -n "${x:-}" ] || fail "no tray icon"
  popup_click "$x" "$y"
  menu_exit
  wait_exit
  [ "$E2E_EXIT" = 0 ] || fail "exit code $E2E_EXIT"
  eventually 10 tray_empty || fail "icon left on the host after the exit"
}
X() { DISPLAY=$WESTON_X_DISPLAY "$@"; }

# ---- 1. XWayland: the program is an X11 client -----------------------------------------
stored 200 300 1
set_drive 25
start_with -u QT_QPA_PLATFORM DISPLAY="$WESTON_X_DISPLAY" WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
W=$(X find_window) || fail "no X11 window on XWayland: the program did not use xcb"
eventually 30 tray_has $AQUA || fail "no aqua icon on the host for 25"
eventually 10 gauge_shown xwayland-25 || fail "the gauge is not on the compositor's output"
[ "$(X window_size "$W")" = 100x65 ] || fail "the X11 window's client area is $(X window_size "$W")"
# The wishes go to the compositor's X11 window manager, which keeps what it supports: the
# state the window has once mapped, and what the manager says it supports, are reported.
note "X11 window state once mapped: $(X net_state "$W" | sed 's/.*= *//')"
supported=$(X xprop -root _NET_SUPPORTED 2>/dev/null || true)
for atom in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_ABOVE; do
  case $supported in *"$atom"*) note "the compositor's window manager supports $atom" ;;
    *) note "the compositor's window manager does not support $atom" ;; esac
done
# Asked for the frame at 300,200: the client area a frame's width right and a title bar's
# height below (X11 coordinates under weston are the manager's own, not the screen's).
read -r cx cy < <(client_at "$E2E_ART/e2e-linux-wayland-xwayland-25.png") || fail "gauge not found"
note "XWayland: asked for the frame at 300,200; client area shown at $cx,$cy"
[ "$cx" -ge 300 ] && [ "$cx" -le 320 ] && [ "$cy" -ge 200 ] && [ "$cy" -le 240 ] ||
  fail "the stored place was not followed under XWayland (client area at $cx,$cy)"
note "screenshot: $E2E_ART/e2e-linux-wayland-xwayland-25.png"
exit_from_tray
note "XWayland: tray exit, code 0"

# ---- 2. The user's platform wins over XWayland ------------------------------------------
stored 200 300 0
start_with DISPLAY="$WESTON_X_DISPLAY" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland
eventually 30 tray_has $AQUA || fail "no icon on the host with QT_QPA_PLATFORM=wayland"
eventually 10 gauge_shown user-wayland || fail "the gauge is not on the compositor's output"
[ -z "$(X xdotool search --name '^Varnok$' 2>/dev/null || true)" ] ||
  fail "QT_QPA_PLATFORM=wayland was not followed: an X11 window appeared"
exit_from_tray
note "QT_QPA_PLATFORM=wayland followed: no X11 window, gauge on the compositor"

# ---- 3. Wayland only ---------------------------------------------------------------------
stored 200 300 1
set_drive 80
start_with -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
eventually 30 tray_has $RED || fail "no red icon on the host for 80"
eventually 10 gauge_shown wayland-80 || fail "the gauge is not on the compositor's output"
read -r cx cy < <(client_at "$E2E_ART/e2e-linux-wayland-wayland-80.png") || fail "gauge not found"
note "Wayland: asked for the frame at 300,200; the compositor put the client area at $cx,$cy"
note "screenshot: $E2E_ART/e2e-linux-wayland-wayland-80.png"
eventually 10 sni_tip_matches "80℃" || fail "the item's tip is [$(sni_tip_texts | tr '\n' '|')], not 80℃"
read -r IX IY < <(icon_centre) || true
[ -n "${IX:-}" ] || fail "no tray icon"
click_at "$IX" "$IY" 1
eventually 10 gauge_gone wayland-hidden || fail "a left click on the icon did not hide the window"
click_at "$IX" "$IY" 1
eventually 10 gauge_shown wayland-shown || fail "a second left click did not show the window"
note "Wayland: tip 80℃, left click hides and shows"
e2e_shot wayland-tray >/dev/null
exit_from_tray
ini_now=$(tr -d '\r' <"$E2E_INI" | tr '\n' ' ')
case $ini_now in *'top=200'*'left=300'*) note "Wayland: stored place kept ($ini_now)" ;;
  *) fail "the stored place was lost under Wayland: $ini_now" ;; esac
note "Wayland only: tray exit, code 0"
echo "PASS"
