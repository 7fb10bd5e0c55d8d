#!/usr/bin/env bash
# The steps of x11_editing.sh, run inside the virtual X server. Each step is checked through the
# topics the saved map holds (--dump-topics) or through the windows that are shown.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/edited.qvid"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"

# Clicks right after the pointer jumped, on a map that has just grown wider than its view: each
# click selects the topic under it. Ins and Return add main topics left and right of the centre;
# a click on the right one and typing renames it; a click on the centre and Ins add a third.
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool click 1
  sleep 0.4
}
key ctrl+n     # the central topic comes selected
key Insert
key Return
shot grown-map
click_at 635 431
xdotool type --delay 30 "Clicked"
key Return
click_at 470 409
key Insert
shot clicked-topics
map="$work/clicked.qvid"
dump=$(save_and_dump)
# Ins made the right topic (the first), Return the left one, which stayed selected when the
# click on the right one was missed.
[ "$dump" = $'page 1\n  Main Idea\n    Clicked\n    Main Topic\n    Main Topic' ] ||
  fail "a click after the map grew missed its topic: $dump"
key ctrl+w
map="$work/edited.qvid"

key ctrl+n
key shift+F3   # map and outline

# The clipboard by keys, counted in the saved map after each step: Ins adds a main topic
# (selected); Ctrl+C copies it and Ctrl+V pastes the copy under it (the topic stays selected);
# Shift+Del cuts it with the pasted copy and Ctrl+Z brings both back; Ctrl+Ins copies and
# Shift+Ins pastes again.
topics() { save_and_dump | grep -c "Main Topic" || true; }
key Insert
[ "$(topics)" = 1 ] || fail "Ins added no topic"
key ctrl+c
key ctrl+v
[ "$(topics)" = 2 ] || fail "Ctrl+C, Ctrl+V pasted nothing"
key shift+Delete
[ "$(topics)" = 0 ] || fail "Shift+Del cut nothing"
key ctrl+z
[ "$(topics)" = 2 ] || fail "Ctrl+Z did not bring the cut topic back"
key ctrl+Insert
key shift+Insert
shot clipboard-keys
[ "$(topics)" -ge 3 ] || fail "Ctrl+Ins, Shift+Ins pasted nothing"

# A menu opened and closed again by Esc gives the keys back to the map: Ins adds a sub-topic.
key alt+e
shot edit-menu
key Escape
key Escape
before=$(save_and_dump | wc -l)
key Insert
[ "$(save_and_dump | wc -l)" = $((before + 1)) ] || fail "Ins did nothing after the Edit menu closed"
shot after-menu

# Ctrl+W closes the map's window: one binding, no ambiguous key.
key ctrl+w
for _ in $(seq 1 30); do
  xdotool search --onlyvisible --name "edited.qvid" >/dev/null 2>&1 || break
  sleep 0.1
done
shot after-ctrl-w
grep -qi "ambiguous" "$work/run.log" && fail "a key was ambiguous: $(grep -i ambiguous "$work/run.log")"
title=$(xdotool getwindowname "$main")
case "$title" in *edited.qvid*) fail "Ctrl+W left the map open ($title)" ;; esac

# File > New > Brainstorming makes a map that is brainstorming at once: typed ideas are topics.
key alt+f
key n
key Down   # Blank Document, Brainstorming...
key Return
sleep 0.5
shot new-brainstorming
xdotool type --delay 30 "Theme"
key Return
xdotool type --delay 30 "First idea"
key Return
shot brainstorming-ideas
map="$work/brainstormed.qvid"
dump=$(save_and_dump)
[ "$dump" = $'page 1\n  Theme\n  First idea' ] || fail "New Brainstorming: $dump"

key ctrl+alt+b   # brainstorming ends
key ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  xdotool key --clearmodifiers alt+n || true   # a map left unsaved is not kept
  sleep 1
fi
for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "Ctrl+Q did not end the program"; }
echo "x11 editing passed"
