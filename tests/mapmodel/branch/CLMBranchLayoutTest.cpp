#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/events/CLMEvents.h"
#include "tests/mapmodel/support/MapFixture.h"

using namespace ideora::test;

namespace {

class BranchLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { central = m.Central(m.AddPage()); }
  CLMBranchPos* Named(CLMBranchPos* parent, double x, double y, const char* name) {
    CLMBranchPos* p = m.Add(parent, x, y);
    m.Kernel().BeginChange();
    MapFixture::Branch(p)->GetTask()->SetName(SXFromUtf8(name));
    m.Kernel().EndChange();
    return p;
  }
  MapFixture m;
  CLMBranchPos* central = nullptr;
};

TEST_F(BranchLayoutTest, RadialArrangementSplitsTheChildrenAroundTheCentre) {
  std::vector<CLMBranchPos*> kids;
  for (int i = 0; i < 5; ++i) {
    kids.push_back(Named(central, 200, i * 100.0, std::string(1, char('a' + i)).c_str()));
  }
  ASSERT_EQ(MapFixture::Tree(central), "Main Idea(a b c d e)");
  m.Branches().ArrangeMap(central, kArrangeRadial, kOrderClockwiseFromTop);
  const struct {
    SLMPoint at;
    int32_t side;
  } expected[] = {
      {{100, -37.5}, 1}, {{100, 37.5}, 1}, {{-100, 75}, 2}, {{-100, 0}, 2}, {{-100, -75}, 2}};
  for (size_t i = 0; i < kids.size(); ++i) {
    EXPECT_EQ(kids[i]->GetPosition(), expected[i].at) << i;
    EXPECT_EQ(MapFixture::Branch(kids[i])->GetSide(), expected[i].side) << i;
  }
  EXPECT_EQ(MapFixture::Branch(central)->GetSide(), kArrangeRadial);
  // The layout does not sort: the tree keeps its order.
  EXPECT_EQ(MapFixture::Tree(central), "Main Idea(a b c d e)");

  m.Branches().ArrangeMap(central, kArrangeLeft, kOrderClockwiseFromTop);
  EXPECT_EQ(MapFixture::Branch(central)->GetSide(), kArrangeLeft);
  for (CLMBranchPos* k : kids) {
    EXPECT_EQ(MapFixture::Branch(k)->GetSide(), 2);
    EXPECT_EQ(k->GetPosition().x, -100);
  }
  const std::string arranged = m.Dump();
  m.Undo().Undo();
  EXPECT_EQ(MapFixture::Branch(central)->GetSide(), kArrangeRadial);
  m.Undo().Redo();
  EXPECT_EQ(m.Dump(), arranged);
}

TEST_F(BranchLayoutTest, ArrangingCentresAParentOnItsChildrenAndMovesCollapsedBlocks) {
  CLMBranchPos* t = Named(central, 200, 0, "t");
  CLMBranchPos* k1 = Named(t, 300, 0, "k1");
  CLMBranchPos* k2 = Named(t, 300, 100, "k2");
  CLMBranchPos* hidden = Named(k2, 400, 100, "hidden");
  for (CLMBranchPos* p : {t, k1, k2}) MapFixture::Branch(p)->SetSize(50, 10);
  MapFixture::Branch(t)->SetDistanceBetweenSiblings(17);
  k2->SetSubBranchesVisible(false);
  const SLMPoint offset{hidden->GetPosition().x - k2->GetPosition().x,
                        hidden->GetPosition().y - k2->GetPosition().y};
  m.Branches().ArrangeMap(central, kArrangeRight, kOrderClockwiseFromTop);
  EXPECT_EQ(t->GetPosition(), (SLMPoint{100, 20}));
  EXPECT_EQ(k1->GetPosition(), (SLMPoint{170, 6.5}));
  EXPECT_EQ(k2->GetPosition(), (SLMPoint{170, 33.5}));
  // The collapsed topic moved as one block with its hidden descendant.
  EXPECT_EQ(hidden->GetPosition().x - k2->GetPosition().x, offset.x);
  EXPECT_EQ(hidden->GetPosition().y - k2->GetPosition().y, offset.y);
  for (CLMBranchPos* p : {t, k1, k2}) EXPECT_EQ(MapFixture::Branch(p)->GetSide(), 1);
}

