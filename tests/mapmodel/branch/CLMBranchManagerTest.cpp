/*
 * Checks that the mind map's branches and positions stay in step with the tasks and tree items of
 * the planning kernel beneath them. A typical test adds a page, takes its central topic, grows
 * topics under it and then compares names, sizes, sides, parents or posted events. Undo serves as
 * a second yardstick: a text dump taken before a step has to come back after undo, and one taken
 * after it has to come back after redo. Where several calls must count as one undo step they stand
 * between BeginChange and EndChange. Later parts cover saving, loading and pasting, the storage
 * shared between snapshots, and page builds, which open and close inside such a bracket.
 */
#include "mapmodel/branch/CLMBranchManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "mapmodel/events/CLMEvents.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"
#include "tests/mapmodel/support/MapFixture.h"

using namespace ideora::test;

namespace {

// googletest constructs a new fixture object for each TEST_F, so object ids, undo counts and the
// event log of one test never reach the next.
class BranchManagerTest : public ::testing::Test {
 protected:
  MapFixture m;
};

TEST_F(BranchManagerTest, ANewPageHasItsCentralTopic) {
  CLPProject* page = m.AddPage(100, 200);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(SXToUtf8(page->GetName()), "Page1");
  CLMBranchPos* central = m.Central(page);
  ASSERT_NE(central, nullptr);
  EXPECT_TRUE(central->IsCentralTopic());
  EXPECT_EQ(MapFixture::Name(central), "Main Idea");
  CLMBranch* b = MapFixture::Branch(central);
  EXPECT_EQ(b->GetSide(), 0);
  EXPECT_EQ(b->GetDistanceFromParent(), 50);
  EXPECT_EQ(b->GetDistanceBetweenSiblings(), 25);
  EXPECT_EQ(b->GetTopicOrdering(), 0);
  EXPECT_EQ(b->GetSize(), (SLMSize{50, 50}));
  // The point given to AddPage is where the central topic stands: 100, 200 in, 100, 200 out.
  EXPECT_EQ(central->GetPosition(), (SLMPoint{100, 200}));
  EXPECT_TRUE(central->IsVisible());
  EXPECT_TRUE(central->AreSubBranchesVisible());
  EXPECT_TRUE(central->IsPlaced());
  // The page itself has a position and a branch too, and is no central topic.
  CLMBranchPos* root = central->GetParentPos();
  // Must stop the test on null, since the lines below call through this pointer.
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->IsCentralTopic());
  EXPECT_EQ(root->GetParentPos(), nullptr);
  EXPECT_NE(root->GetBranchObject(), nullptr);
  // The set-up and the page leave nothing to undo before the page.
  EXPECT_EQ(m.Undo().GetUndoCount(), 1);
}

// The table by item id answers FindPos for every position, on one array just long enough for the
// largest id: also after topics in the middle are deleted, and for a second page.
TEST_F(BranchManagerTest, PositionsByItemIdAnswerAsFindPosDoes) {
  CLMBranchPos* central = m.Central(m.AddPage());
  CLMBranchPos* main = m.Add(central, 100, 0);
  // Even numbers go under the central topic and odd ones under main, so the children of two
  // parents alternate in the order they are made.
  for (int i = 0; i < 40; ++i) m.Add(i % 2 ? main : central, 100 + i, 10 * i);
  // This topic and its one child are made before the second page, so deleting them takes items
  // from between others that stay.
  CLMBranchPos* doomed = m.Add(main, 300, 0);
  m.Add(doomed, 400, 0);
  m.Central(m.AddPage());
  ASSERT_TRUE(m.Branches().DeleteBranch(doomed));
  // The ASSERT macros return from the lambda only, not from the test, and compile here because the
  // lambda returns nothing.
  const auto check = [&] {
    const std::vector<CLMBranchPos*> byItem = m.Branches().PositionsByItemId();
    int32_t largest = -1;
    for (CLMBranchPos* pos : m.Branches().GetAllPositions()) {
      const CLPTreeItem* item = pos->GetItem();
      ASSERT_NE(item, nullptr);
      ASSERT_GE(item->GetID(), 0);
      largest = std::max(largest, item->GetID());
      // Guards the index in the next line: an id beyond the array ends the check instead of
      // reading past its end.
      ASSERT_LT(static_cast<size_t>(item->GetID()), byItem.size());
      EXPECT_EQ(byItem[static_cast<size_t>(item->GetID())], pos);
    }
    // Ids count from 0, so a largest id of 57 needs exactly 58 slots. A longer array would fail
    // here as well as a shorter one.
    EXPECT_EQ(byItem.size(), static_cast<size_t>(largest) + 1);
    // The loop has found each position in its own slot. If the filled slots are also as many as
    // the positions, no slot is left holding a deleted topic; the slots of deleted items have to
    // be null.
    EXPECT_EQ(static_cast<size_t>(std::count_if(byItem.begin(), byItem.end(),
                                                [](CLMBranchPos* p) { return p != nullptr; })),
              m.Branches().GetAllPositions().size());
  };
  check();
  // The last step was the deletion, so this brings back the deleted topic and its child, and their
  // slots must be filled again.
  m.Undo().Undo();
  check();
}

