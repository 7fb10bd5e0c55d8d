#!/usr/bin/env bash
# The steps of x11_formatting.sh, run inside the virtual X server. Without a window manager the main
# window sits at the top left: its menu titles and the central topic have fixed places.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/dialogs.qvid"
# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

map_picture() {  # the map's part of the screen, as text to compare
  import -window root -crop 420x540+262+140 +repage "$work/$1.png" 2>/dev/null
  md5sum <"$work/$1.png"
}

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"
click_at 473 410   # the central topic
before=$(map_picture before)

# Format > Topics, left with Esc: nothing changes.
click_at 212 8
click_at 238 51
sheet=$(wait_window "^Format Topics$") || fail "Format > Topics showed no sheet"
focus "$sheet"
shot format-sheet
key Escape
wait_gone "^Format Topics$" || fail "Esc did not close the format sheet"
focus "$main"
[ "$(map_picture after-cancel)" = "$before" ] || fail "the cancelled sheet changed the map"

# Again, by keys only: Tab into the shape list, Down to the next shape, Enter for OK.
click_at 212 8
click_at 238 51
sheet=$(wait_window "^Format Topics$") || fail "Format > Topics showed no sheet the second time"
focus "$sheet"
key Tab
key Down
shot format-sheet-changed
key Return
wait_gone "^Format Topics$" || fail "Enter did not close the format sheet"
focus "$main"
[ "$(map_picture after-ok)" != "$before" ] || fail "OK in the sheet left the topic's shape as it was"

# File > Document Properties: typing starts in the title, Tab reaches the subject, Enter keeps both.
click_at 36 8
click_at 118 277
props=$(wait_window "^Document properties$") || fail "File > Document Properties showed nothing"
focus "$props"
xdotool type --delay 30 "Budget plan"
key Tab
xdotool type --delay 30 "Quarter"
sleep 0.3
shot document-properties
key Return
wait_gone "^Document properties$" || fail "Enter did not close the document properties"
focus "$main"
key ctrl+s
dialog=$(wait_window "Save As") || fail "Ctrl+S did not ask for a name"
focus "$dialog"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$map"
sleep 0.3
focus "$dialog"
key Return
for _ in $(seq 1 50); do [ -s "$map" ] && break; sleep 0.1; done
[ -s "$map" ] || fail "Save As wrote no file"
sleep 0.5
/usr/bin/python3 - "$map" <<'PY' || fail "the saved map lacks the typed title or subject"
import sys
data = open(sys.argv[1], "rb").read()
for text in ("Budget plan", "Quarter"):
    if not any(text.encode(enc) in data for enc in ("utf-8", "utf-16-le")):
        sys.exit(1)
PY
# Format > Background shows its form; Esc leaves it.
click_at 212 8
click_at 256 117
background=$(wait_window "^Background$") || fail "Format > Background showed nothing"
focus "$background"
shot background
key Escape
wait_gone "^Background$" || fail "Esc did not close the background form"
focus "$main"

# File > Export > Graphic File: the options come up with a file name; Enter writes the picture.
click_at 36 8
xdotool mousemove 69 231
sleep 0.4
xdotool mousemove 431 231
sleep 0.2
click_at 431 253
options=$(wait_window "^Image Export Properties$") || fail "Export > Graphic File showed no options"
focus "$options"
shot picture-options
key Return
picture="$HOME/Pictures/Map.jpg"
for _ in $(seq 1 50); do [ -s "$picture" ] && break; sleep 0.1; done
[ -s "$picture" ] || fail "the picture export wrote no $picture"
[ "$(head -c 3 "$picture" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "$picture is no JPEG"

focus "$main"
key ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
echo "x11 formatting dialogs passed"
