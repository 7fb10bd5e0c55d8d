#pragma once
// Task lists between a map and a task file: the topics that show task fields become tasks, and
// the tasks of a file become the topics of a new map. The file and the filter are the exchange
// dialog's; the reading and writing of the iCalendar file is COutlookTaskManager's.

#include <QDate>
#include <string>
#include <vector>

#include "interchange/tasks/COutlookTaskManager.h"

class CLMDocument;

// Which task fields a topic shows (its flags): only these travel.
inline constexpr int32_t kLMTaskShowsStart = 1;
inline constexpr int32_t kLMTaskShowsFinish = 2;
inline constexpr int32_t kLMTaskShowsDuration = 4;
inline constexpr int32_t kLMTaskShowsComplete = 16;

// Dates as the planning model keeps them (OLE automation day numbers) and back.
double LMDayNumberOf(const QDateTime& value);
QDateTime LMDateTimeOf(double dayNumber);

class CLMOutlookExchange {
 public:
  // One record per topic that shows a task field, page by page, each page's topics depth first:
  // the topic's plain text; its start and finish (date part) when shown; its duration in
  // minutes and its percent complete when shown. Normal importance, status 0.
  static std::vector<COutlookTaskRecord> CollectTasks(CLMDocument& document);

  // Fills the first page of `document` (a new map): its main topic is named after `source` and
  // `today`, one sub-topic per task in order with the task's fields shown (its duration when it has
  // work). One undoable change.
  // False when the document has no page to fill.
  static bool ImportIntoDocument(CLMDocument& document,
                                 const std::vector<COutlookTaskRecord>& tasks,
                                 const std::string& source, const QDate& today);

  // The main topic's text: "Task List from <source> at m/d/yyyy".
  static std::string ListTitle(const std::string& source, const QDate& today);

  // Export: the document's tasks that pass `query` are added to the calendar file `path`.
  static bool Export(CLMDocument& document, const std::string& path, const COutlookTaskQuery& query,
                     int* written, std::string* error);
};
