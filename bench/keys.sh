#!/usr/bin/env bash
# The real program under a virtual X server, keys and the wheel sent by xdotool as a hand sends
# them, on arranged maps of 1,000, 10,000 and 100,000 topics (or the counts given): for each key
# the program's CPU time (all threads, /proc/PID/task/*/schedstat) from before the key until it
# rests again (still for half a second), the median of a few rounds, at each size with its
# growth per x10. IDEORA_KEYS_BEFORE=<another ideora, or its build folder> runs that program too,
# in turns with this one, and prints it beside. Goals: 16 ms at 10,000 topics, 50 ms at 100,000.
# IDEORA_KEYS=edit sends the edit keys instead: Insert, Enter, Delete, undo and redo on a topic
# inside the map, the first Insert and the first undo after opening each on a line of its own,
# then Tab, Shift+Tab, Ctrl+Down and Ctrl+Up (indent, outdent, move) on a topic not edited yet.
# Runs in the X server of $DISPLAY when set, else under a virtual X server of its own.
# IDEORA_KEYS_MAPS=<folder> takes the maps from there when it holds them (map<topics>.qvid, as
# bench_windowcosts --write-map writes them; the 100,000-topic one takes most of a minute).
# IDEORA_KEYS_ROUNDS=<n> runs n rounds instead of 3: a run of the three sizes with two programs
# takes about an hour on a loaded machine, each key waiting for half a second of rest.
# Usage: bench/keys.sh [build folder, default build/test] [topics...]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"
shift || true
sizes=("$@")
# A build folder names its program; anything else that is not a program would measure nothing.
if [ -n "${IDEORA_KEYS_BEFORE:-}" ]; then
  [ -d "$IDEORA_KEYS_BEFORE" ] && IDEORA_KEYS_BEFORE="$IDEORA_KEYS_BEFORE/shell/ideora"
  if [ ! -x "$IDEORA_KEYS_BEFORE" ]; then
    echo "keys.sh: IDEORA_KEYS_BEFORE names no program: $IDEORA_KEYS_BEFORE" >&2
    exit 2
  fi
  export IDEORA_KEYS_BEFORE
