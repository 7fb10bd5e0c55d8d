#!/usr/bin/env bash
# The program's heap: linked with mimalloc, it starts once (no restart to change the C library's
# settings) and the C library's own blocks come from mimalloc too; with another allocator
# preloaded in front of it, it falls back to the C library's heap and its restart.
# Usage: program_heap.sh <ideora>
set -euo pipefail
program=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
starts() {  # environment settings; prints how many times the program was started
  env "$@" LD_DEBUG=statistics "$program" --version 2>&1 >/dev/null |
    grep -c "total startup time in dynamic loader" || true
}
[ "$(starts)" = 1 ] || fail "the program restarted itself with mimalloc linked"
[ "$(starts IDEORA_SMALL_HEAP_PAGES=1)" = 1 ] || fail "small heap pages restarted the program"
LD_DEBUG=bindings "$program" --version 2>&1 >/dev/null |
  grep -E "binding file [^ ]*libc\.so\.6 .* to [^ ]*libmimalloc\.so[^ ]* .*normal symbol .malloc'" \
    >/dev/null || fail "the C library's malloc is not mimalloc's"
jemalloc=/usr/lib/x86_64-linux-gnu/libjemalloc.so.2
if [ -e "$jemalloc" ]; then
  [ "$(starts LD_PRELOAD=$jemalloc)" = 2 ] ||
    fail "with another allocator in front the C library's heap was not restarted with large pages"
fi
echo "program heap: ok"
