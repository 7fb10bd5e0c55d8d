#pragma once
// Task lists exchanged with other planners. On Linux the task folder is an iCalendar file of
// VTODO entries that the user picks (drawn with libical); the filter is the exchange dialog's.

#include <QDateTime>
#include <optional>
#include <string>
#include <vector>

struct COutlookTaskRecord {
  std::string subject;
  std::optional<QDateTime> startDate;
  std::optional<QDateTime> dueDate;
  int status = 0;      // 0 not started, 1 in progress, 2 complete, 3 waiting, 4 deferred
  int importance = 1;  // 0 low, 1 normal, 2 high
  int percentComplete = 0;
  std::optional<QDateTime> completionDate;
  int totalWork = 0;  // minutes
  int actualWork = 0;
  bool operator==(const COutlookTaskRecord&) const = default;
};

struct COutlookTaskQuery {
  std::optional<QDateTime> startFrom, startTo;
  int importanceMask = -1;  // -1: any; else 1 low, 2 normal, 4 high
  int percentMin = -1, percentMax = -1;
  std::optional<QDateTime> completionFrom, completionTo;
  int totalWorkMin = -1, totalWorkMax = -1;

  // Every condition that is set holds; a task without the date a date bound asks for fails it.
  bool Matches(const COutlookTaskRecord& task) const;
};

// The dialog's choices, as it keeps them between runs.
struct SLMTaskFilterChoices {
  bool low = true, normal = true, high = true;
  bool percentOn = false;
  int percentOperator = 0;  // 0 complete, 1 not less than, 2 not more than, 3 exactly
  int percentValue = 100;
  bool durationOn = false;
  int durationOperator = 0;  // 0 not less than, 1 not more than, 2 exactly
  int durationValue = 0;
  bool durationInDays = false;  // else hours
  bool startOn = false;
  bool startRange = false;  // else a period
  int startPeriod = 0;      // 0 current week, 1 current month, 2 current year
  QDate startFrom, startTo;
  bool dueOn = false;
  bool dueRange = false;
  int duePeriod = 0;
  QDate dueFrom, dueTo;
};

// The query the choices stand for at `now`. The percent filter is not applied while the due
// filter is on (the two exclude each other).
COutlookTaskQuery LMBuildTaskQuery(const SLMTaskFilterChoices& choices, const QDateTime& now);

// Reads every VTODO of an iCalendar file that passes `query` (null: all). False, with the
// reason, when the file cannot be read or is not a sound calendar; `tasks` is then untouched.
bool LMReadTaskFile(const std::string& path, const COutlookTaskQuery* query,
                    std::vector<COutlookTaskRecord>* tasks, std::string* error);
// Adds the tasks that pass `query` to the calendar file as new VTODOs (a new file when there is
// none), writing beside it and renaming over it. A damaged file is left as it is.
bool LMAppendTaskFile(const std::string& path, const std::vector<COutlookTaskRecord>& tasks,
                      const COutlookTaskQuery* query, std::string* error);
