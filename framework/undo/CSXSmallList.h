#pragma once
// CSXSmallList<T>: a list of a few plain values in one pointer, for snapshot fields that are
// mostly empty and always short (a topic's quick symbols, its outline number). An empty list
// costs its pointer; the values live in one block of exactly their count (from the small-block
// pools while short), so every write costs the list's length. A std::vector costs 24 bytes when
// empty, a std::u16string 32.
//
// CSXSmallText is the same for a text: it reads and writes as an SXString.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/CSXSmallPool.h"
#include "framework/core/SXString.h"

template <class T>
class CSXSmallList {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8, "plain small values");

 public:
  using value_type = T;
  using size_type = size_t;
  using const_iterator = const T*;
  using iterator = const T*;

  CSXSmallList() = default;
  CSXSmallList(std::initializer_list<T> values) { Assign(values.begin(), values.size()); }
  CSXSmallList(const T* values, size_t count) { Assign(values, count); }
  CSXSmallList(const CSXSmallList& other) { Assign(other.begin(), other.size()); }
  CSXSmallList& operator=(const CSXSmallList& other) {
    if (this != &other) {
      clear();
      Assign(other.begin(), other.size());
    }
    return *this;
  }
  CSXSmallList(CSXSmallList&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  CSXSmallList& operator=(CSXSmallList&& other) noexcept {
    if (this != &other) {
      clear();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~CSXSmallList() { clear(); }

  size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return block_ == nullptr; }
  const T* begin() const { return block_ ? Items(block_) : nullptr; }
  const T* end() const { return block_ ? Items(block_) + block_->size : nullptr; }
  const T* data() const { return begin(); }
  const T& operator[](size_t index) const { return begin()[index]; }

  void push_back(const T& value) { insert(end(), value); }
  // Inserts before pos; returns where the value went.
  const T* insert(const T* pos, const T& value) {
    const size_t index = static_cast<size_t>(pos - begin());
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
  // Erases the value at pos; returns what follows it.
  const T* erase(const T* pos) {
    const size_t index = static_cast<size_t>(pos - begin());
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
    return begin() + index;
  }
  void clear() {
    if (Block* block = std::exchange(block_, nullptr)) SXSmallFree(block, Bytes(block->size));
  }

  bool operator==(const CSXSmallList& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }
  bool operator==(const std::vector<T>& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }
  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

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
  void Assign(const T* values, size_t count) {
    if (count == 0) return;
    block_ = Allocate(count);
    std::memcpy(static_cast<void*>(Items(block_)), values, count * sizeof(T));
  }

  Block* block_ = nullptr;
};

class CSXSmallText {
 public:
  CSXSmallText() = default;
  CSXSmallText(const SXString& text) : chars_(text.data(), text.size()) {}  // NOLINT: a text
  CSXSmallText& operator=(const SXString& text) {
    chars_ = CSXSmallList<char16_t>(text.data(), text.size());
    return *this;
  }
  operator SXString() const { return str(); }  // NOLINT: reads as the text it holds
  operator SXStringView() const { return SXStringView(chars_.data(), chars_.size()); }  // NOLINT

  SXString str() const {
    return chars_.empty() ? SXString() : SXString(chars_.data(), chars_.size());
  }
  size_t size() const { return chars_.size(); }
  bool empty() const { return chars_.empty(); }
  void clear() { chars_.clear(); }

  bool operator==(const CSXSmallText& other) const { return chars_ == other.chars_; }
  bool operator==(const SXString& other) const {
    return std::equal(chars_.begin(), chars_.end(), other.begin(), other.end());
  }

 private:
  CSXSmallList<char16_t> chars_;
};
