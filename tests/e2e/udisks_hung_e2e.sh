#!/usr/bin/env bash
# A udisksd that stops answering must not freeze the window. The real program (the shipping
# build, its own drive backend) runs as an ordinary user on a machine whose only disk is a
# spinning SATA disk it may not open and that has no kernel sensor, so udisksd is its one source:
# a python3-dbusmock stand-in on a private system bus (a real udisksd cannot be made to hang on
# demand; SIGSTOP does it to the stand-in). The disk is a fake sysfs tree and device node, put
# in place of /sys and /dev in a mount namespace of the program's own.
# Checked: with udisksd stopped, each refresh gives no reading and the tip says why; right after
# each refresh the window takes a right click (its gauge's menu opens) once the read's budget
# (1 s) is spent, and no later than BLOCK_BOUND_MS beyond the same measure with udisksd
# answering (the difference, printed, is what the refresh blocked); after SIGCONT the next
# refresh reads udisksd's new temperature.
# The tip is read from the StatusNotifierItem's ToolTip property (xfce4-panel as the host).
# Needs root (the mount namespace, and the user switch); skipped (exit 77) without.
# Usage: udisks_hung_e2e.sh linux <path to quorvex>
source "$(dirname "$0")/lib.sh"
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root: a mount namespace for the fake disk, then an ordinary user" >&2; exit 77; }
command -v xfce4-panel >/dev/null || { echo "FAIL: xfce4-panel is not installed (scripts/setup)" >&2; exit 1; }
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || { echo "FAIL: python3-dbusmock is not installed (scripts/setup)" >&2; exit 1; }
e2e_init "$1" "$2" udisks-hung bare
TEMPLATE=$ROOT/tests/udisks/udisks_template.py
USER_ID=65534
# A refresh blocked by udisksd may take its 1 s budget and no more; the menu must open within
# this many milliseconds more than with udisksd answering (room for a machine busy with other
# tests).
BLOCK_BOUND_MS=3000

chmod 755 "$E2E_WORK"
mkdir -p "$E2E_WORK/bus"
chmod 755 "$E2E_WORK/bus"

# bus_start <name> — a bus of this test's own that any user may connect to (the program runs as
# another user than the test); sets BUS_ADDRESS.
bus_start() {
  local code=0
  private_bus_start "$E2E_WORK/bus/$1" anyone || code=$?
  E2E_PIDS+=("$PRIVATE_BUS_PID")
  [ "$code" = 0 ] || fail "the $1 bus did not come up"
  BUS_ADDRESS=$PRIVATE_BUS_ADDRESS
}
bus_start system
SYSTEM_BUS=$BUS_ADDRESS
bus_start session
export DBUS_SESSION_BUS_ADDRESS=$BUS_ADDRESS
sni_host_start || fail "the StatusNotifierItem host did not come up"

# udisksd's stand-in: one ATA drive behind block device sda; udisks_set changes its temperature.
udisksd_owned() {
  dbus-send --bus="$SYSTEM_BUS" --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.UDisks2 2>/dev/null | grep -q 'boolean true'
}
DRIVE=/org/freedesktop/UDisks2/drives/VARNOK_HDD
# Debian's python3 on purpose: the stand-in is Debian's python3-dbusmock, not a module of whatever
# python3 comes first on the PATH.
DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM_BUS /usr/bin/python3 -m dbusmock --template "$TEMPLATE" --parameters \
  "{\"blocks\": {\"sda\": \"VARNOK_HDD\"}, \"drives\": {\"VARNOK_HDD\": {\"ata\": {\"SmartTemperature\": 311.15, \"SmartUpdated\": $(date +%s)}}}}" \
  >"$E2E_WORK/udisksd.log" 2>&1 &
UDISKSD=$!
E2E_PIDS+=("$UDISKSD")
# A stand-in left stopped by a failure would not end on SIGTERM.
trap 'kill -CONT "$UDISKSD" 2>/dev/null; e2e_cleanup' EXIT
eventually 30 udisksd_owned || fail "the udisksd stand-in did not take its name ($(cat "$E2E_WORK/udisksd.log"))"
ata_set() {  # ata_set <property> <dbus-send variant>
  dbus-send --bus="$SYSTEM_BUS" --print-reply --dest=org.freedesktop.UDisks2 "$DRIVE" \
    org.freedesktop.DBus.Properties.Set string:org.freedesktop.UDisks2.Drive.Ata "string:$1" "$2" \
    >/dev/null || fail "the stand-in did not take $1 = $2"
}
udisks_set() {  # udisks_set <kelvin> — a new reading, read by udisksd now
  ata_set SmartTemperature "variant:double:$1"
  ata_set SmartUpdated "variant:uint64:$(date +%s)"
}

# The machine the program sees: one spinning SATA disk, sda, without a sensor (no drivetemp),
# laid out as the kernel lays out sysfs; its device node belongs to root alone.
M=$E2E_WORK/machine
disk=$M/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda
mkdir -p "$disk/queue" "$M/sys/block" "$M/sys/class/block" "$M/sys/dev/block" "$M/olddev"
printf '976773168\n' >"$disk/size"
printf '0\n' >"$disk/removable"
printf '1\n' >"$disk/queue/rotational"
printf '8:0\n' >"$disk/dev"
printf 'VARNOK HDD\n' >"$(dirname "$(dirname "$disk")")/model"
ln -s ../.. "$disk/device"
ln -s ../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda "$M/sys/block/sda"
ln -s ../../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda "$M/sys/class/block/sda"
ln -s ../../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda "$M/sys/dev/block/8:0"
chmod -R a+rX "$M"

HOME_DIR=$E2E_WORK/home
RUNTIME=$E2E_WORK/run
mkdir -p "$HOME_DIR" "$RUNTIME"
chown "$USER_ID:$USER_ID" "$HOME_DIR" "$RUNTIME"
chmod 700 "$RUNTIME"

