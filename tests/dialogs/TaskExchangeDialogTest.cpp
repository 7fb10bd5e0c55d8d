/*
 * Drives the task import and export dialog through its controls and checks the query it builds,
 * which controls are enabled, and what OK refuses. Mode 0 is the import and mode 1 the export.
 * Both share choices that outlast a dialog object, so the filter tests call ClearFilters() before
 * setting anything, and the last test clears the filters again at its end.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <fstream>

#include "dialogs/platform/CLMDlgImportOutlook.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

// A fixed time keeps the period filters repeatable. The 31st has no counterpart in February, and
// 15:30 tells a bound set to midnight from one that keeps the time.
const QDateTime kNow(QDate(2026, 3, 31), QTime(15, 30));

TEST(TaskExchangeDialog, ControlsBecomeTheChoicesAndTheQuery) {
  CLMDlgImportOutlook dialog(nullptr, 0);
  dialog.ClearFilters();
  // After "Clear all filters" only the priority mask is set.
  EXPECT_EQ(dialog.GetTaskQuery(kNow).importanceMask, 7);
  EXPECT_FALSE(dialog.GetTaskQuery(kNow).startFrom);
  EXPECT_EQ(dialog.GetTaskQuery(kNow).percentMin, -1);
  EXPECT_EQ(dialog.GetTaskQuery(kNow).totalWorkMin, -1);

  // Each priority box owns one bit of the mask: clearing box 1 takes 2 from 7 and leaves 5.
  dialog.Priority(1)->setChecked(false);
  dialog.DurationOn()->setChecked(true);
  // This operator means equality, so both bounds get the same number. The value 2 in the chosen
  // unit becomes 2 * 1440 = 2880, counting a day as 24 hours of minutes.
  dialog.DurationOperator()->setCurrentIndex(2);
  dialog.DurationValue()->setValue(2);
  dialog.DurationUnit()->setCurrentIndex(1);
  dialog.DueOn()->setChecked(true);
  dialog.DueRange()->setChecked(true);
  dialog.DueFrom()->setDate(QDate(2026, 5, 1));
  dialog.DueTo()->setDate(QDate(2026, 5, 31));
  dialog.StartOn()->setChecked(true);
  // The period reaches one month back from now; 31 February does not exist, so the day is cut to
  // the 28th.
  dialog.StartPeriod()->setCurrentIndex(1);
  const COutlookTaskQuery q = dialog.GetTaskQuery(kNow);
  EXPECT_EQ(q.importanceMask, 5);
  EXPECT_EQ(q.totalWorkMin, 2880);
  EXPECT_EQ(q.totalWorkMax, 2880);
  EXPECT_EQ(q.completionFrom, QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
  EXPECT_EQ(q.completionTo, QDateTime(QDate(2026, 5, 31), QTime(0, 0)));
  // "Current month" on 31 March: from 28 February at 00:00 up to now.
  EXPECT_EQ(q.startFrom, QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
  EXPECT_EQ(q.startTo, kNow);
}

TEST(TaskExchangeDialog, TheDueFilterShutsThePercentFilterOff) {
  CLMDlgImportOutlook dialog(nullptr, 1);
  dialog.ClearFilters();
  dialog.PercentOn()->setChecked(true);
  dialog.PercentOperator()->setCurrentIndex(0);
  EXPECT_TRUE(dialog.PercentOperator()->isEnabled());
  EXPECT_FALSE(dialog.PercentValue()->isEnabled());  // "Complete" needs no value
  // This operator sets a lower bound: 40 gives the range 40 to 100, whereas the previous one left
  // the value box disabled.
  dialog.PercentOperator()->setCurrentIndex(1);
  dialog.PercentValue()->setValue(40);
  EXPECT_TRUE(dialog.PercentValue()->isEnabled());
  EXPECT_EQ(dialog.GetTaskQuery(kNow).percentMin, 40);
  EXPECT_EQ(dialog.GetTaskQuery(kNow).percentMax, 100);

  // The percent box was ticked above and is not touched again, yet the query must drop its bounds
  // to -1, the mark for no filter.
  dialog.DueOn()->setChecked(true);
  EXPECT_FALSE(dialog.PercentOn()->isEnabled());
  EXPECT_FALSE(dialog.PercentOperator()->isEnabled());
  EXPECT_FALSE(dialog.PercentValue()->isEnabled());
  EXPECT_EQ(dialog.GetTaskQuery(kNow).percentMin, -1);
  // The period list serves "Period:", the dates "Range:".
  EXPECT_TRUE(dialog.DuePeriod()->isEnabled());
  EXPECT_FALSE(dialog.DueFrom()->isEnabled());
  dialog.DueRange()->setChecked(true);
  EXPECT_FALSE(dialog.DuePeriod()->isEnabled());
  EXPECT_TRUE(dialog.DueFrom()->isEnabled());
  EXPECT_TRUE(dialog.DueTo()->isEnabled());
  EXPECT_FALSE(dialog.StartFrom()->isEnabled());  // the start row is off
}

TEST(TaskExchangeDialog, AnOutOfRangePercentGoesBackToTheLastGoodValue) {
  CLMDlgImportOutlook dialog(nullptr, 0);
  dialog.ClearFilters();
  dialog.PercentOn()->setChecked(true);
  dialog.PercentOperator()->setCurrentIndex(3);
  dialog.PercentValue()->setValue(60);
  // The spin box keeps its line edit protected, so it is found as a child. setText() bypasses the
  // check on typed keys, and interpretText() then makes the box parse the text.
  auto* edit = dialog.PercentValue()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("150 %"));
  dialog.PercentValue()->interpretText();
  EXPECT_EQ(dialog.PercentValue()->value(), 60);
  EXPECT_EQ(dialog.GetTaskQuery(kNow).percentMin, 60);
}

TEST(TaskExchangeDialog, OkNeedsAFileAndTheChoicesStayForTheNextRun) {
  TempDir dir;
  {
    CLMDlgImportOutlook dialog(nullptr, 0);
    dialog.quietMessages = true;
    dialog.File()->clear();
    dialog.accept();
    // A QDialog's result starts as Rejected, so this shows that accept() did not go through.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.LastProblem(), QStringLiteral("Choose the task file."));
    dialog.File()->setText(QString::fromStdString(dir.file("missing.ics").string()));
    dialog.accept();
    EXPECT_TRUE(dialog.LastProblem().startsWith(QStringLiteral("The task file ")));
    // An export may name a new file, in a folder that is there.
    std::ofstream(dir.file("tasks.ics")) << "";
    dialog.File()->setText(QString::fromStdString(dir.file("tasks.ics").string()));
    dialog.ClearFilters();
    dialog.Priority(0)->setChecked(false);
    dialog.DurationOn()->setChecked(true);
    dialog.DurationValue()->setValue(7);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.LastProblem().isEmpty());
  }
  // The export dialog opens with what the import left, file included; a cancelled run keeps
  // its changes too.
  {
    CLMDlgImportOutlook dialog(nullptr, 1);
    EXPECT_EQ(dialog.File()->text(), QString::fromStdString(dir.file("tasks.ics").string()));
    EXPECT_FALSE(dialog.Priority(0)->isChecked());
    EXPECT_TRUE(dialog.DurationOn()->isChecked());
    EXPECT_EQ(dialog.DurationValue()->value(), 7);
    dialog.quietMessages = true;
    // The folder is never created, so the export is refused for its folder, while a missing file
    // alone would be allowed.
    dialog.File()->setText(QString::fromStdString(dir.file("nofolder/new.ics").string()));
    dialog.accept();
    EXPECT_TRUE(dialog.LastProblem().startsWith(QStringLiteral("The folder of ")));
    dialog.Priority(0)->setChecked(true);
    dialog.reject();
  }
  CLMDlgImportOutlook again(nullptr, 0);
  EXPECT_TRUE(again.Priority(0)->isChecked());
  // Cancelling keeps changes too, so the filters must be cleared before reject() or they would
  // reach later tests.
  again.ClearFilters();
  again.reject();
}

}  // namespace
}  // namespace ideora::test