// A collapsed topic's hidden sub-tree is mirrored only when the topic changes side
// relative to its parent, judged by where each stood before and stands after the layout,
// however far the parent itself moves.
TEST_F(BranchLayoutTest, ArrangingMirrorsAHiddenSubTreeOnlyWhenItsTopicChangesSide) {
  const struct {
    const char* name;
    double t, k, hidden;  // x before the layout
    bool mirrored;
  } cases[] = {
      {"stays right of a parent that moves right", -400, -300, -200, false},
      {"crosses from left to right", 400, 300, 200, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CLMBranchPos* t = Named(central, c.t, 0, "t");
    CLMBranchPos* k = Named(t, c.k, 0, "k");
    CLMBranchPos* hidden = Named(k, c.hidden, 0, "hidden");
    for (CLMBranchPos* p : {t, k, hidden}) MapFixture::Branch(p)->SetSize(50, 10);
    m.Put(t, c.t, 0);
    m.Put(k, c.k, 0);
    m.Put(hidden, c.hidden, 0);
    k->SetSubBranchesVisible(false);
    const double offset = hidden->GetPosition().x - k->GetPosition().x;
    m.Branches().ArrangeMap(central, kArrangeRight, kOrderClockwiseFromTop);
    // The layout puts both on the right, k right of t.
    ASSERT_GT(t->GetPosition().x, 0);
    ASSERT_GT(k->GetPosition().x, t->GetPosition().x);
    const double now = hidden->GetPosition().x - k->GetPosition().x;
    if (c.mirrored) {
      EXPECT_GT(now, 0);
      EXPECT_EQ(now, -offset);  // the same size as its topic: mirrored about k's middle
    } else {
      EXPECT_EQ(now, offset);
    }
    m.Kernel().BeginChange();
    MapFixture::Branch(central)->GetTask()->DeleteSubtask(0);
    m.Kernel().EndChange();
  }
}

// The arrangement reads where each topic stands down the tree, from its parent: a topic that
// stands against something else than its parent (alone, or against the central topic, which
// the arrangement does not move) is laid out as one anchored to its parent is, its hidden
// sub-tree carried along.
TEST_F(BranchLayoutTest, ArrangingLaysOutATopicAnchoredElsewhereAsOneAnchoredToItsParent) {
  CLMBranchPos* t = Named(central, 260, -40, "t");
  CLMBranchPos* k1 = Named(t, 410, -90, "k1");
  CLMBranchPos* k2 = Named(t, 430, 75, "k2");
  CLMBranchPos* leaf = Named(k1, 560, -120, "leaf");
  CLMBranchPos* hidden = Named(k2, 590, 95, "hidden");
  CLMBranchPos* u = Named(central, -310, 55, "u");
  CLMBranchPos* v = Named(u, -460, 80, "v");
  for (CLMBranchPos* p : {t, k1, k2, leaf, hidden, u, v}) MapFixture::Branch(p)->SetSize(50, 10);
  k2->SetSubBranchesVisible(false);
  const std::vector<CLMBranchPos*> all{t, k1, k2, leaf, hidden, u, v};
  auto arranged = [&] {
    m.Branches().ArrangeMap(central, kArrangeRadial, kOrderClockwiseFromTop);
    std::vector<SLMPoint> at;
    for (CLMBranchPos* p : all) at.push_back(p->GetPosition());
    m.Undo().Undo();
    return at;
  };
  const std::vector<SLMPoint> expected = arranged();
  const struct {
    const char* name;
    CLMBranchPos* topic;
    CLMBranchPos* anchor;
  } cases[] = {
      {"a sub-topic standing alone", k1, nullptr},
      {"a collapsed sub-topic standing alone", k2, nullptr},
      {"a sub-topic standing against the central topic", k1, central},
      {"a leaf standing against the central topic", leaf, central},
      {"a collapsed sub-topic standing against its grandparent", k2, central},
      {"a main topic standing alone", u, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.Kernel().BeginChange();
    m.Branches().AnchorTo(c.topic, c.anchor);
    m.Kernel().EndChange();
    ASSERT_EQ(c.topic->GetAnchor(), c.anchor);
    const std::vector<SLMPoint> at = arranged();
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_NEAR(at[i].x, expected[i].x, 1e-9) << MapFixture::Name(all[i]);
      EXPECT_NEAR(at[i].y, expected[i].y, 1e-9) << MapFixture::Name(all[i]);
    }
    m.Undo().Undo();
  }
}

TEST_F(BranchLayoutTest, MovingATopicAcrossItsParentFlipsAndMirrorsItsSubTree) {
  CLMBranchPos* t = m.Add(central, 100, 0);
  CLMBranchPos* c = m.Add(t, 200, 0);
  EXPECT_EQ(MapFixture::Branch(t)->GetSide(), 1);
  const std::string before = m.Dump();
  m.Log().Take();
  std::vector<ILMBranchPos*> mirrored;
  m.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* ev = dynamic_cast<CLMEventBranchPosMirrorAttachedShapes*>(&e)) {
      mirrored.push_back(ev->GetObject());
    }
  };
  t->MoveTo(-200, 0);
  EXPECT_EQ(t->GetPosition(), (SLMPoint{-200, 0}));
  EXPECT_EQ(c->GetPosition(), (SLMPoint{-300, 0}));
  EXPECT_EQ(MapFixture::Branch(t)->GetSide(), 2);
  EXPECT_EQ(MapFixture::Branch(c)->GetSide(), 2);
  EXPECT_EQ(mirrored, (std::vector<ILMBranchPos*>{t, c}));
  EXPECT_FALSE(t->IsMarked());
  const std::string after = m.Dump();
  m.Undo().Undo();
  EXPECT_EQ(m.Dump(), before);
  m.Undo().Redo();
  EXPECT_EQ(m.Dump(), after);

  // A move to the same corner does nothing.
  m.Log().Take();
  t->MoveTo(-200, 0);
  EXPECT_EQ(m.Log().Take(), "");
}

TEST_F(BranchLayoutTest, MirrorAboutAReference) {
  CLMBranchPos* ref = m.Add(central, 100, 0);
  CLMBranchPos* box = m.Add(central, 100, 200);
  MapFixture::Branch(ref)->SetSize(40, 10);
  MapFixture::Branch(box)->SetSize(20, 10);
  m.Put(box, 10, 200);
  m.Kernel().BeginChange();
  m.Branches().Mirror(box, ref);
  m.Kernel().EndChange();
  EXPECT_EQ(box->GetPosition().x, 210);
}

TEST_F(BranchLayoutTest, OverlapPassPushesSiblingsApartOnOneSideOnly) {
  CLMBranchPos* p = m.Add(central, 100, 0);
  CLMBranchPos* a = m.Add(p, 200, 0);
  CLMBranchPos* b = m.Add(p, 200, 300);
  CLMBranchPos* otherSide = m.Add(central, -200, 40);
  CLMBranchPos* floating = m.Add(central->GetParentPos(), 100, 60);
  m.Put(a, 200, 0);
  m.Put(b, 200, 55);
  m.Branches().ResolveOverlaps(b, true);
  EXPECT_EQ(a->GetPosition().y, -12);
  EXPECT_EQ(b->GetPosition().y, 55);
  EXPECT_EQ(b->GetPosition().y - (a->GetPosition().y + 50), 17);
  EXPECT_EQ(central->GetPosition(), (SLMPoint{0, 0}));
  EXPECT_EQ(otherSide->GetPosition(), (SLMPoint{-200, 40}));
  EXPECT_EQ(floating->GetPosition(), (SLMPoint{100, 60}));

  // The central topic and floating topics are never pushed themselves.
  m.Log().Take();
  m.Branches().ResolveOverlaps(central, true);
  m.Branches().ResolveOverlaps(floating, true);
  EXPECT_EQ(m.Log().TakeMap(), "");

  m.Branches().SetSuspendOverlaps(true);
  m.Put(b, 200, 0);
  m.Branches().ResolveOverlaps(b, true);
  EXPECT_EQ(b->GetPosition().y, 0);
}