// A position remembers where it last found its parent's: every answer is still the table's after
// moves, a deleted parent, undo and redo.
TEST_F(BranchManagerTest, ParentPositionsFollowMovesDeletionsUndoAndRedo) {
  CLMBranchPos* central = m.Central(m.AddPage());
  CLMBranchPos* a = m.Add(central, 100, 0);
  CLMBranchPos* b = m.Add(central, 100, 100);
  // The tree is now central over a and b, a over x, and x over y. Moving x therefore carries y
  // along without y getting a new parent itself.
  CLMBranchPos* x = m.Add(a, 200, 0);
  CLMBranchPos* y = m.Add(x, 300, 0);
  const auto check = [&](const char* when) {
    for (CLMBranchPos* pos : m.Branches().GetAllPositions()) {
      CLPTreeItem* item = pos->GetItem();
      ASSERT_NE(item, nullptr) << when;
      // The page's own position is in this list too. It has no parent position, so both sides have
      // to come out null for it.
      EXPECT_EQ(pos->GetParentPos(), m.Branches().FindBranchPosByTreeItem(item->ParentItem()))
          << when;
    }
  };
  check("built");
  EXPECT_EQ(x->GetParentPos(), a);
  // The bracket makes each move a single undo step, which the plain Undo and Redo calls below
  // count on. The index -1 names no particular place among the new siblings.
  const auto move = [&](CLMBranchPos* pos, CLMBranchPos* to) {
    m.Kernel().BeginChange();
    pos->SetParent(to, -1);
    m.Kernel().EndChange();
  };
  move(x, b);
  EXPECT_EQ(x->GetParentPos(), b);
  check("moved");
  m.Undo().Undo();
  EXPECT_EQ(x->GetParentPos(), a);
  check("move undone");
  m.Undo().Redo();
  EXPECT_EQ(x->GetParentPos(), b);
  check("move redone");
  // By now x stands under b, so deleting b takes x and y with it, while a stays.
  ASSERT_TRUE(m.Branches().DeleteBranch(b));
  EXPECT_FALSE(x->IsAlive());
  check("parent deleted");
  // Two steps are on the undo stack, the move and the deletion. The first undo restores b with x
  // still under it, and the second one takes x back to a. The same pointers are used throughout,
  // so a topic brought back must be the same object as before.
  m.Undo().Undo();
  EXPECT_EQ(x->GetParentPos(), b);
  EXPECT_EQ(y->GetParentPos(), x);
  check("deletion undone");
  m.Undo().Undo();
  EXPECT_EQ(x->GetParentPos(), a);
  check("back to the start");
}

TEST_F(BranchManagerTest, NewTopicsAreNamedByKindAndLevel) {
  CLMBranchPos* central = m.Central(m.AddPage());
  CLMBranchPos* root = central->GetParentPos();
  // The name depends on the parent: Main Topic under the central topic, Subtopic at both levels
  // tried below that, Floating Topic directly under the page's position.
  CLMBranchPos* main = m.Add(central, 100, 0);
  CLMBranchPos* sub = m.Add(main, 200, 0);
  CLMBranchPos* deeper = m.Add(sub, 300, 0);
  CLMBranchPos* floating = m.Add(root, 0, 300);
  auto* callout =
      dynamic_cast<CLMBranchPos*>(m.Branches().AddCalloutBranchPos(main, 150, 80, false, nullptr));
  // A callout hung on the page's position has no topic to belong to and is expected to be named
  // like a floating one.
  auto* calloutFloating =
      dynamic_cast<CLMBranchPos*>(m.Branches().AddCalloutBranchPos(root, 0, 500, false, nullptr));
  EXPECT_EQ(MapFixture::Name(main), "Main Topic");
  EXPECT_EQ(MapFixture::Name(sub), "Subtopic");
  EXPECT_EQ(MapFixture::Name(deeper), "Subtopic");
  EXPECT_EQ(MapFixture::Name(floating), "Floating Topic");
  EXPECT_EQ(MapFixture::Name(callout), "Callout");
  EXPECT_EQ(MapFixture::Name(calloutFloating), "Floating Topic");
  EXPECT_EQ(MapFixture::Name(m.Add(main, 100, 100)), "Subtopic");  // naming flag is back off

  // These distances, 20 and 17, differ from the 50 and 25 of a central topic, although the
  // starting size is the same 50 by 50.
  for (CLMBranchPos* p : {main, sub, floating, callout}) {
    CLMBranch* b = MapFixture::Branch(p);
    EXPECT_EQ(b->GetSize(), (SLMSize{50, 50}));
    EXPECT_EQ(b->GetDistanceFromParent(), 20);
    EXPECT_EQ(b->GetDistanceBetweenSiblings(), 17);
    EXPECT_FALSE(p->IsCentralTopic());
  }
  EXPECT_EQ(MapFixture::Branch(floating)->GetSide(), 1);
  EXPECT_EQ(MapFixture::Branch(main)->GetSide(), 1);
  // The side follows the horizontal place: the topic added at x 100 has side 1, this one at x -200
  // has side 2.
  CLMBranchPos* leftOne = m.Add(central, -200, 0);
  EXPECT_EQ(MapFixture::Branch(leftOne)->GetSide(), 2);
}

