// The selection: its list and the drawings' flags in step, the rules of the mouse tools, undo,
// and files.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/selection/CSXDSelectionManager.h"
#include "tests/drawing/DrawingTestSupport.h"

namespace {

using ideora::test::DrawKernelFixture;

// Three 20 x 20 drawings stand in a row with gaps of 20, so a band can take one without its
// neighbours. They are made in the order a, b, c, which is the order SelectAll is later expected
// to give. The history is cleared last, so an Undo in a test reaches only that test's own steps
// and can't take the drawings away.
struct SelectionFixture : DrawKernelFixture {
  SelectionFixture() {
    // The cast gives null if the draw manager's selection is of another class. The first test
    // asserts on this; the others use the pointer directly.
    selection = dynamic_cast<CSXDSelectionManager*>(dm->GetSelection());
    a = NewDrawing(10, 10, 20, 20);
    b = NewDrawing(50, 10, 20, 20);
    c = NewDrawing(90, 10, 20, 20);
    undo().ClearHistory();
  }
  std::vector<CSXDDrawing*> List() const { return selection->GetSelected(); }
  // The invariant: listed exactly when flagged.
  void ExpectInStep() const {
    for (CSXDDrawing* d : std::vector<CSXDDrawing*>{a, b, c}) {
      EXPECT_EQ(d->IsSelected(), selection->IndexOf(d) >= 0) << d->GetId();
    }
  }
  CSXDSelectionManager* selection = nullptr;
  CSXDDrawing* a = nullptr;
  CSXDDrawing* b = nullptr;
  CSXDDrawing* c = nullptr;
};

TEST(SelectionManager, KeepsOneEntryPerDrawingInSelectionOrderWithFlagsInStep) {
  SelectionFixture f;
  ASSERT_NE(f.selection, nullptr);
  EXPECT_EQ(f.selection->GetOwner(), f.dm);
  f.selection->Add(f.b);
  f.selection->Add(f.a);
  // The second Add of b neither duplicates it nor moves it: the list stays b, a, and b stays
  // primary as the first entry.
  f.selection->Add(f.b);
  f.selection->Add(nullptr);
  EXPECT_EQ(f.List(), (std::vector<CSXDDrawing*>{f.b, f.a}));
  EXPECT_EQ(f.selection->GetPrimary(), f.b);
  EXPECT_EQ(f.selection->GetAt(f.selection->GetCount()), nullptr);
  f.ExpectInStep();
  EXPECT_FALSE(f.selection->Remove(f.c));
  EXPECT_FALSE(f.selection->Remove(nullptr));
  EXPECT_EQ(f.selection->GetCount(), 2);
  EXPECT_TRUE(f.selection->Remove(f.b));
  EXPECT_EQ(f.List(), (std::vector<CSXDDrawing*>{f.a}));
  f.ExpectInStep();
  // The draw manager's operations go through it.
  f.dm->SelectAll();
  EXPECT_EQ(f.List(), (std::vector<CSXDDrawing*>{f.a, f.b, f.c}));
  EXPECT_TRUE(f.dm->Deselect(f.b));
  EXPECT_TRUE(f.dm->DeselectAll());
  EXPECT_TRUE(f.selection->IsEmpty());
  f.ExpectInStep();
  // Selecting repaints the drawing.
  f.host.invalidated.clear();
  f.dm->Select(f.c);
  EXPECT_FALSE(f.host.invalidated.empty());
}

TEST(SelectionManager, PressRulesSelectToggleAndMakePrimary) {
  constexpr int32_t kShift = 1, kCtrl = 2, kAlt = 4;
  // The rows share one selection, so each starts from the list the row before it left. Reordering
  // or removing a row breaks those after it. For example, {1, 2, 0} with a plain press on 2
  // becomes {2, 1, 0}: the pressed drawing moves to the front and the others keep their order.
  struct Step {
    const char* what;
    int which;  // 0 a, 1 b, 2 c
    int32_t modifiers;
    bool changed;
    std::vector<int> after;
  };
  const Step steps[] = {
      {"plain press selects alone", 0, 0, true, {0}},
      {"plain press on another replaces", 1, 0, true, {1}},
      {"Shift adds", 2, kShift, true, {1, 2}},
      {"Ctrl adds", 0, kCtrl, true, {1, 2, 0}},
      {"re-press makes primary", 2, 0, true, {2, 1, 0}},
      {"re-press on the primary changes nothing", 2, kAlt, false, {2, 1, 0}},
      {"Ctrl toggles off", 1, kCtrl, true, {2, 0}},
      {"Shift toggles off", 2, kShift, true, {0}},
  };
  SelectionFixture f;
  CSXDDrawing* d[] = {f.a, f.b, f.c};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(f.selection->ApplyPress(d[s.which], s.modifiers), s.changed);
    std::vector<CSXDDrawing*> expected;
    for (int i : s.after) expected.push_back(d[i]);
    EXPECT_EQ(f.List(), expected);
    f.ExpectInStep();
  }
}

