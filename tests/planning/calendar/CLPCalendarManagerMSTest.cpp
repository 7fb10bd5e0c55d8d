#include "planning/calendar/CLPCalendarManagerMS.h"

#include <gtest/gtest.h>

#include "tests/planning/support/PlanningFixture.h"

using namespace ideora::test;

namespace {

constexpr double kMon = 36528.0;  // Monday 3 January 2000
constexpr double H = 1.0 / 24.0;

class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standard = f.Calendars().Standard();
    f.Log().Take();
  }
  CLPCalendarMS* NewResourceCalendar() {
    auto* cal = dynamic_cast<CLPCalendarMS*>(f.Calendars().CreateResourceCalendar());
    f.Log().Take();
    return cal;
  }
  PlanningFixture f;
  CLPCalendarMS* standard = nullptr;
};

TEST_F(CalendarTest, StandardCalendarWorksWeekdaysInTwoBlocks) {
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(f.Calendars().GetListCount(), 1);
  EXPECT_EQ(f.Calendars().GetStandardCalendar(), static_cast<ILPCalendarMS*>(standard));
  EXPECT_TRUE(standard->IsKindOf(ll_LPCalendarMS));
  EXPECT_FALSE(standard->IsWorkingDay(kMon + 5));  // Saturday
  EXPECT_TRUE(standard->IsWorkingDay(kMon));
  EXPECT_EQ(standard->GetDayIntervalCount(kMon), 2);
  EXPECT_EQ(standard->GetDayInterval(kMon, 1), (SLPInterval{13.0 / 24, 17.0 / 24}));
  EXPECT_EQ(standard->GetWeekDayIntervalCount(0), 2);  // Sunday keeps the hours, not working
  double end = 0;
  ASSERT_TRUE(standard->AddWorkingTime(kMon + 4 + 16 * H, 2 * H, end, nullptr));
  EXPECT_NEAR(end, kMon + 7 + 9 * H, 1e-9);

  f.Calendars().DeleteCalendar(standard);
  EXPECT_TRUE(standard->IsAlive());
  EXPECT_EQ(f.Log().Take(), "");
}

TEST_F(CalendarTest, IntervalSettersKeepTheListSortedAndApart) {
  CLPCalendarMS* cal = NewResourceCalendar();
  cal->ClearWeekDayIntervals(1);  // its own Monday has none yet
  EXPECT_EQ(f.Log().Take(), "");
  EXPECT_TRUE(cal->IsWeekDayDefault(1));
  EXPECT_TRUE(cal->AddWeekDayInterval(1, 0.5, 0));  // an end of 0 is midnight
  EXPECT_FALSE(cal->IsWeekDayDefault(1));
  EXPECT_EQ(cal->GetWeekDayInterval(1, 0), (SLPInterval{0.5, 1.0}));
  EXPECT_FALSE(cal->AddWeekDayInterval(1, 0.25, 0.5));  // touches
  EXPECT_FALSE(cal->AddWeekDayInterval(7, 0.1, 0.2));
  EXPECT_FALSE(cal->AddWeekDayInterval(1, 0.3, 0.2));
  EXPECT_FALSE(cal->AddWeekDayInterval(1, -0.1, 0.2));
  EXPECT_EQ(f.Log().Take(), "10503");
  EXPECT_EQ(cal->GetWeekDayIntervalCount(1), 1);
  cal->ClearWeekDayIntervals(1);
  EXPECT_EQ(f.Log().Take(), "10503");
  EXPECT_EQ(cal->GetWeekDayIntervalCount(1), 0);
}

