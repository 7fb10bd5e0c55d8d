/*
 * Exercises line and fill formatting at three levels: the arithmetic rules, a form attached to a
 * controller over two topics, and the registered forms reached through the dialog factory. A
 * change in the form passes through the controller's data into the styles of the selected
 * drawings, where the tests read it back along with the number of undo steps. Selecting again
 * loads the form from the drawings, so several tests reselect to see stored values and not what
 * the controls still held. A separate colour button test compares pixels and watches layout
 * events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "dialogs/line/CLMLineDlgController.h"
#include "dialogs/platform/CLMDlgLineFormat.h"
#include "dialogs/platform/LMDialogRegistration.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/LayoutWatch.h"
#include "view/graphics/TKColor.h"

namespace ideora::test {
namespace {

class LineFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    ILMBranchPos* central = m.Central(page);
    a = m.AddTopic(central, u"A");
    b = m.AddTopic(central, u"B");
    m.Undo().ClearHistory();
    controller.InitData();
    // Attached before any selection is made, so that each later selection also refreshes the form.
    controller.SetDialog(&form);
  }
  // Detaches the form while both objects still exist. The form is declared after the controller
  // and is therefore destroyed first. TearDown also runs when a test stops at a failed assertion.
  void TearDown() override { controller.SetDialog(nullptr); }
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  void Select(std::vector<ILMBranchPos*> topics) {
    std::vector<CSXDDrawing*> drawings;
    for (ILMBranchPos* p : topics) drawings.push_back(DrawingOf(p));
    controller.SetSelection(drawings, c);
  }
  // Gives a default colour when the style has no colour attribute under this ID, so callers can
  // read a channel without a null check.
  TK_COLOR Color(ILMBranchPos* p, int32_t id) {
    auto* attr = dynamic_cast<ISXStyleAttribColor*>(
        DrawingOf(p)->GetStyle(false)->GetAttrib(id, false, false));
    return attr ? attr->GetColor() : TK_COLOR();
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* b = nullptr;
  CLMLineDlgController controller;
  CLMDlgLineFormat form;
};

// A colour button changed is drawn again and shows what a new button of the final colour shows,
// and asks no layout of the pane it stands in (which would lay the main window out again).
TEST(ColorButton, AChangedColourLooksAsANewButtonAndLaysNothingOut) {
  struct SStep {
    const char* name;
    uint32_t color;  // 0x00BBGGRR
    bool mixed;
    bool enabled;
  };
  // The steps run on one button, each from the state the last one left. "mixed" keeps the blue and
  // changes only the flag, and "enabled again" keeps the yellow and changes only the enabled
  // state, so each is tested as a change by itself.
  const std::vector<SStep> steps = {
      {"red", 0x0000FF, false, true},
      {"blue", 0xFF0000, false, true},
      {"mixed", 0xFF0000, true, true},
      {"green after mixed", 0x00C000, false, true},
      {"disabled yellow", 0x00FFFF, false, false},
      {"enabled again", 0x00FFFF, false, true},
  };
  QWidget pane;
  auto* layout = new QVBoxLayout(&pane);
  auto* changed = new CLMColorButton(QStringLiteral("Color"), &pane);
  layout->addWidget(changed);
  pane.show();
  // The checks below wait for real paint events, which arrive only once the window is exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  // The first layout of the shown pane is done before anything changes.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.name);
    // Clears what the previous step left in the queue before the watch is installed, so that only
    // this step's events are counted.
    QApplication::processEvents();
    ideora::test::LayoutWatch watch;
    changed->installEventFilter(&watch);
    changed->Button()->installEventFilter(&watch);
    // A layout request may go to the button, its wrapper or the pane around them, so all three are
    // watched.
    pane.installEventFilter(&watch);
    changed->SetColor(step.color, step.mixed);
    changed->setEnabled(step.enabled);
    // Repaints and layout requests are posted, not sent, so the flags mean nothing until the queue
    // has been worked off.
    QApplication::processEvents();
    EXPECT_FALSE(watch.asked);
    EXPECT_TRUE(watch.painted);

    QWidget other;
    auto* otherLayout = new QVBoxLayout(&other);
    auto* fresh = new CLMColorButton(QStringLiteral("Color"), &other);
    otherLayout->addWidget(fresh);
    fresh->SetColor(step.color, step.mixed);
    fresh->setEnabled(step.enabled);
    // This window is never shown, so its layout has not sized the button. Images of different
    // sizes would compare unequal whatever they showed.
    fresh->Button()->resize(changed->Button()->size());
    const QImage got = changed->Button()->grab().toImage();
    EXPECT_EQ(got, fresh->Button()->grab().toImage());
    // Red is the low byte: 0x00FFFF gives red 255, green 255 and blue 0, which is yellow.
    const QColor colour(step.color & 0xFF, (step.color >> 8) & 0xFF, (step.color >> 16) & 0xFF);
    bool shown = false;
    for (int y = 0; y < got.height() && !shown; ++y)
      for (int x = 0; x < got.width() && !shown; ++x) shown = got.pixelColor(x, y) == colour;
    // Comparing with a new button would also pass if both were blank. The plain colour must
    // therefore occur in the picture, and must be absent while the button is mixed or disabled.
    EXPECT_EQ(shown, !step.mixed && step.enabled);
  }
}

TEST(LineFormRules, TransparencyAndAlphaInIntegerArithmetic) {
  struct Row {
    int32_t percent;
    int32_t alpha;
  };
  // Values outside 0 to 100 are held to the ends, so -5 gives 255 and 130 gives 0. Half of 255 is
  // 127.5 and is cut to 127.
  for (const Row& r : {Row{0, 255}, Row{50, 127}, Row{100, 0}, Row{-5, 255}, Row{130, 0}})
    EXPECT_EQ(LMAlphaOfTransparency(r.percent), r.alpha) << r.percent;
  // The way back truncates too: alpha 128 is 49.8 percent transparent and gives 49, while 127 is
  // 50.2 percent and gives 50.
  for (const Row& r : {Row{0, 255}, Row{50, 127}, Row{49, 128}, Row{100, 0}, Row{99, 1}})
    EXPECT_EQ(LMTransparencyOfAlpha(r.alpha), r.percent) << r.alpha;
  // Every percentage survives the way to alpha and back.
  for (int32_t t = 0; t <= 100; ++t) EXPECT_EQ(LMTransparencyOfAlpha(LMAlphaOfTransparency(t)), t);
}

TEST(LineFormRules, ArrowPresetsOfTheFormatToolbar) {
  EXPECT_EQ(LMArrowPreset(0), (std::pair<int32_t, int32_t>{0, 0}));
  EXPECT_EQ(LMArrowPreset(3), (std::pair<int32_t, int32_t>{1, 1}));
  EXPECT_EQ(LMArrowPreset(5), (std::pair<int32_t, int32_t>{0, 5}));
  EXPECT_EQ(LMArrowPreset(10), (std::pair<int32_t, int32_t>{4, 0}));
  EXPECT_EQ(LMArrowPreset(12), (std::pair<int32_t, int32_t>{4, 4}));
  // Index 12 still has a preset; one further gives -1 for both ends, which cannot be mistaken for
  // {0, 0}, the valid first preset.
  EXPECT_EQ(LMArrowPreset(13), (std::pair<int32_t, int32_t>{-1, -1}));
}

TEST_F(LineFormTest, ALineColourTheTopicsDisagreeOnShowsAsMixed) {
  Select({a});
  // The pick is applied at once and reaches only A, which makes the two line colours differ for
  // the next selection.
  form.LineColor()->Pick(0x0000FF);  // red on A only
  Select({a, b});
  EXPECT_EQ(controller.Data()->lineColor.GetState(), kSXValueStateMixed);
  EXPECT_EQ(controller.Data()->lineColor.GetValue(), 0u);
  EXPECT_TRUE(form.LineColor()->IsMixed());
  // Mixed is not the same as invalid: the controls stay usable although the topics disagree.
  EXPECT_TRUE(form.Weight()->isEnabled());
  // Another change leaves the mixed colour alone.
  const int32_t steps = m.Undo().GetUndoCount();
  form.StartArrow()->setCurrentIndex(2);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  EXPECT_EQ(Color(a, SXDLineColor).Red(), 0xFF);
  EXPECT_NE(Color(b, SXDLineColor).Red(), 0xFF);
  EXPECT_EQ(DrawingOf(b)->GetStyle(false)->ReadLong(SXDLineStartCap), 2);
}

TEST_F(LineFormTest, TransparencyStoresAlphaOnBothTopicsOneStepEach) {
  Select({a, b});
  // Each percentage differs from the one before it, so every round has something to write and the
  // lower bound on the steps holds.
  for (const auto& [percent, alpha] : {std::pair{50, 127}, std::pair{100, 0}, std::pair{0, 255}}) {
    const int32_t steps = m.Undo().GetUndoCount();
    form.Transparency()->setValue(percent);
    EXPECT_EQ(form.TransparencyEdit()->value(), percent);
    EXPECT_EQ(Color(a, SXDFillColor).Alpha(), alpha) << percent;
    EXPECT_EQ(Color(b, SXDFillColor).Alpha(), alpha) << percent;
    // The foreground and the background each take the alpha: two values, two steps.
    EXPECT_LE(m.Undo().GetUndoCount(), steps + 2);
    EXPECT_GT(m.Undo().GetUndoCount(), steps);
  }
}

TEST_F(LineFormTest, LoadingAlphaShowsTheTruncatedPercentage) {
  Select({a});
  for (const auto& [alpha, percent] : {std::pair{127u, 50}, std::pair{128u, 49}}) {
    // Alpha goes into the top byte above a green fill. The listener writes it to the topic at
    // once, and selecting again then loads the form from that stored colour.
    controller.Data()->fillColor.SetValue((alpha << 24) | 0x00FF00u);
    Select({a});
    EXPECT_EQ(Color(a, SXDFillColor).Alpha(), alpha);
    EXPECT_EQ(form.Transparency()->value(), percent) << alpha;
  }
}

TEST_F(LineFormTest, AnEmptySelectionDisablesTheFormAndAppliesNothing) {
  Select({});
  EXPECT_FALSE(form.Weight()->isEnabled());
  EXPECT_FALSE(form.Transparency()->isEnabled());
  form.SelectWeight(3);  // a disabled combo ignores the toolbar
  // The fixture cleared the history, so zero means that neither the empty selection nor the
  // ignored choice wrote anything.
  EXPECT_EQ(m.Undo().GetUndoCount(), 0);
}

TEST_F(LineFormTest, WeightOverNoLineBringsTheFirstStyleAndTheToolbarPresets) {
  Select({a, b});
  form.SelectLineStyle(0);
  EXPECT_EQ(DrawingOf(a)->GetStyle(false)->ReadLong(SXDLineStyle), 1);
  // "No line" is stored as style 1 with a line colour of alpha 1. Reading it back as entry 0
  // depends on this, which the new selection below confirms.
  EXPECT_EQ(Color(a, SXDLineColor).Alpha(), 1);
  Select({a, b});
  EXPECT_EQ(form.LineStyle()->currentIndex(), 0);  // read back as no line
  // A weight means nothing without a line, so choosing one moves the style from entry 0 to entry
  // 1. Weight entry 2 is stored as a width of 3.
  form.SelectWeight(2);
  EXPECT_EQ(form.LineStyle()->currentIndex(), 1);
  EXPECT_EQ(DrawingOf(b)->GetStyle(false)->ReadLong(SXDLineWidth), 3);
  form.SelectArrows(6);
  EXPECT_EQ(DrawingOf(b)->GetStyle(false)->ReadLong(SXDLineStartCap), 5);
  EXPECT_EQ(DrawingOf(b)->GetStyle(false)->ReadLong(SXDLineEndCap), 5);
}

}  // namespace
}  // namespace ideora::test

namespace ideora::test {
namespace {

// The program's registration: the map's selection reaches the form through the factory.
TEST(DialogRegistration, TheMapsSelectionReachesTheRegisteredForms) {
  MapEditDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(page, nullptr);
  CLMIdeoraViewController* c = m.Controller(page);
  ILMBranchPos* a = m.AddTopic(m.Central(page), u"A");
  LMRegisterDialogs();
  // Made without a parent, so the test owns the pane and deletes it itself.
  CLMDlgLineFormat* form = LMCreateLineFormPane(nullptr);
  auto* line = CSXDialogFactory::Instance().GetControllerAs<CLMLineDlgController>(13);
  ASSERT_NE(line, nullptr);
  // The same number answers under a second interface, the one for controllers that follow a
  // selection. Number 12 has no controller and gives null.
  EXPECT_NE(CSXDialogFactory::Instance().GetControllerAs<ILMSelectionDialogController>(13),
            nullptr);
  EXPECT_NE(CSXDialogFactory::Instance().GetControllerAs<ILMSelectionDialogController>(0), nullptr);
  EXPECT_EQ(CSXDialogFactory::Instance().GetController(12), nullptr);
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  dm->DeselectAll();
  dm->Select(c->FindTopicDrawing(a)->AsDrawing());
  // Selecting on the draw manager is followed by this call, which hands the selection to the
  // registered controllers.
  c->UpdateFloatingDialogs();
  EXPECT_EQ(line->Drawings().size(), 1u);
  EXPECT_TRUE(form->Weight()->isEnabled());
  // The pane goes before the registration is released. After that the factory no longer knows
  // number 13.
  delete form;
  LMReleaseDialogs();
  EXPECT_EQ(CSXDialogFactory::Instance().GetController(13), nullptr);
}

}  // namespace
}  // namespace ideora::test
