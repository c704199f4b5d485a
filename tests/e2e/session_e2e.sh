#!/usr/bin/env bash
# The end of the session and the places the program may be run from, with the real program.
# Linux: SIGTERM saves the settings and ends the run; a second signal while a close hangs ends
# it at once; an installed program (in a folder its user cannot write) keeps its settings under
# ~/.config/varnok and closes. Windows (under Wine): a minimised start from a folder named
# "Ünïcødé" on a Japanese system (code page 932); a run from "日本語テスト" on an English one
# (code page 1252) whose write error names the folder right and whose log-off saves the
# settings. Each Windows start costs a minute or more, so there are only these two.
# Usage: session_e2e.sh <linux|windows> <path to quorvex-e2e[.exe]>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/wintext.sh"
e2e_init "$1" "$2" session
wintext_arg "$@"
PROGRAM=$(basename "$2")

# Tick the always-on-top box (top right of the monitor window).
tick_box() { click_in "$W" 90 8; }

linux_cases() {
  # SIGTERM (the session or service manager's stop): the close query runs as for the exit
  # entry, the settings are saved, the icon goes, the exit code is 0.
  set_drive 38
  start_program
  W=$(find_window) || fail "no window"
  eventually 30 tray_has $LIME || fail "no icon docked"
  move_window "$W" 310 210
  tick_box
  eventually 10 above "$W" || fail "the box did not put the window on top"
  read -r fx fy < <(frame_origin "$W")
  e2e_shot sigterm-before >/dev/null
  kill -TERM "$E2E_PID"
  wait_exit
  [ "$E2E_EXIT" = 0 ] || fail "SIGTERM: exit code $E2E_EXIT"
  eventually 10 tray_empty || fail "SIGTERM: icon left in the tray"
  [ -f "$E2E_INI" ] || fail "SIGTERM: no settings file"
  at "$(ini_value mainform left)" "$(ini_value mainform top)" "$fx" "$fy" &&
    [ "$(ini_value formmein stay)" = 1 ] || fail "SIGTERM: saved $(cat "$E2E_INI"), window at $fx $fy"
  note "SIGTERM: exit 0, icon gone, saved left=$fx top=$fy stay=1"

  # A close that cannot finish (the settings cannot be written: the error box waits) does not
  # hold up a second request: the process ends at once.
  rm -f "$E2E_INI"
  mkdir -p "$E2E_INI"
  start_program
  W=$(find_window) || fail "no window on the second start"
  kill -TERM "$E2E_PID"
  E=$(other_window) || fail "SIGTERM with an unwritable file: no error box"
  eventually 10 managed "$E" || fail "SIGTERM with an unwritable file: the error box is not framed"
  shot=$(e2e_shot sigterm-write-error)
  kill -0 "$E2E_PID" || fail "the program ended despite the write error"
  kill -TERM "$E2E_PID"
  wait_exit
  [ "$E2E_EXIT" = 143 ] || fail "second SIGTERM: exit code $E2E_EXIT, not 143 (killed by SIGTERM)"
  note "second SIGTERM while the write error shows ($shot): ended at once"
  rmdir "$E2E_INI"

  # Installed: the executable in a folder its user cannot write, run as that ordinary user.
  if [ "$(id -u)" != 0 ]; then
    note "installed-style run skipped: it needs root to run the program as another user"
    return
  fi
  local user=65534 bin home runtime
  chmod 755 "$E2E_WORK"
  bin=$E2E_WORK/usr/bin
  home=$E2E_WORK/home
  runtime=$E2E_WORK/run
  mkdir -p "$bin" "$home" "$runtime"
  cp "$E2E_EXE" "$E2E_BASE.drive" "$bin/"
  chmod -R go-w,a+rX "$E2E_WORK/usr"
  chown "$user:$user" "$home" "$runtime"
  chmod 700 "$runtime"
  as_user() { setpriv --reuid=$user --regid=$user --clear-groups "$@"; }
  as_user test -w "$bin" && fail "the install folder is writable to its user"
  (cd / && exec setpriv --reuid=$user --regid=$user --clear-groups \
    env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" "$bin/$PROGRAM") \
    >"$E2E_WORK/installed.log" 2>&1 &
  E2E_PID=$!
  W=$(find_window) || fail "installed: no window ($(cat "$E2E_WORK/installed.log"))"
  move_window "$W" 120 140
  read -r fx fy < <(frame_origin "$W")
  menu_key x
  wait_exit
  [ "$E2E_EXIT" = 0 ] || fail "installed: the close did not end the program (exit $E2E_EXIT)"
  E2E_INI=$home/.config/varnok/quorvex.ini
  [ -f "$E2E_INI" ] || fail "installed: no $E2E_INI"
  [ "$(stat -c '%u %a' "$E2E_INI")" = "$user 600" ] ||
    fail "installed: file owner/mode $(stat -c '%u %a' "$E2E_INI")"
  [ "$(stat -c '%u %a' "$(dirname "$E2E_INI")")" = "$user 700" ] ||
    fail "installed: folder owner/mode $(stat -c '%u %a' "$(dirname "$E2E_INI")")"
  at "$(ini_value mainform left)" "$(ini_value mainform top)" "$fx" "$fy" ||
    fail "installed: saved $(cat "$E2E_INI"), window at $fx $fy"
  ls "$bin"/*.ini >/dev/null 2>&1 && fail "installed: a settings file beside the executable"
  note "installed run as uid $user: closed with exit 0, settings in ~/.config/varnok (0700/0600)"
}

# start_in <folder> <locale> [minimised] — the program copied into <folder>, started there with
# Wine under the Unix locale (from which Wine takes the code page).
start_in() {
  local dir=$1 locale=$2
  mkdir -p "$dir"
  cp "$E2E_EXE" "$dir/"
  printf '38\n' >"$dir/${PROGRAM%.exe}.drive"
  E2E_INI=$dir/${PROGRAM%.exe}.ini
  if [ "${3:-}" = minimised ]; then
    # As a shortcut set to "Minimized" starts it: the start-up show command asks for it.
    (cd "$dir" && LANG=$locale LC_ALL=$locale exec wine start /wait /min /unix "$dir/$PROGRAM") \
      >"$dir/program.log" 2>&1 &
  else
    (cd "$dir" && LANG=$locale LC_ALL=$locale exec wine "$dir/$PROGRAM") >"$dir/program.log" 2>&1 &
  fi
  E2E_PID=$!
}

# monitor_shown — true while a 100 x 65 window titled "Varnok" is on screen.
monitor_shown() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Varnok$' 2>/dev/null); do
    [ "$(window_size "$id")" = 100x65 ] && return 0
  done
  return 1
}

windows_cases() {
  # A minimised start, from a folder whose name code page 932 cannot spell, on a Japanese
  # system: nothing on screen but the tray icon until the icon is clicked.
  start_in "$E2E_WORK/Ünïcødé" ja_JP.UTF-8 minimised
  # The reader of the error box's text, started beside the first program so that its start
  # costs no time of its own.
  wintext_start
  # Lime: the start-up has run through to the first reading, after the window's first showing.
  eventually 30 tray_shows $LIME || fail "minimised start: no icon docked"
  monitor_shown && fail "minimised start: the monitor window is on screen"
  shot=$(e2e_shot minimised)
  note "minimised start in Ünïcødé (code page 932): only the tray icon ($shot)"
  read -r IX IY < <(icon_centre) || true
  [ -n "${IX:-}" ] || fail "icon not found"
  click_at "$IX" "$IY" 1
  W=$(find_window) || fail "the tray icon's click did not bring the window back"
  e2e_shot restored >/dev/null
  move_window "$W" 250 150
  read -r fx fy < <(frame_origin "$W")
  read -r IX IY < <(icon_centre) || true
  popup_click "$IX" "$IY"
  menu_exit
  wait_exit
  [ "$E2E_EXIT" = 0 ] || fail "Ünïcødé: exit code $E2E_EXIT"
  [ -f "$E2E_INI" ] || fail "Ünïcødé: no settings file beside the executable: $(ls "$(dirname "$E2E_INI")")"
  at "$(ini_value mainform left)" "$(ini_value mainform top)" "$fx" "$fy" ||
    fail "Ünïcødé: saved $(cat "$E2E_INI"), window at $fx $fy"
  note "Ünïcødé: restored by the icon, settings saved beside the executable"

  # "日本語テスト" on an English system (code page 1252): the write error names the folder as
  # it is, and the log-off (the system's end-of-session messages) saves the settings.
  wine_shell_start
  start_in "$E2E_WORK/日本語テスト" C.UTF-8
  W=$(find_window) || fail "日本語テスト: no window"
  mkdir "$E2E_INI"
  menu_key x
  E=$(other_window) || fail "日本語テスト: no error box for the unwritable file"
  eventually 10 managed "$E" || fail "日本語テスト: the error box is not framed"
  shot=$(e2e_shot write-error-japanese-folder)
  write_error_named "$PROGRAM" "$E2E_INI" ||
    fail "日本語テスト: the error box does not name $E2E_INI: $(wintext texts "$PROGRAM" Varnok | grep Static)"
  note "the error box names the file: $(wintext_children "$PROGRAM" Varnok Static | grep -F 'に書き込めません')"
  xdotool key Return
  box_gone() { ! is_viewable "$E"; }
  eventually 10 box_gone || fail "日本語テスト: the error box did not close on Enter"
  eventually 10 write_error_gone "$PROGRAM" ||
    fail "日本語テスト: the error box's text is still among the program's windows"
  kill -0 "$E2E_PID" || fail "日本語テスト: the program ended despite the write error"
  rmdir "$E2E_INI"
  note "write error for 日本語テスト shown ($shot)"
  move_window "$W" 330 220
  read -r fx fy < <(frame_origin "$W")
  # WM_QUERYENDSESSION to every window (the close queries), then WM_ENDSESSION.
  LANG=C.UTF-8 LC_ALL=C.UTF-8 wineboot --end-session --shutdown >"$E2E_WORK/wineboot.log" 2>&1 ||
    fail "wineboot --end-session failed: $(cat "$E2E_WORK/wineboot.log")"
  wait_exit
  [ "$E2E_EXIT" = 0 ] || fail "log-off: exit code $E2E_EXIT"
  [ -f "$E2E_INI" ] || fail "log-off: no settings file in 日本語テスト: $(ls "$(dirname "$E2E_INI")")"
  at "$(ini_value mainform left)" "$(ini_value mainform top)" "$fx" "$fy" ||
    fail "log-off: saved $(cat "$E2E_INI"), window at $fx $fy"
  note "log-off: exit 0, settings saved in 日本語テスト (left=$fx top=$fy)"
}

if [ "$E2E_SYSTEM" = windows ]; then windows_cases; else linux_cases; fi
echo "PASS"
