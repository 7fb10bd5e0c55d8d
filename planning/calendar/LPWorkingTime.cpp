/*
 * Walks a calendar day by day, forward or backward, to add, subtract and measure working time or
 * to find the nearest working moment. A walk asks the calendar for each day's description, skips
 * days without work, and turns its moment into a fraction of the day to compare with the sorted
 * intervals. Calendar and range are checked before a walk starts, which keeps the loops bounded.
 * Adding and subtracting hand negative durations to each other.
 */
#include "planning/calendar/LPWorkingTime.h"

#include <cmath>
#include <cstdint>

namespace {

// Folds "no description" and "not working" into null, so callers need one test. The pointer
// belongs to the calendar.
const SLPCalendarDay* WorkingDay(const ILPCalendarMSGetData& cal, double day) {
  const SLPCalendarDay* rec = cal.GetDayDescription(day);
  return rec != nullptr && rec->working != 0 ? rec : nullptr;
}

// Uses emplace, so a segment whose start is already in the map is dropped.
void Collect(LPIntervalCollector* collector, double from, double to) {
  if (collector != nullptr) collector->emplace(from, to);
}

// Longest duration a walk can need inside the date range.
constexpr double kMaxWalk = kLPLastDay + 1.0 - kLPFirstDay;

}  // namespace

bool LPIsWalkableDuration(double duration) {
  return std::isfinite(duration) && std::fabs(duration) <= kMaxWalk;
}

double LPDayOf(double date) {
  return std::trunc(date);
}

int LPWeekDay(double date) {
  if (!std::isfinite(date)) return -1;
  const double day = std::trunc(date);
  // A whole number of days as large as this is exact as a 64-bit count, whose remainder is the
  // same as fmod's and far cheaper; schedules ask for it for every day they walk.
  constexpr double kCountable = 4.0e18;
  const int r = std::fabs(day) < kCountable ? static_cast<int>(static_cast<int64_t>(day) % 7)
                                            : static_cast<int>(std::fmod(day, 7.0));
  // Day 1 is a Sunday, so the remainder is shifted by one: day 0 gives -1, which wraps to 6,
  // Saturday. Negative days have negative remainders and wrap the same way: day -1 gives -2, then
  // 5, Friday.
  const int w = r - 1;
  return w < 0 ? w + 7 : w;
}

bool LPIsWalkableDate(double date) {
  // The upper bound is exclusive at the next midnight, so every time of day on the last day is
  // accepted.
  return std::isfinite(date) && date >= kLPFirstDay && date < kLPLastDay + 1.0;
}

bool LPAddWorkingTime(const ILPCalendarMSGetData& cal, double start, double duration, double& end,
                      LPIntervalCollector* collector) {
  if (duration < 0) return LPSubtractWorkingTime(cal, start, -duration, end, collector);
  end = start;
  // A zero duration succeeds before the calendar and the date are checked, with the end equal to
  // the start.
  if (duration == 0) return true;
  if (!cal.HasWorkingTime()) return false;
  if (!LPIsWalkableDate(start) || !LPIsWalkableDuration(duration)) return false;
  // A remainder within the epsilon counts as used up; otherwise rounding residue could carry the
  // walk on to the next interval or day.
  for (double d = LPDayOf(start); duration > kLPWorkEpsilon; d += 1.0) {
    if (d > kLPLastDay) {
      end = start;
      return false;
    }
    const SLPCalendarDay* rec = WorkingDay(cal, d);
    if (rec == nullptr) continue;
    // On days after the first this is negative, so each interval there counts from its beginning.
    const double f = start - d;
    for (const SLPInterval& iv : rec->intervals) {
      if (duration <= kLPWorkEpsilon) break;
      if (f >= iv.to) continue;
      const double m = f > iv.from ? f : iv.from;
      end = d + iv.to;
      duration -= iv.to - m;
      // The remainder is now zero or negative by the overshoot, so adding it steps back from the
      // interval's end. With work 8-12 and 13-17, 4 hours from 10:00 use 2 in the morning,
      // overshoot by 2 in the afternoon, and end at 15:00.
      if (duration <= kLPWorkEpsilon) end = d + iv.to + duration;
      Collect(collector, d + m, end);
    }
  }
  return true;
}

bool LPSubtractWorkingTime(const ILPCalendarMSGetData& cal, double end, double duration,
                           double& start, LPIntervalCollector* collector) {
  if (duration < 0) return LPAddWorkingTime(cal, end, -duration, start, collector);
  start = end;
  if (duration == 0) return true;
  if (!cal.HasWorkingTime()) return false;
  if (!LPIsWalkableDate(end) || !LPIsWalkableDuration(duration)) return false;
  // Mirrors the forward walk: days and intervals run backward. An end at midnight finds no
  // interval before it on its own day and moves to the previous one.
  for (double d = LPDayOf(end); duration > kLPWorkEpsilon; d -= 1.0) {
    if (d < kLPFirstDay) {
      start = end;
      return false;
    }
    const SLPCalendarDay* rec = WorkingDay(cal, d);
    if (rec == nullptr) continue;
    const double f = end - d;
    for (auto it = rec->intervals.rbegin(); it != rec->intervals.rend(); ++it) {
      if (duration <= kLPWorkEpsilon) break;
      if (f <= it->from) continue;
      const double m = f < it->to ? f : it->to;
      start = d + it->from;
      duration -= m - it->from;
      // Subtracting the negative remainder moves the start later, back inside the interval by the
      // overshoot.
      if (duration <= kLPWorkEpsilon) start = d + it->from - duration;
      Collect(collector, start, d + m);
    }
  }
  return true;
}

