#!/usr/bin/env bash
# The steps of x11_windows.sh, run inside the virtual X server. The map's topics are checked in
# the saved map (--dump-topics), what only shows on screen in the pixels of a picture.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/windows.qvid"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

# The pure red pixels (the spelling underline) of a picture's area: "count left top right bottom"
# in screen coordinates; "0" when there are none.
red_in() {  # picture x y width height
  python3 - "$work/$1.png" "$2" "$3" "$4" "$5" <<'PY'
import subprocess, sys
path, x0, y0, w, h = sys.argv[1], *map(int, sys.argv[2:])
raw = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x0}+{y0}", "+repage", "-depth", "8",
                      "rgb:-"], check=True, capture_output=True).stdout
xs, ys = [], []
for i in range(0, len(raw) - 2, 3):
    r, g, b = raw[i], raw[i + 1], raw[i + 2]
    if r > 200 and g < 80 and b < 80:
        xs.append(x0 + (i // 3) % w)
        ys.append(y0 + (i // 3) // w)
print(f"{len(xs)} {min(xs)} {min(ys)} {max(xs)} {max(ys)}" if xs else "0")
PY
}
# The mean colour of a picture's area as "red green blue", 0 to 255.
colour_of() {  # picture x y width height
  convert "$work/$1.png" -crop "$4x$5+$2+$3" +repage -resize '1x1!' -depth 8 \
    -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info:
}
# Whether two pictures show the same in an area.
same_area() {  # picture picture x y width height
  local a b
  a=$(convert "$work/$1.png" -crop "$5x$6+$3+$4" +repage -depth 8 rgb:- | md5sum)
  b=$(convert "$work/$2.png" -crop "$5x$6+$3+$4" +repage -depth 8 rgb:- | md5sum)
  [ "$a" = "$b" ]
}
count() { save_and_dump | grep -c "$1" || true; }

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"

# The map area of the maximised map window and the note pane, on the 1024 x 720 main window.
view_area="262 142 422 556"
note_area="708 626 314 64"

# --- Spelling while typing, with the English dictionary the program installs. ---------------
# Typing on the selected central topic opens its in-place editor: the unknown word gets a red
# zigzag under it, and nothing else on the map is that red.
shot before-typing
[ "$(red_in before-typing $view_area)" = 0 ] || fail "the map shows red before any typing"
xdotool type --delay 40 "Wrongg"
sleep 1
shot topic-misspelt
read -r reds left top right bottom <<<"$(red_in topic-misspelt $view_area)"
[ "$reds" -gt 10 ] || fail "no red zigzag under the unknown word in the topic's editor"
# A zigzag: a thin band under the word, as wide as the word.
[ $((bottom - top)) -le 5 ] && [ $((right - left)) -ge 30 ] ||
  fail "the red marks are no underline: $left,$top to $right,$bottom"
# A right click on the word shows its suggestions first; the first one replaces it.
xdotool mousemove $(((left + right) / 2)) $((top - 8))
sleep 0.3
xdotool click 3
sleep 0.8
shot topic-spelling-menu
key Down
key Return
sleep 0.8
shot topic-corrected
[ "$(red_in topic-corrected $view_area)" = 0 ] || fail "the underline stayed after the suggestion"
key Return
dump=$(save_and_dump)
[ "$dump" = $'page 1\n  Wrong' ] || fail "the suggestion did not replace the word: $dump"

# The note pane, on its tab at the bottom right: the same underline and menu.
click_at 809 704
click_at 860 668
xdotool type --delay 40 "Some wrongg words "
sleep 1
shot note-misspelt
read -r reds left top right bottom <<<"$(red_in note-misspelt $note_area)"
[ "$reds" -gt 10 ] || fail "no red zigzag under the unknown word in the note"
[ $((bottom - top)) -le 5 ] || fail "the note's red marks are no underline: $left,$top to $right,$bottom"
xdotool mousemove $(((left + right) / 2)) $((top - 6))
sleep 0.3
xdotool click 3
sleep 0.8
shot note-spelling-menu
key Down
key Return
sleep 0.8
shot note-corrected
[ "$(red_in note-corrected $note_area)" = 0 ] || fail "the note's underline stayed after the suggestion"


# --- The keys after a menu or a box: arrows, typing and Insert with no click on the map. -----
# The map is clicked to take the keys from the note: on free space, then on the central topic
# (a click on the topic while it is selected would edit its text).
click_at 400 620
click_at 473 420
# A menu opened by a click and closed by Esc: Insert adds a main topic.
click_at 36 9
shot file-menu
key Escape
key Insert
# A menu opened and closed again by a second click on its title: the arrow selects the central
# topic again and Insert adds a second main topic.
click_at 72 9
click_at 72 9
key Left
key Insert
# A command chosen from a menu with the mouse (View > Zoom In): typing renames the new topic,
# Insert gives it a sub-topic.
click_at 113 9
shot view-menu
click_at 140 75
xdotool type --delay 40 "Typed"
key Return
key Insert
# The theme list's menu on the toolbar, closed by Esc: typing renames the sub-topic.
click_at 829 116
shot theme-list
key Escape
xdotool type --delay 40 "Listed"
key Return
# A size typed into the format bar's box and stored with Enter: Insert gives the sub-topic a
# sub-topic of its own.
click_at 180 77
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "20"
key Return
key Insert
shot keys-back
dump=$(save_and_dump)
expected=$'page 1\n  Wrong\n    Main Topic\n    Typed\n      Listed\n        Subtopic'
[ "$dump" = "$expected" ] || fail "the keys did not reach the map after the menus and boxes: $dump"

# --- Themes on a fresh install: the program's own theme files. ------------------------------
# A new map's central topic is green; Next Theme on the Map Management bar gives it another
# colour, and Sunset chosen from the bar's theme list an orange one.
key ctrl+n
sleep 0.5
fill="448 401 50 5"   # inside the central topic, above its text
shot new-map
read -r r g b <<<"$(colour_of new-map $fill)"
[ "$g" -gt $((r + 20)) ] && [ "$g" -gt $((b + 20)) ] || fail "a new map's central topic is not green: $r $g $b"
click_at 808 116
sleep 0.5
shot next-theme
read -r r2 g2 b2 <<<"$(colour_of next-theme $fill)"
[ $(((r2 - r) * (r2 - r) + (g2 - g) * (g2 - g) + (b2 - b) * (b2 - b))) -gt 900 ] ||
  fail "Next Theme left the central topic as it was: $r2 $g2 $b2"
click_at 829 116
shot theme-menu
click_at 840 208   # Sunset, the last of the four themes in the list
sleep 0.5
shot sunset
read -r r g b <<<"$(colour_of sunset $fill)"
[ "$r" -gt $((b + 40)) ] || fail "the Sunset theme did not make the central topic orange: $r $g $b"
map="$work/themes.qvid"
save_and_dump >/dev/null

# --- Two maximised maps: closing one leaves the other maximised, its view where it was. ------
# The themed map is zoomed in and scrolled; a second map opens over it and is closed, by Ctrl+W
# and by the close button of the maximised window at the menu bar's right end.
key ctrl+equal
key ctrl+equal
xdotool mousemove 470 550
sleep 0.3
xdotool click 5 click 5 click 5
sleep 0.8
shot zoomed
zoom_label="900 722 120 16"
for close in ctrl-w button; do
  key ctrl+n
  sleep 0.5
  shot "second-map-$close"
  same_area zoomed "second-map-$close" $view_area && fail "the second map did not come up"
  if [ "$close" = ctrl-w ]; then key ctrl+w; else click_at 1013 8; fi
  sleep 0.8
  shot "closed-$close"
  case "$(xdotool getwindowname "$main")" in
    *themes.qvid*) ;;
    *) fail "closing the second map ($close) did not bring the first back: $(xdotool getwindowname "$main")" ;;
  esac
  same_area zoomed "closed-$close" $view_area ||
    fail "closing the second map ($close) moved the first one's view or its window"
  same_area zoomed "closed-$close" $zoom_label || fail "closing the second map ($close) changed the zoom"
done

# --- Ctrl+Q asks about the unsaved map; Alt+N (No) ends the program without saving it. -------
key Insert
saved=$(stamp)
key ctrl+q
wait_window "^Quorvane IDEORA 5$" >/dev/null || fail "Ctrl+Q did not ask about the unsaved map"
sleep 0.5
shot save-question
xdotool key --clearmodifiers alt+n
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { shot after-alt-n; kill "$pid"; fail "Alt+N did not answer the question"; }
wait "$pid" || fail "the program ended with an error"
[ "$(stamp)" = "$saved" ] || fail "No saved the map all the same"

# The map opened again shows its theme: the theme was saved with it.
"$ideora" "$map" >"$work/run2.log" 2>&1 &
pid=$!
main=$(wait_window "themes.qvid") || fail "the themed map did not open again"
focus "$main"
sleep 1
shot reopened
eval "$(xdotool getwindowgeometry --shell "$main")"
read -r r g b <<<"$(colour_of reopened $((X + 448)) $((Y + 401)) 50 5)"
[ "$r" -gt $((b + 40)) ] || fail "the reopened map lost its theme: $r $g $b"
[ "$("$ideora" --dump-topics "$map" 2>&1)" = $'page 1\n  Main Idea' ] || fail "the unsaved topic was kept"

echo "x11 windows passed"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
