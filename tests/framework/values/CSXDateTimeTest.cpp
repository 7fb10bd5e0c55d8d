/*
 * Checks the conversion between a floating-point day number and calendar fields in both
 * directions, along with validity, weekdays and formatted dates. The whole part of a day number
 * selects the day and the fraction gives the time. Formatting is delegated to a locale service
 * that a test can replace with its own.
 */
#include "framework/values/CSXDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "framework/values/SXLocaleService.h"

namespace {

struct Fields {
  int y, mo, d, h, mi, s, wd;
};

void ExpectFields(const CSXDateTime& t, const Fields& f, const char* name) {
  EXPECT_EQ(t.year, f.y) << name;
  EXPECT_EQ(t.month, f.mo) << name;
  EXPECT_EQ(t.day, f.d) << name;
  EXPECT_EQ(t.hour, f.h) << name;
  EXPECT_EQ(t.minute, f.mi) << name;
  EXPECT_EQ(t.second, f.s) << name;
  EXPECT_EQ(t.dayOfWeek, f.wd) << name;
}

TEST(CSXDateTime, FromDayNumberGivesCalendarFields) {
  struct Case {
    const char* name;
    double x;
    Fields f;
  };
  // For -1.25 the whole part selects 29 December and 0.25 of a day gives 06:00; on a plain number
  // line it would be 18:00 on the 28th. In the row before midnight the rest of the day is under 1
  // ms, so the time rounds to 86400 seconds, shown as 24:00:00.
  const Case cases[] = {
      {"day 0 is Saturday 30 December 1899", 0.0, {1899, 12, 30, 0, 0, 0, 6}},
      {"day 1 is a Sunday", 1.0, {1899, 12, 31, 0, 0, 0, 0}},
      {"noon", 1.5, {1899, 12, 31, 12, 0, 0, 0}},
      {"negative counts the fraction away from zero", -1.25, {1899, 12, 29, 6, 0, 0, 5}},
      {"1 January 2000", 36526.0, {2000, 1, 1, 0, 0, 0, 6}},
      {"leap day 2024", 45351.75, {2024, 2, 29, 18, 0, 0, 4}},
      {"a few ms before midnight stays on the day as 24:00:00",
       36526.99999999,
       {2000, 1, 1, 24, 0, 0, 6}},
      {"seconds round to nearest",
       36526 + (3600.0 * 10 + 60 * 30 + 15.6) / 86400,
       {2000, 1, 1, 10, 30, 16, 6}},
      {"year 9999", 2958465.0, {9999, 12, 31, 0, 0, 0, 5}},
      {"year 100", -657434.0, {100, 1, 1, 0, 0, 0, 5}},
  };
  for (const auto& c : cases) {
    CSXDateTime t;
    ASSERT_TRUE(t.FromDayNumber(c.x)) << c.name;
    ExpectFields(t, c.f, c.name);
  }
}

TEST(CSXDateTime, ToDayNumberIsTheInverseWithinTheStoredSecondConstant) {
  CSXDateTime t;
  t.year = 2000;
  t.month = 1;
  t.day = 1;
  EXPECT_EQ(t.ToDayNumber(), 36526.0);
  // Measured: -1.249999999999912; the rounded -1.25 holds within 1e-9.
  CSXDateTime before{1899, 12, 29, 6, 0, 0, 0};
  // The weekday is given as 0 although that day is a Friday; the result does not depend on it.
  EXPECT_NEAR(before.ToDayNumber(), -1.25, 1e-9);
  EXPECT_LT(before.ToDayNumber(), -1.0);
  // 23:59:60 adds up to a full day, yet the result has to stay just below 1 to remain on the same
  // date.
  CSXDateTime wholeDay{1899, 12, 30, 23, 59, 60, 0};
  EXPECT_NEAR(wholeDay.ToDayNumber(), 0.99999999999965, 1e-13);
  EXPECT_LT(wholeDay.ToDayNumber(), 1.0);
  for (double x : {0.0, 1.5, 36526.25, 45351.75, -400.5, 2958465.0}) {
    CSXDateTime r;
    r.FromDayNumber(x);
    // 1e-6 of a day is about 0.09 s, which suffices because the listed values all fall on whole
    // seconds.
    EXPECT_NEAR(r.ToDayNumber(), x, 1e-6) << x;
  }
}

TEST(CSXDateTime, ValidityAndHostileDayNumbers) {
  CSXDateTime t;
  t.FromDayNumber(36526);
  EXPECT_TRUE(t.IsValid());
  // FromDayNumber can itself produce hour 24 just before midnight, so a successful conversion does
  // not imply IsValid.
  t.hour = 24;
  EXPECT_FALSE(t.IsValid());
  t.FromDayNumber(-700000);  // year 83
  EXPECT_FALSE(t.IsValid());
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {std::nan(""), inf, -inf, 1e300, -1e300}) {
    CSXDateTime bad;
    EXPECT_FALSE(bad.FromDayNumber(x)) << x;
    EXPECT_FALSE(bad.IsValid()) << x;
  }
}

