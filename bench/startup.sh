#!/usr/bin/env bash
# Wall-clock time of the real program from its start to a shown main window, with a new map and
# with a map of 100,000 topics given on the command line, under a virtual X server; and its peak
# memory for the large map. Usage: bench/startup.sh [build folder, default build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"
if [ "${IDEORA_STARTUP_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$build/bench/bench_shell" --write-map "$work/large.qvid" 100000
  IDEORA_STARTUP_INNER=1 WORK="$work" exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build"
fi
export HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
measure() {  # label, window name to wait for, then the program's arguments
  local label="$1" name="$2"
  shift 2
  local start end child
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$WORK/rss" "$build/shell/ideora" "$@" >/dev/null 2>&1 &
  local pid=$!
  xdotool search --sync --onlyvisible --name "$name" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  sleep 0.5
  child=$(pgrep -P "$pid" || true)
  [ -n "$child" ] && kill "$child" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%-20s %6.3f s to a shown window, peak RSS %s MB\n' "$label" \
    "$(echo "$end - $start" | bc)" "$(( $(tail -1 "$WORK/rss" 2>/dev/null || echo 0) / 1024 ))"
}
measure "new map" "Quorvane IDEORA 5"
# With a file, the window title names it.
measure "100,000-topic map" "large.qvid" "$WORK/large.qvid"
