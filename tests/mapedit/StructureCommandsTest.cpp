#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/kernel/CSXKernelProperty.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "outline/page/CLMGridControl.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {
namespace {

// The font a topic's text is set in ("" for a plain name).
// The face and size (half points) of a topic's text: "Tahoma 24".
std::string FontOf(ILMBranchPos* p) {
  const std::string rtf = SXToUtf8(p->GetBranch()->GetTask()->GetName());
  const size_t at = rtf.find("\\fcharset0 ");
  if (at == std::string::npos) return "";
  const size_t from = at + 11;
  std::string font = rtf.substr(from, rtf.find(';', from) - from);
  const size_t size = rtf.find("\\fs", from);
  if (size != std::string::npos) {
    size_t end = size + 3;
    while (end < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[end]))) ++end;
    font += " " + rtf.substr(size + 3, end - size - 3);
  }
  return font;
}

// Folded topics, as names: the topics whose sub-topics are hidden.
std::string Folded(ILMBranchPos* p) {
  std::string out;
  if (p->GetChildCount() > 0 && !p->AreSubBranchesVisible()) out += TopicName(p) + " ";
  for (int32_t i = 0; i < p->GetChildCount(); ++i) out += Folded(p->GetChildBranchPos(i));
  return out;
}

// A map M with main topics A, B, C, D; A has A1 and A2, B has B1 (with B11 and B11 has B111).
class StructureCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    central = m.Central(page);
    m.RenameFinished(central, u"M");
    a = Add(central, u"A");
    a1 = Add(a, u"A1");
    a2 = Add(a, u"A2");
    b = Add(central, u"B");
    b1 = Add(b, u"B1");
    b11 = Add(b1, u"B11");
    b111 = Add(b11, u"B111");
    cc = Add(central, u"C");
    d = Add(central, u"D");
    ASSERT_EQ(TopicShape(central), "M(A(A1,A2),B(B1(B11(B111))),C,D)");
  }
  // Appended, placed by the layout and finished, as the commands add topics.
  ILMBranchPos* Add(ILMBranchPos* parent, const char16_t* name) {
    return m.AddFinishedTopic(parent, name);
  }
  void Select(std::initializer_list<ILMBranchPos*> topics) {
    c->GetDrawManager()->DeselectAll();
    for (ILMBranchPos* t : topics) c->GetDrawManager()->Select(c->FindTopicDrawing(t)->AsDrawing());
  }
  // The command is one undo step: one Undo gives back the tree and the drawings, one Redo the
  // result.
  void Run(const std::function<void()>& command, const char* shape) {
    const std::string before = TopicShape(central) + Folded(central) + DumpPage(*c);
    const int32_t steps = m.Undo().GetUndoCount();
    command();
    EXPECT_EQ(TopicShape(central), shape);
    EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
    const std::string after = TopicShape(central) + Folded(central) + DumpPage(*c);
    m.Undo().Undo();
    EXPECT_EQ(TopicShape(central) + Folded(central) + DumpPage(*c), before);
    m.Undo().Redo();
    EXPECT_EQ(TopicShape(central) + Folded(central) + DumpPage(*c), after);
  }
  int32_t Level(ILMBranchPos* p) { return p->GetTreeItem()->GetLevel(); }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos *central = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr,
               *b1 = nullptr, *b11 = nullptr, *b111 = nullptr, *cc = nullptr, *d = nullptr;
};

// ---- indent

TEST_F(StructureCommands, IndentGoesUnderTheUnselectedSiblingAbove) {
  Select({a});
  EXPECT_FALSE(c->CanIndentTopics());
  Select({a2});
  ASSERT_TRUE(c->CanIndentTopics());
  Run([&] { c->IndentTopics(); }, "M(A(A1(A2)),B(B1(B11(B111))),C,D)");
  EXPECT_EQ(Level(a2), 3);
}

TEST_F(StructureCommands, TwoSelectedSiblingsGoUnderTheSameTopicInOrder) {
  Select({cc, b});
  Run([&] { c->IndentTopics(); }, "M(A(A1,A2,B(B1(B11(B111))),C),D)");
}

TEST_F(StructureCommands, ATopicWithItsSubtopicSelectedMovesAlone) {
  Select({b, b11});
  Run([&] { c->IndentTopics(); }, "M(A(A1,A2,B(B1(B11(B111)))),C,D)");
  Select({cc, b111});
  Run([&] { c->MoveTopicsToPrevious(); }, "M(C,A(A1,A2,B(B1(B11(B111)))),D)");
}

