// Active zones: geometry, hit tests, messages and the handle tags.
#include "drawing/zones/CSXDActiveZone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/drawing/DrawingTestSupport.h"

using namespace ideora::test;

namespace {

// Keeps the coordinates of each origin message it hears, in order, and returns false for every
// notification.
class MoveSpy : public CSXListener {
 public:
  std::vector<SXPointD> moves;
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (auto* m = SXCastTo<CSXDInnerMessageAZChangeOrigin>(n))
      moves.push_back({m->GetX(), m->GetY()});
    return false;
  }
};

struct ZoneFixture : DrawKernelFixture {
  // Makes a zone that belongs to no drawing, with its geometry set in the same step. The angle is
  // in radians. That step lands in the undo history, so tests that look at CanUndo clear the
  // history first.
  CSXDActiveZone* NewZone(double x, double y, double w, double h, double angle = 0.0) {
    CSXDActiveZone* z = nullptr;
    Step([&] {
      z = SXDCast<CSXDActiveZone>(objects().CreateObject(&CSXDActiveZone::classID));
      z->SetOrigin({x, y});
      z->SetSize({w, h});
      z->SetAngle(angle);
    });
    return z;
  }
};

TEST(ActiveZoneTest, DefaultsAndZeroChanges) {
  ZoneFixture f;
  CSXDActiveZone* z = f.NewZone(0, 0, 2, 2);
  EXPECT_EQ(z->GetTag(), 1);
  EXPECT_TRUE(z->IsActive());
  EXPECT_EQ(z->GetSize(), SXPointD(2.0, 2.0));
  MoveSpy spy;
  z->AddListener(&spy);
  f.undo().ClearHistory();
  // Changes by zero must neither send a message nor leave anything to undo, even though they run
  // inside a step.
  f.Step([&] {
    z->Move({0, 0});
    z->Offset({0, 0});
    z->Grow({0, 0});
  });
  EXPECT_TRUE(spy.moves.empty());
  EXPECT_FALSE(f.undo().CanUndo());
  f.Step([&] { z->Move({3, -1}); });
  ASSERT_EQ(spy.moves.size(), 1u);
  EXPECT_EQ(spy.moves[0], SXPointD(3, -1));
  EXPECT_EQ(z->GetOrigin(), SXPointD(3, -1));
  // The spy is destroyed before the fixture, so it has to leave the zone's listeners first.
  z->RemoveListener(&spy);
}

TEST(ActiveZoneTest, BoundsOfTurnedZones) {
  ZoneFixture f;
  // An angle this small counts as none: the bounds match exactly, where a real turn would push the
  // left edge out by about 1e-6.
  CSXDActiveZone* flat = f.NewZone(10, 20, 30, 10, 1e-7);
  EXPECT_EQ(flat->GetBounds(), SXRectD(10, 20, 40, 30));
  CSXDActiveZone* turned = f.NewZone(10, 20, 30, 10, 0.5);
  // The zone turns about its origin (10, 20), which stays the topmost point. The lower left corner
  // gives the left edge, 10 - 10s, about 5.21; the upper right gives the right edge, about 36.33;
  // the lower right gives the bottom, about 43.16.
  const double c = std::cos(0.5);
  const double s = std::sin(0.5);
  const SXRectD b = turned->GetBounds();
  EXPECT_NEAR(b.left, 10 - 10 * s, 1e-12);
  EXPECT_NEAR(b.right, 10 + 30 * c, 1e-12);
  EXPECT_NEAR(b.top, 20, 1e-12);
  EXPECT_NEAR(b.bottom, 20 + 30 * s + 10 * c, 1e-12);
}

TEST(ActiveZoneTest, HitTestTurnsThePointBack) {
  ZoneFixture f;
  CSXDActiveZone* z = f.NewZone(0, 0, 10, 2);
  struct Case {
    SXPointD p;
    bool hit;
  };
  // Edges belong to the zone, with a tiny tolerance: 5e-9 past the right edge still hits, 0.001
  // past it does not.
  for (const Case& c : {Case{{10, 2}, true}, Case{{10 + 5e-9, 2}, true}, Case{{10.001, 2}, false},
                        Case{{-1e-9, 0}, true}}) {
    EXPECT_EQ(z->HitTest(c.p) == z, c.hit) << c.p.x << "," << c.p.y;
  }
  // Turned a quarter clockwise the 10 x 2 zone covers (-2..0, 0..10): (-1, 5) lies inside.
  CSXDActiveZone* turned = f.NewZone(0, 0, 10, 2, M_PI / 2);
  // Turned back by a quarter, (-1, 5) becomes (5, 1), inside the 10 x 2 box. The point (5, 1)
  // itself would hit only if the angle were ignored.
  EXPECT_EQ(turned->HitTest({-1, 5}), turned);
  EXPECT_EQ(turned->HitTest({5, 1}), nullptr);
  f.Step([&] { z->Deactivate(); });
  EXPECT_EQ(z->HitTest({5, 1}), nullptr);
}

