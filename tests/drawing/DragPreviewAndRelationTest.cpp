// The drag-preview manager's working copies, hit testing and keys of the draw manager, the
// relation states, and what a view paints while a drag is under way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/manager/CSXDWYSIWYGManager.h"
#include "drawing/states/CSXDRelationStates.h"
#include "tests/drawing/MouseTestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"
#include "view/views/ISXViewService.h"

namespace {

using ideora::test::DrawKernelFixture;
using ideora::test::GestureFixture;
using ideora::test::ModelSnapshot;
using Msg = CSXDrawKernelNotificationMessage;

// A drawing that cannot be copied: its Clone answers null, which the preview manager has to cope
// with.
class NoCloneDrawing : public CSXDConnector {
 public:
  using CSXDConnector::CSXDConnector;
  CSXDDrawing* Clone() override { return nullptr; }
};

TEST(DragPreview, CopiesAndWhatTheyMadeAreFreedAndNeverEnterTheHistory) {
  GestureFixture f;
  // An own style, a text and handles give the copy parts of its own to create, so that the counts
  // taken later would reveal one left behind.
  f.Step([&] {
    f.a->MakeOwnStyle();
    f.a->SetText(u"hello");
    f.a->ShowHandles(0xFF);
  });
  f.dm->Select(f.a);
  f.dm->Select(f.b);
  f.Step([] {});
  // With the history emptied here, a CanUndo after the preview could come from the preview alone.
  f.undo().ClearHistory();
  CSXDStyleManager* styles = f.kernel->GetStyleManager();
  // The object count, the style count and the snapshot are all taken before the preview begins,
  // since each must be back at the same value once it ends.
  const size_t objects = f.objects().GetObjectCount();
  const int32_t styleCount = styles->GetStyleCount();
  const ModelSnapshot before = ModelSnapshot::Take(f.objects());
  CSXDWYSIWYGManager* preview = f.dm->GetWysiwygManager();
  // Null does not mean failure here: both selected drawings are copied. The result names the
  // copied counterpart of a handle, as the next test shows, and a drag that starts on the drawing
  // itself has none.
  EXPECT_EQ(f.dm->BeginDragPreview(f.a), nullptr);
  ASSERT_EQ(preview->GetCount(), 2);
  CSXDDrawing* copy = preview->GetAt(0);
  EXPECT_NE(copy, f.a);
  EXPECT_TRUE(copy->IsDragging());
  EXPECT_EQ(copy->GetParent(), preview);
  EXPECT_EQ(std::u16string(copy->GetText()), u"hello");
  EXPECT_NE(copy->GetStyle(true), nullptr);
  // The copy has a style object of its own and does not share the original's, so changing or
  // freeing one leaves the other in place.
  EXPECT_NE(copy->GetStyle(true), f.a->GetStyle(true));
  EXPECT_EQ(copy->GetZoneCount(), f.a->GetZoneCount());
  EXPECT_GT(f.objects().GetObjectCount(), objects);
  // Adding one of its own copies again adds nothing.
  preview->AddDrawing(copy);
  EXPECT_EQ(preview->GetCount(), 2);
  // Moves the copy so that the final snapshot also proves that changes to a copy do not reach the
  // real drawing.
  copy->Move({15, 5});
  f.dm->EndDragPreview();
  EXPECT_TRUE(preview->IsEmpty());
  EXPECT_EQ(f.objects().GetObjectCount(), objects);
  EXPECT_EQ(styles->GetStyleCount(), styleCount);
  EXPECT_FALSE(f.undo().CanUndo());
  EXPECT_TRUE(before.Equals(ModelSnapshot::Take(f.objects())));
  // Back at zero: every update begun for the preview was also ended. A depth left above zero would
  // mean an unbalanced pair.
  EXPECT_EQ(f.dm->GetUpdateDepth(), 0);
}

TEST(DragPreview, AHandleOfAPlainDrawingIsPreviewedWithItsDrawingAlone) {
  GestureFixture f;
  f.Step([&] { f.b->ShowHandles(0xFF); });
  f.dm->Select(f.a);
  // Both drawings are selected, yet the preview below holds one copy: a drag by a handle concerns
  // that handle's drawing and not the selection.
  f.dm->Select(f.b);
  CSXDActiveZone* handle = f.b->FindZoneByClass(&CSXDRBActiveZone::classID);
  CSXDActiveZone* z = f.dm->BeginDragPreview(handle);
  CSXDWYSIWYGManager* preview = f.dm->GetWysiwygManager();
  ASSERT_EQ(preview->GetCount(), 1);
  ASSERT_NE(z, nullptr);
  // The caller must go on with this zone and not with the handle it passed in. It has the same
  // class but belongs to the copy.
  EXPECT_EQ(z->GetDrawing(), preview->GetAt(0));
  EXPECT_EQ(z->GetClassID(), &CSXDRBActiveZone::classID);
  // While the preview runs the hit test sees only the copies.
  EXPECT_EQ(f.dm->HitTest({20, 20}), nullptr);
  EXPECT_EQ(f.dm->HitTest({110, 20}), preview->GetAt(0));
  f.dm->EndDragPreview();
  EXPECT_EQ(f.dm->HitTest({20, 20}), f.a);
}

TEST(DragPreview, RefusesWhatItCannotCopyOrDoesNotHold) {
  DrawKernelFixture f;
  CSXDWYSIWYGManager* preview = f.dm->GetWysiwygManager();
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->IsAlive());
  NoCloneDrawing* d = nullptr;
  f.Step([&] {
    d = new NoCloneDrawing(&f.context());
    d->Attach();
    f.dm->AddDrawing(d);
  });
  // The null from Clone is dropped and the manager stays empty; no null entry is stored. Passing
  // null directly ends the same way.
  f.Step([&] { preview->AddDrawing(d); });
  EXPECT_TRUE(preview->IsEmpty());
  preview->AddDrawing(nullptr);
  EXPECT_TRUE(preview->IsEmpty());
  // Remove and DeleteChild both refuse a drawing the manager does not hold, and the drawing stays
  // with its real parent.
  EXPECT_FALSE(preview->Remove(d));
  EXPECT_FALSE(preview->DeleteChild(d));
  EXPECT_EQ(d->GetParent(), f.dm);
  // No record of the preview manager is written with the page.
  const auto withPreview = ideora::test::StoreKernel(*f.kernel);
  // A second kernel reads the stored bytes, so the check covers the loading of the page as well as
  // the writing.
  DrawKernelFixture g;
  ASSERT_TRUE(ideora::test::LoadKernel(*g.kernel, withPreview));
  EXPECT_TRUE(g.dm->GetWysiwygManager()->IsEmpty());
}

