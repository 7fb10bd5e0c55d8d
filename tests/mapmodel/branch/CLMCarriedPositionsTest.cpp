// Sub-topics stand against their parent's position, so that a subtree moved as a whole writes its
// root alone. Whatever edits came before, moving a topic moves exactly the topics below it, by
// exactly its own move; every place comes back exactly through undo and redo, and the file holds
// where each topic stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/events/CLMEvents.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/tree/CLPTreeItem.h"
#include "tests/mapmodel/support/MapFixture.h"

using namespace ideora::test;

namespace {

// Every topic under a root, parents before children.
std::vector<CLMBranchPos*> TopicsUnder(CLMBranchPos* root) {
  std::vector<CLMBranchPos*> out;
  std::vector<CLMBranchPos*> stack{root};
  while (!stack.empty()) {
    CLMBranchPos* p = stack.back();
    stack.pop_back();
    if (p != root) out.push_back(p);
    for (int32_t i = p->GetChildCount(); i-- > 0;) stack.push_back(p->GetChildPos(i));
  }
  return out;
}

// Public: the tables of edits below reach the map through the fixture.
class CarriedPositionsTest : public ::testing::Test {
 public:
  void SetUp() override {
    page = m.AddPage();
    central = m.Central(page);
    // Three main topics, two sub-topics under each and two below each of those, placed as the
    // keyboard places them: each add pushes the subtrees below it aside.
    for (int i = 0; i < 3; ++i) {
      CLMBranchPos* main = m.Add(central, 0, 0, true);
      for (int j = 0; j < 2; ++j) {
        CLMBranchPos* sub = m.Add(main, 0, 0, true);
        for (int k = 0; k < 2; ++k) m.Add(sub, 0, 0, true);
      }
    }
    floating = m.Add(central->GetParentPos(), 600, 600);
    m.Add(floating, 0, 0, true);
  }

  // Every topic of the page, parents before children.
  std::vector<CLMBranchPos*> Topics() const { return TopicsUnder(central->GetParentPos()); }
  std::map<CLMBranchPos*, SLMPoint> Places() const {
    std::map<CLMBranchPos*, SLMPoint> out;
    for (CLMBranchPos* p : Topics()) out[p] = p->GetPosition();
    return out;
  }
  void Change(const std::function<void()>& f) {
    m.Kernel().BeginChange();
    f();
    m.Kernel().EndChange();
  }
  CLMBranchPos* Main(int i) const { return central->GetChildPos(i); }

  // Edits both tables below make.
  static void MoveMainDown(CarriedPositionsTest& t) {
    const SLMPoint at = t.Main(0)->GetPosition();
    t.Main(0)->MoveTo(at.x, at.y + 240);
  }
  static void MoveSubAcrossParent(CarriedPositionsTest& t) {
    CLMBranchPos* sub = t.Main(1)->GetChildPos(1);
    sub->MoveTo(t.Main(1)->GetPosition().x - 400, sub->GetPosition().y);
  }
  static void PlaceMainAlone(CarriedPositionsTest& t) {
    t.m.Branches().SetPositionOnly(t.Main(0), -50, -70);
  }

  // Moves every topic in turn by an odd amount and takes the move back: exactly the topic and
  // those below it move, each by the move, and undo puts every place back exactly. The move
  // reports the moved topic alone.
  void ExpectEachMoveCarriesItsSubtree() {
    constexpr double dx = 13.375;
    constexpr double dy = -7.0625;
    const std::map<CLMBranchPos*, SLMPoint> before = Places();
    for (const auto& [root, at] : before) {
      SCOPED_TRACE(MapFixture::Name(root) + " moved");
      std::vector<ILMBranchPos*> told;
      m.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
        if (auto* ev = dynamic_cast<CLMEventBranchPosUpdatePos*>(&e))
          told.push_back(ev->GetObject());
      };
      Change([&, root = root] { m.Branches().MoveBy(root, dx, dy, false); });
      m.Log().onEvent = nullptr;
      EXPECT_EQ(told, std::vector<ILMBranchPos*>{root});
      for (const auto& [p, was] : before) {
        const SLMPoint now = p->GetPosition();
        if (p == root || p->IsDescendantOf(root)) {
          EXPECT_NEAR(now.x, was.x + dx, 1e-9) << MapFixture::Name(p);
          EXPECT_NEAR(now.y, was.y + dy, 1e-9) << MapFixture::Name(p);
        } else {
          EXPECT_EQ(now, was) << MapFixture::Name(p);
        }
      }
      m.Undo().Undo();
      for (const auto& [p, was] : before) EXPECT_EQ(p->GetPosition(), was) << MapFixture::Name(p);
    }
  }

  MapFixture m;
  CLPProject* page = nullptr;
  CLMBranchPos* central = nullptr;
  CLMBranchPos* floating = nullptr;
};