TEST_F(CalendarTest, ExceptedDaysOverrideTheWeekAndAreInherited) {
  standard->SetExceptedDay(kMon + 1.5, true);  // Tuesday off
  EXPECT_EQ(f.Log().Take(), "10503");
  standard->SetExceptedDay(kMon + 1, true);  // already there
  EXPECT_EQ(f.Log().Take(), "");
  EXPECT_TRUE(standard->HasExceptedDay(kMon + 1));
  EXPECT_FALSE(standard->IsWorkingDay(kMon + 1));
  standard->SetExceptedDay(kMon + 5, true);  // Saturday worked 10:00-12:00
  standard->SetExceptedDayWorking(kMon + 5, true);
  EXPECT_TRUE(standard->AddExceptedDayInterval(kMon + 5, 10 * H, 12 * H));
  EXPECT_FALSE(standard->AddExceptedDayInterval(kMon + 6, 10 * H, 12 * H));  // no such day
  EXPECT_EQ(standard->GetExceptedDayIntervalCount(kMon + 5), 1);

  std::vector<double> days;
  for (auto it = standard->GetExceptedDays(); !it.IsEnd(); it.Next()) days.push_back(it.Get());
  EXPECT_EQ(days, (std::vector<double>{kMon + 1, kMon + 5}));

  double end = 0;
  standard->AddWorkingTime(kMon + 16 * H, 2 * H, end, nullptr);
  EXPECT_NEAR(end, kMon + 2 + 9 * H, 1e-9);

  // A resource calendar answers the standard calendar's excepted days.
  CLPCalendarMS* cal = NewResourceCalendar();
  EXPECT_TRUE(cal->HasExceptedDay(kMon + 1));
  EXPECT_EQ(cal->GetExceptedDay(kMon + 1, true), nullptr);
  EXPECT_TRUE(cal->IsWorkingDay(kMon + 5));

  standard->ClearExceptedDays();
  EXPECT_FALSE(cal->HasExceptedDay(kMon + 1));
  EXPECT_TRUE(f.Undo().Undo());
  EXPECT_TRUE(cal->HasExceptedDay(kMon + 1));
}

TEST_F(CalendarTest, ResourceCalendarFollowsItsBase) {
  CLPCalendarMS* cal = NewResourceCalendar();
  EXPECT_EQ(cal->GetBaseCalendar(), static_cast<ILPCalendarMS*>(standard));
  EXPECT_TRUE(cal->IsWeekDayDefault(1));
  EXPECT_TRUE(cal->IsWeekDayWorking(1));

  standard->SetWeekDayWorking(1, false);
  EXPECT_FALSE(cal->IsWeekDayWorking(1));
  // The derived calendar is reported changed in the same change.
  EXPECT_EQ(f.Log().Take(), "10503 10503");

  cal->SetWeekDayWorking(1, true);  // its own Monday from now on
  EXPECT_FALSE(cal->IsWeekDayDefault(1));
  standard->SetWeekDayWorking(1, true);
  standard->SetWeekDayWorking(1, false);
  EXPECT_TRUE(cal->IsWeekDayWorking(1));
  cal->SetWeekDayDefault(1, true);
  EXPECT_FALSE(cal->IsWeekDayWorking(1));
}

TEST_F(CalendarTest, BaseLoopsAreRefusedWhenSet) {
  CLPCalendarMS* a = NewResourceCalendar();
  CLPCalendarMS* b = NewResourceCalendar();
  b->SetBaseCalendar(a);
  EXPECT_EQ(b->GetBaseCalendar(), static_cast<ILPCalendarMS*>(a));
  f.Log().Take();
  a->SetBaseCalendar(b);  // a -> b -> a
  a->SetBaseCalendar(a);
  standard->SetBaseCalendar(b);  // standard -> b -> a -> standard
  EXPECT_EQ(f.Log().Take(), "");
  EXPECT_EQ(a->GetBaseCalendar(), static_cast<ILPCalendarMS*>(standard));
  EXPECT_EQ(standard->GetBaseCalendar(), nullptr);
}

TEST_F(CalendarTest, DeletingABaseLeavesItsDerivedCalendarsWithout) {
  CLPCalendarMS* a = NewResourceCalendar();
  CLPCalendarMS* b = NewResourceCalendar();
  b->SetBaseCalendar(a);
  f.Log().Take();
  f.Calendars().DeleteCalendar(a);
  EXPECT_FALSE(a->IsAlive());
  EXPECT_EQ(b->GetBaseCalendar(), nullptr);
  EXPECT_EQ(f.Log().Take(), "10502 10503");
  EXPECT_EQ(f.Calendars().GetListCount(), 2);
  f.Undo().Undo();
  EXPECT_TRUE(a->IsAlive());
  EXPECT_EQ(b->GetBaseCalendar(), static_cast<ILPCalendarMS*>(a));
}