TEST(DrawManagerHitTest, FindsTheLaterOfOverlappingDrawingsAndSkipsSelectedOrHiddenOnes) {
  DrawKernelFixture f;
  f.dm->ConnectWysiwygManager();
  // The squares cover 0 to 50 and 20 to 70 on both axes. The point (30, 30) is in both, (10, 10)
  // in the first alone, and the rectangle from 60 to 65 in the second alone.
  CSXDDrawing* first = f.NewDrawing(0, 0, 50, 50);
  CSXDDrawing* second = f.NewDrawing(20, 20, 50, 50);
  EXPECT_EQ(f.dm->FindDrawingAt(30, 30, false, nullptr), second);
  EXPECT_EQ(f.dm->FindDrawingAt(30, 30, false, &CSXDTextDrawing::classID), nullptr);
  // The class filter accepts a drawing of the given class and passes over the others: the same
  // point gives null for a text drawing and the later connector here.
  EXPECT_EQ(f.dm->FindDrawingAt(30, 30, false, &CSXDConnector::classID), second);
  f.dm->Select(second);
  // With true as the third argument selected drawings are skipped, which uncovers the first. The
  // two calls for free drawings skip them without being asked.
  EXPECT_EQ(f.dm->FindDrawingAt(30, 30, true, nullptr), first);
  EXPECT_EQ(f.dm->FindFreeDrawingAt(30, 30), first);
  // Just the second drawing reaches this rectangle, and it is selected, so no free one is found.
  EXPECT_EQ(f.dm->FindFreeDrawingInRect({60, 60, 65, 65}), nullptr);
  EXPECT_EQ(f.dm->FindFreeDrawingInRect({40, 40, 45, 45}), first);
  f.Step([&] { first->Hide(); });
  EXPECT_EQ(f.dm->FindFreeDrawingAt(30, 30), nullptr);
  EXPECT_EQ(f.dm->FindDrawingAt(100, 100, false, nullptr), nullptr);
  // A hidden drawing (a folded topic) is under no point and in no rectangle, so nothing is
  // dropped on it: what lies beneath it is found instead.
  EXPECT_EQ(f.dm->FindDrawingAt(10, 10, false, nullptr), nullptr);
  EXPECT_EQ(f.dm->FindDrawingAt(30, 30, true, nullptr), nullptr);
  EXPECT_EQ(f.dm->FindFreeDrawingInRect({40, 40, 45, 45}), nullptr);
  f.dm->Deselect(second);
  f.Step([&] { second->Hide(); });
  CSXDDrawing* beneath = f.NewDrawing(25, 25, 10, 10);
  // Sent to the back so that it lies under the hidden drawing. Left on top it would be found in
  // any case, and the check would say nothing about hidden ones.
  f.Step([&] { f.dm->GetLayerAt(0)->SendToBack(beneath); });
  EXPECT_EQ(f.dm->FindDrawingAt(30, 30, false, nullptr), beneath);
  EXPECT_EQ(f.dm->FindFreeDrawingInRect({28, 28, 29, 29}), beneath);
  f.Step([&] { second->Show(); });
  EXPECT_EQ(f.dm->FindDrawingAt(30, 30, false, nullptr), second);
}

