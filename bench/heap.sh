#!/usr/bin/env bash
# The heap the program opens a 100,000-topic map with, side by side in one run under a virtual X
# server: as built (mimalloc on large pages where it is linked in, else the C library's restarted
# with large heap pages and warmed on a second thread), as built on small pages, and the
# allocators Debian packages (mimalloc, jemalloc) preloaded in front of it. Prints the time to a
# shown window, to rest, the CPU time and the peak memory of each, best of `rounds`.
# Usage: bench/heap.sh [build folder, default build/test] [rounds, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"
rounds="${2:-3}"
if [ "${IDEORA_HEAP_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$build/bench/bench_windowcosts" --write-map "$work/large.qvid" 100000 >/dev/null 2>&1
  IDEORA_HEAP_INNER=1 WORK="$work" tests/shell/xvfb.sh "-screen 0 1280x800x24" "$0" "$build" "$rounds"
  exit
fi
source bench/launch_lib.sh
lib=/usr/lib/x86_64-linux-gnu
once() {  # environment settings for the program; prints shown, rest, CPU seconds and peak MB
  launch_to_rest "large.qvid" env "$@" "$build/shell/ideora" "$WORK/large.qvid"
}
# Each round runs every heap once, so that a machine whose load changes meets all of them alike;
# the best round of each is kept.
labels=("as built" "as built, small heap pages")
settings=("IDEORA_HEAP_AS_IS=1" "IDEORA_SMALL_HEAP_PAGES=1")
linked_mimalloc=$(ldd "$build/shell/ideora" | grep -c libmimalloc || true)
for allocator in mimalloc jemalloc; do
  if [ "$allocator" = jemalloc ] && [ "$linked_mimalloc" != 0 ]; then
    # jemalloc has no reallocarray: the libraries would take those blocks from the linked
    # mimalloc and give them back to jemalloc, which crashes.
    echo "jemalloc: not measured, the program links mimalloc"
  elif [ -e "$lib/lib$allocator.so.2" ]; then
    labels+=("$allocator (Debian) preloaded, no restart")
    settings+=("IDEORA_SMALL_HEAP_PAGES=1 LD_PRELOAD=$lib/lib$allocator.so.2")
    if [ "$allocator" = mimalloc ]; then
      labels+=("mimalloc preloaded, large pages")
      settings+=("IDEORA_SMALL_HEAP_PAGES=1 LD_PRELOAD=$lib/libmimalloc.so.2 MIMALLOC_LARGE_OS_PAGES=1")
    fi
  else
    echo "$allocator: not installed (apt-get install lib$allocator-dev)"
  fi
done
best=()
for ((i = 0; i < rounds; ++i)); do
  for k in "${!labels[@]}"; do
    read -ra env_settings <<<"${settings[$k]}"
    r=$(once "${env_settings[@]}")
    if [[ $r == failed* ]]; then
      best[k]=${best[$k]:-$r}
      continue
    fi
    if [ -z "${best[$k]:-}" ] || [[ ${best[$k]} == failed* ]] ||
      (($(echo "$(cut -d' ' -f2 <<<"$r") < $(cut -d' ' -f2 <<<"${best[$k]}")" | bc))); then
      best[k]=$r
    fi
  done
done
for k in "${!labels[@]}"; do
  if [[ ${best[$k]} == failed* ]]; then
    printf '%-44s %s\n' "${labels[$k]}" "${best[$k]}"
    continue
  fi
  read -r shown rest used rss _ <<<"${best[$k]}"
  printf '%-44s %6.2f s shown, %6.2f s to rest, %6.2f s CPU, peak RSS %5s MB\n' "${labels[$k]}" \
    "$shown" "$rest" "$used" "$rss"
done
