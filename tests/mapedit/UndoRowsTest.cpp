// After an undo or a redo the outline's rows and the page's content bounds follow only what the
// step changed; both must end as a walk of the whole page would make them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "document/file/CLMTopicDataManager.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "outline/grid/CSXGridControlNode.h"
#include "outline/grid/CSXGridControlRow.h"
#include "outline/page/CLMGridControl.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {
namespace {

// The rows as the outline holds them, in row order: depth, topic, text and fold, and whether the
// row is the one the controller finds for its topic.
std::string OutlineRows(CLMIdeoraViewController& c) {
  std::string out;
  CLMGridControl* grid = c.GetOutline();
  if (!grid) return "no outline";
  std::vector<std::pair<CSXGridControlNode*, int>> open;
  for (int32_t i = grid->GetRoot()->GetChildCount() - 1; i >= 0; --i)
    open.emplace_back(grid->GetRoot()->GetChild(i), 1);
  while (!open.empty()) {
    auto [node, depth] = open.back();
    open.pop_back();
    ILMBranchPos* p = c.FindBranchByGridRow(node);
    CSXGridControlRow* row = node->CSXGridControlRowContainer::GetRow();
    CSXGridControlCell* cell = row ? row->GetCell(CLMGridControl::kTopicColumn) : nullptr;
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + TopicName(p) + " '" +
           SXToUtf8(RtfToPlainText(cell ? cell->GetStoredText() : SXString())) + "'" +
           (node->IsExpanded() ? "" : " folded") + (c.FindGridRow(p) == node ? "" : " unlinked") +
           "\n";
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
      open.emplace_back(node->GetChild(i), depth + 1);
  }
  return out + std::to_string(c.GetOutlineRowCount()) + " linked\n";
}

// The rows the page's tree asks for, from a walk of it. Each topic's data is bound to the
// drawing the page shows it with, both ways.
std::string TreeRows(ILMBranchPos* central, CLMIdeoraViewController& c) {
  CLMTopicDataManager* data = c.GetDocument()->GetTopicDataManager();
  std::string out;
  std::vector<std::pair<ILMBranchPos*, int>> open;
  ILMBranchPos* root = central->GetParentBranchPos();
  for (int32_t i = root->GetChildCount() - 1; i >= 0; --i)
    open.emplace_back(root->GetChildBranchPos(i), 1);
  size_t count = 0;
  while (!open.empty()) {
    auto [p, depth] = open.back();
    open.pop_back();
    ++count;
    ILMTopicDrawing* drawing = c.FindTopicDrawing(p);
    const bool bound =
        drawing && data->FindTopicDrawing(p) == drawing && data->FindBranchPos(drawing) == p;
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + TopicName(p) + " '" + TopicName(p) +
           "'" + (p->AreSubBranchesVisible() ? "" : " folded") + (bound ? "" : " unbound") + "\n";
    for (int32_t i = p->GetChildCount() - 1; i >= 0; --i)
      open.emplace_back(p->GetChildBranchPos(i), depth + 1);
  }
  return out + std::to_string(count) + " linked\n";
}

class UndoRows : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    ASSERT_NE(c, nullptr);
    central = m.Central(page);
    m.RenameFinished(central, u"M");
  }
  // Every topic below the central one, in tree order.
  std::vector<ILMBranchPos*> Topics() {
    std::vector<ILMBranchPos*> out;
    std::vector<ILMBranchPos*> open{central};
    while (!open.empty()) {
      ILMBranchPos* p = open.back();
      open.pop_back();
      if (p != central) out.push_back(p);
      for (int32_t i = p->GetChildCount() - 1; i >= 0; --i) open.push_back(p->GetChildBranchPos(i));
    }
    return out;
  }
  void Select(ILMBranchPos* p) {
    c->GetDrawManager()->DeselectAll();
    if (ILMTopicDrawing* d = c->FindTopicDrawing(p)) c->GetDrawManager()->Select(d->AsDrawing());
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
  int named = 0;
};

