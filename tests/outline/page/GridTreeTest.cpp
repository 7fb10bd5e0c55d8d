// The tree of the tree grid: links, depth, insertion and moves with their index rules, removal
// with undo, and the rows that a collapsed subtree or a zero height keeps out of the layout.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "tests/outline/page/OutlineTestSupport.h"

namespace ideora::test {
namespace {

class GridTree : public OutlineFixture, public ::testing::Test {
 protected:
  // Root -> A, B, C; A -> A1, A2; A1 -> A11.
  void BuildSample() {
    a = Add(Root(), u"A");
    b = Add(Root(), u"B");
    c = Add(Root(), u"C");
    a1 = Add(a, u"A1");
    a2 = Add(a, u"A2");
    a11 = Add(a1, u"A11");
  }
  std::vector<SXString> ChildTexts(CSXGridControlNode* parent) {
    std::vector<SXString> out;
    for (int32_t i = 0; i < parent->GetChildCount(); ++i)
      out.push_back(RowOf(parent->GetChild(i))->GetCell(0)->GetStoredText());
    return out;
  }
  CSXGridControlNode* a = nullptr;
  CSXGridControlNode* b = nullptr;
  CSXGridControlNode* c = nullptr;
  CSXGridControlNode* a1 = nullptr;
  CSXGridControlNode* a2 = nullptr;
  CSXGridControlNode* a11 = nullptr;
};

TEST_F(GridTree, LinksDepthAndBounds) {
  BuildSample();
  EXPECT_EQ(Root()->GetDepth(), 0);
  EXPECT_EQ(a->GetDepth(), 1);
  EXPECT_EQ(a11->GetDepth(), 3);
  EXPECT_EQ(Root()->GetIndexInParent(), -1);
  EXPECT_EQ(c->GetIndexInParent(), 2);
  EXPECT_EQ(a->GetChild(-1), nullptr);
  EXPECT_EQ(a->GetChild(a->GetChildCount()), nullptr);
  EXPECT_FALSE(a11->IsDescendantOf(a11));
  EXPECT_TRUE(a11->IsDescendantOf(a));
  EXPECT_FALSE(a11->IsDescendantOf(nullptr));
  EXPECT_FALSE(a->IsDescendantOf(a11));
  EXPECT_EQ(a11->GetParent(), a1);
}

TEST_F(GridTree, InsertAppendsForNegativePastEndAndCountIndices) {
  a = Add(Root(), u"A");
  for (int32_t index : {-1, 1, 5}) {
    SXGridUpdateScope scope(*grid);
    CSXGridControlNode* n = grid->InsertChild(Root(), index);
    RowOf(n)->GetCell(0)->SetText(u"x");
  }
  SXGridUpdateScope scope(*grid);
  CSXGridControlNode* first = grid->InsertChild(Root(), 0);
  RowOf(first)->GetCell(0)->SetText(u"first");
  EXPECT_EQ(ChildTexts(Root()), (std::vector<SXString>{u"first", u"A", u"x", u"x", u"x"}));
}

TEST_F(GridTree, MoveNodeIndexRules) {
  struct Case {
    int32_t from;
    int32_t to;
    std::vector<SXString> expected;
  };
  const Case cases[] = {
      {0, 1, {u"A", u"B", u"C"}},  // one place down: the correction leaves the order
      {0, 2, {u"B", u"A", u"C"}},  // two places down moves it by one
      {0, 3, {u"B", u"C", u"A"}},  // the child count appends
      {0, 4, {u"A", u"B", u"C"}},  // past the count: nothing
      {2, 0, {u"C", u"A", u"B"}},
  };
  for (const Case& t : cases) {
    OutlineFixture f;
    CSXGridControlNode* nodes[3] = {f.Add(f.Root(), u"A"), f.Add(f.Root(), u"B"),
                                    f.Add(f.Root(), u"C")};
    f.grid->MoveNode(nodes[t.from], f.Root(), t.to);
    std::vector<SXString> got;
    for (int32_t i = 0; i < f.Root()->GetChildCount(); ++i)
      got.push_back(f.RowOf(f.Root()->GetChild(i))->GetCell(0)->GetStoredText());
    EXPECT_EQ(got, t.expected) << t.from << " -> " << t.to;
  }
}

TEST_F(GridTree, MoveNodeRefusesItsOwnSubtree) {
  BuildSample();
  grid->MoveNode(a, a11, 0);
  grid->MoveNode(a, a, 0);
  EXPECT_EQ(a->GetParent(), Root());
  EXPECT_EQ(ChildTexts(a1), std::vector<SXString>{u"A11"});
}

TEST_F(GridTree, RemoveAllChildrenMarksTheSubtreeDeletedAndUndoBringsItBack) {
  BuildSample();
  CSXStateUndoManager* undo = kernel->GetUndoManager();
  undo->ClearHistory();
  CSXGridControlRow* rows[3] = {RowOf(a1), RowOf(a2), RowOf(a11)};
  a->RemoveAllChildren();
  EXPECT_EQ(a->GetChildCount(), 0);
  for (CSXGridControlNode* n : {a1, a2, a11}) EXPECT_TRUE(n->IsDeleted());
  for (CSXGridControlRow* r : rows) EXPECT_TRUE(r->IsDeleted());
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"A", u"B", u"C"}));
  ASSERT_TRUE(undo->Undo());
  for (CSXGridControlRow* r : rows) EXPECT_FALSE(r->IsDeleted());
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"A", u"A1", u"A11", u"A2", u"B", u"C"}));
}

