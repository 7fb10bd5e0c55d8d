#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dialogs/platform/CLMDlgTaskInfoFloat.h"
#include "dialogs/taskinfo/CLMTaskInfoFloatDlgController.h"
#include "dialogs/taskinfo/LMResourceText.h"
#include "framework/kernel/CSXObjectManager.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

namespace field = lmtaskfield;

class TaskInfoPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    central = m.Central(page);
    a = m.AddTopic(central, u"A");
    a1 = m.AddTopic(a, u"A one");
    b = m.AddTopic(central, u"B");
    c = m.AddTopic(central, u"C");
    m.Undo().ClearHistory();
    controller.InitData();
  }
  static ILMBranch* Branch(ILMBranchPos* p) { return p->GetBranch(); }
  static ILPTask* Task(ILMBranchPos* p) { return p->GetBranch()->GetTask(); }
  static int32_t Flags(ILMBranchPos* p) { return p->GetBranch()->GetFlags() & 0x1F; }
  void Select(std::vector<ILMBranchPos*> topics) {
    std::vector<ILMBranch*> branches;
    for (ILMBranchPos* p : topics) branches.push_back(Branch(p));
    controller.SetSelection(m.doc.get(), branches);
  }
  CLMTaskInfoFloatDlgData& D() { return *controller.Data(); }
  CSXKernel& Kernel() { return *m.doc->GetKernel(); }
  SXString Resources(ILMBranchPos* p) { return LMGetResourceText(Kernel(), Task(p)); }
  // The names of every resource of the document, in order.
  std::vector<std::string> AllResources() {
    auto* manager =
        GetManagerAs<CLPResourceManager>(*Kernel().GetObjectManager(), ll_LPResourceManager);
    std::vector<std::string> names;
    for (auto it = manager->GetResources(); !it.IsEnd(); it.Next())
      names.push_back(SXToUtf8(it.Get()->GetName()));
    return names;
  }
  static bool HasProgressSymbol(ILMBranchPos* p) {
    return CLMTaskInfoFloatDlgController::HasProgressSymbol(p->GetBranch());
  }
  int32_t Steps() { return m.Undo().GetUndoCount(); }

  MapEditDoc m;
  CLPProject* page = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* a1 = nullptr;
  ILMBranchPos* b = nullptr;
  ILMBranchPos* c = nullptr;
  CLMTaskInfoFloatDlgController controller;
};

TEST_F(TaskInfoPaneTest, LoadsTheFirstTopicAndMarksWhereTheOthersDiffer) {
  m.Command([&] {
    Branch(b)->SetFlags(field::kStart | field::kResources, true);
    Task(b)->SetStartDate(46000.0);
    Task(b)->SetDurationInUnits(3, 2);
    Task(b)->SetComplete(0.5);
    LMApplyResourceText(Kernel(), Task(b), u"Ann;Rex");
    Task(c)->SetDurationInUnits(5, 2);
  });
  m.Undo().ClearHistory();
  Select({b});
  EXPECT_TRUE(D().IsValid());
  EXPECT_TRUE(D().editable.GetValue());
  EXPECT_TRUE(D().startShown.GetValue());
  EXPECT_FALSE(D().dueShown.GetValue());
  EXPECT_FALSE(D().durationShown.GetValue());
  EXPECT_EQ(D().start.GetValue(), Task(b)->GetDesignStartDate());
  EXPECT_EQ(D().due.GetValue(), Task(b)->GetDesignFinishDate());
  EXPECT_EQ(D().duration.GetValue(), 3.0);
  EXPECT_EQ(D().unit.GetValue(), 2);
  EXPECT_EQ(D().resources.GetValue(), u"Ann;Rex");
  EXPECT_EQ(D().completion.GetValue(), 0.5);
  EXPECT_FALSE(D().duration.IsMixed());

  // The first topic's values, marked where the second differs.
  Select({b, c});
  EXPECT_EQ(D().duration.GetValue(), 3.0);
  EXPECT_TRUE(D().duration.IsMixed());
  EXPECT_TRUE(D().resources.IsMixed());
  EXPECT_TRUE(D().completion.IsMixed());
  EXPECT_EQ(D().resources.GetValue(), u"Ann;Rex");

  // A topic with sub-topics alone cannot be edited: nothing is shown as ticked.
  m.Command([&] { Branch(a)->SetFlags(field::kStart, true); });
  Select({a});
  EXPECT_FALSE(D().editable.GetValue());
  EXPECT_FALSE(D().startShown.GetValue());
  Select({a, b});
  EXPECT_TRUE(D().editable.GetValue());

  // Nothing selected: invalid data, and loading wrote nothing.
  Select({});
  EXPECT_FALSE(D().IsValid());
  EXPECT_EQ(Steps(), 1);
}

