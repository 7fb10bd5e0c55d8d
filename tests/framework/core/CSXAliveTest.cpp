#include "framework/core/CSXAlive.h"

#include <gtest/gtest.h>

#include "framework/core/CSXSmallPool.h"

#include <memory>
#include <optional>

namespace {

struct Owner {
  CSXAliveToken alive;
};

}  // namespace

TEST(CSXAlive, WatchesEndWithTheirOwnerAndNeverWithAnother) {
  auto owner = std::make_unique<Owner>();
  const CSXAliveWatch first = owner->alive.Watch();
  const CSXAliveWatch second = owner->alive.Watch();
  std::optional<Owner> copy;
  copy.emplace(*owner);
  const CSXAliveWatch ofCopy = copy->alive.Watch();
  EXPECT_TRUE(first.IsAlive());
  EXPECT_TRUE(second.IsAlive());

  owner.reset();
  EXPECT_FALSE(first.IsAlive());
  EXPECT_FALSE(second.IsAlive());
  EXPECT_TRUE(ofCopy.IsAlive()) << "a copy lives on its own";
  // A new object at the freed address has a new life, so old watches stay dead.
  auto again = std::make_unique<Owner>();
  (void)again->alive.Watch();
  EXPECT_FALSE(first.IsAlive());

  copy.reset();
  EXPECT_FALSE(ofCopy.IsAlive());
  EXPECT_FALSE(CSXAliveWatch().IsAlive()) << "a watch of nothing";
}

TEST(CSXAlive, KillEndsEarlierWatchesOnly) {
  Owner owner;
  const CSXAliveWatch before = owner.alive.Watch();
  owner.alive.Kill();
  const CSXAliveWatch after = owner.alive.Watch();
  EXPECT_FALSE(before.IsAlive());
  EXPECT_TRUE(after.IsAlive());
}

TEST(CSXAlive, ANamingWatchNamesItsOwnerAfterItIsGoneAndFreesItsLife) {
  const size_t lives = CSXSmallPool::ForSize(16).GetBlockCount();
  std::optional<CSXAliveWatch> named;
  std::optional<CSXAliveWatch> plain;
  {
    Owner owner;
    Owner other;
    named = owner.alive.WatchNaming(&owner);
    // Later watches of the token share its one life, whichever way they are taken.
    EXPECT_TRUE(owner.alive.Watch().SameLife(*named));
    EXPECT_EQ(owner.alive.WatchNaming(&other).GetOwner(), &owner);
    plain = other.alive.Watch();
    EXPECT_EQ(plain->GetOwner(), nullptr);
    EXPECT_FALSE(plain->SameLife(*named));
    EXPECT_TRUE(named->IsAlive());
  }
  EXPECT_FALSE(named->IsAlive());
  EXPECT_NE(named->GetOwner(), nullptr) << "still names the owner, for comparing";
  EXPECT_EQ(CSXAliveWatch().GetOwner(), nullptr);
  named.reset();
  plain.reset();
  if (CSXSmallPool::IsPooling()) {
    EXPECT_EQ(CSXSmallPool::ForSize(16).GetBlockCount(), lives) << "the naming life went back";
  }
}