TEST_F(GridTree, CollapseHidesTheSubtreeAndExpandShowsWhatItsAncestorsShow) {
  BuildSample();
  grid->SetExpanded(a1, false);
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"A", u"A1", u"A2", u"B", u"C"}));
  grid->SetExpanded(a, false);
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"A", u"B", u"C"}));
  EXPECT_FALSE(RowOf(a11)->IsVisible());
  grid->SetExpanded(a, true);
  // A1 stays collapsed: A11 stays out.
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"A", u"A1", u"A2", u"B", u"C"}));
  grid->SetExpanded(a1, true);
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"A", u"A1", u"A11", u"A2", u"B", u"C"}));
}

TEST_F(GridTree, RowsOfHeightZeroAreNeverLaidOut) {
  BuildSample();
  {
    SXGridUpdateScope scope(*grid);
    RowOf(a2)->SetMinHeight(0.0);
    RowOf(a2)->SetHeight(0.0);
  }
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"A", u"A1", u"A11", u"B", u"C"}));
  EXPECT_EQ(RowOf(a2)->GetVisibleIndex(), -1);
  // Sorted or filtered layouts leave it out too.
  struct Sorter : CSXRowsComparator {
    bool IsColumnSortable(int32_t) override { return true; }
  } sorter;
  grid->SetRowsComparator(&sorter);
  grid->SortByColumn(0);
  const auto texts = VisibleTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), SXString(u"A2")), 0);
  EXPECT_EQ(texts.size(), 5u);
  grid->SetRowsComparator(nullptr);
}

TEST_F(GridTree, HeaderRowNumbersAndNodeLookups) {
  BuildSample();
  EXPECT_EQ(grid->GetVisibleRow(0), grid->CSXGridControlRowContainer::GetRow());
  EXPECT_EQ(grid->GetVisibleRow(0)->GetRowNumber(), 0);
  EXPECT_EQ(grid->GetNodeOfRowIndex(0, false), nullptr);
  EXPECT_EQ(grid->GetNodeOfRowIndex(0, true), Root());
  EXPECT_EQ(grid->GetNodeOfRowIndex(2, false), a1);
}

TEST_F(GridTree, NotSortableComparatorCyclesTheStateButKeepsTreeOrder) {
  BuildSample();
  struct Unsortable : CSXRowsComparator {
  } comparator;
  grid->SetRowsComparator(&comparator);
  NoteRecorder notes;
  grid->AddListener(&notes);
  const auto before = VisibleTexts();
  std::vector<int32_t> states;
  for (int i = 0; i < 3; ++i) {
    grid->SortByColumn(0);
    states.push_back(grid->GetSortState());
    EXPECT_EQ(VisibleTexts(), before);
  }
  EXPECT_EQ(states, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(notes.Count(kGridSorted), 0);
  grid->RemoveListener(&notes);
  grid->SetRowsComparator(nullptr);
}

TEST_F(GridTree, SortableComparatorSortsByTextAndReportsIt) {
  Add(Root(), u"b");
  Add(Root(), u"c");
  Add(Root(), u"a");
  struct Sorter : CSXRowsComparator {
    bool IsColumnSortable(int32_t) override { return true; }
  } sorter;
  grid->SetRowsComparator(&sorter);
  NoteRecorder notes;
  grid->AddListener(&notes);
  grid->SortByColumn(0);
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"a", u"b", u"c"}));
  grid->SortByColumn(0);
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"c", u"b", u"a"}));
  grid->SortByColumn(0);
  EXPECT_EQ(VisibleTexts(), (std::vector<SXString>{u"b", u"c", u"a"}));
  EXPECT_EQ(notes.Count(kGridSorted), 2);
  grid->RemoveListener(&notes);
  grid->SetRowsComparator(nullptr);
}

