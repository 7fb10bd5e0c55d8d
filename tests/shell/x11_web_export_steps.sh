#!/usr/bin/env bash
# The steps of x11_web_export.sh, run inside the virtual X server.
set -euo pipefail
ideora="$1"
work="$2"
site="$work/site"

wait_window() {  # waits for a window whose name matches, answers its id
  # 30 s: a sanitizer build starting on a loaded two-core machine can take more than 10 s.
  for _ in $(seq 1 300); do
    if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window named '$1'" >&2
  return 1
}
focus() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  sleep 0.3
}
fail() {
  echo "FAIL: $*" >&2
  import -window root "$work/failure.png" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  exit 1
}
keys() {
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.3
  done
}
# File > Export > Web Page, then the entry (Down moves to Outline View...). The File menu is
# opened by a click on its title: with a topic selected the map takes typed letters as text.
export_web() {
  focus "$main"
  xdotool mousemove --window "$main" 35 8 click 1
  sleep 0.5
  keys e Right "$@"
  import -window root "$work/menu-$#.png"
  keys Return
}
# The options dialog: the path is typed into its focused field, then OK; the result dialog
# that follows is pictured and closed.
run_export() {
  local title="$1" path="$2" shot="$3"
  dialog=$(wait_window "$title") || fail "the dialog '$title' did not open"
  focus "$dialog"
  keys ctrl+a
  xdotool type --delay 20 "$path"
  sleep 0.3
  import -window root "$work/$shot-options.png"
  keys Return
  result=$(wait_window "Save as Web Page Result") || fail "no result after '$title'"
  sleep 0.5
  import -window root "$work/$shot-result.png"
  focus "$result"
  keys Return
  sleep 0.5
}

"$ideora" >"$work/run.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
focus "$main"
keys ctrl+n
# Two main topics and a sub-topic, one renamed.
keys Insert Return Insert F2
xdotool type --delay 40 "Budget"
keys Return

export_web
run_export "Save As Web Pages .Map." "$site/Plan" map
for f in Plan.html Plan/IXLogo.gif; do
  [ -f "$site/$f" ] || fail "the map export did not write $f"
done
ls "$site/Plan/"*-pic.html >/dev/null || fail "no picture page"
ls "$site/Plan/"*.png >/dev/null || fail "no picture"

export_web Down
run_export "Save as Web Pages .Outline." "$site/Outline" outline
[ -f "$site/Outline.html" ] || fail "the outline export did not write Outline.html"
grep -q "Budget" "$site/Outline.html" || fail "the outline page lacks the renamed topic"
grep -q "CHARSET=UTF-8" "$site/Outline.html" || fail "the outline page does not say UTF-8"

kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "web export session passed"
