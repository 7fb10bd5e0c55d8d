/*
 * Turns the topics of a map that show task fields into task records, and task records back into
 * topics. Export gathers records with CollectTasks and hands them to LMAppendTaskFile, which
 * filters and writes them; ImportIntoDocument takes records already read and builds topics from
 * them under the central one. Both directions share the kLMTaskShows flags and the day number
 * conversions. Nothing is kept between calls: the managers are looked up from the document's
 * kernel each time.
 */
#include "interchange/tasks/CLMOutlookExchange.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "document/CLMDocument.h"
#include "document/import/LMImportEntryPoints.h"
#include "framework/kernel/CSXKernel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

namespace {
// Day number 0. 1 January 2024 is 45292 days later, and the time of day is the fraction: 6:00 on
// that day is 45292.25.
const QDate kDayZero(1899, 12, 30);

CLMBranchManager* Branches(CLMDocument& document) {
  CSXKernel* kernel = document.GetKernel();
  return kernel ? GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager)
                : nullptr;
}

CLPProjectManager* Pages(CLMDocument& document) {
  CSXKernel* kernel = document.GetKernel();
  return kernel ? GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager)
                : nullptr;
}

// Drops the time of day, and answers nothing for a day number LMDateTimeOf refuses, so a topic
// with an unusable date yields a record without one.
std::optional<QDateTime> DatePart(double dayNumber) {
  const QDateTime value = LMDateTimeOf(dayNumber);
  if (!value.isValid()) return std::nullopt;
  return QDateTime(value.date(), QTime(0, 0));
}
}  // namespace

double LMDayNumberOf(const QDateTime& value) {
  const QTime time = value.time();
  return static_cast<double>(kDayZero.daysTo(value.date())) +
         time.msecsSinceStartOfDay() / 86400000.0;
}

QDateTime LMDateTimeOf(double dayNumber) {
  // Day numbers outside the years 100 to 9999 are not dates a task file can hold.
  if (!std::isfinite(dayNumber) || dayNumber < -657434.0 || dayNumber >= 2958466.0) return {};
  const double days = std::floor(dayNumber);
  // Rounding can reach a full day: a fraction of 0.999999999 gives 86400000 ms. The cap below
  // holds the result at the last millisecond of the same day.
  const int msecs = static_cast<int>(std::lround((dayNumber - days) * 86400000.0));
  QDateTime value(kDayZero.addDays(static_cast<qint64>(days)), QTime(0, 0));
  return value.addMSecs(std::min(msecs, 86399999));
}

std::vector<COutlookTaskRecord> CLMOutlookExchange::CollectTasks(CLMDocument& document) {
  std::vector<COutlookTaskRecord> tasks;
  CLMBranchManager* branches = Branches(document);
  CLPProjectManager* pages = Pages(document);
  if (!branches || !pages) return tasks;
  const int32_t shown =
      kLMTaskShowsStart | kLMTaskShowsFinish | kLMTaskShowsDuration | kLMTaskShowsComplete;
  // Visits a topic, then its children in order. A topic without a task or without shown fields
  // adds no record, but the walk still goes down into its children.
  const std::function<void(ILMBranchPos*)> walk = [&](ILMBranchPos* topic) {
    ILMBranch* branch = topic->GetBranch();
    ILPTask* task = branch ? branch->GetTask() : nullptr;
    const int32_t flags = branch ? branch->GetFlags() & shown : 0;
    if (task && flags != 0) {
      COutlookTaskRecord r;
      r.subject = SXToUtf8(LMToPlainText(task->GetName()));
      if (flags & kLMTaskShowsStart) r.startDate = DatePart(task->GetDesignStartDate());
      // The shown finish travels as the completion date; ImportIntoDocument turns it back into the
      // finish.
      if (flags & kLMTaskShowsFinish) r.completionDate = DatePart(task->GetFinishDate());
      if (flags & kLMTaskShowsDuration) {
        const double minutes = task->GetDuration() * 1440.0;
        // Half a day is 720 minutes. The small addition keeps a product just under a whole minute
        // from being cut to the one below, and the upper limit keeps the cast within int.
        r.totalWork = minutes > 0 && minutes < 2.0e9 ? static_cast<int>(minutes + 1e-6) : 0;
      }
      if (flags & kLMTaskShowsComplete)
        r.percentComplete =
            std::clamp(static_cast<int>(task->GetComplete() * 100.0 + 1e-6), 0, 100);
      tasks.push_back(std::move(r));
    }
    for (int32_t i = 0; i < topic->GetChildCount(); ++i)
      if (ILMBranchPos* child = topic->GetChildBranchPos(i)) walk(child);
  };
  for (int32_t i = 0; i < pages->GetListCount(); ++i) {
    CLPProject* page = pages->GetListItem(i);
    CLPTreeItem* root = page ? page->GetTreeItemOf() : nullptr;
    // The page's own tree item is not looked up as a topic; the walk starts at its children, and a
    // child without a branch position is passed over.
    for (int32_t k = 0; root && k < root->GetChildCount(); ++k)
      if (ILMBranchPos* top = branches->FindBranchPosByTreeItem(root->GetChild(k))) walk(top);
  }
  return tasks;
}

