#!/usr/bin/env bash
# The steps of x11_taskinfo.sh, run inside the virtual X server. Each step is checked through the
# task information the saved map holds (--dump-tasks).
set -euo pipefail
ideora="$1"
work="$2"
map="$work/tasks.qvid"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

# Where the Task Info pane's controls are on the 1280x800 screen.
start_check=(722 644)
duration_check=(722 702)
duration_edit=(840 702)
format_menu=(212 8)
task_info_item=(241 163)
delete_item=(420 207)
free_map_point=(450 650)
resources_edit=(865 700)
completion_edit=(835 730)

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
# The pane's controls are placed for the window as tall as the screen, with the pane's upper edge
# dragged up until its form needs no scrolling.
xdotool windowsize "$main" 1024 800
sleep 0.5
xdotool mousemove 900 648
sleep 0.2
xdotool mousedown 1
sleep 0.2
for y in 640 600 560 520 480; do
  xdotool mousemove 900 "$y"
  sleep 0.05
done
xdotool mouseup 1
sleep 0.3
focus "$main"
key ctrl+n
key Insert   # a main topic, selected: the pane shows its task
shot taskinfo-empty
tasks() {  # the selected topic's line of the saved map
  save_and_dump >/dev/null
  "$ideora" --dump-tasks "$map" 2>&1 | grep "Main Topic"
}

# A tick shows the field on the topic; a typed number counts when the edit ends.
click_at "${start_check[@]}"
click_at "${duration_check[@]}"
click_at "${duration_edit[@]}"
key ctrl+a
xdotool type --delay 30 "3"
key Return
# Resources: nothing is made while typing; empty names are left out on Enter.
# The form's lower fields are scrolled into view with the wheel.
xdotool mousemove 860 680
for _ in 1 2 3 4 5; do xdotool click 5; sleep 0.05; done
sleep 0.3
shot taskinfo-scrolled
click_at "${resources_edit[@]}"
xdotool type --delay 30 "Ann;;Bob"
key Return
click_at "${completion_edit[@]}"
key ctrl+a
xdotool type --delay 30 "50"
key Tab
shot taskinfo-filled
line=$(tasks)
case "$line" in
  *"flags=29 "*"duration=3/2 complete=50 resources=Ann;Bob") ;;
  *) fail "the pane's edits: $line" ;;
esac

# Format > Task Info > Delete clears the topic's task information.
click_at "${format_menu[@]}"
click_at "${task_info_item[@]}"
shot task-info-menu
click_at "${delete_item[@]}"
shot taskinfo-deleted
line=$(tasks)
case "$line" in
  *"flags=0 "*"complete=0 resources=") ;;
  *) fail "Delete Task Info: $line" ;;
esac
# One undo step brings it all back.
focus "$main"
click_at "${free_map_point[@]}"
key ctrl+z
line=$(tasks)
case "$line" in
  *"flags=29 "*"duration=3/2 complete=50 resources=Ann;Bob") ;;
  *) fail "Ctrl+Z after Delete Task Info: $line" ;;
esac

key ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  xdotool key --clearmodifiers alt+n || true
  sleep 1
fi
for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "Ctrl+Q did not end the program"; }
echo "x11 task info passed"
