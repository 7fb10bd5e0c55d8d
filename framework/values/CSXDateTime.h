#pragma once
// Calendar fields of the OLE automation day numbers the planning model keeps its dates in:
// whole days since Saturday 30 December 1899 (day 0), the fraction being the time of day.

#include <cstdint>

#include "framework/core/SXString.h"

class CSXDateTime {
 public:
  int32_t year = 0;
  int32_t month = 0;  // 1 to 12
  int32_t day = 0;    // 1 to 31
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t dayOfWeek = 0;  // 0 Sunday to 6 Saturday

  // Today's date by the system clock in UTC; the time 00:00:00.
  void SetToday();
  // Sets every field; false (fields all 0, not valid) for a day number that is not finite or
  // lies beyond the years 100 to 9999 by far.
  bool FromDayNumber(double dayNumber);
  double ToDayNumber() const;
  void UpdateWeekDay();
  bool IsValid() const;

  // The date part of `dayNumber` in the user's long (style 0) or short (style 1) form, through
  // the installed locale service, at most 200 units. False for a day number outside the years
  // 100 to 9999.
  static bool FormatDate(SXString& text, int style, double dayNumber);
};
