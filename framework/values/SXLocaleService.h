#pragma once
// The user's locale as the framework needs it. The shell installs one over the desktop's
// locale at start-up; until then (and in tests) a fixed English (United States) one answers.

#include "framework/core/SXString.h"

class CSXDateTime;

enum SXDateStyle : int { kSXDateLong = 0, kSXDateShort = 1 };

class ISXLocaleService {
 public:
  virtual ~ISXLocaleService() = default;
  // `date` has a valid year, month, day and day of the week.
  virtual SXString FormatDate(const CSXDateTime& date, int style) const = 0;
};

// "Saturday, December 30, 1899" and "12/30/1899".
class CSXFixedLocaleService : public ISXLocaleService {
 public:
  SXString FormatDate(const CSXDateTime& date, int style) const override;
};

// The installed service is not owned and must outlive its use; null restores the fixed one.
void SXSetLocaleService(const ISXLocaleService* service);
const ISXLocaleService& SXGetLocaleService();
