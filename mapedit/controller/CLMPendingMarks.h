#pragma once
// The topics one kernel batch marked, each with the union of its flags. A large move marks
// every topic it moves, once per move: marking only appends, and the list is put in pointer
// order and merged once, when the batch is applied.

#include <cstdint>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

template <class T>
class CLMPendingMarks {
 public:
  using Entry = std::pair<T*, int32_t>;

  void Mark(T* item, int32_t flags) { entries_.emplace_back(item, flags); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  // Every marked item once, in pointer order (as an ordered map would list them), with the
  // union of the flags it was marked with.
  std::vector<Entry> Merged() const {
    std::vector<Entry> out(entries_);
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return std::less<T*>()(a.first, b.first); });
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      if (kept > 0 && out[kept - 1].first == out[i].first) {
        out[kept - 1].second |= out[i].second;
      } else {
        out[kept++] = out[i];
      }
    }
    out.resize(kept);
    return out;
  }

 private:
  std::vector<Entry> entries_;
};
