/*
 * Checks the import of Microsoft Project XML, from single values up to the bytes of saved
 * documents. Most tests write a small project into a temporary folder or take a file of the test
 * data, import it into a map document or into the planning kernel held by Plan, and read the
 * result back through the kernel's managers. Dump and Find work on the task tree that comes out.
 * The later tests compare two routes to one result, such as links checked in a batch against links
 * added singly, partly on projects generated from fixed seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "document/startup/LMStartup.h"
#include "framework/format/CLLFormatManager.h"
#include "framework/kernel/CSXKernelSetup.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "framework/values/CSXDateTime.h"
#include "interchange/msproject/CMSProjectTags.h"
#include "interchange/msproject/MSProjectImport.h"
#include "planning/calendar/CLPCalendarMS.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/links/CLPDependencyManager.h"
#include "planning/links/CLPLink.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/resources/CLPAssignment.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"
#include "tests/interchange/InterchangeFixture.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

// Returns the path in the form the importer takes. The stream closes within the statement, so the
// file is complete before it is read, and a name used again in a loop overwrites the earlier file.
SXString WriteFile(const TempDir& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir.file(name), std::ios::binary) << bytes;
  return SXFromUtf8(dir.file(name).string());
}

// The body goes in as it is, with no escaping, so a test can also pass markup that breaks off or
// bytes that are not valid UTF-8.
std::string Project(const std::string& body) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n"
         "<Project xmlns='http://schemas.microsoft.com/project'>" +
         body + "</Project>";
}

// Gives the day number that the model's dates are compared with; Day(2008, 11, 3, 9) is 3 November
// 2008 at 09:00.
double Day(int y, int m, int d, int h = 0) {
  CSXDateTime t;
  t.year = y;
  t.month = m;
  t.day = d;
  t.hour = h;
  return t.ToDayNumber();
}

template <class T>
T* Manager(CSXKernel& kernel, ll_ClassID id) {
  return GetManagerAs<T>(*kernel.GetObjectManager(), id);
}

// A planning kernel of its own: the one set-up that schedules by dependencies.
struct Plan {
  // The start-up runs before the kernel is made, and the kernel is handed the address of `undo`.
  Plan() {
    LMDocumentStartup();
    kernel = CreatePlanningKernel(&undo);
  }
  // Steps the iterator `i` times and returns null when there are not that many pages, so Page() is
  // null after an import that made none.
  ILPProject* Page(int32_t i = 0) {
    IteratorT<ILPProject*> it =
        Manager<ILPProjectManager>(*kernel, ll_LPProjectManager)->GetProjects();
    for (; !it.IsEnd() && i > 0; it.Next()) --i;
    return it.IsEnd() ? nullptr : it.Get();
  }
  int32_t PageCount() {
    return Manager<ILPProjectManager>(*kernel, ll_LPProjectManager)->GetProjectCount();
  }
  // Declared before `kernel` so that it is destroyed after it: members go in reverse order, and
  // the kernel was given its address.
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel;
  CLLFormatManager formats;
};

// One line per task under `task`: two blanks per level and the name.
void Dump(std::string& out, ILPTask* task, int level) {
  for (int32_t i = 0; i < task->GetSubtaskCount(); ++i) {
    ILPTask* sub = task->GetSubtask(i);
    out += std::string(static_cast<size_t>(level) * 2, ' ') + SXToUtf8(sub->GetName()) + "\n";
    Dump(out, sub, level + 1);
  }
}

// The root task itself is not printed. A null page gives an empty string, so a missing page shows
// as a mismatch and not as a crash.
std::string Dump(ILPProject* page) {
  std::string out;
  if (page) Dump(out, page->GetRootTask(), 0);
  return out;
}

// Searches depth first and returns the first match, or null. `under` itself is not compared, and
// of two tasks with one name the earlier wins, so tests look for names that occur once.
ILPTask* Find(ILPTask* under, const std::u16string& name) {
  for (int32_t i = 0; i < under->GetSubtaskCount(); ++i) {
    ILPTask* sub = under->GetSubtask(i);
    if (sub->GetName() == name) return sub;
    if (ILPTask* deeper = Find(sub, name)) return deeper;
  }
  return nullptr;
}

// Both parsers read the number at the front and ignore what follows: "12abc" is 12 and "2.5e2kg"
// is 250. Integers stop at the 32-bit limits. Doubles have a further outcome: NaN, infinity and an
// overflow such as 1e999 give no value, which differs from the 0 that plain text like "x" gives.
TEST(MSProjectReader, ValuesOfElementTexts) {
  struct IntCase {
    const char16_t* text;
    int32_t value;
  };
  for (const IntCase& c :
       {IntCase{u"12", 12}, IntCase{u" -7", -7}, IntCase{u"12abc", 12}, IntCase{u"abc", 0},
        IntCase{u"99999999999999", INT32_MAX}, IntCase{u"-99999999999999", INT32_MIN}})
    EXPECT_EQ(MSProjectParseInt(c.text), c.value) << SXToUtf8(c.text);
  EXPECT_EQ(MSProjectParseDouble(u" 0.5"), 0.5);
  EXPECT_EQ(MSProjectParseDouble(u"x"), 0.0);
  EXPECT_EQ(MSProjectParseDouble(u"2.5e2kg"), 250.0);
  for (const char16_t* bad : {u"NaN", u"inf", u"-Infinity", u"1e999"})
    EXPECT_FALSE(MSProjectParseDouble(bad).has_value()) << SXToUtf8(bad);
}

TEST(MSProjectImport, NullTasksFixtureKeepsTheOutlineInAMap) {
  auto doc = EmptyDocument();
  SXString error;
  ASSERT_TRUE(ImportMSProjectXml(
      *doc, SXFromUtf8(IDEORA_TEST_DATA "/msproject/mpxj-null-tasks.xml"), error))
      << SXToUtf8(error);
  ASSERT_EQ(PageCount(*doc), 1);
  // The blank rows between the tasks shift nothing; the summary row is the main topic.
  EXPECT_EQ(DumpPage(*doc, 0),
            "Project1\n"
            "  Task 1\n"
            "    Task 2\n"
            "    Task 3\n"
            "  Task 4\n"
            "    Task 5\n");
  ILMBranchPos* main = MainTopic(*doc, 0);
  ILPTask* task2 = Find(main->GetBranch()->GetTask(), u"Task 2");
  ASSERT_NE(task2, nullptr);
  // Durations are kept as fractions of a 24-hour day, so 75 hours are 3.125 and not the nine or so
  // days that 8-hour working days would make.
  EXPECT_NEAR(task2->GetDuration(), 75.0 / 24.0, 1e-9);  // PT75H0M0S
  EXPECT_DOUBLE_EQ(task2->GetStartDate(), Day(2008, 11, 3, 9));
  // Every imported topic shows its task information; the main topic is the page's own.
  auto& branches = *Manager<CLMBranchManager>(*doc->GetKernel(), ll_LMBranchManager);
  for (const char16_t* name : {u"Task 1", u"Task 2", u"Task 3", u"Task 4", u"Task 5"}) {
    // A topic is reached through its task: Find gives the task and the branch manager the branch
    // that shows it.
    ILMBranch* b = branches.FindBranchByTask(Find(main->GetBranch()->GetTask(), name));
    ASSERT_NE(b, nullptr);
    // The mask asks for bits 1, 2, 4 and 16 together; the branch's other flags may be anything.
    EXPECT_EQ(b->GetFlags() & 0x17, 0x17) << SXToUtf8(name);
  }
  EXPECT_FALSE(doc->GetStateUndoManager()->CanUndo());
  // A parse log that stayed empty does not stay beside the file.
  EXPECT_FALSE(std::filesystem::exists(IDEORA_TEST_DATA "/msproject/mpxj-null-tasks.xlog"));
  // Each change the import opened on the kernel has been closed again.
  EXPECT_EQ(doc->GetKernel()->GetChangeDepth(), 0);
}

TEST(MSProjectImport, TaskLinksFixtureGivesLinkTypesAndLags) {
  Plan plan;
  SXString error;
  ASSERT_TRUE(ImportMSProjectXmlFile(
      SXFromUtf8(IDEORA_TEST_DATA "/msproject/mpxj-task-links-project2003.xml"), *plan.kernel,
      &plan.formats, error))
      << SXToUtf8(error);
  ASSERT_EQ(plan.PageCount(), 1);
  ILPTask* root = plan.Page()->GetRootTask();
  // The summary row (UID 0) makes no task: sixteen tasks side by side.
  ASSERT_EQ(root->GetSubtaskCount(), 16);
  EXPECT_EQ(plan.formats.GetCurrencySymbol(), u"£");
  EXPECT_EQ(plan.formats.GetCurrencyPlacement(), 0);
  struct Expect {
    // Predecessor and successor lie side by side, so `to` is enough: 1 stands for the link from
    // task 0 to task 1, and 15 for the one from task 14 to task 15.
    int32_t to;  // successor's index under the root
    int32_t type;
    double lagDays;
    int32_t unit;
  };
  // The file counts lag in tenths of a minute, and 24 * 60 * 10 = 14400 of them make a day. So
  // 4800 is 8 hours or a third of a day, and 48000 is 80 hours or three and a third days.
  const Expect expected[] = {
      {1, 2, 0.0, 2},
      {3, 2, 4800 / 14400.0, 2},
      {5, 2, 9600 / 14400.0, 2},
      {7, 2, 24000 / 14400.0, 3},
      {9, 2, 48000 / 14400.0, 3},
      {11, 1, 9600 / 14400.0, 2},
      {13, 0, 9600 / 14400.0, 2},
      {15, 3, 9600 / 14400.0, 2},
  };
  auto* links = Manager<ILPLinkManager>(*plan.kernel, ll_LPLinkManager);
  // The table looks up eight links; counting them as well shows that the import made no others.
  int32_t count = 0;
  for (IteratorT<ILPLink*> it = links->GetLinks(); !it.IsEnd(); it.Next()) ++count;
  EXPECT_EQ(count, 8);
  for (const Expect& e : expected) {
    ILPTask* from = root->GetSubtask(e.to - 1);
    ILPTask* to = root->GetSubtask(e.to);
    ILPLink* link = links->FindLink(from, to, e.type);
    ASSERT_NE(link, nullptr) << e.to;
    EXPECT_EQ(link->GetType(), e.type) << e.to;
    EXPECT_NEAR(link->GetLag(), e.lagDays, 1e-9) << e.to;
    EXPECT_EQ(link->GetLagUnit(), e.unit) << e.to;
  }
  EXPECT_NEAR(root->GetSubtask(0)->GetDuration(), 8.0 / 24.0, 1e-9);
}

// Reads the same file as the test before, but into a map document, whose link manager must stay
// empty. The dump is cut to 31 characters: 27 for the file's name, one line break, two blanks and
// the "T" of the first task.
TEST(MSProjectImport, MapDocumentTakesNoLinks) {
  auto doc = EmptyDocument();
  SXString error;
  ASSERT_TRUE(ImportMSProjectXml(
      *doc, SXFromUtf8(IDEORA_TEST_DATA "/msproject/mpxj-task-links-project2003.xml"), error))
      << SXToUtf8(error);
  auto* links = Manager<ILPLinkManager>(*doc->GetKernel(), ll_LPLinkManager);
  EXPECT_TRUE(links->GetLinks().IsEnd());
  // No title: the main topic takes the file's name.
  EXPECT_EQ(DumpPage(*doc, 0).substr(0, 31), "mpxj-task-links-project2003\n  T");
}

// One project with ordinary values and odd ones side by side: an unknown currency position, a
// level jump from 1 to 3, periods that run backwards or start in 1200, a predecessor 99 and a task
// 42 that do not exist. Three tests import it. The first checks exact results, so a value changed
// here has to be changed there too; the other two compare two saves of it and need no expected
// values.
const char* const kRichProject =
    "<Title>Plan</Title><Company>Co</Company><Author>Me</Author>"
    "<StartDate>2006-03-01T08:00:00</StartDate><FinishDate>2006-04-01T17:00:00</FinishDate>"
    "<CurrencyDigits>3</CurrencyDigits><CurrencySymbol>EUR</CurrencySymbol>"
    "<CurrencySymbolPosition>7</CurrencySymbolPosition><MinutesPerDay>600</MinutesPerDay>"
    "<CalendarUID>2</CalendarUID>"
    "<Calendars>"
    "<Calendar><UID>1</UID><Name>Night</Name><IsBaseCalendar>1</IsBaseCalendar></Calendar>"
    "<Calendar><UID>2</UID><Name>Office</Name><IsBaseCalendar>1</IsBaseCalendar><WeekDays>"
    "<WeekDay><DayType>1</DayType><DayWorking>0</DayWorking></WeekDay>"
    "<WeekDay><DayType>2</DayType><DayWorking>1</DayWorking><WorkingTimes>"
    "<WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime></WorkingTime>"
    "</WorkingTimes></WeekDay>"
    "<WeekDay><DayType>3</DayType><DayWorking>1</DayWorking><WorkingTimes>"
    "<WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime></WorkingTime>"
    "</WorkingTimes></WeekDay>"
    "<WeekDay><DayType>4</DayType><DayWorking>1</DayWorking><WorkingTimes>"
    "<WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime></WorkingTime>"
    "</WorkingTimes></WeekDay>"
    "<WeekDay><DayType>5</DayType><DayWorking>1</DayWorking><WorkingTimes>"
    "<WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime></WorkingTime>"
    "</WorkingTimes></WeekDay>"
    "<WeekDay><DayType>6</DayType><DayWorking>1</DayWorking><WorkingTimes>"
    "<WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime></WorkingTime>"
    "</WorkingTimes></WeekDay>"
    "<WeekDay><DayType>0</DayType><DayWorking>0</DayWorking><TimePeriod>"
    "<FromDate>2006-03-02T14:00:00</FromDate><ToDate>2006-03-04T23:59:00</ToDate></TimePeriod>"
    "</WeekDay>"
    "<WeekDay><DayType>0</DayType><DayWorking>0</DayWorking><TimePeriod>"
    "<FromDate>2006-05-09T00:00:00</FromDate><ToDate>2006-05-01T00:00:00</ToDate></TimePeriod>"
    "</WeekDay>"
    "<WeekDay><DayType>0</DayType><DayWorking>0</DayWorking><TimePeriod>"
    "<FromDate>1950-01-01T00:00:00</FromDate><ToDate>2150-12-31T00:00:00</ToDate></TimePeriod>"
    "</WeekDay>"
    "<WeekDay><DayType>0</DayType><DayWorking>0</DayWorking><TimePeriod>"
    "<FromDate>1200-01-01T00:00:00</FromDate><ToDate>2006-06-01T00:00:00</ToDate></TimePeriod>"
    "</WeekDay>"
    "</WeekDays></Calendar>"
    "</Calendars>"
    "<Tasks>"
    "<Task><UID>0</UID><Name>Summary</Name><OutlineLevel>0</OutlineLevel></Task>"
    "<Task><UID>1</UID><Name>A</Name><OutlineLevel>1</OutlineLevel>"
    "<Notes>line one\nline two</Notes></Task>"
    "<Task><UID>2</UID><Name>A1</Name><OutlineLevel>2</OutlineLevel><Milestone>1</Milestone>"
    "<PercentComplete>50</PercentComplete><Notes><![CDATA[<b>kept</b>]]></Notes>"
    "<Deadline>2006-03-10T17:00:00</Deadline>"
    "<Baseline><Number>0</Number><Cost>12345</Cost></Baseline>"
    "<Baseline><Number>1</Number><Cost>99</Cost></Baseline></Task>"
    "<Task><UID>3</UID><Name>A2</Name><OutlineLevel>2</OutlineLevel>"
    "<Duration>PT16H0M0S</Duration><DurationFormat>5</DurationFormat>"
    "<ConstraintType>4</ConstraintType><ConstraintDate>2006-03-06T08:00:00</ConstraintDate>"
    "<ActualStart>2006-03-08T08:00:00</ActualStart></Task>"
    "<Task><UID>4</UID><Name>B</Name><OutlineLevel>1</OutlineLevel></Task>"
    "<Task><UID>5</UID><Name>B deep</Name><OutlineLevel>3</OutlineLevel>"
    "<Start>2006-03-20T08:00:00</Start>"
    "<TimephasedData><Start>2006-03-21T08:00:00</Start></TimephasedData>"
    "<TimephasedData><Start>2006-03-29T08:00:00</Start></TimephasedData>"
    "<ConstraintType>2</ConstraintType><ConstraintDate>2006-03-25T08:00:00</ConstraintDate>"
    "</Task>"
    "<Task><UID>6</UID><IsNull>1</IsNull><OutlineLevel>1</OutlineLevel></Task>"
    "<Task><UID>7</UID><IsNull>0</IsNull><Name>C</Name><OutlineLevel>1</OutlineLevel>"
    "<PredecessorLink><PredecessorUID>3</PredecessorUID><Type>1</Type><LinkLag>4800</LinkLag>"
    "<LagFormat>7</LagFormat></PredecessorLink>"
    "<PredecessorLink><PredecessorUID>99</PredecessorUID></PredecessorLink></Task>"
    "</Tasks>"
    "<Resources>"
    "<Resource><UID>0</UID><Name>Nobody</Name></Resource>"
    "<Resource><UID>1</UID><Name>Ann</Name><Type>1</Type><EmailAddress>ann@example.org"
    "</EmailAddress><StandardRate>10</StandardRate><StandardRateFormat>3</StandardRateFormat>"
    "<CalendarUID>1</CalendarUID></Resource>"
    "<Resource><UID>2</UID><Name>Sand</Name><Type>0</Type><StandardRate>3</StandardRate>"
    "<StandardRateFormat>2</StandardRateFormat></Resource>"
    "<Resource><UID>3</UID><IsNull>1</IsNull><Name>Ghost</Name></Resource>"
    "</Resources>"
    "<Assignments>"
    "<Assignment><UID>1</UID><TaskUID>3</TaskUID><ResourceUID>1</ResourceUID><Units>0.5</Units>"
    "<Work>PT8H0M0S</Work></Assignment>"
    "<Assignment><UID>2</UID><TaskUID>3</TaskUID><ResourceUID>2</ResourceUID><Units>0.5</Units>"
    "<Work>PT8H0M0S</Work></Assignment>"
    "<Assignment><UID>3</UID><TaskUID>3</TaskUID><ResourceUID>-65535</ResourceUID></Assignment>"
    "<Assignment><UID>4</UID><TaskUID>42</TaskUID><ResourceUID>1</ResourceUID></Assignment>"
    "</Assignments>";

// Follows one import through the managers: first the page and its tasks, then resources,
// assignments, calendar and links. The order of the checks matters only where later ones reuse
// `a2`, `people` or `office`.
TEST(MSProjectImport, TasksResourcesAssignmentsAndCalendars) {
  TempDir dir;
  Plan plan;
  SXString error;
  ASSERT_TRUE(ImportMSProjectXmlFile(WriteFile(dir, "p.xml", Project(kRichProject)), *plan.kernel,
                                     &plan.formats, error))
      << SXToUtf8(error);
  ILPProject* page = plan.Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetName(), u"Plan");
  EXPECT_EQ(page->GetCompany(), u"Co");
  EXPECT_EQ(page->GetAuthor(), u"Me");
  EXPECT_EQ(plan.formats.GetDecimals(), 3);
  EXPECT_EQ(plan.formats.GetCurrencySymbol(), u"EUR");
  EXPECT_EQ(plan.formats.GetCurrencyPlacement(), 0);  // 7 is no placement
  // Levels 1, 2, 2, 1, 3: the jump puts "B deep" under B; the blank row is left out.
  EXPECT_EQ(Dump(page),
            "A\n"
            "  A1\n"
            "  A2\n"
            "B\n"
            "  B deep\n"
            "C\n");
  ILPTask* root = page->GetRootTask();
  ILPTask* a = Find(root, u"A");
  ILPTask* a1 = Find(root, u"A1");
  ILPTask* a2 = Find(root, u"A2");
  ILPTask* deep = Find(root, u"B deep");
  // The line feed of the file becomes CR LF in the note.
  EXPECT_EQ(a->GetNote(), u"line one\r\nline two");
  // Markup inside CDATA is text to the XML reader, so the tags arrive in the note as characters.
  EXPECT_EQ(a1->GetNote(), u"<b>kept</b>");
  EXPECT_TRUE(a1->IsMilestone());
  // The file gives percent, the task keeps a fraction: 50 becomes 0.5.
  EXPECT_DOUBLE_EQ(a1->GetComplete(), 0.5);
  EXPECT_TRUE(a1->HasDeadline());
  EXPECT_DOUBLE_EQ(a1->GetDeadline(), Day(2006, 3, 10, 17));
  // The file's cost counts hundredths, so 12345 becomes 123.45. The task has two baselines; the
  // one numbered 0 is used and the 99 of number 1 is not.
  EXPECT_DOUBLE_EQ(a1->GetBaseCost(), 123.45);
  // Start no earlier than, with the work begun later: the actual start wins.
  EXPECT_DOUBLE_EQ(a2->GetDesignStartDate(), Day(2006, 3, 8, 8));
  // Format 5 in the file, which is hours, becomes unit 1 here. The unit does not scale the length:
  // PT16H is 16/24 of a day all the same.
  EXPECT_EQ(a2->GetDurationUnit(), 1);
  EXPECT_NEAR(a2->GetDuration(), 16.0 / 24.0, 1e-9);
  // The first timephased block decides the start, whatever the constraint.
  EXPECT_DOUBLE_EQ(deep->GetDesignStartDate(), Day(2006, 3, 21, 8));

  // Resources: the summary and null rows are left out; the rate per day of an 8-hour day.
  std::vector<ILPResource*> people;
  for (IteratorT<ILPResource*> it =
           Manager<ILPResourceManager>(*plan.kernel, ll_LPResourceManager)->GetResources();
       !it.IsEnd(); it.Next())
    people.push_back(it.Get());
  // Two of the four resources remain, in the file's order, so index 0 is Ann and index 1 is Sand
  // in the checks that follow.
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0]->GetName(), u"Ann");
  EXPECT_EQ(people[0]->GetEMail(), u"ann@example.org");
  EXPECT_EQ(people[0]->GetType(), 1);
  // The file's rate is per hour and Ann's format asks for days: 10 * 8 = 80. The MinutesPerDay of
  // 600 in the file does not enter, as ten hours would give 100. Sand's rate stays per hour at 3.
  EXPECT_DOUBLE_EQ(people[0]->GetStdCost(), 80.0);
  EXPECT_EQ(people[0]->GetStdCostUnit(), 2);
  // Ann works by the file's other calendar (which the model names after her); Sand names no
  // calendar and no address and takes neither of hers.
  auto* calendars = Manager<ILPCalendarManagerMS>(*plan.kernel, ll_LPCalendarManagerMS);
  ILPCalendarMS* office = calendars->GetStandardCalendar();
  ASSERT_NE(people[0]->GetCalendar(), nullptr);
  EXPECT_NE(people[0]->GetCalendar(), office);
  EXPECT_EQ(people[0]->GetCalendar()->GetName(), u"Ann");
  EXPECT_NE(people[1]->GetCalendar(), people[0]->GetCalendar());
  EXPECT_EQ(people[1]->GetEMail(), u"");
  EXPECT_EQ(people[1]->GetType(), 0);
  EXPECT_DOUBLE_EQ(people[1]->GetStdCost(), 3.0);
  EXPECT_EQ(people[1]->GetStdCostUnit(), 1);

  auto* assignments = Manager<ILPAssignmentManager>(*plan.kernel, ll_LPAssignmentManager);
  ILPAssignment* work = assignments->FindAssignment(people[0], a2);
  ILPAssignment* material = assignments->FindAssignment(people[1], a2);
  ASSERT_NE(work, nullptr);
  ASSERT_NE(material, nullptr);
  // Units of 0.5 are read by the kind of resource: for Ann, type 1, they are 50 percent of her
  // time, while for Sand, type 0, they stay an amount of 0.5.
  EXPECT_DOUBLE_EQ(work->GetUse(), 50.0);
  EXPECT_DOUBLE_EQ(material->GetUse(), 0.5);
  // Two of the file's four assignments are left: the one to resource -65535 and the one to the
  // missing task 42 make nothing.
  int32_t count = 0;
  for (IteratorT<ILPAssignment*> it = assignments->GetAssignments(0); !it.IsEnd(); it.Next())
    ++count;
  EXPECT_EQ(count, 2);

  // The project calendar named by the file fills the standard one; the other is new.
  EXPECT_EQ(office->GetName(), u"Office");
  // The file numbers weekdays from 1 for Sunday and the model from 0, so DayType 1 is asked for as
  // 0 and DayType 2 as 1.
  EXPECT_FALSE(office->IsWeekDayWorking(0));
  EXPECT_TRUE(office->IsWeekDayWorking(1));
  ASSERT_EQ(office->GetWeekDayIntervalCount(1), 1);
  // The excepted period from 2 March 14:00 to 4 March covers three days; the backwards one and
  // the one from a year out of range add nothing; the two-century one is cut.
  for (int d : {2, 3, 4}) EXPECT_TRUE(office->HasExceptedDay(Day(2006, 3, d))) << d;
  EXPECT_FALSE(office->HasExceptedDay(Day(2006, 3, 5)));
  // 5 May lies within the backwards period of 9 to 1 May and also within the one from 1200 to June
  // 2006, so this one check covers both.
  EXPECT_FALSE(office->HasExceptedDay(Day(2006, 5, 5)));
  int32_t excepted = 0;
  for (IteratorT<double> it = office->GetExceptedDays(); !it.IsEnd(); it.Next()) ++excepted;
  // Three days in March and the span that the period from 1950 is cut to. The sum also holds only
  // if the two do not overlap, as a day is counted once.
  EXPECT_EQ(excepted, 3 + MSProjectLimits::kMaxExceptionSpan);
  // The cut keeps the beginning of the long period: its first day is excepted, while a day fifty
  // years later is not.
  EXPECT_TRUE(office->HasExceptedDay(Day(1950, 1, 1)));
  EXPECT_FALSE(office->HasExceptedDay(Day(2000, 1, 1)));

  // The link to a task that is not in the file is dropped.
  auto* links = Manager<ILPLinkManager>(*plan.kernel, ll_LPLinkManager);
  // Type 1 in the file is type 2 in the model. The lag of 4800 tenths of a minute is 8 hours, a
  // third of a day.
  ILPLink* link = links->FindLink(a2, Find(root, u"C"), 2);
  ASSERT_NE(link, nullptr);
  EXPECT_NEAR(link->GetLag(), 1.0 / 3.0, 1e-9);
  int32_t linkCount = 0;
  for (IteratorT<ILPLink*> it = links->GetLinks(); !it.IsEnd(); it.Next()) ++linkCount;
  EXPECT_EQ(linkCount, 1);
}

// The number gives a task its place among its siblings, whatever the order in the file. "1.2" is
// read first and becomes the only child of One; "1.1" then goes in before it.
TEST(MSProjectImport, OutlineNumbersPlaceTasksAndSkipWhatCannotBeRead) {
  TempDir dir;
  Plan plan;
  SXString error;
  // Given out of order: 1, 2, 1.1, 1.2 (before 1.1 exists: appended), 2.1, then a number that
  // does not read and one whose parent is missing.
  const std::string tasks =
      "<Tasks>"
      "<Task><UID>1</UID><Name>One</Name><OutlineNumber>1</OutlineNumber></Task>"
      "<Task><UID>2</UID><Name>Two</Name><OutlineNumber>2</OutlineNumber></Task>"
      "<Task><UID>3</UID><Name>One.Two</Name><OutlineNumber>1.2</OutlineNumber></Task>"
      "<Task><UID>4</UID><Name>One.One</Name><OutlineNumber>1.1</OutlineNumber></Task>"
      "<Task><UID>5</UID><Name>Two.One</Name><OutlineNumber>2.1</OutlineNumber></Task>"
      "<Task><UID>6</UID><Name>Bad</Name><OutlineNumber>x.1</OutlineNumber></Task>"
      "<Task><UID>7</UID><Name>Orphan</Name><OutlineNumber>9.3.1</OutlineNumber></Task>"
      "</Tasks>";
  ASSERT_TRUE(ImportMSProjectXmlFile(WriteFile(dir, "n.xml", Project(tasks)), *plan.kernel,
                                     &plan.formats, error))
      << SXToUtf8(error);
  // "Bad" is missing because its number does not read, while "Orphan" is kept: with no 9.3 to go
  // under, it lands at the end of the top level.
  EXPECT_EQ(Dump(plan.Page()),
            "One\n"
            "  One.One\n"
            "  One.Two\n"
            "Two\n"
            "  Two.One\n"
            "Orphan\n");
}

TEST(MSProjectImport, DeepOutlinesStopAtTheDeepestLevel) {
  TempDir dir;
  Plan plan;
  std::string tasks = "<Tasks>";
  // Each task asks for one level more than the one before it, so without a limit the result would
  // be a single chain of 300.
  for (int i = 1; i <= 300; ++i)
    tasks += "<Task><UID>" + std::to_string(i) + "</UID><Name>t</Name><OutlineLevel>" +
             std::to_string(i) + "</OutlineLevel></Task>";
  tasks += "</Tasks>";
  SXString error;
  ASSERT_TRUE(ImportMSProjectXmlFile(WriteFile(dir, "d.xml", Project(tasks)), *plan.kernel,
                                     &plan.formats, error))
      << SXToUtf8(error);
  int depth = 0;
  // Follows the last subtask from the root down and counts the steps. The tasks beyond the limit
  // cannot lengthen this chain, so its length is the limit itself.
  for (ILPTask* t = plan.Page()->GetRootTask(); t->GetSubtaskCount() > 0;
       t = t->GetSubtask(t->GetSubtaskCount() - 1))
    ++depth;
  EXPECT_EQ(depth, MSProjectLimits::kMaxOutlineDepth);
}

// Each file here must be refused whole: the import returns false with a message, and the document
// keeps no page, no new currency symbol and no open change.
TEST(MSProjectImport, HostileFilesChangeNothing) {
  TempDir dir;
  // The external entity case points at this file. If the entity were resolved, its text would end
  // up as the name of a task.
  std::ofstream(dir.file("secret.txt")) << "SECRET";
  const std::string secret = "file://" + dir.file("secret.txt").string();
  // 5000 elements opened inside each other and never closed, which tries the reader's limit on
  // depth.
  std::string deep = "<Project><Tasks><Task>";
  for (int i = 0; i < 5000; ++i) deep += "<Baseline>";
  // Each entity repeats the one before it ten times: `a` has 10 characters, `b` 100, and `g` ten
  // million. The name uses `g` four times, so a file of under a thousand bytes would unfold to 40
  // million characters.
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE Project [<!ENTITY a 'aaaaaaaaaa'>"
      "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
      "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
      "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>"
      "]><Project><Tasks><Task><UID>1</UID><Name>&g;&g;&g;&g;</Name></Task></Tasks></Project>";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"external entity", "<?xml version='1.0'?><!DOCTYPE Project [<!ENTITY e SYSTEM '" + secret +
                              "'>]><Project><Tasks><Task><UID>1</UID><Name>&e;</Name></Task>"
                              "</Tasks></Project>"},
      {"billion laughs", laughs},
      {"deep nesting", deep},
      {"truncated", Project("<Title>T</Title><CurrencySymbol>X</CurrencySymbol><Tasks><Task>"
                            "<UID>1</UID><Name>A</Name></Task><Task><UID>2</UID><Na")},
      {"declared UTF-16, written as bytes",
       "<?xml version='1.0' encoding='UTF-16'?><Project>"
       "<Tasks><Task><Name>A</Name></Task></Tasks></Project>"},
      {"bad UTF-8", Project("<Tasks><Task><UID>1</UID><Name>\xff\xfe</Name></Task></Tasks>")},
      {"not a project", "<Map><Tasks><Task><UID>1</UID><Name>A</Name></Task></Tasks></Map>"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    auto doc = EmptyDocument();
    // Compared after the import, because the truncated case names the symbol X before it breaks
    // off. An unchanged symbol shows that nothing is applied before the whole file has been read.
    const SXString symbol = doc->GetFormatManager()->GetCurrencySymbol();
    SXString error;
    EXPECT_FALSE(ImportMSProjectXml(*doc, WriteFile(dir, "h.xml", c.bytes), error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(PageCount(*doc), 0) << c.name;
    EXPECT_EQ(doc->GetFormatManager()->GetCurrencySymbol(), symbol) << c.name;
    EXPECT_EQ(doc->GetKernel()->GetChangeDepth(), 0) << c.name;
  }
  // A path with no file behind it has to fail in the same way, with a message.
  auto doc = EmptyDocument();
  SXString error;
  EXPECT_FALSE(ImportMSProjectXml(*doc, SXFromUtf8(dir.file("missing.xml").string()), error));
  EXPECT_FALSE(error.empty());
}

TEST(MSProjectImport, OutOfRangeValuesFallBackToDefaults) {
  TempDir dir;
  Plan plan;
  // Single values are out of range here while the file as a whole is sound, so the import must
  // succeed and replace just those values.
  const std::string body =
      "<StartDate>2010-01-04T08:00:00</StartDate><Tasks>"
      "<Task><UID>1</UID><Name>Huge</Name><Duration>PT999999999H0M0S</Duration>"
      "<PercentComplete>NaN</PercentComplete><Start>9999-12-31T08:00:00</Start>"
      "<Deadline>0001-01-01T00:00:00</Deadline></Task>"
      "<Task><UID>2</UID><Name>Next</Name><Start>2010-01-05T08:00:00</Start>"
      "<PercentComplete>1e999</PercentComplete>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>1e300</LinkLag>"
      "</PredecessorLink>"
      "<PredecessorLink><PredecessorUID>2</PredecessorUID></PredecessorLink></Task>"
      "</Tasks><Resources><Resource><UID>1</UID><Name>R</Name><StandardRate>inf</StandardRate>"
      "</Resource></Resources><Assignments><Assignment><TaskUID>1</TaskUID>"
      "<ResourceUID>1</ResourceUID><Units>1e308</Units></Assignment></Assignments>";
  SXString error;
  ASSERT_TRUE(ImportMSProjectXmlFile(WriteFile(dir, "v.xml", Project(body)), *plan.kernel,
                                     &plan.formats, error))
      << SXToUtf8(error);
  ILPTask* huge = Find(plan.Page()->GetRootTask(), u"Huge");
  ILPTask* next = Find(plan.Page()->GetRootTask(), u"Next");
  ASSERT_NE(huge, nullptr);
  EXPECT_DOUBLE_EQ(huge->GetDuration(), 0.0);
  EXPECT_DOUBLE_EQ(huge->GetComplete(), 0.0);
  // The start in the year 9999 is not taken; the task begins on the project's start date instead.
  EXPECT_DOUBLE_EQ(huge->GetDesignStartDate(), Day(2010, 1, 4, 8));
  EXPECT_FALSE(huge->HasDeadline());
  EXPECT_DOUBLE_EQ(next->GetComplete(), 0.0);
  auto* links = Manager<ILPLinkManager>(*plan.kernel, ll_LPLinkManager);
  // The link gives no type and is found as type 2. Its lag of 1e300 is dropped to 0, but the link
  // itself is kept.
  ILPLink* link = links->FindLink(huge, next, 2);
  ASSERT_NE(link, nullptr);
  EXPECT_DOUBLE_EQ(link->GetLag(), 0.0);
  // The file also names the task "Next" as its own predecessor, which must make no link.
  EXPECT_EQ(links->FindLink(next, next, 2), nullptr);
  IteratorT<ILPResource*> people =
      Manager<ILPResourceManager>(*plan.kernel, ll_LPResourceManager)->GetResources();
  ASSERT_FALSE(people.IsEnd());
  EXPECT_DOUBLE_EQ(people.Get()->GetStdCost(), 0.0);
  ILPAssignment* a = Manager<ILPAssignmentManager>(*plan.kernel, ll_LPAssignmentManager)
                         ->FindAssignment(people.Get(), huge);
  ASSERT_NE(a, nullptr);
  // 1e308 is still a finite double, but multiplied by 100 for a percentage it would overflow. The
  // assignment falls back to full use, 100.
  EXPECT_DOUBLE_EQ(a->GetUse(), 100.0);
}

// The name must be found past a declaration, a comment holding "<comment>" and a DOCTYPE whose
// entity value holds a "<"; none of these is the root. The prefix is dropped, so "ap:Map" gives
// "Map", and a file with no element gives an empty name.
TEST(MSProjectImport, RootElementDecidesTheReader) {
  TempDir dir;
  struct Case {
    std::string bytes;
    const char* root;
  };
  const Case cases[] = {
      {Project("<Tasks/>"), "Project"},
      {"<?xml version='1.0'?><!-- a <comment> --><!DOCTYPE x [<!ENTITY e '<'>]>\n"
       "<ap:Map xmlns:ap='x'/>",
       "Map"},
      {"no markup here", ""},
  };
  for (const Case& c : cases) {
    WriteFile(dir, "r.xml", c.bytes);
    EXPECT_EQ(IXXmlRootName(dir.file("r.xml").string()), c.root);
  }
}

// A project of `tasks` tasks in a random outline (a task goes at most one level below the one
// before it), with random durations, start dates and milestones, and links of every type and
// lag format between random tasks: links that would close a cycle, join a task with its phase,
// lead into a phase or repeat a pair are among them.
std::string RandomProject(uint32_t seed, int32_t tasks) {
  // The engine's sequence is set by the standard, but how the distribution maps it is left to the
  // library. One seed therefore gives one project within a build, while another platform may get a
  // different one. No test compares with stored values, so either will do.
  std::mt19937 rng(seed);
  auto pick = [&rng](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  std::string body =
      "<StartDate>2024-01-01T08:00:00</StartDate><CalendarUID>1</CalendarUID><Calendars>"
      "<Calendar><UID>1</UID><Name>Standard</Name><IsBaseCalendar>1</IsBaseCalendar><WeekDays>";
  // Days 1 and 7, Sunday and Saturday, are free. The others have two blocks of four hours around a
  // break at noon, so the schedule has to step over nights, breaks and weekends.
  for (int d = 1; d <= 7; ++d) {
    const bool working = d != 1 && d != 7;
    body += "<WeekDay><DayType>" + std::to_string(d) + "</DayType><DayWorking>" +
            (working ? "1" : "0") + "</DayWorking>";
    if (working)
      body +=
          "<WorkingTimes><WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime>"
          "</WorkingTime><WorkingTime><FromTime>13:00:00</FromTime><ToTime>17:00:00</ToTime>"
          "</WorkingTime></WorkingTimes>";
    body += "</WeekDay>";
  }
  body += "</WeekDays></Calendar></Calendars><Tasks>";
  std::vector<int32_t> numbers;  // the outline number of the last task at each level
  for (int32_t uid = 1; uid <= tasks; ++uid) {
    // At most one level deeper than the task before and never below level 4. The first task finds
    // no numbers yet and so always gets level 1.
    const int32_t level = pick(1, std::min<int32_t>(4, static_cast<int32_t>(numbers.size()) + 1));
    numbers.resize(static_cast<size_t>(level), 0);
    ++numbers.back();
    std::string outline;
    for (int32_t n : numbers) outline += (outline.empty() ? "" : ".") + std::to_string(n);
    // About one task in ten; a milestone gets a duration of 0 hours, any other task 1 to 40.
    const bool milestone = pick(0, 9) == 0;
    // Half of the tasks start on the 1st and the others on the 2nd to the 9th, so a single "0" in
    // front is enough for a two-digit day.
    body += "<Task><UID>" + std::to_string(uid) + "</UID><Name>T" + std::to_string(uid) +
            "</Name><OutlineNumber>" + outline + "</OutlineNumber><OutlineLevel>" +
            std::to_string(level) + "</OutlineLevel><Start>2024-01-" +
            (pick(0, 1) ? "01" : "0" + std::to_string(pick(2, 9))) +
            "T08:00:00</Start><Duration>PT" + std::to_string(milestone ? 0 : pick(1, 40)) +
            "H0M0S</Duration><DurationFormat>" + (pick(0, 1) ? "7" : "5") +
            "</DurationFormat><Milestone>" + (milestone ? "1" : "0") + "</Milestone>";
    for (int32_t k = pick(0, 3); k > 0; --k) {
      const int32_t format = pick(0, 5) == 0 ? 19 : (pick(0, 1) ? 7 : 5);
      // With format 19 the lag is a percentage, from -50 to 150. Otherwise it is in tenths of a
      // minute and a multiple of 2400, which is four hours: from -9600, or 16 hours earlier, up to
      // 24000, or 40 hours later.
      const int32_t lag = format == 19 ? pick(-50, 150) : pick(-4, 10) * 2400;
      // Any task may be drawn, the current one and later ones included.
      body += "<PredecessorLink><PredecessorUID>" + std::to_string(pick(1, tasks)) +
              "</PredecessorUID><Type>" + std::to_string(pick(0, 3)) + "</Type><LinkLag>" +
              std::to_string(lag) + "</LinkLag><LagFormat>" + std::to_string(format) +
              "</LagFormat></PredecessorLink>";
    }
    body += "</Task>";
  }
  return Project(body + "</Tasks>");
}

// Everything the import and the schedule leave on the tasks and links, one line per task and
// per link, with the tasks named by their place in the order made.
std::string PlanValues(CSXKernel& kernel, const std::vector<ILPTask*>& made) {
  // Pointers differ between two kernels, so tasks are written by their index. `made` must hold
  // both ends of each link, as operator[] would give an unknown task the index 0.
  std::map<ILPTask*, size_t> index;
  for (size_t i = 0; i < made.size(); ++i) index[made[i]] = i;
  std::string out;
  char line[512];
  for (ILPTask* t : made) {
    // Nine decimals of a day are a little under a ten-thousandth of a second, so the comparison
    // ignores rounding noise below that. The buffer bounds the line: a name too long for it would
    // be cut, not overrun.
    std::snprintf(line, sizeof line,
                  "%s phase %d ms %d start %.9f finish %.9f dur %.9f es %.9f ef %.9f ls %.9f "
                  "lf %.9f slack %.9f %.9f critical %d\n",
                  SXToUtf8(t->GetName()).c_str(), t->IsPhase(), t->IsMilestone(), t->GetStartDate(),
                  t->GetFinishDate(), t->GetDuration(), t->GetDesignEarlyStart(),
                  t->GetDesignEarlyFinish(), t->GetDesignLateStart(), t->GetDesignLateFinish(),
                  t->GetDesignESEFSlack(), t->GetDesignLSLFSlack(), t->IsCriticalPath());
    out += line;
  }
  auto* links = Manager<ILPLinkManager>(kernel, ll_LPLinkManager);
  for (IteratorT<ILPLink*> it = links->GetLinks(); !it.IsEnd(); it.Next()) {
    ILPLink* l = it.Get();
    std::snprintf(line, sizeof line, "link %zu -> %zu type %d lag %.9f unit %d\n",
                  index[l->GetFrom()], index[l->GetTo()], l->GetType(), l->GetLag(),
                  l->GetLagUnit());
    out += line;
  }
  return out;
}

// The import as it was before links were checked in a batch: the tasks first, then every link
// added on its own, each check delivering the events of the one before (and so recalculating the
// schedule). The links the batch import made give the lags; one it refused must be refused here.
std::string ImportLinkByLink(const SXString& path, const std::vector<ILPTask*>& fastTasks,
                             CSXKernel& fastKernel) {
  MSProjectRecords records;
  CMSProjectXmlSerializer reader;
  SXString error;
  EXPECT_TRUE(reader.Read(path, records, error)) << SXToUtf8(error);
  // The numbers of the tasks that the importer makes, in its order: blank rows, the summary row 0
  // and tasks without a number are left out. That is what lets a file number be turned into an
  // index of `made`.
  std::vector<int32_t> uids;
  for (const MSPItem& item : records.items) {
    const auto* t = std::get_if<MSPTask>(&item);
    if (t && t->uid && *t->uid != 0 && !t->isNull) uids.push_back(*t->uid);
  }
  // A copy without links, so that Apply builds the tasks alone and `records` still has the links
  // for the loop below.
  MSProjectRecords tasksOnly = records;
  tasksOnly.links.clear();
  Plan plan;
  CMSProjectImporter importer(*plan.kernel, &plan.formats);
  EXPECT_TRUE(importer.Apply(tasksOnly));
  const std::vector<ILPTask*>& made = importer.GetTasks();
  EXPECT_EQ(made.size(), uids.size());
  EXPECT_EQ(made.size(), fastTasks.size());
  // The loop below indexes all three lists with one position, so it must not run when their
  // lengths differ. The empty text also fails the caller's comparison.
  if (made.size() != uids.size() || made.size() != fastTasks.size()) return {};
  std::map<int32_t, size_t> at;
  for (size_t i = 0; i < uids.size(); ++i) at[uids[i]] = i;
  auto* fastLinks = Manager<ILPLinkManager>(fastKernel, ll_LPLinkManager);
  auto* links = Manager<ILPLinkManager>(*plan.kernel, ll_LPLinkManager);
  std::set<std::pair<size_t, size_t>> tried;
  plan.kernel->BeginChange();
  for (const MSPLink& link : records.links) {
    auto from = at.find(link.predecessor);
    auto to = at.find(link.successor);
    // Links to tasks that were not made and links from a task to itself are passed over, as
    // neither is a question of order.
    if (from == at.end() || to == at.end() || from == to) continue;
    ILPLink* fast = fastLinks->FindLink(fastTasks[from->second], fastTasks[to->second], 0);
    // A pair met again was made the first time: the batch refused the repeat.
    if (!tried.insert({from->second, to->second}).second) fast = nullptr;
    // An accepted link is added with the type, lag and unit the batch gave it, so the two plans
    // differ just in how the links were checked. For a refused one a plain link of type 2 without
    // lag is tried, and that must be refused as well.
    const int32_t code =
        fast ? links->AddLink(made[from->second], made[to->second], fast->GetType(), fast->GetLag(),
                              fast->GetLagUnit(), false)
             : links->AddLink(made[from->second], made[to->second], 2, 0.0, LPUnitDays, false);
    EXPECT_EQ(code == LPLinkAccepted, fast != nullptr)
        << "link " << link.predecessor << " -> " << link.successor << " code " << code;
  }
  // Closed before the values are read, so that no change is still open when the schedule is
  // written out.
  plan.kernel->EndChange();
  return PlanValues(*plan.kernel, made);
}

TEST(MSProjectImport, LinksCheckedInABatchGiveTheLinkByLinkSchedule) {
  TempDir dir;
  std::vector<SXString> files{
      SXFromUtf8(IDEORA_TEST_DATA "/msproject/mpxj-task-links-project2003.xml")};
  // Six generated projects on top of the test file: seeds 1 to 5 with 60 tasks each and seed 6
  // with 200.
  for (uint32_t seed = 1; seed <= 6; ++seed)
    files.push_back(WriteFile(dir, "random" + std::to_string(seed) + ".xml",
                              RandomProject(seed, seed < 6 ? 60 : 200)));
  for (const SXString& path : files) {
    SCOPED_TRACE(SXToUtf8(path));
    MSProjectRecords records;
    CMSProjectXmlSerializer reader;
    SXString error;
    ASSERT_TRUE(reader.Read(path, records, error)) << SXToUtf8(error);
    Plan plan;
    CMSProjectImporter importer(*plan.kernel, &plan.formats);
    auto* deps = Manager<CLPDependencyManager>(*plan.kernel, ll_LPDependencyManager);
    ASSERT_NE(deps, nullptr);
    // Setting up the kernel may already have scheduled something, so the import is judged by the
    // difference.
    const size_t before = deps->GetFullScheduleCount() + deps->GetPartialScheduleCount();
    ASSERT_TRUE(importer.Apply(records));
    // A few times (when the links begin, and at the end), not once per link.
    EXPECT_LE(deps->GetFullScheduleCount() + deps->GetPartialScheduleCount() - before, 3u);
    const std::string fast = PlanValues(*plan.kernel, importer.GetTasks());
    // Guards the comparison below: two plans without a link would be equal and prove nothing about
    // the batch.
    EXPECT_NE(fast.find("link "), std::string::npos);

    EXPECT_EQ(fast, ImportLinkByLink(path, importer.GetTasks(), *plan.kernel));
  }
}

// The page built at once, with no event per task, is the page the kernel's events build task by
// task: the saved files (tasks, topics, the page's own task, the views' drawings and outline
// rows with their numbers) are the same bytes, and neither import leaves a step to undo.
TEST(MSProjectImport, PageBuiltAtOnceSavesTheBytesOfTheTaskByTaskBuild) {
  TempDir dir;
  // Awkward numbering: 1 is given twice, and 2.1.1 and 3.1 come without a 2.1 or a 3 in the file.
  // "Deep" also starts in February, before the project's own start in March.
  const std::string outOfOrder =
      "<Title>Shuffled</Title><StartDate>2024-03-04T08:00:00</StartDate><Tasks>"
      "<Task><UID>1</UID><Name>One</Name><OutlineNumber>1</OutlineNumber>"
      "<Duration>PT24H0M0S</Duration></Task>"
      "<Task><UID>2</UID><Name>Two</Name><OutlineNumber>2</OutlineNumber></Task>"
      "<Task><UID>3</UID><Name>One.One</Name><OutlineNumber>1.1</OutlineNumber>"
      "<Start>2024-03-06T08:00:00</Start><Duration>PT40H0M0S</Duration></Task>"
      "<Task><UID>4</UID><Name>Before one</Name><OutlineNumber>1</OutlineNumber></Task>"
      "<Task><UID>5</UID><Name>Deep</Name><OutlineNumber>2.1.1</OutlineNumber>"
      "<Start>2024-02-01T08:00:00</Start></Task>"
      "<Task><UID>6</UID><Name>Under two</Name><OutlineNumber>3.1</OutlineNumber>"
      "<Milestone>1</Milestone></Task>"
      "</Tasks>";
  const SXString files[] = {
      SXFromUtf8(IDEORA_TEST_DATA "/msproject/mpxj-null-tasks.xml"),
      SXFromUtf8(IDEORA_TEST_DATA "/msproject/mpxj-task-links-project2003.xml"),
      WriteFile(dir, "rich.xml", Project(kRichProject)),
      WriteFile(dir, "shuffled.xml", Project(outOfOrder)),
      WriteFile(dir, "random.xml", RandomProject(3, 80)),
  };
  // The file's own name is kept in it: both saves go to the same one.
  const std::string saved = dir.file("imported.qvid").string();
  for (const SXString& path : files) {
    SCOPED_TRACE(SXToUtf8(path));
    // Index 0 holds the save of the task-by-task build and index 1 that of the page built at once,
    // in the order of `builds`.
    std::string bytes[2];
    const MSProjectPageBuild builds[] = {MSProjectPageBuild::kTaskByTask,
                                         MSProjectPageBuild::kAtOnce};
    for (int i = 0; i < 2; ++i) {
      // A new document for each build, so that nothing of the first import can show in the second
      // save.
      MapEditDoc m;
      SXString error;
      ASSERT_TRUE(ImportMSProjectXml(*m.doc, path, error, builds[i])) << SXToUtf8(error);
      EXPECT_FALSE(m.Undo().CanUndo());
      EXPECT_EQ(m.doc->GetKernel()->GetChangeDepth(), 0);
      ASSERT_EQ(m.Pages().size(), 1u);
      ASSERT_NE(m.Controller(m.Pages().front()), nullptr);
      ASSERT_TRUE(m.doc->SaveToFile(SXFromUtf8(saved)));
      std::ifstream in(saved, std::ios::binary);
      bytes[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Two saves that could not be read back would both be empty and count as equal.
    ASSERT_FALSE(bytes[0].empty());
    // Where they part, for the failure message.
    const auto at =
        std::mismatch(bytes[0].begin(), bytes[0].end(), bytes[1].begin(), bytes[1].end()).first;
    // Compared inside EXPECT_TRUE, so a failure prints the sizes and the first differing byte and
    // not two whole files. The search ends with the shorter one, so a save that merely goes on
    // longer is reported at the other's length.
    EXPECT_TRUE(bytes[0] == bytes[1]) << "sizes " << bytes[0].size() << " and " << bytes[1].size()
                                      << ", first difference at byte " << (at - bytes[0].begin());
  }
}

// An import that opens the document starts its history: it saves the bytes of the same import
// made inside a step that is then ended and cleared, leaves nothing to undo, and a later edit
// undoes back to those bytes.
TEST(MSProjectImport, ImportStartingTheHistorySavesTheBytesOfAClearedStep) {
  TempDir dir;
  const SXString files[] = {
      SXFromUtf8(IDEORA_TEST_DATA "/msproject/mpxj-task-links-project2003.xml"),
      WriteFile(dir, "rich.xml", Project(kRichProject)),
      WriteFile(dir, "random.xml", RandomProject(5, 60)),
  };
  const std::string saved = dir.file("imported.qvid").string();
  // Writes to one path whatever the document, because the file's own name is part of the saved
  // bytes. A save that could not be read back comes out as an empty string.
  const auto save = [&](MapEditDoc& m) {
    EXPECT_TRUE(m.doc->SaveToFile(SXFromUtf8(saved)));
    std::ifstream in(saved, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const SXString& path : files) {
    SCOPED_TRACE(SXToUtf8(path));
    SXString error;
    MapEditDoc inStep;
    // The reference route: the step is opened before the import, then ended and cleared, which
    // leaves the imported content with an empty history.
    inStep.Undo().BeginCommand(0);
    ASSERT_TRUE(ImportMSProjectXml(*inStep.doc, path, error)) << SXToUtf8(error);
    inStep.Undo().EndCommand();
    inStep.Undo().ClearHistory();
    const std::string expected = save(inStep);
    ASSERT_FALSE(expected.empty());

    // The other route has no step around it; the import itself must leave the history empty and
    // yet save the same bytes.
    MapEditDoc opened;
    ASSERT_TRUE(ImportMSProjectXml(*opened.doc, path, error)) << SXToUtf8(error);
    EXPECT_FALSE(opened.Undo().CanUndo());
    EXPECT_EQ(save(opened), expected);
    ASSERT_EQ(opened.Pages().size(), 1u);
    ILMBranchPos* central = opened.Central(opened.Pages().front());
    ASSERT_NE(central, nullptr);
    ASSERT_NE(opened.ControllerOf(central), nullptr);
    opened.AddFinishedTopic(central, u"Added");
    opened.RenameFinished(central, u"Renamed");
    // Shows that the two edits do reach the saved file. Without this, the equality after undoing
    // them could hold for edits that were never saved.
    EXPECT_NE(save(opened), expected);
    // One undo for the rename and one for the added topic. After that nothing may be left to undo,
    // since the import is where the history starts.
    ASSERT_TRUE(opened.Undo().Undo());
    ASSERT_TRUE(opened.Undo().Undo());
    EXPECT_FALSE(opened.Undo().CanUndo());
    EXPECT_EQ(save(opened), expected);
    // Brings back the first of the two edits, the added topic, which is enough to make the bytes
    // differ again.
    ASSERT_TRUE(opened.Undo().Redo());
    EXPECT_NE(save(opened), expected);
  }
}

}  // namespace
}  // namespace ideora::test
