#!/usr/bin/env bash
# Wall-clock time of the real program from its start to a shown main window and to rest (the
# process's CPU time still for a second), with a new map and with an arranged map of 100,000
# topics given on the command line, under a virtual X server; its CPU time to rest (and the part
# of it spent after the window showed), the CPU time to the shown window of the main thread and of
# the busiest thread (the main thread, which reads the map and makes its first page's look-ups;
# a program before this one made them on a thread of their own, whose CPU the launch trace
# tells), and peak memory. With several build folders each program is timed in turn on the same map, so a
# change and the program before it are measured side by side in one run.
# The program started with IDEORA_LAUNCH_TRACE=1 prints where its launch goes: each step's time
# since the process started and the CPU time of the process and of the thread that marks it.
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
  IDEORA_STARTUP_INNER=1 WORK="$work" tests/shell/xvfb.sh "-screen 0 1280x800x24" "$0" "$@"
  exit
fi
source bench/launch_lib.sh
measure() {  # build folder, label, window name to wait for, then the program's arguments
  local build="$1" label="$2" name="$3" r
  shift 3
  read -ra r <<<"$(LAUNCH_LOG="$WORK/launch.log" launch_to_rest "$name" \
    env IDEORA_LAUNCH_TRACE=1 "$build/shell/ideora" "$@")"
  if [ "${r[0]}" = failed: ]; then
    printf '%-28s %-20s %s\n' "$build" "$label" "${r[*]}"
    return
  fi
  # The thread that made the first page's look-ups marks their end with its own CPU time (the
  # eighth field).
  local busiest
  busiest=$(awk -v main="${r[5]}" '/first page/ { read = $8 }
    END { print (read > main ? read : main) }' "$WORK/launch.log")
  printf '%-28s %-20s %6.2f s to a shown window (busiest thread %5.2f s CPU, main %5.2f s),'\
' %6.2f s to rest, %6.2f s CPU (%4.0f ms after it showed), peak RSS %s MB\n' "$build" "$label" \
    "${r[0]}" "$busiest" "${r[5]}" "${r[1]}" "${r[2]}" "${r[4]}" "${r[3]}"
}
for build in "$@"; do
  measure "$build" "new map" "Quorvane IDEORA 5"
  # With a file, the window title names it.
  measure "$build" "100,000-topic map" "large.qvid" "$WORK/large.qvid"
done