TEST_F(GridTree, DraggingSeveralRowsKeepsTheirOrder) {
  struct Case {
    std::vector<int32_t> dragged;
    int32_t index;
    std::vector<SXString> expected;
  };
  const Case cases[] = {
      {{0, 1}, 4, {u"C", u"D", u"A", u"B"}},
      {{0, 1}, 3, {u"C", u"A", u"B", u"D"}},
      {{2, 3}, 0, {u"C", u"D", u"A", u"B"}},
      {{0, 3}, 2, {u"B", u"A", u"D", u"C"}},
  };
  for (const Case& t : cases) {
    OutlineFixture f;
    std::vector<CSXGridControlNode*> nodes;
    for (const char16_t* name : {u"A", u"B", u"C", u"D"}) nodes.push_back(f.Add(f.Root(), name));
    std::vector<CSXGridControlNode*> dragged;
    for (int32_t i : t.dragged) dragged.push_back(nodes[static_cast<size_t>(i)]);
    f.grid->MoveNodes(dragged, f.Root(), t.index);
    EXPECT_EQ(f.VisibleTexts(), t.expected) << t.index;
  }
}

TEST_F(GridTree, PlacingChildrenFirstEqualsMovingEachToItsSlotInTurn) {
  // Root -> A, B, C, D, E; A -> A1, A2. The nodes are named by their texts; each case is done
  // once by moves, slot by slot, and once in one pass, and both trees are compared.
  struct Case {
    const char* what;
    std::vector<const char16_t*> first;
    const char16_t* under;
  };
  const Case cases[] = {
      {"reversed", {u"E", u"D", u"C", u"B", u"A"}, u"root"},
      {"some first, the rest keep their order", {u"D", u"B"}, u"root"},
      {"already in place", {u"A", u"B", u"C"}, u"root"},
      {"a node twice", {u"C", u"C", u"A"}, u"root"},
      {"nodes from under another parent", {u"A2", u"C", u"A1"}, u"root"},
      {"a node that holds the parent is left out", {u"A", u"C", u"B"}, u"A1"},
      {"none", {}, u"root"},
  };
  for (const Case& t : cases) {
    OutlineFixture moved;
    OutlineFixture placed;
    std::map<std::u16string, CSXGridControlNode*> names[2];
    int side = 0;
    for (OutlineFixture* f : {&moved, &placed}) {
      auto& n = names[side++];
      n[u"root"] = f->Root();
      for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E"}) n[name] = f->Add(f->Root(), name);
      n[u"A1"] = f->Add(n[u"A"], u"A1");
      n[u"A2"] = f->Add(n[u"A"], u"A2");
      f->kernel->GetUndoManager()->ClearHistory();
    }
    const std::string before = [&] {
      std::ostringstream out;
      for (int32_t i = 0; i < placed.grid->GetAllRowCount(); ++i) out << placed.grid->GetRow(i);
      return out.str();
    }();
    {
      // As the rows of a page's sub-topics were put in order, one move per row out of place.
      CSXGridControlNode* under = names[0][t.under];
      int32_t slot = 0;
      for (const char16_t* name : t.first) {
        CSXGridControlNode* node = names[0][name];
        if (under->GetChild(slot) != node) moved.grid->MoveNode(node, under, slot);
        if (node->GetParent() == under) ++slot;
      }
    }
    std::vector<CSXGridControlNode*> first;
    for (const char16_t* name : t.first) first.push_back(names[1][name]);
    const bool wasInPlace = std::string(t.what) == "already in place" || t.first.empty();
    placed.grid->PlaceChildrenFirst(names[1][t.under], first);
    EXPECT_EQ(placed.VisibleTexts(), moved.VisibleTexts()) << t.what;
    for (const char16_t* parent : {u"root", u"A", u"A1"}) {
      std::vector<SXString> got;
      std::vector<SXString> want;
      for (int32_t i = 0; i < names[1][parent]->GetChildCount(); ++i) {
        CSXGridControlNode* child = names[1][parent]->GetChild(i);
        EXPECT_EQ(child->GetParent(), names[1][parent]) << t.what;
        got.push_back(placed.RowOf(child)->GetCell(0)->GetStoredText());
      }
      for (int32_t i = 0; i < names[0][parent]->GetChildCount(); ++i)
        want.push_back(moved.RowOf(names[0][parent]->GetChild(i))->GetCell(0)->GetStoredText());
      EXPECT_EQ(got, want) << t.what << " under " << std::string(parent, parent + 2);
    }
    // A list already in order is not written: no step to undo. A written one is undone whole.
    CSXStateUndoManager* undo = placed.kernel->GetUndoManager();
    EXPECT_EQ(undo->CanUndo(), !wasInPlace) << t.what;
    if (undo->CanUndo()) {
      ASSERT_TRUE(undo->Undo()) << t.what;
      EXPECT_EQ(placed.VisibleTexts(),
                (std::vector<SXString>{u"A", u"A1", u"A2", u"B", u"C", u"D", u"E"}))
          << t.what;
      std::ostringstream out;
      for (int32_t i = 0; i < placed.grid->GetAllRowCount(); ++i) out << placed.grid->GetRow(i);
      EXPECT_EQ(out.str(), before) << t.what;
    }
  }
}

