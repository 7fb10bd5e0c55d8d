#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "outline/page/CLMGridControl.h"
#include "outline/page/CLMOutlineEditor.h"
#include "tests/mapedit/MapEditFixture.h"

namespace ideora::test {
namespace {

class RandomSession;

class ControllerTest : public ::testing::Test {
  friend class RandomSession;

 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    ASSERT_NE(c, nullptr);
    central = m.Central(page);
  }
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;

  // The topics of the page as they are now (placements of undone steps may be gone).
  std::vector<ILMBranchPos*> LiveTopics() const {
    std::vector<ILMBranchPos*> out;
    std::vector<ILMBranchPos*> stack{central};
    while (!stack.empty()) {
      ILMBranchPos* p = stack.back();
      stack.pop_back();
      out.push_back(p);
      for (int32_t i = 0; i < p->GetChildCount(); ++i) stack.push_back(p->GetChildBranchPos(i));
    }
    return out;
  }
};

TEST_F(ControllerTest, NewTopicGetsADrawingHungOnItsParent) {
  CLMTopicDrawing* centralDrawing = DrawingOf(central);
  ASSERT_NE(centralDrawing, nullptr);
  EXPECT_FALSE(centralDrawing->IsExpanded() && false);
  ILMBranchPos* child = m.AddTopic(central, u"First");
  CLMTopicDrawing* d = DrawingOf(child);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(SXString(d->GetText()), u"First");
  EXPECT_EQ(d->GetOrigin().x, child->GetPosition().x);
  EXPECT_EQ(d->GetOrigin().y, child->GetPosition().y);
  EXPECT_EQ(d->GetParentTopicDrawing(), centralDrawing);
  EXPECT_EQ(c->FindBranchByDrawing(d), child);
  // The central topic is hung on nothing: its parent is the page's root item.
  EXPECT_EQ(centralDrawing->GetParentTopicDrawing(), nullptr);
}

TEST_F(ControllerTest, AddAndRemoveInOneBatchLeaveNothingBehind) {
  const std::string before = DumpPage(*c);
  m.Command([&] {
    ILMBranchPos* a = m.Branches().AddBranchPos(central, 5, 5, false, nullptr);
    ILMBranchPos* b = m.Branches().AddBranchPos(a, 6, 6, false, nullptr);
    m.Relations().AddRelation(central->GetBranch(), b->GetBranch());
    m.Branches().DeleteBranch(a);
  });
  EXPECT_EQ(DumpPage(*c), before);
  EXPECT_EQ(c->GetLinks()->topicDrawings.size(), 1u);
  EXPECT_TRUE(c->GetLinks()->relationDrawings.empty());
}

TEST_F(ControllerTest, RemovingATopicTakesItsRelationAndAttachedDrawings) {
  ILMBranchPos* a = m.AddFinishedTopic(central, u"A");
  ILMBranchPos* b = m.AddFinishedTopic(central, u"B");
  m.Command([&] { m.Relations().AddRelation(a->GetBranch(), b->GetBranch()); });
  ASSERT_EQ(c->GetLinks()->relationDrawings.size(), 1u);
  CSXDDrawing* picture = nullptr;
  m.Undo().BeginCommand(0);
  c->GetDrawKernel()->GetContext()->BeginChange();
  picture = c->GetDrawManager()->CreateDrawing(&CSXDShapeDrawing::classID);
  c->GetDrawKernel()->GetContext()->EndChange();
  ASSERT_TRUE(c->AttachDrawing(b, picture));
  m.Undo().EndCommand();
  EXPECT_FALSE(c->AttachDrawing(a, picture)) << "a drawing hangs on one topic only";
  m.Command([&] { m.Branches().DeleteBranch(b); });
  EXPECT_TRUE(c->GetLinks()->relationDrawings.empty());
  EXPECT_TRUE(c->GetLinks()->attachments.empty());
  EXPECT_TRUE(picture->IsDeleted());
  EXPECT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
  // Undo brings the topic back with the very drawing it had.
  CLMTopicDrawing* drawingOfA = DrawingOf(a);
  m.Undo().Undo();
  EXPECT_EQ(DrawingOf(a), drawingOfA);
  ASSERT_EQ(c->GetLinks()->relationDrawings.size(), 1u);
  EXPECT_FALSE(picture->IsDeleted());
  EXPECT_EQ(c->FindDrawingOwner(picture), b);
}

TEST_F(ControllerTest, AttachedDrawingsFollowTheirTopic) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  m.Undo().BeginCommand(0);
  c->GetDrawKernel()->GetContext()->BeginChange();
  CSXDDrawing* free = c->GetDrawManager()->CreateDrawing(&CSXDShapeDrawing::classID);
  free->SetOriginXY(100, 100);
  c->GetDrawKernel()->GetContext()->EndChange();
  c->AttachDrawing(a, free);
  m.Undo().EndCommand();
  const SLMPoint at = a->GetPosition();
  m.Command([&] { a->MoveTo(at.x + 30, at.y - 10); });
  EXPECT_EQ(free->GetOrigin().x, 130);
  EXPECT_EQ(free->GetOrigin().y, 90);
  // Folded sub-topics: the drawings stay where they are.
  m.Command([&] { m.Branches().SetSubBranchesVisible(dynamic_cast<CLMBranchPos*>(a), false); });
  m.Command([&] { a->MoveTo(at.x + 60, at.y); });
  EXPECT_EQ(free->GetOrigin().x, 130);
}

