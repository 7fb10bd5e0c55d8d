// Durations whose working-time walk would run past the supported dates are refused rather than
// counted as no time at all.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "planning/calendar/LPWorkingTime.h"
#include "planning/links/LPLinkTypes.h"
#include "planning/project/CLPProject.h"
#include "tests/planning/links/LPSchedFixture.h"

using namespace ideora::test;

namespace {

class DurationWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = f.AddPage();
    central = page->GetTreeItemOf()->ChildItem(0)->GetTask();
    auto xy = f.AddChildren(central, {"X", "Y"});
    x = xy[0];
    y = xy[1];
  }

  lptest::SchedFixture f{true};
  CLPProject* page = nullptr;
  ILPTask* central = nullptr;
  CLPTask *x = nullptr, *y = nullptr;
};

TEST_F(DurationWalkTest, DurationsThatCannotBeWalkedAreRefused) {
  // Near the last supported day a year of work leaves the range.
  y->SetStartAndFinish(kLPLastDay - 30, kLPLastDay - 20);
  x->SetStartAndFinish(40000, 40002);
  const int32_t unit = y->GetDurationUnit();
  struct Case {
    const char* name;
    std::function<void()> edit;
  };
  const Case cases[] = {
      {"a year near the last day", [&] { y->SetDuration(365.0, unit); }},
      {"start and a year near the last day",
       [&] { y->SetStartAndDuration(kLPLastDay - 40, 365.0, unit); }},
      {"longer than all the dates there are", [&] { x->SetDuration(4.0e6, unit); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> before = f.Store();
    c.edit();
    EXPECT_EQ(f.Store(), before);
    // A duration is never counted as none.
    for (CLPTask* t : {x, y}) EXPECT_GT(t->GetFinishDate(), t->GetStartDate());
  }
  // What can be walked is taken.
  y->SetDuration(5.0, unit);
  EXPECT_DOUBLE_EQ(y->GetDuration(), 5.0);
  EXPECT_GT(y->GetFinishDate(), y->GetStartDate());
  x->SetDuration(300.0, unit);
  EXPECT_DOUBLE_EQ(x->GetDuration(), 300.0);
}

}  // namespace
