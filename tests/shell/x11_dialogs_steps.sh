#!/usr/bin/env bash
# The steps of x11_dialogs.sh, run inside the virtual X server. Each step is checked through the
# topics the saved map holds (--dump-topics) or through the windows that are shown.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/dialogs.qvid"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"
key ctrl+n
key Insert
key Insert
key Insert
count() { save_and_dump | grep -c "$1" || true; }
# A main topic and two sub-topics below it: "topic" three times, in two kinds of names.
[ "$(count "opic")" = 3 ] || fail "Ins added other topics: $(save_and_dump)"

# Edit > Find: the modeless window; Enter finds the first match, which opens its topic's editor
# with the match selected; F3 finds the next one; the map stays usable beside it.
focus "$main"
key ctrl+f
find=$(wait_window "Find and Replace") || fail "Ctrl+F opened no Find window"
xdotool type --delay 30 "Topic"
key Return
shot find-first
key F3
shot find-again
[ "$(windows_named "Find and Replace")" -ge 1 ] || fail "Find Next closed the window"

# Replace All: every occurrence, said in a message, as one undo step.
focus "$find"
key alt+p
xdotool type --delay 30 "Point"
key alt+a
sleep 0.5
shot replace-all-message
key Return
focus "$find"
key Escape
sleep 0.3
[ "$(windows_named "Find and Replace")" = 0 ] || fail "Esc left the Find window open"
dump=$(save_and_dump)
[ "$dump" = $'page 1\n  Main Idea\n    Main Point\n      SubPoint\n        SubPoint' ] ||
  fail "Replace All: $dump"
focus "$main"
xdotool mousemove 450 600 click 1   # the keys go to the map
sleep 0.3
key ctrl+z
[ "$(count "opic")" = 3 ] || fail "one Ctrl+Z did not undo Replace All: $(save_and_dump)"
shot after-undo

# Insert > Hyperlink shows the Link pane for the selected topic.
key Tab   # the first topic of the map
key Tab   # then the main topic
xdotool mousemove 474 115
sleep 0.3
xdotool click 1
sleep 0.5
shot link-pane
# A web address typed without a scheme is stored with "http://" in front, on Enter.
xdotool mousemove 722 173
sleep 0.2
xdotool click 1
sleep 0.3
xdotool mousemove 845 200
sleep 0.2
xdotool click 1
sleep 0.3
xdotool type --delay 30 "example.org"
key Return
shot link-applied

# Map > Sort Topics from its toolbar button: the options, OK sorts as one step.
xdotool mousemove 735 115
sleep 0.2
xdotool click 1
sort=$(wait_window "Sort Topics") || fail "the Sort button opened no dialog"
focus "$sort"
key alt+o   # alphabetic only
key alt+w   # whole subtree
key alt+b   # backwards
shot sort-dialog
key Return
sleep 0.3
[ "$(windows_named "Sort Topics")" = 0 ] || fail "OK left the Sort dialog open"
[ "$(count "opic")" = 3 ] || fail "Sort lost topics: $(save_and_dump)"

# Choose Topic from the Link pane's "..." beside Link to Topic: every topic of the page in an
# open tree; End picks the deepest sub-topic and OK makes it the selected topic's link, in place
# of its web address. Opened again, the linked topic is selected: two rows up is the main topic.
# (The Link pane's buttons stand where the pane is docked right of the map.)
click_at 998 264
chooser=$(wait_window "Choose Topic") || fail "the Link pane's topic button opened no dialog"
focus "$chooser"
key End
shot choose-topic
key Return
wait_gone "Choose Topic" || fail "OK left Choose Topic open"
linked() { save_and_dump >/dev/null; "$ideora" --dump-links "$map" 2>&1 | grep " | "; }
[ "$(linked)" = "    Main Topic | _TOPICID_ Subtopic" ] || fail "the chosen topic is not the link: $(linked)"
click_at 998 264
chooser=$(wait_window "Choose Topic") || fail "the topic button did not open the dialog again"
focus "$chooser"
shot choose-topic-again
key Up
key Up
key Return
wait_gone "Choose Topic" || fail "OK left Choose Topic open"
[ "$(linked)" = "    Main Topic | _TOPICID_ Main Topic" ] ||
  fail "Choose Topic did not open at the linked topic: $(linked)"
# The deepest sub-topic once more; Go To Link selects it on the map, where typing renames it: the
# link follows the topic, not its name.
click_at 998 264
chooser=$(wait_window "Choose Topic") || fail "the topic button did not open the dialog a third time"
focus "$chooser"
key End
key Return
wait_gone "Choose Topic" || fail "OK left Choose Topic open"
click_at 754 552
xdotool type --delay 30 "Target"
key Return
shot went-to-link
[ "$(linked)" = "    Main Topic | _TOPICID_ Target" ] ||
  fail "Go To Link did not select the linked topic: $(linked)"

key ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  xdotool key --clearmodifiers alt+n || true
  sleep 1
fi
for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "Ctrl+Q did not end the program"; }
echo "x11 dialogs passed"
