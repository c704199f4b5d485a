# Virtual desktop for headless runs and end-to-end tests: Xvfb, a window manager and a tray
# host, either XEmbed (tint2 with our own bare configuration) or StatusNotifierItem over a
# private D-Bus session bus (xfce4-panel's notification area); and a headless Wayland
# compositor (weston). Source this file; call desktop_start, then desktop_stop when done.
# Only the processes started here are stopped, by their ids.

DESKTOP_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# desktop_wait <seconds> <what> <command...> — runs the command until it succeeds, for at most
# that many real seconds; on a timeout says on stderr that <what> did not come up, and returns 1.
# The budgets allow for a machine busy with a sanitizer build and emulated Wine beside: a piece
# that comes up at all does so within seconds when idle.
desktop_wait() {
  local seconds=$1 what=$2 now deadline
  shift 2
  now=${EPOCHREALTIME/./}
  deadline=$((now + seconds * 1000000))
  while :; do
    "$@" && return 0
    now=${EPOCHREALTIME/./}
    [ "$now" -lt "$deadline" ] || break
    sleep 0.05
  done
  echo "desktop: $what did not come up within $seconds s" >&2
  return 1
}

desktop_free_display() {
  local n=${1:-90}
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo ":$n"
}

# tray_manager_ready — whether a tray manager has taken the notification area of the screen.
# Its selection window carries the tray's orientation, set just before the selection is taken;
# the panel's own window comes up earlier, before the panel looks for icons at all.
tray_manager_ready() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
    xprop -id "$id" _NET_SYSTEM_TRAY_ORIENTATION 2>/dev/null | grep -q ' = ' && return 0
  done
  return 1
}

# tray_host_start — starts the tray host on $DISPLAY in the background; prints nothing, sets
# TRAY_HOST_PID. Returns once the host manages the notification area: a Qt program looks for a
# tray once, when it shows its icon, and one that finds none never docks. Returns 1 (and says
# so) when the host does not come up.
tray_host_start() {
  desktop_run_dir
  tint2 -c "$DESKTOP_LIB/tint2rc" >"$DESKTOP_RUN/tint2.log" 2>&1 &
  TRAY_HOST_PID=$!
  desktop_wait 60 "the tray host (tint2, pid $TRAY_HOST_PID)" tray_host_ready &&
    tray_manager_ready && return 0
  if kill -0 "$TRAY_HOST_PID" 2>/dev/null; then
    echo "desktop: tint2 is running but has not taken the notification area" >&2
  else
    echo "desktop: tint2 has ended; its last words:" >&2
  fi
  tail -n 5 "$DESKTOP_RUN/tint2.log" >&2
  return 1
}
# A host that has ended will not come up: no use waiting out the budget for it.
tray_host_ready() { tray_manager_ready || ! kill -0 "$TRAY_HOST_PID" 2>/dev/null; }

# desktop_run_dir — makes the private folder of this desktop (bus, panel settings, compositor
# log) once; desktop_stop removes it. Call it directly, not in a command substitution.
desktop_run_dir() {
  if [ -z "${DESKTOP_RUN:-}" ]; then
    DESKTOP_RUN=$(mktemp -d /tmp/varnok-desktop.XXXXXX)
    chmod 700 "$DESKTOP_RUN"
  fi
}

# private_bus_start <dir> [anyone] — a dbus-daemon of its own listening in <dir>, which starts no
# service on demand: whatever it started (the accessibility bus, dconf) would outlive the test.
# "anyone" lets every user connect (for a program run as another user than the test). Sets
# PRIVATE_BUS_PID at once and PRIVATE_BUS_ADDRESS once the bus is up; returns 1 (and says so)
# when it does not come up.
private_bus_start() {
  local dir=$1 users=
  mkdir -p "$dir"
  if [ "${2:-}" = anyone ]; then
    chmod 755 "$dir"
    users='<allow user="*"/>'
  fi
  cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    $users
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$dir/bus.conf" --nofork --print-address=1 >"$dir/address" 2>/dev/null &
  PRIVATE_BUS_PID=$!
  desktop_wait 30 "the bus in $dir (dbus-daemon)" test -s "$dir/address" || return 1
  PRIVATE_BUS_ADDRESS=$(head -n1 "$dir/address")
}

# dbus_session_start — a session bus of this desktop's own. Exports DBUS_SESSION_BUS_ADDRESS.
dbus_session_start() {
  desktop_run_dir
  local code=0
  private_bus_start "$DESKTOP_RUN/bus" || code=$?
  DESKTOP_PIDS+=("$PRIVATE_BUS_PID")
  [ "$code" = 0 ] || return 1
  DBUS_SESSION_BUS_ADDRESS=$PRIVATE_BUS_ADDRESS
  export DBUS_SESSION_BUS_ADDRESS
}

