#pragma once
// The topics one kernel batch marked, each with the union of its flags. A large move marks
// every topic it moves, once per move: marking only appends, and the list is merged once, when
// the batch is applied. The merged list keeps the order of first marks, not of addresses: the
// view makes its objects in that order, and their ids go into the saved file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class T>
class CLMPendingMarks {
 public:
  using Entry = std::pair<T*, int32_t>;

  void Mark(T* item, int32_t flags) { entries_.emplace_back(item, flags); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  // Every marked item once, where it was first marked, with the union of the flags it was
  // marked with.
  std::vector<Entry> Merged() const {
    std::vector<Entry> out;
    out.reserve(entries_.size());
    // A few marks are merged by looking back; a large batch (a page build marks every topic)
    // through one table of places in `out`, where a hash map took a heap node per item.
    if (entries_.size() <= kLookBack) {
      for (const Entry& e : entries_) {
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const Entry& o) { return o.first == e.first; });
        if (it == out.end()) {
          out.push_back(e);
        } else {
          it->second |= e.second;
        }
      }
      return out;
    }
    int shift = 64;
    size_t capacity = 1;
    while (capacity < entries_.size() * 2) {
      capacity *= 2;
      --shift;
    }
    std::vector<uint32_t> places(capacity, kNone);
    for (const Entry& e : entries_) {
      const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e.first));
      size_t slot = static_cast<size_t>(((bits >> 3) * 0x9e3779b97f4a7c15ull) >> shift);
      for (;; slot = (slot + 1) & (capacity - 1)) {
        const uint32_t at = places[slot];
        if (at == kNone) {
          places[slot] = static_cast<uint32_t>(out.size());
          out.push_back(e);
          break;
        }
        if (out[at].first == e.first) {
          out[at].second |= e.second;
          break;
        }
      }
    }
    return out;
  }

 private:
  static constexpr size_t kLookBack = 16;
  static constexpr uint32_t kNone = UINT32_MAX;
  std::vector<Entry> entries_;
};
