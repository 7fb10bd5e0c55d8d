// The pointer's hit test asks only the drawings the page's index of places finds near the
// point: its answer must be the one a walk over every drawing gives, for piles of overlapping
// topics, floating topics, relations, shapes in front and behind, selected and hovered drawings
// and folded branches.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "tests/mapedit/CanvasTestSupport.h"

namespace ideora::test {
namespace {

// A page of piles: overlapping topics, floating topics, relations and shapes.
struct Piles {
  int topics;
  int floating;
  int relations;
  int shapes;
  int spread;  // grid steps across: few steps pile topics on each other
  unsigned seed;
};
const Piles kPiles[] = {{60, 4, 6, 4, 4, 1}, {150, 8, 12, 8, 10, 2}, {120, 3, 20, 0, 40, 3}};

// Each page of piles a test of its own, so that they run side by side.
class HitTestByPlace : public CanvasTest, public ::testing::WithParamInterface<Piles> {
 protected:
  // Each case on a page of its own, in the window.
  void NewPage() {
    dm->SetPlatformController(nullptr);
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    dm = c->GetDrawManager();
    dm->SetPlatformController(&window);
    central = m.Central(page);
  }

  std::string Name(CSXDActiveZone* zone) {
    if (!zone) return "none";
    CSXDDrawing* d = zone->GetDrawing();
    const SXRectD b = d ? d->GetBounds() : SXRectD();
    return std::string(zone->GetClassID()->GetName()) + " of drawing at " + std::to_string(b.left) +
           "," + std::to_string(b.top);
  }

  // Every point asked answers as the walk does; answers how many points hit something.
  int ExpectAsWalked(const std::vector<SXPointD>& points, const std::string& what) {
    int hits = 0;
    for (const SXPointD& p : points) {
      CSXDActiveZone* found = dm->HitTest(p);
      CSXDActiveZone* walked = dm->HitTestEveryDrawing(p);
      EXPECT_EQ(found, walked) << what << " at " << p.x << "," << p.y << ": " << Name(found)
                               << " instead of " << Name(walked);
      if (found != walked) return hits;
      hits += walked ? 1 : 0;
    }
    return hits;
  }