// Random edits of every kind that changes rows (add, delete, move, indent, outdent, rename, fold),
// each undone and redone in random runs: after every undo and redo the rows equal a walk of the
// tree, and a sync of every row changes none of them.
TEST_F(UndoRows, RowsAfterRandomUndoAndRedoEqualAWalkOfTheTree) {
  for (int i = 0; i < 6; ++i) {
    ILMBranchPos* main = m.AddTopic(central, SXFromUtf8("T" + std::to_string(named++)));
    for (int k = 0; k < 3; ++k) m.AddTopic(main, SXFromUtf8("T" + std::to_string(named++)));
  }
  std::mt19937 random(54);
  auto pick = [&](const std::vector<ILMBranchPos*>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  int undoable = 0;
  int redoable = 0;
  for (int round = 0; round < 160; ++round) {
    const int what = std::uniform_int_distribution<int>(0, 9)(random);
    std::vector<ILMBranchPos*> topics = Topics();
    std::string did;
    if (what <= 6 || undoable == 0) {
      ILMBranchPos* p = topics.empty() ? central : pick(topics);
      const int kind = topics.empty() ? 0 : what % 7;
      switch (kind) {
        case 0:
          m.AddTopic(p, SXFromUtf8("T" + std::to_string(named++)));
          did = "add";
          break;
        case 1:
          Select(p);
          c->DeleteSelection();
          did = "delete";
          break;
        case 2: {
          ILMBranchPos* to = pick(topics);
          if (to == p || to->IsDescendantOf(p)) to = central;
          ILMBranchPos* from = p->GetParentBranchPos();
          m.Command([&] {
            p->SetParent(to, 0);
            m.Branches().PlaceTopic(p, from, to);
          });
          did = "move";
          break;
        }
        case 3:
          Select(p);
          c->IndentTopics();
          did = "indent";
          break;
        case 4:
          Select(p);
          c->OutdentTopics();
          did = "outdent";
          break;
        case 5:
          m.Command([&] {
            p->GetBranch()->GetTask()->SetName(SXFromUtf8("R" + std::to_string(named++)));
          });
          did = "rename";
          break;
        default:
          m.Command([&] { p->SetSubBranchesVisible(!p->AreSubBranchesVisible()); });
          did = "fold";
          break;
      }
      undoable = m.Undo().GetUndoCount();
      redoable = 0;
    } else {
      // A run of undos, then some of them redone.
      const int back = std::uniform_int_distribution<int>(1, std::min(undoable, 4))(random);
      for (int k = 0; k < back; ++k) {
        ASSERT_TRUE(m.Undo().Undo());
        ASSERT_EQ(OutlineRows(*c), TreeRows(central, *c)) << "round " << round << " undo " << k;
      }
      const int again = std::uniform_int_distribution<int>(0, back)(random);
      for (int k = 0; k < again; ++k) {
        ASSERT_TRUE(m.Undo().Redo());
        ASSERT_EQ(OutlineRows(*c), TreeRows(central, *c)) << "round " << round << " redo " << k;
      }
      undoable = m.Undo().GetUndoCount();
      redoable = m.Undo().GetRedoCount();
      did = "undo";
    }
    const std::string rows = OutlineRows(*c);
    ASSERT_EQ(rows, TreeRows(central, *c)) << "round " << round << " after " << did;
    c->SyncOutlineRows();
    ASSERT_EQ(OutlineRows(*c), rows) << "round " << round << " after " << did;
  }
  (void)redoable;
}

// The page's content bounds after undos and redos of edits equal a measure of every drawing, and
// the next edit after an undo keeps them so.
TEST_F(UndoRows, ContentBoundsAfterUndoEqualAMeasureOfThePage) {
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  std::vector<ILMBranchPos*> mains;
  for (int i = 0; i < 4; ++i) {
    mains.push_back(m.AddFinishedTopic(central, SXFromUtf8("T" + std::to_string(i))));
    for (int k = 0; k < 3; ++k) m.AddFinishedTopic(mains.back(), u"Leaf");
  }
  auto expectBounds = [&](const char* when) {
    SCOPED_TRACE(when);
    const SXRectD measured = dm->GetContentBounds(false);
    const SXRectD kept = dm->GetKeptContentBounds();
    EXPECT_EQ(kept.left, measured.left);
    EXPECT_EQ(kept.top, measured.top);
    EXPECT_EQ(kept.right, measured.right);
    EXPECT_EQ(kept.bottom, measured.bottom);
  };
  expectBounds("built");
  // A topic far out widens the page; its undo narrows it again, and a redo widens it.
  ILMBranchPos* far = m.AddFinishedTopic(mains[3], u"Far");
  m.Command([&] { far->MoveTo(5000, 4000); });
  expectBounds("moved far");
  m.Undo().Undo();
  expectBounds("move undone");
  m.Undo().Undo();
  expectBounds("add undone");
  m.Undo().Redo();
  expectBounds("add redone");
  m.Undo().Redo();
  expectBounds("move redone");
  // An edit right after an undo.
  m.Undo().Undo();
  m.AddFinishedTopic(mains[0], u"After");
  expectBounds("add after an undo");
  Select(mains[1]);
  c->DeleteSelection();
  expectBounds("deleted");
  m.Undo().Undo();
  expectBounds("delete undone");
}

}  // namespace
}  // namespace ideora::test