TEST(SelectionManager, BandSelectsDrawingsNeverHandlesAndAddsWithCtrl) {
  SelectionFixture f;
  f.a->ShowHandles(0xFF);
  // c is selected beforehand and lies outside the first band, so a band without the add flag has
  // to drop it.
  f.selection->Add(f.c);
  // The band over a and its handles: only the drawing itself is taken.
  SXDZoneList touched;
  f.dm->CollectInRect(touched, SXRectD(0, 0, 40, 40));
  ASSERT_GT(touched.size(), 1u);
  EXPECT_TRUE(f.selection->ApplyBand(touched, false));
  EXPECT_EQ(f.List(), (std::vector<CSXDDrawing*>{f.a}));
  touched.clear();
  // This band spans x 45 to 75 and so covers only b, at 50 to 70. Adding puts it after a.
  f.dm->CollectInRect(touched, SXRectD(45, 0, 75, 40));
  EXPECT_TRUE(f.selection->ApplyBand(touched, true));
  EXPECT_EQ(f.List(), (std::vector<CSXDDrawing*>{f.a, f.b}));
  // The same zones again add nothing, so the result is false, meaning no change.
  EXPECT_FALSE(f.selection->ApplyBand(touched, true));
  f.ExpectInStep();
}

TEST(SelectionManager, ClearDropsDeletedDrawingsAndLeavesTheirFlag) {
  SelectionFixture f;
  // Deleting a selected drawing takes it out of the selection.
  f.selection->Add(f.a);
  f.selection->Add(f.b);
  f.Step([&] { f.dm->DeleteDrawing(f.b); });
  ASSERT_TRUE(f.b->IsDeleted());
  EXPECT_EQ(f.List(), (std::vector<CSXDDrawing*>{f.a}));
  EXPECT_FALSE(f.b->IsSelected());
  // One listed while deleted is dropped by Clear with its flag as it was.
  f.selection->Add(f.b);
  ASSERT_EQ(f.selection->GetCount(), 2);
  f.selection->Clear();
  EXPECT_TRUE(f.selection->IsEmpty());
  EXPECT_FALSE(f.a->IsSelected());
  EXPECT_TRUE(f.b->IsSelected());
}

TEST(SelectionManager, UndoOfDrawingChangesOrOfTheSelectionEmptiesIt) {
  SelectionFixture f;
  // A move of selected drawings, undone.
  f.Step([&] {
    // Selecting is a step of its own, so the Undo below takes back only the move. The selection is
    // emptied all the same, although the undone step didn't touch it.
    f.selection->Add(f.a);
    f.selection->Add(f.b);
  });
  f.Step([&] { f.a->SetOrigin({200, 200}); });
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_TRUE(f.selection->IsEmpty());
  f.ExpectInStep();
  // Redo too.
  f.selection->Add(f.c);
  ASSERT_TRUE(f.undo().Redo());
  EXPECT_TRUE(f.selection->IsEmpty());
  f.ExpectInStep();
  // A step that changed the selection alone brings back an older list: no flag may stay behind.
  f.Step([&] { f.selection->Add(f.c); });
  ASSERT_TRUE(f.undo().Undo());
  f.ExpectInStep();
  EXPECT_FALSE(f.c->IsSelected());
}

TEST(SelectionManager, IsNeverStoredAndALoadedPageHasNoSelection) {
  SelectionFixture f;
  // Stored before anything is selected, as the reference: equal bytes afterwards show that neither
  // the list nor the flags are written.
  const std::vector<uint8_t> without = ideora::test::StoreKernel(*f.kernel);
  f.dm->SelectAll();
  const std::vector<uint8_t> with = ideora::test::StoreKernel(*f.kernel);
  EXPECT_EQ(with, without);
  DrawKernelFixture g;
  ASSERT_TRUE(ideora::test::LoadKernel(*g.kernel, with));
  auto* loaded = dynamic_cast<CSXDSelectionManager*>(g.dm->GetSelection());
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEmpty());
  // Guards the next line, which needs a drawing at index 0.
  ASSERT_GT(g.dm->GetCount(), 0);
  EXPECT_FALSE(g.dm->GetAt(0)->IsSelected());
}

}  // namespace
