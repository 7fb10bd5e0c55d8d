// Relations: edge points and default control vectors, the curve and its handles, dragging the
// control points and the ends, the record through the kernel archive, undo, and painting.
#include "mapdrawing/relation/CLMRelationDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/styles/CSXDStyle.h"
#include "tests/mapdrawing/MapDrawingTestSupport.h"

namespace {

using ideora::test::MapKernelFixture;
using ideora::test::ModelSnapshot;
using ideora::test::PictureRecordingGraphics;
using ideora::test::StandInTopic;

constexpr double kPi = 3.14159265358979;

// Each axis is checked on its own, so a failure shows which one is off. The failure is reported at
// these lines and not at the caller, which is why the table tests add a SCOPED_TRACE for every
// row.
void ExpectPoint(const SXPointD& actual, const SXPointD& expected, double tolerance = 1e-6) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Angles run anticlockwise from the right while y grows downwards, so pi / 2 leaves by the top at
// y = 0 and 3 * pi / 2 by the bottom at y = 50. All rays start at the box's centre, (50, 25).
TEST(RelationGeometry, EdgeAndOuterPointsAroundABox) {
  const SXRectD box(0, 0, 100, 50);
  const struct {
    const char* name;
    double angle;
    SXPointD edge;
    // The outer point lies 10 beyond the side that was hit, but moves along that side by only 7.5
    // times the slope, so it is not quite on the ray. At -45 degrees the edge point (75, 50) goes
    // to (82.5, 60), where the ray itself would reach (85, 60).
    SXPointD outer;
  } cases[] = {
      {"straight up", kPi / 2, {50, 0}, {50, -10}},
      {"right", 0.0, {100, 25}, {110, 25}},
      {"left", kPi, {0, 25}, {-10, 25}},
      {"down", 3 * kPi / 2, {50, 50}, {50, 60}},
      {"top side", kPi / 3, {50 + 25 / std::tan(kPi / 3), 0}, {50 + 32.5 / std::tan(kPi / 3), -10}},
      // Angles are normalised first: -45 degrees is the bottom side, right of the centre.
      {"bottom right", -kPi / 4, {75, 50}, {82.5, 60}},
      {"right side, upwards",
       0.3,
       {100, 25 - std::tan(0.3) * 50},
       {110, 25 - std::tan(0.3) * 57.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SXPointD edge;
    // The outer point is the return value; the point on the box comes back through the last
    // argument.
    const SXPointD outer = CLMRelationDrawing::EdgePoint(box, c.angle, edge);
    ExpectPoint(edge, c.edge, 1e-3);
    ExpectPoint(outer, c.outer, 1e-3);
  }
  // A box narrower than a thousandth of its height is left by its sides, never its top.
  SXPointD edge;
  // The width is 0.0001 of the height here. The angles stand on either side of pi / 2 (about
  // 1.571): 1.2 leans right and gives the right side, 1.9 leans left and gives the left side.
  CLMRelationDrawing::EdgePoint(SXRectD(0, 0, 0.01, 100), 1.2, edge);
  EXPECT_DOUBLE_EQ(edge.x, 0.01);
  CLMRelationDrawing::EdgePoint(SXRectD(0, 0, 0.01, 100), 1.9, edge);
  EXPECT_DOUBLE_EQ(edge.x, 0.0);
}

// H and V are the gaps between the boxes across and down, negative where they overlap. The vectors
// in these rows reach 10 along the axis that separates the boxes and, across it, the hypotenuse of
// H / 2 and V / 2. Stacked boxes with H = -100 and V = 50 give hypot(-50, 25), about 55.9.
TEST(RelationGeometry, DefaultVectorsByHowTheTopicsLie) {
  const SXRectD s(0, 0, 100, 50);
  // For the boxes lying beside the source: 140 - 100 = 40 across and 40 - 50 = -10 down, so q is
  // about 20.6.
  const double q = std::sqrt(20.0 * 20.0 + 5.0 * 5.0);  // H = 40, V = -10
  const struct {
    const char* name;
    SXRectD d;
    // The sides choose the direction of the bend. For boxes beside each other the second value
    // counts, 3 bending down and 2 up; for stacked boxes the first does, 1 bending right and 0
    // left.
    LMRelationSides sides;
    // The expected return value. False means that both vectors were left as the caller passed
    // them.
    bool set;
    SXPointD first;
    SXPointD second;
  } cases[] = {
      {"beside, below its parent", {140, 40, 240, 90}, {0, 3}, true, {10, q}, {-10, q}},
      {"beside, above its parent", {140, 40, 240, 90}, {0, 2}, true, {10, -q}, {-10, -q}},
      {"beside, to the left", {-140, 40, -40, 90}, {0, 2}, true, {-10, -q}, {10, -q}},
      {"stacked, right of its parent",
       {0, 100, 100, 150},
       {1, 0},
       true,
       {std::hypot(-50.0, 25.0), 10},
       {std::hypot(-50.0, 25.0), -10}},
      {"stacked above, left of its parent",
       {0, -100, 100, -50},
       {0, 0},
       true,
       {-std::hypot(-50.0, 25.0), -10},
       {-std::hypot(-50.0, 25.0), 10}},
      // Overlapping boxes keep their vectors when V >= H, and turn horizontal when V < H.
      {"inside", {10, 10, 90, 40}, {0, 0}, false, {7, 7}, {7, 7}},
      {"overlapping, tall",
       {50, -100, 150, 150},
       {0, 3},
       true,
       {10, std::hypot(-75.0, -25.0)},
       {-10, std::hypot(-75.0, -25.0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded with a value that no computed row yields, so the row that must leave the vectors
    // alone can be told from one that writes them.
    SXPointD first{7, 7};
    SXPointD second{7, 7};
    EXPECT_EQ(CLMRelationDrawing::DefaultVectors(s, c.d, c.sides, first, second), c.set);
    ExpectPoint(first, c.first, 1e-9);
    ExpectPoint(second, c.second, 1e-9);
  }
}

// Two topics placed as in the first row of the vector table, joined by one relation. The worked
// numbers in the tests below start from this layout: source centre (50, 25), destination centre
// (190, 65).
class Relation : public ::testing::Test {
 protected:
  void SetUp() override {
    a = f.Topic(0, 0, 100, 50);
    b = f.Topic(140, 40, 100, 50);
    relation = f.Create<CLMRelationDrawing>();
    // A fatal failure in SetUp keeps the test body from running, so the tests may use the pointer
    // without checking it.
    ASSERT_NE(relation, nullptr);
    f.Step([&] {
      // With sides (0, 3) the default vectors bend downwards, to (10, q) and (-10, q).
      relation->SetSourceSides(0, 3);
      relation->Connect(a, b);
    });
    // Forgets what the setup itself reported, so that tests expecting no event, or exactly one,
    // count their own alone.
    f.recorder.events.clear();
  }
  // The vectors are stored as offsets from the curve's ends, so a control point has to be computed
  // from both. Moving an end without changing its vector would move the control point too.
  SXPointD FirstControl() const {
    const SXPointD s = relation->GetStartPoint();
    const SXPointD v = relation->GetFirstVector();
    return {s.x + v.x, s.y + v.y};
  }
  // A point of the curve: the cubic at t.
  SXPointD OnCurve(double t) const {
    const SXPointD p0 = relation->GetStartPoint();
    const SXPointD p3 = relation->GetEndPoint();
    const SXPointD v1 = relation->GetFirstVector();
    const SXPointD v2 = relation->GetSecondVector();
    const SXPointD p1{p0.x + v1.x, p0.y + v1.y};
    // The second vector is measured from the end point, not from the start.
    const SXPointD p2{p3.x + v2.x, p3.y + v2.y};
    const double u = 1 - t;
    // The cubic Bezier weights for one coordinate: t = 0 gives a0, t = 1 gives a3. With the
    // fixture's layout t = 0.5 is about (120, 95.5).
    auto at = [&](double a0, double a1, double a2, double a3) {
      return u * u * u * a0 + 3 * u * u * t * a1 + 3 * u * t * t * a2 + t * t * t * a3;
    };
    return {at(p0.x, p1.x, p2.x, p3.x), at(p0.y, p1.y, p2.y, p3.y)};
  }

  MapKernelFixture f;
  StandInTopic* a = nullptr;
  StandInTopic* b = nullptr;
  CLMRelationDrawing* relation = nullptr;
};

TEST_F(Relation, ConnectingLaysOutTheCurveAndTheFourHandles) {
  const double q = std::sqrt(20.0 * 20.0 + 5.0 * 5.0);
  ExpectPoint(relation->GetFirstVector(), {10, q});
  ExpectPoint(relation->GetSecondVector(), {-10, q});
  const CLMRelationDrawingProp& p = *relation->GetFields();
  ExpectPoint(p.sourceCentre, {50, 25});
  ExpectPoint(p.destinationCentre, {190, 65});
  // The first vector points down and right: the curve leaves the source's bottom edge.
  SXPointD edge;
  // The y of the vector is negated because EdgePoint's angles count upwards. For (10, 20.6) the
  // angle is about -64 degrees, which gives the edge point (62.1, 50) and the start (65.8, 60).
  const SXPointD start = CLMRelationDrawing::EdgePoint(a->GetBounds(), std::atan2(-q, 10), edge);
  ExpectPoint(relation->GetStartPoint(), start);
  ExpectPoint(p.sourceEdge, edge);
  EXPECT_DOUBLE_EQ(p.sourceEdge.y, 50.0);
  EXPECT_DOUBLE_EQ(p.destinationEdge.y, 90.0);
  // With no drag under way the dragged start coincides with the real one.
  ExpectPoint(p.draggedStart, p.start);
  EXPECT_TRUE(relation->IsPathValid());

  ASSERT_EQ(relation->GetZoneCount(), 4);
  // The index of a handle fixes its role, and the tests below rely on this order: 0 and 1 are the
  // control points, 2 is the source end, 3 the destination end.
  const ClassID* classes[] = {
      &CLMRelationActiveZoneOne::classID, &CLMRelationActiveZoneTwo::classID,
      &CLMRelationActiveZoneBegin::classID, &CLMRelationActiveZoneEnd::classID};
  // The control handles stand on the control points, but the end handles stand on the topics' edge
  // points, 10 short of where the curve itself begins and ends.
  const SXPointD centres[] = {FirstControl(),
                              {p.end.x + p.secondVector.x, p.end.y + p.secondVector.y},
                              p.sourceEdge,
                              p.destinationEdge};
  for (int i = 0; i < 4; ++i) {
    CSXDActiveZone* zone = relation->GetHandle(i);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetClassID(), classes[i]);
    EXPECT_EQ(zone->GetTag(), SXDFourCC('r', 'e', 'l', 'n'));
    EXPECT_EQ(zone->GetSize(), (SXPointD{10, 10}));
    const SXRectD zb = zone->GetBounds();
    ExpectPoint({(zb.left + zb.right) / 2, (zb.top + zb.bottom) / 2}, centres[i]);
  }
  // The bounds hold the curve and both control points.
  const SXRectD bounds = relation->GetBounds();
  // The checks are one-sided: the bounds may be larger than the curve needs, but not smaller. The
  // 1e-9 leaves room for rounding.
  EXPECT_LE(bounds.top, std::min(p.start.y, FirstControl().y) + 1e-9);
  EXPECT_GE(bounds.bottom, p.end.y + p.secondVector.y - 1e-9);
}

TEST_F(Relation, HitOnTheCurveOnlyAndOnHandlesWhenSelected) {
  EXPECT_EQ(relation->HitTest(OnCurve(0.5)), relation);
  EXPECT_EQ(relation->HitTest(OnCurve(0.2)), relation);
  const SXPointD mid = OnCurve(0.5);
  // The question goes to the relation alone, so null here means that the point is off the curve,
  // whatever else lies there.
  EXPECT_EQ(relation->HitTest({mid.x, mid.y - 40}), nullptr);
  // Inside its bounds but off the curve is not the relation.
  EXPECT_FALSE(relation->BoundsContain({relation->GetBounds().left, relation->GetBounds().top}));
  // Asked before and after selecting: the same point finds nothing now and the end handle later.
  EXPECT_EQ(relation->HitTest(relation->GetFields()->destinationEdge), nullptr);
  f.Step([&] { f.dm->Select(relation); });
  EXPECT_EQ(relation->HitTest(FirstControl()), relation->GetHandle(0));
  EXPECT_EQ(relation->HitTest(relation->GetFields()->destinationEdge), relation->GetHandle(3));
  SXDZoneList in;
  // A square of 4 by 4 around the curve's middle is enough to collect the relation; it need not
  // enclose the whole curve.
  relation->CollectInRect(in, SXRectD(mid.x - 2, mid.y - 2, mid.x + 2, mid.y + 2));
  EXPECT_EQ(in, (SXDZoneList{relation}));
}

TEST_F(Relation, DraggingAControlPointKeepsItUnderThePointer) {
  const SXPointD before = FirstControl();
  const SXPointD delta{30, 40};
  f.Step([&] { relation->GetHandle(0)->Move(delta); });
  // The start slides while the handle moves, so the vector has to absorb the difference. The
  // control point goes from (75.8, 80.6) to (105.8, 120.6) and the start from x = 65.8 to about
  // 68.9, so the vector's x becomes about 36.8 and not 40.
  ExpectPoint(FirstControl(), {before.x + delta.x, before.y + delta.y});
  // Once a control point has been dragged the default vectors are no longer computed, or the next
  // update would undo the user's shape.
  EXPECT_FALSE(relation->WillRecomputeVectors());
  // The start slid around the source so that it faces the dragged point.
  const SXPointD k = FirstControl();
  SXPointD edge;
  // The angle is taken from the source's centre (50, 25) to the control point, again with y
  // negated.
  const SXPointD start =
      CLMRelationDrawing::EdgePoint(a->GetBounds(), std::atan2(-(k.y - 25), k.x - 50), edge);
  ExpectPoint(relation->GetStartPoint(), start);
  ExpectPoint(relation->GetFields()->sourceEdge, edge);
  const SXRectD zb = relation->GetHandle(0)->GetBounds();
  ExpectPoint({(zb.left + zb.right) / 2, (zb.top + zb.bottom) / 2}, k);
  // A later update keeps the user's vectors.
  const SXPointD v = relation->GetFirstVector();
  f.Step([&] { relation->UpdateGeometry(); });
  ExpectPoint(relation->GetFirstVector(), v);

  // The second handle moves the end side.
  const SXPointD v2 = relation->GetSecondVector();
  const SXPointD end = relation->GetEndPoint();
  f.Step([&] { relation->GetHandle(1)->Move({-5, 5}); });
  // Start and vector may both change, so the sum is compared: it must have moved by exactly (-5,
  // 5).
  ExpectPoint({relation->GetEndPoint().x + relation->GetSecondVector().x,
               relation->GetEndPoint().y + relation->GetSecondVector().y},
              {end.x + v2.x - 5, end.y + v2.y + 5});
}

TEST_F(Relation, DroppingAnEndOnAnotherTopicReattachesAndReports) {
  StandInTopic* c = f.Topic(0, 200, 100, 50);
  // The topics' own lists are filled here because reattaching must take the relation out of the
  // old topic's list and put it into the new one's.
  a->AddRelation(relation);
  b->AddRelation(relation);
  const SXPointD start = relation->GetStartPoint();
  // Onto the destination's own topic: nothing changes and nothing is reported.
  f.Step([&] { relation->GetHandle(2)->Move({190 - start.x, 65 - start.y}); });
  EXPECT_EQ(relation->GetSource(), a);
  EXPECT_TRUE(f.recorder.events.empty());

  // Onto the third topic: the source moves there.
  f.Step([&] { relation->GetHandle(2)->Move({50 - start.x, 225 - start.y}); });
  EXPECT_EQ(relation->GetSource(), c);
  EXPECT_EQ(relation->GetDestination(), b);
  EXPECT_TRUE(a->relations.empty());
  EXPECT_EQ(c->relations, (std::vector<CLMRelationDrawing*>{relation}));
  auto events = f.recorder.Of<CSXDDrawKernelEventUpdateRelationSource>();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->GetID(), 17);
  // For the source the old topic comes first and the new one second, the reverse of the
  // destination's event below.
  EXPECT_EQ(events[0]->first, static_cast<ISXDDrawing*>(a));
  EXPECT_EQ(events[0]->second, static_cast<ISXDDrawing*>(c));
  EXPECT_EQ(events[0]->relation, static_cast<ISXDDrawing*>(relation));
  EXPECT_TRUE(relation->IsSelected());
  EXPECT_FALSE(c->highlighted);
  EXPECT_EQ(relation->GetHoverTarget(), nullptr);
  // The curve now starts at the new source.
  EXPECT_GE(relation->GetStartPoint().y, 190.0);

  // The end's event names the new topic first.
  const SXPointD end = relation->GetEndPoint();
  f.Step([&] { relation->GetHandle(3)->Move({50 - end.x, 25 - end.y}); });
  auto ends = f.recorder.Of<CSXDDrawKernelEventUpdateRelationDestination>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]->GetID(), 18);
  EXPECT_EQ(ends[0]->first, static_cast<ISXDDrawing*>(a));
  EXPECT_EQ(ends[0]->second, static_cast<ISXDDrawing*>(b));
  EXPECT_EQ(relation->GetDestination(), a);
}

TEST_F(Relation, WhileAnEndIsDraggedTheTopicUnderItIsMarked) {
  StandInTopic* c = f.Topic(0, 200, 100, 50);
  // The side values come from the topic's last relation, as that relation saw the topic.
  CLMRelationDrawing* other = f.Create<CLMRelationDrawing>();
  f.Step([&] {
    other->SetSourceSides(1, 3);
    other->Connect(c, b);
  });
  c->AddRelation(other);
  // While this is set a move counts as hovering and not as a drop: the source follows and the
  // topic is marked, but no event is sent.
  relation->SetDragging(true);
  const SXPointD start = relation->GetStartPoint();
  f.Step([&] { relation->GetHandle(2)->Move({50 - start.x, 225 - start.y}); });
  EXPECT_EQ(relation->GetSource(), c);
  EXPECT_TRUE(c->highlighted);
  // The drop target is asked of the class and not of one relation, so a mark left behind would
  // outlive this relation's drag.
  EXPECT_EQ(CLMRelationDrawing::GetDropTarget(), c);
  EXPECT_EQ(relation->GetHoverTarget(), c);
  int32_t h = 0;
  int32_t v = 0;
  relation->GetSourceSides(h, v);
  // Only this value tells the two relations apart: the dragged one was set up with (0, 3), the
  // other with (1, 3).
  EXPECT_EQ(h, 1);
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(f.recorder.events.empty());
  // Another relation lying over a topic does not hide it from the dragged end.
  CLMRelationDrawing* over = f.Create<CLMRelationDrawing>();
  f.Step([&] { over->Connect(a, b); });
  const SXPointD crossing = [&] {
    const SXPointD p0 = over->GetStartPoint();
    const SXPointD p3 = over->GetEndPoint();
    const SXPointD p1{p0.x + over->GetFirstVector().x, p0.y + over->GetFirstVector().y};
    const SXPointD p2{p3.x + over->GetSecondVector().x, p3.y + over->GetSecondVector().y};
    auto at = [](double a0, double a1, double a2, double a3) {
      // The weights at one half are 1/8, 3/8, 3/8 and 1/8.
      return (a0 + 3 * a1 + 3 * a2 + a3) / 8;  // the cubic at t = 1/2
    };
    return SXPointD{at(p0.x, p1.x, p2.x, p3.x), at(p0.y, p1.y, p2.y, p3.y)};
  }();
  StandInTopic* under = f.Topic(crossing.x - 20, crossing.y - 10, 40, 20);
  // Puts the topic beneath the relation, so the relation is what lies uppermost at the crossing.
  // The assertion after it makes sure that the relation really is hit there.
  f.Step([&] { f.dm->GetCurrentLayer()->SendToBack(under); });
  ASSERT_EQ(over->HitTest(crossing), over);
  // During a drag the delta is counted from the dragged start, which need not be where the curve
  // starts.
  const SXPointD dragged = relation->GetFields()->draggedStart;
  f.Step([&] { relation->GetHandle(2)->Move({crossing.x - dragged.x, crossing.y - dragged.y}); });
  EXPECT_EQ(relation->GetHoverTarget(), under);
  // Moving on to empty space drops the mark.
  f.Step([&] { relation->GetHandle(2)->Move({500, 500}); });
  EXPECT_FALSE(c->highlighted);
  EXPECT_EQ(CLMRelationDrawing::GetDropTarget(), nullptr);
  relation->SetDragging(false);
}

TEST_F(Relation, DeletingAnEndLeavesACurveThatIsNeverHit) {
  const SXPointD mid = OnCurve(0.5);
  // Deleting the topic clears the relation's end but leaves the relation in place, so painting and
  // hit testing must cope with a missing destination.
  f.Step([&] { b->Delete(); });
  EXPECT_EQ(relation->GetDestination(), nullptr);
  EXPECT_FALSE(relation->IsPathValid());
  EXPECT_EQ(relation->HitTest(mid), nullptr);
  PictureRecordingGraphics g;
  relation->DrawContent(g);
  EXPECT_TRUE(g.calls.empty());
  f.undo().Undo();
  // Undo brings back the same object, so the pointer b is valid again and the curve can be hit
  // where it was.
  EXPECT_EQ(relation->GetDestination(), b);
  EXPECT_EQ(relation->HitTest(mid), relation);
}

TEST_F(Relation, UndoRestoresTheShapeAndTheHitPathFollows) {
  const ModelSnapshot before = ModelSnapshot::Take(f.objects());
  const SXPointD mid = OnCurve(0.5);
  f.Step([&] { relation->GetHandle(0)->Move({0, 120}); });
  const SXPointD moved = OnCurve(0.5);
  // The two middles must lie well apart, or the hit tests below could not tell the old curve from
  // the new. Pulling one control point down by 120 shifts the middle by 3/8 of that, about 45.
  ASSERT_GT(std::hypot(moved.x - mid.x, moved.y - mid.y), 20.0);
  f.undo().Undo();
  // Compares the whole model and not just the relation, so a leftover change in another object
  // would show as well.
  EXPECT_TRUE(before.Equals(ModelSnapshot::Take(f.objects())));
  EXPECT_EQ(relation->HitTest(mid), relation);
  EXPECT_EQ(relation->HitTest(moved), nullptr);
  f.undo().Redo();
  EXPECT_EQ(relation->HitTest(moved), relation);
}

// The end of a step keeps only snapshots that differ: a point moved by less than a millionth is
// still a change, or it would stay in the relation with no undo to take it back.
TEST(RelationSnapshot, EveryPointMovedByABillionthDiffers) {
  using P = CLMRelationDrawingProp;
  // Pointers to members let one loop body check all ten points. A point added to the record needs
  // an entry here.
  for (SXPointD P::*p :
       {&P::start, &P::end, &P::draggedEnd, &P::draggedStart, &P::destinationEdge, &P::sourceEdge,
        &P::sourceCentre, &P::destinationCentre, &P::firstVector, &P::secondVector}) {
    P a;
    a.*p = {10, 20};
    P b;
    b.CopyValues(a);
    EXPECT_TRUE(a.EqualValues(b));
    (b.*p).x -= 1e-9;
    // Near 10 neighbouring doubles are about 2e-15 apart, so a step of 1e-9 survives the
    // subtraction and an exact comparison must see it.
    EXPECT_FALSE(a.EqualValues(b));
  }
  P a;
  P b;
  // The reserved rectangle takes part in the comparison too.
  b.reserved.bottom += 1e-9;
  EXPECT_FALSE(a.EqualValues(b));
}

TEST_F(Relation, RecordRoundTripsThroughTheKernelArchive) {
  f.Step([&] {
    // Moves the curve off its default shape, so that a loader which computed the vectors afresh
    // would not match.
    relation->GetHandle(0)->Move({7, 9});
    relation->SetDestinationSides(1, 2);
  });
  const std::vector<uint8_t> bytes = ideora::test::StoreKernel(*f.kernel);
  MapKernelFixture g;
  ASSERT_TRUE(ideora::test::LoadKernel(*g.kernel, bytes));
  CLMRelationDrawing* loaded = nullptr;
  for (int32_t i = 0; i < g.dm->GetCount(); ++i) {
    // The loaded kernel holds new objects, so the relation is found by its class and, further
    // down, its source is recognised by its bounds.
    if (auto* r = SXDCast<CLMRelationDrawing>(g.dm->GetAt(i))) loaded = r;
  }
  ASSERT_NE(loaded, nullptr);
  const CLMRelationDrawingProp& p = *relation->GetFields();
  const CLMRelationDrawingProp& q = *loaded->GetFields();
  for (auto member :
       {&CLMRelationDrawingProp::start, &CLMRelationDrawingProp::end,
        &CLMRelationDrawingProp::draggedStart, &CLMRelationDrawingProp::draggedEnd,
        &CLMRelationDrawingProp::sourceEdge, &CLMRelationDrawingProp::destinationEdge,
        &CLMRelationDrawingProp::sourceCentre, &CLMRelationDrawingProp::destinationCentre,
        &CLMRelationDrawingProp::firstVector, &CLMRelationDrawingProp::secondVector}) {
    // Compared exactly: storing must not round the coordinates.
    EXPECT_EQ(q.*member, p.*member);
  }
  EXPECT_EQ(q.sourceSides, (LMRelationSides{0, 3}));
  EXPECT_EQ(q.destinationSides, (LMRelationSides{1, 2}));
  // The handles are the loaded relation's own zones, in their roles.
  ASSERT_EQ(loaded->GetZoneCount(), 4);
  EXPECT_EQ(loaded->GetHandle(0), loaded->GetZone(0));
  EXPECT_EQ(loaded->GetHandle(3)->GetClassID(), &CLMRelationActiveZoneEnd::classID);
  ASSERT_NE(loaded->GetSource(), nullptr);
  EXPECT_EQ(loaded->GetSource()->GetBounds(), a->GetBounds());
  // It is hit where the original is, before any update.
  EXPECT_EQ(loaded->HitTest(OnCurve(0.5)), loaded);
  const std::vector<uint8_t> again = ideora::test::StoreKernel(*g.kernel);
  MapKernelFixture h;
  ASSERT_TRUE(ideora::test::LoadKernel(*h.kernel, again));
  // Loading and storing once more must give the same bytes as the second store.
  EXPECT_EQ(ideora::test::StoreKernel(*h.kernel), again);
}

TEST_F(Relation, ACopyHasTheShapeEndsAndItsOwnHandles) {
  CLMRelationDrawing* copy = nullptr;
  f.Step([&] { copy = SXDCast<CLMRelationDrawing>(relation->Clone()); });
  ASSERT_NE(copy, nullptr);
  // The copy is attached to the same topics; they are not copied along with it.
  EXPECT_EQ(copy->GetSource(), a);
  EXPECT_EQ(copy->GetDestination(), b);
  EXPECT_EQ(copy->GetStartPoint(), relation->GetStartPoint());
  EXPECT_EQ(copy->GetSecondVector(), relation->GetSecondVector());
  ASSERT_EQ(copy->GetZoneCount(), 4);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(copy->GetHandle(i), nullptr);
    EXPECT_NE(copy->GetHandle(i), relation->GetHandle(i));
    // A handle whose parent were still the original would move the wrong relation.
    EXPECT_EQ(copy->GetHandle(i)->GetParent(), copy);
  }
}

TEST_F(Relation, PaintsTheCurveArrowHeadsAndHandles) {
  CSXDStyle* style = nullptr;
  f.Step([&] {
    style = relation->MakeOwnStyle();
    dynamic_cast<ISXStyleAttribVariant*>(style->GetAttrib(SXDLineStartCap, true, true))
        ->SetLong(TKLineEndTriangle);
    dynamic_cast<ISXStyleAttribVariant*>(style->GetAttrib(SXDLineWidth, true, true))
        ->SetDouble(0.25);
    dynamic_cast<ISXStyleAttribColor*>(style->GetAttrib(SXDLineColor, true, true))
        ->SetColor(TK_COLOR::FromARGB(255, 200, 10, 20));
  });
  // The relation paints relative to its own origin, so page coordinates are reduced by it before
  // they are compared.
  const SXPointD o = relation->GetOrigin();
  const CLMRelationDrawingProp& p = *relation->GetFields();
  PictureRecordingGraphics g;
  relation->DrawContent(g);
  auto beziers = g.Named("AddBezier");
  ASSERT_EQ(beziers.size(), 1u);
  const SXPointD s{p.start.x - o.x, p.start.y - o.y};
  const SXPointD e{p.end.x - o.x, p.end.y - o.y};
  // Start, first control point, second control point, end; the second control point is again an
  // offset from the end.
  const std::vector<double> expected{s.x,
                                     s.y,
                                     s.x + p.firstVector.x,
                                     s.y + p.firstVector.y,
                                     e.x + p.secondVector.x,
                                     e.y + p.secondVector.y,
                                     e.x,
                                     e.y};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(beziers[0].args[i], expected[i], 1e-9);
  ASSERT_FALSE(g.pens.empty());
  // The style asked for 0.25.
  EXPECT_DOUBLE_EQ(g.pens[0].width, 1.0);  // never thinner than 1
  EXPECT_EQ(g.pens[0].color, TK_COLOR::FromARGB(255, 200, 10, 20));
  // The start's arrow head: its tip on the source edge point, and no handles while unselected.
  auto lines = g.Named("AddLine");
  ASSERT_EQ(lines.size(), 2u);
  // The tip reaches the topic's edge, 10 nearer to the topic than the start of the curve itself.
  EXPECT_NEAR(lines[0].args[0], p.sourceEdge.x - o.x, 1e-9);
  EXPECT_NEAR(lines[0].args[1], p.sourceEdge.y - o.y, 1e-9);
  EXPECT_EQ(g.Named("FillPath").size(), 1u);
  EXPECT_TRUE(g.Named("AddEllipse").empty());

  // Selected: two round and two square handles, unless rendering into a bitmap.
  f.Step([&] { f.dm->Select(relation); });
  PictureRecordingGraphics selected;
  relation->DrawContent(selected);
  EXPECT_EQ(selected.Named("AddEllipse").size(), 2u);
  EXPECT_EQ(selected.Named("AddRectangle").size(), 2u);
  // The flag belongs to the draw manager and not to the graphics, so it has to be switched back
  // before the next painting. Printing, below, is a property of the graphics and needs no reset.
  f.dm->SetRenderingToBitmap(true);
  PictureRecordingGraphics bitmap;
  relation->DrawContent(bitmap);
  f.dm->SetRenderingToBitmap(false);
  EXPECT_TRUE(bitmap.Named("AddEllipse").empty());
  PictureRecordingGraphics printer;
  printer.printing = true;
  relation->DrawContent(printer);
  EXPECT_TRUE(printer.Named("AddEllipse").empty());

  // A dragged relation is drawn half transparent.
  relation->SetDragging(true);
  PictureRecordingGraphics ghost;
  relation->DrawContent(ghost);
  relation->SetDragging(false);
  // The style's colour had an alpha of 255; half of that, rounded up, is 128.
  EXPECT_EQ(ghost.pens[0].color.Alpha(), 128);
}

}  // namespace
