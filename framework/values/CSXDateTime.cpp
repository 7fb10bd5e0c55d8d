/*
 * Converts between day numbers and calendar fields with integer calendar arithmetic, and formats a
 * date through the locale service. Both directions count years from 1 March, so that a leap day
 * falls at the end of a year, and go through a day count that starts in the year -4800.
 * FromDayNumber and SetToday refresh dayOfWeek; code that sets the date fields itself has to call
 * UpdateWeekDay.
 */
#include "framework/values/CSXDateTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "framework/values/SXLocaleService.h"

namespace {

// A little below 1 / 86400, as the stored dates were made with it.
constexpr double kSecondAsDay = 1.157407407407e-05;
// Far enough past the years 100 to 9999 that the integer arithmetic stays in range.
constexpr double kDayNumberBound = 1.0e8;
constexpr size_t kMaxDateText = 200;

}  // namespace

void CSXDateTime::SetToday() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  year = utc.tm_year + 1900;
  month = utc.tm_mon + 1;
  day = utc.tm_mday;
  hour = minute = second = 0;
  UpdateWeekDay();
}

bool CSXDateTime::FromDayNumber(double x) {
  if (!std::isfinite(x) || std::fabs(x) > kDayNumberBound) {
    *this = CSXDateTime{};
    return false;
  }
  const int64_t w = static_cast<int64_t>(x);  // toward zero
  // The fraction is the time of day on either side of day 0: -1.25 gives day -1 and 0.25, so 29
  // December 1899 at 06:00.
  const double f = std::fabs(x - static_cast<double>(w));

  int32_t h = static_cast<int32_t>(std::floor(24 * f));
  int32_t m = std::max(0, static_cast<int32_t>(std::floor(1440 * f - 60.0 * h)));
  int32_t s =
      std::max(0, static_cast<int32_t>(std::floor(86400 * f - 3600.0 * h - 60.0 * m + 0.5)));
  // Rounding can reach 60. 06:00 stored with kSecondAsDay falls just short of 0.25 and splits into
  // 5, 59 and 60, which the carries turn back into 6:00:00.
  if (s >= 60) {
    s = 0;
    ++m;
  }
  if (m >= 60) {
    m = 0;
    ++h;  // an hour of 24 stays on the same date
  }
  hour = h;
  minute = m;
  second = s;

  // Day 0 gives 2447063, which splits into b = 66 centuries, d = 99 years, e = 304 days and mm = 9
  // months after March, thus 30 December 1899.
  const int64_t a = w + 2447063;
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t d = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * d / 4;
  const int64_t mm = (5 * e + 2) / 153;
  day = static_cast<int32_t>(e - (153 * mm + 2) / 5 + 1);
  month = static_cast<int32_t>(mm + 3 - 12 * (mm / 10));
  year = static_cast<int32_t>(100 * b + d - 4800 + mm / 10);
  UpdateWeekDay();
  return true;
}

double CSXDateTime::ToDayNumber() const {
  const int64_t a = (14 - month) / 12;
  const int64_t y = static_cast<int64_t>(year) + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  const int64_t days = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 2447064;
  const double t = (3600.0 * hour + 60.0 * minute + second) * kSecondAsDay;
  // The fraction counts away from zero, as in the OLE convention.
  return days < 0 ? static_cast<double>(days) - t : static_cast<double>(days) + t;
}

void CSXDateTime::UpdateWeekDay() {
  // January and February count as months 11 and 12 of the year before.
  const int64_t a = (14 - month) / 12;
  const int64_t y = year - a;
  const int64_t m = month + 12 * a - 2;
  const int64_t r = (day + y + y / 4 - y / 100 + y / 400 + 31 * m / 12) % 7;
  dayOfWeek = static_cast<int32_t>(r < 0 ? r + 7 : r);
}

bool CSXDateTime::IsValid() const {
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
         hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
         dayOfWeek >= 0 && dayOfWeek <= 6;
}

bool CSXDateTime::FormatDate(SXString& text, int style, double dayNumber) {
  CSXDateTime date;
  // The bound in FromDayNumber lets far years through, so the range is tested here; text stays
  // untouched on false.
  if (!date.FromDayNumber(dayNumber) || date.year < 100 || date.year > 9999) return false;
  date.hour = date.minute = date.second = 0;
  text = SXGetLocaleService().FormatDate(date, style);
  if (text.size() > kMaxDateText) text.resize(kMaxDateText);
  return true;
}