bool LPWorkingTimeBetween(const ILPCalendarMSGetData& cal, double start, double end,
                          double& duration, LPIntervalCollector* collector) {
  duration = 0;
  if (!std::isfinite(start) || !std::isfinite(end)) return false;
  // Reversed moments are refused, but a reversal within the epsilon counts as equal and gives
  // zero.
  if (start - end > kLPWorkEpsilon) return false;
  if (std::fabs(start - end) <= kLPWorkEpsilon) return true;
  if (!cal.HasWorkingTime()) return false;
  if (!LPIsWalkableDate(start) || !LPIsWalkableDate(end)) return false;
  for (double d = LPDayOf(start); d <= end; d += 1.0) {
    const SLPCalendarDay* rec = WorkingDay(cal, d);
    if (rec == nullptr) continue;
    const double fs = start - d;
    const double fe = end - d;
    for (const SLPInterval& iv : rec->intervals) {
      if (fs >= iv.to) continue;
      // Intervals are sorted, so the rest of the day lies after the end too.
      if (fe <= iv.from) break;
      const double a = fs > iv.from ? fs : iv.from;
      const double b = (fe > a && fe < iv.to) ? fe : iv.to;
      Collect(collector, d + a, d + b);
      duration += b - a;
    }
  }
  return true;
}

// Sums the work of one day, clipped to the bounds in use. The bounds are full dates, made
// fractions by subtracting the day; with work 8-12 and 13-17, a lower bound of 10:00 alone leaves
// 6 hours, 0.25.
double LPWorkingTimeInDay(const ILPCalendarMSGetData& cal, double date, double lower, double upper,
                          bool useLower, bool useUpper, LPIntervalCollector* collector) {
  if (!std::isfinite(date)) return 0.0;
  const double d = LPDayOf(date);
  const SLPCalendarDay* rec = WorkingDay(cal, date);
  if (rec == nullptr) return 0.0;
  double sum = 0.0;
  for (const SLPInterval& iv : rec->intervals) {
    double a = iv.from;
    if (useLower) {
      const double lo = lower - d;
      if (lo >= iv.to) continue;
      a = lo >= iv.from ? lo : iv.from;
    }
    double b = iv.to;
    if (useUpper) {
      const double hi = upper - d;
      if (hi <= a) continue;
      b = hi <= iv.to ? hi : iv.to;
    }
    Collect(collector, a, b);
    sum += b - a;
  }
  return sum;
}

// Returns the date itself when it already stands in an interval or on its edge, and also when no
// moment can be found. With work 8-12 and 13-17, 12:30 moves to 13:00 while 12:00 stays.
double LPNextWorkingMoment(const ILPCalendarMSGetData& cal, double date) {
  if (!cal.HasWorkingTime() || !LPIsWalkableDate(date)) return date;
  for (double d = LPDayOf(date); d <= kLPLastDay; d += 1.0) {
    const SLPCalendarDay* rec = WorkingDay(cal, d);
    if (rec == nullptr) continue;
    const double f = date - d;
    for (const SLPInterval& iv : rec->intervals) {
      // Day fractions come from subtracting large day numbers; a moment within eps of an
      // interval's edge counts as standing on it.
      if (f <= iv.to + kLPWorkEpsilon) return f < iv.from - kLPWorkEpsilon ? d + iv.from : date;
    }
  }
  return date;
}

// The backward counterpart: with the same hours 12:30 moves to 12:00, and 13:00 stays.
double LPPreviousWorkingMoment(const ILPCalendarMSGetData& cal, double date) {
  if (!cal.HasWorkingTime() || !LPIsWalkableDate(date)) return date;
  for (double d = LPDayOf(date); d >= kLPFirstDay; d -= 1.0) {
    const SLPCalendarDay* rec = WorkingDay(cal, d);
    if (rec == nullptr) continue;
    const double f = date - d;
    for (auto it = rec->intervals.rbegin(); it != rec->intervals.rend(); ++it) {
      if (f >= it->from - kLPWorkEpsilon) return f > it->to + kLPWorkEpsilon ? d + it->to : date;
    }
  }
  return date;
}

double LPGetDayWorkStart(const ILPCalendarMSGetData& cal, double date, bool& found) {
  const SLPCalendarDay* rec = std::isfinite(date) ? WorkingDay(cal, date) : nullptr;
  // A day can be marked working yet have no intervals; found is then false and the result 0.
  found = rec != nullptr && !rec->intervals.empty();
  return found ? rec->intervals.front().from : 0.0;
}

double LPGetDayWorkEnd(const ILPCalendarMSGetData& cal, double date, bool& found) {
  const SLPCalendarDay* rec = std::isfinite(date) ? WorkingDay(cal, date) : nullptr;
  found = rec != nullptr && !rec->intervals.empty();
  return found ? rec->intervals.back().to : 0.0;
}
