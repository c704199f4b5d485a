# Source checks for the test command: clang-format as checked in (.clang-format) and clang-tidy
# with the checked-in .clang-tidy, on our own C++ files (every tracked *.h / *.cpp; nothing in the
# build trees). Source this file from the repository's root, with $ROOT set.
source "$(dirname "${BASH_SOURCE[0]}")/cache.sh"

# our_sources — every C++ file of ours, one per line.
our_sources() {
  git ls-files -- '*.h' '*.cpp'
}

# changed_sources — our C++ files that differ from the upstream branch (or from HEAD when there
# is none): committed since, changed in the work tree, or new and not yet added. Deleted files
# are left out.
changed_sources() {
  local base
  base=$(git merge-base HEAD '@{upstream}' 2>/dev/null || git rev-parse HEAD)
  {
    git diff --name-only --diff-filter=d "$base" -- '*.h' '*.cpp'
    git ls-files --others --exclude-standard -- '*.h' '*.cpp'
  } | sort -u
}

# format_check FILE... — fails, naming the files, when clang-format would change any of them.
format_check() {
  [ "$#" -gt 0 ] || return 0
  if ! clang-format --dry-run --Werror "$@"; then
    echo "clang-format: the files above differ from .clang-format; run clang-format -i on them" >&2
    return 1
  fi
}

# tidy_check BUILD_DIR JOBS FILE... — clang-tidy on those of the files that BUILD_DIR's
# compile_commands.json compiles (a header through the .cpp beside it); prints the findings of
# the files that fail only. A file that passed before with the same text, the same headers, the
# same .clang-tidy and the same tools is not checked again (tidy_plan.py; the results are kept
# outside the clone, see cache.sh). Call it after the build, whose dependency log says which
# headers each file reads.
tidy_check() {
  local build_dir=$1 jobs=$2
  shift 2
  [ "$#" -gt 0 ] || return 0
  local cache plan
  cache=$(varnok_cache)/tidy
  mkdir -p "$cache"
  # Results nobody asked for in a month belong to files long changed.
  find "$cache" -type f -mtime +30 -delete 2>/dev/null || true
  # Debian's Python (scripts/setup) directly: a version manager's wrapper in front of it can
  # take seconds to start.
  local python=/usr/bin/python3
  [ -x "$python" ] || python=python3
  plan=$("$python" "$ROOT/scripts/lib/tidy_plan.py" "$ROOT" "$build_dir" "$cache" "$@") || return 1
  if [ -z "$plan" ]; then
    echo "clang-tidy: every file unchanged since it last passed"
    return 0
  fi
  echo "clang-tidy: $(echo "$plan" | wc -l) files (the others unchanged since they last passed)"
  # shellcheck disable=SC2016
  echo "$plan" | xargs -P "$jobs" -L 1 sh -c \
    'out=$(clang-tidy -p "$1" --quiet "$3" 2>&1) || { printf "%s\n" "$out"; exit 1; }
     [ "$4" = unknown ] || : >"$2/$4"' \
    _ "$build_dir" "$cache" || {
    echo "clang-tidy: findings above (.clang-tidy lists the checks)" >&2
    return 1
  }
}

