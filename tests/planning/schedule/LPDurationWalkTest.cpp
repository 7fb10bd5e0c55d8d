// Durations whose working-time walk would run past the supported dates are refused rather than
// counted as no time at all.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/platform/SXMessageBox.h"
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

// The schedule pass walks durations and lags from dates the setters never saw: a link or an edit
// elsewhere that carries a task past the last day refuses the whole change, which leaves the
// stored bytes as they were and tells the caller, instead of storing the walk as no time.
TEST(ScheduleWalk, AChangeWhoseScheduleLeavesTheDatesIsRefused) {
  struct Case {
    const char* name;
    // Sets up what stands (committed) and returns the edit to be refused.
    std::function<std::function<void()>(lptest::SchedFixture&, CLPTask*, CLPTask*)> arrange;
  };
  const Case cases[] = {
      {"a link pushes its successor past the last day",
       [](lptest::SchedFixture& f, CLPTask* a, CLPTask* b) -> std::function<void()> {
         a->SetStartAndFinish(kLPLastDay - 10, kLPLastDay - 2);
         b->SetStartAndFinish(40000, 40030);
         return [&f, a, b] { f.Links().AddLink(a, b, LPFinishToStart, 0, 2, false); };
       }},
      {"a longer predecessor pushes its successor past the last day",
       [](lptest::SchedFixture& f, CLPTask* a, CLPTask* b) -> std::function<void()> {
         a->SetStartAndFinish(kLPLastDay - 400, kLPLastDay - 390);
         b->SetStartAndFinish(40000, 40300);
         EXPECT_EQ(f.Links().AddLink(a, b, LPFinishToStart, 0, 2, false), LPLinkAccepted);
         return [a] { a->SetStartAndFinish(kLPLastDay - 400, kLPLastDay - 150); };
       }},
      {"a lag that no longer fits after the predecessor moved",
       [](lptest::SchedFixture& f, CLPTask* a, CLPTask* b) -> std::function<void()> {
         a->SetStartAndFinish(kLPLastDay - 400, kLPLastDay - 398);
         b->SetStartAndFinish(40000, 40001);
         EXPECT_EQ(f.Links().AddLink(a, b, LPFinishToStart, 20.0, 2, false), LPLinkAccepted);
         return [a] { a->SetStartAndFinish(kLPLastDay - 30, kLPLastDay - 28); };
       }},
      {"a start near the last day under a linked successor",
       [](lptest::SchedFixture& f, CLPTask* a, CLPTask* b) -> std::function<void()> {
         a->SetStartAndFinish(40000, 40002);
         b->SetStartAndFinish(40000, 40050);
         EXPECT_EQ(f.Links().AddLink(a, b, LPStartToStart, 0, 2, false), LPLinkAccepted);
         return [a] { a->SetStartDate(kLPLastDay - 5); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lptest::SchedFixture f;
    ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
    auto ab = f.AddChildren(central, {"A", "B"});
    std::function<void()> edit = c.arrange(f, ab[0], ab[1]);
    const std::vector<uint8_t> before = f.Store();
    const double startB = ab[1]->GetDesignStartDate();
    CSXHeadlessMessageBoxPresenter presenter;
    CSXMessageBoxPresenterScope scope(&presenter);
    f.Kernel().BeginChange();
    edit();
    EXPECT_FALSE(f.Kernel().EndChange());
    EXPECT_EQ(presenter.Requests().size(), 1u);
    EXPECT_EQ(f.Store(), before);
    EXPECT_EQ(ab[1]->GetDesignStartDate(), startB);
    for (CLPTask* t : ab) {
      EXPECT_LE(t->GetDesignEarlyFinish(), kLPLastDay + 1.0);
      EXPECT_GE(t->GetDesignEarlyFinish(), t->GetDesignEarlyStart());
    }
    // The kernel goes on: a later change that fits is made.
    f.Kernel().BeginChange();
    ab[1]->SetDuration(3.0, ab[1]->GetDurationUnit());
    EXPECT_TRUE(f.Kernel().EndChange());
    EXPECT_DOUBLE_EQ(ab[1]->GetDuration(), 3.0);
    EXPECT_NE(f.Store(), before);
  }
}

}  // namespace
