/*
 * Checks date arithmetic in working time on a small in-memory calendar, then the rules for a day's
 * intervals and the duration unit conversions. A date is a double whose whole part counts days and
 * whose fraction is the time of day. The functions under test ask StandardWeek for each day, which
 * answers from its excepted days first and its weekly pattern second. Table rows go through
 * RunCase, one call per row; the other tests call the functions directly.
 */
#include "planning/calendar/LPWorkingTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "planning/calendar/LPDurationUnits.h"

namespace {

// Monday 3 January 2000.
constexpr double kMon = 36528.0;
constexpr double kFri = kMon + 4;
constexpr double H = 1.0 / 24.0;

// Monday to Friday, 8:00-12:00 and 13:00-17:00, plus excepted days.
class StandardWeek : public ILPCalendarMSGetData {
 public:
  StandardWeek() {
    // Saturday and Sunday get the same intervals and differ only in the working flag, so code that
    // ignored the flag would count weekend hours. Index 0 is Sunday, as in LPWeekDay.
    for (int i = 0; i < 7; ++i) {
      week_[i].working = (i >= 1 && i <= 5) ? 1 : 0;
      week_[i].AddInterval(8 * H, 12 * H);
      week_[i].AddInterval(13 * H, 17 * H);
    }
  }
  bool HasWorkingTime() const override {
    for (const SLPCalendarDay& d : week_)
      if (d.working && !d.intervals.empty()) return true;
    return false;
  }
  const SLPCalendarDay* GetDayDescription(double date) const override {
    // Keys are whole day numbers, so any time on an excepted day finds its entry. The entry
    // replaces the weekday completely; nothing is merged from week_.
    auto it = excepted_.find(static_cast<int>(LPDayOf(date)));
    if (it != excepted_.end()) return &it->second;
    int w = LPWeekDay(date);
    return w < 0 ? nullptr : &week_[w];
  }
  SLPCalendarDay& Except(double day) { return excepted_[static_cast<int>(day)]; }
  SLPCalendarDay week_[7];

