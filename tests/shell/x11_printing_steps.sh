#!/usr/bin/env bash
# The steps of x11_printing.sh, run inside the virtual X server.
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
key ctrl+n
key Insert
xdotool type --delay 30 "Right"
key Return
key Return
xdotool type --delay 30 "Left"
key Return
key Escape

# File > Print with the print dialog's PDF printer, into the named file.
print_to() {
  focus "$main"
  key ctrl+p
  dialog=$(wait_window "^Print$") || fail "Ctrl+P did not open the print dialog"
  focus "$dialog"
  shot "print-dialog-$(basename "$1" .pdf)"
  xdotool mousemove 522 357 click --repeat 3 1
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$1"
  sleep 0.3
  key Return
  # On a busy machine the file field's completion list can take that Enter: once more, while the
  # dialog is still there.
  if ! wait_gone "^Print$" && [ "$(windows_named "^Print$")" -ge 1 ]; then
    focus "$dialog"
    key Return
  fi
  wait_gone "^Print$" || fail "the print dialog stayed open"
  for _ in $(seq 1 50); do [ -s "$1" ] && break; sleep 0.1; done
  [ -s "$1" ] || fail "nothing was printed to $1"
}
# "landscape" or "portrait", from the page's size in the PDF file.
orientation() {
  python3 - "$1" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
boxes = re.findall(rb"/MediaBox\s*\[\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*\]", data)
if len(boxes) != 1:
    sys.exit("FAIL: %d pages in %s" % (len(boxes), sys.argv[1]))
x0, y0, x1, y1 = (float(v) for v in boxes[0])
print("landscape" if x1 - x0 > y1 - y0 else "portrait")
PY
}
# File > Print Setup: the orientation radio button, then OK.
print_setup() {
  focus "$main"
  key ctrl+shift+p
  dialog=$(wait_window "Page Setup") || fail "Ctrl+Shift+P did not open Print Setup"
  focus "$dialog"
  click_at 324 "$1"
  shot "print-setup-$2"
  click_at 573 571
  wait_gone "Page Setup" || fail "Print Setup stayed open"
}

# A new map prints landscape.
print_to "$work/first.pdf"
[ "$(orientation "$work/first.pdf")" = landscape ] || fail "a new map did not print landscape"
# Portrait chosen in Print Setup: the next print is portrait, and so is the one after.
print_setup 240 portrait
print_to "$work/portrait.pdf"
[ "$(orientation "$work/portrait.pdf")" = portrait ] || fail "Print Setup's portrait was not used"
print_to "$work/again.pdf"
[ "$(orientation "$work/again.pdf")" = portrait ] || fail "the second print forgot the orientation"
# And back to landscape.
print_setup 266 landscape
print_to "$work/landscape.pdf"
[ "$(orientation "$work/landscape.pdf")" = landscape ] || fail "Print Setup's landscape was not used"

# The print preview shows the map fitted to the landscape page, whole.
focus "$main"
xdotool mousemove 167 38 click 1
preview=$(wait_window "Print Preview") || fail "the print preview did not open"
sleep 1
shot print-preview
xdotool windowclose "$preview" 2>/dev/null || key Escape
kill $pid
wait $pid 2>/dev/null || true
