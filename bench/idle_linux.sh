#!/usr/bin/env bash
# The program's idle cost between two refreshes, on three desktops: a bare window manager with no
# tray host (openbox alone), an XEmbed tray host (tint2) and a StatusNotifierItem host
# (xfce4-panel over a private session bus). Following the tray host must not wake the program
# while nothing happens, so a quiet window should show no system calls at all.
#
# Usage: bench/idle_linux.sh <program> <out-file> [none|xembed|sni ...]   (default: all three)
# Environment: BENCH_IDLE_FROM (seconds from launch to the window, 20: start-up has settled),
#              BENCH_IDLE_WINDOW (its length, 35: it ends before the first minute tick at 60 s),
#              BENCH_DISPLAY (first X display number tried, 81).
# Per desktop, one run of the program, watched over the window by two tools at once that
# themselves never stop it: perf stat (system calls and context switches of all its threads) and
# perf trace (each call with its thread and time), and the kernel's context-switch counts of
# each thread (/proc/<pid>/task/*/status) read at both ends. strace is left out on purpose: it
# stops the traced threads at each call, which would add context switches of its own.
# Writes to <out-file> one line per desktop:
#   <mode> window_s=.. calls=.. ctxsw=.. wakeups=.. threads=<name:vol+invol,...> busy=<thread:calls:call-names,...>
# and keeps beside it each run's perf trace (-trace-<mode>.txt) and thread counts (-tasks-<mode>.txt).
# A wake-up is a burst of a thread's system calls with none in that thread for 100 ms before it.
set -euo pipefail
program=$1 out=$2
shift 2
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(none xembed sni)
from=${BENCH_IDLE_FROM:-20}
window=${BENCH_IDLE_WINDOW:-35}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/lib/desktop.sh"

work=$(mktemp -d /tmp/varnok-idle.XXXXXX)
mkdir -p "$(dirname "$out")"
run_pid=
DESKTOP_PIDS=()
cleanup() {
  if [ -n "$run_pid" ]; then
    kill "$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
  fi
  desktop_stop
  rm -rf "$work"
}
trap cleanup EXIT
: >"$out"

# tasks <pid> — one line per thread: "<tid> <name> <voluntary> <nonvoluntary>".
tasks() {
  local t
  for t in /proc/"$1"/task/*; do
    [ -r "$t/status" ] || continue
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" \
      "$(awk '/^voluntary_ctxt_switches/ {v=$2} /^nonvoluntary_ctxt_switches/ {n=$2} END {print v, n}' "$t/status")"
  done
}

# measure <mode> — one program run on the desktop that is up; appends the mode's line to $out.
measure() {
  local mode=$1
  local started trace=${out%.txt}-trace-$1.txt taskfile=${out%.txt}-tasks-$1.txt
  local stat=$work/stat-$mode.txt wait_s calls ctxsw wakeups threads busy
  export XDG_CONFIG_HOME=$work/config-$mode
  mkdir -p "$XDG_CONFIG_HOME"
  started=$(date +%s.%N)
  "$program" >"$work/program-$mode.log" 2>&1 &
  run_pid=$!
  wait_s=$(awk -v s="$started" -v d="$from" -v now="$(date +%s.%N)" \
    'BEGIN { w = s + d - now; print (w > 0 ? w : 0) }')
  sleep "$wait_s"
  kill -0 "$run_pid" 2>/dev/null || { echo "$mode: the program ended early: $(cat "$work/program-$mode.log")" >&2; exit 1; }
  tasks "$run_pid" >"$work/before.txt"
  perf trace -p "$run_pid" -o "$trace" -- sleep "$window" >/dev/null 2>&1 &
  local trace_pid=$!
  perf stat -x, -e raw_syscalls:sys_enter,context-switches -p "$run_pid" -o "$stat" -- sleep "$window" \
    >/dev/null 2>&1 || true
  wait "$trace_pid" || true
  tasks "$run_pid" >"$work/after.txt"
  kill "$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  run_pid=

  # perf stat's CSV: "<count>,<unit>,<event>,..."; "<not counted>" where the threads never ran.
  calls=$(awk -F, '$3 ~ /sys_enter/ {print ($1 ~ /^[0-9]+$/ ? $1 : 0)}' "$stat")
  ctxsw=$(awk -F, '$3 == "context-switches" {print ($1 ~ /^[0-9]+$/ ? $1 : 0)}' "$stat")
  # Each thread's context switches over the window, from the kernel's own counts.
  join <(sort "$work/before.txt") <(sort "$work/after.txt") |
    awk '{printf "%s %s %d %d\n", $1, $2, $6 - $3, $7 - $4}' >"$taskfile"
  threads=$(awk '{printf "%s%s:%d+%d", (NR > 1 ? "," : ""), $2, $3, $4}' "$taskfile")
  # perf trace lines: "<ms> ( <ms> ms): <name>/<tid> <call>(...) = ..."; a call that was under way
  # when the trace began shows as "... [continued]: <call>()" and is no wake-up of its own.
  read -r wakeups busy < <(awk '
    match($0, /\): [^ ]+\/[0-9]+ /) {
      who = substr($0, RSTART + 3, RLENGTH - 4)
      if ($0 ~ /\[continued\]/) next
      rest = substr($0, RSTART + RLENGTH)
      sub(/\(.*/, "", rest)
      t = $1 + 0
      if (!(who in last) || t - last[who] > 100) bursts++
      last[who] = t
      n[who]++
      if (index(names[who], rest ":") == 0) names[who] = names[who] rest ":"
    }
    END {
      s = ""
      for (w in n) { nm = names[w]; sub(/:$/, "", nm); gsub(/:/, "/", nm); s = s (s == "" ? "" : ",") w ":" n[w] ":" nm }
      print bursts + 0, (s == "" ? "-" : s)
    }' "$trace")
  echo "$mode window_s=$window calls=${calls:-0} ctxsw=${ctxsw:-0} wakeups=$wakeups threads=$threads busy=$busy" |
    tee -a "$out"
}

for mode in "${modes[@]}"; do
  case $mode in
    none) host=bare ;;
    xembed) host=tray ;;
    sni) host=sni ;;
    *) echo "unknown desktop: $mode (none, xembed or sni)" >&2 && exit 2 ;;
  esac
  DESKTOP_FIRST_DISPLAY=${BENCH_DISPLAY:-81} desktop_start "$host" ||
    { echo "$mode: the desktop did not come up (see above)" >&2 && exit 1; }
  measure "$mode"
  desktop_stop
done

# The table.
printf '\n| Desktop | Idle window | System calls | Context switches (perf) | Wake-ups | Per thread: context switches (voluntary+involuntary) |\n'
printf '|---|---|---|---|---|---|\n'
awk '{
  for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
  d = ($1 == "none" ? "openbox, no tray host" : $1 == "xembed" ? "XEmbed host (tint2)" : "StatusNotifierItem host (xfce4-panel)")
  printf "| %s | %s s | %s | %s | %s | %s |\n", d, v["window_s"], v["calls"], v["ctxsw"], v["wakeups"], v["threads"]
  if (v["busy"] != "-") printf "|   calls by thread (name/tid:count:calls) | | %s | | | |\n", v["busy"]
}' "$out"
