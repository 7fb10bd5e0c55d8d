// An opened outline's nodes and rows keep a small record instead of their snapshots until first
// written: reads answer as in an outline whose load made every snapshot and wake nothing, and
// whatever the user does stores and undoes the same bytes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "tests/outline/page/OutlineTestSupport.h"

namespace ideora::test {
namespace {

std::vector<uint8_t> Store(CSXGridKernel& kernel) {
  CSXMemoryFile file(1024, 4096);
  CSXArch ar(file, false);
  EXPECT_TRUE(kernel.Serialize(ar));
  return {static_cast<const uint8_t*>(file.GetBuffer()),
          static_cast<const uint8_t*>(file.GetBuffer()) + ar.GetPosition()};
}

std::vector<uint8_t> StoreOne(CSXGridObjectBase& object) {
  CSXMemoryFile file(256, 1024);
  CSXArch ar(file, false);
  object.Serialize(ar);
  return {static_cast<const uint8_t*>(file.GetBuffer()),
          static_cast<const uint8_t*>(file.GetBuffer()) + ar.GetPosition()};
}

// Root -> A (A1 -> A11, A2), B (tall, folded, with B1), C.
std::vector<uint8_t> StoredOutline() {
  OutlineFixture source;
  SXGridUpdateScope batch(*source.grid);
  CSXGridControlNode* a = source.Add(source.Root(), u"A");
  CSXGridControlNode* b = source.Add(source.Root(), u"B");
  source.Add(source.Root(), u"C");
  CSXGridControlNode* a1 = source.Add(a, u"A1");
  source.Add(a, u"A2");
  source.Add(a1, u"A11");
  source.Add(b, u"B1");
  source.RowOf(b)->SetHeight(44.0);
  source.grid->SetExpanded(b, false);
  return Store(*source.kernel);
}

// One outline loaded as an open does (the load starts the history), or as a step.
struct Opened {
  Opened(const std::vector<uint8_t>& bytes, bool open) {
    LMInstallOutline();
    kernel = std::make_unique<CLMGridKernel>();
    kernel->InitializeKernel();
    kernel->SetLoadStartsHistory(open);
    std::vector<uint8_t> copy = bytes;
    CSXArch ar(copy.data(), copy.size(), true);
    EXPECT_TRUE(kernel->Serialize(ar));
    kernel->SetLoadStartsHistory(false);
    kernel->GetUndoManager()->ClearHistory();
    grid = kernel->GetGridControl();
  }
  CSXGridControlNode* Root() { return grid->GetRoot(); }
  CSXGridControlRow* RowOf(CSXGridControlNode* node) {
    return node->CSXGridControlRowContainer::GetRow();
  }
  // Every node under the root, parents first.
  std::vector<CSXGridControlNode*> Nodes() {
    std::vector<CSXGridControlNode*> out;
    std::function<void(CSXGridControlNode*)> walk = [&](CSXGridControlNode* n) {
      for (int32_t i = 0; i < n->GetChildCount(); ++i) {
        out.push_back(n->GetChild(i));
        walk(n->GetChild(i));
      }
    };
    walk(Root());
    return out;
  }
  CSXGridControlNode* Named(const SXString& text) {
    for (CSXGridControlNode* n : Nodes())
      if (RowOf(n)->GetCellText(0) == text) return n;
    return nullptr;
  }
  // The tree's nodes and their rows at rest.
  size_t Resting() {
    size_t count = Root()->IsResting() ? 1 : 0;
    for (CSXGridControlNode* n : Nodes()) count += (n->IsResting() ? 1 : 0) + RowOf(n)->IsResting();
    return count;
  }

