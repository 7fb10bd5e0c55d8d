#!/usr/bin/env bash
# The steps of x11_outline.sh, run inside the virtual X server. Topics are found on the screen
# through their boxes in the saved map (--dump-boxes) and the selected topic's frame in a
# screenshot, which together give where the page stands in the window however the view scrolled.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/edits.qvid"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

# Reads a screenshot: "frame X0 X1" the box of the selected topic's frame between the two x,
# "row X0 X1" the rows of the selected outline row, "white X0 X1" the box of the white pixels (an
# open editor) and "ink X0 Y0 X1 Y1" the pixels in the box that are not the map's pale ground.
cat >"$work/screen.py" <<'PY'
import subprocess, sys
data = subprocess.run(["convert", sys.argv[1], "ppm:-"], capture_output=True, check=True).stdout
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
def near(c, want, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(c, want))
what, args = sys.argv[2], [int(a) for a in sys.argv[3:]]
def green(c):  # the selected row's fill and frame, over a white or a blue row
    return c[1] - max(c[0], c[2]) > 35
if what in ("frame", "row", "white"):
    wanted = {"frame": lambda c: near(c, (99, 240, 103), 1), "row": green,
              "white": lambda c: c == (255, 255, 255)}[what]
    found = [(x, y) for y in range(137, 705) for x in range(args[0], args[1])
             if wanted(rgb(x, y))]
    if not found:
        sys.exit("nothing selected")
    xs, ys = [p[0] for p in found], [p[1] for p in found]
    print(min(xs), min(ys), max(xs), max(ys))
else:
    x0, y0, x1, y1 = args
    print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if min(rgb(x, y)) < 235))
PY
screen() { python3 "$work/screen.py" "$@"; }

# The box of the first topic of that name: x y width height on the page.
box() {
  "$ideora" --dump-boxes "$map" 2>&1 | awk -F' [|] ' -v n="$1" '
    { name = $1; sub(/^ */, "", name) } name == n { print $2; exit }'
}
# Where the page's point 0,0 is on the screen, from the frame of the selected topic (drawn two
# pixels outside its box) in the map pane between x0 and x1: sets ox and oy.
find_page() {
  local b f
  save_and_dump >/dev/null
  shot "$2"
  b=$(box "$1")
  f=$(screen "$work/$2.png" frame "$3" "$4") || fail "no selected topic on the map: $1"
  read -r bx by _ _ <<<"$b"
  read -r fx fy _ _ <<<"$f"
  ox=$(awk -v f="$fx" -v b="$bx" 'BEGIN { printf "%d", f + 2 - b }')
  oy=$(awk -v f="$fy" -v b="$by" 'BEGIN { printf "%d", f + 2 - b }')
}
# The screen point of a topic: "centre", "right" (its expand button on its right) or "box".
on_screen() {
  local x y w h
  read -r x y w h <<<"$(box "$1")"
  awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" -v ox="$ox" -v oy="$oy" -v at="$2" 'BEGIN {
    if (at == "centre") printf "%d %d\n", ox + x + w / 2, oy + y + h / 2
    else if (at == "right") printf "%d %d\n", ox + x + w + 8, oy + y + h / 2
    else printf "%d %d %d %d\n", ox + x, oy + y, ox + x + w, oy + y + h }'
}
click_topic() {
  local x y
  read -r x y <<<"$(on_screen "$1" centre)"
  click_at "$x" "$y"
}

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"

# A new map: Alpha and Beta right of the main idea, Gamma left of it, Gamma selected.
key ctrl+n
key Insert
xdotool type --delay 30 "Alpha"
key Return
key Return
xdotool type --delay 30 "Beta"
key Return
key Return
xdotool type --delay 30 "Gamma"
key Return
sleep 0.5
[ "$(save_and_dump)" = $'page 1\n  Main Idea\n    Alpha\n    Beta\n    Gamma' ] ||
  fail "three main topics expected: $(save_and_dump)"
