#include "framework/core/SXExactCast.h"

#include <gtest/gtest.h>

namespace {

struct Base {
  virtual ~Base() = default;
};
struct Other {
  virtual ~Other() = default;
};
struct Target : Other, Base {};
struct MoreDerived : Target {};
struct Unrelated : Base {};
struct ViaVirtual : virtual Base {};

// The exact-type shortcut answers what dynamic_cast answers, for the exact type, a class derived
// from the target (where the shortcut does not apply), an unrelated class, a virtual base (where
// it cannot apply) and no object; a target that is a second base must come back adjusted.
TEST(SXExactCastTest, AnswersAsDynamicCastDoes) {
  Target target;
  MoreDerived more;
  Unrelated unrelated;
  ViaVirtual viaVirtual;
  Base* const cases[] = {static_cast<Base*>(&target), static_cast<Base*>(&more), &unrelated,
                         &viaVirtual, nullptr};
  for (Base* object : cases) {
    EXPECT_EQ(SXExactCast<Target>(object), dynamic_cast<Target*>(object));
    EXPECT_EQ(SXExactCast<ViaVirtual>(object), dynamic_cast<ViaVirtual*>(object));
  }
  EXPECT_EQ(SXExactCast<Target>(static_cast<Base*>(&target)), &target);
  EXPECT_NE(static_cast<void*>(static_cast<Base*>(&target)), static_cast<void*>(&target));
  EXPECT_EQ(SXExactCast<Target>(static_cast<Base*>(&more)), static_cast<Target*>(&more));
}

}  // namespace
