#pragma once
// A link map of the controller's snapshot that is also read backwards (drawing to topic or
// relation). Both directions live in chunked copy-on-write maps, so a snapshot copy shares all
// of them and a step keeps only the chunks it changed; the reverse index is part of the
// snapshot, so undo and redo bring it back together with the links.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "framework/undo/CSXChunkedMap.h"

template <class K, class V>
class CLMLinkMap {
 public:
  using Map = CSXChunkedMap<K, V>;
  using value_type = typename Map::value_type;
  using const_iterator = typename Map::const_iterator;
  using iterator = const_iterator;

  size_t size() const { return links_.size(); }
  bool empty() const { return links_.empty(); }
  const_iterator begin() const { return links_.begin(); }
  const_iterator end() const { return links_.end(); }
  const_iterator find(const K& key) const { return links_.find(key); }
  size_t count(const K& key) const { return links_.count(key); }
  bool contains(const K& key) const { return links_.contains(key); }
  // The value under key, null when there is none.
  const V* Get(const K& key) const { return links_.Get(key); }

  // The key whose value is `value`, or a default key when none holds it.
  K KeyOf(const V& value) const {
    const K* key = keys_.Get(value);
    if (!key) return K();
    // Only a link that is there now counts.
    const V* now = links_.Get(*key);
    return now && *now == value ? *key : K();
  }

  void Set(const K& key, V value) {
    if (const V* old = links_.Get(key)) {
      if (*old == value) return;
      DropKey(*old, key);
    }
    if (value) keys_.Set(value, key);
    links_.Set(key, std::move(value));
  }
  // As Set for each entry in turn. Entries that repeat no key and no value, and meet none the
  // map holds (a page read from a file, the topics a page build draws), are taken sorted both
  // ways and merged in at once: set one at a time, each would be searched into its place in
  // both directions. Fewer entries than the map holds are set one by one, which keeps the
  // chunks a snapshot shares.
  void SetAll(std::vector<value_type> entries) {
    if (entries.size() >= size() && TakeSorted(entries)) return;
    for (auto& [key, value] : entries) Set(key, std::move(value));
  }
  size_t erase(const K& key) {
    const V* old = links_.Get(key);
    if (!old) return 0;
    DropKey(*old, key);
    return links_.erase(key);
  }
  void clear() {
    links_.clear();
    keys_.clear();
  }

  // Both directions as they stand, for a reader that keeps a copy (which shares their chunks).
  const Map& Links() const { return links_; }
  const CSXChunkedMap<V, K>& Keys() const { return keys_; }

  // The reverse index follows from the links, so the links alone decide equality.
  bool operator==(const CLMLinkMap& other) const { return links_ == other.links_; }

 private:
  bool TakeSorted(const std::vector<value_type>& entries) {
    std::vector<value_type> byKey(entries);
    const auto keyLess = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    std::sort(byKey.begin(), byKey.end(), keyLess);
    std::vector<std::pair<V, K>> byValue;
    byValue.reserve(byKey.size());
    for (const auto& [key, value] : byKey) {
      if (value) byValue.emplace_back(value, key);
    }
    const auto valueLess = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(byValue.begin(), byValue.end(), valueLess);
    typename Map::List links;
    typename CSXChunkedMap<V, K>::List keys;
    if (empty()) {
      links.assign(byKey.begin(), byKey.end());
      keys.assign(byValue.begin(), byValue.end());
    } else {
      std::vector<value_type> allLinks;
      allLinks.reserve(size() + byKey.size());
      std::merge(links_.begin(), links_.end(), byKey.begin(), byKey.end(),
                 std::back_inserter(allLinks), keyLess);
      std::vector<std::pair<V, K>> allKeys;
      allKeys.reserve(keys_.size() + byValue.size());
      std::merge(keys_.begin(), keys_.end(), byValue.begin(), byValue.end(),
                 std::back_inserter(allKeys), valueLess);
      links.assign(allLinks.begin(), allLinks.end());
      keys.assign(allKeys.begin(), allKeys.end());
    }
    // Refused when a key or a value repeats or is met: which of them stays is Set's to decide.
    // The copy shares the reverse index's chunks.
    CSXChunkedMap<V, K> keysBefore = keys_;
    if (!keys_.AssignSorted(std::move(keys))) return false;
    if (!links_.AssignSorted(std::move(links))) {
      keys_.swap(keysBefore);
      return false;
    }
    return true;
  }
  void DropKey(const V& value, const K& key) {
    if (const K* held = keys_.Get(value); held && *held == key) keys_.erase(value);
  }

  Map links_;
  CSXChunkedMap<V, K> keys_;
};