// A shape tool as the shape tools register theirs.
class FakeTool : public CSXDStateDrawingTool {
 public:
  using CSXDStateDrawingTool::CSXDStateDrawingTool;
  // Static because the state manager creates the tool through its registered creator, and the test
  // has no pointer to the instance.
  static int invalidated;
  // Gives the tool a known area, which must turn up as the host's one repaint when Escape ends the
  // tool.
  void OnEnter() override { repaint_ = {1, 2, 30, 40}; }
  void InvalidateFeedback() override { ++invalidated; }
};
int FakeTool::invalidated = 0;

TEST(DrawManagerKeys, EscapeEndsAShapeToolOrDropsTheToolMode) {
  GestureFixture f;
  // The kernel registers the shape tools; a test tool takes the rectangle's place for a while.
  const CSXDStateManager::Creator was = CSXDStateManager::GetStateCreator(kSXDStateRectTo);
  CSXDStateManager::RegisterStateCreator(
      kSXDStateRectTo, [](CSXDStateManager& m) -> CSXDState* { return new FakeTool(m); });
  FakeTool::invalidated = 0;
  f.dm->SetToolMode(2);
  f.dm->GetStateMachine().SetState(kSXDStateRectTo);
  // The registry is shared by all state managers, so the former creator goes back as soon as the
  // fake tool exists. Otherwise later tests in the same process would get the fake.
  CSXDStateManager::RegisterStateCreator(kSXDStateRectTo, was);
  f.host.invalidated.clear();
  f.dm->OnKeyUp(27, 0);
  EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateNothing);
  EXPECT_EQ(FakeTool::invalidated, 1);
  EXPECT_EQ(f.host.invalidated, (std::vector<SXRectD>{{1, 2, 30, 40}}));
  // The first Escape ends the running tool and keeps the tool mode. With no tool running, the
  // second one below sets the mode to 0, while key 13 leaves it alone.
  EXPECT_EQ(f.dm->GetToolMode(), 2);
  f.dm->OnKeyUp(13, 0);
  EXPECT_EQ(f.dm->GetToolMode(), 2);
  f.dm->OnKeyUp(27, 0);
  EXPECT_EQ(f.dm->GetToolMode(), 0);
}

TEST(DrawManagerUndo, AnUndoRepaintsTheViewAndForgetsTheHotZone) {
  GestureFixture f;
  // Moves a different drawing from the one hovered next. The undo thus does not touch the hovered
  // drawing, and the hot zone is forgotten all the same.
  f.Step([&] { f.b->SetOrigin({200, 200}); });
  f.Hover(20, 20);
  ASSERT_EQ(f.dm->GetStateMachine().GetHotZone(), f.a);
  f.host.invalidated.clear();
  f.undo().Undo();
  EXPECT_EQ(f.dm->GetStateMachine().GetHotZone(), nullptr);
  EXPECT_FALSE(f.host.invalidated.empty());
}