find_page Gamma start 258 690

# F2 opens the editor with the whole text selected: what is typed replaces it.
click_topic Beta
key F2
shot f2-whole-text
xdotool type --delay 30 "Delta"
key Return
[ "$(save_and_dump | sed -n 4p)" = "    Delta" ] || fail "F2 and typing did not replace the text: $(save_and_dump)"
# F2 again, End after the text: the editor (white on the pale map) grows with a long text, wider
# and then a line taller.
key F2
key End
shot editor-short
read -r l0 t0 r0 b0 <<<"$(screen "$work/editor-short.png" white 262 684)" || fail "no editor shown"
xdotool type --delay 20 " and a long text that makes the editor grow"
sleep 0.3
shot editor-grown
read -r l1 t1 r1 b1 <<<"$(screen "$work/editor-grown.png" white 262 684)" || fail "the editor went"
[ $((r1 - l1)) -gt $((2 * (r0 - l0))) ] || fail "the editor did not grow wider: $l0-$r0 to $l1-$r1"
[ $((b1 - t1)) -gt $((2 * (b0 - t0))) ] || fail "the editor did not grow taller: $t0-$b0 to $t1-$b1"
key Return
grep -qx "    Delta and a long text that makes the editor grow" <<<"$(save_and_dump)" ||
  fail "F2 and End did not add to the text: $(save_and_dump)"
# The caret ran past the view's edge, which scrolled the map (the editor along with its topic):
# the page's place on the screen is found again.
find_page "Delta and a long text that makes the editor grow" after-long-text 258 690

# A click on the expand button beside Alpha folds its new sub-topic away, a second unfolds it.
click_topic Alpha
key Insert
find_page Subtopic subtopic 258 690
read -r bx by <<<"$(on_screen Alpha right)"
read -r sl st sr sb <<<"$(on_screen Subtopic box)"
ink() { screen "$work/$1.png" ink "$sl" "$st" "$sr" "$sb"; }
[ "$(ink subtopic)" -gt 20 ] || fail "the sub-topic is not drawn where its box is"
click_at "$bx" "$by"
shot folded
[ "$(ink folded)" = 0 ] || fail "a click on the expand button did not fold Alpha"
click_at "$bx" "$by"
shot unfolded
[ "$(ink unfolded)" -gt 20 ] || fail "a second click on the expand button did not unfold Alpha"

# Copy Gamma; Paste from the context menu of the empty map below it puts the copy where the
# right click was, a floating topic.
# The long text scrolled Gamma out of the view: a click on the scroll bar's trough pages back to
# the left end, and the arrow keys select it.
click_at 280 710
key Left
key Left
find_page Gamma gamma 258 690
key ctrl+c
read -r gx _ <<<"$(on_screen Gamma centre)"
read -r _ _ _ mb <<<"$(on_screen "Main Idea" box)"
px=$gx
py=$((mb + 150))
xdotool mousemove "$px" "$py"
sleep 0.3
xdotool click 3
sleep 0.6
shot context-menu
click_at $((px + 40)) $((py + 10))   # its first entry, Paste
dump=$(save_and_dump)
grep -qx "  Gamma" <<<"$dump" || fail "Paste from the context menu made no floating Gamma: $dump"
# A floating topic is drawn larger than a main topic, and left of the main idea it grows toward the
# left: the click lies on its top edge, not necessarily at its corner.
read -r fx fy fw _ <<<"$("$ideora" --dump-boxes "$map" | awk -F' [|] ' '$1 == "  Gamma" { print $2 }')"
awk -v x="$fx" -v y="$fy" -v w="$fw" -v px=$((px - ox)) -v py=$((py - oy)) \
  'BEGIN { exit !(x - 12 < px && px < x + w && y - py < 12 && py - y < 12) }' ||
  fail "the pasted topic is at $fx,$fy (width $fw), the click was at $((px - ox)),$((py - oy))"
