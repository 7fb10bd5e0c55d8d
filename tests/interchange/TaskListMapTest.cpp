/*
 * Checks how the tasks of a map's topics travel to a task list file and back. PlanMap builds the
 * source map, CollectTasks turns it into records, Export writes them to a file in a temporary
 * directory, and the records read from it are imported into a fresh document. Comparing the
 * records of both maps then shows whether a field was lost on the way. The last test covers the
 * day numbers in which tasks hold their dates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <functional>
#include <ostream>

#include "framework/kernel/CSXKernel.h"
#include "interchange/tasks/CLMOutlookExchange.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/task/CLPTask.h"
#include "tests/interchange/InterchangeFixture.h"
#include "tests/support/TestSupport.h"

// Failures name the fields.
void PrintTo(const COutlookTaskRecord& r, std::ostream* out) {
  // A date that is not set prints as "-". The function stands outside ideora::test because
  // GoogleTest looks PrintTo up in the namespace of the argument's type.
  const auto date = [](const std::optional<QDateTime>& d) {
    return d ? d->toString(Qt::ISODate).toStdString() : std::string("-");
  };
  *out << "{" << r.subject << " start " << date(r.startDate) << " due " << date(r.dueDate)
       << " done " << date(r.completionDate) << " " << r.percentComplete << "% work " << r.totalWork
       << " importance " << r.importance << " status " << r.status << "}";
}

namespace ideora::test {
namespace {

QDateTime Day(int y, int m, int d) {
  return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Fills the topic's task through `set` and switches on the given flags, both within one kernel
// change. The topic must already have a branch with a task, as neither pointer is tested. With
// flags 0 the task holds data that the topic does not show.
void Shows(CLMDocument& doc, ILMBranchPos* topic, int32_t flags,
           const std::function<void(ILPTask&)>& set) {
  doc.GetKernel()->BeginChange();
  set(*topic->GetBranch()->GetTask());
  topic->GetBranch()->SetFlags(flags, true);
  doc.GetKernel()->EndChange();
}

// Main > Design (start, finish, complete); Main > Build (duration only); Main > Idea (no task
// field shown) > Review (complete only).
std::unique_ptr<CLMDocument> PlanMap() {
  auto doc = OnePageDocument();
  ILMBranchPos* main = MainTopic(*doc, 0);
  ILMBranchPos* design = Add(*doc, main, u"Design & <draw>");
  ILMBranchPos* build = Add(*doc, main, u"Build");
  ILMBranchPos* idea = Add(*doc, main, u"Idea");
  ILMBranchPos* review = Add(*doc, idea, u"Review");
  // The times of day, 8:00 and 17:00, must not reach the records: the tests expect midnight of 4
  // and 8 May.
  Shows(*doc, design, kLMTaskShowsStart | kLMTaskShowsFinish | kLMTaskShowsComplete,
        [](ILPTask& t) {
          t.SetStartAndFinish(LMDayNumberOf(Day(2026, 5, 4).addSecs(8 * 3600)),
                              LMDayNumberOf(Day(2026, 5, 8).addSecs(17 * 3600)));
          t.SetComplete(0.25);
        });
  Shows(*doc, review, kLMTaskShowsComplete, [](ILPTask& t) { t.SetComplete(0.5); });
  Shows(*doc, build, kLMTaskShowsDuration, [](ILPTask& t) { t.SetDuration(2.0, LPUnitDays); });
  // Idea gets a name but no flag, so it makes no record itself while its child Review still does.
  Shows(*doc, idea, 0, [](ILPTask& t) { t.SetName(u"Idea"); });
  return doc;
}

TEST(TaskListMapTest, OnlyTopicsShowingTaskFieldsTravelWithTheFieldsTheyShow) {
  auto doc = PlanMap();
  // Records follow the order of the topics on the page, not the order in which PlanMap filled the
  // tasks, where Review came before Build.
  const std::vector<COutlookTaskRecord> tasks = CLMOutlookExchange::CollectTasks(*doc);
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[0].subject, "Design & <draw>");
  EXPECT_EQ(tasks[0].startDate, Day(2026, 5, 4));
  // The shown finish arrives as the completion date, although the task is only a quarter done.
  EXPECT_EQ(tasks[0].completionDate, Day(2026, 5, 8));
  EXPECT_EQ(tasks[0].percentComplete, 25);
  EXPECT_EQ(tasks[0].totalWork, 0);  // not shown
  // A duration of 2 days alone: 2880 minutes, no dates, normal importance, status 0.
  EXPECT_EQ(tasks[1].subject, "Build");
  // A day of duration counts as 24 hours, not as a working day: 2 * 24 * 60.
  EXPECT_EQ(tasks[1].totalWork, 2880);
  EXPECT_FALSE(tasks[1].startDate);
  EXPECT_FALSE(tasks[1].completionDate);
  EXPECT_FALSE(tasks[1].dueDate);
  EXPECT_EQ(tasks[1].importance, 1);
  EXPECT_EQ(tasks[1].status, 0);
  // Below a topic that shows nothing.
  EXPECT_EQ(tasks[2].subject, "Review");
  EXPECT_EQ(tasks[2].percentComplete, 50);
  EXPECT_FALSE(tasks[2].startDate);
}

TEST(TaskListMapTest, ExportThenImportGivesTheSameTasksOnANewMap) {
  TempDir dir;
  const std::string file = dir.file("tasks.ics").string();
  auto doc = PlanMap();
  COutlookTaskQuery everything;
  int written = 0;
  std::string error;
  ASSERT_TRUE(CLMOutlookExchange::Export(*doc, file, everything, &written, &error)) << error;
  EXPECT_EQ(written, 3);

  std::vector<COutlookTaskRecord> read;
  ASSERT_TRUE(LMReadTaskFile(file, nullptr, &read, &error)) << error;
  auto made = OnePageDocument();
  ASSERT_TRUE(
      CLMOutlookExchange::ImportIntoDocument(*made, read, "tasks.ics", QDate(2026, 12, 10)));
  // The main topic is named from the file name and date passed in. The tasks are laid flat:
  // Review, which stood below Idea, is now a direct child of the main topic.
  EXPECT_EQ(DumpPage(*made, 0),
            "Task List from tasks.ics at 12/10/2026\n  Design & <draw>\n  Build\n  Review\n");
  // The imported topics show their fields, so a second export carries the same tasks.
  EXPECT_EQ(CLMOutlookExchange::CollectTasks(*made), CLMOutlookExchange::CollectTasks(*doc));

  // Percent 50 and 90 minutes of work: complete 0.5 and a duration of 0.0625 days.
  COutlookTaskRecord r;
  r.subject = "Call";
  r.percentComplete = 50;
  r.totalWork = 90;
  r.dueDate = Day(2026, 6, 1);
  auto third = OnePageDocument();
  ASSERT_TRUE(CLMOutlookExchange::ImportIntoDocument(*third, {r}, "x.ics", QDate(2026, 1, 2)));
  ILMBranchPos* call = MainTopic(*third, 0)->GetChildBranchPos(0);
  ASSERT_NE(call, nullptr);
  ILPTask* task = call->GetBranch()->GetTask();
  EXPECT_DOUBLE_EQ(task->GetComplete(), 0.5);
  EXPECT_NEAR(task->GetDuration(), 0.0625, 1e-9);
  EXPECT_TRUE(task->HasDeadline());
  EXPECT_EQ(LMDateTimeOf(task->GetDeadline()), Day(2026, 6, 1));
}

TEST(TaskListMapTest, ANarrowFilterWritesNothingAndADamagedFileIsLeftAlone) {
  TempDir dir;
  auto doc = PlanMap();
  // Every exported task has normal importance: without "Normal" nothing goes.
  COutlookTaskQuery lowAndHigh;
  // 5 is binary 101, so bit 1, which stands for importance 1, is clear.
  lowAndHigh.importanceMask = 5;
  const std::string file = dir.file("tasks.ics").string();
  // Starting at -1 proves that Export itself sets the count to 0.
  int written = -1;
  std::string error;
  ASSERT_TRUE(CLMOutlookExchange::Export(*doc, file, lowAndHigh, &written, &error)) << error;
  EXPECT_EQ(written, 0);
  std::vector<COutlookTaskRecord> read;
  ASSERT_TRUE(LMReadTaskFile(file, nullptr, &read, &error)) << error;
  EXPECT_TRUE(read.empty());

  const std::string damaged = dir.file("damaged.ics").string();
  // The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
  // Export meets them. The task in them is never ended.
  std::ofstream(damaged) << "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:x\r\n";
  EXPECT_FALSE(CLMOutlookExchange::Export(*doc, damaged, COutlookTaskQuery{}, &written, &error));
  EXPECT_FALSE(error.empty());
  const std::vector<uint8_t> kept = ReadWholeFile(damaged);
  EXPECT_EQ(std::string(kept.begin(), kept.end()),
            "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:x\r\n");
}

TEST(TaskListMapTest, DayNumbers) {
  // Day 0 is 30 December 1899, and the fraction is the part of the day gone by: 6 of 24 hours give
  // .25.
  EXPECT_DOUBLE_EQ(LMDayNumberOf(Day(1899, 12, 30)), 0.0);
  EXPECT_DOUBLE_EQ(LMDayNumberOf(Day(2026, 12, 10).addSecs(6 * 3600)), 46366.25);
  EXPECT_EQ(LMDateTimeOf(46366.25), Day(2026, 12, 10).addSecs(6 * 3600));
  // Numbers that no date can hold, and NaN, give an invalid QDateTime.
  EXPECT_FALSE(LMDateTimeOf(1e300).isValid());
  EXPECT_FALSE(LMDateTimeOf(std::nan("")).isValid());
}

}  // namespace
}  // namespace ideora::test
