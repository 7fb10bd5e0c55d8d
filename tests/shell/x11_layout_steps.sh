#!/usr/bin/env bash
# The steps of x11_layout.sh, run inside the virtual X server. Each step is checked through the
# boxes of the topics the saved map holds (--dump-boxes) and pictured.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/grown.qvid"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"

# Names any two sub-topics of the same parent whose boxes overlap (none: nothing).
overlaps() {
  "$ideora" --dump-boxes "$map" 2>&1 | awk -F' [|] ' '
    { match($1, /^ */); depth = RLENGTH; name = substr($1, depth + 1)
      split($2, b, " "); parent[depth] = NR
      n++; dep[n] = depth; up[n] = parent[depth - 2]; nm[n] = name
      top[n] = b[2]; bottom[n] = b[2] + b[4]; left[n] = b[1]; right[n] = b[1] + b[3] }
    END { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
            if (dep[i] > 2 && dep[i] == dep[j] && up[i] == up[j] &&
                top[i] < bottom[j] && top[j] < bottom[i] && left[i] < right[j] && left[j] < right[i])
              print nm[i] " / " nm[j] }'
}
height_of() { "$ideora" --dump-boxes "$map" 2>&1 | awk -F' [|] ' -v n="$1" '$1 ~ n { split($2, b, " "); print b[4]; exit }'; }

# A main topic with three sub-topics, the last one selected.
key ctrl+n
key Insert
key Insert
key Return
key Return
shot three-subtopics
dump=$(save_and_dump)
[ "$(echo "$dump" | grep -c Subtopic)" = 3 ] || fail "three sub-topics expected: $dump"
[ -z "$(overlaps)" ] || fail "overlapping before any growth: $(overlaps)"
before=$(height_of "Subtopic")

# Up twice selects the first sub-topic; the typed text runs over five lines (Shift+Enter breaks
# a line) and Enter stores it: the two below move down out of its way.
key Up
key Up
xdotool type --delay 20 "A long text"
for line in "that the user" "types into" "the first" "sub-topic"; do
  key shift+Return
  xdotool type --delay 20 "$line"
done
key Return
sleep 0.5
shot long-text
save_and_dump >/dev/null
grown=$(height_of "A long text")
awk -v a="$grown" -v b="$before" 'BEGIN { exit !(a > b + 40) }' ||
  fail "the typed text did not make the topic taller ($before to $grown)"
[ -z "$(overlaps)" ] || fail "a long text left topics overlapping: $(overlaps)"

# The next sub-topic gets a much larger font, typed into the format bar's size box (at the top
# left of the main window, which has no window manager to move it): again nothing overlaps.
key Down
height=$(height_of "Subtopic")
click_at 180 77
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "36"
key Return
sleep 0.5
shot larger-font
save_and_dump >/dev/null
large=$("$ideora" --dump-boxes "$map" 2>&1 | awk -F' [|] ' '$1 ~ /Subtopic/ { split($2, b, " "); if (b[4] > h) h = b[4] } END { print h }')
awk -v a="$large" -v b="$height" 'BEGIN { exit !(a > b + 20) }' ||
  fail "the larger font did not make the topic taller ($height to $large)"
[ -z "$(overlaps)" ] || fail "a larger font left topics overlapping: $(overlaps)"

# Undo twice, straight away (Enter in the size box gave the keys back to the map): the font,
# then the text; the sub-topics are as small as before and stand apart.
key ctrl+z
key ctrl+z
shot undone
dump=$(save_and_dump)
[ "$(echo "$dump" | grep -c "Subtopic")" = 3 ] || fail "undo did not bring the first text back: $dump"
[ "$("$ideora" --dump-boxes "$map" 2>&1 | awk -F' [|] ' '$1 ~ /Subtopic/ { split($2, b, " "); if (b[4] > h) h = b[4] } END { print h }')" = "$before" ] ||
  fail "undo left a sub-topic taller than before"
[ -z "$(overlaps)" ] || fail "undo left topics overlapping: $(overlaps)"

# A save that fails says why, with the system's words, and leaves the map unsaved.
key ctrl+n
key Insert
key ctrl+s
dialog=$(wait_window "Save As") || fail "Ctrl+S did not ask for a name"
focus "$dialog"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "/sys/kernel/not-a-map.qvid"
sleep 0.3
focus "$dialog"
xdotool key --clearmodifiers Return
sleep 1.5
shot failed-save
[ -e /sys/kernel/not-a-map.qvid ] && fail "a map was written under /sys"
key Return   # the message's OK
case "$(xdotool getwindowname "$main")" in
  *"*]"*) ;;
  *) fail "the map that was not saved is shown as saved: $(xdotool getwindowname "$main")" ;;
esac

# The map that could not be saved is left unsaved: the program ends without it.
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "x11 layout passed"