TEST_F(BranchLayoutTest, ResizingKeepsChildrenAttached) {
  CLMBranchPos* left = m.Add(central, -100, 0);
  CLMBranchPos* leftChild = m.Add(left, -200, 0);
  CLMBranchPos* right = m.Add(central, 100, 200);
  EXPECT_EQ(MapFixture::Branch(left)->GetSide(), 2);
  const SLMSize small{50, 50};
  const SLMSize wide{80, 50};
  m.Branches().AdjustForResize(left, &small, &wide);
  EXPECT_EQ(left->GetPosition().x, -130);
  EXPECT_EQ(leftChild->GetPosition().x, -230);

  m.Branches().AdjustForResize(central, &small, &wide);
  EXPECT_EQ(central->GetPosition().x, -15);
  EXPECT_EQ(left->GetPosition().x, -145);
  EXPECT_EQ(leftChild->GetPosition().x, -245);
  EXPECT_EQ(right->GetPosition().x, 115);

  m.Log().Take();
  const SLMSize lower{80, 20};
  m.Branches().AdjustForResize(right, &wide, &lower);
  EXPECT_EQ(m.Log().TakeMap(), "");
}

// A topic that grows taller keeps its place among its siblings, however far it grows: those
// above stay, those below move down to start the sibling distance below it (or below its
// sub-topics), and the one below is never pushed up over it.
TEST_F(BranchLayoutTest, ATopicGrowingTallerPushesTheSiblingsBelowItDown) {
  for (const double grownHeight : {90.0, 400.0}) {
    SCOPED_TRACE(grownHeight);
    CLMBranchPos* p = m.Add(central, 100, 10 * grownHeight);
    const double y0 = p->GetPosition().y;
    CLMBranchPos* a = m.Add(p, 200, y0);
    CLMBranchPos* b = m.Add(p, 200, y0 + 67);
    CLMBranchPos* c = m.Add(p, 200, y0 + 134);
    CLMBranchPos* d = m.Add(p, 200, y0 + 201);
    for (auto [pos, y] : {std::pair{a, y0}, {b, y0 + 67}, {c, y0 + 134}, {d, y0 + 201}})
      m.Put(pos, 200, y);
    m.Kernel().BeginChange();
    MapFixture::Branch(p)->SetDistanceBetweenSiblings(17);
    m.Kernel().EndChange();
    const SLMSize was{50, 50};
    const SLMSize now{50, grownHeight};
    m.Kernel().BeginChange();
    MapFixture::Branch(b)->SetSize(now.width, now.height);
    m.Branches().AdjustForResize(b, &was, &now);
    m.Kernel().EndChange();
    EXPECT_EQ(a->GetPosition().y, y0);
    EXPECT_EQ(b->GetPosition().y, y0 + 67);
    EXPECT_EQ(c->GetPosition().y, y0 + 67 + grownHeight + 17);
    EXPECT_EQ(d->GetPosition().y, c->GetPosition().y + 67);
  }
}

TEST_F(BranchLayoutTest, QuickMoveWritesAFloatingTopicDirectly) {
  CLMBranchPos* floating = m.Add(central->GetParentPos(), 300, 300);
  CLMBranchPos* child = m.Add(floating, 400, 300);
  m.Put(floating, 300, 300);
  m.Kernel().BeginChange();
  floating->Fields()->mark = true;
  m.Kernel().EndChange();
  m.Branches().SetQuickMove(true);
  m.Log().Take();
  m.Kernel().BeginChange();
  floating->SetPosition(320, 330, false, false, false);
  m.Kernel().EndChange();
  EXPECT_EQ(floating->GetPosition(), (SLMPoint{320, 330}));
  EXPECT_FALSE(floating->IsMarked());
  EXPECT_EQ(child->GetPosition(), (SLMPoint{400, 300}));
  EXPECT_EQ(m.Log().Take(), "");
}

TEST_F(BranchLayoutTest, ReparentingMovesTheTreeItemAndUndoes) {
  CLMBranchPos* a = Named(central, 200, 0, "a");
  CLMBranchPos* b = Named(central, 200, 100, "b");
  CLMBranchPos* c = Named(a, 300, 0, "c");
  const std::string before = m.Dump();
  m.Log().Take();
  c->SetParent(b, 0);
  EXPECT_EQ(MapFixture::Tree(central), "Main Idea(a b(c))");
  EXPECT_EQ(c->GetParentPos(), b);
  EXPECT_NE(m.Log().Take().find("10703"), std::string::npos);
  EXPECT_EQ(c->GetPosition(), (SLMPoint{300, 0}));  // the move itself places nothing
  const std::string after = m.Dump();
  m.Undo().Undo();
  EXPECT_EQ(m.Dump(), before);
  m.Undo().Redo();
  EXPECT_EQ(m.Dump(), after);
}