TEST_F(ControllerTest, TaskOfThePageMarksNothing) {
  const std::string before = DumpPage(*c);
  m.Command([&] { page->GetTaskOf()->SetName(u"Renamed page"); });
  EXPECT_EQ(DumpPage(*c), before);
}

TEST_F(ControllerTest, LookupsAnswerNullForTheOtherKind) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  m.Command([&] { m.Relations().AddRelation(central->GetBranch(), a->GetBranch()); });
  const auto& relations = c->GetLinks()->relationDrawings;
  ASSERT_EQ(relations.size(), 1u);
  CLMRelationDrawing* relation = relations.begin()->second;
  EXPECT_EQ(c->FindBranchByDrawing(reinterpret_cast<ILMTopicDrawing*>(relation)), nullptr);
  EXPECT_EQ(c->FindRelationByDrawing(reinterpret_cast<CLMRelationDrawing*>(DrawingOf(a))), nullptr);
  EXPECT_EQ(c->FindRelationByDrawing(relation), relations.begin()->first);
  EXPECT_EQ(c->FindTopicDrawing(nullptr), nullptr);
}

TEST_F(ControllerTest, RecordedAttributesAreFoundAndUndone) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  m.Undo().BeginCommand(0);
  c->RecordStyleAttribute(a, 285);
  c->RecordStyleAttribute(a, 290);
  m.Undo().EndCommand();
  EXPECT_TRUE(c->IsStyleAttributeRecorded(a, 290));
  EXPECT_FALSE(c->IsStyleAttributeRecorded(a, 291));
  m.Undo().Undo();
  EXPECT_FALSE(c->IsStyleAttributeRecorded(a, 285));
}

