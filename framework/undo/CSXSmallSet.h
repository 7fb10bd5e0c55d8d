#pragma once
// CSXSmallSet<T>: a sorted set of a few plain values in one pointer, for snapshot fields whose
// sets are mostly empty and always small (the flags set on a topic). An empty set costs its
// pointer; the values live in one heap block of exactly their count, so inserting and erasing
// cost the set's size. A std::set costs 48 bytes when empty and a node per value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/core/CSXSmallPool.h"

template <class T>
class CSXSmallSet {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8, "plain small values");

 public:
  using value_type = T;
  using key_type = T;
  using size_type = size_t;
  using const_iterator = const T*;
  using iterator = const T*;

  CSXSmallSet() = default;
  CSXSmallSet(std::initializer_list<T> values) {
    for (const T& v : values) insert(v);
  }
  CSXSmallSet(const CSXSmallSet& other) { Assign(other.begin(), other.size()); }
  CSXSmallSet& operator=(const CSXSmallSet& other) {
    if (this != &other) {
      clear();
      Assign(other.begin(), other.size());
    }
    return *this;
  }
  CSXSmallSet(CSXSmallSet&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  CSXSmallSet& operator=(CSXSmallSet&& other) noexcept {
    if (this != &other) {
      clear();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~CSXSmallSet() { clear(); }

  size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return block_ == nullptr; }
  const T* begin() const { return block_ ? Items(block_) : nullptr; }
  const T* end() const { return block_ ? Items(block_) + block_->size : nullptr; }

  const T* find(const T& value) const {
    const T* at = std::lower_bound(begin(), end(), value);
    return at != end() && !(value < *at) ? at : end();
  }
  size_t count(const T& value) const { return find(value) != end() ? 1 : 0; }
  bool contains(const T& value) const { return find(value) != end(); }

  std::pair<const T*, bool> insert(const T& value) {
    const T* at = std::lower_bound(begin(), end(), value);
    if (at != end() && !(value < *at)) return {at, false};
    const size_t index = static_cast<size_t>(at - begin());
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
    return {items + index, true};
  }
  size_t erase(const T& value) {
    const T* at = find(value);
    if (at == end()) return 0;
    const size_t index = static_cast<size_t>(at - begin());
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
    return 1;
  }
  void clear() {
    if (Block* block = std::exchange(block_, nullptr)) SXSmallFree(block, Bytes(block->size));
  }

  bool operator==(const CSXSmallSet& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

 private:
  struct Block {
    uint32_t size;
  };
  static constexpr size_t kAt = 8;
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
  void Assign(const T* values, size_t count) {
    if (count == 0) return;
    block_ = Allocate(count);
    std::memcpy(static_cast<void*>(Items(block_)), values, count * sizeof(T));
  }

  Block* block_ = nullptr;
};
