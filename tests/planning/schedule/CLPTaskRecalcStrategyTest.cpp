#include "planning/schedule/CLPTaskRecalcStrategyTM.h"

#include <gtest/gtest.h>

#include <cmath>

#include "planning/task/CLPTaskManager.h"
#include "tests/planning/links/LPSchedFixture.h"
#include "tests/planning/schedule/LPTestWeek.h"

namespace {

using lptest::H;
using lptest::kMon;
using lptest::SchedFixture;

TEST(CLPTaskRecalcStrategy, PhaseSpansItsSubtasksAndRollsUp) {
  SchedFixture f;
  ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
  auto phase = f.AddChildren(central, {"P"})[0];
  auto subs = f.AddChildren(phase, {"work", "mile"});
  subs[0]->SetDurationInUnits(2, LPUnitDays);
  subs[0]->SetStartDate(kMon + 8 * H);
  subs[1]->SetMilestone(true);
  subs[1]->SetStartDate(kMon + 7 + 10 * H);  // a week later: the two do not overlap
  subs[0]->SetComplete(0.5);
  subs[0]->SetBaseCost(30);
  subs[1]->SetBaseCost(12);
  // Duration: the task's entered two days plus the milestone's none.
  EXPECT_NEAR(phase->GetDesignDuration(), 16 * H, 1e-9);
  EXPECT_NEAR(phase->GetDesignStartDate(), kMon + 8 * H, 1e-9);
  EXPECT_NEAR(phase->GetDesignFinishDate(), kMon + 7 + 10 * H, 1e-9);
  // Completion weighted by design durations (the milestone weighs nothing); costs add up.
  EXPECT_NEAR(phase->GetComplete(), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(phase->GetBaseCost(), 42);
  // All subtasks without duration: completion 0, not a division by zero.
  subs[0]->SetMilestone(true);
  EXPECT_EQ(phase->GetComplete(), 0.0);
}

// Each recalculation of a phase sums its own subtasks as they stand then, for its dates and its
// costs alike: phases recalculated one after the other by the same strategy, and a phase again
// after one of its subtasks changed.
TEST(CLPTaskRecalcStrategy, EachPhaseRecalculationSumsItsOwnSubtasksAsTheyStand) {
  SchedFixture f;
  ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
  auto phases = f.AddChildren(central, {"P", "Q"});
  auto inP = f.AddChildren(phases[0], {"p1", "p2"});
  auto inQ = f.AddChildren(phases[1], {"q1"});
  inP[0]->SetStartDate(kMon + 8 * H);
  inP[1]->SetStartDate(kMon + 1 + 8 * H);
  inP[0]->SetBaseCost(10);
  inP[1]->SetBaseCost(5);
  inQ[0]->SetStartDate(kMon + 7 + 8 * H);
  inQ[0]->SetDurationInUnits(2, LPUnitDays);
  inQ[0]->SetBaseCost(7);
  inQ[0]->SetComplete(0.5);
  struct SExpected {
    ILPTask* phase;
    double start, finish, baseCost, complete;
  };
  const auto check = [](const SExpected& e, const char* when) {
    EXPECT_NEAR(e.phase->GetDesignStartDate(), e.start, 1e-9) << when;
    EXPECT_NEAR(e.phase->GetDesignFinishDate(), e.finish, 1e-9) << when;
    EXPECT_DOUBLE_EQ(e.phase->GetBaseCost(), e.baseCost) << when;
    EXPECT_NEAR(e.phase->GetComplete(), e.complete, 1e-9) << when;
  };
  const SExpected p{phases[0], kMon + 8 * H, kMon + 1 + 17 * H, 15, 0};
  SExpected q{phases[1], kMon + 7 + 8 * H, kMon + 8 + 17 * H, 7, 0.5};
  check(p, "as made");
  check(q, "as made");
  for (ILPTask* phase : {phases[0], phases[1], phases[0], phases[1]}) {
    f.Kernel().BeginChange();
    f.Tasks().RecalcTask(phase, 0);
    f.Kernel().EndChange();
    check(p, "one after the other");
    check(q, "one after the other");
  }
  inQ[0]->SetBaseCost(9);
  inQ[0]->SetComplete(1);
  f.Kernel().BeginChange();
  f.Tasks().RecalcTask(phases[1], 0);
  f.Kernel().EndChange();
  q.baseCost = 9;
  q.complete = 1;
  check(p, "after a subtask of the other changed");
  check(q, "after a subtask changed");
}

// A change that runs down a chain inside nested phases: the phases are summed once the chain
// is settled, and a task linked from the outer phase follows the phase's final finish.
TEST(CLPTaskRecalcStrategy, NestedPhasesFollowAChainAndMoveTheirSuccessor) {
  SchedFixture f;
  ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
  auto top = f.AddChildren(central, {"P", "X"});
  auto inP = f.AddChildren(top[0], {"Q", "p4"});
  auto chain = f.AddChildren(inP[0], {"q1", "q2", "q3"});
  for (ILPTask* t : {static_cast<ILPTask*>(top[1]), static_cast<ILPTask*>(inP[1]),
                     static_cast<ILPTask*>(chain[0]), static_cast<ILPTask*>(chain[1]),
                     static_cast<ILPTask*>(chain[2])}) {
    t->SetStartDate(kMon + 8 * H);
    t->SetDurationInUnits(1, LPUnitDays);
  }
  ASSERT_EQ(f.Links().AddLink(chain[0], chain[1], LPFinishToStart, 0, 2, false), LPLinkAccepted);
  ASSERT_EQ(f.Links().AddLink(chain[1], chain[2], LPFinishToStart, 0, 2, false), LPLinkAccepted);
  ASSERT_EQ(f.Links().AddLink(top[0], top[1], LPFinishToStart, 0, 2, false), LPLinkAccepted);
  // Each successor starts where its predecessor finishes: q1 Monday to Wednesday evening, q3
  // Thursday evening to Friday evening.
  chain[0]->SetDurationInUnits(3, LPUnitDays);
  EXPECT_NEAR(chain[2]->GetDesignStartDate(), kMon + 3 + 17 * H, 1e-9);
  for (ILPTask* phase : {static_cast<ILPTask*>(inP[0]), static_cast<ILPTask*>(top[0])}) {
    EXPECT_NEAR(phase->GetDesignStartDate(), kMon + 8 * H, 1e-9);
    EXPECT_NEAR(phase->GetDesignFinishDate(), kMon + 4 + 17 * H, 1e-9);
  }
  EXPECT_NEAR(top[1]->GetDesignStartDate(), kMon + 4 + 17 * H, 1e-9);
  // And back: everything moves in again.
  chain[0]->SetDurationInUnits(1, LPUnitDays);
  EXPECT_NEAR(top[0]->GetDesignFinishDate(), kMon + 2 + 17 * H, 1e-9);
  EXPECT_NEAR(top[1]->GetDesignStartDate(), kMon + 2 + 17 * H, 1e-9);
}

TEST(CLPTaskRecalcStrategy, MilestoneStaysAtTheEndOfTheWorkingDay) {
  SchedFixture f;
  ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
  ILPTask* m = f.AddChildren(central, {"M"})[0];
  m->SetMilestone(true);
  m->SetStartDate(kMon + 17 * H);
  EXPECT_NEAR(m->GetDesignStartDate(), kMon + 17 * H, 1e-9);
  EXPECT_EQ(m->GetDesignDuration(), 0.0);
  m->SetStartDate(kMon + 17.5 * H);
  EXPECT_NEAR(m->GetDesignStartDate(), kMon + 1 + 8 * H, 1e-9);
  EXPECT_NEAR(m->GetDesignFinishDate(), kMon + 1 + 8 * H, 1e-9);
}

TEST(CLPTaskRecalcStrategy, FinishSetLastDerivesTheDuration) {
  SchedFixture f;
  ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
  ILPTask* t = f.AddChildren(central, {"T"})[0];
  t->SetStartDate(kMon + 8 * H);
  t->SetFinishDate(kMon + 2 + 12 * H);  // marks: finish last, start before
  EXPECT_NEAR(t->GetDesignStartDate(), kMon + 8 * H, 1e-9);
  EXPECT_NEAR(t->GetDesignDuration(), 20 * H, 1e-9);
}

// A link into a phase constrains the phase's leaves; changing the link's lag, type or
// predecessor afterwards gives the leaves the dates adding the changed link gives.
TEST(CLPTaskRecalcStrategy, ChangingALinkIntoAPhaseReschedulesItsLeaves) {
  struct Case {
    const char* name;
    int32_t type;
    double lag;
    bool fromB;
  };
  const Case cases[] = {
      {"lag", LPFinishToStart, 1.0, false},
      {"type", LPStartToStart, 0.0, false},
      {"predecessor", LPFinishToStart, 0.0, true},
  };
  struct Net {
    SchedFixture f;
    std::vector<CLPTask*> top, leaves;
    Net() {
      ILPTask* central = f.AddPage()->GetRootTask()->GetSubtask(0);
      top = f.AddChildren(central, {"A", "B", "P"});
      leaves = f.AddChildren(top[2], {"p1", "p2"});
      for (CLPTask* t : {top[0], top[1], leaves[0], leaves[1]}) {
        t->SetStartDate(kMon + 8 * H);
        t->SetDurationInUnits(1, LPUnitDays);
      }
      top[0]->SetDurationInUnits(2, LPUnitDays);
      top[1]->SetDurationInUnits(3, LPUnitDays);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Net changed;
    ASSERT_EQ(changed.f.Links().AddLink(changed.top[0], changed.top[2], LPFinishToStart, 0,
                                        LPUnitDays, false),
              LPLinkAccepted);
    auto* link = dynamic_cast<CLPLink*>(
        changed.f.Links().FindLink(changed.top[0], changed.top[2], LPFinishToStart));
    ASSERT_NE(link, nullptr);
    const double before = changed.leaves[0]->GetDesignStartDate();
    if (c.type != LPFinishToStart) changed.f.Links().SetLinkType(link, c.type);
    if (c.lag != 0.0) changed.f.Links().SetLinkLag(link, c.lag, LPUnitDays);
    if (c.fromB) changed.f.Links().SetLinkFrom(link, changed.top[1]);

    Net fresh;
    ASSERT_EQ(fresh.f.Links().AddLink(fresh.top[c.fromB ? 1 : 0], fresh.top[2], c.type, c.lag,
                                      LPUnitDays, false),
              LPLinkAccepted);
    // The changed link moves the leaves away from where the first link put them.
    EXPECT_GT(std::fabs(fresh.leaves[0]->GetDesignStartDate() - before), 1e-6);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(changed.leaves[i]->GetDesignStartDate(), fresh.leaves[i]->GetDesignStartDate(),
                  1e-9);
      EXPECT_NEAR(changed.leaves[i]->GetDesignFinishDate(), fresh.leaves[i]->GetDesignFinishDate(),
                  1e-9);
    }
    EXPECT_NEAR(changed.top[2]->GetDesignStartDate(), fresh.top[2]->GetDesignStartDate(), 1e-9);
  }
}

}  // namespace
