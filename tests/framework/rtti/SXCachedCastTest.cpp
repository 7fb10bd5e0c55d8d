#include "framework/rtti/SXCachedCast.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Two interfaces reached from a common root, a virtual base shared by both, and parts at
// non-zero offsets, so that a cast kept from one object must be re-applied with an offset.
struct CRoot {
  virtual ~CRoot() = default;
  int root = 1;
};
struct CShared : virtual CRoot {
  double shared = 2;
};
struct CLeft : virtual CShared {
  int left = 3;
};
struct CRight : virtual CShared {
  virtual int Right() const { return right; }
  int right = 4;
};
struct CBoth : CLeft, CRight {
  char both[24] = {};
};
struct CLonger : CRight {
  char padding[40] = {};
};
struct COther : CRoot {};

// Many complete types of the same shape: more than the table holds, so answers are evicted and
// found again.
template <int N>
struct CNumbered : CBoth {
  char extra[N + 1] = {};
};

template <int... N>
void AddNumbered(std::vector<std::unique_ptr<CRoot>>& out, std::integer_sequence<int, N...>) {
  (out.push_back(std::make_unique<CNumbered<N>>()), ...);
}

// Asks for itself from its shared part while it is being built. Inside a larger object that part
// sits elsewhere than in an object of this type alone, so an answer kept for the type alone
// would point into the wrong place.
struct CBuilding : virtual CShared {
  CBuilding() { self = SXCachedCast<CBuilding>(static_cast<CRoot*>(this)); }
  CBuilding* self = nullptr;
};
struct CBuilt : CRight, CBuilding {
  char built[16] = {};
};

TEST(SXCachedCastTest, AnswersAsDynamicCastForEveryTypeAndPart) {
  std::vector<std::unique_ptr<CRoot>> objects;
  objects.push_back(std::make_unique<CBoth>());
  objects.push_back(std::make_unique<CLonger>());
  objects.push_back(std::make_unique<CLeft>());
  objects.push_back(std::make_unique<COther>());
  objects.push_back(std::make_unique<CRoot>());
  AddNumbered(objects, std::make_integer_sequence<int, 48>{});
  // Two rounds: the first fills the table, the second answers from it where it still holds.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < objects.size(); ++i) {
      CRoot* o = objects[i].get();
      SCOPED_TRACE("object " + std::to_string(i) + ", round " + std::to_string(round));
      EXPECT_EQ(SXCachedCast<CRight>(o), dynamic_cast<CRight*>(o));
      EXPECT_EQ(SXCachedCast<CLeft>(o), dynamic_cast<CLeft*>(o));
      // From an interface part to another one and back to a derived type.
      if (auto* left = dynamic_cast<CLeft*>(o)) {
        EXPECT_EQ(SXCachedCast<CRight>(left), dynamic_cast<CRight*>(left));
        EXPECT_EQ(SXCachedCast<CBoth>(left), dynamic_cast<CBoth*>(left));
      }
      const CRoot* constant = o;
      EXPECT_EQ(SXCachedCast<const CRight>(constant), dynamic_cast<const CRight*>(constant));
    }
  }
}

TEST(SXCachedCastTest, TwoObjectsOfOneTypeEachGetTheirOwnPart) {
  CBoth first;
  CBoth second;
  CRoot* a = &first;
  CRoot* b = &second;
  CRight* fromA = SXCachedCast<CRight>(a);
  CRight* fromB = SXCachedCast<CRight>(b);
  ASSERT_NE(fromA, nullptr);
  EXPECT_EQ(fromA, static_cast<CRight*>(&first));
  EXPECT_EQ(fromB, static_cast<CRight*>(&second));
  EXPECT_EQ(fromB->Right(), 4);
}

TEST(SXCachedCastTest, ObjectBeingBuiltFindsItsOwnPart) {
  // Alone, inside a larger object, and alone again: each answer comes after the other kind.
  auto alone = std::make_unique<CBuilding>();
  auto inside = std::make_unique<CBuilt>();
  auto againAlone = std::make_unique<CBuilding>();
  auto againInside = std::make_unique<CBuilt>();
  EXPECT_EQ(alone->self, alone.get());
  EXPECT_EQ(inside->self, static_cast<CBuilding*>(inside.get()));
  EXPECT_EQ(againAlone->self, againAlone.get());
  EXPECT_EQ(againInside->self, static_cast<CBuilding*>(againInside.get()));
  // Once built, the larger object answers as what it now is.
  CRoot* root = inside.get();
  EXPECT_EQ(SXCachedCast<CBuilding>(root), static_cast<CBuilding*>(inside.get()));
}

TEST(SXCachedCastTest, NullStaysNull) {
  CRoot* none = nullptr;
  EXPECT_EQ(SXCachedCast<CRight>(none), nullptr);
}

}  // namespace
