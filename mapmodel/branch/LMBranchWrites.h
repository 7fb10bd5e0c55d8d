#pragma once
// How many times this thread opened a branch or a position for writing: a value read from them
// (where a topic stands, how wide it is) still holds while the count has not moved.

#include <cstdint>

inline uint64_t& LMBranchWrites() {
  thread_local uint64_t writes = 0;
  return writes;
}
