#!/usr/bin/env bash
# The steps of x11_labels.sh, run inside the virtual X server.
set -euo pipefail
ideora="$1"
work="$2"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"
key ctrl+n
# Another click elsewhere: the central topic shows unselected, as it prints.
key Escape
sleep 1
shot labels
kill $pid
wait $pid 2>/dev/null || true

# The central topic is the green box of the map: inside it (its frame and rounded corners left
# out) no pixel is white, which a box behind the label would paint.
convert "$work/labels.png" ppm:"$work/labels.ppm"
python3 - "$work/labels.ppm" <<'PY'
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
width, height = int(fields[1]), int(fields[2])
pixels = data[at + 1:]

def rgb(x, y):
    i = 3 * (y * width + x)
    return pixels[i], pixels[i + 1], pixels[i + 2]

def green(p):
    r, g, b = p
    return r >= 140 and g >= 200 and g > r + 12 and g > b + 20

# The green rows and columns of the map's own area (between the page list and the panes on the
# right, under the toolbars), where the central topic is the only green drawing.
x0, x1, y0, y1 = 262, min(width, 684), 140, min(height, 680)
xs = [0] * width
ys = [0] * height
for y in range(y0, y1):
    for x in range(x0, x1):
        if green(rgb(x, y)):
            xs[x] += 1
            ys[y] += 1
cols = [x for x in range(width) if xs[x] >= 10]
rows = [y for y in range(height) if ys[y] >= 10]
if not cols or not rows:
    sys.exit("FAIL: no green central topic in the picture")
left, right, top, bottom = cols[0] + 6, cols[-1] - 6, rows[0] + 4, rows[-1] - 4
if right - left < 40 or bottom - top < 10:
    sys.exit("FAIL: the central topic is too small: %d x %d" % (right - left, bottom - top))
white = sum(1 for y in range(top, bottom) for x in range(left, right) if min(rgb(x, y)) >= 250)
print("central topic %d,%d-%d,%d: %d white pixels" % (left, top, right, bottom, white))
if white > 3:
    sys.exit("FAIL: the label has a white box around it (%d white pixels)" % white)
PY