TEST_F(StructureCommands, TheCentralAndFloatingTopicsNeverMove) {
  const SXPointD at{1500, 40};
  c->AddFloatingTopic(&at);
  ILMBranchPos* floating = c->FirstSelectedTopic();
  ASSERT_NE(floating, nullptr);
  for (ILMBranchPos* top : {central, floating}) {
    Select({top});
    EXPECT_FALSE(c->CanIndentTopics());
    EXPECT_FALSE(c->CanOutdentSelection());
    EXPECT_FALSE(c->CanMoveTopicsToPrevious());
    EXPECT_FALSE(c->CanMoveTopicsToNext());
    c->IndentTopics();
    c->OutdentTopics();
    c->MoveTopicsToPrevious();
    c->MoveTopicsToNext();
    EXPECT_EQ(Level(top), 0);
    EXPECT_EQ(TopicShape(central), "M(A(A1,A2),B(B1(B11(B111))),C,D)");
  }
}

// Indent and moves to the previous and next place, of random selections in a random map: each
// selected topic (those below another selected one stay where they are), taken in the order of
// a walk of the whole tree (backwards for a move to the next place), goes last under the nearest
// sibling above it that is not selected, the tree read as the topics before it left it; or trades
// places with the nearest unselected sibling before or after it, found in the tree as it stood
// before the command. The model below walks the whole tree as those rules say; the commands find
// the same places from the selected topics' own.
TEST_F(StructureCommands, IndentAndMovesOfRandomSelectionsFollowAWalkOfTheWholeTree) {
  std::mt19937 rng(5);
  const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  std::vector<ILMBranchPos*> topics{a, a1, a2, b, b1, b11, b111, cc, d};
  for (int i = 0; i < 16; ++i) {
    ILMBranchPos* parent = i % 4 == 0 ? central : topics[pick(topics.size())];
    topics.push_back(Add(parent, SXFromUtf8("T" + std::to_string(i)).c_str()));
  }
  struct Node {
    ILMBranchPos* topic;
    Node* parent;
    std::vector<Node*> children;
  };
  for (int round = 0; round < 60; ++round) {
    // The model: the map as it stands.
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<Node*> walk;
    const std::function<Node*(ILMBranchPos*, Node*)> mirror = [&](ILMBranchPos* p, Node* up) {
      nodes.push_back(std::make_unique<Node>(Node{p, up, {}}));
      Node* n = nodes.back().get();
      walk.push_back(n);
      for (int32_t i = 0; i < p->GetChildCount(); ++i)
        n->children.push_back(mirror(p->GetChildBranchPos(i), n));
      return n;
    };
    mirror(central, nullptr);
    std::vector<ILMBranchPos*> chosen;
    const size_t count = 1 + pick(4);
    for (size_t i = 0; i < count; ++i) chosen.push_back(topics[pick(topics.size())]);
    std::vector<Node*> selected;
    for (Node* n : walk) {
      if (std::find(chosen.begin(), chosen.end(), n->topic) == chosen.end()) continue;
      bool below = false;
      for (Node* up = n->parent; up; up = up->parent)
        below = below || std::find(chosen.begin(), chosen.end(), up->topic) != chosen.end();
      if (!below) selected.push_back(n);
    }
    const auto isSelected = [&](Node* n) {
      return std::find(selected.begin(), selected.end(), n) != selected.end();
    };
    const size_t command = pick(3);
    const size_t n = walk.size();
    for (size_t j = 0; j < n; ++j) {
      // A move to the next place starts from the end of the walk.
      const size_t k = command == 2 ? n - 1 - j : j;
      Node* t = walk[k];
      if (!isSelected(t) || !t->parent) continue;
      Node* target = nullptr;
      if (command == 2) {
        for (size_t i = k + 1; i < n && !target; ++i)
          if (walk[i]->parent == t->parent && !isSelected(walk[i])) target = walk[i];
      } else {
        for (size_t i = k; i-- > 0 && !target;)
          if (walk[i]->parent == t->parent && !isSelected(walk[i])) target = walk[i];
      }
      if (!target) continue;
      auto& siblings = t->parent->children;
      if (command == 0) {
        siblings.erase(std::find(siblings.begin(), siblings.end(), t));
        target->children.push_back(t);
        t->parent = target;
      } else {
        std::iter_swap(std::find(siblings.begin(), siblings.end(), t),
                       std::find(siblings.begin(), siblings.end(), target));
      }
    }
    const std::function<std::string(Node*)> shape = [&](Node* n) {
      std::string out = TopicName(n->topic);
      if (n->children.empty()) return out;
      out += "(";
      for (size_t i = 0; i < n->children.size(); ++i) out += (i ? "," : "") + shape(n->children[i]);
      return out + ")";
    };
    const std::string expected = shape(walk.front());

    c->GetDrawManager()->DeselectAll();
    for (ILMBranchPos* t : chosen) c->GetDrawManager()->Select(c->FindTopicDrawing(t)->AsDrawing());
    if (command == 0) c->IndentTopics();
    if (command == 1) c->MoveTopicsToPrevious();
    if (command == 2) c->MoveTopicsToNext();
    ASSERT_EQ(TopicShape(central), expected) << "round " << round << " command " << command;
    // Every other round builds on the last one's result.
    if (round % 2 == 0) m.Undo().Undo();
  }
}