TEST_F(GridTree, StoredTreeLoadsWithItsOrderAndExpansion) {
  BuildSample();
  grid->SetExpanded(a1, false);
  CLMGridKernel copy;
  copy.InitializeKernel();
  std::vector<uint8_t> bytes;
  {
    CSXMemoryFile file(1024, 4096);
    CSXArch ar(file, false);
    ASSERT_TRUE(kernel->Serialize(ar));
    bytes.assign(static_cast<const uint8_t*>(file.GetBuffer()),
                 static_cast<const uint8_t*>(file.GetBuffer()) + ar.GetPosition());
  }
  {
    CSXArch ar(bytes.data(), bytes.size(), true);
    ASSERT_TRUE(copy.Serialize(ar));
  }
  CLMGridControl* loaded = copy.GetGridControl();
  std::vector<SXString> texts;
  for (int32_t i = 1; i < loaded->GetVisibleRowCount(); ++i)
    texts.push_back(loaded->GetVisibleRow(i)->GetCell(0)->GetStoredText());
  EXPECT_EQ(texts, (std::vector<SXString>{u"A", u"A1", u"A2", u"B", u"C"}));
  EXPECT_EQ(loaded->GetTreeColumn(), 0);
  // A node read with no children has none, whatever it held before the load.
  CSXGridControlNode* loadedA = loaded->GetRoot()->GetChild(0);
  ASSERT_NE(loadedA, nullptr);
  CSXGridControlNode* loadedA2 = loadedA->GetChild(1);
  ASSERT_NE(loadedA2, nullptr);
  EXPECT_EQ(loadedA2->GetChildCount(), 0);
  EXPECT_FALSE(loadedA->GetChild(0)->IsExpanded());
}

TEST_F(GridTree, AFailedLoadLeavesTheOutlineAsItWas) {
  BuildSample();
  grid->SetExpanded(a, false);
  std::vector<uint8_t> bytes;
  {
    CSXMemoryFile file(1024, 4096);
    CSXArch ar(file, false);
    ASSERT_TRUE(kernel->Serialize(ar));
    bytes.assign(static_cast<const uint8_t*>(file.GetBuffer()),
                 static_cast<const uint8_t*>(file.GetBuffer()) + ar.GetPosition());
  }
  OutlineFixture other;
  CSXGridControlNode* kept = other.Add(other.Root(), u"kept");
  for (size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 5}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    CSXArch ar(part.data(), part.size(), true);
    EXPECT_FALSE(other.kernel->Serialize(ar) && !ar.HasError()) << cut;
    EXPECT_EQ(other.VisibleTexts(), std::vector<SXString>{u"kept"}) << cut;
    EXPECT_EQ(other.grid->GetRoot()->GetChild(0), kept);
    EXPECT_TRUE(other.grid->GetRoot()->IsExpanded());
  }
}

// A stored outline read over one with rows replaces it whole: what is kept is what was stored,
// byte for byte, and the old rows are gone, whether the old outline had the same columns or
// others. The load is one step of the outline's history, and a damaged set leaves the old
// outline as it stood.
TEST_F(GridTree, AStoredOutlineReadOverOneWithRowsReplacesIt) {
  auto store = [](CSXGridKernel& k) {
    CSXMemoryFile file(1024, 4096);
    CSXArch ar(file, false);
    EXPECT_TRUE(k.Serialize(ar));
    const auto* at = static_cast<const uint8_t*>(file.GetBuffer());
    return std::vector<uint8_t>(at, at + ar.GetPosition());
  };
  BuildSample();
  grid->SetExpanded(a1, false);
  std::vector<uint8_t> bytes = store(*kernel);
  const std::vector<SXString> shown = VisibleTexts();
  struct Case {
    const char* name;
    int32_t columns;
  };
  auto texts = [](CLMGridControl& g) {
    std::vector<SXString> out;
    for (int32_t i = 1; i < g.GetVisibleRowCount(); ++i)
      out.push_back(g.GetVisibleRow(i)->GetCell(0)->GetStoredText());
    return out;
  };
  for (const Case& c : {Case{"the same columns", 6}, Case{"one column", 1}}) {
    SCOPED_TRACE(c.name);
    CLMGridKernel other;
    other.InitializeKernel();
    CLMGridControl* g = other.GetGridControl();
    CSXGridControlNode* old = nullptr;
    {
      SXGridUpdateScope scope(*g);
      for (int32_t i = 0; i < c.columns; ++i) g->InsertColumn(i, 30.0, u"");
      g->SetTreeColumn(0);
      old = g->InsertChild(g->GetRoot(), -1);
      old->CSXGridControlRowContainer::GetRow()->GetCell(0)->SetText(u"old");
      g->InsertChild(old, -1)->CSXGridControlRowContainer::GetRow()->GetCell(0)->SetText(
          u"old child");
    }
    const std::vector<uint8_t> oldBytes = store(other);
    // Cut short: refused, and the old outline stays.
    {
      std::vector<uint8_t> part(bytes.begin(), bytes.end() - 5);
      CSXArch ar(part.data(), part.size(), true);
      EXPECT_FALSE(other.Serialize(ar) && !ar.HasError());
      EXPECT_EQ(store(other), oldBytes);
      EXPECT_FALSE(old->IsDeleted());
    }
    CSXArch ar(bytes.data(), bytes.size(), true);
    ASSERT_TRUE(other.Serialize(ar));
    EXPECT_EQ(texts(*g), shown);
    EXPECT_TRUE(old->IsDeleted());
    EXPECT_EQ(store(other), bytes);
    CSXStateUndoManager* undo = other.GetUndoManager();
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(texts(*g), (std::vector<SXString>{u"old", u"old child"}));
    EXPECT_EQ(store(other), oldBytes);
    ASSERT_TRUE(undo->Redo());
    EXPECT_EQ(store(other), bytes);
  }
}