TEST(ActiveZoneTest, PositionSumsTheOriginsOfItsDrawings) {
  ZoneFixture f;
  CSXDConnector* outer = f.NewDrawing(100, 200, 50, 50);
  CSXDConnector* inner = f.NewDrawing(10, 20, 20, 20);
  CSXDActiveZone* zone = nullptr;
  f.Step([&] {
    outer->Add(inner);
    zone = inner->CreateZone(7, &CSXDActiveZone::classID);
    zone->SetOrigin({1, 2});
  });
  // The sum runs over both drawings and the zone: 100 + 10 + 1 across and 200 + 20 + 2 down.
  EXPECT_EQ(zone->GetPosition(), SXPointD(111, 222));
  EXPECT_EQ(zone->GetDrawing(), inner);
  // Moving the outer drawing carries the positions of what it holds.
  f.Step([&] { outer->SetOrigin({0, 0}); });
  EXPECT_EQ(inner->GetPosition(), SXPointD(10, 20));
  EXPECT_EQ(zone->GetPosition(), SXPointD(11, 22));
  // One unit right of and below the zone's new position, so the hit test has to use the summed
  // position rather than the zone's own origin (1, 2).
  EXPECT_EQ(zone->HitTest({12, 23}), zone);
}

// Gives tags that show which bit was asked for: bit 1 becomes 1001 and bit 128 becomes 1128.
class TestZoneService : public ISXDActiveZoneService {
 public:
  int32_t GetHandleTag(int32_t bit) override { return 1000 + bit; }
  int32_t GetDrawingTag() override { return 77; }
};

TEST(ActiveZoneTest, TagsComeFromTheActiveZoneService) {
  EXPECT_EQ(ISXDActiveZoneService::Instance().GetHandleTag(1), SXDFourCC('r', 'h', 'o', 'r'));
  EXPECT_EQ(ISXDActiveZoneService::Instance().GetHandleTag(8), SXDFourCC('r', 'v', 'e', 'r'));
  EXPECT_EQ(ISXDActiveZoneService::Instance().GetHandleTag(64), SXDFourCC('d', 'g', 'r', 'g'));
  EXPECT_EQ(ISXDActiveZoneService::Instance().GetHandleTag(32), SXDFourCC('d', 'g', 'l', 'f'));
  // 3 joins two bits and so names no single handle; the answer is the plain tag 1.
  EXPECT_EQ(ISXDActiveZoneService::Instance().GetHandleTag(3), 1);
  // The first letter goes into the highest byte: 'm' is 0x6D.
  EXPECT_EQ(SXDFourCC('m', 'a', 'i', 'n'), 0x6D61696E);
  ZoneFixture f;
  TestZoneService service;
  ISXDActiveZoneService::SetInstance(&service);
  CSXDConnector* d = f.NewDrawing(0, 0, 20, 20);
  f.Step([&] { d->ShowHandles(255); });
  // The instance is global and the service a local object, so it is taken out again before the
  // checks. The tags read below were therefore stored while the service was in place.
  ISXDActiveZoneService::SetInstance(nullptr);
  EXPECT_EQ(d->GetTag(), 77);
  EXPECT_EQ(d->FindZoneByClass(&CSXDHLActiveZone::classID)->GetTag(), 1001);
  EXPECT_EQ(d->FindZoneByClass(&CSXDLTActiveZone::classID)->GetTag(), 1128);
  // Made alone, a handle carries its class's default tag.
  CSXDActiveZone* bare = nullptr;
  f.Step([&] {
    bare = SXDCast<CSXDActiveZone>(f.objects().CreateObject(&CSXDRBActiveZone::classID));
  });
  EXPECT_EQ(bare->GetTag(), 3);
}

}  // namespace

// A transient origin or size takes the writes of a drag without a step, whichever of the two is
// turned on or off first, and the stored values come back when both are off.
TEST(ActiveZoneTest, TransientGeometryTakesWritesUntilTurnedOff) {
  struct Case {
    const char* name;
    bool origin;
    bool size;
    bool originOffFirst;
  };
  const Case cases[] = {
      {"origin", true, false, true},
      {"size", false, true, true},
      {"both, origin off first", true, true, true},
      {"both, size off first", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZoneFixture f;
    CSXDActiveZone* z = f.NewZone(1, 2, 3, 4);
    // Drops the step that made the zone, so that CanUndo speaks only of the writes below.
    f.undo().ClearHistory();
    z->SetTransientOrigin(c.origin);
    z->SetTransientSize(c.size);
    f.Step([&] {
      z->SetOrigin({10, 20});
      z->SetSize({30, 40});
    });
    EXPECT_EQ(z->GetOrigin(), SXPointD(10, 20));
    EXPECT_EQ(z->GetSize(), SXPointD(30, 40));
    EXPECT_EQ(z->GetStoredOrigin(), c.origin ? SXPointD(1, 2) : SXPointD(10, 20));
    // Only a step whose writes were both transient leaves nothing to undo; with one of them
    // transient, the other write is still recorded.
    EXPECT_EQ(f.undo().CanUndo(), !(c.origin && c.size));
    const auto off = [&](bool origin) {
      if (origin) {
        z->SetTransientOrigin(false);
      } else {
        z->SetTransientSize(false);
      }
    };
    off(c.originOffFirst);
    // The other one still holds its transient value.
    if (c.originOffFirst && c.size) {
      EXPECT_EQ(z->GetSize(), SXPointD(30, 40));
    }
    if (!c.originOffFirst && c.origin) {
      EXPECT_EQ(z->GetOrigin(), SXPointD(10, 20));
    }
    // Where only one of the two was transient, one of these calls turns off something never turned
    // on, which must change nothing.
    off(!c.originOffFirst);
    // Transient values are dropped, not stored: a transient origin returns to (1, 2), while one
    // written normally stays at (10, 20).
    EXPECT_EQ(z->GetOrigin(), c.origin ? SXPointD(1, 2) : SXPointD(10, 20));
    EXPECT_EQ(z->GetSize(), c.size ? SXPointD(3, 4) : SXPointD(30, 40));
  }
}
