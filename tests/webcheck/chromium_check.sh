#!/usr/bin/env bash
# The web exports in a real browser: a three-page map with hostile texts and links is exported
# (web_export_fixture), every page is opened in headless Chromium, where no script may run and
# every image-map area must sit on a topic drawn in its picture and answer a click at its
# centre; then the map's frameset, a picture page and the outline are pictured for a person to
# look at. Usage: chromium_check.sh <web_export_fixture> <program folder> <work folder>
set -euo pipefail
fixture="$1"
program="$2"
work="$3"
chromium=$(command -v chromium || command -v chromium-browser) || {
  echo "chromium is not installed (apt-get install chromium)" >&2
  exit 1
}
rm -rf "$work" && mkdir -p "$work/profile"
QT_QPA_PLATFORM=offscreen "$fixture" "$work" "$program" | tr -d '\r' >"$work/files.txt"

# Every page the exports wrote, relative to the work folder.
pages=$(grep -E '\.html$' "$work/files.txt" | sed "s|^$work/||")
pages="$pages"$'\nOutline.html'
list=$(printf '%s\n' "$pages" | python3 -c 'import json,sys,urllib.parse; print(json.dumps([urllib.parse.quote(l.strip()) for l in sys.stdin if l.strip()]))')
sed "s|PAGES|$list|" "$(dirname "$0")/chromium_check.html" >"$work/check.html"

run() {
  timeout 60 "$chromium" --headless --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$work/profile" --allow-file-access-from-files \
    --hide-scrollbars "$@" 2>>"$work/chromium.log"
}
run --virtual-time-budget=3000 --dump-dom "file://$work/check.html" >"$work/check-dom.html"
result=$(grep -o '<div id="result">[^<]*' "$work/check-dom.html" | sed 's/<div id="result">//' || true)
echo "$result"

run --window-size=1280,800 --screenshot="$work/map.png" "file://$work/Plan.html"
second=$(grep -E '\(2\)\.html$' "$work/files.txt" | head -1)
run --window-size=1280,800 --screenshot="$work/map-page2.png" "file://$second"
run --window-size=1280,900 --screenshot="$work/outline.png" "file://$work/Outline.html"
for shot in map.png map-page2.png outline.png; do
  [ -s "$work/$shot" ] || { echo "no picture $shot" >&2; exit 1; }
done
case "$result" in "WEB CHECK OK"*) exit 0 ;; *) exit 1 ;; esac