 private:
  std::map<int, SLPCalendarDay> excepted_;
};

enum class Op { Add, Subtract, Between, Next, Previous };

struct Case {
  const char* name;
  Op op;
  double a;
  double b;
  bool ok;
  double expected;
};

// Next and Previous return the moment itself and report no failure, so ok keeps its initial true
// and c.b is ignored.
double RunCase(const ILPCalendarMSGetData& cal, const Case& c, bool& ok) {
  double out = 0;
  ok = true;
  switch (c.op) {
    case Op::Add:
      ok = LPAddWorkingTime(cal, c.a, c.b, out);
      break;
    case Op::Subtract:
      ok = LPSubtractWorkingTime(cal, c.a, c.b, out);
      break;
    case Op::Between:
      ok = LPWorkingTimeBetween(cal, c.a, c.b, out);
      break;
    case Op::Next:
      out = LPNextWorkingMoment(cal, c.a);
      break;
    case Op::Previous:
      out = LPPreviousWorkingMoment(cal, c.a);
      break;
  }
  return out;
}

TEST(LPWorkingTime, StandardWeekTable) {
  // Friday 16:00 plus 2 h uses the hour up to 17:00, skips the weekend and spends the other hour
  // on Monday from 8:00, ending at 9:00. The eps rows use 0.000005 days, about 0.43 s, which
  // counts as no time. An interval's edge belongs to it, so Next at 12:00 stays there instead of
  // moving to 13:00.
  const Case cases[] = {
      {"add across the weekend", Op::Add, kFri + 16 * H, 2 * H, true, kMon + 7 + 9 * H},
      {"add ends at the end of the morning", Op::Add, kMon + 10 * H, 2 * H, true, kMon + 12 * H},
      {"add across the midday break", Op::Add, kMon + 11 * H, 2 * H, true, kMon + 14 * H},
      {"add before the working day starts", Op::Add, kMon + 6 * H, 1 * H, true, kMon + 9 * H},
      {"add a whole working day", Op::Add, kMon + 8 * H, 8 * H, true, kMon + 17 * H},
      {"add a working week", Op::Add, kMon + 8 * H, 40 * H, true, kFri + 17 * H},
      {"add within eps keeps the start", Op::Add, kMon + 10 * H, 0.000005, true, kMon + 10 * H},
      {"add zero", Op::Add, kMon + 10 * H, 0, true, kMon + 10 * H},
      {"add negative subtracts", Op::Add, kMon + 7 + 9 * H, -2 * H, true, kFri + 16 * H},
      {"subtract across the weekend", Op::Subtract, kMon + 7 + 9 * H, 2 * H, true, kFri + 16 * H},
      {"subtract across the midday break", Op::Subtract, kMon + 14 * H, 2 * H, true, kMon + 11 * H},
      {"between around a working day", Op::Between, kMon + 7 * H, kMon + 18 * H, true, 8 * H},
      {"between across the weekend", Op::Between, kFri + 16 * H, kMon + 7 + 9 * H, true, 2 * H},
      {"between inside the break", Op::Between, kMon + 12.25 * H, kMon + 12.75 * H, true, 0},
      {"between equal within eps", Op::Between, kMon, kMon + 0.000005, true, 0},
      {"between reversed", Op::Between, kMon + 10 * H, kMon + 9 * H, false, 0},
      {"next at the end of an interval", Op::Next, kMon + 12 * H, 0, true, kMon + 12 * H},
      {"next inside the break", Op::Next, kMon + 12.5 * H, 0, true, kMon + 13 * H},
      {"next after Friday", Op::Next, kFri + 18 * H, 0, true, kMon + 7 + 8 * H},
      {"next on Saturday", Op::Next, kFri + 1 + 10 * H, 0, true, kMon + 7 + 8 * H},
      {"next inside an interval", Op::Next, kMon + 9.5 * H, 0, true, kMon + 9.5 * H},
      {"previous before Monday", Op::Previous, kMon + 7 + 7 * H, 0, true, kFri + 17 * H},
      {"previous inside the break", Op::Previous, kMon + 12.5 * H, 0, true, kMon + 12 * H},
      {"previous at the start of an interval", Op::Previous, kMon + 13 * H, 0, true, kMon + 13 * H},
  };
  StandardWeek cal;
  for (const Case& c : cases) {
    bool ok = false;
    double got = RunCase(cal, c, ok);
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_NEAR(got, c.expected, 1e-9) << c.name;
  }
}

TEST(LPWorkingTime, CollectorRecordsEachWorkedSegment) {
  StandardWeek cal;
  LPIntervalCollector segments;
  double end = 0;
  ASSERT_TRUE(LPAddWorkingTime(cal, kMon + 11 * H, 3 * H, end, &segments));
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_NEAR(segments.begin()->first, kMon + 11 * H, 1e-9);
  EXPECT_NEAR(segments.begin()->second, kMon + 12 * H, 1e-9);
  EXPECT_NEAR(segments.rbegin()->first, kMon + 13 * H, 1e-9);
  EXPECT_NEAR(segments.rbegin()->second, kMon + 15 * H, 1e-9);

  LPIntervalCollector inDay;
  // From 10:00 to 14:00 there are two hours before the break and one after. Segments are recorded
  // here as fractions of the day, so the first starts at 10 * H, while LPAddWorkingTime records
  // full dates.
  double sum = LPWorkingTimeInDay(cal, kMon, kMon + 10 * H, kMon + 14 * H, true, true, &inDay);
  EXPECT_NEAR(sum, 3 * H, 1e-9);
  ASSERT_EQ(inDay.size(), 2u);
  EXPECT_NEAR(inDay.begin()->first, 10 * H, 1e-9);
  EXPECT_NEAR(LPWorkingTimeInDay(cal, kFri + 1, 0, 0, false, false), 0.0, 0.0);
}

TEST(LPWorkingTime, ExceptedDaysOverrideTheWeek) {
  StandardWeek cal;
  cal.Except(kMon + 1);  // Tuesday off
  SLPCalendarDay& saturday = cal.Except(kMon + 5);
  saturday.working = 1;
  saturday.AddInterval(10 * H, 11 * H);

  double end = 0;
  ASSERT_TRUE(LPAddWorkingTime(cal, kMon + 16 * H, 2 * H, end));
  EXPECT_NEAR(end, kMon + 2 + 9 * H, 1e-9);
  // Friday 17:00 is already the end of work, so the hour comes from the excepted Saturday,
  // 10:00-11:00, and not from Monday.
  ASSERT_TRUE(LPAddWorkingTime(cal, kFri + 17 * H, 1 * H, end));
  EXPECT_NEAR(end, kMon + 5 + 11 * H, 1e-9);
  EXPECT_NEAR(LPNextWorkingMoment(cal, kFri + 18 * H), kMon + 5 + 10 * H, 1e-9);
}

TEST(LPWorkingTime, DayWalksAreBounded) {
  StandardWeek cal;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Starts at a value that is no call's start date, so finding kMon below proves that a failed
  // call writes its start to out.
  double out = 123;
  EXPECT_FALSE(LPAddWorkingTime(cal, kMon, 1e9, out));
  EXPECT_EQ(out, kMon);
  EXPECT_FALSE(LPAddWorkingTime(cal, kMon, inf, out));
  EXPECT_FALSE(LPAddWorkingTime(cal, kMon, nan, out));
  EXPECT_FALSE(LPAddWorkingTime(cal, nan, 1.0, out));
  EXPECT_FALSE(LPAddWorkingTime(cal, inf, 1.0, out));
  EXPECT_FALSE(LPSubtractWorkingTime(cal, kMon, 1e9, out));
  EXPECT_EQ(out, kMon);
  EXPECT_FALSE(LPSubtractWorkingTime(cal, -inf, 1.0, out));
  // A failed Between reports 0, while a failed Add or Subtract gives back the start date.
  EXPECT_FALSE(LPWorkingTimeBetween(cal, kMon, 1e12, out));
  EXPECT_EQ(out, 0.0);
  EXPECT_FALSE(LPWorkingTimeBetween(cal, nan, kMon, out));
  EXPECT_EQ(LPNextWorkingMoment(cal, inf), inf);
  EXPECT_TRUE(std::isnan(LPPreviousWorkingMoment(cal, nan)));

  // A long walk that stays inside the date range still ends: near the last day it gives up.
  EXPECT_FALSE(LPAddWorkingTime(cal, kLPLastDay - 3, 30.0, out));
  EXPECT_EQ(out, kLPLastDay - 3);

  // No working day at all: nothing is walked.
  for (SLPCalendarDay& d : cal.week_) d.working = 0;
  // The intervals are still there, but with every flag at 0 HasWorkingTime is false. Next then
  // returns its argument unchanged, here noon.
  EXPECT_FALSE(LPAddWorkingTime(cal, kMon, 1.0, out));
  EXPECT_EQ(LPNextWorkingMoment(cal, kMon + 0.5), kMon + 0.5);
}

TEST(LPWorkingTime, DayWorkStartAndEnd) {
  StandardWeek cal;
  bool found = false;
  // The time part is ignored: 0.9 is 21:36, after work has ended, yet the day's start is found.
  // Results are fractions of the day, not dates.
  EXPECT_NEAR(LPGetDayWorkStart(cal, kMon + 0.9, found), 8 * H, 1e-12);
  EXPECT_TRUE(found);
  EXPECT_NEAR(LPGetDayWorkEnd(cal, kMon, found), 17 * H, 1e-12);
  EXPECT_EQ(LPGetDayWorkEnd(cal, kFri + 1, found), 0.0);
  EXPECT_FALSE(found);
}

TEST(LPWorkingTime, WeekDayOfDate) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Day 0 is a Saturday (6) and day 1 a Sunday (0), so from day 0 on the result is (day + 6) % 7.
  // For kMon that is 36534 % 7 = 1.
  const std::pair<double, int> cases[] = {
      {0.0, 6},
      {-0.0, 6},
      {1.0, 0},
      {1.99, 0},
      {kMon, 1},
      {kMon + 6.999, 0},
      {kMon + 7 * 5200 + 4.5, 5},  // a Friday a century on
      {-0.5, 6},                   // a part of a day before the first keeps day 0's
      {-1.0, 5},
      {-1.5, 5},
      {-7.0, 6},
      {-8.0, 5},
      {1e15, 5},  // 10^15 leaves 6 over whole weeks
      {-1e15, 0},
      {std::numeric_limits<double>::quiet_NaN(), -1},
      {kInf, -1},
      {-kInf, -1},
  };
  for (const auto& [date, day] : cases) EXPECT_EQ(LPWeekDay(date), day) << date;
  // Consecutive days go round the week, far from the dates the model holds as well.
  for (double first : {kMon, -kMon, 4.2e18, -4.2e18, 1e300}) {
    const int start = LPWeekDay(first);
    ASSERT_GE(start, 0) << first;
    ASSERT_LE(start, 6) << first;
    if (std::fabs(first) >= 1e18) continue;  // neighbouring days are one double there
    for (int i = 1; i < 15; ++i)
      EXPECT_EQ(LPWeekDay(first + i), (start + i) % 7) << first << "+" << i;
  }
  // Whole weeks apart on either side of 4e18, where the count changes its arithmetic, stay the
  // same day (doubles there lie 512 apart, so 512 weeks is a step they hold exactly).
  for (double sign : {1.0, -1.0}) {
    // The step 3584 is 7 * 512, so it is whole weeks. The first one already goes from 1024 beyond
    // 4e18 to 2560 short of it, which puts the two compared dates on different sides.
    const double above = sign * (4.0e18 + 1024.0);
    for (int k = 1; k < 5; ++k)
      EXPECT_EQ(LPWeekDay(above - sign * 3584.0 * k), LPWeekDay(above)) << sign << " " << k;
  }
}

