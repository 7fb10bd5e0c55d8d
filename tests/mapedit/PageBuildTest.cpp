#include <gtest/gtest.h>

#include "document/presets/CLMStylePresetManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/CanvasTestSupport.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/text/CSXRichTextService.h"

namespace ideora::test {
namespace {

CLMTopicDrawing* DrawingOf(CLMIdeoraViewController* c, ILMBranchPos* p) {
  return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
}

// The face of a topic's text, as the rich text reads it.
SXString FaceOf(ILMBranchPos* p) {
  CSXRichTextService text;
  text.SetText(SXStringView(p->GetBranch()->GetTask()->GetName()));
  text.SetSelection(0, -1);
  SXString face;
  text.GetFaceName(face);
  return face;
}

// A topic looks as its level: its drawing stands on the page style of its key and its text
// carries the face its drawing's style gives (the level's, or what it takes from its parent).
void ExpectLevelLook(CLMIdeoraViewController* c, ILMBranchPos* p, int32_t key) {
  ASSERT_EQ(c->GetStyleLevelKey(p), key);
  CLMTopicDrawing* d = DrawingOf(c, p);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetBaseStyleId(), c->GetLevelStyles().at(key)->GetID()) << "key " << key;
  EXPECT_EQ(FaceOf(p), d->GetStyle(false)->ReadString(SXDFontName)) << "key " << key;
}

class PageBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    central = m.Central(page);
  }
  void Select(std::initializer_list<ILMBranchPos*> topics) {
    c->GetDrawManager()->DeselectAll();
    for (ILMBranchPos* t : topics) c->GetDrawManager()->Select(DrawingOf(c, t));
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
};

// A page the document adds shows its central topic as the theme's central topic, in the one
// undo step of the addition.
TEST_F(PageBuildTest, ANewPagesCentralTopicTakesItsLevelLook) {
  ExpectLevelLook(c, central, 0);
  const int32_t steps = m.Undo().GetUndoCount();
  auto* second = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  ExpectLevelLook(m.Controller(second), m.Central(second), 0);
  EXPECT_TRUE(DrawingOf(m.Controller(second), m.Central(second))->IsSelected());
}

// Topics made from dropped text and topics hung under another one by a drop are finished as
// every new topic is: styled for their level.
TEST_F(PageBuildTest, DroppedAndReattachedTopicsTakeTheirLevelLook) {
  ILMBranchPos* a = m.AddFinishedTopic(central, u"A");
  ILMBranchPos* b = m.AddFinishedTopic(central, u"B");
  ExpectLevelLook(c, a, 1);
  Select({a});
  ASSERT_TRUE(c->AddTextTopic(u"Dropped", nullptr, true, true));
  ASSERT_EQ(a->GetChildCount(), 1);
  ExpectLevelLook(c, a->GetChildBranchPos(0), 2);
  // B hung under A's new sub-topic: three steps below the central topic.
  c->AttachToTopic(DrawingOf(c, a->GetChildBranchPos(0)), {b}, {}, false);
  ASSERT_EQ(b->GetParentBranchPos(), a->GetChildBranchPos(0));
  ExpectLevelLook(c, b, 3);
}

// Callouts and the topics below them have keys of their own.
TEST_F(PageBuildTest, CalloutsAndTheirSubTopicsTakeKeysSixAndSeven) {
  ILMBranchPos* a = m.AddFinishedTopic(central, u"A");
  Select({a});
  c->AddCalloutTopic();
  ASSERT_EQ(a->GetChildCount(), 1);
  ILMBranchPos* callout = a->GetChildBranchPos(0);
  ASSERT_TRUE(CLMIdeoraViewController::IsCallout(callout));
  ExpectLevelLook(c, callout, 6);
  Select({callout});
  c->AddTopic(true);
  ASSERT_EQ(callout->GetChildCount(), 1);
  ILMBranchPos* below = callout->GetChildBranchPos(0);
  ExpectLevelLook(c, below, 7);
  // Deeper down it stays a topic below a callout.
  ILMBranchPos* deeper = m.AddFinishedTopic(below, u"Deeper");
  ExpectLevelLook(c, deeper, 7);
  // The keys do not depend on the level styles the theme has.
  const struct {
    ILMBranchPos* topic;
    int32_t key;
  } cases[] = {{central, 0}, {a, 1}, {callout, 6}, {below, 7}, {deeper, 7}};
  for (const auto& k : cases) EXPECT_EQ(c->GetStyleLevelKey(k.topic), k.key);
}

