#pragma once
// Archives over bytes in memory, for records kept as byte strings (clipboard formats, embedded
// lists) and for checks that store and load again.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"

// The bytes a storing archive receives from f(ar), read before the archive closes; the buffer
// starts at `step` bytes and grows by as many.
template <class F>
std::vector<uint8_t> SXStoreToBytes(F&& f, size_t step = 1024) {
  CSXMemoryFile file(step, step);
  int64_t length = 0;
  {
    CSXArch ar(file, false);
    f(ar);
    length = ar.GetPosition();
  }
  const auto* p = static_cast<const uint8_t*>(file.GetBuffer());
  return std::vector<uint8_t>(p, p + length);
}

// Runs f(ar) over a loading archive on the bytes; true when f answers true and the archive saw
// no error.
template <class F>
bool SXLoadFromBytes(std::span<const uint8_t> bytes, F&& f) {
  uint8_t none = 0;
  // The archive only reads from a loading buffer.
  CSXArch ar(bytes.empty() ? &none : const_cast<uint8_t*>(bytes.data()), bytes.size(), true);
  return f(ar) && !ar.HasError();
}
