// Subtasks added in a batch are recalculated once, at its end, instead of after each value the
// adding sets. The tasks must end as adding them one by one leaves them: compared here value by
// value and as the stored bytes, beside links, a milestone and dates that the calendar moves.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "planning/calendar/LPDurationUnits.h"
#include "planning/links/LPLinkTypes.h"
#include "planning/task/CLPTaskManager.h"
#include "tests/planning/links/LPSchedFixture.h"
#include "tests/planning/schedule/LPTestWeek.h"

namespace {

using lptest::H;
using lptest::kMon;
using lptest::SchedFixture;

// Every value of every task a recalculation or the schedule writes, one task a line.
std::string Values(SchedFixture& f) {
  std::string out;
  for (IteratorT<CLPTask*> it = f.Tasks().Tasks(); !it.IsEnd(); it.Next()) {
    CLPTask* t = it.Get();
    if (!t || t->IsDeleted()) continue;
    const SLPTaskFields* fields = t->Fields();
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s kind %d start %.12f finish %.12f duration %.12f unit %d design %.12f %.12f "
                  "%.12f cost %.6f marks %d %d early %.12f %.12f late %.12f %.12f critical %d\n",
                  SXToUtf8(t->GetName()).c_str(), t->GetKind(), t->GetStartDate(),
                  t->GetFinishDate(), t->GetDuration(), t->GetDurationUnit(),
                  t->GetDesignStartDate(), t->GetDesignFinishDate(), t->GetDesignDuration(),
                  t->GetCost(), fields->Dates().lastChanged, fields->Dates().changedBefore,
                  t->GetDesignEarlyStart(), t->GetDesignEarlyFinish(), t->GetDesignLateStart(),
                  t->GetDesignLateFinish(), t->IsCriticalPath() ? 1 : 0);
    out += line;
  }
  return out;
}

// A page whose central topic starts on a Saturday (the calendar moves its design start to
// Monday), a milestone, and two tasks linked finish to start with a lag; then, in one change,
// subtrees under each of them, a value set on a new task before it gets subtasks, and a
// subtree three levels deep. `tweak` changes one new task's duration (to show the comparison
// sees it).
void Build(SchedFixture& f, bool batch, bool tweak = false) {
  ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
  central->SetStartDate(kMon - 2 + 10 * H);
  std::vector<CLPTask*> fixed = f.AddChildren(central, {"milestone", "before", "after"});
  fixed[0]->SetMilestone(true);
  fixed[1]->SetDurationInUnits(3, LPUnitDays);
  f.Links().AddLink(fixed[1], fixed[2], LPFinishToStart, 1, LPUnitDays, false);

  f.Kernel().BeginChange();
  if (batch) f.Tasks().BeginSubtaskBatch();
  int made = 0;
  std::function<void(ILPTask*, int)> grow = [&](ILPTask* parent, int depth) {
    for (int i = 0; i < 3; ++i) {
      ILPTask* t = parent->AddSubtask(-1);
      t->SetName(SXFromUtf8("new" + std::to_string(made++)));
      if (tweak && made == 7) t->SetDurationInUnits(2, LPUnitDays);
      if (depth > 0) grow(t, depth - 1);
    }
  };
  for (CLPTask* parent : fixed) grow(parent, 1);
  ILPTask* hours = central->AddSubtask(-1);
  hours->SetDurationInUnits(6, LPUnitHours);
  hours->SetStartDate(kMon + 2 + 14 * H);
  grow(hours, 2);
  grow(central, 0);
  if (batch) f.Tasks().EndSubtaskBatch();
  f.Kernel().EndChange();
}

TEST(SubtaskBatch, LeavesTheTasksAsAddingThemOneByOneDoes) {
  SchedFixture batched;
  Build(batched, true);
  SchedFixture oneByOne;
  Build(oneByOne, false);
  const std::string values = Values(oneByOne);
  // The fixture reaches what it is for: new tasks under the link's target, below the milestone
  // (which stops being one) and under a task of hours, started on the Monday.
  EXPECT_NE(values.find("milestone kind 1 "), std::string::npos);
  EXPECT_NE(values.find("new77 "), std::string::npos);
  EXPECT_EQ(Values(batched), values);
  EXPECT_EQ(batched.Store(), oneByOne.Store());

  SchedFixture tweaked;
  Build(tweaked, true, true);
  EXPECT_NE(Values(tweaked), values);
  EXPECT_NE(tweaked.Store(), oneByOne.Store());
}

// Batches nest; an end without a begin changes nothing; a batch left with its tasks settled
// leaves later adding as it was.
TEST(SubtaskBatch, NestedBatchesSettleAtTheOutermostEnd) {
  SchedFixture f;
  ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
  central->SetStartDate(kMon - 2 + 10 * H);
  f.Tasks().EndSubtaskBatch();
  f.Kernel().BeginChange();
  f.Tasks().BeginSubtaskBatch();
  f.Tasks().BeginSubtaskBatch();
  ILPTask* a = central->AddSubtask(-1);
  f.Tasks().EndSubtaskBatch();
  // Still in the outer batch: not recalculated yet.
  EXPECT_NE(a->GetDesignStartDate(), kMon + 8 * H);
  f.Tasks().EndSubtaskBatch();
  EXPECT_NEAR(a->GetDesignStartDate(), kMon + 8 * H, 1e-9);
  f.Kernel().EndChange();
  ILPTask* b = central->AddSubtask(-1);
  EXPECT_NEAR(b->GetDesignStartDate(), kMon + 8 * H, 1e-9);
  EXPECT_NEAR(b->GetDesignFinishDate(), kMon + 17 * H, 1e-9);
}

}  // namespace
