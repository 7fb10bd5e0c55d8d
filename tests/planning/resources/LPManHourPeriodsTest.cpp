#include "planning/resources/LPManHourPeriods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "planning/schedule/LPScheduleCalc.h"
#include "tests/planning/schedule/LPTestWeek.h"

namespace {

using lptest::H;
using lptest::kMon;

TEST(LPSpreadManHours, WorkAndMaterialPeriodsFollowTheWorkingIntervals) {
  lptest::Week week;
  struct Row {
    const char* name;
    double rate, start, finish;
    std::vector<std::pair<double, double>> periods;  // start, man-hours
    double total;
  };
  // A work resource at use 100 has the rate 1.0 (man-hours per working hour), at use 50 the
  // rate 0.5. A material quantity of 10 over two working days (16 h) has the rate 10 / (16/24).
  const Row rows[] = {
      {"work at 100 %",
       1.0,
       kMon + 8 * H,
       kMon + 17 * H,
       {{kMon + 8 * H, 4 * H}, {kMon + 13 * H, 4 * H}},
       8 * H},
      {"work at 50 %",
       0.5,
       kMon + 8 * H,
       kMon + 17 * H,
       {{kMon + 8 * H, 2 * H}, {kMon + 13 * H, 2 * H}},
       4 * H},
      {"material 10 over two days",
       10.0 / (16 * H),
       kMon + 8 * H,
       kMon + 1 + 17 * H,
       {{kMon + 8 * H, 2.5},
        {kMon + 13 * H, 2.5},
        {kMon + 1 + 8 * H, 2.5},
        {kMon + 1 + 13 * H, 2.5}},
       10.0},
      {"clipped at both ends",
       1.0,
       kMon + 10 * H,
       kMon + 14 * H,
       {{kMon + 10 * H, 2 * H}, {kMon + 13 * H, 1 * H}},
       3 * H},
      // A finish exactly at 13:00 gives no empty afternoon period.
      {"finish at an interval start",
       1.0,
       kMon + 8 * H,
       kMon + 13 * H,
       {{kMon + 8 * H, 4 * H}},
       4 * H},
      {"over a weekend",
       1.0,
       kMon - 3 + 13 * H,
       kMon + 12 * H,
       {{kMon - 3 + 13 * H, 4 * H}, {kMon + 8 * H, 4 * H}},
       8 * H},
      {"empty range", 1.0, kMon + 9 * H, kMon + 9 * H, {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    LPManHourPeriods periods;
    EXPECT_NEAR(LPSpreadManHours(week, r.rate, r.start, r.finish, periods), r.total, 1e-9);
    ASSERT_EQ(periods.size(), r.periods.size());
    size_t i = 0;
    for (const auto& [start, value] : periods) {
      EXPECT_NEAR(start, r.periods[i].first, 1e-9);
      EXPECT_NEAR(value.manHours, r.periods[i].second, 1e-9);
      EXPECT_GT(value.finish, start);
      ++i;
    }
  }
}

TEST(LPSpreadManHours, RefusesNonFiniteValues) {
  lptest::Week week;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  LPManHourPeriods periods;
  EXPECT_EQ(LPSpreadManHours(week, 1.0, kMon, inf, periods), 0.0);
  EXPECT_EQ(LPSpreadManHours(week, 1.0, nan, kMon, periods), 0.0);
  EXPECT_EQ(LPSpreadManHours(week, nan, kMon, kMon + 1, periods), 0.0);
  EXPECT_TRUE(periods.empty());
  EXPECT_FALSE(LPIsUsablePeriod(kMon, kMon, 1.0));
  EXPECT_FALSE(LPIsUsablePeriod(kMon, kMon + 1, inf));
  EXPECT_TRUE(LPIsUsablePeriod(kMon, kMon + 1, 0.0));
}

TEST(LPManHoursInRange, CountsThePartOfEachPeriodInsideTheWindow) {
  LPManHourPeriods periods{{kMon + 8 * H, {kMon + 12 * H, 4 * H}},
                           {kMon + 13 * H, {kMon + 17 * H, 4 * H}}};
  // A window that starts inside the first period takes its last hour.
  EXPECT_NEAR(LPManHoursInRange(periods, kMon + 11 * H, kMon + 14 * H), 2 * H, 1e-9);
  EXPECT_NEAR(LPManHoursInRange(periods, kMon, kMon + 1), 8 * H, 1e-9);
  EXPECT_EQ(LPManHoursInRange(periods, kMon + 12 * H, kMon + 13 * H), 0.0);
  EXPECT_EQ(LPManHoursInRange({}, kMon, kMon + 1), 0.0);
  // A period of no length (from an old file) counts nothing instead of dividing by zero.
  LPManHourPeriods empty{{kMon + 9 * H, {kMon + 9 * H, 1.0}}};
  EXPECT_EQ(LPManHoursInRange(empty, kMon, kMon + 1), 0.0);
}

TEST(LPCosts, WorkCostInTheCostUnitAndMaterialShare) {
  SLPWorkSettings settings;
  // 8 working hours (1/3 of a model day) at 10 per hour, per working day, per model minute.
  EXPECT_NEAR(LPWorkCost(10.0, LPUnitHours, 8 * H, settings), 80.0, 1e-9);
  EXPECT_NEAR(LPWorkCost(10.0, LPUnitDays, 8 * H, settings), 10.0, 1e-9);
  EXPECT_NEAR(LPWorkCost(1.0, LPUnitMinutes, 8 * H, settings), 480.0, 1e-9);
  // A quarter of the quantity's periods inside the window costs a quarter of the use.
  EXPECT_NEAR(LPMaterialCost(10.0, 2.5, 10.0), 2.5, 1e-12);
  EXPECT_EQ(LPMaterialCost(10.0, 2.5, 0.0), 0.0);
}

TEST(LPSweepLoad, OverallocationBoundaryIsAboveOneByMoreThan1e6) {
  char cells[3] = {};
  CLPTask* t1 = reinterpret_cast<CLPTask*>(&cells[0]);
  CLPTask* t2 = reinterpret_cast<CLPTask*>(&cells[1]);
  auto periods = [](double use) {
    // One working interval of 4 h at the given percentage.
    return LPManHourPeriods{{kMon + 8 * H, {kMon + 12 * H, use * 0.01 * 4 * H}}};
  };
  struct Row {
    double a, b;
    bool overloaded;
  };
  const Row rows[] = {{60, 50, true}, {50, 50, false}, {50, 50.00001, false}, {50, 50.001, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << " + " << r.b);
    LPManHourPeriods pa = periods(r.a), pb = periods(r.b);
    std::vector<SLPLoadSource> sources{{t1, &pa}, {t2, &pb}};
    EXPECT_EQ(LPSweepLoad(sources, kMon, kMon + 1, nullptr), r.overloaded);
    std::map<double, SLPLoadPoint> points;
    EXPECT_EQ(LPSweepLoad(sources, kMon, kMon + 1, &points), r.overloaded);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points.begin()->second.load, (r.a + r.b) / 100, 1e-9);
    EXPECT_EQ(points.begin()->second.active.size(), 2u);
    EXPECT_NEAR(points.rbegin()->second.load, 0.0, 1e-9);
    EXPECT_TRUE(points.rbegin()->second.active.empty());
  }
  // Outside the window nothing counts.
  LPManHourPeriods pa = periods(80), pb = periods(80);
  std::vector<SLPLoadSource> sources{{t1, &pa}, {t2, &pb}};
  EXPECT_FALSE(LPSweepLoad(sources, kMon + 1, kMon + 2, nullptr));
}

TEST(LPSweepLoad, TouchingPeriodsCancelInOneGroup) {
  char cells[2] = {};
  CLPTask* t1 = reinterpret_cast<CLPTask*>(&cells[0]);
  CLPTask* t2 = reinterpret_cast<CLPTask*>(&cells[1]);
  // Task 1 runs full time until 10:00, task 2 from 10:00 (+ 1e-7 day); never both at once.
  LPManHourPeriods p1{{kMon + 8 * H, {kMon + 10 * H, 2 * H}}};
  LPManHourPeriods p2{{kMon + 10 * H + 1e-7, {kMon + 12 * H, 2 * H - 1e-7}}};
  std::vector<SLPLoadSource> sources{{t1, &p1}, {t2, &p2}};
  std::map<double, SLPLoadPoint> points;
  EXPECT_FALSE(LPSweepLoad(sources, kMon, kMon + 1, &points));
  ASSERT_EQ(points.size(), 3u);
  // At the shared instant task 1 has left and task 2 is active.
  const SLPLoadPoint& middle = std::next(points.begin())->second;
  EXPECT_NEAR(middle.load, 1.0, 1e-6);
  ASSERT_EQ(middle.active.size(), 1u);
  EXPECT_EQ(middle.active.begin()->first, t2);
  // A period of no length adds no rate.
  LPManHourPeriods p3{{kMon + 9 * H, {kMon + 9 * H, 5.0}}};
  sources.push_back({t2, &p3});
  EXPECT_FALSE(LPSweepLoad(sources, kMon, kMon + 1, nullptr));
}

}  // namespace
