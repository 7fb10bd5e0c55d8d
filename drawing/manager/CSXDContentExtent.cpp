/*
 * Keeps each key's rectangle in step with four ordered edge counts, so that the union is read from
 * the ends of the maps.
 */
#include "drawing/manager/CSXDContentExtent.h"

#include <cmath>

namespace {

// A NaN key would break the ordering std::map relies on; infinities pass.
bool Orderable(const SXRectD& r) {
  return !std::isnan(r.left) && !std::isnan(r.top) && !std::isnan(r.right) && !std::isnan(r.bottom);
}

void Adjust(std::map<double, uint32_t>& counts, double value, bool add) {
  if (add) {
    ++counts[value];
    return;
  }
  auto it = counts.find(value);
  // A value left at count zero could still stand at an end of the map and stretch the union.
  if (it != counts.end() && --it->second == 0) counts.erase(it);
}

}  // namespace

void CSXDContentExtent::Count(const SXRectD& rect, bool add) {
  Adjust(edges_[0], rect.left, add);
  Adjust(edges_[1], rect.top, add);
  Adjust(edges_[2], rect.right, add);
  Adjust(edges_[3], rect.bottom, add);
}

void CSXDContentExtent::Set(const void* key, const SXRectD* rect) {
  const bool counted = rect && Orderable(*rect);
  auto it = rects_.find(key);
  if (it != rects_.end()) {
    if (counted && it->second == *rect) return;
    // Uncounted before the entry is overwritten or erased, while it still holds the old edges.
    Count(it->second, false);
    if (!counted) {
      rects_.erase(it);
      return;
    }
    it->second = *rect;
    Count(*rect, true);
    return;
  }
  if (!counted) return;
  rects_.emplace(key, *rect);
  Count(*rect, true);
}

void CSXDContentExtent::Clear() {
  rects_.clear();
  for (auto& counts : edges_) counts.clear();
}

SXRectD CSXDContentExtent::GetUnion() const {
  if (rects_.empty()) return {};
  // Lefts 0 and 5 with rights 10 and 20 give 0 and 20.
  return {edges_[0].begin()->first, edges_[1].begin()->first, edges_[2].rbegin()->first,
          edges_[3].rbegin()->first};
}
