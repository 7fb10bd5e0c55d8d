#!/usr/bin/env bash
# The steps of x11_tools.sh, run inside the virtual X server.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/tools.qvid"
registry="$XDG_CONFIG_HOME/ideora/registry"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"
# This test is about the start-up screen, so it is not skipped here.
unset IDEORA_NO_STARTUP_SCREEN

quit() {
  focus "$main"
  key ctrl+q
  for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then xdotool key --clearmodifiers alt+n || true; fi
  for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; fail "Ctrl+Q did not end the program"; fi
}
menu_item() {  # opens a menu by its mnemonic and takes the item `up` steps above its end
  focus "$main"
  key "alt+$1"
  for _ in $(seq 1 "$2"); do key Up; done
  key Return
}

# First run: the start-up screen, in the middle of the 1280 x 800 screen.
"$ideora" >"$work/run1.log" 2>&1 &
pid=$!
screen=$(wait_window "Welcome to Quorvane IDEORA") || fail "the start-up screen did not open"
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
ox=$((640 - 304))
oy=$((400 - 219))
shot startup-screen
# A click on the corner of the new-map spot's square lies outside its ellipse: nothing happens.
click_at $((ox + 156)) $((oy + 100))
[ "$(windows_named "Welcome to Quorvane IDEORA")" -ge 1 ] || fail "a corner click chose a spot"
# The check spot, then the new-map spot: a new map, and no screen at the next start.
click_at $((ox + 414)) $((oy + 417))
xdotool mousemove $((ox + 210)) $((oy + 134))
sleep 0.3
shot startup-hover
click_at $((ox + 210)) $((oy + 134))
wait_gone "Welcome to Quorvane IDEORA" || fail "the new-map spot did not close the screen"

# Tools > Preferences: the View page's Outline; OK writes it at once.
menu_item o 1
prefs=$(wait_window "^Preferences$") || fail "Tools > Preferences opened nothing"
focus "$prefs"
shot preferences-general
key ctrl+Tab
key alt+o   # Default View: Outline
shot preferences-view
key Return
wait_gone "^Preferences$" || fail "OK left the preferences open"
quit
grep -q "DefaultView" "$registry" || fail "the preferences were not stored: $(cat "$registry")"

# Second run: the check spot stored action 1, so a map comes without the screen, and the sheet
# shows the stored view. The splash shows while the program starts, above the main window and
# without the focus, and goes by itself.
"$ideora" >"$work/run2.log" 2>&1 &
pid=$!
splash=$(wait_window "Ideora splash") || fail "no splash at start-up"
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open again"
shot splash-at-startup
[ "$(xdotool getwindowfocus 2>/dev/null || echo none)" != "$splash" ] || fail "the splash took the focus"
wait_gone "Ideora splash" || fail "the splash did not go by itself"
[ "$(windows_named "Welcome to Quorvane IDEORA")" = 0 ] || fail "the start-up screen came again"
menu_item o 1
prefs=$(wait_window "^Preferences$") || fail "Tools > Preferences opened nothing"
focus "$prefs"
key ctrl+Tab
shot preferences-after-restart
key Escape
wait_gone "^Preferences$" || fail "Esc left the preferences open"

# A topic with two unknown words, checked with F7: both shown, the second changed.
focus "$main"
key ctrl+n   # the central topic comes selected; Ins adds a main topic, typing renames it
sleep 0.5
key Insert
sleep 0.3
xdotool type --delay 40 "Thiss topik"
key Return
sleep 0.3
key F7
spell=$(wait_window "^Spelling$") || fail "F7 opened no Spelling dialog"
focus "$spell"
shot spelling-first-word
key alt+i   # Ignore
shot spelling-second-word
key alt+c   # Change to the first suggestion
sleep 0.5
done_box=$(wait_window "^Spelling$") || fail "no end of the check was told"
shot spelling-complete
key Return
dump=$(save_and_dump)
# The first word was ignored, the second changed to its first suggestion.
grep -q "Thiss " <<<"$dump" || fail "Ignore changed the first word: $dump"
grep -q "topik" <<<"$dump" && fail "Change did not write the suggestion: $dump"

# Tools > Edit User Dictionary: a word added is saved.
menu_item o 2
dic=$(wait_window "^User Dictionary$") || fail "no User Dictionary dialog"
focus "$dic"
xdotool type --delay 40 "zorpel"
key Return
shot user-dictionary
key Escape
wait_gone "^User Dictionary$" || fail "Esc left the user dictionary open"
grep -qx "zorpel" "$XDG_CONFIG_HOME/ideora/user.dic" || fail "user.dic lacks the word"

# Window > Windows: two maps, the first one chosen.
focus "$main"
key ctrl+n
sleep 0.5
before=$(xdotool getwindowname "$main")
menu_item w 1
list=$(wait_window "^Windows$") || fail "Window > Windows opened nothing"
focus "$list"
shot window-list
key Home
key Return
wait_gone "^Windows$" || fail "OK left the window list open"
sleep 0.5
after=$(xdotool getwindowname "$main")
[ "$before" != "$after" ] || fail "the chosen window did not come forward: $after"
shot window-chosen

# Help > About.
menu_item h 1
about=$(wait_window "About Quorvane IDEORA") || fail "Help > About opened nothing"
sleep 0.5
shot about
# A click on the emblem shows the splash until the next press, which only closes it.
eval "$(xdotool getwindowgeometry --shell "$about")"
click_at $((X + 224)) $((Y + 26))
wait_window "Ideora splash" >/dev/null || fail "the about box's emblem showed no splash"
shot about-splash
click_at $((X + 224)) $((Y + 26))
wait_gone "Ideora splash" || fail "a click left the about box's splash open"
[ "$(windows_named "About Quorvane IDEORA")" -ge 1 ] || fail "the click closed the about box"
focus "$about"
key Return
wait_gone "About Quorvane IDEORA" || fail "OK left the about box open"

quit
echo "x11 tools passed"
