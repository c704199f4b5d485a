# What the test command keeps between runs, outside the clone, so that a second clone on the
# same machine starts warm: compiled objects (ccache), the Wine prefix, the VM test's kernel
# and the clang-tidy results. Source this file from the repository's root ($ROOT set).
# Removing the folder only makes the next run slower.
[ -z "${VARNOK_CACHE_SH:-}" ] || return 0
VARNOK_CACHE_SH=1

# varnok_cache — the folder, one per user: VARNOK_CACHE, else ~/.cache/varnok.
varnok_cache() {
  echo "${VARNOK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/varnok}"
}

# ccache_env — exports ccache's settings for builds of this clone and sets CCACHE_LAUNCHER to the
# configure arguments that put ccache in front of the compilers (empty without ccache). Paths
# under the clone are hashed relative to it, and the working folder is left out of the hash,
# so a clone at another path hits the objects of an earlier one.
ccache_env() {
  CCACHE_LAUNCHER=()
  command -v ccache >/dev/null || return 0
  export CCACHE_DIR=${CCACHE_DIR:-$(varnok_cache)/ccache}
  export CCACHE_BASEDIR=$ROOT
  export CCACHE_NOHASHDIR=1
  # Four builds (Linux, sanitizers, fuzzing, Windows) fit in well under this.
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-6G}
  mkdir -p "$CCACHE_DIR"
  CCACHE_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}

# Phase timings: phase_begin NAME ends the running phase and starts the next; phase_end ends
# the running one; phase_note NAME SECONDS adds a job that ran in the background beside them;
# phase_report prints one line per phase with its duration (the running one marked as where the
# run stopped) and the time since the first phase began.
PHASE_NAMES=()
PHASE_SECONDS=()
PHASE_NOW=
PHASE_START=0
PHASE_FIRST=
phase_begin() {
  phase_end
  PHASE_NOW=$1
  PHASE_START=$(date +%s)
  PHASE_FIRST=${PHASE_FIRST:-$PHASE_START}
  echo "== $1"
}
phase_end() {
  [ -n "$PHASE_NOW" ] || return 0
  PHASE_NAMES+=("$PHASE_NOW")
  PHASE_SECONDS+=($(($(date +%s) - PHASE_START)))
  PHASE_NOW=
}
phase_note() {
  PHASE_NAMES+=("  beside: $1")
  PHASE_SECONDS+=("$2")
}
phase_report() {
  local i stopped=$PHASE_NOW total
  phase_end
  [ -n "$PHASE_FIRST" ] || return 0
  total=$(($(date +%s) - PHASE_FIRST))
  echo "== Phase timings (m:ss)"
  for i in "${!PHASE_NAMES[@]}"; do
    printf '%-64s %4d:%02d%s\n' "${PHASE_NAMES[i]}" $((PHASE_SECONDS[i] / 60)) \
      $((PHASE_SECONDS[i] % 60)) "$([ "${PHASE_NAMES[i]}" != "$stopped" ] || echo '  <- stopped')"
  done
  printf '%-64s %4d:%02d\n' "total" $((total / 60)) $((total % 60))
}