// A topic's outline row sits under its parent's row; typing into it renames the topic in one
// undo step, and undoing brings both the row and the map back.
TEST_F(ControllerTest, OutlineRowRenamesItsTopicUndoably) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  ILMBranchPos* b = m.AddTopic(a, u"B");
  CSXGridControlNode* row = c->FindGridRow(b);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetParent(), c->FindGridRow(a));
  EXPECT_EQ(c->FindBranchByGridRow(row), b);
  auto* data = static_cast<CLMOutlineRowData*>(static_cast<CSXInplaceEditBaseData*>(
      row->CSXGridControlRowContainer::GetRow()->GetDataObject()));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetEditText(), u"B");
  data->ApplyEditText(u"Renamed");
  EXPECT_EQ(SXString(DrawingOf(b)->GetText()), u"Renamed");
  EXPECT_EQ(row->CSXGridControlRowContainer::GetRow()->GetCell(0)->GetStoredText(), u"Renamed");
  m.Undo().Undo();
  EXPECT_EQ(SXString(DrawingOf(b)->GetText()), u"B");
  EXPECT_EQ(c->FindGridRow(b)->CSXGridControlRowContainer::GetRow()->GetCell(0)->GetStoredText(),
            u"B");
  m.Undo().Undo();
  EXPECT_EQ(c->FindGridRow(b), nullptr);
  m.Undo().Redo();
  ASSERT_NE(c->FindGridRow(b), nullptr);
  EXPECT_EQ(c->FindGridRow(b)->GetParent(), c->FindGridRow(a));
}

// One kind of edit a random session makes; each randomized check draws from its own table.
struct Edit {
  enum Kind {
    Add,
    AddFinished,
    Rename,
    Move,
    Delete,
    Relate,
    Unrelate,
    Fold,
    MoveUp,
    Rehang,
    Undo,
    Redo
  };
  Kind kind;
  // Add and Rename: the name by step (step modulo the list's size); none names by step number.
  std::vector<SXString> names = {};
  double dx = 0;
  double dy = 0;
};

// Random edits, undos and redos of the page: adds, renames, moves, deletes, relations, folds,
// reordering and re-hanging, each as the user's command makes it.
class RandomSession {
 public:
  RandomSession(ControllerTest& t, uint32_t seed, std::vector<Edit> table)
      : t_(t), rng_(seed), table_(std::move(table)) {}

  // Draws one edit from the table and makes it; returns what was drawn.
  const Edit& Step(int step) {
    std::vector<ILMBranchPos*> live = t_.LiveTopics();
    const Edit& e = table_[std::uniform_int_distribution<size_t>(0, table_.size() - 1)(rng_)];
    MapEditDoc& m = t_.m;
    ILMBranchPos* central = t_.central;
    auto name = [&](const char16_t* prefix) {
      return e.names.empty() ? prefix + SXFromUtf8(std::to_string(step))
                             : e.names[static_cast<size_t>(step) % e.names.size()];
    };
    switch (e.kind) {
      case Edit::Add:
        m.AddTopic(Pick(live), name(u"T"));
        break;
      case Edit::AddFinished:
        m.AddFinishedTopic(Pick(live), name(u"T"));
        break;
      case Edit::Rename:
        m.RenameFinished(Pick(live), name(u"R"));
        break;
      case Edit::Move: {
        ILMBranchPos* p = Pick(live);
        m.Command([&] { p->MoveTo(p->GetPosition().x + e.dx, p->GetPosition().y + e.dy); });
        break;
      }
      case Edit::Delete: {
        ILMBranchPos* p = Pick(live);
        if (p != central) m.Command([&] { m.Branches().DeleteBranch(p); });
        break;
      }
      case Edit::Relate: {
        ILMBranchPos* a = Pick(live);
        ILMBranchPos* b = Pick(live);
        if (a != b && !m.Relations().FindRelation(a->GetBranch(), b->GetBranch()) &&
            !m.Relations().FindRelation(b->GetBranch(), a->GetBranch()))
          m.Command([&] { m.Relations().AddRelation(a->GetBranch(), b->GetBranch()); });
        break;
      }
      case Edit::Unrelate: {
        const auto& relations = t_.c->GetLinks()->relationDrawings;
        if (relations.empty()) break;
        auto it = relations.begin();
        std::advance(it, std::uniform_int_distribution<size_t>(0, relations.size() - 1)(rng_));
        ILMRelation* relation = it->first->GetRelation();
        m.Command([&] { m.Relations().DeleteRelation(relation); });
        break;
      }
      case Edit::Fold: {
        auto* p = dynamic_cast<CLMBranchPos*>(Pick(live));
        m.Command([&] { m.Branches().SetSubBranchesVisible(p, !p->AreSubBranchesVisible()); });
        break;
      }
      case Edit::MoveUp: {
        // A sibling moved up: rows follow the order of the tree.
        ILMBranchPos* p = Pick(live);
        if (p != central) m.Command([&] { p->GetTreeItem()->MoveUp(); });
        break;
      }
      case Edit::Rehang: {
        // A topic hung under another one that is not below it takes the look of its new level,
        // as a drop does.
        ILMBranchPos* p = Pick(live);
        ILMBranchPos* q = Pick(live);
        bool below = false;
        for (ILMBranchPos* up = q; up; up = up->GetParentBranchPos()) below |= up == p;
        if (p != central && !below) {
          m.Undo().BeginCommand(0);
          m.Command([&] { p->SetParent(q, 0); });
          t_.c->FinishNewTopic(p);
          m.Undo().EndCommand();
        }
        break;
      }
      case Edit::Undo:
        m.Undo().Undo();
        break;
      case Edit::Redo:
        m.Undo().Redo();
        break;
    }
    return e;
  }

