#pragma once
// The topics one kernel batch marked, each with the union of its flags. A large move marks
// every topic it moves, once per move: marking only appends, and the list is merged once, when
// the batch is applied. The merged list keeps the order of first marks, not of addresses: the
// view makes its objects in that order, and their ids go into the saved file.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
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
    std::unordered_map<T*, size_t> at;
    at.reserve(entries_.size());
    for (const Entry& e : entries_) {
      auto [it, added] = at.try_emplace(e.first, out.size());
      if (added) {
        out.push_back(e);
      } else {
        out[it->second].second |= e.second;
      }
    }
    return out;
  }

 private:
  std::vector<Entry> entries_;
};
