/*
 * Covers the exchange of tasks through calendar files and the filters applied on the way.
 * LMBuildTaskQuery turns dialog-style choices and a given current time into a COutlookTaskQuery,
 * whose Matches decides which records pass. LMAppendTaskFile and LMReadTaskFile take such a query,
 * or null for no filter, and are checked by writing records, reading them back and comparing.
 * Damaged input must leave both the file and the caller's list as they were.
 */
#include <filesystem>
#include <fstream>

#include "gtest/gtest.h"
#include "interchange/tasks/COutlookTaskManager.h"
#include "tests/support/TestSupport.h"

using ideora::test::TempDir;

namespace {
QDateTime Day(int y, int m, int d) {
  return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Binary mode keeps the line endings as stored, so contents can be compared exactly.
std::string Text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(TaskExchangeTest, FilterChoicesAsQueries) {
  // The current time is passed in, which keeps the period rows repeatable. The 31st is chosen
  // because the month before has no such day.
  const QDateTime now(QDate(2026, 3, 31), QTime(15, 30));
  struct Row {
    const char* name;
    SLMTaskFilterChoices choices;
    COutlookTaskQuery expected;
  };
  std::vector<Row> rows;
  {
    Row r{"cleared: every priority and nothing else", {}, {}};
    // The mask has one bit per importance: 1 for low (0), 2 for normal (1) and 4 for high (2). All
    // three together make 7.
    r.expected.importanceMask = 7;
    rows.push_back(r);
  }
  {
    Row r{"percent not less than 40", {}, {}};
    r.choices.percentOn = true;
    // Operator 1 means "not less than" for percent, giving 40 to 100, but "not more than" for
    // duration further down.
    r.choices.percentOperator = 1;
    r.choices.percentValue = 40;
    r.expected.importanceMask = 7;
    r.expected.percentMin = 40;
    r.expected.percentMax = 100;
    rows.push_back(r);
  }
  {
    Row r{"percent Complete", {}, {}};
    r.choices.percentOn = true;
    r.expected.importanceMask = 7;
    r.expected.percentMin = r.expected.percentMax = 100;
    rows.push_back(r);
  }
  {
    Row r{"percent 150 is not taken", {}, {}};
    r.choices.percentOn = true;
    r.choices.percentOperator = 3;
    // A value above 100 is dropped, so both percent limits stay at their defaults as if the filter
    // were off.
    r.choices.percentValue = 150;
    r.expected.importanceMask = 7;
    rows.push_back(r);
  }
  {
    Row r{"due filter switches the percent filter off; current month on 31 March", {}, {}};
    r.choices.percentOn = true;
    r.choices.percentOperator = 1;
    r.choices.percentValue = 40;
    r.choices.dueOn = true;
    r.choices.duePeriod = 1;
    r.expected.importanceMask = 7;
    // A period reaches back from now and does not start at the calendar month. One month before 31
    // March would be 31 February, which is cut to the 28th. The lower end is midnight and the
    // upper end keeps the time 15:30. The due choices fill the completion fields of the query.
    r.expected.completionFrom = Day(2026, 2, 28);
    r.expected.completionTo = now;
    rows.push_back(r);
  }
  {
    Row r{"duration exactly 2 days, only low and high", {}, {}};
    r.choices.normal = false;
    r.choices.durationOn = true;
    r.choices.durationOperator = 2;
    r.choices.durationValue = 2;
    r.choices.durationInDays = true;
    // Without normal, the mask is 1 + 4 = 5.
    r.expected.importanceMask = 5;
    // Work is counted in minutes with a day of 24 hours: 2 x 24 x 60 = 2880. An exact match sets
    // both ends to that value.
    r.expected.totalWorkMin = r.expected.totalWorkMax = 2880;
    rows.push_back(r);
  }
  {
    Row r{"duration not more than 3 hours; start in the current week", {}, {}};
    r.choices.durationOn = true;
    r.choices.durationOperator = 1;
    r.choices.durationValue = 3;
    r.choices.startOn = true;
    r.expected.importanceMask = 7;
    // Without durationInDays the value is in hours, 3 x 60 = 180, and the lower end stays unset.
    r.expected.totalWorkMax = 180;
    // With startPeriod left at its default, the period is a week: 31 March less 7 days is 24
    // March.
    r.expected.startFrom = Day(2026, 3, 24);
    r.expected.startTo = now;
    rows.push_back(r);
  }
  {
    Row r{"due range 1 May to 31 May; start in the current year", {}, {}};
    r.choices.dueOn = true;
    r.choices.dueRange = true;
    r.choices.dueFrom = QDate(2026, 5, 1);
    r.choices.dueTo = QDate(2026, 5, 31);
    r.choices.startOn = true;
    r.choices.startPeriod = 2;
    r.expected.importanceMask = 7;
    r.expected.completionFrom = Day(2026, 5, 1);
    // An explicit range ends at midnight at the start of its last day.
    r.expected.completionTo = Day(2026, 5, 31);
    r.expected.startFrom = Day(2025, 3, 31);
    r.expected.startTo = now;
    rows.push_back(r);
  }
  // Fields that a row does not set are compared too, at their defaults, so a choice that leaks
  // into another filter also fails.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const COutlookTaskQuery q = LMBuildTaskQuery(r.choices, now);
    EXPECT_EQ(q.importanceMask, r.expected.importanceMask);
    EXPECT_EQ(q.percentMin, r.expected.percentMin);
    EXPECT_EQ(q.percentMax, r.expected.percentMax);
    EXPECT_EQ(q.totalWorkMin, r.expected.totalWorkMin);
    EXPECT_EQ(q.totalWorkMax, r.expected.totalWorkMax);
    EXPECT_EQ(q.startFrom, r.expected.startFrom);
    EXPECT_EQ(q.startTo, r.expected.startTo);
    EXPECT_EQ(q.completionFrom, r.expected.completionFrom);
    EXPECT_EQ(q.completionTo, r.expected.completionTo);
  }
  // 29 February: a year back is 28 February; a leap March 31 gives 29 February.
  SLMTaskFilterChoices leap;
  leap.startOn = true;
  leap.startPeriod = 2;
  EXPECT_EQ(LMBuildTaskQuery(leap, QDateTime(QDate(2028, 2, 29), QTime(9, 0))).startFrom,
            Day(2027, 2, 28));
  leap.startPeriod = 1;
  EXPECT_EQ(LMBuildTaskQuery(leap, QDateTime(QDate(2028, 3, 31), QTime(9, 0))).startFrom,
            Day(2028, 2, 29));
}

TEST(TaskExchangeTest, MatchingRules) {
  // Each record lacks what the other has: low has no start date, and dated keeps the default
  // importance, which is not low.
  COutlookTaskRecord low;
  low.importance = 0;
  COutlookTaskRecord dated;
  dated.startDate = Day(2026, 5, 10);
  COutlookTaskQuery lowOnly;
  lowOnly.importanceMask = 1;
  EXPECT_TRUE(lowOnly.Matches(low));
  EXPECT_FALSE(lowOnly.Matches(dated));
  COutlookTaskQuery may;
  may.startFrom = Day(2026, 5, 1);
  may.startTo = Day(2026, 5, 31);
  EXPECT_TRUE(may.Matches(dated));
  EXPECT_FALSE(may.Matches(low)) << "no start date fails a start filter";
}

TEST(TaskExchangeTest, ExportThenImportKeepsEveryField) {
  TempDir dir;
  const std::string file = dir.file("tasks.ics").string();
  std::vector<COutlookTaskRecord> tasks(3);
  // The comma, semicolon, quotes and line break are characters that a calendar text value must
  // carry through without being taken as syntax.
  tasks[0].subject = "Write the plan, then review; \"quoted\"\nsecond line";
  tasks[0].startDate = Day(2026, 12, 10);
  tasks[0].dueDate = Day(2026, 12, 24);
  tasks[0].importance = 2;
  tasks[0].status = 1;
  tasks[0].percentComplete = 50;
  tasks[0].totalWork = 90;
  tasks[0].actualWork = 30;
  tasks[1].subject = "Done";
  // A completion is a moment with a time of day, given in whole seconds so that nothing is lost in
  // the file, unlike the midnight dates above.
  tasks[1].completionDate = QDateTime::fromSecsSinceEpoch(1796000000);
  tasks[1].status = 2;
  tasks[1].importance = 0;
  tasks[1].percentComplete = 100;
  tasks[2].subject = "Waiting";
  tasks[2].status = 3;
  std::string error;
  // The file does not exist yet, so appending also creates it. The null query lets all three
  // records through.
  ASSERT_TRUE(LMAppendTaskFile(file, tasks, nullptr, &error)) << error;
  std::vector<COutlookTaskRecord> back;
  ASSERT_TRUE(LMReadTaskFile(file, nullptr, &back, &error)) << error;
  EXPECT_EQ(back, tasks);
  const std::string text = Text(file);
  EXPECT_NE(text.find("BEGIN:VTODO"), std::string::npos);
  // Importance 2 is written as priority 1, the highest in iCalendar, and the midnight start as a
  // plain date without a time.
  EXPECT_NE(text.find("PRIORITY:1"), std::string::npos);
  EXPECT_NE(text.find("DTSTART;VALUE=DATE:20261210"), std::string::npos);

  // A second export adds to the file; the filter decides what travels.
  COutlookTaskQuery normalOnly;
  normalOnly.importanceMask = 2;
  ASSERT_TRUE(LMAppendTaskFile(file, tasks, &normalOnly, &error)) << error;
  ASSERT_TRUE(LMReadTaskFile(file, nullptr, &back, &error));
  // Only tasks[2] has normal importance, so 3 + 1 = 4 records are in the file. The list still held
  // three from the first read, so a count of 4 also shows that reading replaces its contents.
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back[3], tasks[2]);
  COutlookTaskQuery lowOnly;
  lowOnly.importanceMask = 1;
  ASSERT_TRUE(LMReadTaskFile(file, &lowOnly, &back, &error));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].subject, "Done");
}

