#!/usr/bin/env bash
# Opening a map of 100,000 topics (or the count given) the way the program does, in a process of
# its own: seconds to an opened document with its page views, and the peak memory of that
# process. Usage: bench/openmap.sh [topics, default 100000] [build folder, default build/test]
# IDEORA_HEAP_PER_PHASE=1 adds each phase's heap change (counting the heap slows the open).
set -euo pipefail
cd "$(dirname "$0")/.."
topics="${1:-100000}"
build="${2:-build/test}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"
"$build/bench/bench_openmap" --write-map "$work/map.qvid" "$topics"
printf '%s topics, file %s MB\n' "$topics" "$(( $(stat -c %s "$work/map.qvid") / 1048576 ))"
"$build/bench/bench_openmap" --open "$work/map.qvid" ${IDEORA_HEAP_PER_PHASE:+--heap-per-phase}
