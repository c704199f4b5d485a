# Virtual desktop for headless runs and end-to-end tests: Xvfb, a window manager and an
# XEmbed tray host (tint2 with our own bare configuration). Source this file; call desktop_start, then desktop_stop when done.
# Only the processes started here are stopped, by their ids.

desktop_free_display() {
  local n=${1:-90}
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo ":$n"
}

# tray_host_start — starts the tray host on $DISPLAY in the background; prints nothing, sets
# TRAY_HOST_PID.
tray_host_start() {
  tint2 -c "$(dirname "${BASH_SOURCE[0]}")/tint2rc" >/dev/null 2>&1 &
  TRAY_HOST_PID=$!
  # Clients that look for a tray right away (Qt asks once) need its panel up first.
  for _ in $(seq 1 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"tint2"' && break
    sleep 0.05
  done
  sleep 0.3
}

# desktop_start [tray]   — exports DISPLAY and DESKTOP_PIDS; with "tray" also starts the tray
# host (its id is DESKTOP_PIDS[2]).
desktop_start() {
  DESKTOP_OUTER_DISPLAY=${DISPLAY-}
  DISPLAY=$(desktop_free_display "${DESKTOP_FIRST_DISPLAY:-90}")
  export DISPLAY
  DESKTOP_PIDS=()
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  DESKTOP_PIDS+=($!)
  for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
  done
  xsetroot -solid '#3a6ea5' >/dev/null 2>&1 || true
  openbox >/dev/null 2>&1 &
  DESKTOP_PIDS+=($!)
  if [ "${1:-}" = "tray" ]; then
    tray_host_start
    DESKTOP_PIDS+=("$TRAY_HOST_PID")
  fi
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/varnok-xdg.XXXXXX)}
  chmod 700 "$XDG_RUNTIME_DIR"
  sleep 0.5
}

desktop_stop() {
  local pid
  for pid in "${DESKTOP_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "${DESKTOP_PIDS[@]:-}"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  DESKTOP_PIDS=()
  # Later programs must not look for the display that just went away.
  if [ -n "${DESKTOP_OUTER_DISPLAY:-}" ]; then
    export DISPLAY=$DESKTOP_OUTER_DISPLAY
  else
    unset DISPLAY
  fi
}