TEST_F(TaskInfoPaneTest, EachEditSetsItsFlagAndKernelValueOnEverySelectedTopic) {
  Select({b, c});
  const double startB = Task(b)->GetStartDate();
  struct Case {
    const char* what;
    std::function<void()> edit;
    int32_t flags;
    std::function<bool(ILPTask*)> kernel;
  };
  const std::vector<Case> cases = {
      // A tick only shows the field; the date stays.
      {"start shown", [&] { D().startShown.SetValue(true); }, field::kStart,
       [&](ILPTask* t) { return t->GetStartDate() == startB; }},
      {"start date", [&] { D().start.SetValue(46100.25); }, field::kStart,
       [](ILPTask* t) { return t->GetStartDate() == 46100.25; }},
      {"due shown", [&] { D().dueShown.SetValue(true); }, field::kStart | field::kDue,
       [](ILPTask*) { return true; }},
      {"due date", [&] { D().due.SetValue(46110.75); }, field::kStart | field::kDue,
       [](ILPTask* t) { return t->GetFinishDate() == 46110.75; }},
      {"duration",
       [&] {
         D().durationShown.SetValue(true);
         D().duration.SetValue(4);
       },
       field::kStart | field::kDue | field::kDuration,
       [](ILPTask* t) { return t->GetDurationUnit() == 2 && t->GetDurationInUnits() == 4.0; }},
      {"unit", [&] { D().unit.SetValue(3); }, field::kStart | field::kDue | field::kDuration,
       [](ILPTask* t) { return t->GetDurationUnit() == 3 && t->GetDurationInUnits() == 4.0; }},
      {"completion", [&] { D().completion.SetValue(0.5); }, 0x17,
       [](ILPTask* t) { return t->GetComplete() == 0.5; }},
      {"resources", [&] { D().resources.SetValue(u"Ann"); }, 0x1F,
       [&](ILPTask* t) { return LMGetResourceText(Kernel(), t) == u"Ann"; }},
      {"start hidden", [&] { D().startShown.SetValue(false); }, 0x1E,
       [](ILPTask* t) { return t->GetStartDate() == 46100.25; }},
  };
  for (const Case& k : cases) {
    const int32_t before = Steps();
    k.edit();
    for (ILMBranchPos* p : {b, c}) {
      EXPECT_EQ(Flags(p), k.flags) << k.what;
      EXPECT_TRUE(k.kernel(Task(p))) << k.what;
    }
    EXPECT_GE(Steps(), before + 1) << k.what;
  }
  // Completion shows its progress symbol on each topic; the topic not selected is untouched.
  EXPECT_TRUE(HasProgressSymbol(b));
  EXPECT_TRUE(HasProgressSymbol(c));
  EXPECT_EQ(Flags(a), 0);
  // Each edit is one undo step: undoing the completion takes back the value and its symbol.
  ASSERT_TRUE(m.Undo().Undo());  // start hidden
  ASSERT_TRUE(m.Undo().Undo());  // resources
  ASSERT_TRUE(m.Undo().Undo());  // completion
  EXPECT_EQ(Task(b)->GetComplete(), 0.0);
  EXPECT_FALSE(HasProgressSymbol(b));
  EXPECT_EQ(Flags(b), field::kStart | field::kDue | field::kDuration);
}