# bus_has <name> — whether a client owns the name on the session bus.
bus_has() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# sni_host_ready — whether a StatusNotifierItem host has registered with the watcher (what Qt
# asks, once, when the program makes its first tray icon).
sni_host_ready() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q 'boolean true'
}

# The environment of the panel and its settings store: settings folders of their own, and no
# accessibility bridge, session manager or dconf to look for. (A command, not a function: what
# runs in the background must be the program itself, so that its id is the one we end.)
sni_env() {
  SNI_ENV=(env XDG_CONFIG_HOME="$DESKTOP_RUN/config" XDG_CACHE_HOME="$DESKTOP_RUN/cache"
    XDG_DATA_HOME="$DESKTOP_RUN/data" NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory
    SESSION_MANAGER=)
}

# sni_host_start — a StatusNotifierItem host on $DISPLAY and the private bus: xfce4-panel along
# the bottom of the screen with only its notification area, from our own settings. Starts the
# panel's settings store first (the bus starts nothing by itself). Waits until items can
# register; sets SNI_HOST_PID (the panel; its notification area runs in a child process).
sni_host_start() {
  desktop_run_dir
  sni_env
  if [ -z "${SNI_STORE_PID:-}" ] || ! kill -0 "$SNI_STORE_PID" 2>/dev/null; then
    local conf=$DESKTOP_RUN/config/xfce4/xfconf/xfce-perchannel-xml store
    mkdir -p "$conf"
    cp "$DESKTOP_LIB/xfce4-panel.xml" "$conf/xfce4-panel.xml"
    store=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.xfce.Xfconf.service 2>/dev/null)
    "${SNI_ENV[@]}" "${store:-/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd}" >/dev/null 2>&1 &
    SNI_STORE_PID=$!
    DESKTOP_PIDS+=("$SNI_STORE_PID")
    desktop_wait 30 "the panel's settings store (xfconfd)" bus_has org.xfce.Xfconf || return 1
  fi
  "${SNI_ENV[@]}" xfce4-panel --disable-wm-check --sm-client-disable >/dev/null 2>&1 &
  SNI_HOST_PID=$!
  # Qt asks the watcher once whether a host is there, when the program shows its icon.
  desktop_wait 60 "the StatusNotifierItem host (xfce4-panel)" sni_host_ready
}

# sni_host_stop — ends the panel and the process of its notification area.
sni_host_stop() {
  [ -n "${SNI_HOST_PID:-}" ] || return 0
  local children pid
  children=$(pgrep -P "$SNI_HOST_PID" 2>/dev/null || true)
  kill "$SNI_HOST_PID" 2>/dev/null || true
  wait "$SNI_HOST_PID" 2>/dev/null || true
  # The plug-in's process ends with its panel; one that lingers is ended by its id.
  for pid in $children; do
    for _ in $(seq 1 40); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
  done
  SNI_HOST_PID=
}

