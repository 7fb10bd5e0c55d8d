#pragma once
// A block of values that a drawing's snapshots share until one of them writes it, with no block
// at all standing for the values' defaults: fields that most drawings of a map never set cost
// one pointer in each drawing's fields instead of their full size.
//
// T is a copyable struct with `bool Equals(const T&) const` (the snapshot comparison) and
// `bool IsDefault() const`, true only when every value equals its default bit for bit (a
// dropped block then stores exactly what the block held).

#include <bit>
#include <cstdint>
#include <new>

#include "framework/core/CSXSmallPool.h"
#include "framework/core/TSXRect.h"

// Equal bit for bit (0.0 and -0.0 differ): whether a value is one a missing block stands for.
inline bool LMSameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
inline bool LMSameBits(const TSXPoint<double>& a, const TSXPoint<double>& b) {
  return LMSameBits(a.x, b.x) && LMSameBits(a.y, b.y);
}

template <class T>
class TLMSharedBlock {
 public:
  TLMSharedBlock() = default;
  TLMSharedBlock(const TLMSharedBlock& other) noexcept : block_(Take(other.block_)) {}
  TLMSharedBlock& operator=(const TLMSharedBlock& other) noexcept {
    Block* taken = Take(other.block_);
    Release(block_);
    block_ = taken;
    return *this;
  }
  ~TLMSharedBlock() { Release(block_); }

  // The values for reading: the defaults while there is no block.
  const T& operator*() const { return block_ ? *block_ : Defaults(); }
  const T* operator->() const { return &**this; }
  // The values for writing, in a block of this holder's own (made or copied first). References
  // to it stay valid until the holder is copied or written again.
  T& Write() {
    if (!block_) {
      block_ = new Block();
    } else if (block_->holders > 1) {
      Block* copy = new Block(static_cast<const T&>(*block_));
      --block_->holders;
      block_ = copy;
    }
    return *block_;
  }
  // Lets go of a block that holds the defaults.
  void DropIfDefault() {
    if (block_ && block_->IsDefault()) {
      Release(block_);
      block_ = nullptr;
    }
  }
  bool HasBlock() const { return block_ != nullptr; }
  bool Equals(const TLMSharedBlock& other) const {
    return block_ == other.block_ || (**this).Equals(*other);
  }
  static const T& Defaults() {
    static const T kDefaults;
    return kDefaults;
  }

 private:
  struct Block : T {
    uint32_t holders = 1;
    Block() = default;
    explicit Block(const T& values) : T(values) {}
    static void* operator new(size_t size) { return SXSmallAllocate(size); }
    static void operator delete(void* block, size_t size) { SXSmallFree(block, size); }
  };
  static Block* Take(Block* block) {
    if (block) ++block->holders;
    return block;
  }
  static void Release(Block* block) {
    if (block && --block->holders == 0) delete block;
  }

  Block* block_ = nullptr;
};
