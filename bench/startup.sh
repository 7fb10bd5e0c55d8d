#!/usr/bin/env bash
# Wall-clock time of the real program from its start to a shown main window and to rest (the
# process's CPU time still for a second), with a new map and with an arranged map of 100,000
# topics given on the command line, under a virtual X server; its CPU time to rest and peak
# memory. With several build folders each program is timed in turn on the same map, so a
# change and the program before it are measured side by side in one run.
# Usage: bench/startup.sh [build folder...] (default build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 0 ] && set -- build/test
if [ "${IDEORA_STARTUP_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # Laid out and with its page views, as a map saved by the program is: a map without them
  # shows nothing until it is arranged.
  "$1/bench/bench_windowcosts" --write-map "$work/large.qvid" 100000 >/dev/null 2>&1
  IDEORA_STARTUP_INNER=1 WORK="$work" xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
  exit
fi
export HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
export IDEORA_NO_STARTUP_SCREEN=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }
measure() {  # build folder, label, window name to wait for, then the program's arguments
  local build="$1" label="$2" name="$3"
  shift 3
  local start shown last now ticked used
  start=$(date +%s.%N)
  "$build/shell/ideora" "$@" >/dev/null 2>&1 &
  local pid=$!
  xdotool search --sync --onlyvisible --name "$name" >/dev/null 2>&1 || true
  shown=$(date +%s.%N)
  # At rest once the CPU time has not moved for a second (given up after two minutes).
  last=$(cpu "$pid")
  ticked=$(date +%s.%N)
  while :; do
    sleep 0.02
    now=$(date +%s.%N)
    used=$(cpu "$pid")
    if [ "$used" != "$last" ]; then
      last=$used
      ticked=$now
    fi
    if (($(echo "$now - $ticked > 1 || $now - $start > 120" | bc))); then break; fi
  done
  local rss
  rss=$(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%-28s %-20s %6.2f s to a shown window, %6.2f s to rest, %6.2f s CPU, peak RSS %s MB\n' \
    "$build" "$label" "$(echo "$shown - $start" | bc)" "$(echo "$ticked - $start" | bc)" \
    "$(echo "$last / $ticks" | bc -l)" "$rss"
}
for build in "$@"; do
  measure "$build" "new map" "Quorvane IDEORA 5"
  # With a file, the window title names it.
  measure "$build" "100,000-topic map" "large.qvid" "$WORK/large.qvid"
done