// ---- outdent

TEST_F(StructureCommands, OutdentOfALevelTwoTopicMakesAMainTopic) {
  Select({a});
  EXPECT_FALSE(c->CanOutdentSelection());
  Select({a2});
  ASSERT_TRUE(c->CanOutdentSelection());
  Run([&] { c->OutdentTopics(); }, "M(A(A1),A2,B(B1(B11(B111))),C,D)");
  EXPECT_EQ(Level(a2), 1);
  // It looks like a main topic added by Enter, not like a sub-topic added by Ins.
  Select({a1});
  c->AddTopic(true);
  const std::string subFont = FontOf(c->FirstSelectedTopic());
  c->GetDrawManager()->DeselectAll();
  c->AddTopic(false);
  const std::string mainFont = FontOf(c->FirstSelectedTopic());
  ASSERT_NE(mainFont, subFont);
  EXPECT_EQ(FontOf(a2), mainFont);
  // Its branch line now hangs on the central topic.
  EXPECT_EQ(dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(a2))->GetParentTopicDrawing(),
            c->FindTopicDrawing(central)->AsDrawing());
}

TEST_F(StructureCommands, OutdentTakesTheFollowingSiblingsAlong) {
  // Under X: B, C and D in this order, and B has B1.
  ILMBranchPos* x = Add(central, u"X");
  ILMBranchPos* xb = Add(x, u"XB");
  Add(xb, u"XB1");
  Add(x, u"XC");
  Add(x, u"XD");
  ASSERT_EQ(TopicShape(x), "X(XB(XB1),XC,XD)");
  Select({xb});
  Run([&] { c->OutdentTopics(); }, "M(A(A1,A2),B(B1(B11(B111))),C,D,X,XB(XB1,XC,XD))");
  EXPECT_EQ(x->GetChildCount(), 0);
}

// ---- moves

TEST_F(StructureCommands, MovesSwapWithTheNearestUnselectedSibling) {
  Select({b});
  ASSERT_TRUE(c->CanMoveTopicsToPrevious());
  ASSERT_TRUE(c->CanMoveTopicsToNext());
  const SLMPoint wasA = a->GetPosition();
  const SLMPoint wasB = b->GetPosition();
  Run([&] { c->MoveTopicsToPrevious(); }, "M(B(B1(B11(B111))),A(A1,A2),C,D)");
  EXPECT_EQ(b->GetPosition().x, wasA.x);
  EXPECT_EQ(b->GetPosition().y, wasA.y);
  EXPECT_EQ(a->GetPosition().x, wasB.x);
  EXPECT_EQ(a->GetPosition().y, wasB.y);
  m.Undo().Undo();
  // A run of selected siblings moves one step together.
  Select({b, cc});
  Run([&] { c->MoveTopicsToNext(); }, "M(A(A1,A2),D,B(B1(B11(B111))),C)");
}

TEST_F(StructureCommands, TheFirstAndLastSiblingsHaveNowhereToGo) {
  Select({a1});
  EXPECT_FALSE(c->CanMoveTopicsToPrevious());
  Select({d});
  EXPECT_FALSE(c->CanMoveTopicsToNext());
  Select({a});
  EXPECT_FALSE(c->CanMoveTopicsToPrevious());
  const std::string before = TopicShape(central);
  c->MoveTopicsToPrevious();
  EXPECT_EQ(TopicShape(central), before);
}

// ---- levels

