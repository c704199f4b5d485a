#!/usr/bin/env bash
# The Windows program's refresh under Wine, in one Wine start (each start costs a minute or more
# where 32-bit Wine runs emulated): timed, then soaked with GDI and USER object counts, in a
# virtual desktop with a tray host and Wine's shell, like the Windows end-to-end tests.
#
# Usage: bench/wine_refresh.sh <bench_refresh.exe> <out-file>
# Environment: BENCH_WINE_SOAK (refreshes, 1000), BENCH_WINE_EVERY (checkpoint interval, 100),
#              BENCH_WINE_TIME (seconds of timing, 5).
set -euo pipefail
exe=$1 out=$2
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/lib/desktop.sh"
source "$ROOT/scripts/lib/wine.sh"

work=$(mktemp -d /tmp/varnok-wine-bench.XXXXXX)
cp "$exe" "$work/"
wine_env
DESKTOP_FIRST_DISPLAY=${BENCH_DISPLAY:-81} desktop_start tray
cleanup() {
  wineserver -k 2>/dev/null || true
  desktop_stop
  rm -rf "$work"
}
trap cleanup EXIT
wineserver -p 2>/dev/null || true
wine_shell_start
status=0
(cd "$work" && timeout 1800 wine "./$(basename "$exe")" --time "${BENCH_WINE_TIME:-5}" \
  --soak "${BENCH_WINE_SOAK:-1000}" --every "${BENCH_WINE_EVERY:-100}") >"$work/wine.out" \
  2>"$out.err" || status=$?
tr -d '\r' <"$work/wine.out" | tee "$out"
if ! grep -q '^refresh_ns' "$out"; then
  echo "the Windows refresh bench gave no figure (exit status $status); see $out.err" >&2
  exit 1
fi
