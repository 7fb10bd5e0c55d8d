/*
 * Frees a shared life record with its last count, its memory coming from the small pools.
 */
#include "framework/core/CSXAlive.h"

#include "framework/core/CSXSmallPool.h"

void CSXAliveToken::Life::Release() {
  const uint32_t before = bits.fetch_sub(1, std::memory_order_acq_rel);
  if ((before & kCount) != 1) return;
  if ((before & kNaming) != 0) {
    // Life has no virtual destructor, so the cast gives operator delete the right size and thus
    // the right pool.
    delete static_cast<NamingLife*>(this);
  } else {
    delete this;
  }
}

void* CSXAliveToken::Life::operator new(size_t size) {
  return SXSmallAllocate(size);
}

void CSXAliveToken::Life::operator delete(void* block, size_t size) {
  SXSmallFree(block, size);
}
