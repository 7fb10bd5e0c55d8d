#include "framework/core/CSXSmallPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// Blocks are written whole while others are taken and given back in random order, in rounds
// that each give back every block, so that slabs go and others come in their place: no block
// overlaps another, a block keeps what was written into it, and once every block is back the
// pool holds no slab more than before. The shared pools also remember where they found blocks.
TEST(CSXSmallPool, BlocksStayApartAndEmptySlabsGoBack) {
  for (size_t size : {size_t{8}, size_t{24}, size_t{64}}) {
    CSXSmallPool own(size);
    for (CSXSmallPool* pool : {&own, &CSXSmallPool::ForSize(size)}) {
      const bool shared = pool != &own;
      SCOPED_TRACE(testing::Message() << size << (shared ? " shared" : " own"));
      const size_t blocksBefore = pool->GetBlockCount();
      const size_t slabsBefore = pool->GetSlabCount();
      std::mt19937 rng(static_cast<unsigned>(size) + (shared ? 1 : 0));
      std::vector<std::pair<unsigned char*, unsigned char>> live;
      auto check = [&](const std::pair<unsigned char*, unsigned char>& entry) {
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(entry.first[i], entry.second);
      };
      auto giveBack = [&](size_t at) {
        check(live[at]);
        if (CSXSmallPool::IsPooling()) {
          ASSERT_TRUE(pool->Owns(live[at].first));
        }
        pool->Free(live[at].first);
        live[at] = live.back();
        live.pop_back();
      };
      for (int round = 0; round < 3; ++round) {
        for (int op = 0; op < 20000; ++op) {
          if (live.empty() || rng() % 3 != 0) {
            auto* block = static_cast<unsigned char*>(pool->Allocate());
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
            const auto fill = static_cast<unsigned char>(rng());
            std::memset(block, fill, size);
            live.emplace_back(block, fill);
          } else {
            giveBack(rng() % live.size());
          }
        }
        std::vector<unsigned char*> blocks;
        for (const auto& entry : live) {
          check(entry);
          blocks.push_back(entry.first);
        }
        std::sort(blocks.begin(), blocks.end());
        for (size_t i = 1; i < blocks.size(); ++i)
          ASSERT_GE(static_cast<size_t>(blocks[i] - blocks[i - 1]), size);
        if (CSXSmallPool::IsPooling()) {
          EXPECT_EQ(pool->GetBlockCount(), blocksBefore + live.size());
          EXPECT_GT(pool->GetSlabCount(), slabsBefore);
        }
        while (!live.empty()) giveBack(rng() % live.size());
        EXPECT_EQ(pool->GetBlockCount(), blocksBefore);
        EXPECT_EQ(pool->GetSlabCount(), slabsBefore);
      }
    }
  }
}

