#include "planning/resources/CLPResourceManager.h"

#include <gtest/gtest.h>

#include <limits>

#include "planning/calendar/CLPCalendarMS.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "tests/planning/links/LPSchedFixture.h"

namespace {

using lptest::SchedFixture;

TEST(CLPResourceManager, NamesCalendarsAndDeletion) {
  SchedFixture f(true);
  ILPResource* r1 = f.Resources().AddResource(LPWorkResource, true);
  ILPResource* r2 = f.Resources().AddResource(LPMaterialResource, false);
  EXPECT_EQ(SXToUtf8(r1->GetName()), "Resource1");
  EXPECT_EQ(SXToUtf8(r2->GetName()), "Resource2");
  EXPECT_EQ(f.Properties().GetInt(277), 3);
  EXPECT_EQ(r2->GetIndex(), 1);
  EXPECT_EQ(r2->GetCalendar(), nullptr);
  ILPCalendarMS* cal = r1->GetCalendar();
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(SXToUtf8(cal->GetName()), "Resource1");
  EXPECT_EQ(cal->GetBaseCalendar(), f.Calendars().GetStandardCalendar());

  // Renaming renames the calendar in the same step.
  r1->SetName(u"Ann");
  EXPECT_EQ(SXToUtf8(cal->GetName()), "Ann");
  f.Undo().Undo();
  EXPECT_EQ(SXToUtf8(r1->GetName()), "Resource1");
  EXPECT_EQ(SXToUtf8(cal->GetName()), "Resource1");

  // Setters given the current value or a value that is not finite do nothing.
  f.Log().Take();
  r1->SetStdCost(0.0);
  r1->SetStdCost(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(f.Log().Take(), "");
  r1->SetStdCost(5.0);
  EXPECT_EQ(f.Log().Take(), "10104");

  // Deleting the resource deletes its own calendar; undo restores both.
  const int32_t calendars = f.Calendars().GetListCount();
  f.Resources().DeleteResource(r1);
  EXPECT_EQ(f.Resources().GetListCount(), 1);
  EXPECT_EQ(f.Calendars().GetListCount(), calendars - 1);
  f.Undo().Undo();
  EXPECT_EQ(f.Resources().GetListCount(), 2);
  EXPECT_EQ(f.Calendars().GetListCount(), calendars);
  EXPECT_EQ(r1->GetIndex(), 0);  // back in its place in the list
}

}  // namespace
