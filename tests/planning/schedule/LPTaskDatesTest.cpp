#include "planning/schedule/LPTaskDates.h"

#include <gtest/gtest.h>

#include "planning/links/LPLinkTypes.h"
#include "planning/schedule/LPScheduleCalc.h"
#include "tests/planning/schedule/LPTestWeek.h"

namespace {

using lptest::H;
using lptest::kMon;

TEST(LPTaskDates, ValueToComputeAndAnchoredDateTables) {
  struct Row {
    int32_t last, before, compute, anchored;
  };
  const Row rows[] = {
      {1, 2, 3, 1}, {1, 3, 2, 1}, {1, 0, 2, 1}, {2, 1, 3, 2}, {2, 3, 1, 2}, {3, 2, 1, 2},
      {3, 1, 2, 1}, {3, 0, 2, 1}, {0, 2, 0, 2}, {7, 1, 0, 1}, {0, 0, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.last << "/" << r.before);
    EXPECT_EQ(LPValueToCompute(r.last, r.before), r.compute);
    EXPECT_EQ(LPAnchoredDate(r.last, r.before), r.anchored);
  }
}

// A predecessor from Monday 8:00 to Wednesday 17:00 and a successor of one working day
// (8 h) entered at Monday 8:00 with the default markers (start set last: the finish follows).
// Each link type moves the successor behind its constraint and keeps its working duration.
TEST(LPTaskDates, EachLinkTypeMovesTheSuccessorKeepingItsWorkingDuration) {
  lptest::Week week;
  const double predStart = kMon + 8 * H;
  const double predFinish = kMon + 2 + 17 * H;
  struct Row {
    const char* name;
    int32_t type;
    double lag;
    double start, finish;
  };
  const Row rows[] = {
      // start no earlier than Mon 8:00 + 4 h
      {"start-to-start", LPStartToStart, 4 * H, kMon + 12 * H, kMon + 1 + 12 * H},
      // finish no earlier than Mon 8:00 + 16 h = Tue 17:00
      {"start-to-finish", LPStartToFinish, 16 * H, kMon + 1 + 8 * H, kMon + 1 + 17 * H},
      // start no earlier than Wed 17:00 + 4 h = Thu 12:00
      {"finish-to-start", LPFinishToStart, 4 * H, kMon + 3 + 12 * H, kMon + 4 + 12 * H},
      // finish no earlier than Thu 12:00; the start is 8 working hours before it
      {"finish-to-finish", LPFinishToFinish, 4 * H, kMon + 2 + 13 * H, kMon + 3 + 12 * H},
      // lag 0: the start is the predecessor's finish itself
      {"finish-to-start, lag 0", LPFinishToStart, 0, kMon + 2 + 17 * H, kMon + 3 + 17 * H},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SLPLinkConstraints k = LPComputeConstraints(week, {{predStart, predFinish, r.type, r.lag}});
    EXPECT_TRUE(k.Any());
    SLPTaskDates out =
        LPRecalcTaskDates(week, {kMon + 8 * H, kMon + 17 * H, 8 * H}, LPValueToCompute(1, 3), k);
    EXPECT_NEAR(out.start, r.start, 1e-9);
    EXPECT_NEAR(out.finish, r.finish, 1e-9);
    EXPECT_NEAR(out.duration, 8 * H, 1e-9);
    EXPECT_NEAR(LPWorkBetween(week, out.start, out.finish), 8 * H, 1e-9);
  }
}

TEST(LPTaskDates, ConstraintsTakeTheLatestCandidateOfEachKind) {
  lptest::Week week;
  SLPLinkConstraints k =
      LPComputeConstraints(week, {{kMon + 8 * H, kMon + 17 * H, LPFinishToStart, 0},
                                  {kMon + 1 + 8 * H, kMon + 1 + 17 * H, LPFinishToStart, 0},
                                  {kMon + 8 * H, kMon + 17 * H, LPStartToStart, 0},
                                  {kMon + 8 * H, kMon + 17 * H, 9, 0}});
  EXPECT_TRUE(k.hasStart);
  EXPECT_FALSE(k.hasFinish);
  EXPECT_DOUBLE_EQ(k.start, kMon + 1 + 17 * H);
  EXPECT_FALSE(LPComputeConstraints(week, {}).Any());
}

TEST(LPTaskDates, EachValueToComputeWithAndWithoutConstraints) {
  lptest::Week week;
  const SLPLinkConstraints none;
  // Finish set last: the start follows; the finish is snapped back first.
  SLPTaskDates out = LPRecalcTaskDates(week, {0, kMon + 4 + 17 * H, 8 * H}, 1, none);
  EXPECT_NEAR(out.start, kMon + 4 + 8 * H, 1e-9);
  // ... and a start constraint after that start moves both.
  SLPLinkConstraints ks;
  ks.hasStart = true;
  ks.start = kMon + 4 + 13 * H;
  out = LPRecalcTaskDates(week, {0, kMon + 4 + 17 * H, 8 * H}, 1, ks);
  EXPECT_NEAR(out.start, kMon + 4 + 13 * H, 1e-9);
  EXPECT_NEAR(out.finish, kMon + 7 + 12 * H, 1e-9);

  // Start and finish set: the duration follows, from the snapped dates (Sat -> Mon 8:00).
  out = LPRecalcTaskDates(week, {kMon - 2, kMon + 1 + 17 * H, 0}, 3, none);
  EXPECT_NEAR(out.start, kMon + 8 * H, 1e-9);
  EXPECT_NEAR(out.duration, 16 * H, 1e-9);
  // With a start constraint the span keeps its working time behind it.
  ks.start = kMon + 2 + 8 * H;
  out = LPRecalcTaskDates(week, {kMon + 8 * H, kMon + 1 + 17 * H, 0}, 3, ks);
  EXPECT_NEAR(out.start, kMon + 2 + 8 * H, 1e-9);
  EXPECT_NEAR(out.finish, kMon + 3 + 17 * H, 1e-9);
  EXPECT_NEAR(out.duration, 16 * H, 1e-9);
  // A finish before the start collapses to the start.
  out = LPRecalcTaskDates(week, {kMon + 1 + 8 * H, kMon + 8 * H, 5}, 3, none);
  EXPECT_EQ(out.finish, out.start);
  EXPECT_EQ(out.duration, 0.0);

  // Nothing to compute: the entered values stay.
  out = LPRecalcTaskDates(week, {1.5, 2.5, 3.5}, 0, ks);
  EXPECT_EQ(out.start, 1.5);
  EXPECT_EQ(out.finish, 2.5);
  EXPECT_EQ(out.duration, 3.5);
}

TEST(LPTaskDates, MilestoneStaysAtTheEndOfAWorkingDayOnly) {
  lptest::Week week;
  const SLPLinkConstraints none;
  EXPECT_DOUBLE_EQ(LPRecalcMilestoneDate(week, kMon + 17 * H, none), kMon + 17 * H);
  EXPECT_DOUBLE_EQ(LPRecalcMilestoneDate(week, kMon + 17.5 * H, none), kMon + 1 + 8 * H);
  EXPECT_DOUBLE_EQ(LPRecalcMilestoneDate(week, kMon + 10 * H, none), kMon + 10 * H);
  // Friday evening moves to Monday.
  EXPECT_DOUBLE_EQ(LPRecalcMilestoneDate(week, kMon - 3 + 18 * H, none), kMon + 8 * H);
  SLPLinkConstraints k;
  k.hasFinish = true;
  k.finish = kMon + 2 + 17 * H;
  EXPECT_DOUBLE_EQ(LPRecalcMilestoneDate(week, kMon + 8 * H, k), kMon + 2 + 17 * H);
}

TEST(LPTaskDates, DurationFromRateMapCountsOnlyBusySegments) {
  // Busy 8-12, idle 12-13, busy 13-17 (rates cancelling at the boundaries).
  std::vector<std::pair<double, double>> map{
      {8 * H, 1.0}, {12 * H, -1.0}, {13 * H, 0.5}, {17 * H, -0.5}};
  EXPECT_NEAR(LPDurationFromRateMap(map), 8 * H, 1e-12);
  EXPECT_EQ(LPDurationFromRateMap({}), 0.0);
}

}  // namespace
