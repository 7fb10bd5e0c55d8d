#pragma once
// Little-endian wire forms, written byte by byte so the host's layout never reaches a file.

#include <bit>
#include <cstdint>
#include <cstring>

inline void SXPutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void SXPutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void SXPutLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// On a little-endian host a value is one load: a file is read value by value, and the compiler
// does not make one of the byte loop.
inline uint16_t SXGetLE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t SXGetLE32(const uint8_t* p) {
  uint32_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}
inline uint64_t SXGetLE64(const uint8_t* p) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}
inline uint32_t SXFloatBits(float f) {
  return std::bit_cast<uint32_t>(f);
}
inline float SXBitsFloat(uint32_t u) {
  return std::bit_cast<float>(u);
}
inline uint64_t SXDoubleBits(double d) {
  return std::bit_cast<uint64_t>(d);
}
inline double SXBitsDouble(uint64_t u) {
  return std::bit_cast<double>(u);
}