TEST_F(TaskInfoPaneTest, ResourcesTextIgnoresEmptyNamesAndDropsWhatItMadeAndLeftUnused) {
  m.Command([&] {
    LMApplyResourceText(Kernel(), Task(c), u"Kept");
    LMApplyResourceText(Kernel(), Task(c), u"");
  });
  ASSERT_EQ(AllResources(), (std::vector<std::string>{"Kept"}));
  Select({b});
  // Empty names and blanks around names come to nothing.
  D().resources.SetValue(u"Ann;; Bob ;;");
  EXPECT_EQ(Resources(b), u"Ann;Bob");
  EXPECT_EQ(Flags(b), field::kResources);
  EXPECT_EQ(AllResources(), (std::vector<std::string>{"Kept", "Ann", "Bob"}));
  // A name corrected in a later edit: the misspelt resource this pane made goes again.
  D().resources.SetValue(u"Ann;Bobby");
  EXPECT_EQ(Resources(b), u"Ann;Bobby");
  EXPECT_EQ(AllResources(), (std::vector<std::string>{"Kept", "Ann", "Bobby"}));
  // An existing resource is assigned, not made twice; the kept assignment stays first.
  D().resources.SetValue(u"Kept;Ann");
  EXPECT_EQ(Resources(b), u"Ann;Kept");
  EXPECT_EQ(AllResources(), (std::vector<std::string>{"Kept", "Ann"}));
  // Only blanks and ";": no name, no flag; resources the pane did not make stay.
  D().resources.SetValue(u" ; ");
  EXPECT_EQ(Resources(b), u"");
  EXPECT_EQ(Flags(b), 0);
  EXPECT_EQ(AllResources(), (std::vector<std::string>{"Kept"}));
  // A resource the pane made that another topic took up meanwhile is never dropped.
  D().resources.SetValue(u"Zed");
  m.Command([&] { LMApplyResourceText(Kernel(), Task(c), u"Zed"); });
  D().resources.SetValue(u"");
  EXPECT_EQ(AllResources(), (std::vector<std::string>{"Kept", "Zed"}));
  EXPECT_EQ(Resources(c), u"Zed");
}

TEST_F(TaskInfoPaneTest, DeleteTaskInfoClearsEverySelectedTopicInOneStep) {
  m.Command([&] {
    Branch(c)->SetFlags(0x1F, true);
    Branch(c)->SetCompleteSymbol(0.75);
    Task(c)->SetComplete(0.75);
    LMApplyResourceText(Kernel(), Task(c), u"Ann;Rex");
    Branch(b)->SetFlags(field::kStart, true);
  });
  // The first topic shows no resources and no completion; the second still loses them.
  Select({b, c});
  const int32_t before = Steps();
  controller.ClearTaskInfo();
  EXPECT_EQ(Steps(), before + 1);
  for (ILMBranchPos* p : {b, c}) {
    EXPECT_EQ(Flags(p), 0);
    EXPECT_EQ(Resources(p), u"");
    EXPECT_EQ(Task(p)->GetComplete(), 0.0);
    EXPECT_FALSE(HasProgressSymbol(p));
  }
  // The resources stay in the document.
  EXPECT_EQ(AllResources(), (std::vector<std::string>{"Ann", "Rex"}));
  EXPECT_FALSE(D().startShown.GetValue());
  EXPECT_EQ(D().resources.GetValue(), u"");
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_EQ(Resources(c), u"Ann;Rex");
  EXPECT_EQ(Flags(c), 0x1F);
  EXPECT_EQ(Task(c)->GetComplete(), 0.75);
}

TEST_F(TaskInfoPaneTest, RemovingAProgressSymbolResetsOnlyThoseTopicsCompletion) {
  m.Command([&] {
    Branch(b)->SetFlags(field::kCompletion | field::kStart, true);
    Task(b)->SetComplete(0.5);
    Branch(b)->SetCompleteSymbol(0.5);
    Task(c)->SetComplete(0.25);  // completion without a symbol
  });
  Select({b, c});
  const int32_t before = Steps();
  controller.ResetCompletion();
  EXPECT_EQ(Steps(), before + 1);
  EXPECT_EQ(Task(b)->GetComplete(), 0.0);
  EXPECT_FALSE(HasProgressSymbol(b));
  EXPECT_EQ(Flags(b), field::kStart);
  EXPECT_EQ(Task(c)->GetComplete(), 0.25);
}

TEST(TaskInfoDates, DayNumbersAndPickerDates) {
  EXPECT_EQ(CLMDlgTaskInfoFloat::DayNumberToDate(0.0), QDate(1899, 12, 30));
  EXPECT_EQ(CLMDlgTaskInfoFloat::DayNumberToDate(45658.75), QDate(2025, 1, 1));
  EXPECT_FALSE(
      CLMDlgTaskInfoFloat::DayNumberToDate(std::numeric_limits<double>::infinity()).isValid());
  const QDate day(2025, 1, 2);
  struct Case {
    double timeOf;
    bool due;
    double expected;
  };
  const Case cases[] = {
      {45000.25, false, 45659.25},                   // the start keeps its time of day
      {0.0, false, 45659.0},                         // a start without one: midnight
      {45000.70833333333, true, 45659.70833333333},  // a due date keeps its time too
      {45000.0, true, 45659.0 + 86399.0 / 86400.0},  // a due date without one: its day's end
  };
  for (const Case& k : cases)
    EXPECT_NEAR(CLMDlgTaskInfoFloat::DateToDayNumber(day, k.timeOf, k.due), k.expected, 1e-9)
        << k.timeOf;
}