TEST_F(StructureCommands, LevelTwoFoldsEveryGrandchild) {
  c->GetDrawManager()->DeselectAll();
  EXPECT_TRUE(c->HasDepth(3));
  EXPECT_TRUE(c->HasDepth(4));
  EXPECT_FALSE(c->HasDepth(5));
  Run([&] { c->ShowLevel(2); }, "M(A(A1,A2),B(B1(B11(B111))),C,D)");
  // Below the fold everything is folded.
  EXPECT_EQ(Folded(central), "B1 B11 ");
  EXPECT_TRUE(central->AreSubBranchesVisible());
  EXPECT_TRUE(a->AreSubBranchesVisible() && b->AreSubBranchesVisible());
  // Hidden: what lies below the fold.
  EXPECT_FALSE(c->FindTopicDrawing(b11)->AsDrawing()->IsVisible());
  EXPECT_TRUE(c->FindTopicDrawing(b1)->AsDrawing()->IsVisible());
  c->ShowLevel(1);
  EXPECT_EQ(Folded(central), "A B B1 B11 ");
  EXPECT_TRUE(c->HasHiddenSubtopics());
  c->ShowAllTopics();
  EXPECT_EQ(Folded(central), "");
  EXPECT_FALSE(c->HasHiddenSubtopics());
}

TEST_F(StructureCommands, ShowAllIsOfferedWhenOneDeepTopicIsFolded) {
  c->GetDrawManager()->DeselectAll();
  EXPECT_FALSE(c->HasHiddenSubtopics());
  m.Command([&] { b11->SetSubBranchesVisible(false); });
  EXPECT_TRUE(c->HasHiddenSubtopics());
  Select({a});
  EXPECT_FALSE(c->HasHiddenSubtopics());
  Select({b});
  EXPECT_TRUE(c->HasHiddenSubtopics());
}

TEST_F(StructureCommands, CollapseFoldsOnlyTheOuterSelectedTopic) {
  Select({b, b1});
  ASSERT_TRUE(c->CanCollapse());
  EXPECT_FALSE(c->CanExpand());
  Run([&] { c->CollapseTopics(); }, "M(A(A1,A2),B(B1(B11(B111))),C,D)");
  EXPECT_EQ(Folded(central), "B ");
  Select({b, b1});
  EXPECT_FALSE(c->CanCollapse());
  EXPECT_TRUE(c->CanExpand());
  c->ExpandTopics();
  EXPECT_EQ(Folded(central), "");
  // A topic without sub-topics is neither collapsed nor expanded.
  Select({cc});
  EXPECT_FALSE(c->CanCollapse());
  EXPECT_FALSE(c->CanExpand());
}

// ---- arrangement, ordering, numbering

TEST_F(StructureCommands, ArrangeStoresItsCodeAndChecksItsEntry) {
  const struct {
    int32_t command;
    int32_t code;
  } cases[] = {{32875, 0}, {32876, 2}, {32877, 1}, {32878, 4}, {32879, 3}};
  for (const auto& k : cases) {
    const int32_t steps = m.Undo().GetUndoCount();
    c->ArrangeMap(k.command);
    EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(central->GetBranch()->GetSide(), k.code) << k.command;
    for (const auto& other : cases)
      EXPECT_EQ(c->IsArrangeChecked(other.command), other.command == k.command);
    EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
  }
}

TEST_F(StructureCommands, TopicOrderingIsStoredOnTheCentralAndRootTopics) {
  const int32_t steps = m.Undo().GetUndoCount();
  c->SetTopicOrdering(32904);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  EXPECT_EQ(central->GetBranch()->GetTopicOrdering(), 5);
  EXPECT_EQ(central->GetParentBranchPos()->GetBranch()->GetTopicOrdering(), 5);
  EXPECT_TRUE(c->IsTopicOrderingChecked(32904));
  EXPECT_FALSE(c->IsTopicOrderingChecked(32899));
  EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
  m.Undo().Undo();
  EXPECT_EQ(central->GetBranch()->GetTopicOrdering(), 0);
  EXPECT_TRUE(c->IsTopicOrderingChecked(32899));
}

TEST_F(StructureCommands, SortingStartsAtTheCentralTopic) {
  m.Command([&] { cc->GetBranch()->GetTask()->SetName(u"0C"); });
  Select({b1});
  Run([&] { c->SortTopics(7, 1, true); }, "M(D,B(B1(B11(B111))),A(A1,A2),0C)");
}

TEST_F(StructureCommands, AutoNumerationToggledTwiceRestoresTheProperty) {
  CSXKernelProperty* properties = m.doc->GetProperties();
  const bool start = properties->GetBool(kPropAutoNumbering, false);
  EXPECT_EQ(c->IsAutoNumeration(), start);
  const int32_t steps = m.Undo().GetUndoCount();
  c->ToggleAutoNumeration();
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  EXPECT_EQ(properties->GetBool(kPropAutoNumbering, false), !start);
  EXPECT_EQ(c->IsAutoNumeration(), !start);
  c->ToggleAutoNumeration();
  EXPECT_EQ(properties->GetBool(kPropAutoNumbering, false), start);
  m.Undo().Undo();
  EXPECT_EQ(c->IsAutoNumeration(), !start);
}