TEST(RelationStates, ADragFromOneDrawingToAnotherPostsTheRelationOnce) {
  GestureFixture f;
  // The controller says yes to the question whether a drawing is a topic. Without this answer a
  // press does not start a relation, as the end of the next test shows.
  f.controller.answers[Msg::kIsTopic] = 1;
  CSXDStateManager& sm = f.dm->GetStateMachine();
  sm.SetState(kSXDStatePrepareRelation);
  EXPECT_EQ(sm.GetState()->GetCursor(), SXDFourCC('r', 'e', 'l', 'n'));
  f.Move(20, 20);
  f.Move(30, 25);
  f.Move(45, 35);
  // One question per drawing the pointer reaches, not per move.
  EXPECT_EQ(std::count(f.controller.asked.begin(), f.controller.asked.end(), Msg::kIsTopic), 1);
  EXPECT_TRUE(f.a->IsHover());
  // A press on an accepted source turns preparing into processing; from here on the pointer looks
  // for the destination.
  f.Down(30, 25);
  EXPECT_EQ(sm.GetStateId(), kSXDStateProcessRelation);
  f.Move(80, 20);
  f.Move(110, 20);
  EXPECT_TRUE(f.b->IsHover());
  // The rubber line starts at the centre of the source, not at the press point.
  RecordingGraphics g;
  sm.GetState()->DrawFeedback(&g);
  ASSERT_EQ(g.Named("AddLine").size(), 1u);
  EXPECT_EQ(g.Named("AddLine")[0].args, (std::vector<double>{30, 25, 110, 20}));
  ASSERT_EQ(g.pens.size(), 1u);
  EXPECT_EQ(g.pens[0].width, 2.0);
  f.Up(110, 20);
  auto* added = f.controller.Last<CSXDDrawKernelEventAddRelation>();
  ASSERT_NE(added, nullptr);
  // The event holds interface pointers, so the drawings are converted to the same type before the
  // addresses are compared.
  EXPECT_EQ(added->source, static_cast<ISXDDrawing*>(f.a));
  EXPECT_EQ(added->destination, static_cast<ISXDDrawing*>(f.b));
  EXPECT_EQ(added->one, 1);
  EXPECT_EQ(added->zero, 0);
  // Both ends were highlighted during the gesture, and the release has to clear both marks.
  EXPECT_FALSE(f.a->IsHover());
  EXPECT_FALSE(f.b->IsHover());
  EXPECT_EQ(sm.GetStateId(), kSXDStateNothing);
}

TEST(RelationStates, NothingIsPostedOntoTheSourceOrEmptySpaceAndARefusedPressWaits) {
  struct Case {
    const char* what;
    SXPointD release;
  };
  // The first release point is still within the source, the second beyond all drawings. Either way
  // the gesture ends without an event.
  for (const Case& c : {Case{"onto its own source", {40, 30}}, Case{"onto nothing", {300, 250}}}) {
    SCOPED_TRACE(c.what);
    GestureFixture f;
    f.controller.answers[Msg::kIsTopic] = 1;
    f.dm->GetStateMachine().SetState(kSXDStatePrepareRelation);
    f.Move(20, 20);
    f.Down(20, 20);
    f.Move(c.release.x, c.release.y);
    f.Up(c.release.x, c.release.y);
    EXPECT_EQ(f.controller.Count(kSXDEventAddRelation), 0);
    EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateNothing);
  }
  // This fixture gives no answer to the topic question, so the press is refused. The state goes on
  // preparing and the drawing is left without a highlight.
  GestureFixture f;
  f.dm->GetStateMachine().SetState(kSXDStatePrepareRelation);
  f.Move(20, 20);
  f.Down(20, 20);
  EXPECT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStatePrepareRelation);
  EXPECT_FALSE(f.a->IsHover());
}

TEST(RelationStates, ADeletedSourceEndsTheGesture) {
  GestureFixture f;
  f.controller.answers[Msg::kIsTopic] = 1;
  CSXDStateManager& sm = f.dm->GetStateMachine();
  sm.SetState(kSXDStatePrepareRelation);
  f.Move(20, 20);
  f.Down(20, 20);
  f.Move(110, 20);
  ASSERT_EQ(sm.GetStateId(), kSXDStateProcessRelation);
  // Deleted in mid-gesture while the state still refers to it as the source. The next move
  // notices, returns to the idle state and takes the highlight off the destination.
  f.Step([&] { f.a->Delete(); });
  f.Move(115, 20);
  EXPECT_EQ(sm.GetStateId(), kSXDStateNothing);
  EXPECT_FALSE(f.b->IsHover());
  // The late release finds no gesture to finish and must not post a relation from the deleted
  // drawing.
  f.Up(115, 20);
  EXPECT_EQ(f.controller.Count(kSXDEventAddRelation), 0);
}

// Paints the drawings by origin and marks the hooks, to read the order of a paint.
class OrderRecorder : public RecordingGraphics {
 public:
  std::vector<std::string> story;
  // Painting a drawing translates to its origin, so the offset serves as its name in the story,
  // cut to whole numbers: (30, 30) becomes "30,30".
  void Translate(double dx, double dy) override {
    story.push_back(std::to_string(static_cast<int>(dx)) + "," +
                    std::to_string(static_cast<int>(dy)));
  }
};