TEST_F(CarriedPositionsTest, EditsLeaveEveryTopicCarriedByItsParentAndUndoExact) {
  const struct {
    const char* name;
    std::function<void(CarriedPositionsTest&)> edit;
  } cases[] = {
      {"a sub-topic added beside its siblings",
       [](CarriedPositionsTest& t) { t.m.Add(t.Main(0)->GetChildPos(0), 0, 0, true); }},
      {"a main topic moved down onto the next", &CarriedPositionsTest::MoveMainDown},
      {"a sub-topic moved across its parent", &CarriedPositionsTest::MoveSubAcrossParent},
      {"a sub-topic indented",
       [](CarriedPositionsTest& t) { t.Main(2)->GetChildPos(1)->GetItem()->ShiftRight(); }},
      {"a sub-topic outdented",
       [](CarriedPositionsTest& t) { t.Main(0)->GetChildPos(1)->GetItem()->ShiftLeft(); }},
      {"a sub-topic moved under another main topic",
       [](CarriedPositionsTest& t) { t.Main(1)->GetChildPos(0)->SetParent(t.Main(2), 0); }},
      {"a main topic made a floating topic",
       [](CarriedPositionsTest& t) {
         t.Main(2)->GetItem()->ChangeParent(t.page->GetTreeItemOf(), -1);
       }},
      {"a floating topic made a main topic",
       [](CarriedPositionsTest& t) { t.floating->SetParent(t.central, 1); }},
      {"a subtree deleted",
       [](CarriedPositionsTest& t) { t.m.Branches().DeleteBranch(t.Main(1)); }},
      {"a main topic folded, then the one above moved onto it",
       [](CarriedPositionsTest& t) {
         t.Main(1)->SetSubBranchesVisible(false);
         const SLMPoint at = t.Main(0)->GetPosition();
         t.Main(0)->MoveTo(at.x, at.y + 200);
       }},
      {"the map arranged",
       [](CarriedPositionsTest& t) {
         t.Main(1)->GetChildPos(0)->SetSubBranchesVisible(false);
         t.m.Branches().ArrangeMap(t.central, kArrangeRadial, kOrderClockwiseFromTop);
       }},
      {"the central topic grown",
       [](CarriedPositionsTest& t) {
         const SLMSize was = MapFixture::Branch(t.central)->GetSize();
         const SLMSize now{was.width + 31, was.height + 9};
         MapFixture::Branch(t.central)->SetSize(now.width, now.height);
         t.m.Branches().AdjustForResize(t.central, &was, &now);
       }},
      {"a main topic placed without its subtree", &CarriedPositionsTest::PlaceMainAlone},
      {"the sub-topics sorted anticlockwise",
       [](CarriedPositionsTest& t) {
         t.m.Branches().SortSubtree(t.central, kOrderAnticlockwiseFromTop, -1, false);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<CLMBranchPos*, SLMPoint> before = Places();
    const std::string dumpBefore = m.Dump();
    const int32_t steps = m.Undo().GetUndoCount();
    Change([&] { c.edit(*this); });
    ASSERT_EQ(m.Undo().GetUndoCount(), steps + 1);
    const std::map<CLMBranchPos*, SLMPoint> after = Places();
    const std::string dumpAfter = m.Dump();
    ExpectEachMoveCarriesItsSubtree();
    m.Undo().Undo();
    EXPECT_EQ(m.Dump(), dumpBefore);
    EXPECT_EQ(Places(), before);
    m.Undo().Redo();
    EXPECT_EQ(m.Dump(), dumpAfter);
    EXPECT_EQ(Places(), after);
    ExpectEachMoveCarriesItsSubtree();
    m.Undo().Undo();
  }
}

// The reports of an edit name, for every topic that moved, the topic itself or a topic above it
// that moved by the same amount: a view that follows the reports finds every topic where the map
// puts it.
TEST_F(CarriedPositionsTest, EveryMovedTopicIsToldItselfOrByTheSubtreeThatCarriedIt) {
  const struct {
    const char* name;
    std::function<void(CarriedPositionsTest&)> edit;
  } cases[] = {
      {"a sub-topic added",
       [](CarriedPositionsTest& t) { t.m.Add(t.Main(0)->GetChildPos(1), 0, 0, true); }},
      {"a main topic added", [](CarriedPositionsTest& t) { t.m.Add(t.central, 0, 0, true); }},
      {"a main topic moved down", &CarriedPositionsTest::MoveMainDown},
      {"a sub-topic moved across its parent", &CarriedPositionsTest::MoveSubAcrossParent},
      {"the map arranged",
       [](CarriedPositionsTest& t) {
         t.Main(1)->GetChildPos(0)->SetSubBranchesVisible(false);
         t.m.Branches().ArrangeMap(t.central, kArrangeRight, kOrderClockwiseFromTop);
       }},
      {"a main topic placed without its subtree", &CarriedPositionsTest::PlaceMainAlone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<CLMBranchPos*, SLMPoint> before = Places();
    std::map<ILMBranchPos*, SLMPoint> told;  // each reported topic with where it was
    m.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
      if (auto* ev = dynamic_cast<CLMEventBranchPosUpdatePos*>(&e))
        told.emplace(ev->GetObject(), SLMPoint{ev->GetPrevX(), ev->GetPrevY()});
    };
    Change([&] { c.edit(*this); });
    m.Log().onEvent = nullptr;
    int moved = 0;
    for (const auto& [p, was] : before) {
      const SLMPoint now = p->GetPosition();
      if (now == was) continue;
      ++moved;
      bool covered = told.count(p) > 0;
      for (CLMBranchPos* up = p->GetParentPos(); up && !covered; up = up->GetParentPos()) {
        if (!told.count(up) || !before.count(up)) continue;
        const SLMPoint upNow = up->GetPosition();
        const SLMPoint upWas = before.at(up);
        covered = std::fabs((now.x - was.x) - (upNow.x - upWas.x)) < 1e-9 &&
                  std::fabs((now.y - was.y) - (upNow.y - upWas.y)) < 1e-9;
      }
      EXPECT_TRUE(covered) << MapFixture::Name(p);
    }
    EXPECT_GT(moved, 0);
    m.Undo().Undo();
  }
}

// A topic given a new parent follows that parent at once: a layout later in the same change
// that moves the new parent's subtree moves it too, and one that moves the old parent leaves it.
TEST_F(CarriedPositionsTest, ATopicWithANewParentFollowsItWithinTheSameChange) {
  const struct {
    const char* name;
    std::function<CLMBranchPos*(CarriedPositionsTest&)> reparent;  // answers the topic moved
  } cases[] = {
      {"indented",
       [](CarriedPositionsTest& t) {
         CLMBranchPos* p = t.Main(2)->GetChildPos(1);
         p->GetItem()->ShiftRight();
         return p;
       }},
      {"outdented",
       [](CarriedPositionsTest& t) {
         CLMBranchPos* p = t.Main(0)->GetChildPos(1)->GetChildPos(0);
         p->GetItem()->ShiftLeft();
         return p;
       }},
      {"dropped on another topic",
       [](CarriedPositionsTest& t) {
         CLMBranchPos* p = t.Main(1)->GetChildPos(0);
         p->SetParent(t.Main(2)->GetChildPos(0), -1);
         return p;
       }},
      {"made floating",
       [](CarriedPositionsTest& t) {
         CLMBranchPos* p = t.Main(1)->GetChildPos(1);
         p->GetItem()->ChangeParent(t.page->GetTreeItemOf(), -1);
         return p;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CLMBranchPos* moved = nullptr;
    CLMBranchPos* oldParent = nullptr;
    std::map<CLMBranchPos*, SLMPoint> before;
    Change([&] {
      before = Places();
      std::map<CLMBranchPos*, CLMBranchPos*> parents;
      for (const auto& [p, at] : before) parents[p] = p->GetParentPos();
      moved = c.reparent(*this);
      oldParent = parents.at(moved);
      m.Branches().MoveBy(oldParent, 0, 1000, false);
      if (CLMBranchPos* now = moved->GetParentPos(); now && now->GetParentPos())
        m.Branches().MoveBy(now, 100, 0, false);
    });
    CLMBranchPos* parent = moved->GetParentPos();
    const bool underOld = moved->IsDescendantOf(oldParent);
    const bool underNew = parent->GetParentPos() != nullptr;
    const SLMPoint was = before.at(moved);
    EXPECT_NEAR(moved->GetPosition().x, was.x + (underNew ? 100 : 0), 1e-9);
    EXPECT_NEAR(moved->GetPosition().y, was.y + (underOld ? 1000 : 0), 1e-9);
    for (CLMBranchPos* below : TopicsUnder(moved)) {
      EXPECT_NEAR(below->GetPosition().x - moved->GetPosition().x, before.at(below).x - was.x,
                  1e-9);
      EXPECT_NEAR(below->GetPosition().y - moved->GetPosition().y, before.at(below).y - was.y,
                  1e-9);
    }
    ExpectEachMoveCarriesItsSubtree();
    m.Undo().Undo();
    EXPECT_EQ(Places(), before);
  }
}

// The file holds where each topic stands, whatever carried it there: saving, reading back and
// saving again gives the same bytes, every topic stands where it stood, and each moves with its
// parent as before.
TEST_F(CarriedPositionsTest, TheFileHoldsWhereCarriedTopicsStand) {
  Change([&] {
    m.Add(Main(0)->GetChildPos(0), 0, 0, true);
    const SLMPoint at = Main(1)->GetPosition();
    Main(1)->MoveTo(at.x + 30.5, at.y + 250.25);
  });
  const std::vector<uint8_t> first = m.Store();
  MapFixture copy;
  ASSERT_TRUE(copy.Load(first));
  EXPECT_EQ(copy.Store(), first);
  auto* projects = GetManagerAs<CLPProjectManager>(copy.Objects(), ll_LPProjectManager);
  CLMBranchPos* copied = copy.Central(projects->GetListItem(0));
  ASSERT_NE(copied, nullptr);
  const std::vector<CLMBranchPos*> mine = Topics();
  const std::vector<CLMBranchPos*> theirs = TopicsUnder(copied->GetParentPos());
  ASSERT_EQ(theirs.size(), mine.size());
  // Read back, each topic stands against the topic it stood against (its parent, unless the
  // parent stands alone: the central and floating topics).
  auto indexIn = [](const std::vector<CLMBranchPos*>& topics, const CLMBranchPos* p) {
    return p ? std::find(topics.begin(), topics.end(), p) - topics.begin() : -1;
  };
  int standingAlone = 0;
  for (size_t i = 0; i < mine.size(); ++i) {
    EXPECT_EQ(theirs[i]->GetPosition(), mine[i]->GetPosition()) << i;
    // Read back, each topic stands where the file put it.
    EXPECT_EQ(theirs[i]->GetStoredPosition(), theirs[i]->GetPosition()) << i;
    EXPECT_EQ(indexIn(theirs, theirs[i]->GetAnchor()), indexIn(mine, mine[i]->GetAnchor())) << i;
    if (!mine[i]->GetAnchor()) ++standingAlone;
  }
  EXPECT_EQ(standingAlone, 2);
  // Moved in the copy, a main topic takes its subtree along.
  const std::vector<CLMBranchPos*> below = TopicsUnder(copied->GetChildPos(1));
  std::vector<SLMPoint> was;
  for (CLMBranchPos* p : below) was.push_back(p->GetPosition());
  copy.Kernel().BeginChange();
  copy.Branches().MoveBy(copied->GetChildPos(1), 5, 9, false);
  copy.Kernel().EndChange();
  for (size_t i = 0; i < below.size(); ++i) {
    EXPECT_NEAR(below[i]->GetPosition().x, was[i].x + 5, 1e-9) << i;
    EXPECT_NEAR(below[i]->GetPosition().y, was[i].y + 9, 1e-9) << i;
  }
}

// A map written before topics stood against their parents reads back with each topic where it
// stood, is written back byte for byte, and the same edits made now write the same bytes.
TEST(CarriedPositionsFile, AMapWrittenBeforeReadsAndWritesTheSame) {
  std::ifstream in(std::string(IDEORA_TEST_DATA) + "/mapmodel/map-written-before.bin",
                   std::ios::binary);
  const std::vector<uint8_t> before{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(before.empty());
  MapFixture read;
  ASSERT_TRUE(read.Load(before));
  MapFixture made;
  // A new kernel starts its tasks today; the file was written on another day.
  GetKernelProperties(made.Objects())
      ->SetDouble(kPropDefaultStart,
                  GetKernelProperties(read.Objects())->GetDouble(kPropDefaultStart));
  CLMBranchPos* central = made.Central(made.AddPage(10, 20));
  CLMBranchPos* a = made.Add(central, 0, 0, true);
  CLMBranchPos* b = made.Add(central, 0, 0, true);
  CLMBranchPos* a1 = made.Add(a, 0, 0, true);
  made.Add(a, 0, 0, true);
  made.Add(a1, 0, 0, true);
  made.Add(a1, 0, 0, true);
  made.Add(b, 0, 0, true);
  made.Kernel().BeginChange();
  a->MoveTo(a->GetPosition().x + 30.5, a->GetPosition().y + 250.25);
  made.Kernel().EndChange();
  made.Add(a1, 0, 0, true);
  EXPECT_EQ(made.Store(), before);

  EXPECT_EQ(read.Store(), before);
  auto* projects = GetManagerAs<CLPProjectManager>(read.Objects(), ll_LPProjectManager);
  CLMBranchPos* readCentral = read.Central(projects->GetListItem(0));
  ASSERT_NE(readCentral, nullptr);
  const std::vector<CLMBranchPos*> mine = TopicsUnder(central->GetParentPos());
  const std::vector<CLMBranchPos*> theirs = TopicsUnder(readCentral->GetParentPos());
  ASSERT_EQ(theirs.size(), mine.size());
  for (size_t i = 0; i < mine.size(); ++i)
    EXPECT_EQ(theirs[i]->GetPosition(), mine[i]->GetPosition()) << MapFixture::Name(mine[i]);
}

}  // namespace
