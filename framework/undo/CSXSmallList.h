#pragma once
// CSXSmallList<T>: a list of a few plain values in one pointer (CSXSmallStorage), for snapshot
// fields that are mostly empty and always short (a topic's quick symbols, its outline number).
// Every write costs the list's length. A std::vector costs 24 bytes when empty, a
// std::u16string 32.
//
// CSXSmallText is the same for a text: it reads and writes as an SXString.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/undo/CSXSmallStorage.h"

template <class T>
class CSXSmallList : public CSXSmallStorage<T> {
  using Storage = CSXSmallStorage<T>;

 public:
  using Storage::begin;
  using Storage::end;
  using Storage::size;

  CSXSmallList() = default;
  CSXSmallList(std::initializer_list<T> values) : Storage(values.begin(), values.size()) {}
  CSXSmallList(const T* values, size_t count) : Storage(values, count) {}

  const T* data() const { return begin(); }
  const T& operator[](size_t index) const { return begin()[index]; }

  void push_back(const T& value) { insert(end(), value); }
  // Inserts before pos; returns where the value went.
  const T* insert(const T* pos, const T& value) {
    return Storage::InsertAt(static_cast<size_t>(pos - begin()), value);
  }
  // Erases the value at pos; returns what follows it.
  const T* erase(const T* pos) {
    const auto index = static_cast<size_t>(pos - begin());
    Storage::EraseAt(index);
    return begin() + index;
  }

  bool operator==(const CSXSmallList& other) const { return Storage::SameValues(other); }
  bool operator==(const std::vector<T>& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }
  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }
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
