#pragma once
// CSXSmallSet<T>: a sorted set of a few plain values in one pointer (CSXSmallStorage), for
// snapshot fields whose sets are mostly empty and always small (the flags set on a topic).
// Inserting and erasing cost the set's size. A std::set costs 48 bytes when empty and a node per
// value.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "framework/undo/CSXSmallStorage.h"

template <class T>
class CSXSmallSet : public CSXSmallStorage<T> {
  using Storage = CSXSmallStorage<T>;

 public:
  using key_type = T;
  using Storage::begin;
  using Storage::end;

  CSXSmallSet() = default;
  CSXSmallSet(std::initializer_list<T> values) {
    for (const T& v : values) insert(v);
  }

  const T* find(const T& value) const {
    const T* at = std::lower_bound(begin(), end(), value);
    return at != end() && !(value < *at) ? at : end();
  }
  size_t count(const T& value) const { return find(value) != end() ? 1 : 0; }
  bool contains(const T& value) const { return find(value) != end(); }

  std::pair<const T*, bool> insert(const T& value) {
    const T* at = std::lower_bound(begin(), end(), value);
    if (at != end() && !(value < *at)) return {at, false};
    return {Storage::InsertAt(static_cast<size_t>(at - begin()), value), true};
  }
  size_t erase(const T& value) {
    const T* at = find(value);
    if (at == end()) return 0;
    Storage::EraseAt(static_cast<size_t>(at - begin()));
    return 1;
  }

  bool operator==(const CSXSmallSet& other) const { return Storage::SameValues(other); }
};
