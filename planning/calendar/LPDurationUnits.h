#pragma once
// Conversions between model days (24 hours) and the duration units shown to the user.

#include <cstdint>

enum ELPDurationUnit : int32_t {
  LPUnitMinutes = 0,
  LPUnitHours = 1,
  LPUnitDays = 2,
  LPUnitWeeks = 3,
  LPUnitMonths = 4,
};

// Working hours per day and per week, working days per month. A setting that is not above 0
// (a damaged file, a bad preference) counts as its default, so a conversion never divides by 0.
struct SLPWorkSettings {
  int32_t hoursPerDay = 8;
  int32_t hoursPerWeek = 40;
  int32_t daysPerMonth = 20;

  SLPWorkSettings Sanitized() const;
};

double LPDaysToUnit(double days, int32_t unit, const SLPWorkSettings& settings);
double LPUnitToDays(double value, int32_t unit, const SLPWorkSettings& settings);