TEST_F(BranchLayoutTest, SortsWriteTheOrderIntoThePlanningTree) {
  CLMBranchPos* a = Named(central, 200, 0, "{\\rtf1\\b pear}");
  CLMBranchPos* b = Named(central, 200, 100, "{\\rtf1 apple}");
  CLMBranchPos* c = Named(central, 200, 200, "{\\rtf1\\i fig}");
  Named(a, 300, 0, "{\\rtf1 z}");
  Named(a, 300, 100, "{\\rtf1 y}");
  // Stand-in for the views' conversion: the text after the control words, without the brace.
  LMSetPlainTextHook([](const SXString& rtf) {
    const size_t space = rtf.find(u' ');
    SXString plain = space == SXString::npos ? rtf : rtf.substr(space + 1);
    if (!plain.empty() && plain.back() == u'}') plain.pop_back();
    return plain;
  });
  m.Branches().SortSubtree(central, kSortAlphabetic, 1, false);
  EXPECT_EQ(MapFixture::Tree(central),
            "Main Idea({\\rtf1 apple} {\\rtf1\\i fig} {\\rtf1\\b pear}({\\rtf1 z} {\\rtf1 y}))");
  m.Branches().SortSubtree(central, kSortAlphabetic, -1, true);
  EXPECT_EQ(MapFixture::Tree(central),
            "Main Idea({\\rtf1\\b pear}({\\rtf1 z} {\\rtf1 y}) {\\rtf1\\i fig} {\\rtf1 apple})");
  m.Branches().SortSubtree(central, kSortAlphabetic, 0, false);
  EXPECT_EQ(MapFixture::Tree(central),
            "Main Idea({\\rtf1 apple} {\\rtf1\\i fig} {\\rtf1\\b pear}({\\rtf1 y} {\\rtf1 z}))");
  LMSetPlainTextHook(nullptr);

  MapFixture::Branch(a)->AddQuickSymbol(93, -1);
  MapFixture::Branch(b)->AddQuickSymbol(99, -1);
  MapFixture::Branch(c)->AddQuickSymbol(12, -1);
  m.Branches().SortSubtree(central, kSortNumber, 1, false);
  EXPECT_EQ(central->GetChildPos(0), c);
  EXPECT_EQ(central->GetChildPos(1), b);
  EXPECT_EQ(central->GetChildPos(2), a);
  // a has sub-topics: its completion follows theirs (0).
  MapFixture::Branch(c)->GetTask()->SetComplete(0.2);
  MapFixture::Branch(b)->GetTask()->SetComplete(0.9);
  m.Branches().SortSubtree(central, kSortComplete, 1, true);
  EXPECT_EQ(central->GetChildPos(0), b);
  EXPECT_EQ(central->GetChildPos(1), c);
  EXPECT_EQ(central->GetChildPos(2), a);

  // By position: clockwise from the top puts the tree in the order of the map.
  m.Put(a, 200, 50);
  m.Put(b, -200, 0);
  m.Put(c, 200, -50);
  m.Branches().SortSubtree(central, kOrderClockwiseFromTop, 1, false);
  EXPECT_EQ(central->GetChildPos(0), c);
  EXPECT_EQ(central->GetChildPos(1), a);
  EXPECT_EQ(central->GetChildPos(2), b);
  // An unknown code leaves the order.
  m.Log().Take();
  m.Branches().SortSubtree(central, 10, -1, false);
  EXPECT_EQ(m.Log().Take(), "");
}

TEST_F(BranchLayoutTest, NewTopicsArePlacedBesideTheirSiblings) {
  CLMBranchPos* t = m.Add(central, 0, 0, true);
  // The first child of the central topic starts the right column below its top.
  EXPECT_EQ(t->GetPosition(), (SLMPoint{50 + 50, 25}));
  CLMBranchPos* u = m.Add(t, 0, 0, true);
  EXPECT_EQ(u->GetPosition(), (SLMPoint{100 + 50 + 20, 25}));
  CLMBranchPos* v = m.Add(t, 0, 0, true);
  EXPECT_EQ(v->GetPosition().x, u->GetPosition().x);
  // The overlap pass keeps the two siblings the spacing apart.
  const double top = std::min(u->GetPosition().y, v->GetPosition().y);
  const double bottom = std::max(u->GetPosition().y, v->GetPosition().y);
  EXPECT_GE(bottom - (top + 50), 17 - 1e-9);
  // A second main topic goes beside the first, and the sides stay tidy.
  CLMBranchPos* w = m.Add(central, 0, 0, true);
  EXPECT_NE(w->GetPosition(), t->GetPosition());
  EXPECT_TRUE(w->IsMarked());
}

}  // namespace

