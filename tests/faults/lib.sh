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

# faults_init <system> <program> <test-name> — as e2e_init, with a display from the range above.
faults_init() {
  local display
  display=$(faults_free_display) || { echo "FAIL: no free display among $FAULTS_DISPLAYS" >&2; exit 1; }
  E2E_SYSTEM=$1
  E2E_NAME=$3
  E2E_WORK=$(mktemp -d "/tmp/varnok-fault-$E2E_NAME.XXXXXX")
  E2E_ART=$ROOT/artifacts
  mkdir -p "$E2E_ART"
  cp "$2" "$E2E_WORK/"
  E2E_EXE=$E2E_WORK/$(basename "$2")
  E2E_BASE=${E2E_EXE%.exe}
  E2E_INI=$E2E_BASE.ini
  E2E_PID=
  E2E_SCALE=1
  [ "$E2E_SYSTEM" = windows ] && E2E_SCALE=${E2E_WINE_SCALE:-30}
  if [ "$E2E_SYSTEM" = windows ]; then
    wine_env
    wineserver -p 2>/dev/null || true
  fi
  DESKTOP_FIRST_DISPLAY=$display desktop_start "${4:-tray}"
  [ "$DISPLAY" = ":$display" ] || fail "took display $DISPLAY instead of :$display"
  trap e2e_cleanup EXIT
}

# Seconds since the epoch with fractions, for timings in the log.
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
