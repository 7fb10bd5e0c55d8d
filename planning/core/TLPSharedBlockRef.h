#pragma once
// TLPSharedBlockRef<T>: values T in a counted block that holders with equal values share, for
// the fields that most objects of a large map hold alike. Copies share the block; the first write
// of a holder whose block another holds copies it. Without a block it reads a new T.
// T is a copyable struct with `bool Equals(const T&) const`.

#include <utility>

#include "framework/undo/TSXCountedBlock.h"

template <class T>
class TLPSharedBlockRef {
 public:
  TLPSharedBlockRef() = default;
  TLPSharedBlockRef(const TLPSharedBlockRef& other)
      : block_(other.block_ ? other.block_->Share() : nullptr) {}
  TLPSharedBlockRef& operator=(const TLPSharedBlockRef& other) {
    TLPSharedBlockRef copy(other);
    std::swap(block_, copy.block_);
    return *this;
  }
  TLPSharedBlockRef(TLPSharedBlockRef&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)) {}
  TLPSharedBlockRef& operator=(TLPSharedBlockRef&& other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~TLPSharedBlockRef() { Block::Release(block_); }

  const T& Get() const { return block_ ? *block_ : Defaults(); }
  // The block for writing, this holder's alone.
  T& Write() {
    block_ = block_ ? Block::Unshare(block_) : new Block();
    return *block_;
  }
  bool Equals(const TLPSharedBlockRef& other) const {
    return block_ == other.block_ || Get().Equals(other.Get());
  }
  bool HasBlock() const { return block_ != nullptr; }
  bool SharesBlockWith(const TLPSharedBlockRef& other) const {
    return block_ != nullptr && block_ == other.block_;
  }

 private:
  using Block = TSXCountedBlock<T>;
  static const T& Defaults() {
    static const T defaults;
    return defaults;
  }
  Block* block_ = nullptr;
};