TEST_F(BranchManagerTest, SizeListenersAnswerTheSizeOfNewAndRenamedTopics) {
  CLMBranchPos* central = m.Central(m.AddPage());
  // Without a listener a new topic keeps the size 50 by 50; with this one observing, the answer 80
  // by 30 is taken over.
  SizeListener sizes;
  m.Kernel().GetMessageBroadcaster()->AddObserver(&sizes);
  CLMBranchPos* topic = m.Add(central, 100, 0);
  EXPECT_EQ(MapFixture::Branch(topic)->GetSize(), (SLMSize{80, 30}));
  ASSERT_FALSE(sizes.modes.empty());
  // The mode recorded is 1 for a new topic and for a renamed one, but 0 for a changed picture, as
  // the checks below show. The list is cleared between steps so that each comparison sees the
  // requests of one change.
  EXPECT_EQ(sizes.modes.front(), 1);

  sizes.modes.clear();
  MapFixture::Branch(topic)->GetTask()->SetName(u"renamed");
  EXPECT_EQ(sizes.modes, std::vector<int32_t>{1});
  sizes.modes.clear();
  MapFixture::Branch(topic)->SetPictureId(7);
  EXPECT_EQ(sizes.modes, std::vector<int32_t>{0});

  // The numbering switch measures every topic again; other properties do nothing here.
  sizes.modes.clear();
  // A property unrelated to numbering has to leave the list empty; otherwise the count after the
  // switch would include its requests.
  GetKernelProperties(m.Objects())->SetInt(kPropHoursPerDay, 7);
  EXPECT_TRUE(sizes.modes.empty());
  GetKernelProperties(m.Objects())->SetBool(kPropAutoNumbering, true);
  // One request for each position, the page's own included: here the page, its central topic and
  // the added topic make three.
  EXPECT_EQ(sizes.modes.size(), m.Branches().GetAllPositions().size());
  // The listener is a local and dies at the end of the test body, while the kernel in the fixture
  // lives on until the fixture is destroyed. It has to be taken off before that.
  m.Kernel().GetMessageBroadcaster()->RemoveObserver(&sizes);
}

TEST_F(BranchManagerTest, AddingATopicPostsPlanningAndMapEventsInOrder) {
  CLMBranchPos* central = m.Central(m.AddPage());
  // Empties the log, so that what is read next holds only the events of the one topic added.
  m.Log().Take();
  m.Add(central, 100, 0);
  const std::string log = m.Log().Take();
  const auto at = [&](const char* id) { return log.find(id); };
  ASSERT_NE(at("10401"), std::string::npos) << log;
  ASSERT_NE(at("20101"), std::string::npos) << log;
  // The branch and its position follow the planning kernel's task and tree item.
  EXPECT_LT(at("10401"), at("20101")) << log;
  EXPECT_LT(at("10701"), at("20201")) << log;
  // An id that is absent gives npos, the largest value, so this comparison would also pass with no
  // name event at all. The next line rules that out.
  EXPECT_LT(at("20101"), at("10409")) << log;
  EXPECT_NE(at("10409"), std::string::npos) << log;  // the name
  EXPECT_NE(at("20104"), std::string::npos) << log;  // the size

  // One step, undone and redone as a whole.
  const std::string after = m.Dump();
  // A single undo has to remove the task, the tree item, the branch and the position together, and
  // a single redo has to restore the identical dump.
  m.Undo().Undo();
  EXPECT_EQ(central->GetChildCount(), 0);
  m.Undo().Redo();
  EXPECT_EQ(m.Dump(), after);
}

TEST_F(BranchManagerTest, ASecondTaskAddedEventCreatesNothing) {
  CLMBranchPos* central = m.Central(m.AddPage());
  CLMBranch* b = MapFixture::Branch(central);
  auto* task = dynamic_cast<CLPTask*>(b->GetTask());
  m.Log().Take();
  // Asking again for a task or item already served hands back the existing object, and the empty
  // log below proves that nothing was announced or made a second time.
  EXPECT_EQ(m.Branches().FindOrCreateBranch(task), b);
  EXPECT_EQ(m.Branches().FindOrCreateBranchPos(central->GetItem()), central);
  EXPECT_EQ(m.Log().Take(), "");
  // Null is a permitted argument for these calls: the lookups answer null and the deletion answers
  // false.
  EXPECT_EQ(m.Branches().FindBranchByTask(nullptr), nullptr);
  EXPECT_EQ(m.Branches().FindBranchPosByTreeItem(nullptr), nullptr);
  EXPECT_FALSE(m.Branches().DeleteSubBranch(nullptr, 0));
}

TEST_F(BranchManagerTest, DeleteBranchRemovesTheSubTreeAndUndoesToEqualSnapshots) {
  CLMBranchPos* central = m.Central(m.AddPage());
  CLMBranchPos* a = m.Add(central, 100, 0);
  CLMBranchPos* b = m.Add(a, 200, 0);
  m.Add(b, 300, 0);
  const std::string before = m.Dump();
  m.Log().Take();
  EXPECT_TRUE(m.Branches().DeleteBranch(a));
  const std::string log = m.Log().TakeMap();
  // Three topics go: a, b and the one under b. That gives three branch events followed by three
  // position events, so the branches are all announced before the first position.
  EXPECT_EQ(log, "20102 20102 20102 20202 20202 20202") << log;
  EXPECT_EQ(central->GetChildCount(), 0);
  EXPECT_FALSE(a->IsAlive());
  EXPECT_FALSE(MapFixture::Branch(central)->GetTask()->GetSubtaskCount() > 0);
  const std::string after = m.Dump();
  m.Undo().Undo();
  EXPECT_EQ(m.Dump(), before);
  m.Undo().Redo();
  EXPECT_EQ(m.Dump(), after);

  // A leaf's parent has no sub-task to match: false and nothing changes.
  CLMBranchPos* leaf = m.Add(central, 100, 0);
  // The argument is the page's own position, the top of the tree. The call has to refuse it and
  // leave the topic below the central one alive.
  EXPECT_FALSE(m.Branches().DeleteBranch(central->GetParentPos()));
  EXPECT_TRUE(leaf->IsAlive());
}

}  // namespace

