#pragma once
// Model doubles (dates, durations, costs) compare within a fixed tolerance.

// a - b, or exactly 0.0 when the difference lies within -1e-6 to 1e-6 inclusive.
inline double DoubleDifferenceOrZero(double a, double b) {
  const double d = a - b;
  return (d >= -1e-6 && d <= 1e-6) ? 0.0 : d;
}
