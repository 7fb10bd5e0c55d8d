#pragma once
// Doubles kept in floats where that loses nothing: a large map holds several coordinates and
// sizes per topic, and most are whole or half pixels.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

inline bool LMSameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Whether a float gives the value back bit for bit (-0.0 included).
inline bool LMFitsFloat(double value) {
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return false;
  return LMSameBits(static_cast<double>(static_cast<float>(value)), value);
}