TEST(SLPCalendarDay, IntervalsStaySortedAndNeverTouch) {
  SLPCalendarDay day;
  EXPECT_TRUE(day.AddInterval(0.5, 1.0));
  EXPECT_FALSE(day.AddInterval(0.25, 0.5));  // touches
  EXPECT_FALSE(day.AddInterval(0.6, 0.7));   // overlaps
  EXPECT_TRUE(day.AddInterval(0.1, 0.2));
  EXPECT_TRUE(day.AddInterval(0.3, 0.4));
  // Refused intervals leave no trace, and accepted ones are placed by start, not appended: 0.3-0.4
  // came last but sits in the middle.
  ASSERT_EQ(day.intervals.size(), 3u);
  EXPECT_EQ(day.intervals[0], (SLPInterval{0.1, 0.2}));
  EXPECT_EQ(day.intervals[1], (SLPInterval{0.3, 0.4}));
  EXPECT_EQ(day.intervals[2], (SLPInterval{0.5, 1.0}));
  EXPECT_FALSE(LPIsValidInterval(0.5, 0.5));
  EXPECT_FALSE(LPIsValidInterval(-0.1, 0.5));
  EXPECT_FALSE(LPIsValidInterval(0.1, 1.5));
}

TEST(LPDurationUnits, EveryUnitBothWays) {
  const SLPWorkSettings s;  // 8 h/day, 40 h/week, 20 days/month
  // Results are in 24-hour days, so a working day is 8/24 and a month of 20 such days is 160/24.
  // The unknown units 7 and -1 convert one to one.
  struct Row {
    int32_t unit;
    double oneUnitInDays;
  } rows[] = {
      {LPUnitMinutes, 1.0 / 1440},
      {LPUnitHours, 1.0 / 24},
      {LPUnitDays, 8.0 / 24},
      {LPUnitWeeks, 40.0 / 24},
      {LPUnitMonths, 160.0 / 24},
      {7, 1.0},
      {-1, 1.0},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(LPUnitToDays(1.0, r.unit, s), r.oneUnitInDays, 1e-12) << r.unit;
    EXPECT_NEAR(LPDaysToUnit(r.oneUnitInDays, r.unit, s), 1.0, 1e-12) << r.unit;
    EXPECT_NEAR(LPDaysToUnit(LPUnitToDays(2.5, r.unit, s), r.unit, s), 2.5, 1e-12) << r.unit;
  }
  EXPECT_NEAR(LPDaysToUnit(1.0, LPUnitDays, s), 3.0, 1e-12);
  EXPECT_NEAR(LPUnitToDays(1.0, LPUnitWeeks, s), 40.0 / 24, 1e-12);
  EXPECT_EQ(LPDaysToUnit(4.25, 7, s), 4.25);
}

TEST(LPDurationUnits, ZeroSettingsCountAsDefaults) {
  const SLPWorkSettings broken{0, -5, 0};
  for (int32_t unit = 0; unit <= 4; ++unit) {
    // A zero or negative setting gives way to its default. Dividing by a zero setting would give
    // infinity, which the finite check below would catch.
    const double d = LPDaysToUnit(1.0, unit, broken);
    EXPECT_TRUE(std::isfinite(d)) << unit;
    EXPECT_EQ(d, LPDaysToUnit(1.0, unit, SLPWorkSettings{})) << unit;
    EXPECT_EQ(LPUnitToDays(1.0, unit, broken), LPUnitToDays(1.0, unit, SLPWorkSettings{}));
  }
}

}  // namespace
