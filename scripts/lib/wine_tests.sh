#!/usr/bin/env bash
# The Windows build's tests under Wine on a virtual desktop of their own (run, not sourced, by
# scripts/test: beside the sanitizer and fuzz phases, or on its own). Everything it starts ends
# with it, also when it is ended by SIGTERM.
# Environment: VARNOK_WINE_E2E=0 leaves the end-to-end tests out; VARNOK_WINE_CTEST_ARGS adds
# ctest arguments.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
source scripts/lib/desktop.sh
source scripts/lib/wine.sh

stop() {
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  desktop_stop
}
trap stop EXIT
trap 'exit 143' TERM INT

start=$(date +%s)
desktop_start
wine_env
echo "-- Wine prefix ready in $(($(date +%s) - start)) s ($WINEPREFIX)"
# The Windows end-to-end tests start the program several times; where 32-bit Wine runs emulated
# each start takes a minute or two, so VARNOK_WINE_E2E=0 leaves them out of a quick local run.
# They share the prefix and its server (each test restarts the server), so they run one at a
# time.
if [ "${VARNOK_WINE_E2E:-1}" = 0 ]; then
  narrow=(-LE e2e)
else
  # VARNOK_WINE_CTEST_ARGS narrows the run (scripts/loaded_runs: "-L e2e|faults").
  # shellcheck disable=SC2206  # split on purpose
  narrow=(${VARNOK_WINE_CTEST_ARGS:-})
fi
# Wine keeps a file's read-only attribute as its Unix write bits, which root passes: run as root,
# the unit tests would see the system write read-only files. They run with the two file-mode
# overrides taken out of the capability bounding set: still uid 0, which Wine needs for the
# root-owned prefix, but the kernel honours file modes, and the read-only cases run (told so by
# VARNOK_READONLY_REFUSED=1, they fail rather than skip when modes are not honoured).
unit=()
if [ "$(id -u)" = 0 ]; then
  unit=(setpriv --bounding-set -dac_override,-dac_read_search env VARNOK_READONLY_REFUSED=1)
fi
# server_start [wrapper...] — a new server kept for all the test processes, in place of any
# running one (such as the one that just made the prefix). Wine's server opens the files for its
# clients, so it is the one that must run without the overrides.
server_start() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  "$@" wineserver -p 2>/dev/null || true
  wine_services_start
}
code=0
server_start "${unit[@]}"
"${unit[@]}" ctest --preset windows --output-on-failure -R '^unit_tests$' "${narrow[@]}" || code=$?
server_start
ctest --preset windows --output-on-failure -E '^unit_tests$' "${narrow[@]}" || code=$?
exit "$code"
