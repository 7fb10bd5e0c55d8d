#pragma once
// TSXCountedBlock<T>: values T in one heap block with the count of the holders that share it,
// for fields that copies share until one of them writes (the fields of snapshots, of drawings).
// Blocks come from the small pools: malloc would add a header and round up each of the several
// blocks a large map holds per topic. The count is plain: whatever shares a block (snapshots,
// drawings) is used on one thread.

#include <cstddef>
#include <cstdint>

#include "framework/core/CSXSmallPool.h"

template <class T>
class TSXCountedBlock final : public T {
  static_assert(alignof(T) <= 8, "pool blocks are 8-byte aligned");

 public:
  // A new block has one holder, its maker.
  TSXCountedBlock() = default;
  explicit TSXCountedBlock(const T& values) : T(values) {}
  TSXCountedBlock(const TSXCountedBlock&) = delete;
  TSXCountedBlock& operator=(const TSXCountedBlock&) = delete;

  // The block for one more holder.
  TSXCountedBlock* Share() {
    ++holders_;
    return this;
  }
  bool IsShared() const { return holders_ > 1; }
  // A block its caller alone holds, with the values of `block` (which the caller held): the
  // block itself when no one else holds it, otherwise a copy, and the caller's share of `block`
  // is let go.
  static TSXCountedBlock* Unshare(TSXCountedBlock* block) {
    if (!block->IsShared()) return block;
    auto* copy = new TSXCountedBlock(static_cast<const T&>(*block));
    --block->holders_;
    return copy;
  }
  // Lets go of one holder's share (null: no block); the last holder's frees the block.
  static void Release(TSXCountedBlock* block) {
    if (block && --block->holders_ == 0) delete block;
  }

  static void* operator new(size_t size) { return SXSmallAllocate(size); }
  static void operator delete(void* block, size_t size) { SXSmallFree(block, size); }

 private:
  uint32_t holders_ = 1;
};
