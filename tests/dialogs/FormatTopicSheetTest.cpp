/*
 * Checks the path of topic formatting from the map's drawings through the controller's data to the
 * sheet's pages and back, with undo counts as a measure of what was written. The fixture builds a
 * page with two topics, clears the history and selects both, so a test starts from zero undo
 * steps. Lengths are pixels in a drawing's style and millimetres in the controller's data and the
 * edits. Some tests write the data directly; others attach a sheet, type into it and apply. A
 * sheet built inside a test is detached from the fixture's controller before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <cmath>
#include <QDoubleSpinBox>
#include <QListWidget>

#include "dialogs/format/CLMFormatTopicDlgController.h"
#include "dialogs/platform/CLMDlgFormat.h"
#include "dialogs/platform/LMDialogRegistration.h"
#include "framework/dialogs/CSXDialogFactory.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapdrawing/topic/LMTopicLayout.h"
#include "tests/mapedit/MapEditFixture.h"

namespace ideora::test {
namespace {

// Pixels per inch for every expected value here: 96 / 25.4 makes one millimetre about 3.78 pixels.
constexpr double kDpi = 96.0;

class FormatTopicSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    ASSERT_NE(c, nullptr);
    ILMBranchPos* central = m.Central(page);
    a = m.AddTopic(central, u"A");
    b = m.AddTopic(central, u"B");
    // Building the page and its topics leaves undo steps of its own. They are dropped so that the
    // tests can compare against plain counts such as 0, 1 and 3.
    m.Undo().ClearHistory();
    controller.InitData();
    // The resolution has to be set before the selection below, which loads the data and converts
    // pixels to millimetres.
    controller.SetDpiForTest(static_cast<int32_t>(kDpi));
    Select({a, b});
  }
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  // The order of the topics counts: the data show the first drawing, while a change is written to
  // all of the selected ones.
  void Select(std::vector<ILMBranchPos*> topics) {
    std::vector<CSXDDrawing*> drawings;
    for (ILMBranchPos* p : topics) drawings.push_back(DrawingOf(p));
    controller.SetSelection(drawings, c);
  }
  double Padding(ILMBranchPos* p) {
    return DrawingOf(p)->GetStyle(false)->ReadDouble(kLMTopicSpacing);
  }
  int32_t Int(ILMBranchPos* p, int32_t id) { return DrawingOf(p)->GetStyle(false)->ReadLong(id); }
  // Falls back to a default rectangle when the style has no rectangle attribute for the margins,
  // so a missing attribute shows up as a failed comparison and not as a null access.
  TSXRect<double> Margins(ILMBranchPos* p) {
    auto* attr = dynamic_cast<ISXStyleAttribRect*>(
        DrawingOf(p)->GetStyle(false)->GetAttrib(kLMTopicMargins, false, false));
    return attr ? attr->GetRect() : TSXRect<double>();
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* b = nullptr;
  CLMFormatTopicDlgController controller;
};

TEST_F(FormatTopicSheetTest, LoadsTheFirstTopicInMillimetresWithTheListenerOff) {
  CLMFormatTopicDlgData* d = controller.Data();
  EXPECT_TRUE(d->IsValid());
  EXPECT_TRUE(controller.IsListenerEnabled());
  EXPECT_EQ(controller.TopicDrawings().size(), 2u);
  EXPECT_NEAR(d->padding.GetValue(), Padding(a) * 25.4 / kDpi, 1e-9);
  EXPECT_NEAR(d->margins.GetValue().left, Margins(a).left * 25.4 / kDpi, 1e-9);
  EXPECT_EQ(d->shape.GetValue(), Int(a, kLMTopicShape));
  // Loading sets every value in the data. If those sets were taken for edits, the history would no
  // longer be empty here.
  EXPECT_EQ(m.Undo().GetUndoCount(), 0);
  // No topic among the selection: invalid.
  controller.SetSelection({}, c);
  EXPECT_FALSE(controller.Data()->IsValid());
}

TEST_F(FormatTopicSheetTest, PaddingChangesBothTopicsInOneUndoStep) {
  const double beforeA = Padding(a);
  const double beforeB = Padding(b);
  controller.Data()->padding.SetValue(5.0);
  // The factor is 1 / 25.4, inches per millimetre, so 5.0 mm becomes about 18.9 pixels. The style
  // keeps the fraction; the layout's gap is cut to 18.
  const double px = 5.0 * kDpi * 0.03937007874015748;
  EXPECT_NEAR(Padding(a), px, 1e-9);
  EXPECT_NEAR(Padding(b), px, 1e-9);
  // The topic's layout reads it.
  EXPECT_DOUBLE_EQ(LMReadTopicStyle(DrawingOf(b)->GetStyle(false)).gap, std::trunc(px));
  // Two drawings changed, yet there is one step, so the single undo below has to bring back both
  // paddings.
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);
  m.Undo().Undo();
  EXPECT_DOUBLE_EQ(Padding(a), beforeA);
  EXPECT_DOUBLE_EQ(Padding(b), beforeB);
}

// The width is truncated, not rounded: 37.8 gives 37. A width under the minimum is raised to it,
// so 18.9 gives 30. Each half reads a different topic, which also shows that both receive the
// value.
TEST_F(FormatTopicSheetTest, TextWidthIsStoredWholeAndAtLeastThirtyPixels) {
  controller.Data()->textWidth.SetValue(10.0);  // 37.8 pixels
  EXPECT_DOUBLE_EQ(DrawingOf(a)->GetTextWidth(), 37.0);
  controller.Data()->textWidth.SetValue(5.0);  // 18.9 pixels
  EXPECT_DOUBLE_EQ(DrawingOf(b)->GetTextWidth(), 30.0);
}

TEST_F(FormatTopicSheetTest, ShapeAndLineStyleListsMapTheirEntries) {
  struct Case {
    int32_t entry;
    bool main;
    int32_t code;
  };
  // In the ordinary list the code is the entry less one, so entry 0 gives -1 and entry 9 gives 8.
  // In the main list entries 2, 5 and 9 give the entry plus 8, while entry 0 gives 13, the same
  // code as entry 5.
  for (const Case& k : {Case{0, false, -1}, Case{9, false, 8}, Case{0, true, 13}, Case{5, true, 13},
                        Case{9, true, 17}, Case{2, true, 10}}) {
    EXPECT_EQ(LMShapeCodeOfEntry(k.entry, k.main), k.code) << k.entry << k.main;
  }
  EXPECT_EQ(LMShapeEntryOfCode(-1, false), 0);
  EXPECT_EQ(LMShapeEntryOfCode(13, true), 5);  // "Oval ballon"
  // Code 2 has no entry in the main list. The answer is -2, since -1 is itself a shape code and
  // would be ambiguous.
  EXPECT_EQ(LMShapeEntryOfCode(2, true), -2);
  // Codes 5 and 6 change places and 4 stays, so applying the swap twice gives the first code back.
  EXPECT_EQ(LMLineStyleSwap(5), 6);
  EXPECT_EQ(LMLineStyleSwap(6), 5);
  EXPECT_EQ(LMLineStyleSwap(4), 4);
  EXPECT_EQ(LMAlignmentForPicturePosition(0, 2, 1), 4);
  EXPECT_EQ(LMAlignmentForPicturePosition(2, 1, 5), 1);
  EXPECT_EQ(LMAlignmentForPicturePosition(0, 1, 2), 2);
}

TEST_F(FormatTopicSheetTest, OkAfterThreePagesGivesThreeStepsInPageOrderAndCancelNothing) {
  CLMDlgFormat sheet;
  controller.SetDialog(&sheet);
  sheet.UpdateFromController();
  const int32_t shapeBefore = Int(a, kLMTopicShape);
  const int32_t alignBefore = Int(a, kLMPictureAlignment);
  const double paddingBefore = Padding(a);

  // Cancel: the controls change, the map does not.
  sheet.ShapePage()->ShapeList()->setCurrentRow(7);
  sheet.SpacingPage()->Edit(CLMDlgMargins::kPadding)->setValue(9.0);
  sheet.reject();
  EXPECT_EQ(m.Undo().GetUndoCount(), 0);
  EXPECT_EQ(Int(a, kLMTopicShape), shapeBefore);

  // Reloads the pages after the cancel; otherwise row 7 and the 9.0 mm typed above would still
  // stand in the controls.
  sheet.UpdateFromController();
  sheet.ShapePage()->ShapeList()->setCurrentRow(4);  // "Rounded rectangle": code 3
  // Picks a value unlike the present one, so that this page has a change to write and contributes
  // its own undo step.
  sheet.AlignPage()->SetTextAlignment(alignBefore == 2 ? 0 : 2);
  sheet.SpacingPage()->Edit(CLMDlgMargins::kPadding)->setValue(7.5);
  ASSERT_TRUE(sheet.ApplyToData());  // what OK does before it closes
  EXPECT_EQ(m.Undo().GetUndoCount(), 3);
  EXPECT_EQ(Int(b, kLMTopicShape), 3);
  EXPECT_NE(Int(b, kLMPictureAlignment), alignBefore);
  // The last step is the spacing, then the alignment, then the shape.
  m.Undo().Undo();
  EXPECT_DOUBLE_EQ(Padding(a), paddingBefore);
  EXPECT_EQ(Int(a, kLMTopicShape), 3);
  EXPECT_NE(Int(a, kLMPictureAlignment), alignBefore);
  m.Undo().Undo();
  EXPECT_EQ(Int(a, kLMPictureAlignment), alignBefore);
  EXPECT_EQ(Int(a, kLMTopicShape), 3);
  m.Undo().Undo();
  EXPECT_EQ(Int(a, kLMTopicShape), shapeBefore);
  // The sheet is a local and the controller a fixture member that outlives it, so the controller
  // must let go of the sheet first.
  controller.SetDialog(nullptr);
}

TEST_F(FormatTopicSheetTest, UseLeftMarginFillsTheOtherThreeAndAppliesOneRectangle) {
  CLMDlgFormat sheet;
  controller.SetDialog(&sheet);
  sheet.UpdateFromController();
  CLMDlgMargins* spacing = sheet.SpacingPage();
  // Ticked before the left margin is typed, so that the new left value is carried into the other
  // edits, which are then locked.
  spacing->UseLeft()->setChecked(true);
  spacing->Edit(CLMDlgMargins::kLeft)->setValue(7.5);
  EXPECT_DOUBLE_EQ(spacing->Edit(CLMDlgMargins::kRight)->value(), 7.5);
  EXPECT_FALSE(spacing->Edit(CLMDlgMargins::kBottom)->isEnabled());
  // Beyond the range the edit holds 100.0 mm.
  spacing->Edit(CLMDlgMargins::kPadding)->setValue(250.0);
  EXPECT_DOUBLE_EQ(spacing->Edit(CLMDlgMargins::kPadding)->value(), 100.0);
  sheet.ApplyToData();
  // 7.5 mm is about 28.3 pixels. Only the left edit was typed, so the top and bottom values prove
  // that the copied margins are applied too.
  const double px = 7.5 * kDpi * 0.03937007874015748;
  const TSXRect<double> r = Margins(b);
  EXPECT_NEAR(r.left, px, 1e-9);
  EXPECT_NEAR(r.top, px, 1e-9);
  EXPECT_NEAR(r.bottom, px, 1e-9);
  controller.SetDialog(nullptr);
}

TEST_F(FormatTopicSheetTest, InvalidSelectionOpensTheSheetDisabled) {
  CLMDlgFormat sheet;
  controller.SetDialog(&sheet);
  // The sheet is attached before the selection changes, so this call alone has to refresh the
  // pages; no UpdateFromController follows.
  controller.SetSelection({}, c);
  EXPECT_FALSE(sheet.ShapePage()->isEnabled());
  EXPECT_FALSE(sheet.SpacingPage()->isEnabled());
  EXPECT_FALSE(sheet.ApplyToData());
  EXPECT_EQ(m.Undo().GetUndoCount(), 0);
  controller.SetDialog(nullptr);
}

// What the registered sheet showed when it came up, and what was typed into it before OK.
struct SSheetSeen {
  // Stays false if no visible sheet is found, which keeps "never came up" apart from "came up
  // disabled".
  bool shown = false;
  bool enabled = false;
  double padding = -1;
  double dataPadding = -1;
};

// Answers the next Format sheet once it shows: notes what it and its data show, types `padding`
// (when not negative) and presses OK.
void AnswerNextSheet(const CLMFormatTopicDlgController& format, SSheetSeen& seen, double padding) {
  // The showing call blocks in its own event loop, so this must be queued before it; the zero
  // timer then fires inside that loop. Both references have to stay alive until then.
  QTimer::singleShot(0, [&format, &seen, padding] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* sheet = dynamic_cast<CLMDlgFormat*>(w);
      // Top-level widgets include hidden ones, so a sheet that exists but is not up has to be
      // passed over.
      if (!sheet || !sheet->isVisible()) continue;
      seen.shown = true;
      seen.enabled = sheet->SpacingPage()->isEnabled();
      seen.padding = sheet->SpacingPage()->Edit(CLMDlgMargins::kPadding)->value();
      seen.dataPadding = format.Data()->padding.GetValue();
      if (padding >= 0) {
        sheet->SpacingPage()->Edit(CLMDlgMargins::kPadding)->setValue(padding);
        sheet->ApplyToData();
      }
      sheet->accept();
      return;
    }
  });
}

// The registered sheet is made when it is first shown, after the selection it shows has changed
// any number of times: it comes up with the selection's values, its changes reach the map, and
// shown again it follows the selection as it stands then.
TEST_F(FormatTopicSheetTest, RegisteredSheetShowsTheSelectionItComesUpFor) {
  LMRegisterDialogs();
  // This is the factory's controller, separate from the fixture's own member, and it takes its
  // selection from the map.
  auto* format = CSXDialogFactory::Instance().GetControllerAs<CLMFormatTopicDlgController>(
      lmdlg::kTopicFormat);
  ASSERT_NE(format, nullptr);
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  ASSERT_NE(dm, nullptr);
  struct Case {
    const char* name;
    std::vector<ILMBranchPos*> selected;
    double typed;
  };
  const Case cases[] = {
      {"first shown, one topic", {a}, 6.5},
      {"again, another topic", {b}, -1},
      {"again, nothing selected", {}, -1},
      {"again, both", {a, b}, 4.0},
  };
  for (const Case& k : cases) {
    // The selection changes before the sheet shows, as the keys and the mouse change it.
    for (const std::vector<ILMBranchPos*>& on : {std::vector<ILMBranchPos*>{a, b}, k.selected}) {
      // Selecting adds to what is selected, so each pass clears first. Every case goes through
      // both topics and then its own list, giving two changes before the sheet is shown.
      dm->DeselectAll();
      for (ILMBranchPos* p : on) dm->Select(DrawingOf(p));
      c->UpdateFloatingDialogs();
    }
    // Counted after the selection changes, so that only what the sheet writes is measured.
    // Pressing OK with nothing typed must leave the count as it is.
    const size_t stepsBefore = m.Undo().GetUndoCount();
    std::vector<double> paddingBefore;
    for (ILMBranchPos* p : k.selected) paddingBefore.push_back(Padding(p));
    SSheetSeen seen;
    AnswerNextSheet(*format, seen, k.typed);
    ASSERT_TRUE(LMShowFormatTopics(*c)) << k.name;
    ASSERT_TRUE(seen.shown) << k.name;
    EXPECT_EQ(seen.enabled, !k.selected.empty()) << k.name;
    // Rounding to a tenth moves a value by at most 0.05: 18 pixels are 4.7625 mm and show as 4.8.
    // With no selection there is no padding to compare.
    if (!k.selected.empty()) {
      // The edit shows tenths of a millimetre.
      EXPECT_NEAR(seen.padding, seen.dataPadding, 0.05) << k.name;
    }
    if (k.typed >= 0) {
      EXPECT_GT(m.Undo().GetUndoCount(), stepsBefore) << k.name;
      for (size_t i = 0; i < k.selected.size(); ++i)
        EXPECT_NE(Padding(k.selected[i]), paddingBefore[i]) << k.name;
    } else {
      EXPECT_EQ(m.Undo().GetUndoCount(), stepsBefore) << k.name;
    }
  }
  // The factory is shared by the whole process, and other tests count on finding no dialogs
  // registered when they start.
  LMReleaseDialogs();
}

}  // namespace
}  // namespace ideora::test
