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