namespace {

TEST_F(BranchLayoutTest, PlacingUnderTheCentralTopicStartsBothColumns) {
  CLMBranchPos* t = m.Add(central, 0, 0, true);
  EXPECT_EQ(t->GetPosition(), (SLMPoint{100, 25}));
  // The right column has a topic and the left none: the next one starts the left column.
  CLMBranchPos* w = m.Add(central, 0, 0, true);
  EXPECT_EQ(w->GetPosition(), (SLMPoint{-100, 25}));
  EXPECT_EQ(MapFixture::Branch(w)->GetSide(), 2);
}

// Adds topics with automatic placement under every arrangement and ordering: topics stay in
// the two columns, a one-sided arrangement keeps its side, and siblings on a side never overlap.
TEST_F(BranchLayoutTest, AutomaticPlacementKeepsColumnsAndSpacing) {
  for (int32_t arrangement = 0; arrangement <= 4; ++arrangement) {
    for (int32_t ordering = 0; ordering <= 5; ++ordering) {
      MapFixture f;
      CLMBranchPos* c = f.Central(f.AddPage());
      MapFixture::Branch(c)->SetSide(arrangement);
      MapFixture::Branch(c)->SetTopicOrdering(ordering);
      std::vector<CLMBranchPos*> kids;
      for (int i = 0; i < 6; ++i) kids.push_back(f.Add(c, 0, 0, true));
      std::vector<std::pair<double, double>> left, right;
      for (CLMBranchPos* k : kids) {
        const SLMPoint p = k->GetPosition();
        EXPECT_TRUE(p.x == 100 || p.x == -100) << arrangement << "/" << ordering << " x " << p.x;
        (p.x > 0 ? right : left).emplace_back(p.y, p.y + 50);
      }
      if (arrangement == kArrangeRight) {
        EXPECT_TRUE(left.empty()) << ordering;
      }
      if (arrangement == kArrangeLeft) {
        EXPECT_TRUE(right.empty()) << ordering;
      }
      for (auto* side : {&left, &right}) {
        std::sort(side->begin(), side->end());
        for (size_t i = 1; i < side->size(); ++i) {
          EXPECT_GE((*side)[i].first - (*side)[i - 1].second, 25 - 1e-9)
              << arrangement << "/" << ordering;
        }
      }
    }
  }
}

// The rows a subtree takes, walked topic by topic as the overlap pass measured them before
// it kept its answers.
std::pair<double, double> WalkedExtent(CLMBranchPos* pos) {
  double top = 1e300;
  double bottom = -1e300;
  std::vector<std::pair<CLMBranchPos*, SLMPoint>> stack{{pos, pos->GetPosition()}};
  while (!stack.empty()) {
    auto [p, at] = stack.back();
    stack.pop_back();
    top = std::min(top, at.y);
    bottom = std::max(bottom, at.y + p->GetSize().height);
    if (!p->AreSubBranchesVisible()) continue;
    for (int32_t i = 0; i < p->GetChildCount(); ++i) {
      CLMBranchPos* child = p->GetChildPos(i);
      if (child && child->IsPlaced()) stack.emplace_back(child, child->GetPositionUnder(p, at));
    }
  }
  return {top, bottom};
}

std::vector<CLMBranchPos*> Topics(CLMBranchPos* central) {
  std::vector<CLMBranchPos*> out{central};
  for (size_t i = 0; i < out.size(); ++i) {
    for (int32_t k = 0; k < out[i]->GetChildCount(); ++k) out.push_back(out[i]->GetChildPos(k));
  }
  return out;
}

// Random edits of every kind that changes what a subtree measures (adds, moves, folds, sizes,
// deletes, re-parenting, taking topics out of placement, undo, redo, a cancelled step), each
// followed by measuring every subtree: the kept answers always equal a full walk.
TEST_F(BranchLayoutTest, KeptSubtreeExtentsFollowEveryEdit) {
  // Subtrees large enough to be kept, and a chain of single sub-topics deeper than the smallest
  // kept subtree's size: a change at its end must reach the kept subtrees above the small ones.
  std::vector<CLMBranchPos*> mains;
  for (int i = 0; i < 6; ++i) mains.push_back(m.Add(central, 0, 0, true));
  CLMBranchPos* chain = mains[0];
  for (int i = 0; i < 24; ++i) chain = m.Add(chain, 0, 0, true);
  for (size_t i = 1; i < mains.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      CLMBranchPos* child = m.Add(mains[i], 0, 0, true);
      for (int j = 0; j < 6; ++j) m.Add(child, 0, 0, true);
    }
  }
  std::mt19937 random(54);
  auto pick = [&](const std::vector<CLMBranchPos*>& from, size_t first) {
    return from[std::uniform_int_distribution<size_t>(first, from.size() - 1)(random)];
  };
  auto measured = [&](CLMBranchPos* t) {
    double top = 1e300;
    double bottom = -1e300;
    m.Branches().SubtreeExtent(t, top, bottom);
    return std::pair{top, bottom};
  };
  for (int step = 0; step < 400; ++step) {
    std::vector<CLMBranchPos*> topics = Topics(central);
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    CLMBranchPos* p = pick(topics, topics.size() > 1 ? 1 : 0);
    std::string what;
    switch (kind) {
      case 0:
      case 1:
        what = "add";
        m.Add(pick(topics, 0), 0, 0, true);
        break;
      case 2:
        what = "move";
        if (p != central) {
          p->MoveTo(std::uniform_int_distribution<int>(-900, 900)(random),
                    std::uniform_int_distribution<int>(-900, 900)(random));
        }
        break;
      case 3:
        what = "fold";
        p->SetSubBranchesVisible(!p->AreSubBranchesVisible());
        break;
      case 4:
        what = "size";
        MapFixture::Branch(p)->SetSize(std::uniform_int_distribution<int>(20, 120)(random),
                                       std::uniform_int_distribution<int>(10, 90)(random));
        break;
      case 5:
        what = "delete";
        if (p != central && topics.size() > 12) m.Branches().DeleteBranch(p);
        break;
      case 6: {
        what = "re-parent";
        CLMBranchPos* to = pick(topics, 0);
        if (p != central && to != p && !to->IsDescendantOf(p)) p->SetParent(to, 0);
        break;
      }
      case 7:
        what = "unplaced";
        p->SetPlaced(!p->IsPlaced());
        for (CLMBranchPos* t : topics) ASSERT_EQ(WalkedExtent(t), measured(t)) << step;
        p->SetPlaced(!p->IsPlaced());
        break;
      case 8: {
        // Runs of undos and redos, each measured after it, and now and then two at once.
        const bool back = std::uniform_int_distribution<int>(0, 2)(random) != 0;
        const int times = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 2 : 1;
        what = std::string(back ? "undo" : "redo") + (times == 2 ? " twice" : "");
        for (int k = 0; k < times; ++k) {
          if (back) {
            m.Undo().Undo();
          } else {
            m.Undo().Redo();
          }
        }
        break;
      }
      default:
        what = "cancelled move";
        m.Kernel().BeginChange();
        m.Branches().MoveBy(p, 0, 77, false);
        m.Kernel().CancelChange();
        break;
    }
    for (CLMBranchPos* t : Topics(central)) {
      ASSERT_EQ(WalkedExtent(t), measured(t))
          << "step " << step << " after " << what << " at " << MapFixture::Name(t);
    }
  }
}

// An undo or a redo forgets the kept extents of the subtrees it changed and of their ancestors,
// and keeps the others; a cancelled step forgets them all.
TEST_F(BranchLayoutTest, AnUndoKeepsTheExtentsOfSubtreesItDidNotChange) {
  // Each main topic's children hold enough topics to be kept, and so does the main topic.
  std::vector<CLMBranchPos*> mains;
  for (int i = 0; i < 4; ++i) mains.push_back(m.Add(central, 0, 0, true));
  for (CLMBranchPos* main : mains) {
    for (int i = 0; i < 3; ++i) {
      CLMBranchPos* child = m.Add(main, 0, 0, true);
      for (int k = 0; k < 16; ++k) m.Add(child, 0, 0, true);
    }
  }
  auto measureAll = [&] {
    for (CLMBranchPos* t : Topics(central)) {
      double top = 1e300;
      double bottom = -1e300;
      m.Branches().SubtreeExtent(t, top, bottom);
      ASSERT_EQ(WalkedExtent(t), std::make_pair(top, bottom)) << MapFixture::Name(t);
    }
  };
  measureAll();
  const size_t all = m.Branches().GetKeptExtentCount();
  ASSERT_GT(all, 3u * 4u);
  // A sub-topic added under the last main topic's first child, in a step of its own; placing
  // it may move that main topic's other children, not the other main topics.
  m.Add(mains.back()->GetChildPos(0), 0, 0, true);
  measureAll();
  for (const char* rewind : {"undo", "redo", "undo"}) {
    SCOPED_TRACE(rewind);
    if (rewind[0] == 'u') {
      m.Undo().Undo();
    } else {
      m.Undo().Redo();
    }
    const size_t kept = m.Branches().GetKeptExtentCount();
    EXPECT_LT(kept, all);
    // Those of the first three main topics' children at least: the add may have pushed those
    // main topics aside, which takes back their own extents, not those below them.
    EXPECT_GE(kept, 3u * 3u);
    measureAll();
  }
  m.Kernel().BeginChange();
  m.Branches().MoveBy(mains.front(), 0, 40, false);
  m.Kernel().CancelChange();
  EXPECT_EQ(m.Branches().GetKeptExtentCount(), 0u);
  measureAll();
}