# In the program's own mount namespace: the fake sysfs over /sys, and over /dev a folder of links
# to the real nodes with the disk's node added; then the ordinary user. unshare and setpriv both
# exec, so the program keeps the id started here.
(cd / && exec unshare -m --propagation private bash -c '
  set -e
  M=$1 ID=$2
  shift 2
  mount --bind "$M/sys" /sys
  mount --rbind /dev "$M/olddev"
  mount -t tmpfs -o mode=755 varnok-dev /dev
  for node in "$M"/olddev/* ; do ln -s "$node" "/dev/${node##*/}"; done
  rm -f /dev/sda
  : >/dev/sda
  chmod 600 /dev/sda
  exec setpriv --reuid="$ID" --regid="$ID" --clear-groups "$@"
' fake-machine "$M" "$USER_ID" env HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" \
  XDG_RUNTIME_DIR="$RUNTIME" DBUS_SYSTEM_BUS_ADDRESS="$SYSTEM_BUS" "$E2E_EXE") \
  >"$E2E_WORK/program.log" 2>&1 &
E2E_PID=$!

W=$(find_window) || fail "no window titled Varnok appeared ($(cat "$E2E_WORK/program.log"))"
registered_item() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p' | head -n1 | grep .
}
ITEM=$(eventually 30 registered_item) || fail "the watcher lists no item"
SERVICE=${ITEM%%/*}
OBJECT=/${ITEM#*/}
[ "$OBJECT" = "/$ITEM" ] && OBJECT=/StatusNotifierItem
# The ToolTip property's texts (title and body), one a line.
tip_texts() {
  dbus-send --session --print-reply --dest="$SERVICE" "$OBJECT" org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierItem string:ToolTip 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p'
}
# tip_matches <extended regex> — some text of the ToolTip matches it whole.
tip_matches() { tip_texts | grep -q -E "^$1\$"; }
tip_now() { tip_texts | tr '\n' '|'; }

eventually 30 tip_matches "38℃" || fail "udisksd's 311.15 K: the tip is [$(tip_now)], not 38℃"
eventually 20 managed "$W" || fail "the window is not framed"
move_window "$W" 300 200
note "udisksd answering: tip \"38℃\", $(e2e_shot answering)"

# respond_ms — Enter on the window (a refresh) and at once a right click on its gauge, in one go
# with the pointer already there; prints the milliseconds from the key press to the gauge's menu
# on screen, then closes the menu. X delivers the two in order, so the menu waits for whatever
# the refresh blocks. (The gauge takes no keyboard focus, so Enter still reaches the refresh.)
menu_shown() {
  local id
  for id in $(xdotool search --onlyvisible --class "^$(basename "$E2E_EXE")\$" 2>/dev/null); do
    case $(window_size "$id") in 100x65 | 1x1 | 0x0) ;; *) return 0 ;; esac
  done
  return 1
}
no_menu() { ! menu_shown; }
respond_ms() {
  local t0 t1
  eventually 10 no_menu || fail "a window of the program is in the way before the refresh"
  xdotool windowactivate --sync "$W" 2>/dev/null || xdotool windowfocus "$W"
  xdotool mousemove --window "$W" 50 25
  sleep 0.3
  t0=${EPOCHREALTIME/./}
  xdotool key Return click 3
  eventually 15 menu_shown || fail "the window did not open its menu after a refresh (tip [$(tip_now)])"
  t1=${EPOCHREALTIME/./}
  xdotool key Escape
  eventually 10 no_menu || fail "the menu did not close on Escape"
  echo $(((t1 - t0) / 1000))
}

# The same measure with udisksd answering, the least of three: what a refresh costs anyway.
base=
for i in 1 2 3; do
  ms=$(respond_ms)
  note "udisksd answering, refresh $i: the menu opened after $ms ms"
  [ -z "$base" ] || [ "$ms" -lt "$base" ] && base=$ms
done
tip_matches "38℃" || fail "udisksd answering: the tip went to [$(tip_now)]"

kill -STOP "$UDISKSD"
note "udisksd stopped (SIGSTOP)"
for i in 1 2 3; do
  ms=$(respond_ms)
  blocked=$((ms - base))
  note "udisksd stopped, refresh $i: the menu opened after $ms ms, the refresh blocked about $blocked ms"
  # The read waits out its whole budget (1 s) before the menu can open, and no longer.
  [ "$ms" -ge 950 ] || fail "refresh $i: the menu opened after $ms ms: was udisksd asked at all?"
  [ "$blocked" -le "$BLOCK_BOUND_MS" ] || fail "refresh $i blocked $blocked ms (bound $BLOCK_BOUND_MS ms)"
  # No reading: the last temperature stays in the tip, with the reason beside it (the disk
  # cannot be opened and nothing else answered).
  eventually 10 tip_matches "38℃ \(権限がありません\)" ||
    fail "udisksd stopped, refresh $i: the tip is [$(tip_now)], not the last reading with its reason"
  [ $i = 1 ] && note "udisksd stopped: tip \"$(tip_texts | grep -E '^38℃ ' | head -n1)\", $(e2e_shot stopped)"
done

kill -CONT "$UDISKSD"
udisks_set 313.15
note "udisksd resumed (SIGCONT), now at 313.15 K"
refresh
eventually 15 tip_matches "40℃" || fail "after SIGCONT: the tip is [$(tip_now)], not 40℃"
note "udisksd resumed: tip \"40℃\", $(e2e_shot resumed)"

kill -TERM "$E2E_PID"
wait_exit
[ "$E2E_EXIT" = 0 ] || fail "SIGTERM: exit code $E2E_EXIT"
echo "PASS"
