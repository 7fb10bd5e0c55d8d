/*
 * Runs the date, time and duration converters over one table of texts, calling each through its
 * base CPropT<double>. Results are in days, with dates counted from 1899-12-30, so noon on
 * 2000-01-01 is 36526.5.
 */
#include "framework/xml/CPropT.h"

#include <gtest/gtest.h>

TEST(CPropT, DatesTimesAndDurations) {
  struct Case {
    const CPropT<double>* converter;
    const char16_t* text;
    bool ok;
    double value;
  };
  const CPropDate date;
  const CPropTime time;
  const CPropDuration duration;
  // Hours may pass 24, so 36:0:0 gives 1.5. Month 13, missing parts and numbers too large are
  // refused.
  const Case cases[] = {
      {&date, u"2000-01-01T00:00:00", true, 36526},
      {&date, u"2000-01-01T12:00:00", true, 36526.5},
      {&date, u"1899/12/30 06:00:00", true, 0.25},
      {&date, u"2007-3-4T9:5:6", true, 39145 + (9 * 3600 + 5 * 60 + 6) / 86400.0},
      {&date, u"2000-01-01", false, 99},
      {&date, u"2000-13-01T00:00:00", false, 99},
      {&date, u"abcd-01-01T00:00:00", false, 99},
      {&time, u"12:00:00", true, 0.5},
      {&time, u"1:30:36", true, 1 / 24.0 + 30 / 1440.0 + 36 / 86400.0},
      {&time, u"36:0:0", true, 1.5},
      {&time, u"12:00", false, 99},
      {&time, u"99999999999:0:0", false, 99},
      {&duration, u"PT8H0M0S", true, 8 / 24.0},
      {&duration, u"PT0H30M0S", true, 30 / 1440.0},
      {&duration, u"P1D", true, 0},
      {&duration, u"PT8H", false, 99},
  };
  for (const Case& c : cases) {
    const SXString text = c.text;
    // 99 is a marker: a refused text must leave the caller's value alone, hence 99 in the failing
    // rows.
    double v = 99;
    EXPECT_EQ(c.converter->FromText(&text, v), c.ok) << SXToUtf8(text);
    EXPECT_NEAR(v, c.value, 1e-9) << SXToUtf8(text);
  }
  for (const CPropT<double>* converter :
       {static_cast<const CPropT<double>*>(&date), static_cast<const CPropT<double>*>(&time),
        static_cast<const CPropT<double>*>(&duration)}) {
    // Null text counts as success and sets 0, unlike a refused text.
    double v = 99;
    EXPECT_TRUE(converter->FromText(nullptr, v));
    EXPECT_EQ(v, 0);
  }
}
