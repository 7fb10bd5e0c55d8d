#pragma once
// How the planning snapshots compare their doubles.

#include <bit>
#include <cstdint>

// By their bits, not within the setters' 1e-6: the end of a step records only the objects whose
// snapshot changed, and a change it took for none (a value written away and back to within
// 1e-6 of where it was) would stay in the object with no undo to take it back.
inline bool LPSameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