// Undoing a theme gives the page its former theme back, redoing it the new one.
TEST_F(PageBuildTest, UndoingAThemeGivesThePageItsThemeIdBack) {
  CLMStylePresetManager* presets = m.doc->GetStylePresets();
  const int32_t first = c->GetCurrentPresetId();
  ASSERT_GE(first, 0);
  const int32_t second = presets->AddPreset(u"Second", 1, presets->GetCurrentPreset()->styles);
  ASSERT_GE(second, 0);
  ASSERT_NE(second, first);
  c->ApplyTheme(second);
  EXPECT_EQ(c->GetCurrentPresetId(), second);
  m.Undo().Undo();
  EXPECT_EQ(c->GetCurrentPresetId(), first);
  m.Undo().Redo();
  EXPECT_EQ(c->GetCurrentPresetId(), second);
  // Twice over: the ids of both steps are kept.
  c->ApplyTheme(first);
  m.Undo().Undo();
  EXPECT_EQ(c->GetCurrentPresetId(), second);
  m.Undo().Undo();
  EXPECT_EQ(c->GetCurrentPresetId(), first);
}

// A build from the kernel (after an import) styles every topic for its level and resets the
// sizes and spacing the kernel lays the page out with, whatever they were.
TEST_F(PageBuildTest, ABuildFromTheKernelStylesAndSettlesEveryTopic) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  ILMBranchPos* a1 = m.AddTopic(a, u"A1");
  ILMBranchPos* floating = nullptr;
  m.Command([&] {
    floating = m.Branches().AddBranchPos(central->GetParentBranchPos(), 100, 100, false, nullptr);
    for (ILMBranchPos* p : {central, a, a1, floating}) {
      p->GetBranch()->SetDistanceFromParent(3.0);
      p->GetBranch()->SetDistanceBetweenSiblings(4.0);
      p->GetBranch()->SetSide(2);
      p->GetBranch()->SetTopicOrdering(3);
    }
  });
  m.Undo().BeginCommand(0);
  c->BuildDrawingsFromKernel();
  m.Undo().EndCommand();
  const struct {
    ILMBranchPos* topic;
    int32_t key;
    double gapX;
    double gapY;
  } cases[] = {
      {central, 0, 50.0, 25.0}, {a, 1, 20.0, 10.0}, {a1, 2, 20.0, 10.0}, {floating, 8, 20.0, 10.0}};
  for (const auto& k : cases) {
    ILMBranch* branch = k.topic->GetBranch();
    EXPECT_EQ(branch->GetDistanceFromParent(), k.gapX) << k.key;
    EXPECT_EQ(branch->GetDistanceBetweenSiblings(), k.gapY) << k.key;
    EXPECT_EQ(branch->GetSide(), 0) << k.key;
    EXPECT_EQ(branch->GetTopicOrdering(), 0) << k.key;
    ExpectLevelLook(c, k.topic, k.key);
    // The kernel plans with the size the styled topic shows.
    const SXPointD shown = DrawingOf(c, k.topic)->GetSize();
    EXPECT_EQ(branch->GetSize().width, shown.x) << k.key;
    EXPECT_EQ(branch->GetSize().height, shown.y) << k.key;
  }
  EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
}

