# Sourced by the launch benchmarks: the real program timed from its start to a shown window and
# to rest under the virtual X server they run in, with a home of its own under $WORK.
export HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
export IDEORA_NO_STARTUP_SCREEN=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
ticks=$(getconf CLK_TCK)

cpu() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }
# The CPU time of all the process's threads in nanoseconds, finer than the ticks above.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

# Window name to wait for, then the command that starts the program. Prints the seconds to a
# shown window and to rest (the CPU time still for a second; given up after two minutes), the
# CPU seconds to rest, the peak memory in MB, the CPU milliseconds spent after the window
# showed (what keeps the program from resting once it is seen) and the main thread's CPU seconds
# to the shown window (on a busy machine the wall times wander; this does much less).
launch_to_rest() {
  local name="$1" start shown last now ticked used pid rss shown_ns after main_ns
  shift
  start=$(date +%s.%N)
  # The program's messages go to $LAUNCH_LOG when it is set.
  "$@" >/dev/null 2>"${LAUNCH_LOG:-/dev/null}" &
  pid=$!
  # A program that ends before it shows a window is reported, not waited for.
  until xdotool search --onlyvisible --name "$name" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null || (($(echo "$(date +%s.%N) - $start > 120" | bc))); then
      wait "$pid" 2>/dev/null
      echo "failed: no window (exit $?)"
      return
    fi
    sleep 0.02
  done
  shown=$(date +%s.%N)
  shown_ns=$(cpu_ns "$pid")
  main_ns=$(awk '{print $1}' "/proc/$pid/task/$pid/schedstat" 2>/dev/null || echo 0)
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
  rss=$(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null || echo 0)
  after=$(echo "($(cpu_ns "$pid") - $shown_ns) / 1000000" | bc -l)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$(echo "$shown - $start" | bc) $(echo "$ticked - $start" | bc)" \
    "$(echo "$last / $ticks" | bc -l) $rss $after $(echo "$main_ns / 1000000000" | bc -l)"
}
