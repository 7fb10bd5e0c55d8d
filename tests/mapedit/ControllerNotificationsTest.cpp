// What the page's controller answers and does for the notifications it hears besides the
// kernel's batches: the draw manager's questions, format requests, topics' own styles, and the
// panes after an undo.
#include <gtest/gtest.h>

#include <memory>

#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/CanvasTestSupport.h"
#include "view/text/CSXRichTextNotificationMessage.h"

namespace ideora::test {
namespace {

using Question = CSXDrawKernelNotificationMessage;
using Format = CSXRichTextNotificationMessage;

class ControllerNotificationsTest : public CanvasTest {
 protected:
  static constexpr int32_t kPanes[] = {lmdlg::kIconView, lmdlg::kClipartView, lmdlg::kHyperlink,
                                       lmdlg::kTextNote, lmdlg::kTaskInfo};
  void SetUp() override {
    CanvasTest::SetUp();
    for (int32_t key : kPanes) {
      panes[key] = std::make_unique<FakeSelectionDialog>(key, &told);
      CSXDialogFactory::Instance().Register(key, panes[key].get());
    }
  }
  void TearDown() override {
    for (int32_t key : kPanes) CSXDialogFactory::Instance().Register(key, nullptr);
    CanvasTest::TearDown();
  }
  void SelectOnly(ILMBranchPos* p) {
    dm->DeselectAll();
    if (p) dm->Select(DrawingOf(p));
  }
  // Every pane was told, once, that no topic is shown.
  void ExpectPanesEmptied() {
    std::vector<int32_t> expected(std::begin(kPanes), std::end(kPanes));
    EXPECT_EQ(told, expected);
    for (int32_t key : kPanes) {
      EXPECT_TRUE(panes[key]->last.topics.empty()) << key;
      EXPECT_TRUE(panes[key]->last.drawings.empty()) << key;
    }
  }
  std::map<int32_t, std::unique_ptr<FakeSelectionDialog>> panes;
  std::vector<int32_t> told;
};

TEST_F(ControllerNotificationsTest, UndoingAnAddTellsThePanesThatTheyShowNoTopic) {
  // A second page whose controller hears the same undo manager but lost nothing.
  m.doc->AddPage();
  SelectOnly(central);
  c->AddTopic(true);
  ILMBranchPos* added = central->GetChildBranchPos(central->GetChildCount() - 1);
  SelectOnly(added);
  c->UpdateFloatingDialogs();
  ASSERT_EQ(panes[lmdlg::kTextNote]->last.topics, std::vector<ILMBranchPos*>{added});
  told.clear();
  m.Undo().Undo();
  ExpectPanesEmptied();

  // A redo brings the topic back: nothing is taken from the panes.
  told.clear();
  m.Undo().Redo();
  EXPECT_TRUE(told.empty());
  // Neither an undone rename.
  m.Command([&] { added->GetBranch()->GetTask()->SetName(u"Renamed"); });
  told.clear();
  m.Undo().Undo();
  EXPECT_TRUE(told.empty());
  // A redone delete takes the topic away again.
  SelectOnly(added);
  c->DeleteSelection();
  m.Undo().Undo();
  told.clear();
  m.Undo().Redo();
  ExpectPanesEmptied();
}

TEST_F(ControllerNotificationsTest, FormatRequestsReachTheSelectedTopicsAndAnswerTheResult) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  const struct {
    Format::FormatCode code;
    int32_t argument;
    const char16_t* text;
  } requests[] = {{Format::kFontName, 0, u"Courier New"},
                  {Format::kFontSize, 360, u""},
                  {Format::kTextEffects, 1, u""},
                  {Format::kTextColor, 0x0000FF, u""},
                  {Format::kTextBackground, 0x00FF00, u""},
                  {Format::kGrowFont, 0, u""},
                  {Format::kShrinkFont, 0, u""}};
  for (bool selected : {false, true}) {
    SelectOnly(selected ? a : nullptr);
    for (const auto& r : requests) {
      Format message(r.code, r.argument, r.text, nullptr);
      EXPECT_TRUE(c->HandleNotification(nullptr, &message)) << r.code;
      EXPECT_EQ(message.GetAnswer(), selected ? 1 : 0) << r.code;
    }
  }
  SXString name;
  ASSERT_TRUE(c->GetSelectionFontName(name));
  EXPECT_EQ(name, u"Courier New");
  int32_t twips = 0;
  ASSERT_TRUE(c->GetSelectionFontSize(twips));
  EXPECT_EQ(twips, 360);  // grown, then shrunk back
  int32_t color = 0;
  ASSERT_TRUE(c->GetSelectionTextColor(color));
  EXPECT_EQ(color, 0x0000FF);
  // Enter and Escape are the open editor's, not the controller's.
  Format enter(Format::kEnter, nullptr);
  EXPECT_FALSE(c->HandleNotification(nullptr, &enter));
}

TEST_F(ControllerNotificationsTest, TheDrawManagersQuestions) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  ILMBranchPos* b = m.AddTopic(central, u"B");
  m.Command([&] { m.Relations().AddRelation(a->GetBranch(), b->GetBranch()); });
  ASSERT_EQ(c->GetLinks()->relationDrawings.size(), 1u);
  CLMRelationDrawing* relation = c->GetLinks()->relationDrawings.begin()->second;