// One object acts as background listener, tool feedback and view service. All three write into the
// recorder's story, which is what makes their order relative to the drawings visible.
struct Marks : ISXDBackgroundDrawListener, ISXDToolFeedback, ideora::test::QuietViewService {
  // Not owned, and to be set before the first paint, since the hooks use it without a check.
  OrderRecorder* g = nullptr;
  void DrawBackground(ITKGraphics*, const SXRectD&, const SXRectD&) override {
    g->story.push_back("background");
  }
  void DrawFeedback(ITKGraphics*) override { g->story.push_back("feedback"); }
  uint32_t GetSystemColor(int32_t) override { return 0xFFFFFFFFu; }
  void DrawFrame(ITKGraphics*, const SXRectD&, const TK_PEN*, const CTKBrush*) override {
    g->story.push_back("band");
  }
};

using ServiceHost = ideora::test::ServiceHostOf<ideora::test::CursorHost>;

TEST(DragPaint, PaintsBackgroundLayersPreviewCopiesBandThenFeedback) {
  GestureFixture f;
  OrderRecorder g;
  Marks marks;
  marks.g = &g;
  ServiceHost host;
  host.service = &marks;
  f.dm->SetPlatformController(&host);
  f.dm->SetBackgroundListener(&marks);
  f.dm->SetToolFeedback(&marks);
  f.Hover(20, 20);
  f.Down(20, 20);
  // The move of (20, 20) puts the copy of the drawing at (10, 10) at (30, 30). The original is
  // still painted in its old place, and the copy follows after the three real drawings.
  f.Move(40, 40);
  f.dm->SetRubberBand({5, 5, 20, 20});
  f.dm->Draw(&g, SXRectD(0, 0, 400, 300));
  EXPECT_EQ(g.story, (std::vector<std::string>{"background", "10,10", "100,10", "10,100", "30,30",
                                               "band", "feedback"}));
  f.dm->SetRubberBand(SXRectD());
  f.Up(40, 40);
  // This host is declared after the fixture and is destroyed before it, so the manager gets the
  // fixture's own host back first.
  f.dm->SetPlatformController(&f.host);
}

}  // namespace

// Each move of a drag repaints at once where the copy was and where it is now: the preview
// follows the pointer with no trail left behind, although the real drawings wait for the drop.
TEST(DragPreview, EachMoveRepaintsTheCopysOldAndNewPlaceAtOnce) {
  GestureFixture f;
  f.Hover(20, 20);
  f.Down(20, 20);
  f.Move(30, 30);
  ASSERT_EQ(f.dm->GetStateMachine().GetStateId(), kSXDStateWYSIWYG);
  CSXDWYSIWYGManager* preview = f.dm->GetWysiwygManager();
  ASSERT_EQ(preview->GetCount(), 1);
  // A single invalidated rectangle must contain the whole of r, with equal edges allowed. Several
  // that cover it just between them do not count, which keeps the check simple and strict.
  auto covered = [&](const SXRectD& r) {
    for (const SXRectD& i : f.host.invalidated)
      if (i.left <= r.left && i.top <= r.top && i.right >= r.right && i.bottom >= r.bottom)
        return true;
    return false;
  };
  auto boundsOf = [](CSXDDrawing* d) {
    const SXPointD o = d->GetOrigin();
    const SXPointD s = d->GetSize();
    return SXRectD(o.x, o.y, o.x + s.x, o.y + s.y);
  };
  // Long jumps, where the old and new places lie apart, and one short step of 10 down, where they
  // overlap.
  const SXPointD steps[] = {{60, 90}, {150, 200}, {150, 210}, {40, 20}};
  for (const SXPointD& p : steps) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    // Read before the move, because the move changes the copy itself and the old place could not
    // be asked for afterwards.
    const SXRectD was = boundsOf(preview->GetAt(0));
    // Emptied before each move, so a repaint left from an earlier step cannot count for this one.
    f.host.invalidated.clear();
    f.Move(p.x, p.y);
    const SXRectD now = boundsOf(preview->GetAt(0));
    // The copy keeps the pointer's offset inside it (pressed at 20,20 on a drawing at 10,10).
    EXPECT_DOUBLE_EQ(now.left, p.x - 10);
    EXPECT_DOUBLE_EQ(now.top, p.y - 10);
    EXPECT_TRUE(covered(was));
    EXPECT_TRUE(covered(now));
    // The real drawing stays until the drop.
    EXPECT_EQ(f.a->GetOrigin().x, 10);
  }
  f.Up(40, 20);
  // The drop applies the whole way from the press: 40 - 20 = 20, added to the old left edge at 10.
  EXPECT_EQ(f.a->GetOrigin().x, 30);
  EXPECT_EQ(f.dm->GetUpdateDepth(), 0);
}