shot pasted
# From a topic's context menu (P, its Paste entry) the copy goes under that topic. Paging left
# took Alpha out of the view: the arrow key from the main idea selects it and brings it back.
click_topic "Main Idea"
key Right
find_page Alpha alpha 258 690
read -r ax ay <<<"$(on_screen Alpha centre)"
xdotool mousemove "$ax" "$ay"
sleep 0.3
xdotool click 3
sleep 0.6
shot topic-menu
key p
dump=$(save_and_dump)
[ "$(sed -n 3,5p <<<"$dump")" = $'    Alpha\n      Subtopic\n      Gamma' ] ||
  fail "Paste from Alpha's context menu did not put the copy under Alpha: $dump"

# A second map with the outline beside it: rows dragged onto other rows.
map="$work/outline.qvid"
key ctrl+n
key shift+F3
key Insert
xdotool type --delay 30 "Alpha"
key Return
key Return
xdotool type --delay 30 "Beta"
key Return
key Return
xdotool type --delay 30 "Gamma"
key Return
sleep 0.5
[ "$(save_and_dump)" = $'page 1\n  Main Idea\n    Alpha\n    Beta\n    Gamma' ] ||
  fail "three main topics expected in the second map: $(save_and_dump)"
# Each row's place, from the frame of the selected row: the first row clicked, then Down.
click_at 300 171
rows=()
for _ in 1 2 3 4; do
  shot row
  found=$(screen "$work/row.png" row 256 434) || fail "no outline row selected"
  read -r _ rt _ rb <<<"$found"
  rows+=("$rt $rb")
  key Down
done
row_y() {  # the y of the row's lower part (a drop there goes under its topic)
  local t b
  read -r t b <<<"${rows[$1]}"
  echo $(((t + 3 * b) / 4))
}
centre_y() {
  local t b
  read -r t b <<<"${rows[$1]}"
  echo $(((t + b) / 2))
}
drag_row() {  # from row $1 to the lower part of row $2, as a hand moves
  local from to
  from=$(centre_y "$1")
  to=$(row_y "$2")
  xdotool mousemove 300 "$from"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.2
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((300 + step * 5)) $((from + (to - from) * step / 8))
    sleep 0.05
  done
  xdotool mousemove 345 "$to"
  sleep 0.4
}
# Gamma's row dropped on Alpha's: Gamma, from the left of the main idea, goes under Alpha and
# stands right of it.
drag_row 3 1
shot row-dragged
xdotool mouseup 1
sleep 0.6
shot row-moved
[ "$(save_and_dump)" = $'page 1\n  Main Idea\n    Alpha\n      Gamma\n    Beta' ] ||
  fail "the dropped row did not move Gamma under Alpha: $(save_and_dump)"
right_of() {  # topic $1 stands right of topic $2
  local ax aw bx
  read -r ax _ aw _ <<<"$(box "$2")"
  read -r bx _ _ _ <<<"$(box "$1")"
  awk -v a="$ax" -v w="$aw" -v b="$bx" 'BEGIN { exit !(b >= a + w) }'
}
right_of Gamma Alpha || fail "Gamma stays left of its new parent: $("$ideora" --dump-boxes "$map")"
# Beta's row (now the last) dropped on Gamma's with Ctrl held: a copy goes under Gamma, Beta stays.
drag_row 3 2
xdotool keydown ctrl
sleep 0.3
shot row-copying
xdotool mouseup 1
sleep 0.3
xdotool keyup ctrl
sleep 0.6
shot row-copied
[ "$(save_and_dump)" = $'page 1\n  Main Idea\n    Alpha\n      Gamma\n        Beta\n    Beta' ] ||
  fail "Ctrl and drop did not copy Beta under Gamma: $(save_and_dump)"
right_of Beta Gamma || fail "the copy is not beside Gamma: $("$ideora" --dump-boxes "$map")"

kill "$pid"
wait "$pid" 2>/dev/null || true
echo "x11 outline passed"
