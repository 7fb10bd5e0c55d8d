#!/usr/bin/env bash
# The real program under a virtual X server with a map of 100,000 topics (or the count given) on
# its command line: seconds from the start to a shown window, and to a process at rest (its CPU
# time, from /proc/PID/stat, still for a whole second), with the CPU seconds spent on the way and
# in the ten seconds after. Gives up after the limit (default 300 s) and says so.
# Usage: bench/idle.sh [topics, default 100000] [build folder, default build/test] [limit s]
set -euo pipefail
cd "$(dirname "$0")/.."
topics="${1:-100000}"
build="${2:-build/test}"
limit="${3:-300}"
if [ "${IDEORA_IDLE_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    "$build/bench/bench_shell" --write-map "$work/large.qvid" "$topics"
  IDEORA_IDLE_INNER=1 WORK="$work" exec tests/shell/xvfb.sh "-screen 0 1280x800x24" "$0" "$@"
fi
export HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
ticks=$(getconf CLK_TCK)
cpu() {  # CPU ticks (user + system) of the process
  awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo -1
}
now() { date +%s.%N; }
start=$(now)
"$build/shell/ideora" "$WORK/large.qvid" >"$WORK/log" 2>&1 &
pid=$!
shown=""
last=$(cpu "$pid")
still_since=""
rested=""
while :; do
  sleep 0.1
  t=$(now)
  [ -d "/proc/$pid" ] || { echo "the program ended"; cat "$WORK/log"; exit 1; }
  if [ -z "$shown" ] && xdotool search --onlyvisible --name "large.qvid" >/dev/null 2>&1; then
    shown=$t
  fi
  c=$(cpu "$pid")
  if [ "$c" != "$last" ]; then
    last=$c
    still_since=""
  elif [ -n "$shown" ]; then
    [ -n "$still_since" ] || still_since=$t
    if [ "$(echo "$t - $still_since >= 1.0" | bc)" = 1 ]; then
      rested=$still_since
      break
    fi
  fi
  if [ "$(echo "$t - $start > $limit" | bc)" = 1 ]; then break; fi
done
cpu_at_rest=$(cpu "$pid")
sleep 10
cpu_after=$(cpu "$pid")
import -window root "$WORK/idle.png" 2>/dev/null && cp "$WORK/idle.png" "${IDEORA_IDLE_SHOT:-/dev/null}" || true
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
printf '%s topics: shown after %s s\n' "$topics" \
  "$( [ -n "$shown" ] && echo "$shown - $start" | bc || echo never)"
if [ -n "$rested" ]; then
  printf 'at rest after %.2f s (CPU %.2f s on the way)\n' "$(echo "$rested - $start" | bc)" \
    "$(echo "$cpu_at_rest / $ticks" | bc -l)"
else
  printf 'not at rest after %s s (CPU %.2f s so far)\n' "$limit" \
    "$(echo "$cpu_at_rest / $ticks" | bc -l)"
fi
printf 'CPU in the 10 s after: %.2f s\n' "$(echo "($cpu_after - $cpu_at_rest) / $ticks" | bc -l)"
