/*
 * Checks a holder that shares one block of values between copies. Copying a holder shares its
 * block, and the first write through either one gives the writer its own. A holder without a block
 * reads as the defaults, so a block equal to them can be dropped.
 */
#include "mapdrawing/kernel/TLMSharedBlock.h"

#include <gtest/gtest.h>

namespace {

struct SValues {
  double size = 0.0;
  int32_t count = 3;
  // Here -0.0 equals 0.0, while IsDefault compares bits and tells them apart.
  bool Equals(const SValues& o) const { return size == o.size && count == o.count; }
  bool IsDefault() const { return SXSameBits(size, 0.0) && count == 3; }
};

using Block = TLMSharedBlock<SValues>;

TEST(TLMSharedBlock, AWriteLeavesTheHoldersItWasSharedWithAlone) {
  Block a;
  a.Write().count = 5;
  Block b = a;
  Block c;
  c = b;
  c.Write().count = 9;
  b.Write().size = 2.5;
  EXPECT_EQ(a->count, 5);
  EXPECT_EQ(a->size, 0.0);
  EXPECT_EQ(b->count, 5);
  EXPECT_EQ(b->size, 2.5);
  EXPECT_EQ(c->count, 9);
  EXPECT_EQ(c->size, 0.0);
  // Assigning a holder its own block, and dropping a block others still hold, keep the values.
  Block& same = a;  // through a reference, which clang does not take for a slip
  a = same;
  Block d = a;
  // Back to the default count in a block of its own, so d can drop it while a keeps 5.
  d.Write().count = 3;
  d.DropIfDefault();
  EXPECT_FALSE(d.HasBlock());
  EXPECT_EQ(a->count, 5);
}

TEST(TLMSharedBlock, NoBlockEqualsABlockOfDefaultsButOnlyExactDefaultsAreDropped) {
  struct Case {
    const char* name;
    double size;
    int32_t count;
    bool dropped;
  };
  const Case cases[] = {
      {"defaults", 0.0, 3, true},
      {"negative zero", -0.0, 3, false},
      {"other count", 0.0, 4, false},
  };
  for (const Case& c : cases) {
    Block none;
    Block set;
    set.Write().size = c.size;
    set.Write().count = c.count;
    EXPECT_EQ(set.Equals(none), c.count == 3) << c.name;
    EXPECT_EQ(none.Equals(set), c.count == 3) << c.name;
    set.DropIfDefault();
    EXPECT_EQ(set.HasBlock(), !c.dropped) << c.name;
    // After a drop this reads the default; for negative zero it shows the sign was kept.
    EXPECT_TRUE(SXSameBits(set->size, c.size)) << c.name;
  }
}

}  // namespace
