#pragma once
// The cells of a row, by id. Every row of a large outline holds such a list in its snapshot: four
// bytes a cell in one block, shared by the snapshots that copied the list until one of them is
// written, instead of a reference object per cell. The cells are looked up in the store by id; a
// list a load reads is bound in place (CSXObjectManagerT::ReadObjectId). A load gives a row's
// cells ids one after the other, and such a list, once bound, is kept as its first id and count
// in the list's own word, without a block (Compact).

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

#include "framework/core/CSXSmallPool.h"

class CSXGridCellList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const int32_t*;
    using reference = int32_t;
    const_iterator() = default;
    const_iterator(const CSXGridCellList* list, size_t at) : list_(list), at_(at) {}
    int32_t operator*() const { return (*list_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const CSXGridCellList* list_ = nullptr;
    size_t at_ = 0;
  };

  CSXGridCellList() = default;
  CSXGridCellList(const CSXGridCellList& other) : word_(other.word_) {
    if (Block* block = GetBlock()) ++block->holders;
  }
  CSXGridCellList(CSXGridCellList&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
  CSXGridCellList& operator=(const CSXGridCellList& other) {
    CSXGridCellList copy(other);
    std::swap(word_, copy.word_);
    return *this;
  }
  CSXGridCellList& operator=(CSXGridCellList&& other) noexcept {
    std::swap(word_, other.word_);
    return *this;
  }
  ~CSXGridCellList() { Release(GetBlock()); }

  size_t size() const {
    if (IsRun()) return RunCount();
    const Block* block = GetBlock();
    return block ? block->size : 0;
  }
  bool empty() const { return word_ == 0; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  int32_t operator[](size_t index) const {
    if (IsRun()) return RunFirst() + static_cast<int32_t>(index);
    return Ids(GetBlock())[index];
  }
  bool operator==(const CSXGridCellList& other) const {
    if (word_ == other.word_) return true;
    const size_t n = size();
    if (n != other.size()) return false;
    for (size_t i = 0; i < n; ++i) {
      if ((*this)[i] != other[i]) return false;
    }
    return true;
  }

  // Writes give the list a block of its own (a row's list changes with its columns only).
  void insert(size_t index, int32_t id) {
    const size_t n = size();
    if (index > n) index = n;
    Block* block = NewBlock(n + 1);
    int32_t* to = Ids(block);
    for (size_t i = 0; i < index; ++i) to[i] = (*this)[i];
    to[index] = id;
    for (size_t i = index; i < n; ++i) to[i + 1] = (*this)[i];
    Assign(block);
  }
  void push_back(int32_t id) { insert(size(), id); }
  void erase(size_t index) {
    const size_t n = size();
    if (index >= n) return;
    Block* block = n > 1 ? NewBlock(n - 1) : nullptr;
    if (block) {
      int32_t* to = Ids(block);
      for (size_t i = 0; i < index; ++i) to[i] = (*this)[i];
      for (size_t i = index + 1; i < n; ++i) to[i - 1] = (*this)[i];
    }
    Assign(block);
  }
  void clear() { Assign(nullptr); }
  // Makes the list `count` ids of -1 in a block of its own and answers them, for a load to read
  // into where they lie.
  int32_t* Reset(size_t count) {
    Block* block = count ? NewBlock(count) : nullptr;
    if (block) {
      for (size_t i = 0; i < count; ++i) Ids(block)[i] = -1;
    }
    Assign(block);
    return block ? Ids(block) : nullptr;
  }
  // Keeps ids that follow one another (a loaded row's, once bound) without a block; the ids
  // stay as they are.
  void Compact() {
    Block* block = GetBlock();
    if (!block || block->size > kMaxRun) return;
    const int32_t* ids = Ids(block);
    const size_t n = block->size;
    const int32_t first = ids[0];
    if (first < 0 || static_cast<int64_t>(first) + static_cast<int64_t>(n) - 1 > INT32_MAX) return;
    for (size_t i = 1; i < n; ++i) {
      if (ids[i] != first + static_cast<int32_t>(i)) return;
    }
    Release(block);
    word_ = (static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32) | (n << 1) | 1;
  }
  // Whether the two lists hold one block (tests and memory accounting); a compact list holds
  // none.
  bool SharesWith(const CSXGridCellList& other) const { return GetBlock() && word_ == other.word_; }
  bool IsCompact() const { return IsRun(); }

 private:
  struct Block {
    uint32_t holders = 1;
    uint32_t size = 0;
  };
  static_assert(sizeof(Block) % alignof(int32_t) == 0 && alignof(Block) > 1);
  static constexpr size_t kMaxRun = (size_t{1} << 31) - 1;
  bool IsRun() const { return (word_ & 1) != 0; }
  int32_t RunFirst() const { return static_cast<int32_t>(static_cast<uint32_t>(word_ >> 32)); }
  size_t RunCount() const { return static_cast<size_t>((word_ & 0xFFFFFFFFu) >> 1); }
  Block* GetBlock() const { return IsRun() ? nullptr : reinterpret_cast<Block*>(word_); }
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
  // The list's new block (null for none), once the old one's ids are read.
  void Assign(Block* block) {
    Block* old = GetBlock();
    word_ = reinterpret_cast<uintptr_t>(block);
    Release(old);
  }

  // A block's address, or the first id (high half) and count (above the set lowest bit).
  uintptr_t word_ = 0;
};
