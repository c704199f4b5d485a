#!/usr/bin/env bash
# Soak on Linux: the program's refresh, 10,000 times, on the real Qt user interface in a virtual
# desktop with a tray host, with a scripted drive cycling through cool, normal and hot. At every
# checkpoint the run stands still while this script reads its memory, descriptors and X
# resources (xrestop), which must stay flat.
#
# Usage: bench/soak_linux.sh <bench_refresh> <out-file>
# Environment: BENCH_SOAK (refreshes, 10000), BENCH_SOAK_EVERY (checkpoint interval, 1000).
# Writes one line per checkpoint:
#   checkpoint N rss_kb=.. private_kb=.. handles=.. x_resources=.. x_pixmap_bytes=..
set -euo pipefail
exe=$1 out=$2
refreshes=${BENCH_SOAK:-10000}
every=${BENCH_SOAK_EVERY:-1000}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/lib/desktop.sh"

work=$(mktemp -d /tmp/varnok-soak.XXXXXX)
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"
DESKTOP_FIRST_DISPLAY=${BENCH_DISPLAY:-81} desktop_start tray
coproc SOAK { exec "$exe" --soak "$refreshes" --every "$every" --wait 2>"$work/soak.err"; }
soak_pid=$SOAK_PID
cleanup() {
  kill "$soak_pid" 2>/dev/null || true
  wait "$soak_pid" 2>/dev/null || true
  desktop_stop
  rm -rf "$work"
}
trap cleanup EXIT
: >"$out"

# The X resources of one client (by process id): every kind counted together, and pixmap bytes.
x_resources() {
  # Blocks of "N - name ( PID: 1234 ):" followed by "\tkind : count" lines.
  xrestop -b -m 1 2>/dev/null | awk -v pid="$1" '
    /\( PID: *[^)]*\):$/ {
      if (mine) exit
      p = $0; sub(/.*PID: */, "", p); sub(/ *\):$/, "", p)
      mine = (p == pid); total = 0; bytes = "-"; next
    }
    mine && /^[ \t]*(windows|GCs|fonts|pixmaps|pictures|glyphsets|colormaps|passive grabs|cursors|unknowns)[ \t]*:/ {
      total += $NF
    }
    mine && /^[ \t]*pixmap bytes/ { bytes = $NF }
    END { if (mine) print total, bytes; else print "- -" }'
}

while IFS= read -r line <&"${SOAK[0]}"; do
  case $line in
    checkpoint*)
      read -r xres xbytes < <(x_resources "$soak_pid")
      echo "${line% gdi=*} x_resources=$xres x_pixmap_bytes=$xbytes" | tee -a "$out"
      echo go >&"${SOAK[1]}"
      ;;
  esac
done
wait "$soak_pid"