class TaskInfoFormTest : public TaskInfoPaneTest {
 protected:
  void SetUp() override {
    TaskInfoPaneTest::SetUp();
    controller.SetDialog(&form);
    form.show();
  }
  void TearDown() override { controller.SetDialog(nullptr); }
  CLMDlgTaskInfoFloat form;
};

TEST_F(TaskInfoFormTest, TicksAndPickedValuesGoToTheTopicsAtOnce) {
  m.Command([&] { Task(b)->SetComplete(0.29); });
  Select({b});
  EXPECT_TRUE(form.StartCheck()->isEnabled());
  EXPECT_FALSE(form.StartDate()->isEnabled());
  EXPECT_EQ(form.Completion()->value(), 29);
  EXPECT_EQ(form.Unit()->currentText(), QStringLiteral("day(s)"));

  const double start = Task(b)->GetStartDate();
  QTest::mouseClick(form.StartCheck(), Qt::LeftButton);
  EXPECT_EQ(Flags(b), field::kStart);
  EXPECT_TRUE(form.StartDate()->isEnabled());
  // Applying the other controls changed nothing the user did not touch.
  EXPECT_EQ(Task(b)->GetStartDate(), start);
  EXPECT_EQ(Task(b)->GetComplete(), 0.29);

  const QDate picked = form.StartDate()->date().addDays(3);
  form.StartDate()->setDate(picked);
  EXPECT_EQ(CLMDlgTaskInfoFloat::DayNumberToDate(Task(b)->GetStartDate()), picked);

  QTest::mouseClick(form.DurationCheck(), Qt::LeftButton);
  form.Duration()->setValue(6);
  EXPECT_EQ(Flags(b), field::kStart | field::kDuration);
  EXPECT_EQ(Task(b)->GetDurationInUnits(), 6.0);
  // The due date the kernel derived shows in the pane after the edit.
  EXPECT_EQ(form.DueDate()->date(),
            CLMDlgTaskInfoFloat::DayNumberToDate(Task(b)->GetDesignFinishDate()));

  form.Completion()->setValue(40);
  EXPECT_EQ(Task(b)->GetComplete(), 0.4);
  EXPECT_TRUE(HasProgressSymbol(b));
}

TEST_F(TaskInfoFormTest, TypedResourcesApplyWhenTheEditEnds) {
  Select({b});
  form.Resources()->setFocus();
  QTest::keyClicks(form.Resources(), QStringLiteral("Ann;Bo"));
  // Nothing half typed reaches the document.
  EXPECT_EQ(Resources(b), u"");
  EXPECT_TRUE(AllResources().empty());
  QTest::keyClick(form.Resources(), Qt::Key_Return);
  EXPECT_EQ(Resources(b), u"Ann;Bo");
  EXPECT_EQ(Flags(b), field::kResources);
  QTest::keyClicks(form.Resources(), QStringLiteral("b"));
  QTest::keyClick(form.Resources(), Qt::Key_Return);
  EXPECT_EQ(Resources(b), u"Ann;Bob");
  EXPECT_EQ(AllResources(), (std::vector<std::string>{"Ann", "Bob"}));
  // Find and Replace selects a match in the resources and replaces it.
  EXPECT_TRUE(form.SetTextSelection(4, 7));
  EXPECT_EQ(form.Resources()->selectedText(), QStringLiteral("Bob"));
  form.ReplaceSelection(QStringLiteral("Rex"));
  form.ApplyToData();
  EXPECT_EQ(Resources(b), u"Ann;Rex");
}

TEST_F(TaskInfoFormTest, WithoutSelectionEverythingIsDisabled) {
  Select({});
  for (QWidget* w :
       std::initializer_list<QWidget*>{form.StartCheck(), form.DueCheck(), form.DurationCheck(),
                                       form.Resources(), form.Completion(), form.StartDate()})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // Only a topic with sub-topics: resources can still be typed, the rest is not editable.
  Select({a});
  EXPECT_TRUE(form.Resources()->isEnabled());
  EXPECT_FALSE(form.StartCheck()->isEnabled());
  EXPECT_FALSE(form.Completion()->isEnabled());
}

}  // namespace
}  // namespace ideora::test