TEST_F(CalendarTest, BaseLoopInStoredDataIsBrokenOnLoad) {
  CLPCalendarMS* a = NewResourceCalendar();
  CLPCalendarMS* b = NewResourceCalendar();
  b->SetBaseCalendar(a);
  // Damage the data the way a hand-made file could: a's base becomes b.
  f.Kernel().BeginChange();
  a->Fields()->base.Set(b);
  f.Kernel().EndChange();
  // Lookups stay bounded even now; no calendar in the loop has a day of its own.
  EXPECT_FALSE(a->HasWorkingTime());
  const std::vector<uint8_t> bytes = f.Store();

  PlanningFixture g;
  ASSERT_TRUE(g.Load(bytes));
  ASSERT_EQ(g.Calendars().GetListCount(), 3);
  CLPCalendarMS* la = g.Calendars().GetListItem(1);
  CLPCalendarMS* lb = g.Calendars().GetListItem(2);
  // One link of the loop is gone; every lookup ends.
  EXPECT_TRUE(la->GetBaseCalendar() == nullptr || lb->GetBaseCalendar() == nullptr);
  double end = 0;
  la->AddWorkingTime(kMon, 1 * H, end, nullptr);
  lb->AddWorkingTime(kMon, 1 * H, end, nullptr);
}

TEST_F(CalendarTest, ChangesUndoAndRedoToEqualSnapshots) {
  CLPCalendarMS* cal = NewResourceCalendar();
  const std::vector<uint8_t> before = f.Store();
  f.Kernel().BeginChange();
  cal->SetName(u"Night shift");
  cal->SetWeekDayWorking(6, true);
  cal->SetExceptedDay(kMon, true);
  f.Kernel().EndChange();
  const std::vector<uint8_t> after = f.Store();
  ASSERT_NE(before, after);
  f.Undo().Undo();
  EXPECT_EQ(f.Store(), before);
  f.Undo().Redo();
  EXPECT_EQ(f.Store(), after);
  EXPECT_EQ(SXToUtf8(cal->GetName()), "Night shift");
}

}  // namespace

namespace {

// A load reads default flags and excepted-day keys straight into the calendar; a cancelled step
// (a refused file) must take them back like every other stored field.
TEST_F(CalendarTest, ACancelledStepTakesBackDefaultFlagsAndExceptedKeys) {
  CLPCalendarMS* cal = NewResourceCalendar();
  cal->SetExceptedDay(kMon, true);
  const std::vector<uint8_t> before = f.Store();
  f.Kernel().BeginChange();
  SLPCalendarFields* s = standard->Fields();
  s->week[1].isDefault = s->week[1].isDefault ? 0 : 1;
  SLPCalendarFields* c = cal->Fields();
  auto node = c->excepted.extract(c->excepted.begin());
  node.key() += 7;
  c->excepted.insert(std::move(node));
  f.Kernel().CancelChange();
  EXPECT_EQ(f.Store(), before);
}

}  // namespace

TEST_F(CalendarTest, DurationUnitsFollowTheKernelsWorkingTime) {
  // A model day is 24 hours; a working day, week and month are what the kernel's settings say,
  // read afresh at every conversion.
  struct Case {
    int32_t hoursPerDay, hoursPerWeek, daysPerMonth;
  };
  for (const Case& c : {Case{8, 40, 20}, Case{6, 30, 22}, Case{10, 50, 18}, Case{8, 40, 20}}) {
    f.Properties().SetInt(kPropHoursPerDay, c.hoursPerDay);
    f.Properties().SetInt(kPropHoursPerWeek, c.hoursPerWeek);
    f.Properties().SetInt(kPropDaysPerMonth, c.daysPerMonth);
    const double workDay = c.hoursPerDay / 24.0;
    EXPECT_DOUBLE_EQ(f.Calendars().DaysToUnit(3 * workDay, LPUnitDays), 3.0) << c.hoursPerDay;
    EXPECT_DOUBLE_EQ(f.Calendars().DaysToUnit(c.hoursPerWeek / 24.0, LPUnitWeeks), 1.0);
    EXPECT_DOUBLE_EQ(f.Calendars().DaysToUnit(2 * c.daysPerMonth * workDay, LPUnitMonths), 2.0);
    EXPECT_DOUBLE_EQ(f.Calendars().UnitToDays(2.0, LPUnitDays), 2 * workDay);
    EXPECT_DOUBLE_EQ(f.Calendars().UnitToDays(1.0, LPUnitWeeks), c.hoursPerWeek / 24.0);
    EXPECT_DOUBLE_EQ(f.Calendars().UnitToDays(1.0, LPUnitMonths), c.daysPerMonth * workDay);
    EXPECT_DOUBLE_EQ(f.Calendars().UnitToDays(90.0, LPUnitMinutes), 90.0 / 1440);
  }
}

