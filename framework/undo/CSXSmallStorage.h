#pragma once
// CSXSmallStorage<T>: the storage under CSXSmallList and CSXSmallSet, a few plain values in one
// pointer. Empty costs the pointer; the values live in one block of exactly their count (from
// the small-block pools while short) behind their count, so every insert and erase makes a new
// block and costs the length. Snapshot fields that are mostly empty and always short use it: a
// std::vector costs 24 bytes when empty, a std::set 48.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/core/CSXSmallPool.h"

template <class T>
class CSXSmallStorage {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8, "plain small values");

 public:
  using value_type = T;
  using size_type = size_t;
  using const_iterator = const T*;
  using iterator = const T*;

  size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return block_ == nullptr; }
  const T* begin() const { return block_ ? Items(block_) : nullptr; }
  const T* end() const { return block_ ? Items(block_) + block_->size : nullptr; }
  void clear() {
    if (Block* block = std::exchange(block_, nullptr)) SXSmallFree(block, Bytes(block->size));
  }

 protected:
  CSXSmallStorage() = default;
  CSXSmallStorage(const T* values, size_t count) { Assign(values, count); }
  CSXSmallStorage(const CSXSmallStorage& other) { Assign(other.begin(), other.size()); }
  CSXSmallStorage& operator=(const CSXSmallStorage& other) {
    if (this != &other) {
      clear();
      Assign(other.begin(), other.size());
    }
    return *this;
  }
  CSXSmallStorage(CSXSmallStorage&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)) {}
  CSXSmallStorage& operator=(CSXSmallStorage&& other) noexcept {
    if (this != &other) {
      clear();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~CSXSmallStorage() { clear(); }

  bool SameValues(const CSXSmallStorage& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }
  // Puts value before the value at index; returns where it went.
  const T* InsertAt(size_t index, const T& value) {
    const size_t n = size();
    Block* grown = Allocate(n + 1);
    T* items = Items(grown);
    if (n) {
      std::memcpy(static_cast<void*>(items), begin(), index * sizeof(T));
      std::memcpy(static_cast<void*>(items + index + 1), begin() + index, (n - index) * sizeof(T));
    }
    items[index] = value;
    clear();
    block_ = grown;
    return items + index;
  }
  void EraseAt(size_t index) {
    const size_t n = size();
    Block* shrunk = n > 1 ? Allocate(n - 1) : nullptr;
    if (shrunk) {
      T* items = Items(shrunk);
      std::memcpy(static_cast<void*>(items), begin(), index * sizeof(T));
      std::memcpy(static_cast<void*>(items + index), begin() + index + 1,
                  (n - index - 1) * sizeof(T));
    }
    clear();
    block_ = shrunk;
  }
  void Assign(const T* values, size_t count) {
    if (count == 0) return;
    block_ = Allocate(count);
    std::memcpy(static_cast<void*>(Items(block_)), values, count * sizeof(T));
  }

 private:
  struct Block {
    uint32_t size;
  };
  static constexpr size_t kAt = alignof(T) > 4 ? 8 : 4;
  static size_t Bytes(size_t count) { return kAt + count * sizeof(T); }
  static T* Items(Block* block) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(block) + kAt);
  }
  static const T* Items(const Block* block) {
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(block) + kAt);
  }
  static Block* Allocate(size_t count) {
    return ::new (SXSmallAllocate(Bytes(count))) Block{static_cast<uint32_t>(count)};
  }

  Block* block_ = nullptr;
};
