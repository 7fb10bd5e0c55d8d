#include "framework/core/CSXAlive.h"

#include <gtest/gtest.h>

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