namespace {

// The map of every page as names, positions and branch attributes, free of object ids.
std::string MapText(MapFixture& f) {
  std::string out;
  auto* projects = GetManagerAs<CLPProjectManager>(f.Objects(), ll_LPProjectManager);
  for (auto it = projects->Projects(); !it.IsEnd(); it.Next()) {
    CLMBranchPos* root = f.Branches().FindPos(it.Get()->GetTreeItemOf());
    // A lambda cannot call itself by name, so it receives itself as its first argument and passes
    // it on at each level.
    auto walk = [&](auto&& self, CLMBranchPos* p, int depth) -> void {
      CLMBranch* b = MapFixture::Branch(p);
      const SLMBranchFields* bf = b->Fields();
      const SLMBranchPosFields* pf = p->Fields();
      // The depth becomes the indentation, which makes a topic under the wrong parent show up in
      // the text. The two visibility flags are written side by side: a visible topic whose
      // sub-topics are hidden reads v10.
      out += std::string(static_cast<size_t>(depth), ' ') + MapFixture::Name(p) + " (" +
             std::to_string(p->GetPosition().x) + "," + std::to_string(p->GetPosition().y) + ") v" +
             std::to_string(pf->visible) + std::to_string(pf->subBranchesVisible) + " side" +
             std::to_string(bf->Side()) + " q" + std::to_string(bf->Rare().symbols.size()) + " " +
             std::to_string(bf->Width()) + "x" + std::to_string(bf->Height()) + "\n";
      // Children are written in their stored order, so two maps with the same topics in a
      // different order give different texts.
      for (int32_t i = 0; i < p->GetChildCount(); ++i) self(self, p->GetChildPos(i), depth + 1);
    };
    walk(walk, root, 0);
  }
  return out;
}

TEST_F(BranchManagerTest, AMapSurvivesSavingAndLoading) {
  CLMBranchPos* central = m.Central(m.AddPage(10, 20));
  CLMBranchPos* a = m.Add(central, 200, 0);
  CLMBranchPos* b = m.Add(a, 300, 40);
  m.Add(central, -200, 80);
  m.Add(central->GetParentPos(), 500, 500);
  // The symbol, the size and the hidden sub-topics set here differ from the defaults, so a field
  // lost in saving would change the text.
  MapFixture::Branch(b)->AddQuickSymbol(93, -1);
  MapFixture::Branch(a)->SetSize(120, 35);
  a->SetSubBranchesVisible(false);
  m.Central(m.AddPage());
  const std::string expected = MapText(m);

  // A second fixture has a kernel of its own, so nothing can be found there that did not come
  // through the stored bytes.
  MapFixture loaded;
  ASSERT_TRUE(loaded.Load(m.Store()));
  EXPECT_EQ(MapText(loaded), expected);
  // Every task has its branch and every item its position, found by the new ids.
  size_t branches = 0;
  loaded.Objects().ForEachObject([&](CSXObject* o) {
    if (auto* t = dynamic_cast<CLPTask*>(o); t && t->IsAlive()) {
      EXPECT_NE(loaded.Branches().FindBranchByTask(t), nullptr);
      ++branches;
    }
  });
  // Two pages with a task each, their two central topics, and the four topics added on the first
  // page: 2 + 2 + 4 = 8.
  EXPECT_EQ(branches, 8u);
  // Topics added after loading are named and placed as usual.
  auto* projects = GetManagerAs<CLPProjectManager>(loaded.Objects(), ll_LPProjectManager);
  CLMBranchPos* loadedCentral = loaded.Central(projects->GetListItem(0));
  ASSERT_NE(loadedCentral, nullptr);
  EXPECT_EQ(MapFixture::Name(loaded.Add(loadedCentral, 200, 300)), "Main Topic");
}

TEST_F(BranchManagerTest, DamagedStoresAreRefusedWithoutTouchingTheKernel) {
  CLMBranchPos* central = m.Central(m.AddPage());
  m.Add(m.Add(central, 200, 0), 300, 0);
  const std::vector<uint8_t> bytes = m.Store();
  // The cuts fall at 1, 8, 15, 22 and so on. As 7 shares no factor with 8, eight cuts in a row end
  // at eight different offsets within an 8 byte unit, so breaks inside values are tried and not
  // only those between them.
  for (size_t cut = 1; cut < bytes.size(); cut += 7) {
    MapFixture target;
    // The dump is taken after the fixture's set-up, so a refused load has to leave exactly that
    // state, not an empty kernel.
    const std::string before = target.Dump();
    EXPECT_FALSE(target.Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut))) << cut;
    EXPECT_EQ(target.Dump(), before) << cut;
  }
}

}  // namespace

