/*
 * Follows one reference-counted block through sharing, copy on write and release, reading the use
 * count of a shared pointer stored in the values to see how many copies exist at each step.
 */
#include "framework/undo/TSXCountedBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// The tracker's count tells how many blocks still hold values: a share let go twice or never
// shows there.
struct SValues {
  int32_t count = 0;
  std::shared_ptr<int> tracker;
};
using Block = TSXCountedBlock<SValues>;

TEST(TSXCountedBlock, AWriterGetsACopyOnlyWhileOthersHoldTheBlockAndTheLastHolderFreesIt) {
  auto tracker = std::make_shared<int>(0);
  Block* first = new Block(SValues{1, tracker});
  EXPECT_FALSE(first->IsShared());
  EXPECT_EQ(Block::Unshare(first), first);

  Block* second = first->Share();
  EXPECT_EQ(second, first);
  EXPECT_TRUE(first->IsShared());
  // Unshare gives up second's share of the old block, so first is left as its only holder.
  Block* written = Block::Unshare(second);
  ASSERT_NE(written, first);
  written->count = 2;
  EXPECT_EQ(first->count, 1);
  EXPECT_FALSE(first->IsShared());
  EXPECT_FALSE(written->IsShared());
  // Three holders: the local tracker, the values in first and their copy in written.
  EXPECT_EQ(tracker.use_count(), 3);

  Block::Release(first);
  EXPECT_EQ(tracker.use_count(), 2);
  EXPECT_EQ(written->count, 2);
  Block::Release(written);
  EXPECT_EQ(tracker.use_count(), 1);
  Block::Release(nullptr);
}

}  // namespace
