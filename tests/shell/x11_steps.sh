#!/usr/bin/env bash
# The steps of x11_session.sh, run inside the virtual X server.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/first-map.qvid"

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
focus() {  # without a window manager the focus does not come back after a dialog by itself
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  sleep 0.3
}
type_into() {  # a file name into a file dialog's name field, then Enter
  focus "$1"
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$2"
  sleep 0.3
  import -window root "$work/typed-$(basename "$2").png" 2>/dev/null || true
  focus "$1"
  xdotool key --clearmodifiers Return
}
fail() {
  echo "FAIL: $*" >&2
  import -window root "$work/failure.png" 2>/dev/null || true
  exit 1
}

# First run: a new map comes up; Ctrl+N makes a second one, Ctrl+S asks for its name.
"$ideora" >"$work/run1.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
# What the launch set (the window's theme) is written soon after the window shows, not only at
# the end: a program killed later keeps it.
for _ in $(seq 1 50); do grep -qs "Theme=" "$XDG_CONFIG_HOME/ideora/registry" && break; sleep 0.1; done
grep -qs "Theme=" "$XDG_CONFIG_HOME/ideora/registry" || fail "the launch's settings were not written"
focus "$main"
xdotool key --clearmodifiers ctrl+n
sleep 0.5
xdotool key --clearmodifiers shift+F3   # map and outline side by side
sleep 0.3
# Topics by keys: Ins adds a main topic (nothing is selected), Enter its sibling, Ins a sub-topic
# of that sibling; each new topic is selected. F2 edits the selected topic's text on the map
# (shown alone: F3 flips between outline only and map only), Enter stores it.
xdotool key --clearmodifiers Insert
sleep 0.3
xdotool key --clearmodifiers Return
sleep 0.3
xdotool key --clearmodifiers Insert
sleep 0.3
xdotool key --clearmodifiers F3   # outline only
sleep 0.3
xdotool key --clearmodifiers F3   # map only
sleep 0.3
xdotool key --clearmodifiers F2
sleep 0.5
xdotool type --delay 40 "Plan"
sleep 0.3
import -window root "$work/typing.png"
xdotool key --clearmodifiers Return   # stores the text; adds no topic
sleep 0.3
xdotool key --clearmodifiers shift+F3
sleep 0.3
import -window root "$work/main-window.png"
# A click on a row of the outline selects its topic on the map: Insert then gives the first main
# topic (the outline's second row) a sub-topic.
xdotool mousemove --window "$main" 330 197
sleep 0.2
xdotool click 1
sleep 0.5
xdotool key --clearmodifiers Insert
sleep 0.5
import -window root "$work/outline-click.png"
xdotool key --clearmodifiers ctrl+s
dialog=$(wait_window "Save As") || fail "Ctrl+S did not ask for a name"
type_into "$dialog" "$map"
for _ in $(seq 1 50); do [ -s "$map" ] && break; sleep 0.1; done
[ -s "$map" ] || fail "Save As wrote no file"
focus "$main"
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  # The first map is untouched; a question for it is answered No.
  xdotool key --clearmodifiers alt+n || true
  sleep 1
fi
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$pid" || fail "the first run ended with an error"
grep -q "first-map.qvid" "$XDG_CONFIG_HOME"/* -r || fail "the recent-file list was not kept"
expected=$'page 1\n  Main Idea\n    Main Topic\n      Subtopic\n    Main Topic\n      Plan'
"$ideora" --dump-topics "$map" >"$work/dump1.txt" 2>&1 || fail "the saved map could not be read"
[ "$(cat "$work/dump1.txt")" = "$expected" ] || fail "the saved topics differ: $(cat "$work/dump1.txt")"

# Second run: File > Open shows its dialog (closed again: typing into Qt's name field races its
# completion list on a busy machine); the map is opened from the File menu's recent files.
"$ideora" >"$work/run2.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open again"
focus "$main"
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_window "^Open$") || fail "Ctrl+O showed no dialog"
focus "$dialog"
xdotool key --clearmodifiers Escape
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name "^Open$" >/dev/null 2>&1 || break
  sleep 0.1
done
focus "$main"
xdotool key --clearmodifiers alt+f
sleep 0.5
import -window root "$work/file-menu.png"
xdotool key --clearmodifiers 1
wait_window "first-map.qvid" >/dev/null || fail "the saved map did not open from the recent files"
focus "$main"
import -window root "$work/reopened.png"
# The reopened map goes on from its saved topics: Enter adds a main topic after them.
xdotool key --clearmodifiers Return
sleep 0.3
xdotool key --clearmodifiers ctrl+s
sleep 1
import -window root "$work/reopened-added.png"
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "the second run did not end"; }
"$ideora" --dump-topics "$map" >"$work/dump2.txt" 2>&1 || fail "the map saved again could not be read"
[ "$(cat "$work/dump2.txt")" = "$expected"$'\n    Main Topic' ] ||
  fail "the reopened map lost its topics: $(cat "$work/dump2.txt")"
echo "x11 session passed"