// A stored node that lists itself, its parent or an ancestor among its children is refused as
// the load is checked, before anything walks the tree, and the outline stays as it was.
TEST_F(GridTree, ANodeListingItselfOrAnAncestorIsRefusedAtLoad) {
  struct Case {
    const char* name;
    CSXGridControlNode* node;
    CSXGridControlNode* listed;
  };
  BuildSample();
  const Case cases[] = {
      {"itself", a11, a11},
      {"its parent", a11, a1},
      {"an ancestor", a11, a},
      {"a top node listing itself", b, b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes;
    {
      SXGridUpdateScope scope(*grid);
      SXGridNodeFields* fields = c.node->WriteNode();
      ASSERT_NE(fields, nullptr);
      fields->children.push_back(CSXGridRef<CSXGridControlNode>(c.listed));
    }
    {
      CSXMemoryFile file(1024, 4096);
      CSXArch ar(file, false);
      ASSERT_TRUE(kernel->Serialize(ar));
      bytes.assign(static_cast<const uint8_t*>(file.GetBuffer()),
                   static_cast<const uint8_t*>(file.GetBuffer()) + ar.GetPosition());
    }
    {
      SXGridUpdateScope scope(*grid);
      SXGridNodeFields* fields = c.node->WriteNode();
      fields->children.erase(fields->children.end() - 1);
    }
    OutlineFixture other;
    CSXGridControlNode* kept = other.Add(other.Root(), u"kept");
    CSXArch ar(bytes.data(), bytes.size(), true);
    EXPECT_FALSE(other.kernel->Serialize(ar));
    EXPECT_EQ(other.VisibleTexts(), std::vector<SXString>{u"kept"});
    EXPECT_EQ(other.grid->GetRoot()->GetChild(0), kept);
  }
}

// Loads into one outline in turn, sound and not: each is judged by the tree it read, never by
// what the check of the load before it found.
TEST_F(GridTree, EachOfLoadsInTurnIsJudgedByItsOwnTree) {
  BuildSample();
  auto stored = [&] {
    CSXMemoryFile file(1024, 4096);
    CSXArch ar(file, false);
    EXPECT_TRUE(kernel->Serialize(ar));
    const auto* at = static_cast<const uint8_t*>(file.GetBuffer());
    return std::vector<uint8_t>(at, at + ar.GetPosition());
  };
  const std::vector<uint8_t> sound = stored();
  {
    SXGridUpdateScope scope(*grid);
    a11->WriteNode()->children.push_back(CSXGridRef<CSXGridControlNode>(a));
  }
  const std::vector<uint8_t> circle = stored();
  struct Step {
    const std::vector<uint8_t>* bytes;
    bool read;
    std::vector<SXString> shown;
  };
  const std::vector<SXString> sample{u"A", u"A1", u"A11", u"A2", u"B", u"C"};
  const Step steps[] = {
      {&circle, false, {u"kept"}}, {&sound, true, sample}, {&circle, false, sample},
      {&circle, false, sample},    {&sound, true, sample}, {&sound, true, sample},
  };
  OutlineFixture other;
  other.Add(other.Root(), u"kept");
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    std::vector<uint8_t> bytes = *steps[i].bytes;
    CSXArch ar(bytes.data(), bytes.size(), true);
    EXPECT_EQ(other.kernel->Serialize(ar), steps[i].read);
    EXPECT_EQ(other.VisibleTexts(), steps[i].shown);
  }
}