  // The scrollable extent: a window's width and height around the map, the origin inside.
  const struct {
    SXRectD in, out;
  } extents[] = {{{0, 0, 0, 0}, {-1000, -800, 1000, 800}},
                 {{100, 50, 300, 200}, {-900, -750, 1300, 1000}},
                 {{5000, 4000, 5200, 4100}, {0, 0, 6200, 4900}}};
  for (const auto& e : extents) {
    SXRectD bounds = e.in;
    dm->Ask(Question::kContentBounds, &bounds);
    EXPECT_EQ(bounds, e.out) << e.in.left;
  }

  EXPECT_EQ(dm->Ask(Question::kIsRelation, static_cast<CSXDDrawing*>(relation)), 1);
  // The questions carry drawings as the kernel's drawing class.
  CSXDDrawing* topic = DrawingOf(a);
  EXPECT_EQ(dm->Ask(Question::kIsRelation, topic), 0);
  EXPECT_EQ(dm->Ask(Question::kIsTopic, topic), 1);
  for (bool freehand : {false, true}) {
    dm->SetFreehandTopicMode(freehand);
    EXPECT_EQ(dm->Ask(Question::kCanDragTopic, topic), freehand ? 1 : 0);
    EXPECT_EQ(dm->Ask(Question::kCanDragTopic, static_cast<CSXDDrawing*>(relation)), 0);
  }
  dm->SetFreehandTopicMode(false);

  // The floating-topic mode: ask, off, on, toggle; toggling twice leaves it as it was.
  const struct {
    intptr_t request;
    intptr_t answer;
  } modes[] = {{0, 0}, {2, 1}, {0, 1}, {3, 0}, {3, 1}, {1, 0}, {3, 1}, {3, 0}};
  for (const auto& mode : modes) {
    EXPECT_EQ(dm->Ask(Question::kFloatingTopic, reinterpret_cast<void*>(mode.request)), mode.answer)
        << mode.request;
    EXPECT_EQ(dm->IsFloatingTopicMode(), mode.answer != 0);
  }

  // A free shape is related to the topic it hangs on, and to none when it hangs on none.
  CSXDShapeDrawing* attached = nullptr;
  CSXDShapeDrawing* loose = nullptr;
  m.Undo().BeginCommand(0);
  c->GetDrawKernel()->GetContext()->BeginChange();
  attached = SXDCast<CSXDShapeDrawing>(dm->CreateDrawing(&CSXDShapeDrawing::classID));
  loose = SXDCast<CSXDShapeDrawing>(dm->CreateDrawing(&CSXDShapeDrawing::classID));
  c->GetDrawKernel()->GetContext()->EndChange();
  c->AttachDrawing(b, attached);
  m.Undo().EndCommand();
  EXPECT_EQ(dm->Ask(Question::kRelatedDrawing, static_cast<CSXDDrawing*>(attached)),
            reinterpret_cast<intptr_t>(static_cast<CSXDDrawing*>(DrawingOf(b))));
  EXPECT_EQ(dm->Ask(Question::kRelatedDrawing, static_cast<CSXDDrawing*>(loose)), 0);

  // A topic's picture can be told from a free drawing.
  const int32_t renders = c->GetPreviewRenderCount();
  dm->Ask(Question::kRefreshPreviews, nullptr);
  EXPECT_EQ(c->GetPreviewRenderCount(), renders + 1);
  m.Command([&] { m.Branches().SetPictureId(a->GetBranch(), 3); });
  CSXDDrawing* picture = DrawingOf(a)->GetPictureDrawing();
  ASSERT_NE(dynamic_cast<CLMTopicImageDrawing*>(picture), nullptr);
  EXPECT_EQ(dm->Ask(Question::kIsTopicPicture, picture), 1);
  EXPECT_EQ(dm->Ask(Question::kIsTopicPicture, topic), 0);
  EXPECT_EQ(dm->Ask(Question::kIsTopicPicture, static_cast<CSXDDrawing*>(loose)), 0);
}

TEST_F(ControllerNotificationsTest, ATopicsOwnStyleChangeMeasuresTheTopicAgain) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  CLMTopicDrawing* d = DrawingOf(a);
  // A style that belongs to no topic is not the controller's business.
  CSXDStyle* level = c->GetLevelStyles().begin()->second;
  CSXDStyleNotification levelChanged(level);
  EXPECT_FALSE(c->HandleNotification(level, &levelChanged));

  const SLMSize before = a->GetBranch()->GetSize();
  CSXDStyle* own = nullptr;
  m.Undo().BeginCommand(0);
  c->GetDrawKernel()->GetContext()->BeginChange();
  own = d->MakeOwnStyle();
  c->RecordStyleOwner(own, a->GetBranch());
  own->AddAttrib(kLMTopicMargins, &CSXDStyleAttribRect::classID);
  dynamic_cast<CSXDStyleAttribRect*>(own->GetOwnAttrib(kLMTopicMargins))
      ->SetRect(SXRectD(40, 30, 40, 30));
  c->GetDrawKernel()->GetContext()->EndChange();
  // The style's own listeners only repaint: the topic keeps its size until the controller hears.
  EXPECT_EQ(a->GetBranch()->GetSize(), before);
  CSXDStyleNotification changed(own);
  EXPECT_TRUE(c->HandleNotification(own, &changed));
  m.Undo().EndCommand();
  const SLMSize after = a->GetBranch()->GetSize();
  EXPECT_GT(after.width, before.width + 20);
  EXPECT_GT(after.height, before.height + 10);
  EXPECT_DOUBLE_EQ(after.width, d->GetSize().x);
  EXPECT_DOUBLE_EQ(after.height, d->GetSize().y);
}

}  // namespace
}  // namespace ideora::test
