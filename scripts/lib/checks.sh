# Source checks for the test command: clang-format as checked in (.clang-format) and clang-tidy
# with the checked-in .clang-tidy, on our own C++ files (every tracked *.h / *.cpp; nothing in the
# build trees). Source this file from the repository's root.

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
# the files that fail only.
tidy_check() {
  local build_dir=$1 jobs=$2
  shift 2
  [ "$#" -gt 0 ] || return 0
  local units
  units=$(python3 - "$build_dir/compile_commands.json" "$@" <<'EOF'
import json, os, sys
compiled = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
picked = []
for name in sys.argv[2:]:
    for candidate in (name, os.path.splitext(name)[0] + ".cpp"):
        path = os.path.realpath(candidate)
        if path in compiled and path not in picked:
            picked.append(path)
print("\n".join(picked))
EOF
  )
  [ -n "$units" ] || return 0
  echo "clang-tidy: $(echo "$units" | wc -l) files"
  # shellcheck disable=SC2016
  echo "$units" | xargs -P "$jobs" -I{} sh -c \
    'out=$(clang-tidy -p "$1" --quiet "$2" 2>&1) || { printf "%s\n" "$out"; exit 1; }' \
    _ "$build_dir" {} || {
    echo "clang-tidy: findings above (.clang-tidy lists the checks)" >&2
    return 1
  }
}
