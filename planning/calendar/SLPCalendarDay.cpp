/*
 * Keeps a day's intervals sorted and apart.
 */
#include "planning/calendar/SLPCalendarDay.h"

#include <algorithm>

bool SLPCalendarDay::AddInterval(double from, double to) {
  for (const SLPInterval& iv : intervals) {
    // Inclusive comparisons also refuse touching intervals: 0.5-0.6 is rejected beside 0.3-0.5.
    // NaN is not caught here; LPIsValidInterval rejects it.
    if (iv.from <= to && iv.to >= from) return false;
  }
  auto at = std::find_if(intervals.begin(), intervals.end(),
                         [from](const SLPInterval& iv) { return !(iv.to < from); });
  intervals.insert(at, SLPInterval{from, to});
  return true;
}

bool SLPCalendarDay::SameWork(const SLPCalendarDay& other) const {
  return working == other.working && intervals == other.intervals;
}

bool LPIsValidInterval(double from, double to) {
  return from >= 0.0 && from <= 1.0 && to >= 0.0 && to <= 1.0 && from < to;
}
