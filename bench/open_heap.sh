#!/usr/bin/env bash
# The real program opening large files under a virtual X server, where the heap's page faults
# show: each file named on the command line (the launch), then handed to a program already
# running with no map (as File > Open reads it). Prints, per build folder and file in turn, so
# that a change and the program before it are measured side by side in one run: for the launch
# the seconds to the shown window and the main thread's CPU seconds to it; for the open in the
# running program the seconds from the hand-over to the file's window and the main thread's CPU
# seconds meanwhile; and the peak memory of each.
# Usage: bench/open_heap.sh [-r rounds] build folder... -- file...
#   e.g. bench/open_heap.sh ../base/build/test build/test -- big.opml big.txt map100k.mmap
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${IDEORA_OPEN_HEAP_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  IDEORA_OPEN_HEAP_INNER=1 WORK="$work" tests/shell/xvfb.sh "-screen 0 1280x800x24" "$0" "$@"
  exit
fi
source bench/launch_lib.sh
rounds=3
if [ "${1:-}" = -r ]; then
  rounds=$2
  shift 2
fi
builds=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  builds+=("$1")
  shift
done
[ $# -gt 0 ] && shift
if [ ${#builds[@]} -eq 0 ] || [ $# -eq 0 ]; then
  echo "usage: bench/open_heap.sh [-r rounds] build... -- file..." >&2
  exit 2
fi
main_cpu() { awk '{ printf "%.2f", $1 / 1e9 }' "/proc/$1/task/$1/schedstat"; }
peak() { awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$1/status"; }
wait_window() {  # name, pid
  until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.02
  done
}
stop() {
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
for file in "$@"; do
  file=$(realpath "$file")
  # The window's title names the file without its extension.
  name=$(basename "$file")
  name=${name%.*}
  for round in $(seq 1 "$rounds"); do
    for build in "${builds[@]}"; do
      program="$build/shell/ideora"
      rm -rf "$XDG_CONFIG_HOME"
      start=$(date +%s.%N)
      "$program" "$file" >/dev/null 2>&1 &
      pid=$!
      if ! wait_window "$name" "$pid"; then
        echo "$build $name: no window"
        continue
      fi
      shown=$(echo "$(date +%s.%N) - $start" | bc)
      cpu=$(main_cpu "$pid")
      sleep 1
      printf '%-28s %-16s r%d launch: %6.2f s to the window, main thread %5.2f s CPU, peak %4d MB\n' \
        "$build" "$(basename "$file")" "$round" "$shown" "$cpu" "$(peak "$pid")"
      stop "$pid"

      rm -rf "$XDG_CONFIG_HOME"
      "$program" >/dev/null 2>&1 &
      pid=$!
      wait_window "Quorvane IDEORA 5" "$pid" || continue
      sleep 1
      before=$(main_cpu "$pid")
      start=$(date +%s.%N)
      # A second copy hands the file over and ends.
      "$program" "$file" >/dev/null 2>&1 || true
      if ! wait_window "$name" "$pid"; then
        echo "$build $name: not opened in the running program"
        continue
      fi
      opened=$(echo "$(date +%s.%N) - $start" | bc)
      cpu=$(echo "$(main_cpu "$pid") - $before" | bc)
      sleep 1
      printf '%-28s %-16s r%d running: %5.2f s to the window, main thread %5.2f s CPU, peak %4d MB\n' \
        "$build" "$(basename "$file")" "$round" "$opened" "$cpu" "$(peak "$pid")"
      stop "$pid"
    done
  done
done
