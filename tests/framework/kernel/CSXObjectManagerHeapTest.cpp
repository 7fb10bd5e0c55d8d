#include "framework/kernel/CSXObjectManagerHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "tests/framework/kernel/KernelTestObjects.h"

using namespace ideora::test;

namespace {

// Blocks of every size class and beyond, freed in random order: each block is its own (writing
// one never shows in another), aligned as malloc aligns, and the slabs go back once empty (one
// spare per class stays).
TEST(CSXObjectManagerHeap, BlocksAreDistinctAlignedAndGiveTheirSlabsBack) {
  struct Held {
    void* block;
    size_t size;
    uint8_t mark;
  };
  const size_t sizes[] = {
      1,   16, 17, 200, 1000, CSXObjectManagerHeap::kMaxBlock, CSXObjectManagerHeap::kMaxBlock + 1,
      5000};
  std::mt19937 random(7);
  std::vector<Held> held;
  for (int round = 0; round < 3000; ++round) {
    for (size_t size : sizes) {
      const auto mark = static_cast<uint8_t>(random());
      void* block = CSXObjectManagerHeap::Allocate(size);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
      std::memset(block, mark, size);
      held.push_back({block, size, mark});
    }
  }
  if (CSXObjectManagerHeap::IsPooling()) {
    EXPECT_GE(CSXObjectManagerHeap::GetBlockCount(200), 3000u);
    EXPECT_GT(CSXObjectManagerHeap::GetSlabCount(1000), 1u);
  }
  std::shuffle(held.begin(), held.end(), random);
  for (const Held& h : held) {
    const auto* bytes = static_cast<const uint8_t*>(h.block);
    ASSERT_TRUE(std::all_of(bytes, bytes + h.size, [&](uint8_t b) { return b == h.mark; }))
        << h.size;
    CSXObjectManagerHeap::Free(h.block, h.size);
  }
  if (CSXObjectManagerHeap::IsPooling()) {
    for (size_t size : {size_t{16}, size_t{200}, size_t{1000}}) {
      EXPECT_LE(CSXObjectManagerHeap::GetSlabCount(size), 1u) << size;
    }
  }
  // The free without a size (after a constructor threw) finds pooled and large blocks alike.
  CSXObjectManagerHeap::FreeUnsized(CSXObjectManagerHeap::Allocate(48));
  CSXObjectManagerHeap::FreeUnsized(CSXObjectManagerHeap::Allocate(4096));
}

// Kernel objects come from the heap and go back to it when the store is destroyed.
TEST(CSXObjectManagerHeap, KernelObjectsComeFromItAndGoBack) {
  if (!CSXObjectManagerHeap::IsPooling()) GTEST_SKIP() << "every block comes from operator new";
  const size_t before = CSXObjectManagerHeap::GetBlockCount(sizeof(CTestItem));
  {
    TestKernel k;
    k.kernel->BeginChange();
    for (int i = 0; i < 100; ++i) k.Objects().CreateObject(kTestItemID);
    k.kernel->EndChange();
    EXPECT_GE(CSXObjectManagerHeap::GetBlockCount(sizeof(CTestItem)), before + 100);
  }
  EXPECT_EQ(CSXObjectManagerHeap::GetBlockCount(sizeof(CTestItem)), before);
}

}  // namespace