// The comparison with a fresh build leaves the live document as it was.
TEST_F(PageBuildTest, AFreshBuildForComparisonLeavesTheLiveDocumentAlone) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  m.Command([&] { a->GetBranch()->SetDistanceFromParent(3.0); });
  const SXString name = a->GetBranch()->GetTask()->GetName();
  const int32_t steps = m.Undo().GetUndoCount();
  m.doc->SetModified(true);
  const std::string before = DumpPage(*c);
  DumpRebuilt(*m.doc, page, c);
  EXPECT_EQ(DumpPage(*c), before);
  EXPECT_EQ(a->GetBranch()->GetTask()->GetName(), name);
  EXPECT_EQ(a->GetBranch()->GetDistanceFromParent(), 3.0);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps);
  EXPECT_TRUE(m.doc->IsModified());
}

// A topic whose adding was undone and then dropped from the history with its drawing leaves
// no binding behind that a save would follow.
TEST_F(PageBuildTest, SavingAfterAnUndoneTopicLeftTheHistoryWritesTheFile) {
  TempDir dir;
  for (int round = 0; round < 3; ++round) {
    m.AddFinishedTopic(central, u"Gone");
    m.Undo().Undo();
    // A new step drops the undone one, and with it the topic's objects.
    m.AddFinishedTopic(central, u"Kept");
  }
  ASSERT_TRUE(m.doc->SaveToFile(SXFromUtf8(dir.file("map.qvid").string())));
  MapEditDoc loaded;
  ASSERT_TRUE(loaded.doc->LoadFromFile(SXFromUtf8(dir.file("map.qvid").string())));
  EXPECT_EQ(loaded.Central(loaded.Pages().front())->GetChildCount(), 3);
}

// ---- the first showing of a page

class FirstShowTest : public CanvasTest {
 protected:
  void Size(double width, double height) {
    window.client = {0, 0, width, height};
    CSXNotificationViewDelegate n(CSXNotificationViewDelegate::kViewSize, width, height);
    window.BroadcastNotification(&n);
  }
  void Paint() {
    CSXNotificationDraw n;
    window.BroadcastNotification(&n);
  }
  // Where the central topic's middle is in the window.
  SXPointD CentralInWindow() {
    CLMTopicDrawing* d = DrawingOf(central);
    const SXPointD o = d->GetOrigin();
    const SXPointD s = d->GetSize();
    const double scale = dm->GetZoomRecord()->scaleX;
    return {(o.x + s.x / 2) * scale - window.scroll.x, (o.y + s.y / 2) * scale - window.scroll.y};
  }
  void SetUp() override {
    CanvasTest::SetUp();
    window.AddListener(static_cast<CSXView*>(dm));
    // Bound while the window had no size yet, as a new map's window is.
    window.client = {0, 0, 0, 0};
    window.scroll = {0, 0};
  }
  void TearDown() override {
    window.RemoveListener(static_cast<CSXView*>(dm));
    CanvasTest::TearDown();
  }
};

TEST_F(FirstShowTest, TheFirstSizeOfTheWindowCentresTheCentralTopic) {
  ASSERT_FALSE(c->WasCanvasShown());
  Size(0, 0);  // no size yet: nothing to centre in
  EXPECT_FALSE(c->WasCanvasShown());
  Size(1000, 800);
  EXPECT_TRUE(c->WasCanvasShown());
  EXPECT_NEAR(CentralInWindow().x, 500, 1e-6);
  EXPECT_NEAR(CentralInWindow().y, 400, 1e-6);
  // Later sizes leave the user's scrolling alone.
  window.scroll = {10, 20};
  Size(600, 500);
  EXPECT_EQ(window.scroll.x, 10);
  EXPECT_EQ(window.scroll.y, 20);
}

TEST_F(FirstShowTest, APagePaintedInASizedWindowIsNotMovedLater) {
  window.client = {0, 0, 1000, 800};
  window.scroll = {10, 20};
  Paint();
  EXPECT_TRUE(c->WasCanvasShown());
  Size(900, 700);
  EXPECT_EQ(window.scroll.x, 10);
  EXPECT_EQ(window.scroll.y, 20);
}

}  // namespace
}  // namespace ideora::test