// A row height, least height or greatest height that is not a number or is infinite refuses
// the file, and the outline it was read into stays as it was.
TEST_F(GridTree, ANonFiniteRowHeightIsRefusedAtLoad) {
  BuildSample();
  // Values no other number of the file has, so that their bytes can be found and replaced.
  constexpr double kHeight = 123.4375;
  constexpr double kLeast = 7.1875;
  constexpr double kGreatest = 987.5625;
  {
    SXGridUpdateScope scope(*grid);
    CSXGridControlRow* row = RowOf(a1);
    row->SetMaxHeight(kGreatest);
    row->SetMinHeight(kLeast);
    row->SetHeight(kHeight);
  }
  std::vector<uint8_t> bytes;
  {
    CSXMemoryFile file(1024, 4096);
    CSXArch ar(file, false);
    ASSERT_TRUE(kernel->Serialize(ar));
    bytes.assign(static_cast<const uint8_t*>(file.GetBuffer()),
                 static_cast<const uint8_t*>(file.GetBuffer()) + ar.GetPosition());
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (const double field : {kHeight, kLeast, kGreatest}) {
    auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&field),
                          reinterpret_cast<const uint8_t*>(&field) + sizeof field);
    ASSERT_NE(at, bytes.end()) << field;
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
      SCOPED_TRACE(testing::Message() << field << " as " << bad);
      std::vector<uint8_t> damaged = bytes;
      std::memcpy(damaged.data() + (at - bytes.begin()), &bad, sizeof bad);
      OutlineFixture other;
      CSXGridControlNode* kept = other.Add(other.Root(), u"kept");
      CSXArch ar(damaged.data(), damaged.size(), true);
      EXPECT_FALSE(other.kernel->Serialize(ar) && !ar.HasError());
      EXPECT_EQ(other.VisibleTexts(), std::vector<SXString>{u"kept"});
      EXPECT_EQ(other.grid->GetRoot()->GetChild(0), kept);
    }
  }
}

// Runs `body` on a thread of its own with a stack of `bytes`.
void OnStackOf(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  const int made = pthread_create(
      &thread, &attr,
      [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
      },
      const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attr);
  ASSERT_EQ(made, 0);
  pthread_join(thread, nullptr);
}

// A chain of 50,000 nodes, each the only child of the one before, is made, written, read back,
// walked, removed and destroyed on a stack of 512 KB: a walk that took a call per level, even
// one of the smallest frame (16 bytes), would run out of it. (The chain is built, read and torn
// down whole on that thread, so that the outline's own teardown is covered as well.)
TEST_F(GridTree, AVeryDeepChainIsReadAndRemoved) {
  constexpr size_t kStack = 512 * 1024;
  OnStackOf(kStack, [] {
    constexpr int32_t kDepth = 50000;
    static_assert(size_t{kDepth} * 16 > kStack);
    OutlineFixture deep;
    CSXGridControlNode* last = deep.Root();
    {
      SXGridUpdateScope scope(*deep.grid);
      for (int32_t i = 0; i < kDepth; ++i) last = deep.grid->InsertChild(last, -1);
    }
    ASSERT_NE(last, nullptr);
    std::vector<uint8_t> bytes;
    {
      CSXMemoryFile file(1 << 20, 1 << 20);
      CSXArch ar(file, false);
      ASSERT_TRUE(deep.kernel->Serialize(ar));
      bytes.assign(static_cast<const uint8_t*>(file.GetBuffer()),
                   static_cast<const uint8_t*>(file.GetBuffer()) + ar.GetPosition());
    }
    CLMGridKernel copy;
    copy.InitializeKernel();
    {
      CSXArch ar(bytes.data(), bytes.size(), true);
      ASSERT_TRUE(copy.Serialize(ar));
    }
    CLMGridControl* loaded = copy.GetGridControl();
    CSXGridControlNode* top = loaded->GetRoot()->GetChild(0);
    ASSERT_NE(top, nullptr);
    int32_t depth = 0;
    for (CSXGridControlNode* n = top; n; n = n->GetChildCount() > 0 ? n->GetChild(0) : nullptr)
      ++depth;
    EXPECT_EQ(depth, kDepth);
    top->RemoveAllChildren();
    EXPECT_EQ(top->GetChildCount(), 0);
    CSXGridControlNode* first = deep.Root()->GetChild(0);
    first->RemoveAllChildren();
    EXPECT_TRUE(last->IsDeleted());
    EXPECT_EQ(deep.VisibleTexts().size(), 1u);
  });
}

// A point finds the row laid over it by the row's exact height, whether a float holds the
// height or not: the last row ends exactly at its bottom.
TEST_F(GridTree, PointsFindRowsByTheirExactHeights) {
  BuildSample();
  static constexpr double kHeights[] = {20.0, 20.1, 1e40, 7.3};
  for (double height : kHeights) {
    SCOPED_TRACE(height);
    RowOf(a2)->SetHeight(20.1);
    RowOf(c)->SetHeight(height);
    grid->RecalcLayout(true);
    const int32_t last = grid->GetVisibleRowCount() - 1;
    double top = 0.0;
    ASSERT_EQ(grid->GetVisibleRow(last, &top), RowOf(c));
    const double bottom = top + RowOf(c)->GetHeight();
    int32_t position = -1;
    EXPECT_EQ(grid->RowAtY(bottom, position, true), RowOf(c));
    EXPECT_EQ(position, last);
    EXPECT_EQ(grid->RowAtY(std::nextafter(bottom, 2 * bottom), position, true), nullptr);
    // The row below a row of a height a float rounds starts where that height ends.
    const int32_t at = RowOf(a2)->GetVisibleIndex();
    double a2Top = 0.0;
    double belowTop = 0.0;
    grid->GetVisibleRow(at, &a2Top);
    grid->GetVisibleRow(at + 1, &belowTop);
    EXPECT_EQ(belowTop, a2Top + 20.1);
    EXPECT_EQ(grid->RowAtY(belowTop, position, true), grid->GetVisibleRow(at + 1, nullptr));
  }
}