# layer_check — fails, naming the lines, when a file includes from a layer above its own or a
# unit includes a unit it does not use, or when a file forward-declares a type that only a layer
# it may not include defines (docs/ARCHITECTURE.md). Each rule: the files; what their quoted
# includes may name ("os/[a-z_]+\.h" is a contract, never a backend; "ui/[a-z_]+\.h" the
# backends' shared entry points).
layer_check() {
  local bad=0 files allowed found dir
  local contract='os/[a-z_]+\.h'
  local rules
  rules="formats/*.h formats/*.cpp;formats/[^\"]+
os/*.h os/*.cpp;$contract|formats/[^\"]+
vcl/*.h vcl/*.cpp;vcl/[^\"]+|$contract|formats/[^\"]+
ui/*.h ui/*.cpp;ui/[a-z_]+\.h|vcl/[^\"]+|$contract|formats/[^\"]+
smart/*.h smart/*.cpp;smart/[^\"]+|$contract|formats/[^\"]+
tray/*.h tray/*.cpp;(tray|vcl|formats)/[^\"]+|$contract
settings/*.h settings/*.cpp;(settings|vcl|formats)/[^\"]+|$contract
about/*.h about/*.cpp;(about|vcl|formats)/[^\"]+|$contract
monitor/*.h monitor/*.cpp;(monitor|tray|settings|about|smart|vcl|formats)/[^\"]+|$contract
tools/*/*.h tools/*/*.cpp;(smart|formats)/[^\"]+|$contract"
  # An OS backend uses its own folder, the contracts and the formats; a user-interface backend
  # also the component layer, the backends' entry points and any OS backend's helpers.
  for dir in os/*/; do
    rules+=$'\n'"$dir*.h $dir*.cpp;${dir}[^\"]+|$contract|formats/[^\"]+"
  done
  for dir in ui/*/; do
    rules+=$'\n'"$dir*.h $dir*.cpp;${dir}[^\"]+|ui/[a-z_]+\.h|vcl/[^\"]+|os/[^\"]+|formats/[^\"]+"
  done
  while IFS=";" read -r files allowed; do
    # shellcheck disable=SC2086  # the globs are meant to expand
    found=$(grep -Hn '^#include "' $files 2>/dev/null | grep -vE "#include \"($allowed)\"") || true
    if [ -n "$found" ]; then
      echo "$found"
      bad=1
    fi
  done <<<"$rules"
  # The platform-free layers name no system header: only the standard library's.
  found=$(grep -Hn '^#include <' formats/*.h formats/*.cpp os/*.h vcl/*.h vcl/*.cpp ui/*.h \
            smart/*.h smart/*.cpp tray/*.h tray/*.cpp settings/*.h settings/*.cpp about/*.h \
            about/*.cpp monitor/*.h monitor/*.cpp | grep -vE '#include <[a-z_]+>') || true
  if [ -n "$found" ]; then
    echo "$found"
    bad=1
  fi
  if ! layer_forward_check; then
    bad=1
  fi
  if [ "$bad" = 1 ]; then
    echo "layers: the lines above reach up a layer or between units (docs/ARCHITECTURE.md)" >&2
    return 1
  fi
}

# layer_forward_check — prints the forward declarations (`class T;`, `struct T;`) of a type that
# only layers above the declaring file's own define, and fails when there is one: a declaration
# is a dependency that no include shows. Used by layer_check alone.
layer_forward_check() {
  git ls-files -- '*.h' '*.cpp' | python3 -c '
import re, sys
# What each layer may name: itself and the layers below it (the include rules of layer_check).
below = {
    "formats": {"formats"},
    "os": {"os", "formats"},
    "vcl": {"vcl", "os", "formats"},
    "ui": {"ui", "vcl", "os", "formats"},
    "smart": {"smart", "os", "formats"},
    "tray": {"tray", "vcl", "os", "formats"},
    "settings": {"settings", "vcl", "os", "formats"},
    "about": {"about", "vcl", "os", "formats"},
    "monitor": {"monitor", "tray", "settings", "about", "smart", "vcl", "os", "formats"},
    "tools": {"tools", "smart", "os", "formats"},
}
define = re.compile(r"^\s*(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:\w+::)*(\w+)\s*(?:final\s*)?[:{]")
declare = re.compile(r"^\s*(?:class|struct)\s+(\w+)\s*;")
files = [f for f in sys.stdin.read().split() if f.split("/")[0] in below or f.startswith("app/")]
defined, declared = {}, []
for name in files:
    layer = name.split("/")[0]
    try:
        lines = open(name, encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        continue
    for number, line in enumerate(lines, 1):
        if m := define.match(line):
            defined.setdefault(m.group(1), set()).add(layer)
        elif m := declare.match(line):
            declared.append((name, number, layer, m.group(1), line.strip()))
bad = 0
for name, number, layer, type_name, text in declared:
    homes = defined.get(type_name)
    if layer in below and homes and not homes & below[layer]:
        where = " ".join(sorted(homes))
        print(f"{name}:{number}:{text}  (defined in: {where})")
        bad = 1
sys.exit(bad)
'
}