// Each topic's drawing with the number it shows and, in brackets, its place in the tree:
// "A1 '1.1' (1.1)".
std::string Numbers(CLMIdeoraViewController& c, ILMBranchPos* p, const std::string& place = "") {
  std::string out;
  if (ILMTopicDrawing* d = c.FindTopicDrawing(p)) {
    auto* td = dynamic_cast<CLMTopicDrawing*>(d);
    out += TopicName(p) + " '" + SXToUtf8(td ? td->GetNumberText() : SXString()) + "' (" + place +
           ")\n";
  }
  for (int32_t i = 0; i < p->GetChildCount(); ++i)
    out += Numbers(c, p->GetChildBranchPos(i),
                   (place.empty() ? "" : place + ".") + std::to_string(i + 1));
  return out;
}

// On a numbered map every topic whose place changed shows its new number after a command that
// moves topics in the tree without moving them on the map (detach, a re-parent), and after its
// undo and redo; the drawings are what a fresh build of the page gives.
TEST_F(StructureCommands, NumbersFollowDetachAndReparent) {
  // A re-parent in the tree alone, as the outline makes it: in one step with the topic's new
  // level's look, and no position event.
  const auto Reparent = [&](ILMBranchPos* topic, ILMBranchPos* parent, int32_t index) {
    m.Undo().BeginCommand(0);
    m.Command([&] {
      dynamic_cast<CLPTreeItem*>(topic->GetTreeItem())->ChangeParent(parent->GetTreeItem(), index);
    });
    c->ApplyLevelStyle(topic, CLMIdeoraViewController::kWholeSubtree);
    m.Undo().EndCommand();
  };
  c->ToggleAutoNumeration();
  ASSERT_TRUE(c->IsAutoNumeration());
  const struct {
    const char* name;
    std::function<void()> command;
  } commands[] = {
      {"detach",
       [&] {
         Select({a1});
         c->DetachTopic();
       }},
      {"re-parent", [&] { Reparent(b1, cc, -1); }},
      {"re-parent first", [&] { Reparent(d, a, 0); }},
      {"indent",
       [&] {
         Select({b});
         c->IndentTopics();
       }},
      {"outdent",
       [&] {
         Select({a2});
         c->OutdentTopics();
       }},
      {"move up",
       [&] {
         Select({cc});
         c->MoveTopicsToPrevious();
       }},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    const std::string before = Numbers(*c, central);
    command.command();
    const std::string after = Numbers(*c, central);
    EXPECT_NE(after, before);
    // Every drawing's number is the numbering's.
    std::istringstream rows(after);
    for (std::string row; std::getline(rows, row);) {
      const size_t open = row.find(" '");
      const size_t close = row.find("' (");
      ASSERT_NE(close, std::string::npos) << row;
      EXPECT_EQ(row.substr(open + 2, close - open - 2) + ")", row.substr(close + 3)) << row;
    }
    EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
    m.Undo().Undo();
    EXPECT_EQ(Numbers(*c, central), before);
    m.Undo().Redo();
    EXPECT_EQ(Numbers(*c, central), after);
  }
}

// The outline numbers its rows while Auto Numeration is on, and stops when it is switched off;
// undo and redo of the switch take the outline along.
TEST_F(StructureCommands, TheOutlinesNumberingFollowsAutoNumerationBothWays) {
  CLMGridControl* grid = c->GetOutline();
  ASSERT_NE(grid, nullptr);
  ASSERT_FALSE(c->IsAutoNumeration());
  EXPECT_FALSE(grid->IsNumbering());
  const std::string plain = Numbers(*c, central);
  c->ToggleAutoNumeration();
  EXPECT_TRUE(grid->IsNumbering());
  const std::string numbered = Numbers(*c, central);
  EXPECT_NE(numbered, plain);
  EXPECT_NE(numbered.find("A1 '1.1'"), std::string::npos) << numbered;
  EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
  c->ToggleAutoNumeration();
  EXPECT_FALSE(grid->IsNumbering());
  EXPECT_EQ(Numbers(*c, central).find("A1 '1.1'"), std::string::npos);
  EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
  m.Undo().Undo();
  EXPECT_TRUE(grid->IsNumbering());
  EXPECT_EQ(Numbers(*c, central), numbered);
  m.Undo().Undo();
  EXPECT_FALSE(grid->IsNumbering());
  m.Undo().Redo();
  EXPECT_TRUE(grid->IsNumbering());
}

}  // namespace
}  // namespace ideora::test
