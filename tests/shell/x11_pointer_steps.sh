#!/usr/bin/env bash
# The steps of x11_pointer.sh, run inside the virtual X server.
set -euo pipefail
ideora="$1"
work="$2"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"

# A new map with a main topic right of the centre and one left of it.
key ctrl+n
key Insert
xdotool type --delay 30 "Right"
key Return
key Return
xdotool type --delay 30 "Left"
key Return
sleep 0.5
shot topics

# Each click comes with the pointer's jump, no move before it: the topic under it is selected,
# and what is typed next renames it.
jump_click() {
  xdotool mousemove "$1" "$2" click 1
  sleep 0.5
}
jump_click 613 441
xdotool type --delay 30 "East"
key Return
jump_click 358 441
xdotool type --delay 30 "West"
key Return
jump_click 472 419
shot jump-clicked
map="$work/pointer.qvid"
dump=$(save_and_dump)
grep -qx '    East' <<<"$dump" || fail "the first jump click missed the right topic: $dump"
grep -qx '    West' <<<"$dump" || fail "the second jump click missed the left topic: $dump"
[ "$(grep -c '^    ' <<<"$dump")" = 2 ] || fail "a jump click made or lost a topic: $dump"

# A drag of the right topic straight down: mid-drag, the preview is at the pointer and nothing
# is left where it passed.
xdotool mousemove 613 441 mousedown 1
sleep 0.3
for step in $(seq 1 20); do
  xdotool mousemove 613 $((441 + step * 10))
  sleep 0.03
done
sleep 0.6
shot dragging
xdotool mouseup 1
sleep 0.6
shot dropped

convert "$work/dragging.png" ppm:"$work/dragging.ppm"
python3 - "$work/dragging.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace():
        at += 1
    end = at
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[at:end])
    at = end
width = int(fields[1])
pixels = data[at + 1:]

def ink(x0, y0, x1, y1):  # pixels of strokes and text: well darker than the map's pale ground
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = 3 * (y * width + x)
            if sum(pixels[i:i + 3]) < 3 * 200:
                n += 1
    return n

at_pointer = ink(583, 626, 643, 656)   # the preview of the topic, centred on the pointer at 613,641
passed = ink(588, 500, 638, 580)       # where the preview was on the way down
print("ink at the pointer %d, on the way %d" % (at_pointer, passed))
if at_pointer < 40:
    sys.exit("FAIL: no preview of the dragged topic at the pointer (%d dark pixels)" % at_pointer)
if passed > 0:
    sys.exit("FAIL: the preview left a trail (%d dark pixels on its way)" % passed)
PY

# The drop put the topic where the preview was: the file has it, still one of two.
dump=$(save_and_dump)
[ "$(grep -c '^    ' <<<"$dump")" = 2 ] || fail "the drag made or lost a topic: $dump"
kill $pid
wait $pid 2>/dev/null || true