// The shared pool of a size and another of the same size, freeing by turns in random order:
// each finds its own slab for every block (the shared one remembers where it found the last),
// and a block is owned by exactly one of them.
TEST(CSXSmallPool, PoolsOfOneSizeKeepTheirOwnBlocks) {
  CSXSmallPool own(24);
  CSXSmallPool& shared = CSXSmallPool::ForSize(24);
  const size_t sharedBefore = shared.GetBlockCount();
  CSXSmallPool* pools[] = {&own, &shared};
  std::mt19937 rng(7);
  std::vector<std::pair<void*, int>> live;
  for (int op = 0; op < 30000; ++op) {
    if (live.empty() || rng() % 5 < 3) {
      const int which = static_cast<int>(rng() % 2);
      live.emplace_back(pools[which]->Allocate(), which);
    } else {
      const size_t at = rng() % live.size();
      const auto [block, which] = live[at];
      if (CSXSmallPool::IsPooling()) {
        ASSERT_TRUE(pools[which]->Owns(block));
        ASSERT_FALSE(pools[1 - which]->Owns(block));
      }
      pools[which]->Free(block);
      live[at] = live.back();
      live.pop_back();
    }
  }
  for (const auto& [block, which] : live) pools[which]->Free(block);
  EXPECT_EQ(own.GetBlockCount(), 0u);
  EXPECT_EQ(own.GetSlabCount(), 0u);
  EXPECT_EQ(shared.GetBlockCount(), sharedBefore);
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

// Blocks as large as a small object (up to the largest pooled size, where a slab holds a
// number of blocks that does not divide it) stay apart, keep their bytes, and are found again
// by their size; the slabs they needed go back when the last of them does.
TEST(CSXSmallPool, ObjectSizedBlocksAreAllPooled) {
  if (!CSXSmallPool::IsPooling()) GTEST_SKIP() << "blocks come from malloc in this build";
  for (size_t size : {size_t{72}, size_t{184}, CSXSmallPool::kMaxBlock}) {
    SCOPED_TRACE(size);
    CSXSmallPool& pool = CSXSmallPool::ForSize(size);
    const size_t blocksBefore = pool.GetBlockCount();
    const size_t slabsBefore = pool.GetSlabCount();
    std::vector<unsigned char*> blocks;
    const size_t count = 3 * CSXSmallPool::kSlabBytes / size;
    for (size_t i = 0; i < count; ++i) {
      auto* block = static_cast<unsigned char*>(SXSmallAllocate(size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
      std::memset(block, static_cast<int>(i & 0xFF), size);
      blocks.push_back(block);
    }
    EXPECT_EQ(SXSmallBlockSize(blocks.front()), size);
    EXPECT_EQ(SXSmallBlockSize(blocks.back()), size);
    EXPECT_GE(pool.GetSlabCount(), slabsBefore + 2);
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(blocks[i][0], static_cast<unsigned char>(i & 0xFF));
      ASSERT_EQ(blocks[i][size - 1], static_cast<unsigned char>(i & 0xFF));
    }
    std::vector<unsigned char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
      ASSERT_GE(static_cast<size_t>(sorted[i] - sorted[i - 1]), size);
    for (unsigned char* block : blocks) SXSmallFree(block, size);
    EXPECT_EQ(pool.GetBlockCount(), blocksBefore);
    EXPECT_EQ(pool.GetSlabCount(), slabsBefore);
  }
}

// A slab given back with freed blocks listed in it serves the next pool that needs one, of
// another size: the blocks it hands out there are laid out for their own size, stay apart, keep
// their bytes, and are that pool's alone.
TEST(CSXSmallPool, ASlabGivenBackServesAnotherSize) {
  for (const auto& [from, to] : {std::pair<size_t, size_t>{8, CSXSmallPool::kMaxBlock},
                                 std::pair<size_t, size_t>{CSXSmallPool::kMaxBlock, 24}}) {
    SCOPED_TRACE(testing::Message() << from << " to " << to);
    CSXSmallPool first(from);
    CSXSmallPool second(to);
    void* taken[3];
    for (void*& block : taken) block = first.Allocate();
    for (void* block : {taken[1], taken[0], taken[2]}) first.Free(block);
    EXPECT_EQ(first.GetSlabCount(), 0u);
    std::vector<std::pair<unsigned char*, unsigned char>> blocks;
    const size_t count = 2 * CSXSmallPool::kSlabBytes / to;
    for (size_t i = 0; i < count; ++i) {
      auto* block = static_cast<unsigned char*>(second.Allocate());
      const auto fill = static_cast<unsigned char>(i * 13);
      std::memset(block, fill, to);
      blocks.emplace_back(block, fill);
    }
    std::vector<unsigned char*> sorted;
    for (const auto& [block, fill] : blocks) {
      for (size_t k = 0; k < to; ++k) ASSERT_EQ(block[k], fill);
      if (CSXSmallPool::IsPooling()) {
        ASSERT_TRUE(second.Owns(block));
        ASSERT_FALSE(first.Owns(block));
      }
      sorted.push_back(block);
    }
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
      ASSERT_GE(static_cast<size_t>(sorted[i] - sorted[i - 1]), to);
    for (const auto& entry : blocks) second.Free(entry.first);
    EXPECT_EQ(second.GetBlockCount(), 0u);
    EXPECT_EQ(second.GetSlabCount(), 0u);
  }
}

// A pool owns its blocks and nothing else: not what lies just before a slab's first block or
// just past its last, not another pool's blocks of the same size, not memory from elsewhere, and
// no longer a block whose slab went back.
TEST(CSXSmallPool, OwnsOnlyItsBlocks) {
  if (!CSXSmallPool::IsPooling()) GTEST_SKIP() << "blocks come from malloc in this build";
  for (size_t size : {size_t{8}, size_t{40}, CSXSmallPool::kMaxBlock}) {
    SCOPED_TRACE(size);
    CSXSmallPool own(size);
    CSXSmallPool& shared = CSXSmallPool::ForSize(size);
    // Blocks fresh from a slab lie one after another: the first that does not starts the next.
    std::vector<char*> blocks{static_cast<char*>(own.Allocate())};
    for (;;) {
      blocks.push_back(static_cast<char*>(own.Allocate()));
      if (blocks.back() != blocks[blocks.size() - 2] + size) break;
    }
    ASSERT_EQ(own.GetSlabCount(), 2u);
    char* first = blocks.front();
    char* last = blocks[blocks.size() - 2];
    void* elsewhere = std::malloc(size);
    void* sharedBlock = shared.Allocate();
    int onStack = 0;
    const struct {
      const char* what;
      const void* at;
      bool owned;
    } cases[] = {
        {"first block", first, true},
        {"last block of the slab", last, true},
        {"first block of the next slab", blocks.back(), true},
        {"before the first block", first - 8, false},
        {"past the last block", last + size, false},
        {"a block of another pool", sharedBlock, false},
        {"a malloc block", elsewhere, false},
        {"the stack", &onStack, false},
    };
    for (const auto& c : cases) EXPECT_EQ(own.Owns(c.at), c.owned) << c.what;
    EXPECT_TRUE(shared.Owns(sharedBlock));
    EXPECT_FALSE(shared.Owns(first));
    own.Free(blocks.back());
    EXPECT_FALSE(own.Owns(blocks.back())) << "a block of a slab given back";
    blocks.pop_back();
    for (char* block : blocks) own.Free(block);
    EXPECT_FALSE(own.Owns(first));
    EXPECT_EQ(own.GetSlabCount(), 0u);
    shared.Free(sharedBlock);
    std::free(elsewhere);
  }
}

// Threads take blocks of every size from the shared pools, so that slabs are made and given back
// on several threads at once, and give back what another thread took: each block keeps its
// bytes, and the pools end as they began.
TEST(CSXSmallPool, ThreadsMakeAndGiveBackSlabsOfEverySize) {
  constexpr int kThreads = 4;
  constexpr size_t kBlocks = 6000;
  std::vector<size_t> blocksBefore;
  for (size_t size = 8; size <= CSXSmallPool::kMaxBlock; size += 8) {
    blocksBefore.push_back(CSXSmallPool::ForSize(size).GetBlockCount());
  }
  auto sizeOf = [](size_t i) { return (i * 7 % (CSXSmallPool::kMaxBlock / 8) + 1) * 8; };
  auto fillOf = [](int thread, size_t i) { return static_cast<unsigned char>(thread * 31 + i); };
  std::vector<std::vector<unsigned char*>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<unsigned char*>(SXSmallAllocate(sizeOf(i)));
        std::memset(block, fillOf(t, i), sizeOf(i));
        taken[t].push_back(block);
        // Some go back at once, which empties and makes slabs while others are being made.
        if (i % 5 == 4) {
          SXSmallFree(taken[t].back(), sizeOf(i));
          taken[t].back() = nullptr;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  std::vector<int> damaged(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int from = (t + 1) % kThreads;
      for (size_t i = 0; i < kBlocks; ++i) {
        unsigned char* block = taken[from][i];
        if (!block) continue;
        for (size_t k = 0; k < sizeOf(i); ++k) {
          if (block[k] != fillOf(from, i)) {
            ++damaged[t];
            break;
          }
        }
        SXSmallFree(block, sizeOf(i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[t], 0) << t;
  for (size_t size = 8; size <= CSXSmallPool::kMaxBlock; size += 8) {
    EXPECT_EQ(CSXSmallPool::ForSize(size).GetBlockCount(), blocksBefore[size / 8 - 1]) << size;
  }
}

TEST(CSXSmallPool, OnlySmallSizesArePooled) {
  void* small = SXSmallAllocate(24);
  void* large = SXSmallAllocate(CSXSmallPool::kMaxBlock + 8);
  EXPECT_EQ(SXSmallBlockSize(small), CSXSmallPool::IsPooling() ? 24u : 0u);
  EXPECT_EQ(SXSmallBlockSize(large), 0u);
  SXSmallFree(small, 24);
  SXSmallFree(large, CSXSmallPool::kMaxBlock + 8);
}

}  // namespace