// The row lists a batch leaves (every row with its number, the shown rows with their tops and
// indices) are what laying out the whole tree again gives: batches that insert leaves, several
// at once, under open and folded nodes, first or last, mixed with removals (of leaves and of
// subtrees, whole or row by row), moves, folding,
// height changes (to heights a float holds and ones it does not), undo and redo.
// A map's outline adds a topic's row by placing it into the laid-out lists: after a whole layout
// (an open's), the first rows added move neither list, which on a large outline touches
// megabytes of memory the edit never needed.
TEST_F(GridTree, RowsAddedAfterAWholeLayoutMoveNoRowList) {
  std::vector<CSXGridControlNode*> mains;
  {
    SXGridUpdateScope scope(*grid);
    for (int i = 0; i < 40; ++i) {
      CSXGridControlNode* main = Add(Root(), u"M");
      mains.push_back(main);
      for (int k = 0; k < 50; ++k) Add(main, u"S");
    }
  }
  grid->RecalcLayout(true);
  const int64_t growths = grid->RowListGrowths();
  const int32_t rows = grid->GetAllRowCount();
  for (int i = 0; i < 100; ++i) {
    SXGridUpdateScope scope(*grid);
    grid->InsertChild(mains[static_cast<size_t>(i % 40)], 3);
  }
  EXPECT_EQ(grid->GetAllRowCount(), rows + 100);
  EXPECT_EQ(grid->GetVisibleRowCount(), rows + 100);
  EXPECT_EQ(grid->RowListGrowths(), growths);
}

TEST_F(GridTree, RowsLaidOutBatchByBatchEqualAWholeLayout) {
  BuildSample();
  CSXStateUndoManager* undo = kernel->GetUndoManager();
  std::mt19937 rng(41);
  const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const auto nodes = [&] {
    std::vector<CSXGridControlNode*> out{Root()};
    for (size_t i = 0; i < out.size(); ++i)
      for (int32_t k = 0; k < out[i]->GetChildCount(); ++k) out.push_back(out[i]->GetChild(k));
    return out;
  };
  const auto layout = [&] {
    std::ostringstream out;
    out.precision(17);
    for (int32_t i = 0; i < grid->GetAllRowCount(); ++i) {
      CSXGridControlRow* row = grid->GetRow(i);
      out << "row " << i << " " << row << " number " << row->GetRowNumber() << " visible "
          << row->IsVisible() << " at " << row->GetVisibleIndex() << "\n";
    }
    for (int32_t i = 0; i < grid->GetVisibleRowCount(); ++i) {
      double top = 0.0;
      CSXGridControlRow* row = grid->GetVisibleRow(i, &top);
      out << "shown " << i << " " << row << " top " << top << "\n";
    }
    out << "height " << grid->GetTotalHeight() << "\n";
    return out.str();
  };
  int named = 0;
  for (int step = 0; step < 600; ++step) {
    const size_t kind = pick(20);
    if (kind == 0) {
      undo->Undo();
    } else if (kind == 1) {
      undo->Redo();
    } else if (kind == 2) {
      std::vector<CSXGridControlNode*> all = nodes();
      CSXGridControlNode* n = all[pick(all.size())];
      grid->SetExpanded(n, !n->IsExpanded());
    } else {
      SXGridUpdateScope scope(*grid);
      const size_t edits = 1 + pick(3);
      for (size_t e = 0; e < edits; ++e) {
        std::vector<CSXGridControlNode*> all = nodes();
        CSXGridControlNode* n = all[pick(all.size())];
        const size_t what = pick(14);
        if (what < 8) {
          CSXGridControlNode* made =
              grid->InsertChild(n, static_cast<int32_t>(pick(n->GetChildCount() + 2)) - 1);
          RowOf(made)->GetCell(0)->SetText(u"N" + SXFromUtf8(std::to_string(++named)));
        } else if (what == 8 && n != Root()) {
          grid->RemoveChild(n->GetParent(), n->GetIndexInParent());
        } else if (what >= 12 && n != Root()) {
          // Taken out as a map's page takes out a topic's row: the rows below it first, one
          // by one, then its own.
          n->RemoveAllChildren();
          grid->RemoveChild(n->GetParent(), n->GetIndexInParent());
        } else if (what == 9 && n != Root()) {
          CSXGridControlNode* to = all[pick(all.size())];
          grid->MoveNode(n, to, static_cast<int32_t>(pick(to->GetChildCount() + 1)));
        } else if (what == 10 && n != Root()) {
          // Tops then add up heights a float rounds: the rows below a batch's must move by
          // the exact height.
          static constexpr double kHeights[] = {20.0, 31.0, 20.1, 7.3};
          RowOf(n)->SetHeight(kHeights[pick(std::size(kHeights))]);
        } else {
          grid->InsertChild(n, 0);
        }
      }
    }
    const std::string kept = layout();
    grid->RecalcLayout(true);
    ASSERT_EQ(kept, layout()) << "after step " << step << " kind " << kind;
  }
}

