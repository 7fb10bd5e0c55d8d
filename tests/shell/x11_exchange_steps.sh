#!/usr/bin/env bash
# The steps of x11_exchange.sh, run inside the virtual X server. The task list is checked through
# the map it becomes (--dump-topics) and the file it is written to; the other dialogs by their
# windows and pictures.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/tasks.qvid"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

# The File menu opens on a click on its title (with a topic selected the map takes letters as
# text); then the keys walk it.
file_menu() {
  focus "$main"
  xdotool mousemove --window "$main" 35 8 click 1
  sleep 0.5
  for k in "$@"; do key "$k"; done
}
# Types a path into the focused field of a dialog, pictures it and confirms it.
fill_and_confirm() {
  local dialog="$1" path="$2" name="$3"
  focus "$dialog"
  key ctrl+a
  xdotool type --delay 20 "$path"
  sleep 0.3
  shot "$name"
  key Return
}

printf '%s\r\n' "BEGIN:VCALENDAR" "VERSION:2.0" "PRODID:-//test//EN" \
  "BEGIN:VTODO" "UID:a@test" "SUMMARY:Order parts" "DTSTART;VALUE=DATE:20261201" \
  "PERCENT-COMPLETE:40" "END:VTODO" \
  "BEGIN:VTODO" "UID:b@test" "SUMMARY:Paint the hall" "DUE;VALUE=DATE:20261224" "END:VTODO" \
  "END:VCALENDAR" >"$work/tasks.ics"

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"
key ctrl+n

# File > Import > Task List: the file's two tasks become a new map's sub-topics.
file_menu i
shot import-menu
key Return
dialog=$(wait_window "Import Task List") || fail "the import dialog did not open"
fill_and_confirm "$dialog" "$work/tasks.ics" import-dialog
sleep 1
shot imported
dump=$(save_and_dump)
echo "$dump" | grep -q "Task List from tasks.ics at" || fail "no task list map: $dump"
echo "$dump" | grep -q "Order parts" || fail "the first task is missing: $dump"
echo "$dump" | grep -q "Paint the hall" || fail "the second task is missing: $dump"

# File > Export > Task List: the map's tasks go to a new calendar file.
file_menu e Down Down Down Down Down
shot export-menu
key Return
dialog=$(wait_window "Export Task List") || fail "the export dialog did not open"
fill_and_confirm "$dialog" "$work/out.ics" export-dialog
told=$(wait_window "Export Task List") || fail "the export said nothing"
shot exported
focus "$told"
key Return
grep -q "SUMMARY:Order parts" "$work/out.ics" || fail "out.ics lacks the first task"
grep -q "SUMMARY:Paint the hall" "$work/out.ics" || fail "out.ics lacks the second task"

# File > Export > Web Page > Map View, then Upload... in the result: the FTP client opens for
# the site.
file_menu e Right
key Return
dialog=$(wait_window "Save As Web Pages .Map.") || fail "the web export options did not open"
fill_and_confirm "$dialog" "$work/site/Plan" web-options
result=$(wait_window "Save as Web Page Result") || fail "no web export result"
focus "$result"
key alt+u
upload=$(wait_window "Save to FTP Server") || fail "Upload... opened no FTP dialog"
shot upload
focus "$upload"
key Escape
wait_gone "Save to FTP Server" || fail "the FTP dialog did not close"
focus "$result"
key Return

# File > Export to iPod > Outline: the notes dialog with the folder to write to.
file_menu e Left Down Right Down
key Return
dialog=$(wait_window "Export Outline to iPod") || fail "the player notes dialog did not open"
shot ipod
focus "$dialog"
key Escape

# File > Export to iPod > Map: the pictures' format, size and folder.
file_menu e Left Down Right
key Return
dialog=$(wait_window "Export map to iPod") || fail "the player pictures dialog did not open"
shot ipod-map
focus "$dialog"
key Escape

# File > Open from FTP Server.
file_menu f
dialog=$(wait_window "Open from FTP Server") || fail "the FTP client did not open"
shot ftp-open
focus "$dialog"
key Escape

kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "exchange session passed"
