#!/usr/bin/env bash
# The steps of x11_accents.sh, run inside the virtual X server.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/accents.qvid"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

"$ideora" >"$work/run1.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"
key ctrl+n
key shift+F3   # map and outline
# Ins adds a main topic, selected: an accented letter typed on it starts its edit, Enter keeps it.
key Insert
xdotool type --delay 60 "été"
sleep 0.3
shot typed-on-map
key Return
# Enter adds a second main topic. A click on the outline's first row gives the outline the keys;
# Down twice reaches the new topic's row, and letters typed there start the row's edit. (Capital
# letters outside ASCII are left out: xdotool types them through a key of its own that the
# server reads as the small letter.)
key Return
click_at 320 170
key Down
key Down
xdotool type --delay 60 "ñandú åß"
sleep 0.3
shot typed-in-outline
key Return
sleep 0.5
shot typed
expected=$'page 1\n  Main Idea\n    été\n    ñandú åß'
dump=$(save_and_dump)
[ "$dump" = "$expected" ] || fail "the typed letters were not saved: $dump"
key ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  # The first map, untouched, is not saved.
  xdotool key --clearmodifiers alt+n || true
  sleep 1
fi
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$pid" || fail "the first run ended with an error"

# Opened again: the outline and the map show the letters, and the map saved again holds them.
"$ideora" "$map" >"$work/run2.log" 2>&1 &
pid=$!
main=$(wait_window "accents.qvid") || fail "the saved map did not open"
focus "$main"
key shift+F3   # map and outline
sleep 0.5
shot reopened
# A change, so that Ctrl+S writes: Ins adds a sub-topic, Ctrl+Z takes it back.
key Insert
key ctrl+z
dump=$(save_and_dump)
[ "$dump" = "$expected" ] || fail "the reopened map lost its letters: $dump"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "x11 accents passed"
