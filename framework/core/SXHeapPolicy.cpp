#include "framework/core/SXHeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SX_HEAP_OF_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define SX_HEAP_OF_SANITIZER 1
#endif
#endif
#ifndef SX_HEAP_OF_SANITIZER
#define SX_HEAP_OF_SANITIZER 0
#endif

namespace {

bool Apply() {
#if defined(__GLIBC__) && !SX_HEAP_OF_SANITIZER
  // Either setting alone turns off the library's own adjustment of the other, so both are set.
  const bool kept = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kSXKeptFreeHeap)) == 1;
  const bool served = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kSXLargestHeapBlock)) == 1;
  return kept && served;
#else
  return false;
#endif
}

}  // namespace

bool SXKeepFreedHeap() {
  static const bool applied = Apply();
  return applied;
}