namespace {

TEST_F(BranchManagerTest, PastedTopicsBringTheirBranchesAndArePlacedUnderTheTarget) {
  CLMBranchPos* central = m.Central(m.AddPage());
  CLMBranchPos* x = m.Add(central, 200, 0);
  CLMBranchPos* y = m.Add(central, 200, 300);
  CLMBranchPos* a = m.Add(x, 300, 0);
  MapFixture::Branch(x)->AddQuickSymbol(93, -1);
  MapFixture::Branch(a)->SetSize(70, 20);

  // Only the ids of two tree items are listed, the topic and its child. The tasks and branches
  // belonging to them have to be brought along by the writing.
  std::vector<int32_t> ids{x->GetItem()->GetID(), a->GetItem()->GetID()};
  CSXArch out(nullptr, 0, false);
  m.Objects().SetWriteVersion(11);
  ASSERT_TRUE(m.Objects().WriteObjectSet(out, ids));
  // Read while the position still stands at the end of what was written, which makes it the number
  // of bytes. The Seek below then goes back to the start for reading them.
  std::vector<uint8_t> bytes(static_cast<size_t>(out.GetPosition()));
  out.GetFile()->Seek(0, 0);
  out.GetFile()->Read(bytes.data(), bytes.size(), 0);

  const std::string before = m.Dump();
  SXParameterMap idMap;
  CSXArch in(bytes.data(), bytes.size(), true);
  m.Kernel().BeginChange();
  // Parameter 0 is the id of the item to paste under and parameter 1 the index among its children.
  // Passing the child count appends; y has no children yet, so the index is 0.
  ASSERT_TRUE(
      m.Objects().ReadObjectSet(in, {{0, y->GetItem()->GetID()}, {1, y->GetChildCount()}}, idMap));
  m.Kernel().EndChange();

  ASSERT_EQ(y->GetChildCount(), 1);
  CLMBranchPos* pastedX = y->GetChildPos(0);
  ASSERT_NE(pastedX, nullptr);
  ASSERT_EQ(pastedX->GetChildCount(), 1);
  CLMBranchPos* pastedA = pastedX->GetChildPos(0);
  // The copied branches are the topics' branches: their attributes came along.
  EXPECT_EQ(MapFixture::Branch(pastedX)->GetQuickSymbolCount(), 1);
  EXPECT_EQ(MapFixture::Branch(pastedX)->GetQuickSymbol(0), 93);
  EXPECT_EQ(MapFixture::Branch(pastedA)->GetSize(), (SLMSize{70, 20}));
  // Equal attributes alone could mean that the copy points at the original's branch, so the two
  // must also be different objects.
  EXPECT_NE(MapFixture::Branch(pastedX), MapFixture::Branch(x));
  EXPECT_TRUE(pastedX->IsPlaced());
  // Placed beside the target, to its right.
  EXPECT_GT(pastedX->GetPosition().x, y->GetPosition().x);

  // The whole paste was bracketed as one change, so one undo has to remove both topics.
  m.Undo().Undo();
  EXPECT_EQ(m.Dump(), before);
}

TEST(MapKernelSetUp, RegistersEveryMindMapManagerAndLeavesNoUndo) {
  MapFixture m;
  for (ll_ClassID id :
       {ll_LMEventManager, ll_LMBranchManager, ll_LMRelationManager, ll_LMAttachedObjectManager,
        ll_LPTaskManager, ll_LPProjectManager, ll_LPLinkManager, ll_LPResourceManager,
        ll_LPAssignmentManager, ll_LPCalendarManagerMS, ll_LPEventManager, ll_KernelProperty}) {
    EXPECT_NE(m.Objects().GetManager(id), nullptr) << std::hex << id;
  }
  // Made in the set-up's order.
  auto idOf = [&](ll_ClassID id) {
    // The manager interface is cast to the object class to reach its id. The comparisons below
    // read a smaller id as made earlier.
    return dynamic_cast<CSXObject*>(m.Objects().GetManager(id))->GetID();
  };
  EXPECT_LT(idOf(ll_LMEventManager), idOf(ll_LMBranchManager));
  EXPECT_LT(idOf(ll_LMBranchManager), idOf(ll_LMRelationManager));
  EXPECT_LT(idOf(ll_LMRelationManager), idOf(ll_LMAttachedObjectManager));
  // Set-up work must not be something a user could undo, so both directions start out empty.
  EXPECT_FALSE(m.Undo().CanUndo());
  EXPECT_FALSE(m.Undo().CanRedo());
}

}  // namespace

