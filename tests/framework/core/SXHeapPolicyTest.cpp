#include "framework/core/SXHeapPolicy.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A document's worth of small blocks, freed, stays with the process for the next document,
// and a block of a few megabytes comes from the heap rather than from a mapping of its own
// that would be faulted in anew each time.
TEST(SXHeapPolicy, FreedHeapStaysAndLargeBlocksComeFromTheHeap) {
  if (!SXKeepFreedHeap()) GTEST_SKIP() << "the heap is not the C library's";
  EXPECT_TRUE(SXKeepFreedHeap());  // set once, answered again

  constexpr size_t kBlocks = 16384;
  constexpr size_t kSize = 1024;
  std::vector<void*> blocks;
  blocks.reserve(kBlocks);
  for (size_t i = 0; i < kBlocks; ++i) {
    void* block = std::malloc(kSize);
    ASSERT_NE(block, nullptr);
    std::memset(block, static_cast<int>(i), kSize);
    blocks.push_back(block);
  }
  const size_t held = mallinfo2().arena;
  for (void* block : blocks) std::free(block);
  EXPECT_GE(mallinfo2().arena, held);

  const size_t mapped = mallinfo2().hblkhd;
  void* large = std::malloc(size_t{4} << 20);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(mallinfo2().hblkhd, mapped);
  std::free(large);
}

}  // namespace
