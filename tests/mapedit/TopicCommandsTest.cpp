/*
 * Runs the controller's topic commands and the queries behind its menus on a small live map, and
 * checks the tree, the drawings and the selection they leave. A test builds its topics with Add,
 * picks some with Select and calls the controller. Where the command should be a single undo step,
 * ExpectOneStep compares the text that State makes of the page before the command, after it, after
 * an undo and after a redo. The document and its undo history are shared by all steps of a test,
 * so setup changes count as undo steps too, and an undo must be matched to the step it takes back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "drawing/shapes/CSXDShapeDrawing.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {
namespace {

// googletest builds a new fixture for each test, so tests share no map and no undo history.
// `page`, `c` and `central` are plain pointers got from `m`, and are of use only while it lives.
class TopicCommands : public ::testing::Test {
 protected:
  // The central topic is renamed to M so that the expected tree shapes can start with a short,
  // fixed name. A failed ASSERT here keeps the test body from running with null pointers.
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    ASSERT_NE(c, nullptr);
    central = m.Central(page);
    m.RenameFinished(central, u"M");
  }
  // Uses AddTopic, not the AddFinishedTopic that gives a topic the looks the commands give. A test
  // that compares the page with a fresh build has to add its topics with the latter.
  ILMBranchPos* Add(ILMBranchPos* parent, const char16_t* name) { return m.AddTopic(parent, name); }
  // Null when the topic has no drawing or one of another class; State relies on this and then
  // leaves out the topic's options.
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  CLMIdeoraDrawManager* Dm() { return c->GetDrawManager(); }
  // Replaces the selection and selects in the order given, so {a1, a} puts a sub-topic ahead of
  // its parent. To add to a selection instead, the tests call Dm()->Select directly.
  void Select(std::initializer_list<ILMBranchPos*> topics) {
    Dm()->DeselectAll();
    for (ILMBranchPos* t : topics) Dm()->Select(DrawingOf(t));
  }
  // Gives one entry for each selected drawing and filters nothing, so a size of 1 also shows that
  // no other drawing is selected beside the topic.
  std::vector<ILMBranchPos*> SelectedTopics() {
    std::vector<ILMBranchPos*> out;
    for (CSXDDrawing* d : c->SelectedDrawings()) out.push_back(c->TopicOf(d));
    return out;
  }
  int32_t UndoCount() { return m.Undo().GetUndoCount(); }
  // What the commands change: the tree, each topic's own values, and the page's drawings.
  std::string State() {
    // TopicShape covers only the tree below the central topic. Floating topics hang beside it
    // under the same parent, so they are put on the stack as well; otherwise a change to a
    // detached or floating topic would be missing from the rows below.
    std::string out = TopicShape(central) + "\n";
    std::vector<ILMBranchPos*> stack{central};
    for (int32_t i = 0; i < central->GetParentBranchPos()->GetChildCount(); ++i)
      if (central->GetParentBranchPos()->GetChildBranchPos(i) != central)
        stack.push_back(central->GetParentBranchPos()->GetChildBranchPos(i));
    // The last topic pushed is taken first, so siblings come out in reverse: M(A,B) without
    // floating topics gives the rows M, B, A. Only a fixed order matters, since the text is only
    // compared with other results of State.
    while (!stack.empty()) {
      ILMBranchPos* p = stack.back();
      stack.pop_back();
      ILMBranch* b = p->GetBranch();
      CLMTopicDrawing* d = DrawingOf(p);
      out += TopicName(p) + " level " + std::to_string(p->GetTreeItem()->GetLevel()) + " picture " +
             std::to_string(b->GetPictureId()) + " note '" + SXToUtf8(b->GetTask()->GetNote()) +
             "' symbols " + std::to_string(b->GetQuickSymbolCount()) + " callout " +
             std::to_string(CLMIdeoraViewController::IsCallout(p)) + " open " +
             std::to_string(p->AreSubBranchesVisible()) + " at " +
             std::to_string(p->GetPosition().x) + "," + std::to_string(p->GetPosition().y);
      if (d)
        out += " options " + std::to_string(d->GetTopicOptionA()) + "/" +
               std::to_string(d->GetTopicOptionB());
      out += "\n";
      for (int32_t i = 0; i < p->GetChildCount(); ++i) stack.push_back(p->GetChildBranchPos(i));
    }
    // The dump of the drawings comes on top of the topics' values, so an undo that restores the
    // tree but not what is drawn still makes a difference.
    return out + DumpPage(*c);
  }
  // Runs a command that must change the page as exactly one undo step: `after` checks its
  // result, then one Undo must bring back the page as it was and one Redo the result.
  void ExpectOneStep(
      const std::function<void()>& command, const std::function<void()>& after = [] {}) {
    const std::string before = State();
    const int32_t steps = UndoCount();
    command();
    EXPECT_EQ(UndoCount(), steps + 1);
    const std::string result = State();
    // A command that changed nothing would pass the undo and redo comparisons below without
    // proving anything.
    EXPECT_NE(result, before);
    // Runs while the command's result and selection still stand, which is the place for checks on
    // the selection. It must add no undo step, or the Undo below would take back that step instead
    // of the command.
    after();
    m.Undo().Undo();
    EXPECT_EQ(State(), before);
    // The redo comes last, so the test goes on from the command's result, but with nothing
    // selected: a later query on the selection needs a new Select.
    m.Undo().Redo();
    EXPECT_EQ(State(), result);
  }
  // An undo step of its own, so undoing a later command leaves the picture in place. An id of -1
  // means no picture.
  void SetPicture(ILMBranchPos* p, int32_t id) {
    m.Command([&] { m.Branches().SetPictureId(p->GetBranch(), id); });
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
};

// ---- Enter and Insert

TEST_F(TopicCommands, EnterAndInsertPlaceTheNewTopicByTheSelection) {
  ILMBranchPos* a = Add(central, u"A");
  ILMBranchPos* a1 = Add(a, u"A1");
  Add(a, u"A2");
  Add(central, u"B");
  // `sub` is false for Enter and true for Ins, and a null `selected` means an empty selection.
  // `name` is the name the command itself gives; `shape` is the tree after the test has renamed
  // the new topic to "new".
  struct Case {
    const char* what;
    ILMBranchPos* selected;
    bool sub;
    const char* shape;
    const char* name;
  };
  // The given name follows the level: directly under M it is "Main Topic", deeper it is
  // "Subtopic". Enter puts the topic right after the selected one, Ins last among its children;
  // the central topic has no sibling place, so Enter there appends a main topic just as Ins does.
  const Case cases[] = {
      {"Enter, nothing selected", nullptr, false, "M(A(A1,A2),B,new)", "Main Topic"},
      {"Enter on the central topic", central, false, "M(A(A1,A2),B,new)", "Main Topic"},
      {"Enter on a main topic", a, false, "M(A(A1,A2),new,B)", "Main Topic"},
      {"Enter on a sub-topic", a1, false, "M(A(A1,new,A2),B)", "Subtopic"},
      {"Ins on the central topic", central, true, "M(A(A1,A2),B,new)", "Main Topic"},
      {"Ins on a main topic", a, true, "M(A(A1,A2,new),B)", "Subtopic"},
      {"Ins on a sub-topic", a1, true, "M(A(A1(new),A2),B)", "Subtopic"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.selected) {
      Select({k.selected});
    } else {
      Dm()->DeselectAll();
    }
    const int32_t steps = UndoCount();
    c->AddTopic(k.sub);
    EXPECT_EQ(UndoCount(), steps + 1);
    // The new topic is selected and has its drawing.
    std::vector<ILMBranchPos*> now = SelectedTopics();
    ASSERT_EQ(now.size(), 1u);
    ILMBranchPos* added = now[0];
    ASSERT_NE(DrawingOf(added), nullptr);
    EXPECT_EQ(TopicName(added), k.name);
    m.Command([&] { added->GetBranch()->GetTask()->SetName(u"new"); });
    EXPECT_EQ(TopicShape(central), k.shape);
    // Two steps to take back, first the rename and then the new topic, so that the next case
    // starts from the same tree.
    m.Undo().Undo();
    m.Undo().Undo();
    EXPECT_EQ(TopicShape(central), "M(A(A1,A2),B)");
  }
}

// Unfolding belongs to the same undo step as the new topic: State records whether sub-topics are
// open, so the one Undo has to fold A again.
TEST_F(TopicCommands, AddingUnderAFoldedTopicUnfoldsIt) {
  ILMBranchPos* a = Add(central, u"A");
  Add(a, u"A1");
  m.Command([&] { a->SetSubBranchesVisible(false); });
  Select({a});
  ExpectOneStep([&] { c->AddTopic(true); });
  EXPECT_TRUE(a->AreSubBranchesVisible());
  EXPECT_TRUE(DrawingOf(a->GetChildBranchPos(1))->IsVisible());
}

TEST_F(TopicCommands, CalloutsAndFloatingTopics) {
  ILMBranchPos* a = Add(central, u"A");
  // Without a selected topic there is no callout to add.
  Dm()->DeselectAll();
  const int32_t steps = UndoCount();
  c->AddCalloutTopic();
  EXPECT_EQ(UndoCount(), steps);
  Select({a});
  ExpectOneStep(
      [&] { c->AddCalloutTopic(); },
      [&] { EXPECT_EQ(SelectedTopics(), std::vector<ILMBranchPos*>{a->GetChildBranchPos(0)}); });
  ILMBranchPos* callout = a->GetChildBranchPos(0);
  ASSERT_NE(callout, nullptr);
  EXPECT_EQ(TopicName(callout), "Callout");
  EXPECT_TRUE(CLMIdeoraViewController::IsCallout(callout));
  EXPECT_FALSE(CLMIdeoraViewController::IsCallout(a));

  const SXPointD at{400.0, 90.0};
  ILMBranchPos* floating = nullptr;
  // The new topic is picked up inside the check because the selection is gone once ExpectOneStep
  // has undone and redone the command.
  ExpectOneStep([&] { c->AddFloatingTopic(&at); }, [&] { floating = SelectedTopics().at(0); });
  EXPECT_EQ(TopicName(floating), "Floating Topic");
  // Level 0 is the central topic's level too, so IsCentralTopic is needed to tell the two apart.
  EXPECT_EQ(floating->GetTreeItem()->GetLevel(), 0);
  EXPECT_FALSE(floating->IsCentralTopic());
  EXPECT_EQ(floating->GetPosition().x, 400.0);
  EXPECT_EQ(floating->GetPosition().y, 90.0);
  // Without a point: the point where the context menu was opened.
  c->SetContextMenuPoint({-50.0, 30.0});
  c->AddFloatingTopic(nullptr);
  EXPECT_EQ(SelectedTopics().at(0)->GetPosition().x, -50.0);
}

// ---- Delete

TEST_F(TopicCommands, DeleteWithTheCentralTopicAndTwoDescendantsKeepsTheCentralTopic) {
  ILMBranchPos* a = Add(central, u"A");
  ILMBranchPos* a1 = Add(a, u"A1");
  ILMBranchPos* b = Add(central, u"B");
  Add(b, u"B1");
  SetPicture(central, 10000);
  // The three selected topics fare differently: the central one stays and loses its picture, A1
  // goes alone and leaves A behind, and B goes together with B1.
  Select({central, a1, b});
  EXPECT_TRUE(c->CanDelete());
  ExpectOneStep([&] { c->DeleteSelection(); });
  EXPECT_EQ(TopicShape(central), "M(A)");
  // The central topic's picture went in the same step.
  EXPECT_EQ(central->GetBranch()->GetPictureId(), -1);
  EXPECT_EQ(DrawingOf(central)->GetPictureId(), -1);
  // Takes back only the deletion. Setting the picture was an earlier step, so id 10000 is expected
  // back and not -1.
  m.Undo().Undo();
  EXPECT_EQ(central->GetBranch()->GetPictureId(), 10000);
  EXPECT_EQ(TopicShape(central), "M(A(A1),B(B1))");
}

TEST_F(TopicCommands, DeleteTakesAPictureFirstAndTheTopicOnTheSecondPress) {
  ILMBranchPos* a = Add(central, u"A");
  SetPicture(a, 10001);
  Select({a});
  EXPECT_TRUE(c->SelectionHasPicture());
  ExpectOneStep([&] { c->DeleteSelection(); });
  EXPECT_EQ(TopicShape(central), "M(A)");
  EXPECT_EQ(a->GetBranch()->GetPictureId(), -1);
  // An undo or a redo empties the selection.
  Select({a});
  EXPECT_FALSE(c->SelectionHasPicture());
  ExpectOneStep([&] { c->DeleteSelection(); });
  EXPECT_EQ(TopicShape(central), "M");
}

TEST_F(TopicCommands, DeletingATopicWithItsOwnSubtopicSelectedDeletesTheSubtreeOnce) {
  // Added as the commands add them, so that a build from the kernel gives the same looks.
  ILMBranchPos* a = m.AddFinishedTopic(central, u"A");
  ILMBranchPos* a1 = m.AddFinishedTopic(a, u"A1");
  m.AddFinishedTopic(a1, u"A11");
  m.AddFinishedTopic(central, u"B");
  // The sub-topic is selected before its parent, so the command meets A1 both by itself and as
  // part of A's subtree.
  Select({a1, a});
  ExpectOneStep([&] { c->DeleteSelection(); });
  EXPECT_EQ(TopicShape(central), "M(B)");
  EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
}

TEST_F(TopicCommands, DeleteTakesRelationsOfTheSubtreeAndSelectedRelations) {
  ILMBranchPos* a = Add(central, u"A");
  ILMBranchPos* a1 = Add(a, u"A1");
  ILMBranchPos* b = Add(central, u"B");
  ILMBranchPos* d = Add(central, u"D");
  m.Command([&] {
    m.Relations().AddRelation(a1->GetBranch(), b->GetBranch());
    m.Relations().AddRelation(b->GetBranch(), d->GetBranch());
  });
  ASSERT_EQ(c->GetLinks()->relationDrawings.size(), 2u);
  // Only A is selected, yet the relation from A1 to B has to go, because its end lies in the
  // deleted subtree. The one between B and D touches nothing deleted and stays.
  Select({a});
  ExpectOneStep([&] { c->DeleteSelection(); });
  EXPECT_EQ(c->GetLinks()->relationDrawings.size(), 1u);
  EXPECT_EQ(m.Relations().FindRelation(a1->GetBranch(), b->GetBranch()), nullptr);
  // A selected relation alone: the selection has no topic, and Delete takes the relation.
  Dm()->DeselectAll();
  Dm()->Select(c->GetLinks()->relationDrawings.begin()->second);
  EXPECT_TRUE(c->HasSelection());
  EXPECT_FALSE(c->SelectionHasBranch());
  EXPECT_TRUE(c->CanDelete());
  ExpectOneStep([&] { c->DeleteSelection(); });
  EXPECT_TRUE(c->GetLinks()->relationDrawings.empty());
  EXPECT_EQ(m.Relations().FindRelation(b->GetBranch(), d->GetBranch()), nullptr);
  EXPECT_EQ(TopicShape(central), "M(B,D)");
}

// ---- selection queries

TEST_F(TopicCommands, SelectionQueriesAnswerForTheMenus) {
  ILMBranchPos* a = Add(central, u"A");
  ILMBranchPos* a1 = Add(a, u"A1");
  Dm()->DeselectAll();
  EXPECT_FALSE(c->HasSelection());
  EXPECT_TRUE(c->CanDelete());  // nothing selected is not the central topic alone
  Select({central});
  EXPECT_TRUE(c->SelectionHasBranch());
  EXPECT_TRUE(c->IsCentralTopicSelected(false));
  EXPECT_FALSE(c->CanDeleteSelection());
  EXPECT_FALSE(c->CanDetachTopic());
  // With a picture the central topic alone can be "deleted": the picture goes.
  SetPicture(central, 10000);
  // The argument says whether a picture counts: with true, a central topic that has one no longer
  // answers as the central topic alone, which is what lets Delete act on it.
  EXPECT_TRUE(c->IsCentralTopicSelected(false));
  EXPECT_FALSE(c->IsCentralTopicSelected(true));
  EXPECT_TRUE(c->CanDelete());
  SetPicture(central, -1);
  Select({central, a});
  EXPECT_FALSE(c->IsCentralTopicSelected(false));
  EXPECT_TRUE(c->CanDelete());

  Select({a});
  EXPECT_FALSE(c->SelectionHasTextNote());
  EXPECT_FALSE(c->SelectionHasTaskInfo());
  EXPECT_FALSE(c->SelectionHasSymbols());
  EXPECT_TRUE(c->CanDetachTopic());
  // A stays selected through Command, unlike after an undo, so the queries below still ask about
  // the same topic that answered no to all three before.
  m.Command([&] {
    a->GetBranch()->GetTask()->SetNote(u"note");
    a->GetBranch()->SetFlags(0x04, true);
    a->GetBranch()->AddQuickSymbol(12, -1);
  });
  EXPECT_TRUE(c->SelectionHasTextNote());
  EXPECT_TRUE(c->SelectionHasTaskInfo());
  EXPECT_TRUE(c->SelectionHasSymbols());
  ExpectOneStep([&] { c->DeleteTextNote(); });
  EXPECT_FALSE(c->SelectionHasTextNote());

  // A main topic cannot be outdented; its child can; both selected, the child goes with its
  // parent, so nothing can be outdented.
  EXPECT_FALSE(c->CanOutdentSelection());
  Select({a1});
  EXPECT_TRUE(c->CanOutdentSelection());
  Select({a, a1});
  EXPECT_FALSE(c->CanOutdentSelection());
}

TEST_F(TopicCommands, CheckSelectionKindsRefusesShapesAndOptionallyLines) {
  ILMBranchPos* a = Add(central, u"A");
  ILMBranchPos* b = Add(central, u"B");
  m.Command([&] { m.Relations().AddRelation(a->GetBranch(), b->GetBranch()); });
  Dm()->DeselectAll();
  EXPECT_FALSE(c->CheckSelectionKinds(true));
  Select({a});
  EXPECT_TRUE(c->CheckSelectionKinds(false));
  // Added to the selection beside A. The argument tells whether relation lines are allowed, so the
  // same selection passes with true and is refused with false.
  Dm()->Select(c->GetLinks()->relationDrawings.begin()->second);
  EXPECT_TRUE(c->CheckSelectionKinds(true));
  EXPECT_FALSE(c->CheckSelectionKinds(false));
  // The shape is made straight in the draw manager and belongs to no topic; the draw context has
  // to be told of the change before and after.
  c->GetDrawKernel()->GetContext()->BeginChange();
  CSXDDrawing* shape = Dm()->CreateDrawing(&CSXDShapeDrawing::classID);
  c->GetDrawKernel()->GetContext()->EndChange();
  ASSERT_NE(shape, nullptr);
  Select({a});
  Dm()->Select(shape);
  EXPECT_FALSE(c->CheckSelectionKinds(true));
}

TEST_F(TopicCommands, FormatTopicsWantsOneKindOfTopic) {
  ILMBranchPos* a = Add(central, u"A");
  Select({a});
  c->AddCalloutTopic();
  ILMBranchPos* callout = a->GetChildBranchPos(0);
  Select({a});
  EXPECT_TRUE(c->CanFormatTopics());
  Select({callout});
  EXPECT_TRUE(c->CanFormatTopics());
  Select({a, callout});
  EXPECT_FALSE(c->CanFormatTopics());
  Dm()->DeselectAll();
  EXPECT_FALSE(c->CanFormatTopics());
}

TEST_F(TopicCommands, CalloutOptionsAreSetOnCalloutsOnly) {
  ILMBranchPos* a = Add(central, u"A");
  Select({a});
  c->AddCalloutTopic();
  ILMBranchPos* callout = a->GetChildBranchPos(0);
  Select({callout, a});
  // A's own value is remembered because the test assumes nothing about it; it only has to stay the
  // same while the callout selected with it changes.
  const int32_t plainA = DrawingOf(a)->GetTopicOptionA();
  ExpectOneStep([&] { c->SetTopicOptionByCommand(33114); });
  EXPECT_EQ(DrawingOf(callout)->GetTopicOptionA(), 3);
  EXPECT_EQ(DrawingOf(a)->GetTopicOptionA(), plainA);
  Select({callout, a});
  EXPECT_TRUE(c->IsTopicOptionAChecked(33114));
  EXPECT_FALSE(c->IsTopicOptionAChecked(33111));
  c->SetTopicOptionByCommand(33119);
  EXPECT_EQ(DrawingOf(callout)->GetTopicOptionB(), 5);
  // A is selected too and its option is 0, yet the entry is checked: a plain topic in the
  // selection does not count against the callout's value.
  EXPECT_TRUE(c->IsTopicOptionBChecked(33119));
  EXPECT_EQ(DrawingOf(a)->GetTopicOptionB(), 0);
}

// ---- symbols, detaching

TEST_F(TopicCommands, RemoveSymbolsTakesEverySymbolAndTheProgressFlag) {
  ILMBranchPos* a = Add(central, u"A");
  m.Command([&] {
    a->GetBranch()->AddQuickSymbol(12, -1);
    a->GetBranch()->AddQuickSymbol(85, -1);
    a->GetBranch()->AddQuickSymbol(30, -1);
  });
  ASSERT_EQ(a->GetBranch()->GetQuickSymbolCount(), 3);
  // No line here sets bit 16 by SetFlags; it comes with the added symbols. Checking it first gives
  // meaning to finding it cleared after the removal.
  ASSERT_TRUE(a->GetBranch()->GetFlags() & 16);
  Select({a});
  ExpectOneStep([&] { c->RemoveSymbols(); });
  EXPECT_EQ(a->GetBranch()->GetQuickSymbolCount(), 0);
  EXPECT_FALSE(a->GetBranch()->GetFlags() & 16);
  EXPECT_FALSE(c->SelectionHasSymbols());
}

TEST_F(TopicCommands, DetachTopicMakesAFloatingTopicWithItsSubtree) {
  ILMBranchPos* a = Add(central, u"A");
  ILMBranchPos* a1 = Add(a, u"A1");
  Add(a1, u"A11");
  Select({a1});
  ASSERT_TRUE(c->CanDetachTopic());
  // The topic is moved, not copied: the same `a1` is read afterwards, now at level 0, with A11
  // still below it and no parent drawing to hang on.
  ExpectOneStep([&] { c->DetachTopic(); });
  EXPECT_EQ(TopicShape(central), "M(A)");
  EXPECT_EQ(a1->GetTreeItem()->GetLevel(), 0);
  EXPECT_EQ(TopicShape(a1), "A1(A11)");
  EXPECT_EQ(DrawingOf(a1)->GetParentTopicDrawing(), nullptr);
  EXPECT_FALSE(c->CanDetachTopic());
}

// ---- Tab and Shift+Tab

TEST_F(TopicCommands, TabWrapsRoundTheDrawingsOfThePage) {
  Add(central, u"A");
  Add(central, u"B");
  std::vector<CSXDDrawing*> order;
  // The expected order is read from the draw manager, keeping only drawings that stand for a
  // topic, so the test does not depend on which of M, A and B comes first.
  for (int32_t i = 0; i < Dm()->GetCount(); ++i)
    if (c->TopicOf(Dm()->GetAt(i))) order.push_back(Dm()->GetAt(i));
  ASSERT_EQ(order.size(), 3u);
  Dm()->DeselectAll();
  c->StepSelectionForward();
  EXPECT_EQ(c->SelectedDrawings(), std::vector<CSXDDrawing*>{order[0]});
  c->StepSelectionForward();
  c->StepSelectionForward();
  EXPECT_EQ(c->SelectedDrawings(), std::vector<CSXDDrawing*>{order[2]});
  // From the last to the first, index 0 included, and back.
  c->StepSelectionForward();
  EXPECT_EQ(c->SelectedDrawings(), std::vector<CSXDDrawing*>{order[0]});
  // Stepping back from index 0 has to wrap to the last drawing, index 2, and not run below zero.
  c->StepSelectionBack();
  EXPECT_EQ(c->SelectedDrawings(), std::vector<CSXDDrawing*>{order[2]});
  c->StepSelectionBack();
  EXPECT_EQ(c->SelectedDrawings(), std::vector<CSXDDrawing*>{order[1]});
}

// ---- context menus

TEST_F(TopicCommands, ContextMenuKindsFollowWhatWasClicked) {
  ILMBranchPos* a = Add(central, u"A");
  Select({a});
  c->AddCalloutTopic();
  ILMBranchPos* callout = a->GetChildBranchPos(0);
  ILMBranchPos* b = Add(central, u"B");
  m.Command([&] { m.Relations().AddRelation(a->GetBranch(), b->GetBranch()); });
  auto set = [&](ILMBranchPos* p, bool info, bool note) {
    m.Command([&] {
      p->GetBranch()->SetFlags(info ? 0x01 : 0, info);
      p->GetBranch()->GetTask()->SetNote(note ? u"n" : u"");
    });
  };
  struct Case {
    ILMBranchPos* topic;
    bool info;
    bool note;
    int32_t kind;
  };
  // Each sort of topic has its own base: 0 for a plain topic, 5 for a callout, 16 for the central
  // one. To it is added 0 for info and note, 1 for neither, 2 for a note alone and 3 for info
  // alone, so a callout with only a note gives 5 + 2 = 7.
  const Case cases[] = {
      {a, true, true, 0},         {a, false, false, 1},       {a, false, true, 2},
      {a, true, false, 3},        {central, true, true, 16},  {central, false, false, 17},
      {central, false, true, 18}, {central, true, false, 19}, {callout, true, true, 5},
      {callout, false, false, 6}, {callout, false, true, 7},  {callout, true, false, 8},
  };
  for (const Case& k : cases) {
    set(k.topic, k.info, k.note);
    EXPECT_EQ(c->ContextMenuKind(DrawingOf(k.topic)), k.kind) << TopicName(k.topic);
  }
  // No drawing under the pointer has a kind of its own, 20, while a relation and a loose shape
  // share 9.
  EXPECT_EQ(c->ContextMenuKind(nullptr), 20);
  EXPECT_EQ(c->ContextMenuKind(c->GetLinks()->relationDrawings.begin()->second), 9);
  c->GetDrawKernel()->GetContext()->BeginChange();
  CSXDDrawing* shape = Dm()->CreateDrawing(&CSXDShapeDrawing::classID);
  c->GetDrawKernel()->GetContext()->EndChange();
  EXPECT_EQ(c->ContextMenuKind(shape), 9);
  // Attaching the same shape to B is all that changes here, and it turns its kind from 9 to 10.
  m.Command([&] { c->AttachDrawing(b, shape); });
  EXPECT_EQ(c->ContextMenuKind(shape), 10);
}

}  // namespace
}  // namespace ideora::test
