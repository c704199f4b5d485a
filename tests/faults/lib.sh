# Shared steps of the fault tests on a virtual desktop: the end-to-end tests' tools (a private
# copy of the program, its scripted drive, screen checks), on a display of their own range.
# Usage from a test: source lib.sh; faults_init <linux|windows> <program> <name>; ...
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../e2e" && pwd)/lib.sh"

# The displays the fault tests may take, so that they never meet the other virtual desktops.
FAULTS_DISPLAYS=${FAULTS_DISPLAYS:-"31 32 33 34 35 36 37 38 39"}

faults_free_display() {
  local n
  for n in $FAULTS_DISPLAYS; do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      echo "$n"
      return 0
    fi
  done
  return 1
}

# faults_init <system> <program> <test-name> [tray|sni] — e2e_init on a display of the range above.
faults_init() {
  local display
  display=$(faults_free_display) || { echo "FAIL: no free display among $FAULTS_DISPLAYS" >&2; exit 1; }
  E2E_FIRST_DISPLAY=$display e2e_init "$@"
  # A test started at the same moment may have won the display just found; the desktop then
  # took the next free one, which must still be one of the range.
  [[ " $FAULTS_DISPLAYS " == *" ${DISPLAY#:} "* ]] ||
    fail "took display $DISPLAY, outside the range $FAULTS_DISPLAYS"
}

# Seconds since the epoch with fractions, for timings in the log.
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
