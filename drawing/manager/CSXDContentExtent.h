#pragma once
// The union of many rectangles, each under its own key, kept as counts per edge value: setting,
// moving or dropping one rectangle costs a logarithm of their number instead of a walk over all
// of them. The draw manager keeps its content bounds in one.

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "framework/core/TSXRect.h"

class CSXDContentExtent {
 public:
  // Counts rect under key in place of what was counted under it; null takes the key out. A
  // rectangle with an edge that is not a number has no place in an order and is not counted.
  void Set(const void* key, const SXRectD* rect);
  void Clear();
  bool IsEmpty() const { return rects_.empty(); }
  size_t GetCount() const { return rects_.size(); }
  // The smallest rectangle holding every counted one; empty when none is counted.
  SXRectD GetUnion() const;
  // Calls f(key, rect) for each counted rectangle, in no order.
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& entry : rects_) f(entry.first, entry.second);
  }

 private:
  void Count(const SXRectD& rect, bool add);

  std::unordered_map<const void*, SXRectD> rects_;
  // Left, top, right and bottom edges: value -> how many counted rectangles have it.
  std::map<double, uint32_t> edges_[4];
};
