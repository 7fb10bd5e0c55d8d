#pragma once
// The cells of a row, by id. Every row of a large outline holds such a list in its snapshot
// fields: four bytes a cell in one block, shared by the snapshots that copied the list until one
// of them is written, instead of a reference object per cell. The cells are looked up in the
// store by id; a list a load reads is bound in place (CSXObjectManagerT::ReadObjectId).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "framework/core/CSXSmallPool.h"

class CSXGridCellList {
 public:
  CSXGridCellList() = default;
  CSXGridCellList(const CSXGridCellList& other) : block_(other.block_) {
    if (block_) ++block_->holders;
  }
  CSXGridCellList(CSXGridCellList&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)) {}
  CSXGridCellList& operator=(const CSXGridCellList& other) {
    CSXGridCellList copy(other);
    std::swap(block_, copy.block_);
    return *this;
  }
  CSXGridCellList& operator=(CSXGridCellList&& other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~CSXGridCellList() { Release(block_); }

  size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  const int32_t* begin() const { return block_ ? Ids(block_) : nullptr; }
  const int32_t* end() const { return block_ ? Ids(block_) + block_->size : nullptr; }
  int32_t operator[](size_t index) const { return Ids(block_)[index]; }
  bool operator==(const CSXGridCellList& other) const {
    return block_ == other.block_ || std::equal(begin(), end(), other.begin(), other.end());
  }

  // Writes give the list a block of its own (a row's list changes with its columns only).
  void insert(size_t index, int32_t id) {
    const size_t n = size();
    index = std::min(index, n);
    Block* block = NewBlock(n + 1);
    int32_t* to = Ids(block);
    std::copy(begin(), begin() + index, to);
    to[index] = id;
    std::copy(begin() + index, end(), to + index + 1);
    Release(std::exchange(block_, block));
  }
  void push_back(int32_t id) { insert(size(), id); }
  void erase(size_t index) {
    const size_t n = size();
    if (index >= n) return;
    Block* block = n > 1 ? NewBlock(n - 1) : nullptr;
    if (block) {
      int32_t* to = Ids(block);
      std::copy(begin(), begin() + index, to);
      std::copy(begin() + index + 1, end(), to + index);
    }
    Release(std::exchange(block_, block));
  }
  void clear() { Release(std::exchange(block_, nullptr)); }
  // Makes the list `count` ids of -1 in a block of its own and answers them, for a load to read
  // into where they lie.
  int32_t* Reset(size_t count) {
    Block* block = count ? NewBlock(count) : nullptr;
    if (block) std::fill_n(Ids(block), count, -1);
    Release(std::exchange(block_, block));
    return block ? Ids(block) : nullptr;
  }
  // Whether the two lists hold one block (tests and memory accounting).
  bool SharesWith(const CSXGridCellList& other) const { return block_ && block_ == other.block_; }

 private:
  struct Block {
    uint32_t holders = 1;
    uint32_t size = 0;
  };
  static_assert(sizeof(Block) % alignof(int32_t) == 0);
  static size_t Bytes(size_t count) { return sizeof(Block) + count * sizeof(int32_t); }
  static int32_t* Ids(Block* block) { return reinterpret_cast<int32_t*>(block + 1); }
  static const int32_t* Ids(const Block* block) {
    return reinterpret_cast<const int32_t*>(block + 1);
  }
  static Block* NewBlock(size_t count) {
    auto* block = ::new (SXSmallAllocate(Bytes(count))) Block();
    block->size = static_cast<uint32_t>(count);
    return block;
  }
  static void Release(Block* block) {
    if (block && --block->holders == 0) SXSmallFree(block, Bytes(block->size));
  }

  Block* block_ = nullptr;
};