// A run of undos and redos with no measure between them (as the keys are pressed one after the
// other) keeps the extents of the subtrees none of them changed, as one at a time does.
TEST_F(BranchLayoutTest, ARunOfUndosAndRedosKeepsTheExtentsOfSubtreesTheyDidNotChange) {
  std::vector<CLMBranchPos*> mains;
  for (int i = 0; i < 4; ++i) mains.push_back(m.Add(central, 0, 0, true));
  for (CLMBranchPos* main : mains) {
    for (int i = 0; i < 3; ++i) {
      CLMBranchPos* child = m.Add(main, 0, 0, true);
      for (int k = 0; k < 16; ++k) m.Add(child, 0, 0, true);
    }
  }
  CLMBranchPos* deep = mains.back()->GetChildPos(0);
  m.Add(deep, 0, 0, true);
  m.Add(deep, 0, 0, true);
  auto measureAll = [&] {
    for (CLMBranchPos* t : Topics(central)) {
      double top = 1e300;
      double bottom = -1e300;
      m.Branches().SubtreeExtent(t, top, bottom);
      ASSERT_EQ(WalkedExtent(t), std::make_pair(top, bottom)) << MapFixture::Name(t);
    }
  };
  measureAll();
  for (const char* run : {"uu", "r", "uur", "rr"}) {
    SCOPED_TRACE(run);
    for (const char* k = run; *k; ++k) {
      if (*k == 'u') {
        m.Undo().Undo();
      } else {
        m.Undo().Redo();
      }
    }
    EXPECT_GE(m.Branches().GetKeptExtentCount(), 3u * 3u);
    measureAll();
  }
}

// A mirror keeps every row, so it forgets no kept extent, and the kept answers still equal a
// full walk; so do those measured ahead for the whole page, after an add that hands a main topic
// over to the other side and after its undo.
TEST_F(BranchLayoutTest, MirrorsAndMeasuresAheadKeepExtentsThatStayTrue) {
  std::vector<CLMBranchPos*> mains;
  for (int i = 0; i < 5; ++i) mains.push_back(m.Add(central, 0, 0, true));
  for (CLMBranchPos* main : mains) {
    for (int i = 0; i < 3; ++i) {
      CLMBranchPos* child = m.Add(main, 0, 0, true);
      for (int k = 0; k < 16; ++k) m.Add(child, 0, 0, true);
    }
  }
  auto expectTrue = [&](const char* after) {
    for (CLMBranchPos* t : Topics(central)) {
      double top = 1e300;
      double bottom = -1e300;
      m.Branches().SubtreeExtent(t, top, bottom);
      ASSERT_EQ(WalkedExtent(t), std::make_pair(top, bottom))
          << after << " at " << MapFixture::Name(t);
    }
  };
  m.Branches().ForgetAllExtents();
  m.Branches().MeasureExtents(central);
  const size_t ahead = m.Branches().GetKeptExtentCount();
  EXPECT_GE(ahead, mains.size() * 4);
  expectTrue("measured ahead");
  struct Case {
    const char* name;
    CLMBranchPos* pos;
    CLMBranchPos* reference;
  };
  const Case cases[] = {{"a main topic about the central topic", mains[1], central},
                        {"a sub-topic about its parent", mains[2]->GetChildPos(1), mains[2]},
                        {"a main topic about a sibling", mains[3], mains[0]}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = m.Branches().GetKeptExtentCount();
    m.Kernel().BeginChange();
    m.Branches().Mirror(c.pos, c.reference);
    m.Kernel().EndChange();
    EXPECT_EQ(m.Branches().GetKeptExtentCount(), before);
    expectTrue(c.name);
  }
  // Adds under the central topic: one of them hands a main topic over to the fuller side's
  // other column, mirrored whole.
  for (int i = 0; i < 3; ++i) {
    m.Add(central, 0, 0, true);
    expectTrue("an add of a main topic");
  }
  m.Undo().Undo();
  expectTrue("the undo of the add");
  m.Branches().MeasureExtents(central);
  expectTrue("measured ahead again");
}

// Adds under the central topic hand main topics over to the other side with their subtrees:
// every topic handed over is told as moved, not as changed (its side shows nowhere, and a
// change has its drawing measured and drawn again), and undo gives every side back.
TEST_F(BranchLayoutTest, TopicsHandedOverAreToldMovedNotChanged) {
  for (int i = 0; i < 4; ++i) {
    CLMBranchPos* main = m.Add(central, 0, 0, true);
    for (int k = 0; k < 3; ++k) m.Add(m.Add(main, 0, 0, true), 0, 0, true);
  }
  std::vector<std::pair<CLMBranchPos*, int32_t>> sides;
  for (CLMBranchPos* t : Topics(central)) sides.emplace_back(t, MapFixture::Branch(t)->GetSide());
  const std::string before = m.Dump();
  std::set<ILMBranch*> changed;
  std::set<ILMBranchPos*> moved;
  m.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* ev = dynamic_cast<CLMEventBranch*>(&e); ev && e.GetID() == kEvBranchUpdate)
      changed.insert(ev->GetObject());
    if (auto* ev = dynamic_cast<CLMEventBranchPos*>(&e); ev && e.GetID() == kEvBranchPosUpdatePos)
      moved.insert(ev->GetObject());
  };
  int adds = 0;
  std::vector<CLMBranchPos*> handed;
  for (; adds < 4 && handed.empty(); ++adds) {
    m.Add(central, 0, 0, true);
    for (const auto& [t, side] : sides)
      if (MapFixture::Branch(t)->GetSide() != side) handed.push_back(t);
  }
  m.Log().onEvent = nullptr;
  // A main topic and its six sub-topics at the least.
  ASSERT_GE(handed.size(), 7u);
  for (CLMBranchPos* t : handed) {
    EXPECT_EQ(changed.count(MapFixture::Branch(t)), 0u) << MapFixture::Name(t);
    EXPECT_EQ(moved.count(t), 1u) << MapFixture::Name(t);
  }
  for (int i = 0; i < adds; ++i) m.Undo().Undo();
  EXPECT_EQ(m.Dump(), before);
  for (const auto& [t, side] : sides) EXPECT_EQ(MapFixture::Branch(t)->GetSide(), side);
}

