/*
 * Formats dates as fixed English text and keeps the single process-wide pointer through which the
 * current locale service is reached. SXGetLocaleService hands out the installed service, or the
 * fixed formatter while the pointer is null.
 */
#include "framework/values/SXLocaleService.h"

#include <atomic>
#include <string>

#include "framework/values/CSXDateTime.h"

namespace {

const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

std::atomic<const ISXLocaleService*> g_service{nullptr};

}  // namespace

SXString CSXFixedLocaleService::FormatDate(const CSXDateTime& date, int style) const {
  const std::string y = std::to_string(date.year);
  const std::string m = std::to_string(date.month);
  const std::string d = std::to_string(date.day);
  if (style == kSXDateShort) return SXFromUtf8(m + "/" + d + "/" + y);
  // A weekday outside 0..6 reads as Sunday and, below, a month outside 1..12 as January, so the
  // table lookups stay in range.
  const int wd = date.dayOfWeek >= 0 && date.dayOfWeek <= 6 ? date.dayOfWeek : 0;
  const int mi = date.month >= 1 && date.month <= 12 ? date.month - 1 : 0;
  return SXFromUtf8(std::string(kDayNames[wd]) + ", " + kMonthNames[mi] + " " + d + ", " + y);
}

void SXSetLocaleService(const ISXLocaleService* service) {
  g_service.store(service);
}

const ISXLocaleService& SXGetLocaleService() {
  static const CSXFixedLocaleService fixed;
  // Loaded once into a local, so the test and the answer use the same pointer.
  const ISXLocaleService* service = g_service.load();
  return service ? *service : fixed;
}