TEST(TaskExchangeTest, DamagedFilesChangeNothingAndSayWhy) {
  TempDir dir;
  // In order: an empty file, plain text, an impossible date, a percentage that is not a number,
  // and a line without the colon that separates name from value.
  const char* damaged[] = {
      "",
      "not a calendar at all",
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:x\r\nDTSTART:2026-99-99\r\n"
      "END:VTODO\r\nEND:VCALENDAR\r\n",
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:x\r\nPERCENT-COMPLETE:lots\r\n"
      "END:VTODO\r\nEND:VCALENDAR\r\n",
      "BEGIN:VCALENDAR\r\nthis line has no colon\r\nEND:VCALENDAR\r\n",
  };
  for (const char* content : damaged) {
    SCOPED_TRACE(content);
    const auto path = dir.file("bad.ics");
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before it is read.
    std::ofstream(path, std::ios::binary) << content;
    std::vector<COutlookTaskRecord> tasks(1);
    // This marker record shows whether a failed read touches the caller's list.
    tasks[0].subject = "kept";
    std::string error;
    EXPECT_FALSE(LMReadTaskFile(path.string(), nullptr, &tasks, &error));
    EXPECT_FALSE(error.empty());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].subject, "kept");
    // Appending also fails on damaged content, even an empty file, although a file that does not
    // exist is accepted.
    EXPECT_FALSE(LMAppendTaskFile(path.string(), tasks, nullptr, &error));
    EXPECT_EQ(Text(path), content) << "a damaged file is not rewritten";
  }
  std::vector<COutlookTaskRecord> tasks;
  std::string error;
  EXPECT_FALSE(LMReadTaskFile(dir.file("missing.ics").string(), nullptr, &tasks, &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}
