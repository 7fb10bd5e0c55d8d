#pragma once
// Geometry is finite: a NaN or infinite origin, size, angle or step is refused where it is set,
// so that nothing downstream (bounds, hit tests, the conversion to window pixels) meets one.

#include <cmath>

#include "framework/core/TSXRect.h"

inline bool SXDIsFinite(const TSXPoint<double>& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}