  // Points scattered over the page and just beyond it, and on and about every drawing's edges
  // and corners, where a grown zone or a line's width decides.
  std::vector<SXPointD> Points(std::mt19937& random, int scattered, double reach) {
    const SXRectD all(-reach, -reach, reach, reach);
    std::uniform_real_distribution<double> x(all.left - 60, all.right + 60);
    std::uniform_real_distribution<double> y(all.top - 60, all.bottom + 60);
    std::vector<SXPointD> points;
    for (int i = 0; i < scattered; ++i) points.push_back({x(random), y(random)});
    for (int32_t i = 0; i < dm->GetCount(); ++i) {
      const SXRectD b = dm->GetAt(i)->GetBounds();
      for (double off : {-20.0, -9.5, -1.0, 0.0, 1.0, 9.5}) {
        points.push_back({b.left + off, b.top + off});
        points.push_back({b.right - off, b.bottom - off});
        points.push_back({(b.left + b.right) / 2, b.top + off});
        points.push_back({b.left + off, (b.top + b.bottom) / 2});
      }
    }
    return points;
  }
};

TEST_P(HitTestByPlace, AnswersAsAWalkOverEveryDrawing) {
  const Piles& k = GetParam();
  SCOPED_TRACE("seed " + std::to_string(k.seed));
  NewPage();
  std::mt19937 random(k.seed);
  const auto spot = [&] {
    return std::uniform_int_distribution<int>(-k.spread, k.spread)(random) * 35.0;
  };
  const auto any = [&](const std::vector<ILMBranchPos*>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  // The piles stay where they are put: pushing siblings apart would carry whole sub-trees
  // away, each new topic being far from its parent's sub-tree, and a hundred such pushes up
  // the tree fling topics out to 1e50 and beyond, where a double no longer holds a line's
  // near end.
  m.Branches().SetSuspendOverlaps(true);
  std::vector<ILMBranchPos*> topics{central};
  for (int i = 1; i < k.topics; ++i) topics.push_back(m.AddTopic(any(topics), u"Topic"));
  m.Command([&] {
    // Drawn one after the other: the order a call's arguments are worked out in is not fixed,
    // and the map must not depend on the compiler.
    for (ILMBranchPos* t : topics) {
      const double across = spot();
      t->MoveTo(across, spot());
    }
  });
  m.Branches().SetSuspendOverlaps(false);
  for (int i = 0; i < k.floating; ++i) {
    const SXPointD at{spot(), spot()};
    c->AddFloatingTopic(&at);
  }
  for (int i = 0; i < k.relations; ++i) {
    ILMBranchPos* a = any(topics);
    ILMBranchPos* b = any(topics);
    if (a == b) continue;
    m.Undo().BeginCommand(0);
    dm->PostEvent(new CSXDDrawKernelEventAddRelation(DrawingOf(a), DrawingOf(b)), true);
    m.Undo().EndCommand();
  }
  std::vector<CSXDDrawing*> shapes;
  m.Undo().BeginCommand(0);
  c->GetDrawKernel()->GetContext()->BeginChange();
  for (int i = 0; i < k.shapes; ++i) {
    CSXDDrawing* shape = dm->CreateDrawing(&CSXDShapeDrawing::classID);
    ASSERT_NE(shape, nullptr);
    const double across = spot();
    shape->SetOriginXY(across, spot());
    shape->SetSize(SXPointD{70, 45});
    // Half in front of the topics, half behind them.
    if (i % 2 == 0) shape->SendToBack();
    shapes.push_back(shape);
  }
  c->GetDrawKernel()->GetContext()->EndChange();
  m.Undo().EndCommand();
  ShowAll();
  const double reach = k.spread * 35.0 + 150.0;
  // Every drawing lies near the spots: points about it are asked below.
  for (int32_t i = 0; i < dm->GetCount(); ++i) {
    const SXRectD b = dm->GetAt(i)->GetBounds();
    ASSERT_TRUE(b.left > -4 * reach && b.top > -4 * reach && b.right < 4 * reach &&
                b.bottom < 4 * reach)
        << dm->GetAt(i)->GetClassID()->GetName() << " at " << b.left << "," << b.top << " to "
        << b.right << "," << b.bottom;
  }
  // The index is made as a paint makes it.
  std::vector<CSXDDrawing*> near;
  ASSERT_TRUE(dm->CollectNear(dm->GetContentBounds(false), near));
  int hits = ExpectAsWalked(Points(random, 3000, reach), "made");

  // Selected drawings show their handles; a relation its control points.
  for (int32_t i = 0; i < dm->GetCount(); i += 3) {
    CSXDDrawing* d = dm->GetAt(i);
    if (dynamic_cast<CLMRelationDrawing*>(d) || dynamic_cast<CSXDShapeDrawing*>(d) || i % 9 == 0)
      dm->Select(d);
  }
  hits += ExpectAsWalked(Points(random, 2000, reach), "selected");

  // The pointer rests on a topic, which shows its buttons.
  dm->DeselectAll();
  const SXPointD over = DrawingOf(any(topics))->GetBounds().CenterPoint();
  Hover(over.x, over.y);
  hits += ExpectAsWalked(Points(random, 1000, reach), "hovered");

  // Branches folded away: their topics are no longer under the pointer.
  m.Command([&] {
    for (size_t i = 1; i < topics.size(); i += 7) topics[i]->SetSubBranchesVisible(false);
  });
  hits += ExpectAsWalked(Points(random, 2000, reach), "folded");
  if (HasFailure()) return;
  EXPECT_GT(hits, 150);
}

INSTANTIATE_TEST_SUITE_P(Pages, HitTestByPlace, ::testing::ValuesIn(kPiles),
                         [](const ::testing::TestParamInfo<Piles>& info) {
                           return "seed" + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace ideora::test