TEST_F(CalendarTest, ADayIsAnsweredFromTheWholeChainOfBases) {
  // standard <- c[0] <- c[1] <- ... <- c[4]: longer than a day's lookup keeps at hand.
  std::vector<CLPCalendarMS*> c;
  for (int i = 0; i < 5; ++i) {
    c.push_back(NewResourceCalendar());
    if (i > 0) c[i]->SetBaseCalendar(c[i - 1]);
  }
  standard->SetExceptedDay(kMon + 2, true);  // Wednesday off for all ...
  c[0]->SetExceptedDay(kMon + 2, true);      // ... but c[0] and below work 9:00-10:00
  c[0]->SetExceptedDayWorking(kMon + 2, true);
  c[0]->AddExceptedDayInterval(kMon + 2, 9 * H, 10 * H);
  c[2]->SetExceptedDay(kMon + 3, true);  // Thursday 10:00-12:00 from c[2] down
  c[2]->SetExceptedDayWorking(kMon + 3, true);
  c[2]->AddExceptedDayInterval(kMon + 3, 10 * H, 12 * H);
  // A day of a calendar's own is off once it was set working first.
  const auto takeOff = [](CLPCalendarMS* cal, int32_t day) {
    cal->SetWeekDayWorking(day, true);
    cal->SetWeekDayWorking(day, false);
  };
  takeOff(c[3], 1);  // Mondays off from c[3] down, yet c[0]'s excepted Monday comes first
  c[0]->SetExceptedDay(kMon + 7, true);
  c[0]->SetExceptedDayWorking(kMon + 7, true);
  c[0]->AddExceptedDayInterval(kMon + 7, 9 * H, 10 * H);

  // Intervals of each day (-1: not a working day) for standard, c[0] .. c[4]; kMon + 7 is the
  // next Monday.
  struct Case {
    double date;
    std::vector<int32_t> intervals;
  };
  const Case cases[] = {
      {kMon + 0.5, {2, 2, 2, 2, -1, -1}},   {kMon + 1, {2, 2, 2, 2, 2, 2}},
      {kMon + 2.25, {-1, 1, 1, 1, 1, 1}},   {kMon + 3, {2, 2, 2, 1, 1, 1}},
      {kMon + 5, {-1, -1, -1, -1, -1, -1}}, {kMon + 7, {2, 1, 1, 1, 1, 1}},
  };
  std::vector<CLPCalendarMS*> all{standard};
  all.insert(all.end(), c.begin(), c.end());
  for (const Case& k : cases) {
    for (size_t i = 0; i < all.size(); ++i) {
      const int32_t expected = k.intervals[i];
      EXPECT_EQ(all[i]->IsWorkingDay(k.date), expected >= 0) << k.date << " calendar " << i;
      if (expected >= 0) EXPECT_EQ(all[i]->GetDayIntervalCount(k.date), expected);
    }
  }
  EXPECT_EQ(c[4]->GetDayInterval(kMon + 3, 0), (SLPInterval{10 * H, 12 * H}));

  // Working time at all: the deepest calendar finds it in the standard week until every day
  // is taken off on the way.
  double end = 0;
  EXPECT_TRUE(c[4]->AddWorkingTime(kMon + 1, 2 * H, end, nullptr));
  EXPECT_NEAR(end, kMon + 1 + 10 * H, 1e-9);
  for (int day = 0; day < 7; ++day) takeOff(c[1], day);
  for (CLPCalendarMS* cal : {c[1], c[2], c[3], c[4]})
    EXPECT_FALSE(cal->AddWorkingTime(kMon + 1, 2 * H, end, nullptr));
  EXPECT_TRUE(c[0]->AddWorkingTime(kMon + 1, 2 * H, end, nullptr));
  c[1]->SetWeekDayDefault(4, true);  // Thursdays come from the standard week again
  EXPECT_TRUE(c[4]->AddWorkingTime(kMon + 1, 2 * H, end, nullptr));
  // Tuesday is off, Wednesday is c[0]'s excepted 9:00-10:00, Thursday c[2]'s 10:00-12:00.
  EXPECT_NEAR(end, kMon + 3 + 11 * H, 1e-9);
}