// A subtree turned over in one walk ends as FlipSide and a Mirror of each child about its root
// leave it: the same places and sides, the same events in the same order from the same places
// (the view mirrors attached drawings about where the topic stood), and the same undo and redo.
TEST(BranchTurnOverTest, OneWalkEqualsFlipSideAndAMirrorOfEachChild) {
  struct Case {
    const char* name;
    bool flip;
    bool fold;
  };
  const Case cases[] = {{"sides flipped", true, false},
                        {"places only", false, false},
                        {"a folded sub-topic inside", true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto run = [&k](bool oneWalk) {
      MapFixture f;
      CLMBranchPos* central = f.Central(f.AddPage());
      auto add = [&f](CLMBranchPos* parent, double x, double y, const char* name) {
        CLMBranchPos* p = f.Add(parent, x, y);
        f.Kernel().BeginChange();
        MapFixture::Branch(p)->GetTask()->SetName(SXFromUtf8(name));
        f.Kernel().EndChange();
        return p;
      };
      CLMBranchPos* main = add(central, 200, 0, "main");
      CLMBranchPos* a = add(main, 320, -60, "a");
      CLMBranchPos* b = add(main, 330, 50, "b");
      CLMBranchPos* a1 = add(a, 450, -90, "a1");
      add(a, 460, -30, "a2");
      add(add(b, 470, 60, "b1"), 600, 70, "b11");
      add(a1, 580, -100, "a11");
      // Widths of all kinds, so that each mirror is told from any other.
      double width = 31.25;
      for (CLMBranchPos* t : Topics(main)) {
        MapFixture::Branch(t)->SetSize(width, 17.5);
        width += 13.375;
      }
      if (k.fold) a->SetSubBranchesVisible(false);
      std::string out;
      f.Log().onEvent = [&out](CSXEventT<CSXEventEnum>& e) {
        auto* ev = dynamic_cast<CLMEventBranchPos*>(&e);
        if (!ev) return;
        out += std::to_string(e.GetID()) + " " +
               MapFixture::Name(dynamic_cast<CLMBranchPos*>(ev->GetObject()));
        if (auto* moved = dynamic_cast<CLMEventBranchPosUpdatePos*>(&e))
          out += " from " + std::to_string(moved->GetPrevX()) + "," +
                 std::to_string(moved->GetPrevY());
        if (auto* mirrored = dynamic_cast<CLMEventBranchPosMirrorAttachedShapes*>(&e))
          out += " at " + std::to_string(mirrored->GetX()) + "," + std::to_string(mirrored->GetY());
        out += "\n";
      };
      f.Undo().BeginCommand(0);
      f.Kernel().BeginChange();
      if (oneWalk) {
        f.Branches().TurnOver(main, k.flip);
      } else {
        if (k.flip) f.Branches().FlipSide(main);
        for (int32_t i = 0; i < main->GetChildCount(); ++i)
          f.Branches().Mirror(main->GetChildPos(i), main);
      }
      f.Kernel().EndChange();
      f.Undo().EndCommand();
      f.Log().onEvent = nullptr;
      out += f.Dump();
      f.Undo().Undo();
      out += "undone\n" + f.Dump();
      f.Undo().Redo();
      out += "redone\n" + f.Dump();
      return out;
    };
    const std::string turned = run(true);
    EXPECT_EQ(turned, run(false));
    // The walk did reach the topics below the root, the folded ones too.
    EXPECT_NE(turned.find("a11 from"), std::string::npos) << turned;
  }
}

// The same adds, placed with and without kept extents, put every topic in the same place.
TEST(BranchLayoutExtentTest, AddsLayOutAsWithoutKeptExtents) {
  std::vector<SLMPoint> places[2];
  for (int keep = 0; keep < 2; ++keep) {
    MapFixture f;
    CLMBranchPos* c = f.Central(f.AddPage());
    f.Branches().SetKeepExtents(keep != 0);
    std::mt19937 random(20261215);
    for (int i = 0; i < 300; ++i) {
      const std::vector<CLMBranchPos*> topics = Topics(c);
      // Mostly deep in the map, where the pass measures the siblings of every ancestor.
      const size_t at = std::uniform_int_distribution<size_t>(0, topics.size() - 1)(random);
      f.Add(topics[i % 7 == 0 ? 0 : at], 0, 0, true);
      if (i % 50 == 49) f.Undo().Undo();
    }
    for (CLMBranchPos* t : Topics(c)) places[keep].push_back(t->GetPosition());
  }
  ASSERT_EQ(places[0].size(), places[1].size());
  for (size_t i = 0; i < places[0].size(); ++i) EXPECT_EQ(places[0][i], places[1][i]) << i;
}

}  // namespace