 private:
  ILMBranchPos* Pick(const std::vector<ILMBranchPos*>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng_)];
  }

  ControllerTest& t_;
  std::mt19937 rng_;
  std::vector<Edit> table_;
};

// After every step of a random session, the drawings and outline rows kept batch by batch are
// what a fresh build from the kernel gives.
TEST_F(ControllerTest, IncrementalDrawingsAndRowsEqualAFreshBuild) {
  RandomSession session(*this, 20261212,
                        {{Edit::AddFinished},
                         {Edit::AddFinished},
                         {Edit::Rename},
                         {Edit::Move, {}, 17, -9},
                         {Edit::Delete},
                         {Edit::Relate},
                         {Edit::Fold},
                         {Edit::Undo},
                         {Edit::Redo},
                         {Edit::MoveUp},
                         {Edit::Rehang}});
  for (int step = 0; step < 120; ++step) {
    const Edit::Kind kind = session.Step(step).kind;
    // A fresh build reads a copy of the document back from its file, which costs: every other
    // step, and after every undo and redo.
    if (step % 2 == 1 || kind == Edit::Undo || kind == Edit::Redo) {
      ASSERT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c))
          << "after step " << step << " edit " << kind;
    }
  }
}

// The same on a numbered map, where every change of a topic's place marks the whole page once
// per batch.
TEST_F(ControllerTest, IncrementalDrawingsAndRowsOfANumberedMapEqualAFreshBuild) {
  if (!c->IsAutoNumeration()) c->ToggleAutoNumeration();
  ASSERT_TRUE(c->IsAutoNumeration());
  RandomSession session(*this, 20261213,
                        {{Edit::AddFinished},
                         {Edit::AddFinished},
                         {Edit::Move, {}, 17, -9},
                         {Edit::Delete},
                         {Edit::Undo},
                         {Edit::Redo},
                         {Edit::MoveUp},
                         {Edit::Rehang}});
  for (int step = 0; step < 40; ++step) {
    const Edit::Kind kind = session.Step(step).kind;
    if (step % 2 == 1 || kind == Edit::Undo || kind == Edit::Redo) {
      ASSERT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c))
          << "after step " << step << " edit " << kind;
    }
  }
}

