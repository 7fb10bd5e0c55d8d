# Shared steps of the window tests: sourced by the scripts run inside the virtual X server, which
# set $work first (and $ideora, $map and $main before they save).
# The program's start-up screen would wait for a click; only x11_tools.sh asks for it.
export IDEORA_NO_STARTUP_SCREEN=1
wait_window() {  # waits for a window whose name matches, answers its id
  # 30 s: a sanitizer build starting on a loaded two-core machine can take more than 10 s.
  for _ in $(seq 1 300); do
    if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window named '$1'" >&2
  return 1
}
wait_gone() {  # waits until no window of that name is shown
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
focus() {  # without a window manager the focus does not come back after a dialog by itself
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  sleep 0.3
}
key() {
  xdotool key --clearmodifiers "$@"
  sleep 0.4
}
click_at() {  # moves first and lets the move arrive, as a hand does
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool click 1
  sleep 0.5
}
shot() {
  import -window root "$work/$1.png" 2>/dev/null || true
}
fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/run.log" ]; then
    echo "--- the program's output, last lines:" >&2
    tail -n 40 "$work/run.log" >&2
  fi
  shot failure
  exit 1
}
windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
stamp() { stat -c %y "$map" 2>/dev/null || echo none; }
save_and_dump() {  # saves the map (asking its name the first time) and prints its topics
  local before
  before=$(stamp)
  focus "$main"
  key ctrl+s
  if [ "$before" = none ]; then
    dialog=$(wait_window "Save As") || fail "Ctrl+S did not ask for a name"
    focus "$dialog"
    sleep 0.5
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$map"
    sleep 0.3
    focus "$dialog"
    xdotool key --clearmodifiers Return
  fi
  # The file is written beside the old one and renamed over it: a new time stamp means a whole
  # new file.
  for _ in $(seq 1 100); do [ "$(stamp)" != "$before" ] && break; sleep 0.1; done
  # On a busy machine the name field's completion list can take that Enter: once more.
  if [ "$(stamp)" = "$before" ] && [ "$before" = none ] && [ "$(windows_named "Save As")" -ge 1 ]; then
    focus "$dialog"
    xdotool key --clearmodifiers Return
    for _ in $(seq 1 100); do [ "$(stamp)" != "$before" ] && break; sleep 0.1; done
  fi
  [ "$(stamp)" != "$before" ] || fail "Ctrl+S wrote nothing"
  [ "$before" = none ] && focus "$main"
  "$ideora" --dump-topics "$map" 2>&1
}