fi
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
if [ "${IDEORA_KEYS_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for n in "${sizes[@]}"; do
    if [ -f "${IDEORA_KEYS_MAPS:-/nonexistent}/map$n.qvid" ]; then
      ln -s "$(realpath "$IDEORA_KEYS_MAPS/map$n.qvid")" "$work/map$n.qvid"
      continue
    fi
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
      "$build/bench/bench_windowcosts" --write-map "$work/map$n.qvid" "$n" >/dev/null 2>&1
  done
  if [ -n "${DISPLAY:-}" ]; then
    IDEORA_KEYS_INNER=1 WORK="$work" "$0" "$build" "${sizes[@]}"
  else
    IDEORA_KEYS_INNER=1 WORK="$work" tests/shell/xvfb.sh "-screen 0 1280x800x24" "$0" "$build" "${sizes[@]}"
  fi
  exit
fi
export IDEORA_NO_STARTUP_SCREEN=1
unset QT_QPA_PLATFORM
rounds=${IDEORA_KEYS_ROUNDS:-3}
programs=("$build/shell/ideora")
[ -n "${IDEORA_KEYS_BEFORE:-}" ] && programs+=("$IDEORA_KEYS_BEFORE")
# Each key: a name and the xdotool words that send it. The selection starts on the central topic,
# goes down and up, then right to the map's edge, along the leaves there and back left; then the
# wheel scrolls and zooms, and the text of the topic is edited in place and left unchanged (the
# caret blinks while the editor is open, so each edit is left in the same step).
keys=("Up (central topic)|key Up" "Down|key Down" "Right|key Right" "Right|key Right"
  "Right|key Right" "Right (to the edge)|key Right" "Right (at the edge)|key Right"
  "Up (a leaf at the edge)|key Up" "Down (a leaf at the edge)|key Down" "Left (from a leaf)|key Left"
  "Page Down|key Next" "Page Up|key Prior" "Ctrl+End|key ctrl+End" "Ctrl+Home|key ctrl+Home"
  "wheel down|click 5" "wheel up|click 4" "Ctrl+wheel (zoom in)|keydown ctrl click 4 keyup ctrl"
  "Ctrl+wheel (zoom out)|keydown ctrl click 5 keyup ctrl"
  "F2, Escape (an edit, left)|key F2 Escape" "a, Escape (typed, left)|key a Escape")
# Two steps right of the central topic stands a topic with a subtree of its own: every edit
# there moves topics aside at each level above it.
if [ "${IDEORA_KEYS:-}" = edit ]; then
  keys=("Right|key Right" "Right|key Right" "Insert (first)|key Insert" "Insert|key Insert"
    "Enter|key Return" "Enter|key Return" "Delete|key Delete" "Ctrl+Z (first undo)|key ctrl+z"
    "Ctrl+Y|key ctrl+y" "Ctrl+Z|key ctrl+z" "Up|key Up" "Insert|key Insert" "Delete|key Delete"
    "Enter|key Return" "Ctrl+Z|key ctrl+z" "Ctrl+Z|key ctrl+z" "Down|key Down" "Down|key Down"
    "Tab (indent)|key Tab" "Shift+Tab (outdent)|key shift+Tab" "Ctrl+Down (move)|key ctrl+Down"
    "Ctrl+Up (move)|key ctrl+Up")
fi

# A thread that ends between the listing and the read is left out (the program starts and
# ends threads as it opens a map) rather than ending the run.
cpu_ns() { { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
rest() {  # until the process's CPU time stands still for half a second
  local last now still=0
  last=$(cpu_ns "$1")
  while [ $still -lt 25 ]; do
    sleep 0.02
    now=$(cpu_ns "$1")
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0 last=$now; fi
  done
}

# One run of one program on one map: a line "name<TAB>ms" per key.
run() {
  local program=$1 map=$2 home pid win entry name words before
  home=$(mktemp -d "$WORK/home.XXXX")
  mkdir -p "$home/run" && chmod 700 "$home/run"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
    "$program" "$map" >"$home/log" 2>&1 &
  pid=$!
  for _ in $(seq 1 1200); do
    win=$(xdotool search --onlyvisible --name "$(basename "$map")" 2>/dev/null | head -1) || true
    [ -n "$win" ] && break
    sleep 0.1
  done
  rest "$pid"
  xdotool windowfocus --sync "$win"
  # The central topic stands in the middle of the map's pane of a 1024 x 720 main window.
  xdotool mousemove 473 419 && sleep 0.3 && xdotool click 1 && sleep 0.3
  rest "$pid"
  for entry in "${keys[@]}"; do
    name=${entry%%|*}
    read -ra words <<<"${entry#*|}"
    before=$(cpu_ns "$pid")
    xdotool "${words[@]}"
    rest "$pid"
    printf '%s\t%s\n' "$name" "$(echo "($(cpu_ns "$pid") - $before) / 1000000" | bc -l)"
  done
  [ -n "${IDEORA_KEYS_SHOT:-}" ] && import -window root "$IDEORA_KEYS_SHOT-$(basename "$map").png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
}

results="$WORK/results"
: >"$results"
for n in "${sizes[@]}"; do
  for ((r = 0; r < rounds; r++)); do
    for p in "${!programs[@]}"; do
      run "${programs[$p]}" "$WORK/map$n.qvid" | awk -v n="$n" -v p="$p" -F'\t' \
        '{ printf "%s\t%s\t%d\t%s\t%s\n", p, n, NR, $1, $2 }' >>"$results"
    done
  done
done
# The median of the rounds for each program, key and size; the growth per x10; goals missed.
sizes_list="${sizes[*]}"
sort -t$'\t' -k1,1n -k3,3n -k2,2n -k5,5g "$results" | awk -F'\t' -v sizes="$sizes_list" \
  -v before="${IDEORA_KEYS_BEFORE:-}" '
  { k = $1 SUBSEP $3 SUBSEP $2; v[k, ++c[k]] = $5; name[$3] = $4; if ($3 > last) last = $3 }
  END {
    ns = split(sizes, sz, " ")
    printf "%-3s %-30s", "", "key: CPU to rest, ms"
    for (i = 1; i <= ns; i++) printf "%10d", sz[i]
    printf "   growth per x10\n"
    for (key = 1; key <= last; key++) for (p = 0; p <= (before != "" ? 1 : 0); p++) {
      printf "%-3s %-30s", p ? "bf" : "", name[key]
      line = ""
      for (i = 1; i <= ns; i++) {
        k = p SUBSEP key SUBSEP sz[i]
        m[i] = c[k] ? v[k, int((c[k] + 1) / 2)] : -1
        printf "%10.1f", m[i]
        goal = sz[i] == 10000 ? 16 : (sz[i] == 100000 ? 50 : 0)
        if (goal && m[i] > goal) line = line " " sz[i] ": over " goal
      }
      for (i = 2; i <= ns; i++)
        if (sz[i] == 10 * sz[i - 1] && m[i - 1] > 0.05) printf "  x%.1f", m[i] / m[i - 1]
      if (line != "") printf "   goal missed at%s", line
      printf "\n"
    }
  }'
