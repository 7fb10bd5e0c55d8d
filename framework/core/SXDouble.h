#pragma once
// Model doubles (dates, durations, costs) compare within a fixed tolerance.

#include <bit>
#include <cstdint>

// a - b, or exactly 0.0 when the difference lies within -1e-6 to 1e-6 inclusive.
inline double DoubleDifferenceOrZero(double a, double b) {
  const double d = a - b;
  return (d >= -1e-6 && d <= 1e-6) ? 0.0 : d;
}

// How undo snapshots compare their doubles: by their bits, not within the setters' 1e-6. The end
// of a step records only the objects whose snapshot changed, and a change it took for none (a
// value written away and back to within 1e-6 of where it was) would stay in the object with no
// undo to take it back.
inline bool SXSameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
