#!/usr/bin/env bash
# The drive queries per refresh of the Windows drive backend (bench/win32/drive_queries.cpp),
# under Wine in one start (a minute or more where 32-bit Wine runs emulated). No display: the
# program draws nothing. Writes the scenarios' table to <out-file> and the bench table's rows
# to <out-file>.rows.
#
# Usage: bench/win32/drive_queries.sh <bench_drive_queries.exe> <out-file>
# Environment: BENCH_DRIVE_REFRESHES (refreshes per scenario, 10000).
set -euo pipefail
exe=$1 out=$2
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/scripts/lib/wine.sh"

work=$(mktemp -d /tmp/varnok-drive-queries.XXXXXX)
cp "$exe" "$work/"
wine_env
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
status=0
(cd "$work" && DISPLAY='' timeout 1800 wine "./$(basename "$exe")" \
  --refreshes "${BENCH_DRIVE_REFRESHES:-10000}") >"$work/out" 2>"$out.err" || status=$?
tr -d '\r' <"$work/out" | tee "$out"
grep "^| Windows under Wine: drive queries per refresh" "$out" >"$out.rows" || true
if [ "$status" != 0 ] || [ ! -s "$out.rows" ]; then
  echo "the drive-queries bench failed (exit status $status); see $out.err" >&2
  exit 1
fi