// Batches of moves alone are followed by laying out again only the rows below the lowest node
// above the parents left and joined: the lists equal a whole layout's after moves to a sibling,
// to a cousin, out to the root, into folded nodes and out of them, past rows of height 0 and of
// heights a float rounds, several in one batch (one into the subtree another left), and after
// undo and redo.
TEST_F(GridTree, RowsMovedInBatchesOfMovesEqualAWholeLayout) {
  std::mt19937 rng(7);
  const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  {
    SXGridUpdateScope scope(*grid);
    for (int i = 0; i < 6; ++i) {
      CSXGridControlNode* main = Add(Root(), u"M");
      for (int k = 0; k < 4; ++k) {
        CSXGridControlNode* sub = Add(main, u"S");
        for (int j = 0; j < 3; ++j) Add(sub, u"L");
      }
    }
  }
  grid->RecalcLayout(true);
  CSXStateUndoManager* undo = kernel->GetUndoManager();
  const auto nodes = [&] {
    std::vector<CSXGridControlNode*> out{Root()};
    for (size_t i = 0; i < out.size(); ++i)
      for (int32_t k = 0; k < out[i]->GetChildCount(); ++k) out.push_back(out[i]->GetChild(k));
    return out;
  };
  const auto layout = [&] {
    std::ostringstream out;
    out.precision(17);
    for (int32_t i = 0; i < grid->GetAllRowCount(); ++i) {
      CSXGridControlRow* row = grid->GetRow(i);
      out << "row " << i << " " << row << " number " << row->GetRowNumber() << " visible "
          << row->IsVisible() << " at " << row->GetVisibleIndex() << "\n";
    }
    for (int32_t i = 0; i < grid->GetVisibleRowCount(); ++i) {
      double top = 0.0;
      CSXGridControlRow* row = grid->GetVisibleRow(i, &top);
      out << "shown " << i << " " << row << " top " << top << "\n";
    }
    out << "height " << grid->GetTotalHeight() << "\n";
    return out.str();
  };
  for (int step = 0; step < 800; ++step) {
    const size_t kind = pick(25);
    std::vector<CSXGridControlNode*> all = nodes();
    CSXGridControlNode* n = all[1 + pick(all.size() - 1)];
    if (kind == 0) {
      undo->Undo();
    } else if (kind == 1) {
      undo->Redo();
    } else if (kind == 2) {
      grid->SetExpanded(n, !n->IsExpanded());
    } else if (kind == 3) {
      static constexpr double kHeights[] = {20.0, 0.0, 20.1, 7.3};
      SXGridUpdateScope scope(*grid);
      RowOf(n)->SetHeight(kHeights[pick(std::size(kHeights))]);
    } else if (kind == 24) {
      // Some children of a node put first, the rest after them, as a page orders its rows.
      CSXGridControlNode* parent = n->GetParent();
      std::vector<CSXGridControlNode*> first;
      for (int32_t k = parent->GetChildCount(); k-- > 0;)
        if (pick(2) == 0) first.push_back(parent->GetChild(k));
      SXGridUpdateScope scope(*grid);
      grid->PlaceChildrenFirst(parent, first);
    } else {
      SXGridUpdateScope scope(*grid);
      const size_t moves = 1 + pick(3);
      for (size_t m = 0; m < moves; ++m) {
        all = nodes();
        n = all[1 + pick(all.size() - 1)];
        CSXGridControlNode* parent = n->GetParent();
        CSXGridControlNode* to = parent;
        const size_t where = pick(4);
        if (where == 0 && n->GetIndexInParent() > 0) {
          // Under the sibling before it, as an indent puts it.
          to = parent->GetChild(n->GetIndexInParent() - 1);
        } else if (where == 1 && parent != Root()) {
          // Beside its parent, as an outdent puts it.
          to = parent->GetParent();
        } else if (where == 2) {
          to = all[pick(all.size())];
        }
        grid->MoveNode(n, to, static_cast<int32_t>(pick(to->GetChildCount() + 1)));
      }
    }
    const std::string kept = layout();
    grid->RecalcLayout(true);
    ASSERT_EQ(kept, layout()) << "after step " << step << " kind " << kind;
  }
}

}  // namespace
}  // namespace ideora::test
