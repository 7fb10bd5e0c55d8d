/*
 * Converts durations between 24-hour model days and display units, with the two functions as
 * inverses of each other. Both sanitize the settings first, so zero or negative settings never
 * reach a division, and both return the value unchanged for an unknown unit.
 */
#include "planning/calendar/LPDurationUnits.h"

SLPWorkSettings SLPWorkSettings::Sanitized() const {
  SLPWorkSettings out = *this;
  const SLPWorkSettings defaults;
  if (out.hoursPerDay <= 0) out.hoursPerDay = defaults.hoursPerDay;
  if (out.hoursPerWeek <= 0) out.hoursPerWeek = defaults.hoursPerWeek;
  if (out.daysPerMonth <= 0) out.daysPerMonth = defaults.daysPerMonth;
  return out;
}

double LPDaysToUnit(double x, int32_t unit, const SLPWorkSettings& settings) {
  const SLPWorkSettings s = settings.Sanitized();
  switch (unit) {
    case LPUnitMinutes:
      return x * 1440.0;
    case LPUnitHours:
      return x * 24.0;
    case LPUnitDays:
      return x * 24.0 / s.hoursPerDay;
    case LPUnitWeeks:
      return x * 24.0 / s.hoursPerWeek;
    case LPUnitMonths:
      // With 8 hours and 20 days, 20 model days are 480 hours, so 480 / 20 / 8 = 3 months.
      return (x * 24.0 / s.daysPerMonth) / s.hoursPerDay;
    default:
      return x;
  }
}

double LPUnitToDays(double x, int32_t unit, const SLPWorkSettings& settings) {
  const SLPWorkSettings s = settings.Sanitized();
  switch (unit) {
    case LPUnitMinutes:
      return x * (1.0 / 1440.0);
    case LPUnitHours:
      return x * (1.0 / 24.0);
    case LPUnitDays:
      return s.hoursPerDay * x * (1.0 / 24.0);
    case LPUnitWeeks:
      return s.hoursPerWeek * x * (1.0 / 24.0);
    case LPUnitMonths:
      // The cast makes the whole product floating point; two large int32_t settings could
      // otherwise overflow.
      return static_cast<double>(s.hoursPerDay) * s.daysPerMonth * x * (1.0 / 24.0);
    default:
      return x;
  }
}
