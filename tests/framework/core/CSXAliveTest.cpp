#include "framework/core/CSXAlive.h"

#include <gtest/gtest.h>

#include "framework/core/CSXSmallPool.h"

#include <cstdint>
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

TEST(CSXAlive, AnIdWatchIsOneWordThatKeepsItsIdWhetherItWatchesOrNot) {
  // Without an owner: the id alone, any 32-bit value, and -1 for the empty watch.
  for (const int32_t id : {-1, 0, 7, -5, INT32_MAX, INT32_MIN}) {
    const CSXAliveIdWatch alone(id);
    EXPECT_EQ(alone.GetId(), id);
    EXPECT_FALSE(alone.IsAlive());
    EXPECT_EQ(alone.GetOwner(), nullptr);
    EXPECT_TRUE(alone == CSXAliveIdWatch(id));
    EXPECT_FALSE(alone == CSXAliveIdWatch(id == 0 ? 1 : 0));
  }
  EXPECT_EQ(CSXAliveIdWatch().GetId(), -1);
  EXPECT_TRUE(CSXAliveIdWatch() == CSXAliveIdWatch(-1));

  const size_t lives = CSXSmallPool::ForSize(16).GetBlockCount();
  std::optional<CSXAliveIdWatch> kept;
  {
    Owner owner;
    // An earlier plain naming watch made the life with the id: id watches share it.
    const CSXAliveWatch first = owner.alive.WatchNaming(&owner, 42);
    CSXAliveIdWatch watch = owner.alive.WatchNamingId(&owner, 42);
    EXPECT_TRUE(watch.IsAlive());
    EXPECT_EQ(watch.GetOwner(), &owner);
    EXPECT_EQ(watch.GetId(), 42);
    EXPECT_FALSE(watch == CSXAliveIdWatch(42)) << "a watch of the owner is not the id alone";
    CSXAliveIdWatch copy = watch;
    EXPECT_TRUE(copy == watch);
    CSXAliveIdWatch moved = std::move(copy);
    EXPECT_EQ(copy.GetId(), -1)
        << "a moved-from watch watches nothing";  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(moved == watch);
    kept = moved;
    watch = CSXAliveIdWatch(3);
    EXPECT_EQ(watch.GetId(), 3);
  }
  EXPECT_FALSE(kept->IsAlive());
  EXPECT_EQ(kept->GetId(), 42) << "the id outlives the owner";
  EXPECT_NE(kept->GetOwner(), nullptr) << "still names the owner, for comparing";
  kept.reset();
  if (CSXSmallPool::IsPooling()) {
    EXPECT_EQ(CSXSmallPool::ForSize(16).GetBlockCount(), lives) << "the naming life went back";
  }
}

// A token shared by a part that watches plainly and one that names its owner (a store object
// that is also an RTTIObject) is watched the naming way first; should a plain watch come first
// all the same (while the owner is half made or half destroyed), an id watch names the id
// alone, instead of reading a plain life as a naming one.
TEST(CSXAlive, AnIdWatchOfATokenWatchedPlainlyFirstNamesTheIdAlone) {
  Owner owner;
  const CSXAliveWatch plain = owner.alive.Watch();
  const CSXAliveIdWatch watch = owner.alive.WatchNamingId(&owner, 42);
  EXPECT_EQ(watch.GetId(), 42);
  EXPECT_EQ(watch.GetOwner(), nullptr);
  EXPECT_TRUE(watch == CSXAliveIdWatch(42));
  EXPECT_TRUE(plain.IsAlive());
}

// A token may let go of its record while no watch holds it: the watches still held keep theirs
// and stay alive, a watch taken after the drop is alive and ends with the owner as any other,
// and the record dropped goes back to its pool.
TEST(CSXAlive, ATokenDropsOnlyARecordThatNoWatchHolds) {
  const size_t lives = CSXSmallPool::ForSize(16).GetBlockCount();
  std::optional<CSXAliveIdWatch> after;
  {
    Owner owner;
    (void)owner.alive.WatchNamingId(&owner, 7);
    EXPECT_TRUE(owner.alive.HasLife());
    owner.alive.DropUnwatched();
    EXPECT_FALSE(owner.alive.HasLife()) << "watched only in passing";
    if (CSXSmallPool::IsPooling()) {
      EXPECT_EQ(CSXSmallPool::ForSize(16).GetBlockCount(), lives);
    }

    const CSXAliveIdWatch held = owner.alive.WatchNamingId(&owner, 7);
    owner.alive.DropUnwatched();
    EXPECT_TRUE(owner.alive.HasLife());
    EXPECT_TRUE(held.IsAlive());
    EXPECT_EQ(held.GetOwner(), &owner);
    EXPECT_TRUE(owner.alive.WatchNamingId(&owner, 7) == held) << "one record while it is held";

    Owner other;
    (void)other.alive.Watch();
    other.alive.DropUnwatched();
    after = other.alive.WatchNamingId(&other, 8);
    EXPECT_TRUE(after->IsAlive());
    EXPECT_EQ(after->GetId(), 8);
  }
  EXPECT_FALSE(after->IsAlive());
  after.reset();
  if (CSXSmallPool::IsPooling()) {
    EXPECT_EQ(CSXSmallPool::ForSize(16).GetBlockCount(), lives);
  }
}
