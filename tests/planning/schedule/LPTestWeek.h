#pragma once
// A working week for scheduling tests: Monday to Friday, 8:00-12:00 and 13:00-17:00.

#include "planning/calendar/LPWorkingTime.h"

namespace lptest {

// Monday 3 January 2000.
inline constexpr double kMon = 36528.0;
inline constexpr double H = 1.0 / 24.0;

class Week : public ILPCalendarMSGetData {
 public:
  Week() {
    for (int i = 0; i < 7; ++i) {
      days_[i].working = (i >= 1 && i <= 5) ? 1 : 0;
      days_[i].AddInterval(8 * H, 12 * H);
      days_[i].AddInterval(13 * H, 17 * H);
    }
  }
  bool HasWorkingTime() const override { return true; }
  const SLPCalendarDay* GetDayDescription(double date) const override {
    const int w = LPWeekDay(date);
    return w < 0 ? nullptr : &days_[w];
  }

 private:
  SLPCalendarDay days_[7];
};

}  // namespace lptest