namespace {

// Edits that would place a topic out of range or at infinity leave the map as it was, so that
// the saved map always opens again.
TEST(BranchLayoutRangeTest, FarMovesAndHugeTopicsLeaveEveryPlaceAsItWas) {
  constexpr double kMax = std::numeric_limits<double>::max();
  struct Case {
    const char* name;
    std::function<void(MapFixture&, CLMBranchPos* central, std::vector<CLMBranchPos*>& kids)> edit;
  };
  const Case cases[] = {
      {"move by the largest double",
       [](MapFixture& m, CLMBranchPos*, std::vector<CLMBranchPos*>& kids) {
         m.Branches().MoveBy(kids[0], kMax, 0, false);
       }},
      {"move twice by half the largest double",
       [](MapFixture& m, CLMBranchPos*, std::vector<CLMBranchPos*>& kids) {
         m.Branches().MoveBy(kids[0], kMax / 2, kMax / 2, false);
         m.Branches().MoveBy(kids[0], kMax / 2, kMax / 2, false);
       }},
      {"move sub-tree far",
       [](MapFixture& m, CLMBranchPos*, std::vector<CLMBranchPos*>& kids) {
         m.Branches().MoveSubtreeTo(kids[1], 1e305, -1e305, true);
       }},
      {"move list far",
       [](MapFixture& m, CLMBranchPos*, std::vector<CLMBranchPos*>& kids) {
         m.Branches().MoveList(kids, 0, -kMax, false, false, false);
       }},
      {"arrange topics of the largest size",
       [](MapFixture& m, CLMBranchPos* central, std::vector<CLMBranchPos*>& kids) {
         m.Kernel().BeginChange();
         for (CLMBranchPos* k : kids) MapFixture::Branch(k)->SetSize(kMax, kMax);
         m.Kernel().EndChange();
         for (int32_t arrangement : {kArrangeRadial, kArrangeLeft, kArrangeRight}) {
           m.Branches().ArrangeMap(central, arrangement, kOrderClockwiseFromTop);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapFixture m;
    CLMBranchPos* central = m.Central(m.AddPage());
    std::vector<CLMBranchPos*> kids;
    for (int i = 0; i < 3; ++i) kids.push_back(m.Add(central, 200, i * 100.0));
    kids.push_back(m.Add(kids[1], 400, 100));
    std::vector<SLMPoint> before;
    for (CLMBranchPos* k : kids) before.push_back(k->GetPosition());
    const int32_t side = MapFixture::Branch(central)->GetSide();
    c.edit(m, central, kids);
    for (size_t i = 0; i < kids.size(); ++i) {
      const SLMPoint at = kids[i]->GetPosition();
      EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << i;
      EXPECT_EQ(at, before[i]) << i;
    }
    EXPECT_EQ(MapFixture::Branch(central)->GetSide(), side);
    // The map reads back.
    MapFixture copy;
    EXPECT_TRUE(copy.Load(m.Store()));
  }
}

// An arrangement places a parent alone once its sub-topics are placed: they stay exactly where
// the layout put them and stand against it. So a second arrangement finds every topic in place
// and writes nothing, whatever the tree's shape, a folded topic among them or a subtree moved by
// hand before.
TEST(BranchLayoutParentsTest, ArrangedSubTopicsStayWhereTheLayoutPutThem) {
  struct Shape {
    const char* name;
    std::function<void(MapFixture&, CLMBranchPos*)> build;
  };
  const auto grow = [](MapFixture& m, CLMBranchPos* under, int depth, int wide) {
    std::vector<CLMBranchPos*> level{under};
    for (int d = 0; d < depth; ++d) {
      std::vector<CLMBranchPos*> next;
      for (CLMBranchPos* p : level) {
        for (int i = 0; i < wide; ++i) next.push_back(m.Add(p, 40.0 * d + i, 30.0 * i - d));
      }
      level = std::move(next);
    }
  };
  const Shape shapes[] = {
      {"a chain five deep", [&](MapFixture& m, CLMBranchPos* c) { grow(m, c, 5, 1); }},
      {"three levels of three", [&](MapFixture& m, CLMBranchPos* c) { grow(m, c, 3, 3); }},
      {"a folded sub-topic with its own sub-topics",
       [&](MapFixture& m, CLMBranchPos* c) {
         grow(m, c, 3, 2);
         c->GetChildPos(1)->GetChildPos(0)->SetSubBranchesVisible(false);
       }},
      {"a subtree moved by hand",
       [&](MapFixture& m, CLMBranchPos* c) {
         grow(m, c, 3, 2);
         m.Kernel().BeginChange();
         m.Branches().MoveBy(c->GetChildPos(0)->GetChildPos(1), 333.25, -71.5, false);
         m.Kernel().EndChange();
       }},
      {"sub-topics of different sizes",
       [&](MapFixture& m, CLMBranchPos* c) {
         grow(m, c, 3, 2);
         m.Kernel().BeginChange();
         MapFixture::Branch(c->GetChildPos(0)->GetChildPos(0))->SetSize(131.5, 47.25);
         MapFixture::Branch(c->GetChildPos(1))->SetSize(77.75, 90.5);
         m.Kernel().EndChange();
       }},
  };
  for (const Shape& shape : shapes) {
    for (const int32_t arrangement : {kArrangeRadial, kArrangeRight, kArrangeLeft}) {
      SCOPED_TRACE(std::string(shape.name) + ", arrangement " + std::to_string(arrangement));
      MapFixture m;
      CLMBranchPos* central = m.Central(m.AddPage());
      shape.build(m, central);
      const std::string before = m.Dump();
      m.Branches().ArrangeMap(central, arrangement, kOrderClockwiseFromTop);
      const std::string arranged = m.Dump();
      ASSERT_NE(arranged, before);
      // Each shown sub-topic stands against its parent.
      std::vector<CLMBranchPos*> open{central};
      while (!open.empty()) {
        CLMBranchPos* p = open.back();
        open.pop_back();
        if (!p->AreSubBranchesVisible()) continue;
        for (int32_t i = 0; i < p->GetChildCount(); ++i) {
          CLMBranchPos* child = p->GetChildPos(i);
          if (p != central) EXPECT_EQ(child->GetAnchor(), p) << MapFixture::Name(child);
          EXPECT_EQ(child->GetPositionUnder(p, p->GetPosition()), child->GetPosition());
          open.push_back(child);
        }
      }
      const int32_t steps = m.Undo().GetUndoCount();
      m.Branches().ArrangeMap(central, arrangement, kOrderClockwiseFromTop);
      EXPECT_EQ(m.Dump(), arranged);
      EXPECT_EQ(m.Undo().GetUndoCount(), steps);
      m.Undo().Undo();
      EXPECT_EQ(m.Dump(), before);
      m.Undo().Redo();
      EXPECT_EQ(m.Dump(), arranged);
    }
  }
}

TEST(BranchLayoutRangeTest, MovesWithinRangeStillGoThrough) {
  MapFixture m;
  CLMBranchPos* central = m.Central(m.AddPage());
  CLMBranchPos* a = m.Add(central, 200, 0);
  m.Branches().MoveBy(a, 1e9, -1e9, false);
  EXPECT_EQ(a->GetPosition(), (SLMPoint{200 + 1e9, -1e9}));
  m.Branches().MoveBy(a, -1e9, 1e9, false);
  EXPECT_EQ(a->GetPosition(), (SLMPoint{200, 0}));
}

}  // namespace