namespace {

TEST_F(BranchManagerTest, TasksMadeByThePlanningKernelAloneGetTheirTopics) {
  CLMBranchPos* central = m.Central(m.AddPage());
  ILPTask* centralTask = MapFixture::Branch(central)->GetTask();
  // Both tasks are added in one change and their topics are looked up only after it has ended.
  m.Kernel().BeginChange();
  ILPTask* a = centralTask->AddSubtask(-1);
  ILPTask* b = a->AddSubtask(-1);
  m.Kernel().EndChange();
  ASSERT_NE(m.Branches().FindBranchByTask(b), nullptr);
  auto* pos = dynamic_cast<CLMBranchPos*>(m.Branches().FindBranchPosByTreeItem(b->GetTreeItem()));
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(pos->GetPosition(), (SLMPoint{0, 0}));
  EXPECT_EQ(pos->GetParentPos(), m.Branches().FindBranchPosByTreeItem(a->GetTreeItem()));
  // Defaults of a branch the map model did not place itself.
  CLMBranch* branch = pos->GetBranchObject();
  // Topics added through the map model get 20 and 17 here instead, so these values tell the two
  // ways of making a topic apart.
  EXPECT_EQ(branch->GetDistanceFromParent(), 2.0);
  EXPECT_EQ(branch->GetDistanceBetweenSiblings(), 1.4);
  EXPECT_EQ(branch->GetPictureId(), -1);

  // Deleting through the planning kernel takes the topics away too.
  m.Kernel().BeginChange();
  // Index 0 is a, the central task's only subtask. The one under it goes too, which is why the
  // checks look at the deeper topic.
  centralTask->DeleteSubtask(0);
  m.Kernel().EndChange();
  EXPECT_EQ(m.Branches().FindBranchByTask(b), nullptr);
  EXPECT_FALSE(pos->IsAlive());
  EXPECT_FALSE(branch->IsAlive());
}

TEST_F(BranchManagerTest, AnOrderingAboveFiveOnlyStoresTheArrangement) {
  CLMBranchPos* central = m.Central(m.AddPage());
  CLMBranchPos* t = m.Add(central, 200, 0);
  m.Log().Take();
  // With ordering 6 the central branch takes the new side, the topic stays at 200, 0, and a single
  // branch event is posted.
  m.Branches().ArrangeMap(central, kArrangeBottom, 6);
  EXPECT_EQ(MapFixture::Branch(central)->GetSide(), kArrangeBottom);
  EXPECT_EQ(t->GetPosition(), (SLMPoint{200, 0}));
  EXPECT_EQ(m.Log().TakeMap(), "20103");
}

TEST(MapKernelSetUp, APageIsPlacedIntoAnotherPageOnlyOnce) {
  MapFixture m;
  CLPProject* first = m.AddPage();
  CLPProject* second = m.AddPage();
  CLMBranchPos* central = m.Central(first);
  CLMBranchPos* x = m.Add(central, 200, 0);
  CLMBranchPos* y = m.Add(central, 200, 100);
  // The first placement has to succeed, or the refusal tested below would prove nothing.
  ASSERT_NE(x->GetItem()->GetTask()->InsertPlacement(0, second->GetTreeItemOf()), nullptr);
  const std::string before = m.Dump();
  const int32_t steps = m.Undo().GetUndoCount();
  // The check of the link manager sees the page already placed into the first page.
  EXPECT_EQ(y->GetItem()->GetTask()->InsertPlacement(0, second->GetTreeItemOf()), nullptr);
  EXPECT_EQ(m.Dump(), before);
  // A refused placement must not leave an empty step on the undo stack either.
  EXPECT_EQ(m.Undo().GetUndoCount(), steps);
}

}  // namespace

namespace {

// Counts the chunks of the first list whose identity does not occur in the second. With chunks A,
// B, C before and A, B, D now the result is 1. Chunks that only the older list has are not
// counted, so the order of the arguments matters.
template <class List>
size_t ChunksNotShared(const List& now, const List& before) {
  std::vector<const void*> old;
  before.ForEachChunk([&](const void* id, size_t) { old.push_back(id); });
  size_t fresh = 0;
  now.ForEachChunk([&](const void* id, size_t) {
    fresh += std::find(old.begin(), old.end(), id) == old.end() ? 1 : 0;
  });
  return fresh;
}

// The cast is unchecked, so the caller has to name the type the state really has. The result is a
// reference into the state and is good only as long as that state exists.
template <class TProp>
const auto& FieldsOf(const CSXStateUndoObjectData* state) {
  return static_cast<const TProp*>(state)->v;
}

// One step in a large map keeps new storage only for the chunks of the lists it changed: the
// base snapshots after the step share every other chunk with those before it.
TEST_F(BranchManagerTest, AStepSharesTheUnchangedChunksOfEveryListWithTheStateBefore) {
  CLMBranchPos* central = m.Central(m.AddPage());
  m.Kernel().BeginChange();
  ILPTask* parent = central->GetBranchObject()->GetTask();
  // All the tasks are added within one change, so the step measured later is the single topic
  // added after it.
  for (int i = 0; i < 1500; ++i) ASSERT_NE(parent->AddSubtask(-1), nullptr);
  m.Kernel().EndChange();
  m.Branches().SetSuspendOverlaps(true);
  auto* tasks = GetManagerAs<CLPTaskManager>(m.Objects(), ll_LPTaskManager);
  CLPTreeItem* item = central->GetItem();
  ASSERT_TRUE(tasks && item);
  // The old states are held as plain pointers and read again after the step and even after the
  // undo, so they must outlive being replaced as the base state.
  const CSXStateUndoObjectData* tasksBefore = tasks->GetBaseState();
  const CSXStateUndoObjectData* branchesBefore = m.Branches().GetBaseState();
  const CSXStateUndoObjectData* itemBefore = item->GetBaseState();

  ASSERT_NE(m.Add(central, 0, 0), nullptr);

  const auto& t0 = FieldsOf<CLPTaskManagerProp>(tasksBefore);
  const auto& t1 = FieldsOf<CLPTaskManagerProp>(tasks->GetBaseState());
  const auto& b0 = FieldsOf<CLMBranchManagerProp>(branchesBefore);
  const auto& b1 = FieldsOf<CLMBranchManagerProp>(m.Branches().GetBaseState());
  const auto& i0 = FieldsOf<CLPTreeItemProp>(itemBefore);
  const auto& i1 = FieldsOf<CLPTreeItemProp>(item->GetBaseState());
  EXPECT_EQ(t1.tasks.size(), t0.tasks.size() + 1);
  EXPECT_EQ(b1.positions.size(), b0.positions.size() + 1);
  EXPECT_EQ(i1.children.size(), 1501u);
  // With only a few chunks, the limit of one new chunk would be met almost by itself. More than
  // four make the sharing checks below mean something.
  EXPECT_GT(t0.tasks.GetChunkCount(), 4u);
  // One added entry may replace one chunk or open a new one. Copying the whole list would give as
  // many fresh chunks as the list has.
  EXPECT_LE(ChunksNotShared(t1.tasks, t0.tasks), 1u);
  EXPECT_LE(ChunksNotShared(b1.branches.Entries(), b0.branches.Entries()), 1u);
  EXPECT_LE(ChunksNotShared(b1.positions.Entries(), b0.positions.Entries()), 1u);
  EXPECT_LE(ChunksNotShared(i1.children, i0.children), 1u);

  ASSERT_TRUE(m.Undo().Undo());
  // The base state is fetched anew, because the references taken earlier still show the states
  // before and after the step.
  const auto& undone = FieldsOf<CLPTaskManagerProp>(tasks->GetBaseState());
  EXPECT_TRUE(undone.tasks.Equals(t0.tasks, SXSameObjectID()));
  EXPECT_EQ(FieldsOf<CLPTreeItemProp>(item->GetBaseState()).children.size(), 1500u);
}

}  // namespace