TEST(CSXDateTime, WeekDayAcrossCenturies) {
  struct Case {
    int y, m, d, wd;
  };
  const Case cases[] = {{1900, 3, 1, 4}, {2000, 2, 29, 2}, {2026, 12, 12, 6}, {1582, 10, 15, 5}};
  for (const auto& c : cases) {
    // The weekday starts at -1, outside 0 to 6, so an update that leaves it untouched cannot pass.
    CSXDateTime t{c.y, c.m, c.d, 0, 0, 0, -1};
    t.UpdateWeekDay();
    EXPECT_EQ(t.dayOfWeek, c.wd) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(CSXDateTime, TodayIsTheUtcDate) {
  CSXDateTime t;
  t.SetToday();
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // std::tm counts years from 1900 and months from 0.
  EXPECT_EQ(t.year, utc.tm_year + 1900);
  EXPECT_EQ(t.month, utc.tm_mon + 1);
  EXPECT_EQ(t.day, utc.tm_mday);
  EXPECT_EQ(t.hour + t.minute + t.second, 0);
  EXPECT_EQ(t.dayOfWeek, utc.tm_wday);
}

// Answers the short style with 300 units and other styles with the bare year, which makes both the
// delegation and the length limit visible in the result.
class ShoutingLocale : public ISXLocaleService {
 public:
  SXString FormatDate(const CSXDateTime& date, int style) const override {
    return style == kSXDateShort ? SXString(300, u'x') : SXFromUtf8(std::to_string(date.year));
  }
};

TEST(CSXDateTime, FormatDateGoesThroughTheLocaleService) {
  SXString text;
  ASSERT_TRUE(CSXDateTime::FormatDate(text, kSXDateLong, 0.75));
  EXPECT_EQ(text, u"Saturday, December 30, 1899");
  // The time of day is dropped and not rounded up: 36526.9 is still 1 January.
  ASSERT_TRUE(CSXDateTime::FormatDate(text, kSXDateShort, 36526.9));
  EXPECT_EQ(text, u"1/1/2000");
  EXPECT_FALSE(CSXDateTime::FormatDate(text, kSXDateShort, -700000));
  ShoutingLocale shouting;
  SXSetLocaleService(&shouting);
  ASSERT_TRUE(CSXDateTime::FormatDate(text, kSXDateLong, 36526));
  EXPECT_EQ(text, u"2000");
  ASSERT_TRUE(CSXDateTime::FormatDate(text, kSXDateShort, 36526));
  EXPECT_EQ(text.size(), 200u);  // cut to the limit
  // Null brings the default service back. This has to happen before shouting goes out of scope,
  // because the service was registered by address.
  SXSetLocaleService(nullptr);
  ASSERT_TRUE(CSXDateTime::FormatDate(text, kSXDateShort, 36526));
  EXPECT_EQ(text, u"1/1/2000");
}

}  // namespace
