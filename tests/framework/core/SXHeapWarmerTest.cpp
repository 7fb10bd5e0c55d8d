/*
 * Grows the real heap with malloc while a warmer runs, and asks the kernel which pages of the new
 * room are resident. Growth is read from the program break, so the tests skip unless
 * SXKeepFreedHeap succeeds. Expected sizes are added to mallinfo2().fordblks, the room already
 * free in the heap, so that they speak of growth beyond it.
 */
#include "framework/core/SXHeapWarmer.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/core/SXHeapPolicy.h"

namespace {

constexpr uintptr_t kPage = 4096;

// The raw system call with 0 moves nothing and returns the current break.
uintptr_t HeapEnd() {
  return static_cast<uintptr_t>(syscall(SYS_brk, 0));
}

// Resident pages among [from, to).
size_t Resident(uintptr_t from, uintptr_t to) {
  // mincore needs a page-aligned start. Both ends round down: 0x1234 to 0x3010 becomes 0x1000 to
  // 0x3000, two pages.
  from &= ~(kPage - 1);
  to &= ~(kPage - 1);
  if (to <= from) return 0;
  std::vector<unsigned char> pages((to - from) / kPage);
  if (mincore(reinterpret_cast<void*>(from), to - from, pages.data()) != 0) return 0;
  size_t resident = 0;
  // Only the lowest bit of each byte tells residency; the others are reserved.
  for (unsigned char page : pages) resident += page & 1;
  return resident;
}

struct SHeld {
  std::vector<void*> blocks;
  ~SHeld() {
    for (void* block : blocks) std::free(block);
  }
};

// The warmer fills the heap's new room ahead of its use, never past the expected growth, and
// never changes what the reading thread wrote there.
TEST(SXHeapWarmer, FillsTheExpectedRoomAheadAndWritesNothing) {
  if (!SXKeepFreedHeap()) GTEST_SKIP() << "the heap is not the C library's";
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  constexpr size_t kBlock = 64 * 1024;
  constexpr size_t kExpected = SXHeapWarmer::kSmallest + (size_t{8} << 20);
  const size_t room = mallinfo2().fordblks;
  // Declared before the warmer, so the blocks are freed after it ends, even when an ASSERT returns
  // early.
  SHeld held;
  SXHeapWarmer warmer(room + kExpected);
  if (!warmer.IsWarming()) GTEST_SKIP() << "no second thread here";
  const uintptr_t start = HeapEnd();
  const uintptr_t limit = start + kExpected;
  uintptr_t last = 0;
  int aheadChecked = 0;
  int pastChecked = 0;
  // Runs two steps beyond the expected growth, so that the heap also passes the limit.
  for (size_t made = 0; made < kExpected + 2 * SXHeapWarmer::kStep; made += kBlock) {
    auto* block = static_cast<unsigned char*>(std::malloc(kBlock));
    ASSERT_NE(block, nullptr);
    std::memset(block, static_cast<int>(held.blocks.size() & 0xff), kBlock);
    held.blocks.push_back(block);
    last = std::max(last, reinterpret_cast<uintptr_t>(block) + kBlock);
    // Looks once per 16 blocks, which is 1 MiB of new data.
    if (held.blocks.size() % 16 != 0) continue;
    const uintptr_t end = HeapEnd();
    // Room the heap took while warming and nothing uses yet, with slack for a large page the
    // system may have put under the last block.
    const uintptr_t unused = std::max(start, (last + 2 * kLarge) & ~(kLarge - 1));
    if (unused + kLarge < std::min(end, limit) && aheadChecked == 0) {
      // Below the limit: filled soon, before anything is put there.
      const uintptr_t to = std::min(end, limit) & ~(kPage - 1);
      // The deadline turns a warmer that never fills the room into a failure instead of a hang.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (Resident(unused, to) < (to - unused) / kPage &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(Resident(unused, to), (to - unused) / kPage);
      ++aheadChecked;
    }
    // Rounding leaves more than one large page and at most two after the limit: 1 MiB past a
    // boundary gives the boundary 4 MiB up.
    const uintptr_t past = std::max(unused, (limit + 2 * kLarge) & ~(kLarge - 1));
    if (past + kPage < end) {
      EXPECT_EQ(Resident(past, end), 0u);
      ++pastChecked;
    }
  }
  // Without these counts the test could pass having checked nothing.
  EXPECT_EQ(aheadChecked, 1);
  EXPECT_GT(pastChecked, 0);
  std::vector<unsigned char> pattern(kBlock);
  for (size_t i = 0; i < held.blocks.size(); ++i) {
    std::fill(pattern.begin(), pattern.end(), static_cast<unsigned char>(i & 0xff));
    ASSERT_EQ(std::memcmp(held.blocks[i], pattern.data(), kBlock), 0) << "block " << i;
  }
}

TEST(SXHeapWarmer, SmallGrowthAndASecondWarmerStartNoThread) {
  if (!SXKeepFreedHeap()) GTEST_SKIP() << "the heap is not the C library's";
  const size_t room = mallinfo2().fordblks;
  SXHeapWarmer small(room + SXHeapWarmer::kSmallest / 2);
  EXPECT_FALSE(small.IsWarming());
  SXHeapWarmer first(room + 4 * SXHeapWarmer::kSmallest);
  SXHeapWarmer second(room + 4 * SXHeapWarmer::kSmallest);
  EXPECT_FALSE(second.IsWarming());
}

}  // namespace