  std::unique_ptr<CLMGridKernel> kernel;
  CLMGridControl* grid = nullptr;
};

// What reads give of every node and row, without making a cell.
std::vector<std::string> Reads(Opened& o) {
  std::vector<std::string> out;
  for (CSXGridControlNode* n : o.Nodes()) {
    CSXGridControlRow* row = o.RowOf(n);
    std::string line = SXToUtf8(row->GetCellText(0));
    line += " parent " + std::to_string(n->GetParentId());
    line += n->GetParent() ? " (made)" : "";
    line += " children " + std::to_string(n->GetChildCount());
    line += " at " + std::to_string(n->GetIndexInParent());
    line += " depth " + std::to_string(n->GetDepth());
    line += " owner " + std::to_string(n->GetOwnerId()) + "/" + std::to_string(row->GetOwnerId());
    line += " height " + std::to_string(row->GetHeight());
    line += " limits " + std::to_string(row->GetMinHeight()) + "," +
            std::to_string(row->GetMaxHeight());
    line += " cells " + std::to_string(row->GetCellCount());
    line += row->GetStyle() ? " styled" : "";
    line += row->IsResizable() ? " resizable" : "";
    line += row->GetContainer() == n ? "" : " unlinked";
    out.push_back(line);
  }
  for (int32_t i = 1; i < o.grid->GetVisibleRowCount(); ++i)
    out.push_back("shown " + SXToUtf8(o.grid->GetVisibleRow(i)->GetCellText(0)));
  return out;
}

TEST(GridRestingRows, AnOpenedOutlineReadsAndStoresAsALoadedOneWithoutWaking) {
  const std::vector<uint8_t> stored = StoredOutline();
  Opened opened(stored, true);
  Opened loaded(stored, false);
  const size_t all = 1 + 2 * opened.Nodes().size();
  EXPECT_EQ(opened.Resting(), all);
  EXPECT_EQ(loaded.Resting(), 0u);
  EXPECT_EQ(Reads(opened), Reads(loaded));
  EXPECT_EQ(Store(*opened.kernel), stored);
  // Each record as the loaded one writes it.
  std::vector<CSXGridControlNode*> nodes = opened.Nodes();
  std::vector<CSXGridControlNode*> twins = loaded.Nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(StoreOne(*nodes[i]), StoreOne(*twins[i]));
    EXPECT_EQ(StoreOne(*opened.RowOf(nodes[i])), StoreOne(*loaded.RowOf(twins[i])));
  }
  // The rows that hold the same values share them at rest as their snapshots did.
  CSXGridControlRow* a = opened.RowOf(opened.Named(u"A"));
  EXPECT_TRUE(a->SharesFieldsWith(*opened.RowOf(opened.Named(u"C"))));
  EXPECT_FALSE(a->SharesFieldsWith(*opened.RowOf(opened.Named(u"B"))));
  EXPECT_EQ(opened.Resting(), all);
  EXPECT_FALSE(opened.kernel->GetUndoManager()->CanUndo());
}

// One user step, done alike to both outlines. Folding is a view state, which no undo step
// records.
struct Step {
  const char* name;
  std::function<void(Opened&)> apply;
  bool undone = true;
};

const Step kSteps[] = {
    {"a topic renamed",
     [](Opened& o) {
       SXGridUpdateScope step(*o.grid);
       o.RowOf(o.Named(u"A2"))->GetCell(0)->SetText(u"renamed");
     }},
    {"a row made taller",
     [](Opened& o) {
       SXGridUpdateScope step(*o.grid);
       o.RowOf(o.Named(u"C"))->SetHeight(30.0);
     }},
    {"a branch folded and another unfolded",
     [](Opened& o) {
       SXGridUpdateScope step(*o.grid);
       o.grid->SetExpanded(o.Named(u"A1"), false);
       o.grid->SetExpanded(o.Named(u"B"), true);
     },
     false},
    {"a branch moved under another",
     [](Opened& o) {
       SXGridUpdateScope step(*o.grid);
       o.grid->MoveNode(o.Named(u"A1"), o.Named(u"C"), 0);
     }},
    {"a topic moved among its siblings",
     [](Opened& o) {
       SXGridUpdateScope step(*o.grid);
       o.grid->MoveNode(o.Named(u"C"), o.Root(), 0);
     }},
    {"a branch deleted",
     [](Opened& o) {
       SXGridUpdateScope step(*o.grid);
       CSXGridControlNode* a = o.Named(u"A");
       a->RemoveAllChildren();
       o.grid->RemoveChild(o.Root(), a->GetIndexInParent());
     }},
    {"a topic added under a leaf",
     [](Opened& o) {
       SXGridUpdateScope step(*o.grid);
       CSXGridControlNode* node = o.grid->InsertChild(o.Named(u"A11"), -1);
       o.RowOf(node)->GetCell(0)->SetText(u"new");
     }},
    {"a row given its own style",
     [](Opened& o) {
       SXGridUpdateScope step(*o.grid);
       o.RowOf(o.Named(u"B1"))->MakeOwnStyle();
     }},
};

class GridRestingRowSteps : public ::testing::TestWithParam<Step> {};

TEST_P(GridRestingRowSteps, StoreUndoAndRedoAsALoadedOutline) {
  const std::vector<uint8_t> stored = StoredOutline();
  Opened opened(stored, true);
  Opened loaded(stored, false);
  GetParam().apply(opened);
  GetParam().apply(loaded);
  const std::vector<uint8_t> changed = Store(*loaded.kernel);
  ASSERT_NE(changed, stored);
  EXPECT_EQ(Store(*opened.kernel), changed);
  EXPECT_EQ(Reads(opened), Reads(loaded));
  // Only what the step wrote woke.
  EXPECT_GT(opened.Resting(), 0u);

  CSXStateUndoManager& undo = *opened.kernel->GetUndoManager();
  CSXStateUndoManager& loadedUndo = *loaded.kernel->GetUndoManager();
  ASSERT_EQ(undo.CanUndo(), GetParam().undone);
  if (GetParam().undone) {
    undo.Undo();
    loadedUndo.Undo();
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_EQ(Store(*opened.kernel), stored);
    EXPECT_EQ(Reads(opened), Reads(loaded));
    undo.Redo();
    loadedUndo.Redo();
    EXPECT_EQ(Store(*opened.kernel), changed);
    EXPECT_EQ(Reads(opened), Reads(loaded));
    undo.Undo();
    EXPECT_EQ(Store(*opened.kernel), stored);
  }

  // What is stored opens at rest again and stores the same.
  Opened again(changed, true);
  EXPECT_GT(again.Resting(), 0u);
  EXPECT_EQ(Store(*again.kernel), changed);
}

INSTANTIATE_TEST_SUITE_P(Steps, GridRestingRowSteps, ::testing::ValuesIn(kSteps),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// A node at rest keeps its children by their ids: a child deleted, brought back by undo,
// deleted again by redo, destroyed with the history that held it, or closed with the outline
// is seen as an outline loaded with every snapshot sees it, and nothing reaches it once gone.
// A cell's text compared where it is kept answers as reading it does, for cells at rest and made
// ones, wide texts, columns without a cell and texts that differ in length or in their last
// character; comparing wakes nothing.
TEST(GridRestingRows, ComparingACellsTextAnswersAsReadingIt) {
  using E = CSXGridControlRow::ECellText;
  const std::vector<uint8_t> bytes = StoredOutline();
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "opened" : "loaded as a step");
    Opened o(bytes, open);
    {
      SXGridUpdateScope batch(*o.grid);
      o.RowOf(o.Named(u"B1"))->SetCellText(0, u"B1 \u4e2d");
    }
    const size_t resting = o.Resting();
    for (CSXGridControlNode* n : o.Nodes()) {
      CSXGridControlRow* row = o.RowOf(n);
      for (int32_t column = -1; column <= row->GetCellCount(); ++column) {
        const SXString text = row->GetCellText(column);
        const bool has = row->HasCell(column);
        SXString last = text.empty() ? SXString(u"x") : text;
        last.back() = last.back() == u'x' ? u'y' : u'x';
        const SXString others[] = {text + u"x", last, text + u"\u4e2d", SXString()};
        EXPECT_EQ(row->CompareCellText(column, text), has ? E::kSame : E::kNoCell) << column;
        for (const SXString& other : others) {
          const E expected = !has ? E::kNoCell : other == text ? E::kSame : E::kOther;
          EXPECT_EQ(row->CompareCellText(column, other), expected)
              << SXToUtf8(text) << " column " << column << " against " << SXToUtf8(other);
        }
      }
    }
    EXPECT_EQ(o.Resting(), resting);
  }
}

