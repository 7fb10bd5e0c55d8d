#include "framework/core/CSXSmallPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// Blocks are written whole while others are taken and given back in random order: no block
// overlaps another, a block keeps what was written into it, and once every block is back the
// pool holds no slab.
TEST(CSXSmallPool, BlocksStayApartAndEmptySlabsGoBack) {
  for (size_t size : {size_t{8}, size_t{24}, size_t{64}}) {
    CSXSmallPool pool(size);
    std::mt19937 rng(static_cast<unsigned>(size));
    std::vector<std::pair<unsigned char*, unsigned char>> live;
    auto check = [&](const std::pair<unsigned char*, unsigned char>& entry) {
      for (size_t i = 0; i < size; ++i) ASSERT_EQ(entry.first[i], entry.second) << size;
    };
    for (int op = 0; op < 20000; ++op) {
      if (live.empty() || rng() % 3 != 0) {
        auto* block = static_cast<unsigned char*>(pool.Allocate());
        ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
        const auto fill = static_cast<unsigned char>(rng());
        std::memset(block, fill, size);
        live.emplace_back(block, fill);
      } else {
        const size_t at = rng() % live.size();
        check(live[at]);
        pool.Free(live[at].first);
        live[at] = live.back();
        live.pop_back();
      }
    }
    std::vector<unsigned char*> blocks;
    for (const auto& entry : live) {
      check(entry);
      blocks.push_back(entry.first);
    }
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); ++i)
      ASSERT_GE(static_cast<size_t>(blocks[i] - blocks[i - 1]), size) << size;
    if (CSXSmallPool::IsPooling()) {
      EXPECT_EQ(pool.GetBlockCount(), live.size());
      EXPECT_GT(pool.GetSlabCount(), 0u);
      EXPECT_TRUE(pool.Owns(live.front().first));
    }
    for (const auto& entry : live) pool.Free(entry.first);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetSlabCount(), 0u) << size;
  }
}

// Blocks taken on one thread may be freed on another (a liveness record goes with its last
// watch, wherever that ends).
TEST(CSXSmallPool, ThreadsTakeAndGiveBackBlocks) {
  CSXSmallPool pool(16);
  std::vector<void*> handedOver(4000);
  for (void*& block : handedOver) block = pool.Allocate();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<void*> own;
      for (int i = 0; i < 2000; ++i) {
        own.push_back(pool.Allocate());
        if (i % 3 == 0) {
          pool.Free(own.back());
          own.pop_back();
        }
      }
      for (size_t i = static_cast<size_t>(t); i < handedOver.size(); i += 4) {
        pool.Free(handedOver[i]);
      }
      for (void* block : own) pool.Free(block);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(pool.GetBlockCount(), 0u);
  EXPECT_EQ(pool.GetSlabCount(), 0u);
}

TEST(CSXSmallPool, OnlySmallSizesArePooled) {
  void* small = SXSmallAllocate(24);
  void* large = SXSmallAllocate(CSXSmallPool::kMaxBlock + 8);
  EXPECT_EQ(SXSmallBlockSize(small), CSXSmallPool::IsPooling() ? 24u : 0u);
  EXPECT_EQ(SXSmallBlockSize(large), 0u);
  SXSmallFree(small, 24);
  SXSmallFree(large, CSXSmallPool::kMaxBlock + 8);
}

// A store's records take pool blocks of their size, rounded up to 16 above the small sizes so
// that each is aligned as malloc's are, up to the largest pooled size; larger ones come from
// operator new. Blocks handed out together never overlap.
TEST(CSXSmallPool, RecordsArePooledUpToTheLargestSizeAndAligned) {
  struct Case {
    size_t size;
    size_t pooledAs;
  };
  const Case cases[] = {{24, 24},   {64, 64},   {65, 80}, {88, 96},
                        {144, 144}, {256, 256}, {257, 0}, {1000, 0}};
  for (const Case& c : cases) {
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 300; ++i) {
      auto* block = static_cast<unsigned char*>(SXRecordAllocate(c.size));
      std::memset(block, i, c.size);
      blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
      unsigned char* block = blocks[i];
      EXPECT_EQ(SXSmallBlockSize(block), CSXSmallPool::IsPooling() ? c.pooledAs : 0u) << c.size;
      const size_t alignment = c.size > CSXSmallPool::kMaxBlock ? 16 : 8;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << c.size;
      for (size_t k = 0; k < c.size; ++k) {
        ASSERT_EQ(block[k], static_cast<unsigned char>(i)) << c.size << " " << i;
      }
    }
    for (unsigned char* block : blocks) SXRecordFree(block, c.size);
  }
}

}  // namespace
