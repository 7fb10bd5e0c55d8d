/*
 * Drives the note, symbol, clip art and page-list panes through their controllers and checks what
 * reaches the map. The first three tests share a fixture with one page, a central topic and the
 * subtopics A and B. They hand a selection to a controller, read what it loaded from Data(), call
 * a writing method and then look at the topics and the undo count. A selection has to be handed
 * over again after the map changes, because the controller loads its values at that moment. The
 * last test needs no document and covers the redraw callback and the lookup through the dialog
 * factory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/panes/CLMPaneDlgControllers.h"
#include "document/symbols/CLMQSymbolLibrary.h"
#include "framework/app/CSXAppProperty.h"
#include "framework/app/CSXPreferencesArch.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

// A failed ASSERT in SetUp keeps the test body from running, so the tests use page and c without
// checking them again. The history is cleared last, which makes Steps() count only what the test
// itself does.
class PaneControllersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    ASSERT_NE(c, nullptr);
    central = m.Central(page);
    a = m.AddTopic(central, u"A");
    b = m.AddTopic(central, u"B");
    m.Undo().ClearHistory();
  }
  static ILPTask* Task(ILMBranchPos* p) { return p->GetBranch()->GetTask(); }
  // Sets the view's own selection in the draw manager. The pane controllers get theirs separately
  // through SetSelection, so a test that needs both has to keep the two in step.
  void Select(std::initializer_list<ILMBranchPos*> topics) {
    c->GetDrawManager()->DeselectAll();
    for (ILMBranchPos* t : topics)
      c->GetDrawManager()->Select(dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(t)));
  }
  std::vector<int32_t> Symbols(ILMBranchPos* p) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < p->GetBranch()->GetQuickSymbolCount(); ++i)
      out.push_back(p->GetBranch()->GetQuickSymbol(i));
    return out;
  }
  int32_t Steps() { return m.Undo().GetUndoCount(); }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* b = nullptr;
};

TEST_F(PaneControllersTest, TheNotePaneWritesTheSameNoteToEverySelectedTopic) {
  m.Command([&] {
    Task(a)->SetNote(u"first");
    Task(b)->SetNote(u"second");
  });
  CLMTextNoteDlgController notes;
  notes.InitData();
  notes.SetSelection(c, {a, b});
  EXPECT_TRUE(notes.Data()->IsValid());
  // With differing notes the pane shows the first topic's note and marks the value as mixed.
  EXPECT_EQ(notes.Data()->note.GetValue(), u"first");
  EXPECT_TRUE(notes.Data()->note.IsMixed());
  EXPECT_EQ(Steps(), 1);  // loading wrote nothing

  notes.WriteNote(u"both");
  EXPECT_EQ(Task(a)->GetNote(), u"both");
  EXPECT_EQ(Task(b)->GetNote(), u"both");
  // Two topics were written, yet the count rises by one: the whole write is a single undo step.
  EXPECT_EQ(Steps(), 2);
  // The first topic's own note written again still reaches a topic whose note differs.
  m.Command([&] { Task(b)->SetNote(u"other"); });
  notes.SetSelection(c, {a, b});
  notes.WriteNote(u"both");
  EXPECT_EQ(Task(b)->GetNote(), u"both");

  notes.SetSelection(c, {});
  EXPECT_FALSE(notes.Data()->IsValid());
  // With nothing selected the write is dropped, so both topics keep their notes.
  notes.WriteNote(u"nowhere");
  EXPECT_EQ(Task(a)->GetNote(), u"both");
}

TEST_F(PaneControllersTest, PickingASymbolAddsItToTopicsWithoutItThenTakesItOffAll) {
  CLMQSymbolLibrary library;
  CLMIconViewDlgController icons;
  icons.SetLibrary(&library);
  icons.InitData();
  icons.Reload();
  EXPECT_EQ(icons.Data()->names.size(), size_t{CLMQSymbolLibrary::kSymbolCount});
  m.Command([&] {
    a->GetBranch()->AddQuickSymbol(12, -1);
    // An index of -1 appends, so b holds 30 and then 12 while a holds only 12.
    b->GetBranch()->AddQuickSymbol(30, -1);
    b->GetBranch()->AddQuickSymbol(12, -1);
  });
  Select({a, b});
  icons.SetSelection({a, b}, m.doc.get(), c);
  // Every symbol of the selection once, in the order met.
  EXPECT_EQ(icons.Data()->symbols, (std::vector<int32_t>{12, 30}));
  EXPECT_TRUE(icons.Data()->hasSelection);

  const int32_t before = Steps();
  // Only a lacks 30, so it is appended there and b stays as it was, order included. On the second
  // call both topics have 30, which turns the same call into a removal from both.
  icons.ToggleSymbolOnSelection(30);
  EXPECT_EQ(Steps(), before + 1);
  EXPECT_EQ(Symbols(a), (std::vector<int32_t>{12, 30}));
  EXPECT_EQ(Symbols(b), (std::vector<int32_t>{30, 12}));
  icons.ToggleSymbolOnSelection(30);
  EXPECT_EQ(Steps(), before + 2);
  EXPECT_EQ(Symbols(a), (std::vector<int32_t>{12}));
  EXPECT_EQ(Symbols(b), (std::vector<int32_t>{12}));
  // Without a document a pick is an empty selection.
  icons.SetSelection({}, nullptr, nullptr);
  icons.ToggleSymbolOnSelection(30);
  EXPECT_FALSE(icons.Data()->hasSelection);
  EXPECT_EQ(Steps(), before + 2);
}

TEST_F(PaneControllersTest, AddToTopicChangesOnlyTopicsAndTheCollectionIsKept) {
  // A settings group of its own: nothing stored before.
  SetAppInfo(1, u"Ideora Pane Controllers Test");
  {
    // The inner block ends this controller's life before the next one is created, so the 4 found
    // below comes from the stored settings and not from this object.
    CLMClipartViewDlgController clipart;
    clipart.InitData();
    // Nothing stored yet: collection 0.
    EXPECT_EQ(clipart.StoredCollection(), -1);
    EXPECT_EQ(clipart.Data()->collection.GetValue(), 0);
    Select({a, b});
    clipart.SetSelection(c, {a, b});
    EXPECT_TRUE(clipart.HasTopicSelected());
    // -1 stands for no picture, as neither topic has one yet.
    EXPECT_EQ(clipart.Data()->picture.GetValue(), -1);
    const int32_t before = Steps();
    clipart.ApplyToSelection(3);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(a->GetBranch()->GetPictureId(), 3);
    EXPECT_EQ(b->GetBranch()->GetPictureId(), 3);
    clipart.SetSelection(c, {a});
    EXPECT_EQ(clipart.Data()->picture.GetValue(), 3);
    // A picture goes onto the map by itself only while no topic is selected.
    EXPECT_FALSE(clipart.InsertAsPicture(nullptr));
    clipart.Data()->collection.SetValue(4);
  }
  CLMClipartViewDlgController next;
  next.InitData();
  EXPECT_EQ(next.StoredCollection(), 4);
  EXPECT_EQ(next.Data()->collection.GetValue(), 4);
  // The application info outlives this test, so the name is set again for tests that run later in
  // the same process.
  SetAppInfo(1, u"Quorvane Ideora 5");
}

TEST(PageViewController, RedrawReachesTheAttachedListOnly) {
  CLMPageViewDlgController pages;
  pages.InitData();
  EXPECT_FALSE(pages.GetData()->IsValid());
  // Without a callback the request does nothing, so the page list may be asked to redraw before a
  // pane is attached.
  pages.RedrawPages();  // nothing attached
  int redraws = 0;
  pages.SetRedraw([&] { ++redraws; });
  pages.RedrawPages();
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(pages.RunModal(), 1);
  // The map reaches it under the page-list key as the page list.
  CSXDialogFactory::Instance().Register(lmdlg::kPageView, &pages);
  auto* list =
      CSXDialogFactory::Instance().GetControllerAs<ILMPageListDialogController>(lmdlg::kPageView);
  // The lookup by key and interface must return the registered object itself; the redraw below
  // then runs the same callback and raises the count to 2.
  ASSERT_EQ(list, &pages);
  list->RedrawPages();
  EXPECT_EQ(redraws, 2);
  // Takes the local controller out of the factory, which would otherwise keep its address after
  // the test returns.
  CSXDialogFactory::Instance().Register(lmdlg::kPageView, nullptr);
}

}  // namespace
}  // namespace ideora::test
