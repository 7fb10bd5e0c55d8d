#include "mapdrawing/kernel/CLMReleasingPool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kBlock = 280;

// More blocks than two chunks hold, each filled with its own byte.
std::vector<unsigned char*> Fill(CLMReleasingPool& pool, size_t count) {
  std::vector<unsigned char*> blocks;
  for (size_t i = 0; i < count; ++i) {
    auto* b = static_cast<unsigned char*>(pool.Allocate());
    std::memset(b, static_cast<int>(i & 0xff), kBlock);
    blocks.push_back(b);
  }
  return blocks;
}

TEST(CLMReleasingPool, BlocksHoldTheirBytesApartAndChunksGoBackOnceEmpty) {
  CLMReleasingPool pool(kBlock);
  const size_t perChunk = CLMReleasingPool::kChunkBytes / kBlock - 1;
  const size_t count = 2 * perChunk + 10;
  std::vector<unsigned char*> blocks = Fill(pool, count);
  for (size_t i = 0; i < count; ++i) {
    ASSERT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 8, 0u);
    ASSERT_TRUE(std::all_of(blocks[i], blocks[i] + kBlock,
                            [&](unsigned char c) { return c == (i & 0xff); }))
        << "block " << i << " was overwritten";
  }
  if (!CSXSmallPool::IsPooling()) {
    for (unsigned char* b : blocks) pool.Free(b);
    GTEST_SKIP() << "blocks come from the heap in this build";
  }
  EXPECT_EQ(pool.GetBlockCount(), count);
  EXPECT_EQ(pool.GetChunkCount(), 3u);
  // Every other block freed: no chunk empties, and the freed room is handed out again first.
  for (size_t i = 0; i < count; i += 2) pool.Free(blocks[i]);
  EXPECT_EQ(pool.GetChunkCount(), 3u);
  std::vector<unsigned char*> again = Fill(pool, count / 2);
  EXPECT_EQ(pool.GetChunkCount(), 3u);
  for (unsigned char* b : again) pool.Free(b);
  for (size_t i = 1; i < count; i += 2) pool.Free(blocks[i]);
  // One empty chunk stays mapped for the next block; the others are the system's again.
  EXPECT_EQ(pool.GetBlockCount(), 0u);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
  // A block made and freed in turn keeps to the chunk kept.
  for (int i = 0; i < 3; ++i) {
    void* b = pool.Allocate();
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    pool.Free(b);
  }
  EXPECT_EQ(pool.GetChunkCount(), 1u);
}

// The pages a chunk's blocks lie on are in memory before its first block is written: an edit
// that wakes thousands of topics takes a fresh chunk, and faulting its pages in one at a time
// cost more than the fields' making.
TEST(CLMReleasingPool, AFreshChunkIsInMemoryBeforeItsBlocksAreWritten) {
#if defined(MADV_POPULATE_WRITE)
  if (!CSXSmallPool::IsPooling()) GTEST_SKIP() << "blocks come from the heap in this build";
  CLMReleasingPool pool(kBlock);
  void* first = pool.Allocate();
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  void* chunk = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(first) &
                                        ~uintptr_t{CLMReleasingPool::kChunkBytes - 1});
  std::vector<unsigned char> resident(CLMReleasingPool::kChunkBytes / page);
  ASSERT_EQ(mincore(chunk, CLMReleasingPool::kChunkBytes, resident.data()), 0);
  const auto in =
      std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
  EXPECT_EQ(static_cast<size_t>(in), resident.size());
  pool.Free(first);
#else
  GTEST_SKIP() << "the system cannot fill a range in one call";
#endif
}

}  // namespace
