# shellcheck shell=bash
# The end-to-end tests' reader of texts under Wine (wintext.exe, tools/wintext.cpp): started once
# per test beside the program (each start costs a minute or more where 32-bit Wine runs
# emulated), then asked through a pipe as often as needed. Sourced after lib.sh.

# wintext_arg <args...> — finds the WINTEXT=<path> argument among a test's arguments and sets
# WINTEXT to its full path (empty when there is none).
wintext_arg() {
  local a
  WINTEXT=
  for a in "$@"; do
    case $a in WINTEXT=*) WINTEXT=$(realpath "${a#WINTEXT=}") ;; esac
  done
}

# wintext_start — starts the reader in the test's work folder; answers wait for its start.
wintext_start() {
  [ -n "${WINTEXT:-}" ] || fail "no WINTEXT=<wintext.exe> argument"
  WINTEXT_IN=$E2E_WORK/wintext.in WINTEXT_OUT=$E2E_WORK/wintext.out
  WINTEXT_SEQ=0
  rm -f "$WINTEXT_IN"
  mkfifo "$WINTEXT_IN"
  : >"$WINTEXT_OUT"
  (cd "$E2E_WORK" && exec wine "$WINTEXT" <"$WINTEXT_IN" >"$WINTEXT_OUT" 2>"$E2E_WORK/wintext.err") &
  E2E_PIDS+=("$!")
  # Held open for the whole test: the reader ends when the test does.
  exec {WINTEXT_FD}>"$WINTEXT_IN"
}

wintext_answered() { tr -d '\r' <"$WINTEXT_OUT" | grep -q -x "end $1"; }
wintext_ready() { tr -d '\r' <"$WINTEXT_OUT" | grep -q -x ready; }

# wintext <request...> — one request (see wintext.cpp), its answer's lines on stdout. Fails when
# no answer came: the reader's first start counts in the budget.
wintext() {
  # Unique also when asked from a command substitution, whose counter would not come back.
  WINTEXT_SEQ=$((WINTEXT_SEQ + 1))
  local id=$BASHPID.$WINTEXT_SEQ.${EPOCHREALTIME/./}
  (
    IFS=$'\t'
    printf '%s\t%s\n' "$id" "$*"
  ) >&"$WINTEXT_FD"
  # Its start, beside the program's, may take as long as the program's own.
  if ! eventually 30 wintext_ready >/dev/null || ! eventually 10 wintext_answered "$id" >/dev/null; then
    echo "-- the text reader did not answer request $id ($*): $(cat "$E2E_WORK/wintext.err" 2>/dev/null)" >&2
    return 1
  fi
  tr -d '\r' <"$WINTEXT_OUT" | awk -v b="begin $id" -v e="end $id" '$0==e{exit} on{print} $0==b{on=1}' 
}

# wintext_decode — turns the reader's escapes back into the characters (lines for \r\n).
wintext_decode() {
  perl -pe 's/\\(x([0-9A-F]{2})|r\\n|[rnt\\])/$2 ? chr(hex($2)) : {"r\\n" => "\n", r => "\r", n => "\n", t => "\t", "\\" => "\\"}->{$1}/ge'
}

# wintext_children <program.exe> <title> <class> — the texts (still escaped, one a line) of the
# controls of class <class> in the program's visible windows titled <title>.
wintext_children() {
  local answer
  answer=$(wintext texts "$1" "$2") || return 1
  printf '%s\n' "$answer" | awk -v c="$3" '$1=="child" && $2==c {sub(/^child [^ ]* /, ""); print}'
}

# wintext_tips — the tips of the shell's tray icons now, one a line (decoded).
wintext_tips() {
  local answer
  answer=$(wintext tips) || return 1
  # A reader's error is shown where a tip would be, so that a failure names it.
  printf '%s\n' "$answer" | sed -n 's/^tip //p; /^error /p' | wintext_decode
}

# write_error_named <program.exe> <settings path> — the program's error box says that this file
# cannot be written, naming it as Windows names it (Z: is the Unix root under Wine), with the
# full stop the error report adds.
write_error_named() {
  local expected
  expected="Z:$(printf '%s' "$2" | tr / '\\') に書き込めません."
  wintext_children "$1" Varnok Static | wintext_decode | grep -q -x -F "$expected"
}
# write_error_gone <program.exe> — no window of the program holds such a message any more.
write_error_gone() {
  local statics
  statics=$(wintext_children "$1" Varnok Static) || return 1
  ! printf '%s\n' "$statics" | grep -q -F 'に書き込めません'
}

# tip_reads <regex> — the shell holds exactly one tray tip, and it matches the whole regex.
tip_reads() {
  local tips
  tips=$(wintext_tips) || return 1
  TIP_READ=$tips
  [ "$(printf '%s\n' "$tips" | grep -c .)" = 1 ] && printf '%s\n' "$tips" | grep -q -x -E "$1"
}