TEST(GridRestingRows, AChildGoesAndComesBackUnderAParentAtRest) {
  const std::vector<uint8_t> stored = StoredOutline();
  enum class End { kUndoRedo, kForgotten, kClosed };
  for (End end : {End::kUndoRedo, End::kForgotten, End::kClosed}) {
    SCOPED_TRACE(static_cast<int>(end));
    Opened opened(stored, true);
    Opened loaded(stored, false);
    CSXGridControlNode* a = opened.Named(u"A");
    CSXGridControlNode* a2 = opened.Named(u"A2");
    ASSERT_TRUE(a->IsResting());
    ASSERT_TRUE(a2->IsResting());
    EXPECT_EQ(a->GetChild(1), a2);
    EXPECT_EQ(a2->GetParent(), a);
    EXPECT_EQ(a2->GetIndexInParent(), 1);
    if (end == End::kClosed) {
      opened.kernel.reset();
      continue;
    }
    for (Opened* o : {&opened, &loaded}) {
      SXGridUpdateScope step(*o->grid);
      o->grid->RemoveChild(o->Named(u"A"), 1);
    }
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_EQ(Reads(opened), Reads(loaded));
    CSXStateUndoManager& undo = *opened.kernel->GetUndoManager();
    CSXStateUndoManager& loadedUndo = *loaded.kernel->GetUndoManager();
    if (end == End::kUndoRedo) {
      undo.Undo();
      loadedUndo.Undo();
      EXPECT_EQ(a->GetChild(1), a2);
      EXPECT_EQ(Reads(opened), Reads(loaded));
      undo.Redo();
      loadedUndo.Redo();
    } else {
      // The deleted node is destroyed here.
      undo.ClearHistory();
      loadedUndo.ClearHistory();
      EXPECT_EQ(a->GetChild(1), nullptr);
    }
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_EQ(Reads(opened), Reads(loaded));
    EXPECT_EQ(Store(*opened.kernel), Store(*loaded.kernel));
  }
}

TEST(GridRestingRows, AFailedOpenLeavesTheOutlineAsItWas) {
  const std::vector<uint8_t> stored = StoredOutline();
  Opened other(StoredOutline(), true);
  const std::vector<uint8_t> before = Store(*other.kernel);
  for (size_t cut : {stored.size() / 2, stored.size() - 5}) {
    std::vector<uint8_t> part(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(cut));
    other.kernel->SetLoadStartsHistory(true);
    CSXArch ar(part.data(), part.size(), true);
    EXPECT_FALSE(other.kernel->Serialize(ar) && !ar.HasError()) << cut;
    other.kernel->SetLoadStartsHistory(false);
    EXPECT_EQ(Store(*other.kernel), before) << cut;
  }
}

}  // namespace
}  // namespace ideora::test
