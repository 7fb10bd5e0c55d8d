#pragma once
// A block of values that a drawing's snapshots share until one of them writes it, with no block
// at all standing for the values' defaults: fields that most drawings of a map never set cost
// one pointer in each drawing's fields instead of their full size.
//
// T is a copyable struct with `bool Equals(const T&) const` (the snapshot comparison) and
// `bool IsDefault() const`, true only when every value equals its default bit for bit (a
// dropped block then stores exactly what the block held).

#include "framework/core/SXDouble.h"
#include "framework/core/TSXRect.h"
#include "framework/undo/TSXCountedBlock.h"

// Points compare by their bits, as doubles do (SXSameBits): whether a value is one a missing
// block stands for.
inline bool LMSameBits(const TSXPoint<double>& a, const TSXPoint<double>& b) {
  return SXSameBits(a.x, b.x) && SXSameBits(a.y, b.y);
}

template <class T>
class TLMSharedBlock {
 public:
  TLMSharedBlock() = default;
  TLMSharedBlock(const TLMSharedBlock& other) noexcept : block_(Share(other.block_)) {}
  TLMSharedBlock& operator=(const TLMSharedBlock& other) noexcept {
    Block* taken = Share(other.block_);
    Block::Release(block_);
    block_ = taken;
    return *this;
  }
  ~TLMSharedBlock() { Block::Release(block_); }

  // The values for reading: the defaults while there is no block.
  const T& operator*() const { return block_ ? *block_ : Defaults(); }
  const T* operator->() const { return &**this; }
  // The values for writing, in a block of this holder's own (made or copied first). References
  // to it stay valid until the holder is copied or written again.
  T& Write() {
    block_ = block_ ? Block::Unshare(block_) : new Block();
    return *block_;
  }
  // Lets go of a block that holds the defaults.
  void DropIfDefault() {
    if (block_ && block_->IsDefault()) {
      Block::Release(block_);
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
  using Block = TSXCountedBlock<T>;
  static Block* Share(Block* block) { return block ? block->Share() : nullptr; }

  Block* block_ = nullptr;
};