# weston_start [xwayland] — a headless Wayland compositor drawn by the CPU (so that screenshots
# work) on a socket of its own; exports WAYLAND_DISPLAY. With "xwayland" it also runs an X
# server for X clients, started on first use; its display goes into WESTON_X_DISPLAY.
weston_start() {
  desktop_run_dir
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$DESKTOP_RUN}
  local socket=varnok-wayland-$$ log=$DESKTOP_RUN/weston.log xwayland=()
  [ "${1:-}" = xwayland ] && xwayland=(--xwayland)
  weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 \
    --socket="$socket" --idle-time=0 --debug --log="$log" "${xwayland[@]}" >/dev/null 2>&1 &
  WESTON_PID=$!
  DESKTOP_PIDS+=("$WESTON_PID")
  WESTON_X_DISPLAY=
  desktop_wait 60 "the Wayland compositor (weston, its socket $socket)" \
    test -S "$XDG_RUNTIME_DIR/$socket" || return 1
  export WAYLAND_DISPLAY=$socket
  if [ ${#xwayland[@]} -gt 0 ]; then
    desktop_wait 60 "weston's XWayland" weston_x_display "$log" || return 1
    WESTON_X_DISPLAY=$(weston_x_display "$log")
  fi
  # The desktop shell's panel and background come up just after the socket: the compositor is
  # ready once its output can be captured.
  desktop_wait 60 "weston's screenshots" weston_shot "$DESKTOP_RUN/first-shot.png"
}
weston_x_display() {
  sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$1" | head -n1 | grep .
}

# weston_shot <file> — the compositor's whole output now, as a PNG (its debug screenshot
# protocol). Fails, leaving no file, when no capture could be made.
weston_shot() {
  local dir f
  rm -f "$1"
  dir=$(mktemp -d "$DESKTOP_RUN/shot.XXXXXX")
  (cd "$dir" && timeout 10 weston-screenshooter >/dev/null 2>&1) || true
  f=$(find "$dir" -name '*.png' | head -n1)
  [ -n "$f" ] && mv "$f" "$1"
  rm -rf "$dir"
  [ -s "$1" ]
}

# desktop_start [tray|sni] — exports DISPLAY and DESKTOP_PIDS; "tray" also starts the XEmbed
# tray host (its id is DESKTOP_PIDS[2]), "sni" a private session bus and the StatusNotifierItem
# host (SNI_HOST_PID).
# xvfb_owns_display <pid> — the display's lock file names that server. Only one server takes
# the lock; a display that answers may still be another test's that took it first.
xvfb_owns_display() {
  local owner=
  read -r owner 2>/dev/null <"/tmp/.X${DISPLAY#:}-lock" || return 1
  [ "$owner" = "$1" ]
}
# xvfb_settled <pid> — the server holds the display and answers on it, or it has ended (it lost
# the display to another).
xvfb_settled() {
  ! kill -0 "$1" 2>/dev/null || { xvfb_owns_display "$1" && xdpyinfo >/dev/null 2>&1; }
}

desktop_start() {
  DESKTOP_OUTER_DISPLAY=${DISPLAY-}
  DESKTOP_OUTER_BUS=${DBUS_SESSION_BUS_ADDRESS-}
  DESKTOP_PIDS=()
  # Tests run side by side may pick the same free number at the same moment; the server that
  # loses the display's lock ends at once, and that test then tries the next number rather
  # than sharing the other test's screen.
  local n=${DESKTOP_FIRST_DISPLAY:-90} xvfb
  while :; do
    DISPLAY=$(desktop_free_display "$n")
    export DISPLAY
    # -noreset: by default the server starts afresh each time its last client leaves, and a
    # client that connects meanwhile is refused ("unable to open display": 22 in 12,000 with six
    # clients at once here, none with -noreset). At start-up the probes below and xsetroot come and go one by one,
    # so the window manager or the tray host, connecting then, could fail to start at all.
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb=$!
    desktop_wait 60 "the X server (Xvfb on $DISPLAY)" xvfb_settled "$xvfb" || return 1
    kill -0 "$xvfb" 2>/dev/null && xvfb_owns_display "$xvfb" && break
    wait "$xvfb" 2>/dev/null || true
    n=$((${DISPLAY#:} + 1))
  done
  DESKTOP_PIDS+=("$xvfb")
  xsetroot -solid '#3a6ea5' >/dev/null 2>&1 || true
  openbox >/dev/null 2>&1 &
  DESKTOP_PIDS+=($!)
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/varnok-xdg.XXXXXX)}
  chmod 700 "$XDG_RUNTIME_DIR"
  case "${1:-}" in
    tray)
      tray_host_start || { DESKTOP_PIDS+=("$TRAY_HOST_PID") && return 1; }
      DESKTOP_PIDS+=("$TRAY_HOST_PID")
      ;;
    sni)
      dbus_session_start || return 1
      sni_host_start || return 1
      ;;
  esac
  # The window manager has taken the screen once it announces what it supports.
  desktop_wait 60 "the window manager (openbox)" window_manager_ready
}
window_manager_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

desktop_stop() {
  local i pid
  sni_host_stop
  # The last started goes first: clients before their servers.
  for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${DESKTOP_PIDS[i]}
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  DESKTOP_PIDS=()
  SNI_STORE_PID=
  WESTON_PID=
  [ -n "${DESKTOP_RUN:-}" ] && rm -rf "$DESKTOP_RUN"
  DESKTOP_RUN=
  # Later programs must not look for the display or bus that just went away.
  if [ -n "${DESKTOP_OUTER_DISPLAY:-}" ]; then
    export DISPLAY=$DESKTOP_OUTER_DISPLAY
  else
    unset DISPLAY
  fi
  if [ -n "${DESKTOP_OUTER_BUS:-}" ]; then
    export DBUS_SESSION_BUS_ADDRESS=$DESKTOP_OUTER_BUS
  else
    unset DBUS_SESSION_BUS_ADDRESS
  fi
  unset WAYLAND_DISPLAY
}
