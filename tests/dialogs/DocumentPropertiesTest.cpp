/*
 * Tests the document properties sheet from its widgets through the controller to the kernel
 * properties, and on through a saved file. The fixture loads the controller from a fresh document
 * and attaches the sheet; each test edits widgets, calls ApplyToData and reads the properties
 * back. Two rules run through the tests: only values the user changed are written, and the
 * printing page is applied only once it has been visited. The undo count shows how many steps an
 * apply leaves.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <map>

#include "dialogs/docprop/CLMDocPropDlgController.h"
#include "dialogs/platform/CLMDlgDocProp.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/platform/QtStrings.h"

namespace ideora::test {
namespace {

class DocumentPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m.doc->AddPage();
    // Adding the page may leave an undo step, which would spoil the counts below.
    m.Undo().ClearHistory();
    controller.InitData();
    controller.LoadFromDocument(m.doc->GetKernel());
    controller.SetDialog(&sheet);
  }
  void TearDown() override { controller.SetDialog(nullptr); }
  // Every property the sheet mirrors, and the page setup's.
  std::map<int32_t, CSXVariant> Snapshot() {
    std::map<int32_t, CSXVariant> values;
    // Walks the ids from title to landscape as one range. Absent properties are left out of the
    // map, so a property created by accident changes its size.
    for (int32_t id = kPropTitle; id <= kPropLandscape; ++id)
      if (const CSXVariant* v = Props().GetProperty(id)) values[id] = *v;
    return values;
  }
  CSXKernelProperty& Props() {
    return *GetKernelProperties(*m.doc->GetKernel()->GetObjectManager());
  }
  // What RunModal does before the loop, then the user's visit of the pages.
  void Open(bool printing) {
    sheet.PrepareRun();
    // Showing tab 1 is what makes the printing page count as visited.
    if (printing) sheet.Tabs()->setCurrentIndex(1);
  }

  MapEditDoc m;
  CLMDocPropDlgController controller;
  CLMDlgDocProp sheet;
};

TEST_F(DocumentPropertiesTest, ATitleChangeWritesOnlyProperty288) {
  Props().SetDouble(kPropPrintMargin, 2.54);  // shown as 2.5 cm, and must stay 2.54
  // The fixture loaded the controller before the margin was set, so it has to load again.
  controller.LoadFromDocument(m.doc->GetKernel());
  m.Undo().ClearHistory();
  const std::map<int32_t, CSXVariant> before = Snapshot();
  Open(true);
  sheet.TextEdit(0)->setText(QStringLiteral("Plan"));
  // The margin box shows 2.5 cm; writing that text back would turn 2.54 into 2.5, although the
  // user never touched it.
  ASSERT_TRUE(sheet.ApplyToData());
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);
  EXPECT_EQ(Props().GetString(kPropTitle), u"Plan");
  std::map<int32_t, CSXVariant> after = Snapshot();
  after.erase(kPropTitle);
  std::map<int32_t, CSXVariant> expected = before;
  expected.erase(kPropTitle);
  // With the title taken out of both maps, the sizes must agree before the values are compared, so
  // an added property fails here.
  ASSERT_EQ(after.size(), expected.size());
  for (const auto& [id, value] : expected) {
    ASSERT_TRUE(after.count(id)) << id;
    EXPECT_TRUE(after.at(id).IsEqual(value)) << id;
  }
  EXPECT_DOUBLE_EQ(Props().GetDouble(kPropPrintMargin), 2.54);
}

TEST_F(DocumentPropertiesTest, PrintingValuesAndTheMarginText) {
  Open(true);
  sheet.SizeModes()->button(1)->click();  // Zoom
  EXPECT_FALSE(sheet.FitPages()->isEnabled());
  // Button 2 is the mode that uses the page count, so it enables the list again.
  sheet.SizeModes()->button(2)->click();
  EXPECT_TRUE(sheet.FitPages()->isEnabled());
  sheet.FitPages()->setCurrentIndex(3);
  sheet.Margin()->setText(QStringLiteral("3"));
  // setText clears the modified flag of a line edit, so it is set by hand to stand for typing.
  // Emitting editingFinished then makes the sheet rewrite 3 as 3.0 cm.
  sheet.Margin()->setModified(true);
  sheet.Margin()->editingFinished();
  EXPECT_EQ(sheet.Margin()->text(), QStringLiteral("3.0 cm"));
  sheet.CuttingMarks()->setChecked(true);
  ASSERT_TRUE(sheet.ApplyToData());
  EXPECT_EQ(Props().GetInt(kPropPrintSize), 2);
  EXPECT_EQ(Props().GetInt(kPropPrintFit), 3);
  EXPECT_DOUBLE_EQ(Props().GetDouble(kPropPrintMargin), 3.0);
  EXPECT_TRUE(Props().GetBool(kPropPrintCuttingMarks));
  // Leading spaces and a decimal comma are accepted and the unit is ignored; text without a number
  // gives 0.
  EXPECT_DOUBLE_EQ(LMLeadingNumber(u" 2,5 cm"), 2.5);
  EXPECT_DOUBLE_EQ(LMLeadingNumber(u"cm"), 0.0);
}

TEST_F(DocumentPropertiesTest, OkWithoutVisitingPrintingLeavesThePrintSettings) {
  Props().SetDouble(kPropPrintMargin, 2.54);
  controller.LoadFromDocument(m.doc->GetKernel());
  m.Undo().ClearHistory();
  Open(false);
  sheet.TextEdit(2)->setText(QStringLiteral("Ann"));
  EXPECT_FALSE(sheet.ApplyToData());  // the unvisited page applies nothing
  // The visited page is written even though ApplyToData returned false.
  EXPECT_EQ(Props().GetString(kPropAuthor), u"Ann");
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);
  EXPECT_DOUBLE_EQ(Props().GetDouble(kPropPrintMargin), 2.54);
}

TEST_F(DocumentPropertiesTest, PropertiesAndPageSetupRoundTripThroughTheFile) {
  Open(true);
  sheet.TextEdit(0)->setText(QStringLiteral("Plan"));
  sheet.SizeModes()->button(0)->click();
  sheet.Margin()->setText(QStringLiteral("1.5 cm"));
  sheet.Margin()->setModified(true);
  // No editingFinished comes before this, so applying has to read 1.5 out of the text itself.
  sheet.ApplyToData();
  m.doc->GetKernel()->BeginChange();
  // Landscape is set straight in the properties, not through the sheet.
  Props().SetBool(kPropLandscape, true);
  m.doc->GetKernel()->EndChange();
  TempDir dir;
  const SXString path = FromQString(QString::fromStdString(dir.file("props.qvid").string()));
  ASSERT_TRUE(m.doc->SaveToFile(path));
  MapEditDoc other;
  ASSERT_TRUE(other.doc->OpenFromFile(path));
  // A new controller on a new document, so the values below can only have come from the file.
  CLMDocPropDlgController reader;
  reader.InitData();
  reader.LoadFromDocument(other.doc->GetKernel());
  EXPECT_EQ(reader.Data()->title.GetValue(), u"Plan");
  EXPECT_EQ(reader.Data()->printSize.GetValue(), 0);
  EXPECT_DOUBLE_EQ(reader.Data()->margin.GetValue(), 1.5);
  EXPECT_TRUE(
      GetKernelProperties(*other.doc->GetKernel()->GetObjectManager())->GetBool(kPropLandscape));
}

}  // namespace
}  // namespace ideora::test
