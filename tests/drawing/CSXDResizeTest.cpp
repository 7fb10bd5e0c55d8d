// Resize handles of drawings and the resizes they drive.
#include <gtest/gtest.h>

#include "drawing/vector/CSXDVectorDrawing.h"
#include "tests/drawing/DrawingTestSupport.h"

using namespace ideora::test;

namespace {

// Wraps the drawing fixture so that a resize runs through a handle zone, as a drag would, instead
// of through a direct SetSize call. The handles have to exist before a drag, so drawings come from
// WithHandles.
struct ResizeFixture : DrawKernelFixture {
  CSXDConnector* WithHandles(double x, double y, double w, double h) {
    CSXDConnector* d = NewDrawing(x, y, w, h);
    // The mask 255 asks for all eight handles, so a test can pick whichever one it needs.
    Step([&] { d->ShowHandles(255); });
    return d;
  }
  // Moves the handle, not the drawing; the tests then read the new size and origin from the
  // drawing. The offset is relative to the handle's present place. The lookup result is used
  // unchecked, so the handle must have been shown first.
  void Drag(CSXDDrawing* d, const ClassID* handle, double dx, double dy) {
    Step([&] { d->FindZoneByClass(handle)->Move({dx, dy}); });
  }
};

TEST(ResizeTest, HandleLayoutFollowsTheSize) {
  ResizeFixture f;
  CSXDConnector* d = f.WithHandles(100, 100, 12, 12);
  auto zone = [&](const ClassID* record) { return d->FindZoneByClass(record); };
  // 12 wide: a = 3, so the side handles are 7 wide, 3 inside and 4 outside.
  EXPECT_EQ(zone(&CSXDHLActiveZone::classID)->GetOrigin(), SXPointD(-4, 3));
  // The height is what the corners leave over: 12 - 2 * 3 = 6.
  EXPECT_EQ(zone(&CSXDHLActiveZone::classID)->GetSize(), SXPointD(7, 6));
  // The right handle starts a inside the right edge: 12 - 3 = 9.
  EXPECT_EQ(zone(&CSXDHRActiveZone::classID)->GetOrigin(), SXPointD(9, 3));
  // The top handle reaches 3 outside and 4 inside, the reverse of the left one, so the two are not
  // mirror images.
  EXPECT_EQ(zone(&CSXDVTActiveZone::classID)->GetOrigin(), SXPointD(3, -3));
  EXPECT_EQ(zone(&CSXDVTActiveZone::classID)->GetSize(), SXPointD(6, 7));
  EXPECT_EQ(zone(&CSXDRBActiveZone::classID)->GetOrigin(), SXPointD(9, 9));
  // GetPosition counts in page coordinates, unlike GetOrigin above, which is relative to the
  // drawing: 100 - 4 = 96.
  EXPECT_EQ(zone(&CSXDLTActiveZone::classID)->GetPosition(), SXPointD(96, 96));
  // 1 wide: a is at least 1.
  CSXDConnector* thin = f.WithHandles(0, 0, 1, 40);
  // With a = 1 the handle starts at 1 - 1 = 0 and is 1 + 4 = 5 wide.
  EXPECT_EQ(thin->FindZoneByClass(&CSXDHRActiveZone::classID)->GetOrigin().x, 0.0);
  EXPECT_EQ(thin->FindZoneByClass(&CSXDHRActiveZone::classID)->GetSize().x, 5.0);
  // Wide: a = 4.
  CSXDConnector* wide = f.WithHandles(0, 0, 40, 40);
  EXPECT_EQ(wide->FindZoneByClass(&CSXDHRActiveZone::classID)->GetOrigin(), SXPointD(36, 4));
}

// A handle is made the first time its bit is asked for and is kept from then on: mask 0 makes
// none, two bits make two, and 255 adds the missing six. Hiding only deactivates the zones, so
// showing them again must not raise the count above eight.
TEST(ResizeTest, ShowingHandlesCreatesOnlyOnce) {
  ResizeFixture f;
  CSXDConnector* d = f.NewDrawing(0, 0, 20, 20);
  f.Step([&] { d->ShowHandles(0); });
  EXPECT_EQ(d->GetZoneCount(), 0);
  f.Step([&] { d->ShowHandles(CSXDHRActiveZone::kBit | CSXDVBActiveZone::kBit); });
  EXPECT_EQ(d->GetZoneCount(), 2);
  f.Step([&] { d->ShowHandles(255); });
  EXPECT_EQ(d->GetZoneCount(), 8);
  f.Step([&] { d->HideHandles(); });
  EXPECT_EQ(d->GetZoneCount(), 8);
  for (int32_t i = 0; i < 8; ++i) EXPECT_FALSE(d->GetZone(i)->IsActive());
  f.Step([&] { d->ShowHandles(255); });
  EXPECT_EQ(d->GetZoneCount(), 8);
  for (int32_t i = 0; i < 8; ++i) EXPECT_TRUE(d->GetZone(i)->IsActive());
  // The class given is none of the eight handles, so even the full mask shows nothing.
  EXPECT_FALSE(d->ShowHandle(&CSXDActiveZone::classID, 255));
}

TEST(ResizeTest, KeptAspectOnTheRightEdge) {
  ResizeFixture f;
  CSXDConnector* d = f.WithHandles(10, 10, 10, 10);
  f.dm->SetKeepProportions(true);
  f.Drag(d, &CSXDHRActiveZone::classID, 4, 0);
  EXPECT_EQ(d->GetSize(), SXPointD(14, 14));
  // The height grows by 4 along with the width, half of it above and half below, so the top goes
  // from 10 to 8 while the left edge stays.
  EXPECT_EQ(d->GetOrigin(), SXPointD(10, 8));
  // Handles follow.
  EXPECT_EQ(d->FindZoneByClass(&CSXDRBActiveZone::classID)->GetOrigin(), SXPointD(10.5, 10.5));
}

TEST(ResizeTest, TheMinimumSizeSwallowsTheDragUntilItIsTravelledBack) {
  ResizeFixture f;
  CSXDConnector* d = f.WithHandles(0, 0, 10, 10);
  d->SetDragging(true);  // the remainder survives between messages only while dragging
  f.Drag(d, &CSXDHLActiveZone::classID, 15, 0);
  // The left edge may travel only 8 of the 15 before the width reaches its minimum of 2. The right
  // edge stays at 10, so the origin stops at 8, and the remainder is 8 - 15 = -7.
  EXPECT_EQ(d->GetSize().x, 2.0);
  EXPECT_EQ(d->GetOrigin().x, 8.0);
  EXPECT_EQ(d->GetDragRemainder().x, -7.0);
  // A transient origin turned on and off again during the drag keeps the remainder.
  d->SetTransientOrigin(true);
  d->SetTransientOrigin(false);
  EXPECT_EQ(d->GetDragRemainder().x, -7.0);
  // Moving back less than the remainder leaves the edge where it is.
  f.Drag(d, &CSXDHLActiveZone::classID, -5, 0);
  // The 5 travelled back only bring the remainder from -7 to -2.
  EXPECT_EQ(d->GetSize().x, 2.0);
  f.Drag(d, &CSXDHLActiveZone::classID, -4, 0);
  // Of these 4, the first 2 use up the remainder and the other 2 move the edge from 8 to 6.
  EXPECT_EQ(d->GetSize().x, 4.0);
  EXPECT_EQ(d->GetOrigin().x, 6.0);
}

TEST(ResizeTest, CornersKeepTheRatio) {
  struct Case {
    const ClassID* handle;
    double dx;
    double dy;
  };
  // Each drag pulls its corner outwards by amounts that do not fit the 2:1 ratio; taken freely,
  // the first would give 26 x 11.
  const Case cases[] = {
      {&CSXDRBActiveZone::classID, 6, 1},
      {&CSXDLTActiveZone::classID, -4, -1},
      {&CSXDRTActiveZone::classID, 2, -5},
      {&CSXDLBActiveZone::classID, -8, 1},
  };
  for (const Case& c : cases) {
    ResizeFixture f;
    CSXDConnector* d = f.WithHandles(100, 100, 20, 10);
    f.dm->SetKeepProportions(true);
    f.Drag(d, c.handle, c.dx, c.dy);
    const SXPointD s = d->GetSize();
    // A drag that did nothing would also keep the ratio, so the size must have changed.
    EXPECT_NE(s, SXPointD(20, 10)) << c.handle->GetName();
    EXPECT_NEAR(s.x / s.y, 2.0, 1e-12) << c.handle->GetName();
  }
  ResizeFixture f;
  CSXDConnector* d = f.WithHandles(0, 0, 20, 10);
  f.Drag(d, &CSXDRBActiveZone::classID, 6, 1);
  // With the switch left off, both offsets apply as they are.
  EXPECT_EQ(d->GetSize(), SXPointD(26, 11));
}

// A picture's corners keep its proportions while the switch is off and let it go while it is on;
// its edges, and every handle of other drawings, follow the switch.
TEST(ResizeTest, PictureCornersInvertTheKeepProportionsSwitch) {
  struct Case {
    bool picture;
    const ClassID* handle;
    bool keepSwitch;
    bool kept;
  };
  const Case cases[] = {
      {true, &CSXDRBActiveZone::classID, false, true},
      {true, &CSXDLTActiveZone::classID, false, true},
      {true, &CSXDRTActiveZone::classID, false, true},
      {true, &CSXDLBActiveZone::classID, false, true},
      {true, &CSXDRBActiveZone::classID, true, false},
      {true, &CSXDLTActiveZone::classID, true, false},
      {true, &CSXDHRActiveZone::classID, false, false},
      {true, &CSXDHRActiveZone::classID, true, true},
      {false, &CSXDRBActiveZone::classID, false, false},
      {false, &CSXDRBActiveZone::classID, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture ? "picture " : "line ") + c.handle->GetName() +
                 (c.keepSwitch ? " switch on" : " switch off"));
    ResizeFixture f;
    CSXDDrawing* d = nullptr;
    f.Step([&] {
      // Both branches are cast to the base class because the conditional needs one common type.
      d = c.picture ? static_cast<CSXDDrawing*>(SXDCast<CSXDVectorDrawing>(
                          f.dm->CreateDrawing(&CSXDVectorDrawing::classID)))
                    : static_cast<CSXDDrawing*>(
                          SXDCast<CSXDConnector>(f.dm->CreateDrawing(&CSXDConnector::classID)));
      ASSERT_NE(d, nullptr);
      d->SetOrigin({100, 100});
      d->SetSize({20, 10});
      d->ShowHandles(255);
    });
    // The assertion inside the lambda leaves only the lambda, so the test has to check again
    // before it uses the drawing.
    ASSERT_NE(d, nullptr);
    f.dm->SetKeepProportions(c.keepSwitch);
    const bool left =
        c.handle == &CSXDLTActiveZone::classID || c.handle == &CSXDLBActiveZone::classID;
    const bool top =
        c.handle == &CSXDLTActiveZone::classID || c.handle == &CSXDRTActiveZone::classID;
    const bool edge = c.handle == &CSXDHRActiveZone::classID;
    // The signs make every drag an outward one, so a free resize gives 26 x 11 at a corner and 26
    // x 10 at the edge.
    f.Drag(d, c.handle, left ? -6 : 6, edge ? 0 : (top ? -1 : 1));
    const SXPointD s = d->GetSize();
    EXPECT_NE(s, SXPointD(20, 10));
    if (c.kept) {
      EXPECT_NEAR(s.x / s.y, 2.0, 1e-12) << s.x << " x " << s.y;
    } else {
      // The free results have ratios of about 2.36 and 2.6, well clear of the 0.1 margin.
      EXPECT_GT(std::abs(s.x / s.y - 2.0), 0.1) << s.x << " x " << s.y;
    }
  }
}

}  // namespace
