#pragma once
// Sorted map and set for snapshots, kept in a CSXChunkedList (see there for the pattern): a
// copy shares every chunk, a write copies one chunk, equality skips the chunks both share.
// Entries are (key, value) pairs in ascending key order; iteration is read-only.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

#include "framework/undo/CSXChunkedList.h"

template <class K, class V, size_t N = SXChunkEntries<std::pair<K, V>>()>
class CSXChunkedMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using List = CSXChunkedList<value_type, N>;
  using const_iterator = typename List::const_iterator;
  using iterator = const_iterator;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  // The entry of the largest key; the map must not be empty.
  const value_type& back() const { return entries_.back(); }

  const_iterator lower_bound(const K& key) const { return entries_.LowerBound(key, KeyLess()); }
  const_iterator find(const K& key) const {
    const_iterator it = lower_bound(key);
    return (it != end() && !(key < it->first)) ? it : end();
  }
  size_t count(const K& key) const { return find(key) != end() ? 1 : 0; }
  bool contains(const K& key) const { return find(key) != end(); }
  // The value under key, null when there is none.
  const V* Get(const K& key) const {
    const_iterator it = find(key);
    return it == end() ? nullptr : &it->second;
  }

  // Sets the value under key; true when the key is new.
  bool Set(const K& key, V value) {
    const_iterator it = lower_bound(key);
    if (it != end() && !(key < it->first)) {
      entries_.Mutable(it.Index()).second = std::move(value);
      return false;
    }
    entries_.insert(it.Index(), value_type(key, std::move(value)));
    return true;
  }
  // Adds (key, value) unless the key is there; true when added.
  bool Insert(const K& key, V value) {
    const_iterator it = lower_bound(key);
    if (it != end() && !(key < it->first)) return false;
    entries_.insert(it.Index(), value_type(key, std::move(value)));
    return true;
  }
  // The write accessor: the value under key, made default when missing.
  V& Mutable(const K& key) {
    const_iterator it = lower_bound(key);
    if (it == end() || key < it->first) entries_.insert(it.Index(), value_type(key, V()));
    return entries_.Mutable(it.Index()).second;
  }
  size_t erase(const K& key) {
    const_iterator it = find(key);
    if (it == end()) return 0;
    entries_.erase(it.Index());
    return 1;
  }
  template <class Pred>
  size_t EraseIf(Pred pred) {
    return entries_.EraseIf(pred);
  }
  void clear() { entries_.clear(); }
  void swap(CSXChunkedMap& other) noexcept { entries_.swap(other.entries_); }

  // Takes entries already in ascending key order without duplicates, keeping their storage (so
  // that references into the entries stay valid); false, and nothing changes, when they are not.
  bool AssignSorted(List&& entries) {
    const auto unordered = [](const value_type& a, const value_type& b) {
      return !(a.first < b.first);
    };
    if (std::adjacent_find(entries.begin(), entries.end(), unordered) != entries.end()) {
      return false;
    }
    entries_ = std::move(entries);
    return true;
  }
  const List& Entries() const { return entries_; }

  // Keys equal, and values equal under eq(const V&, const V&).
  template <class Eq>
  bool Equals(const CSXChunkedMap& other, Eq eq) const {
    return entries_.Equals(other.entries_, [&](const value_type& a, const value_type& b) {
      return a.first == b.first && eq(a.second, b.second);
    });
  }
  bool operator==(const CSXChunkedMap& other) const { return entries_ == other.entries_; }

 private:
  struct KeyLess {
    bool operator()(const value_type& entry, const K& key) const { return entry.first < key; }
  };
  List entries_;
};

template <class K, size_t N = SXChunkEntries<K>()>
class CSXChunkedSet {
 public:
  using key_type = K;
  using value_type = K;
  using List = CSXChunkedList<K, N>;
  using const_iterator = typename List::const_iterator;
  using iterator = const_iterator;

  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  const_iterator begin() const { return keys_.begin(); }
  const_iterator end() const { return keys_.end(); }

  const_iterator lower_bound(const K& key) const { return keys_.LowerBound(key, std::less<K>()); }
  const_iterator find(const K& key) const {
    const_iterator it = lower_bound(key);
    return (it != end() && !(key < *it)) ? it : end();
  }
  size_t count(const K& key) const { return find(key) != end() ? 1 : 0; }
  bool contains(const K& key) const { return find(key) != end(); }

  // True when the key is new.
  bool insert(const K& key) {
    const_iterator it = lower_bound(key);
    if (it != end() && !(key < *it)) return false;
    keys_.insert(it.Index(), key);
    return true;
  }
  size_t erase(const K& key) {
    const_iterator it = find(key);
    if (it == end()) return 0;
    keys_.erase(it.Index());
    return 1;
  }
  template <class Pred>
  size_t EraseIf(Pred pred) {
    return keys_.EraseIf(pred);
  }
  void clear() { keys_.clear(); }
  void swap(CSXChunkedSet& other) noexcept { keys_.swap(other.keys_); }
  // Keys already in ascending order without duplicates; false, and nothing changes, otherwise.
  bool AssignSorted(List&& keys) {
    const auto unordered = [](const K& a, const K& b) { return !(a < b); };
    if (std::adjacent_find(keys.begin(), keys.end(), unordered) != keys.end()) return false;
    keys_ = std::move(keys);
    return true;
  }
  const List& Entries() const { return keys_; }

  bool operator==(const CSXChunkedSet& other) const { return keys_ == other.keys_; }

 private:
  List keys_;
};