std::string CLMOutlookExchange::ListTitle(const std::string& source, const QDate& today) {
  return "Task List from " + source + " at " + std::to_string(today.month()) + "/" +
         std::to_string(today.day()) + "/" + std::to_string(today.year());
}

bool CLMOutlookExchange::ImportIntoDocument(CLMDocument& document,
                                            const std::vector<COutlookTaskRecord>& tasks,
                                            const std::string& source, const QDate& today) {
  CSXKernel* kernel = document.GetKernel();
  CLMBranchManager* branches = Branches(document);
  CLPProjectManager* pages = Pages(document);
  if (!kernel || !branches || !pages) return false;
  ILPProject* page = pages->GetListCount() > 0 ? pages->GetListItem(0) : document.AddPage();
  ILMBranchPos* central = page ? branches->GetRootBranchPos(page) : nullptr;
  ILPTask* main = central && central->GetBranch() ? central->GetBranch()->GetTask() : nullptr;
  // The checks up to here leave before overlaps are suspended or a change is begun, so no early
  // return has to undo either.
  if (!main) return false;
  const bool suspended = branches->IsSuspendOverlaps();
  branches->SetSuspendOverlaps(true);
  kernel->BeginChange();
  main->SetName(SXFromUtf8(ListTitle(source, today)));
  for (const COutlookTaskRecord& r : tasks) {
    ILMBranchPos* made = branches->AddBranchPos(central, 0.0, 0.0, false, nullptr);
    ILMBranch* branch = made ? made->GetBranch() : nullptr;
    ILPTask* task = branch ? branch->GetTask() : nullptr;
    if (!task) continue;
    int32_t flags = kLMTaskShowsComplete;
    task->SetName(SXFromUtf8(r.subject));
    if (r.startDate) {
      task->SetStartDate(LMDayNumberOf(*r.startDate));
      flags |= kLMTaskShowsStart;
    }
    // The due date becomes the deadline. No flag stands for it here, and CollectTasks does not
    // read it back.
    if (r.dueDate) {
      task->SetHasDeadline(true);
      task->SetDeadline(LMDayNumberOf(*r.dueDate));
    }
    if (r.completionDate) {
      task->SetFinishDate(LMDayNumberOf(*r.completionDate));
      flags |= kLMTaskShowsFinish;
    }
    // The duration goes last: with a start it keeps the start and places the finish. A task
    // without work says nothing of its length, so the topic's default is not shown as one.
    if (r.totalWork > 0) {
      task->SetDuration(r.totalWork / 1440.0, LPUnitDays);
      flags |= kLMTaskShowsDuration;
    }
    task->SetComplete(std::clamp(r.percentComplete, 0, 100) / 100.0);
    branch->SetFlags(flags, true);
  }
  kernel->EndChange();
  // The overlap setting goes back to what it was on entry, which may already have been suspended.
  branches->SetSuspendOverlaps(suspended);
  LMFinishImport(document);
  return true;
}

bool CLMOutlookExchange::Export(CLMDocument& document, const std::string& path,
                                const COutlookTaskQuery& query, int* written, std::string* error) {
  const std::vector<COutlookTaskRecord> tasks = CollectTasks(document);
  // Counted with the same query LMAppendTaskFile applies, but before the file is touched: the
  // number tells what was added only when the answer is true.
  if (written)
    *written = static_cast<int>(
        std::count_if(tasks.begin(), tasks.end(), [&](const auto& t) { return query.Matches(t); }));
  return LMAppendTaskFile(path, tasks, &query, error);
}