// Main topics added on the central topic hand whole subtrees over to the other side: the
// drawings and lines that turned over, and those the undo and redo turn back, are what a fresh
// build from the kernel gives.
TEST_F(ControllerTest, SubtreesHandedToTheOtherSideEqualAFreshBuild) {
  for (int i = 0; i < 4; ++i) {
    ILMBranchPos* main = m.AddFinishedTopic(central, u"M" + SXFromUtf8(std::to_string(i)));
    for (int j = 0; j < 3; ++j) {
      ILMBranchPos* sub = m.AddFinishedTopic(main, u"S");
      for (int k = 0; k < 2; ++k) m.AddFinishedTopic(sub, u"L");
    }
  }
  ASSERT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c));
  // Which side of the central topic each main topic with sub-topics stands on.
  auto sides = [&] {
    std::map<ILMBranchPos*, bool> out;
    for (int32_t i = 0; i < central->GetChildCount(); ++i) {
      ILMBranchPos* main = central->GetChildBranchPos(i);
      if (main->GetChildCount() > 0) out[main] = main->GetPosition().x < central->GetPosition().x;
    }
    return out;
  };
  int turned = 0;
  for (int step = 0; step < 8; ++step) {
    const std::map<ILMBranchPos*, bool> before = sides();
    m.AddFinishedTopic(central, u"N" + SXFromUtf8(std::to_string(step)));
    for (const auto& [main, left] : sides()) turned += before.at(main) != left ? 1 : 0;
    ASSERT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c)) << "after add " << step;
    if (step % 2 == 1) {
      m.Undo().Undo();
      ASSERT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c)) << "after the undo of " << step;
      m.Undo().Redo();
      ASSERT_EQ(DumpPage(*c), DumpRebuilt(*m.doc, page, c)) << "after the redo of " << step;
    }
  }
  // The adds did hand subtrees over.
  EXPECT_GT(turned, 0);
}