namespace {

// A page build reads where a parent stands once for the sub-topics added under it one after the
// other. A parent moved or narrowed between two of them, or the topic it stands against moved,
// has the next one stand where it is asked for, against the parent where it stands then, and on
// the side that gives.
TEST(PageBuildTest, EachTopicStandsAgainstItsParentAsItStandsThen) {
  // Each case supplies what happens between the first and the second sub-topic of the same parent;
  // the rest of the test is shared.
  struct SCase {
    const char* what;
    std::function<void(MapFixture&, CLMBranchPos* main, CLMBranchPos* parent)> between;
  };
  const SCase cases[] = {
      {"nothing in between", [](MapFixture&, CLMBranchPos*, CLMBranchPos*) {}},
      {"the parent moved", [](MapFixture& f, CLMBranchPos*,
                              CLMBranchPos* parent) { f.Branches().PlaceOnly(parent, -400, 30); }},
      {"the topic the parent stands against moved",
       [](MapFixture& f, CLMBranchPos* main, CLMBranchPos*) {
         f.Branches().PlaceOnly(main, -600, -20);
       }},
      {"the parent narrowed",
       [](MapFixture& f, CLMBranchPos*, CLMBranchPos* parent) {
         f.Branches().SetSize(parent->GetBranchObject(), 1, 40);
       }},
  };
  for (const SCase& c : cases) {
    MapFixture f;
    CLMBranchPos* central = f.Central(f.AddPage());
    f.Kernel().BeginChange();
    ASSERT_TRUE(f.Branches().BeginPageBuild(central));
    CLMBranchPos* main = f.Add(central, 0, 0);
    CLMBranchPos* parent = f.Add(main, 0, 0);
    // Has the build read where the parent stands before the change in between, so a remembered
    // place would be out of date for the next topic.
    ASSERT_NE(f.Add(parent, 0, 0), nullptr);
    c.between(f, main, parent);
    // Taken after the change but before the next topic is added, so it also serves to show at the
    // end that the parent was not pushed away.
    const SLMPoint parentAt = parent->GetPosition();
    const double parentRight = parentAt.x + parent->GetSize().width;
    CLMBranchPos* next = f.Add(parent, 0, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetPosition(), (SLMPoint{0, 0})) << c.what;
    EXPECT_EQ(next->GetAnchor(), parent) << c.what;
    // The new topic stands at x 0, so its width is also its right edge, and the parent's right
    // edge is compared with it. With widths of 50 and a parent at 0, 50 < 50 is false and the side
    // is 2. Narrowed to 1, the parent gives 1 < 50 and side 1; moved to -400 it ends at -350, side
    // 1 again.
    EXPECT_EQ(next->GetBranchObject()->GetSide(),
              parentRight < next->GetBranchObject()->GetSize().width ? 1 : 2)
        << c.what;
    f.Branches().EndPageBuild(false);
    f.Kernel().EndChange();
    // Checked a second time because ending the build and the change must not move what was placed
    // during it.
    EXPECT_EQ(next->GetPosition(), (SLMPoint{0, 0})) << c.what;
    EXPECT_EQ(parent->GetPosition(), parentAt) << c.what;
  }
}

// The topics a page build adds are named by their builder: their tasks take no numbered name
// either, and the document's task counter moves by their number once the build ends, as
// numbering each would have moved it; a builder's own named build counts them instead.
TEST(PageBuildTest, TasksOfTheTopicsAddedTakeNoNumberedName) {
  for (const bool ownScope : {false, true}) {
    MapFixture f;
    CLMBranchPos* central = f.Central(f.AddPage());
    auto* tasks = GetManagerAs<CLPTaskManager>(f.Objects(), ll_LPTaskManager);
    // A counter that was never set is read as 1, here and in the comparison after the build.
    const int32_t counter = LPGetIntProperty(*tasks, LPProp::TaskCounter).value_or(1);
    f.Kernel().BeginChange();
    ASSERT_TRUE(f.Branches().BeginPageBuild(central));
    // The optional opens the builder's own named build in the second round only, and lets it be
    // closed at a chosen line instead of at the end of the block.
    std::optional<CLPTaskManager::SLPNamedBuild> scope;
    if (ownScope) scope.emplace(tasks);
    CLMBranchPos* main = f.Add(central, 0, 0);
    std::vector<CLMBranchPos*> made{main, f.Add(main, 0, 0), f.Add(central, 0, 0)};
    for (CLMBranchPos* pos : made) EXPECT_EQ(MapFixture::Name(pos), "") << ownScope;
    // Closes the inner named build before the page build around it. In the round without one this
    // does nothing.
    scope.reset();
    f.Branches().EndPageBuild(false);
    EXPECT_FALSE(tasks->IsNamedBuild()) << ownScope;
    f.Kernel().EndChange();
    // Three topics were added, so a counter of 5 has to read 8. The same holds in both rounds,
    // which shows that the topics are counted once and not by both builds.
    EXPECT_EQ(LPGetIntProperty(*tasks, LPProp::TaskCounter).value_or(1), counter + 3) << ownScope;
    // Topics added after the build are named by kind again.
    EXPECT_EQ(MapFixture::Name(f.Add(central, 100, 0)), "Main Topic") << ownScope;
  }
}

// A page build's leaf taking its first sub-topic is recalculated first, as the one-by-one way
// recalculates it: the parents that start alike, one given its own start or duration, one with
// an assignment that costs, a milestone, at two levels, come out with the dates the tasks made
// one by one with the events held come out with, and their sub-topics start where those start.
TEST(PageBuildTest, ParentsTakingTheirFirstSubTopicComeOutAsTheOneByOneWayHasThem) {
  enum class ETweak { kNone, kStart, kDuration, kAssigned, kMilestone };
  // Each tweaked parent after one that starts as most do.
  const std::vector<ETweak> tweaks{
      ETweak::kNone, ETweak::kNone,     ETweak::kStart, ETweak::kNone,      ETweak::kDuration,
      ETweak::kNone, ETweak::kAssigned, ETweak::kNone,  ETweak::kMilestone, ETweak::kNone};
  // Builds the tree into a fresh page, through the page build or the planning kernel with the
  // events held; the tasks in the order made.
  const auto build = [&](MapFixture& f, bool paged) {
    CLMBranchPos* central = f.Central(f.AddPage());
    ILPTask* centralTask = central->GetBranchObject()->GetTask();
    auto* resources = GetManagerAs<CLPResourceManager>(f.Objects(), ll_LPResourceManager);
    auto* assignments = GetManagerAs<CLPAssignmentManager>(f.Objects(), ll_LPAssignmentManager);
    auto* events = GetManagerAs<CLPEventManager>(f.Objects(), ll_LPEventManager);
    f.Kernel().BeginChange();
    if (paged) {
      // EXPECT is used because the lambda returns a value; the ASSERT macros contain a plain
      // return and would not compile here.
      EXPECT_TRUE(f.Branches().BeginPageBuild(central));
    } else {
      events->SetHeld(true);
    }
    ILPResource* resource = resources->AddResource(0, false);
    resource->SetStdCost(40);
    std::vector<ILPTask*> made;
    // Adds one task in the way under test and records it. Both ways append in the same order, so
    // equal indexes in the two results mean the same task.
    const auto add = [&](ILPTask* parent) {
      ILPTask* task = nullptr;
      if (paged) {
        auto* pos = f.Branches().FindBranchPosByTreeItem(parent->GetTreeItem());
        ILMBranchPos* child = f.Branches().AddBranchPos(pos, 0, 0, false, nullptr);
        task = child ? child->GetBranch()->GetTask() : nullptr;
      } else {
        task = parent->AddSubtask(-1);
      }
      EXPECT_NE(task, nullptr);
      made.push_back(task);
      return task;
    };
    std::vector<ILPTask*> parents;
    for (const ETweak tweak : tweaks) {
      ILPTask* task = add(centralTask);
      parents.push_back(task);
      // The tweak is made while the task is still a leaf. Its own start, duration, cost or
      // milestone is therefore in place when the first sub-topic arrives in the loop below.
      if (tweak == ETweak::kStart) task->SetStartDate(task->GetStartDate() + 3.25);
      if (tweak == ETweak::kDuration) task->SetDurationInUnits(5, LPUnitHours);
      if (tweak == ETweak::kAssigned) assignments->AddAssignment(resource, task, 100.0);
      if (tweak == ETweak::kMilestone) task->SetMilestone(true);
    }
    // Starts only after all ten parents exist and are tweaked. Two children each make 30 tasks,
    // and the three added next bring the total to 33.
    for (ILPTask* parent : parents) {
      add(parent);
      add(parent);
    }
    // The second level: first children of two plain parents and of the one with its own start now
    // become parents themselves.
    for (ILPTask* parent : {parents[0], parents[2], parents[3]}) add(parent->GetSubtask(0));
    // The two ways name new tasks differently, so equal names are set before the records are
    // compared as a whole.
    for (size_t i = 0; i < made.size(); ++i) made[i]->SetName(SXFromUtf8(std::to_string(i)));
    std::vector<SLPTaskFields> fields;
    // The records are copied before the build ends or the events are released, so the comparison
    // shows the values as they stand at that point, not what a later recalculation makes of them.
    for (ILPTask* task : made)
      fields.push_back(*std::as_const(*dynamic_cast<CLPTask*>(task)).Fields());
    if (paged) {
      f.Branches().EndPageBuild(false);
    } else {
      events->SetHeld(false);
    }
    f.Kernel().EndChange();
    return fields;
  };
  // Separate fixtures give both ways the same starting state, with neither build seeing the
  // other's tasks.
  MapFixture paged, oneByOne;
  const std::vector<SLPTaskFields> built = build(paged, true);
  const std::vector<SLPTaskFields> expected = build(oneByOne, false);
  // Has to stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(built.size(), expected.size());
  for (size_t i = 0; i < built.size(); ++i) {
    // Equals compares whole records, while the message prints only start and cost. If both look
    // the same in a failure, the difference lies in another field.
    EXPECT_TRUE(built[i].Equals(expected[i]))
        << "task " << i << ": start " << built[i].Dates().designStart << " against "
        << expected[i].Dates().designStart << ", cost " << built[i].Rare().cost << " against "
        << expected[i].Rare().cost;
  }
}

}  // namespace
