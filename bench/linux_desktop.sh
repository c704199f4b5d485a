#!/usr/bin/env bash
# Linux start-up, memory and idle cost of the program beside the bare Qt tray program, in one
# virtual desktop like the end-to-end tests' (Xvfb, openbox, the tint2 tray host), the two taking
# turns over several rounds (the order swapped every round) so that a busy machine weighs on both.
#
# Usage: bench/linux_desktop.sh <program> <baseline> <bench_xstart> <out-file>
# Environment: BENCH_ROUNDS (5), BENCH_SETTLE (seconds from launch to the memory reading, 20),
#              BENCH_IDLE (seconds of idle traced with strace, 60; starts at the memory reading),
#              BENCH_START_ROUNDS (20 more rounds that read the start-up times alone).
# Writes one line per run to <out-file>:
#   <program|baseline> round=R window_ms=.. tray_ms=.. rss_kb=.. uss_kb=.. calls=.. wakeups=..
#   <program|baseline> round=sR window_ms=.. tray_ms=..        (the start-up rounds)
# The strace output of every run is kept beside <out-file> (-strace-<name>-<round>.txt).
# A wake-up is a burst of system calls (none for 100 ms before it) that does not belong to the
# first minute tick: both programs arm a 60 s timer at start-up, so a burst starting between 57
# and 65 s after launch is the tick; every other burst is a wake-up between ticks.
set -euo pipefail
program=$1 baseline=$2 xstart=$3 out=$4
rounds=${BENCH_ROUNDS:-5}
settle=${BENCH_SETTLE:-20}
idle=${BENCH_IDLE:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/lib/desktop.sh"

work=$(mktemp -d /tmp/varnok-bench.XXXXXX)
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"
DESKTOP_FIRST_DISPLAY=${BENCH_DISPLAY:-81} desktop_start tray
run_pid=
xstart_pid=
window=
tray=
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null || true
  [ -n "$xstart_pid" ] && wait "$xstart_pid" 2>/dev/null || true
  desktop_stop
  rm -rf "$work"
}
trap cleanup EXIT
: >"$out"

# launch <name> <executable> — starts it under bench_xstart and waits for the start-up line;
# sets run_pid, xstart_pid, window and tray.
launch() {
  local name=$1 exe=$2 line result=$work/start.txt
  : >"$result"
  "$xstart" 40 "$exe" >"$result" 2>"$work/xstart.err" &
  xstart_pid=$!
  for _ in $(seq 1 900); do
    [ -s "$result" ] && break
    kill -0 "$xstart_pid" 2>/dev/null || break
    sleep 0.05
  done
  line=$(head -n1 "$result")
  run_pid=$(sed -n 's/^pid=\([0-9]*\).*/\1/p' <<<"$line")
  if [ -z "$run_pid" ]; then
    echo "$name did not start: $(cat "$work/xstart.err")" >&2
    exit 1
  fi
  window=$(sed -n 's/.*window_ms=\([^ ]*\).*/\1/p' <<<"$line")
  tray=$(sed -n 's/.*tray_ms=\([^ ]*\).*/\1/p' <<<"$line")
}

# run_one <name> <executable> <round>
run_one() {
  local name=$1 exe=$2 round=$3 started rss uss calls wakeups
  local trace=${out%.txt}-strace-$name-$round.txt
  started=$(date +%s.%N)
  launch "$name" "$exe"

  sleep "$(awk -v s="$started" -v d="$settle" -v now="$(date +%s.%N)" \
    'BEGIN { w = s + d - now; print (w > 0 ? w : 0) }')"
  rss=$(awk '/^Rss:/ {print $2}' "/proc/$run_pid/smaps_rollup")
  uss=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' "/proc/$run_pid/smaps_rollup")

  timeout -s INT "$idle" strace -f -C -ttt -o "$trace" -p "$run_pid" 2>/dev/null || true
  calls=$(awk '$NF == "total" {print $4} ' "$trace" | tail -n1)
  calls=${calls:-0}
  wakeups=$(awk -v launch="$started" '
    # "<tid> <seconds.micro> name(..." lines; leave out the attach and detach artefacts.
    $2 ~ /^[0-9]+\.[0-9]+$/ && $0 !~ /restart_syscall|<detached|\+\+\+|---/ {
      t = $2 + 0
      if (n == 0 || t - last > 0.1) {
        since = t - launch
        if (since < 57 || since > 65) wakeups++
      }
      last = t; n++
    }
    END { print wakeups + 0 }' "$trace")

  kill "$run_pid" 2>/dev/null || true
  wait "$xstart_pid" 2>/dev/null || true
  run_pid= xstart_pid=
  echo "$name round=$round window_ms=$window tray_ms=$tray rss_kb=$rss uss_kb=$uss calls=$calls wakeups=$wakeups" |
    tee -a "$out"
  sleep 1
}

# start_only <name> <executable> <round> — one more start-up reading, without the settling and
# the idle trace: start-up times spread by several milliseconds from run to run on a shared
# machine, so their medians need more runs than the memory and idle readings do.
start_only() {
  local name=$1 exe=$2 round=$3
  launch "$name" "$exe"
  sleep 1
  kill "$run_pid" 2>/dev/null || true
  wait "$xstart_pid" 2>/dev/null || true
  run_pid= xstart_pid=
  echo "$name round=s$round window_ms=$window tray_ms=$tray" | tee -a "$out"
  sleep 0.5
}

# take_turns <step> <rounds> — program and baseline take turns, the order swapped every round.
take_turns() {
  local step=$1 round
  for round in $(seq 1 "$2"); do
    if [ $((round % 2)) = 1 ]; then
      "$step" program "$program" "$round"
      "$step" baseline "$baseline" "$round"
    else
      "$step" baseline "$baseline" "$round"
      "$step" program "$program" "$round"
    fi
  done
}

take_turns run_one "$rounds"
take_turns start_only "${BENCH_START_ROUNDS:-20}"