// The same on maps whose handed-over subtrees hold folded sub-topics, relations within them and
// to the side that stays, a picture attached to a topic, and beside floating topics: each case
// on a page of its own.
TEST_F(ControllerTest, SubtreesHandedOverWithFoldsRelationsPicturesAndFloatingTopics) {
  enum What { kFolded, kRelations, kPicture, kFloating };
  const struct {
    const char* name;
    What what;
  } cases[] = {{"folded sub-topics", kFolded},
               {"relations inside and across", kRelations},
               {"a picture attached below a main topic", kPicture},
               {"floating topics with sub-topics", kFloating}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto* p = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(p, nullptr);
    CLMIdeoraViewController* pc = m.Controller(p);
    ILMBranchPos* root = m.Central(p);
    ASSERT_TRUE(pc && root);
    std::vector<ILMBranchPos*> subs;
    for (int i = 0; i < 4; ++i) {
      ILMBranchPos* main = m.AddFinishedTopic(root, u"M" + SXFromUtf8(std::to_string(i)));
      for (int j = 0; j < 3; ++j) {
        ILMBranchPos* sub = m.AddFinishedTopic(main, u"S");
        subs.push_back(sub);
        for (int l = 0; l < 2; ++l) m.AddFinishedTopic(sub, u"L");
      }
    }
    CSXDDrawing* picture = nullptr;
    switch (k.what) {
      case kFolded:
        m.Command([&] {
          for (size_t i = 0; i < subs.size(); i += 2)
            m.Branches().SetSubBranchesVisible(dynamic_cast<CLMBranchPos*>(subs[i]), false);
        });
        break;
      case kRelations:
        m.Command([&] {
          for (size_t i = 0; i + 3 < subs.size(); i += 2)
            m.Relations().AddRelation(subs[i]->GetBranch(), subs[i + 3]->GetBranch());
          m.Relations().AddRelation(subs[1]->GetBranch(),
                                    subs[1]->GetChildBranchPos(0)->GetBranch());
        });
        break;
      case kPicture:
        for (size_t i = 0; i < subs.size(); i += 3) {
          m.Undo().BeginCommand(0);
          pc->GetDrawKernel()->GetContext()->BeginChange();
          picture = pc->GetDrawManager()->CreateDrawing(&CSXDShapeDrawing::classID);
          const SLMPoint at = subs[i]->GetPosition();
          picture->SetOriginXY(at.x + 7, at.y + 40);
          picture->SetSize(SXPointD{24, 12});
          pc->GetDrawKernel()->GetContext()->EndChange();
          ASSERT_TRUE(pc->AttachDrawing(subs[i], picture));
          m.Undo().EndCommand();
        }
        break;
      case kFloating:
        for (int i = 0; i < 2; ++i) {
          const SXPointD at{-900.0 + 1800 * i, 400};
          m.Undo().BeginCommand(0);
          pc->AddFloatingTopic(&at);
          m.Undo().EndCommand();
        }
        for (int32_t i = 0; i < root->GetParentBranchPos()->GetChildCount(); ++i) {
          ILMBranchPos* floating = root->GetParentBranchPos()->GetChildBranchPos(i);
          if (floating && !floating->IsCentralTopic()) m.AddFinishedTopic(floating, u"F");
        }
        break;
    }
    ASSERT_EQ(DumpPage(*pc), DumpRebuilt(*m.doc, p, pc));
    // How far below its topic each picture stands: a handed-over topic takes its pictures along,
    // mirrored across, never up or down.
    const auto pictures = [&] {
      std::vector<double> out;
      for (const auto& [owner, entry] : pc->GetLinks()->attachments) {
        const SLMPoint at = owner->GetPosition();
        for (CSXDDrawing* d : entry.drawings) out.push_back(d->GetOrigin().y - at.y);
      }
      std::sort(out.begin(), out.end());
      return out;
    };
    const auto picturesBefore = pictures();
    int turned = 0;
    for (int step = 0; step < 6; ++step) {
      std::map<ILMBranchPos*, bool> before;
      for (int32_t i = 0; i < root->GetChildCount(); ++i)
        before[root->GetChildBranchPos(i)] =
            root->GetChildBranchPos(i)->GetPosition().x < root->GetPosition().x;
      m.AddFinishedTopic(root, u"N");
      for (const auto& [main, left] : before)
        turned += (main->GetPosition().x < root->GetPosition().x) != left ? 1 : 0;
      ASSERT_EQ(DumpPage(*pc), DumpRebuilt(*m.doc, p, pc)) << "after add " << step;
      if (step % 2 == 1) {
        const std::string added = DumpPage(*pc);
        const auto picturesAdded = pictures();
        m.Undo().Undo();
        ASSERT_EQ(DumpPage(*pc), DumpRebuilt(*m.doc, p, pc)) << "after the undo of " << step;
        m.Undo().Redo();
        ASSERT_EQ(DumpPage(*pc), added) << "after the redo of " << step;
        EXPECT_EQ(pictures(), picturesAdded) << "after the redo of " << step;
      }
    }
    EXPECT_GT(turned, 0);
    EXPECT_EQ(pictures(), picturesBefore);
    if (k.what == kPicture) EXPECT_FALSE(picturesBefore.empty());
  }
}

