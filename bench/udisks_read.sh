#!/usr/bin/env bash
# udisksd's reading per refresh: wall time and system calls of one read from the drive backend's
# reader, against a udisksd made with python3-dbusmock (tests/udisks/udisks_template.py) on a
# private system bus, and the system calls the held connection costs between refreshes.
# Usage: bench/udisks_read.sh [BUILD_DIR]   (default build/linux; needs bench_udisks_read built)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$ROOT/build/linux}
tool=$build/bench/bench_udisks_read
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

dbus-daemon --session --nofork --nosyslog --address="unix:path=$work/bus" --print-address=3 \
  3>"$work/address" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus
/usr/bin/python3 -m dbusmock --template "$ROOT/tests/udisks/udisks_template.py" -p \
  '{"blocks": {"sda": "Disk_1"}, "drives": {"Disk_1": {"ata":
    {"SmartTemperature": 311.15, "SmartUpdated": 1765000000}}}}' >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  "$tool" sda 1 0 >/dev/null 2>&1 && break
  sleep 0.1
done

# Wall time: the first read connects; the later ones reuse the connection.
"$tool" sda 51 0 >"$work/times"
first=$(awk '$2 == "read=0" {sub("us=", "", $3); print $3}' "$work/times")
later=$(awk '$2 != "read=0" {sub("us=", "", $3); print $3}' "$work/times" | sort -n |
  awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)], v[1], v[NR]}')

# System calls: the difference between runs of 0, 1, 2 and 11 reads (the process's own start-up
# and exit cancel out). strace -c's calls column is the fourth, on the total line too.
calls() {
  strace -f -c -o "$work/strace.$1" "$tool" sda "$1" 0 >/dev/null || true
  awk '$NF == "total" {print $4}' "$work/strace.$1"
}
none=$(calls 0)
one=$(calls 1)
two=$(calls 2)
eleven=$(calls 11)

# Between refreshes: the reader leaves nothing running (no thread, no timer, no watch), so a
# pause between two reads is one sleep and nothing else.
strace -f -o "$work/pause" "$tool" sda 2 3000 >/dev/null
helpers=$(grep -cE '^[0-9]+ +(clone|clone3|fork|vfork|timer_create|timerfd_create|signalfd|eventfd|epoll_create)' \
  "$work/pause" || true)
threads=$(awk '{print $1}' "$work/pause" | sort -u | wc -l)
inside=$(awk '/clock_nanosleep/ {sleeping = 1; next} sleeping && /sendmsg/ {exit} sleeping {n++} END {print n + 0}' "$work/pause")

echo "udisks read, first (connect, Hello, 4 property reads): ${first} us, $((one - none)) system calls"
echo "udisks read, later (4 property reads): median ${later%% *} us (min/max ${later#* }); $((two - one)) system calls (mean over 10: $(((eleven - one) / 10)))"
echo "between refreshes (3 s pause, connection held): ${inside} system calls in the pause; ${threads} thread(s); ${helpers} threads, timers or event sources created"
echo
echo "system calls of one later read, by name:"
join -a2 -e 0 -o 0,1.2,2.2 \
  <(awk 'NR > 2 && $NF != "total" && $1 !~ /^-/ {print $NF, $4}' "$work/strace.1" | sort) \
  <(awk 'NR > 2 && $NF != "total" && $1 !~ /^-/ {print $NF, $4}' "$work/strace.2" | sort) |
  awk '$3 != $2 {print "  " $1 " " $3 - $2}'
