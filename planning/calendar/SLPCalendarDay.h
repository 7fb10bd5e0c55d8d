#pragma once
// One day of a working calendar: whether work happens and in which parts of the day.

#include <cstdint>
#include <vector>

// A working interval as fractions of a 24-hour day, 0 <= from < to <= 1.
struct SLPInterval {
  double from = 0.0;
  double to = 0.0;
  bool operator==(const SLPInterval&) const = default;
};

struct SLPCalendarDay {
  // For a week day: 1 means "take the base calendar's day" when the calendar has a base.
  uint8_t isDefault = 1;
  uint8_t working = 0;
  // Sorted, disjoint and never touching.
  std::vector<SLPInterval> intervals;

  // Inserts {from, to} in order; refused when it overlaps or touches an interval.
  bool AddInterval(double from, double to);
  // Working flag and intervals (doubles exactly); the default flag is not part of it.
  bool SameWork(const SLPCalendarDay& other) const;
};

// Both ends in [0, 1] and from < to (the checks every interval setter makes).
bool LPIsValidInterval(double from, double to);