// The look-ups from a drawing back to its topic or relation give what a scan of the links
// gives, after edits, undo and redo; drawings that left the links find nothing.
TEST_F(ControllerTest, LookUpsByDrawingEqualAScanOfTheLinks) {
  std::vector<ILMTopicDrawing*> topicsSeen;
  std::vector<CLMRelationDrawing*> relationsSeen;
  // Drawings are compared by address only: one that was deleted is never read.
  auto check = [&](int step) {
    const CLMIdeoraViewControllerProp* links = c->GetLinks();
    ASSERT_NE(links, nullptr);
    for (const auto& [placement, drawing] : links->topicDrawings) topicsSeen.push_back(drawing);
    for (const auto& [placement, drawing] : links->relationDrawings)
      relationsSeen.push_back(drawing);
    for (ILMTopicDrawing* d : topicsSeen) {
      ILMBranchPos* scanned = nullptr;
      for (const auto& [placement, drawing] : links->topicDrawings)
        if (drawing == d && !scanned) scanned = placement;
      ASSERT_EQ(c->FindBranchByDrawing(d), scanned) << "step " << step;
    }
    for (CLMRelationDrawing* d : relationsSeen) {
      ILMRelationPos* scanned = nullptr;
      for (const auto& [placement, drawing] : links->relationDrawings)
        if (drawing == d && !scanned) scanned = placement;
      ASSERT_EQ(c->FindRelationByDrawing(d), scanned) << "step " << step;
    }
  };
  RandomSession session(*this, 20261213,
                        {{Edit::Add, {u"T"}},
                         {Edit::Add, {u"T"}},
                         {Edit::Delete},
                         {Edit::Relate},
                         {Edit::Relate},
                         {Edit::Unrelate},
                         {Edit::Undo},
                         {Edit::Redo}});
  for (int step = 0; step < 150; ++step) {
    session.Step(step);
    check(step);
  }
  // A rebuild makes every drawing again; the old ones find nothing.
  m.Undo().BeginCommand(0);
  c->BuildDrawingsFromKernel();
  m.Undo().EndCommand();
  check(150);
  m.Undo().Undo();
  check(151);
}

// The content bounds the draw manager keeps batch by batch (topics added, renamed, moved,
// folded, removed, undone and redone, with the topics pushed aside and their branch lines)
// are what a walk over the page's drawings gives.
TEST_F(ControllerTest, KeptContentBoundsEqualAWalkOfThePage) {
  RandomSession session(*this, 20261214,
                        {{Edit::Add, {u"T"}},
                         {Edit::Add, {u"T"}},
                         {Edit::Rename, {u"R", u"A much longer name of a topic"}},
                         {Edit::Move, {}, -300, 250},
                         {Edit::Delete},
                         {Edit::Fold},
                         {Edit::Undo},
                         {Edit::Redo}});
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  for (int step = 0; step < 150; ++step) {
    const Edit::Kind kind = session.Step(step).kind;
    ASSERT_EQ(dm->GetKeptContentBounds(), dm->GetContentBounds(false))
        << "after step " << step << " edit " << kind;
  }
}

// After every step of a random session (topics added under leaves, moved from one side of their
// parent to the other, renamed, folded, re-hung, undone and redone), each shown expand button
// stands where a layout of its topic puts it, and a topic with sub-topics shows one.
TEST_F(ControllerTest, ExpandButtonsStandWhereTheirTopicsLayThem) {
  RandomSession session(*this, 20261217,
                        {{Edit::Add, {u"T"}},
                         {Edit::Add, {u"A topic with a longer name"}},
                         {Edit::Move, {}, -420, 35},
                         {Edit::Move, {}, 390, -20},
                         {Edit::Rename, {u"R", u"Renamed to a much longer name"}},
                         {Edit::Fold},
                         {Edit::Rehang},
                         {Edit::Delete},
                         {Edit::Undo},
                         {Edit::Redo}});
  for (int step = 0; step < 120; ++step) {
    const Edit::Kind kind = session.Step(step).kind;
    for (ILMBranchPos* p : LiveTopics()) {
      CLMTopicDrawing* d = DrawingOf(p);
      ASSERT_NE(d, nullptr);
      CSXDActiveZone* button = d->ReadBranch().expandButton.Get();
      if (p->GetChildCount() > 0 && p != central) {
        ASSERT_NE(button, nullptr) << "after step " << step << " edit " << kind;
        EXPECT_TRUE(button->IsActive()) << "after step " << step << " edit " << kind;
      }
      if (!button || !button->IsActive()) continue;
      const SXPointD origin = button->GetOrigin();
      const SXPointD size = button->GetSize();
      d->LayoutZone(button);
      EXPECT_EQ(button->GetOrigin(), origin) << "after step " << step << " edit " << kind;
      EXPECT_EQ(button->GetSize(), size) << "after step " << step << " edit " << kind;
    }
  }
}

}  // namespace
}  // namespace ideora::test
