// Drawings and their child storage: containment, geometry changes, visibility, deletion and
// undo of each.
#include "drawing/drawings/CSXDDrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drawing/drawings/CSXDTextDrawing.h"
#include "drawing/drawings/SXDUnheardMoves.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"

using namespace ideora::test;

namespace {

class MessageSpy : public CSXListener {
 public:
  std::vector<std::string> log;
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (SXCastTo<CSXDInnerMessageAZChangeOrigin>(n)) log.push_back("origin");
    if (SXCastTo<CSXDInnerMessageAZChangeSize>(n)) log.push_back("size");
    if (SXCastTo<CSXDInnerMessageAZChangeAngle>(n)) log.push_back("angle");
    if (SXCastTo<CSXDInnerMessageChangeVisible>(n)) log.push_back("visible");
    if (SXCastTo<CSXDInnerMessageDeleteDrawing>(n)) log.push_back("delete");
    return false;
  }
};

// Writes down the frame changes that painting makes.
class FrameGraphics : public RecordingGraphics {
 public:
  void Translate(double x, double y) override { calls.push_back({"Translate", {x, y}}); }
  void Rotate(double a) override { calls.push_back({"Rotate", {a}}); }
  void PushTransform() override { calls.push_back({"Push", {}}); }
  void PopTransform() override { calls.push_back({"Pop", {}}); }
};

// Runs the edit as one step, then checks that undo gives back the snapshots from before and
// redo those from after, twice over.
template <class F>
void ExpectUndoRedoRoundTrip(DrawKernelFixture& f, F edit) {
  const ModelSnapshot before = ModelSnapshot::Take(f.objects());
  f.Step(edit);
  const ModelSnapshot after = ModelSnapshot::Take(f.objects());
  ASSERT_FALSE(after.Equals(before)) << "the edit changed nothing";
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(before)) << "undo, round " << round;
    ASSERT_TRUE(f.undo().Redo());
    EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(after)) << "redo, round " << round;
  }
}

TEST(DrawingTest, EveryEditIsUndoneAndRedoneToEqualSnapshots) {
  DrawKernelFixture f;
  CSXDConnector* a = f.NewDrawing(0, 0, 10, 10);
  CSXDConnector* b = f.NewDrawing(50, 50, 10, 10);
  CSXDConnector* added = nullptr;
  SCOPED_TRACE("add");
  ExpectUndoRedoRoundTrip(f, [&] {
    added = SXDCast<CSXDConnector>(f.dm->CreateDrawing(&CSXDConnector::classID));
    added->SetSize({5, 5});
  });
  ExpectUndoRedoRoundTrip(f, [&] { a->Move({4, 6}); });
  ExpectUndoRedoRoundTrip(f, [&] { a->SetAngle(0.25); });
  ExpectUndoRedoRoundTrip(f, [&] {
    f.dm->SetKeepProportions(true);
    a->ShowHandles(255);
    a->FindZoneByClass(&CSXDHRActiveZone::classID)->Move({4, 0});
  });
  ExpectUndoRedoRoundTrip(f, [&] { a->Hide(); });
  ExpectUndoRedoRoundTrip(f, [&] { a->Show(); });
  ExpectUndoRedoRoundTrip(f, [&] { a->Add(b); });
  ExpectUndoRedoRoundTrip(f, [&] { a->MakeOwnStyle(); });
  ExpectUndoRedoRoundTrip(f, [&] { a->ReleaseOwnStyle(); });
  ExpectUndoRedoRoundTrip(f, [&] { a->SetText(u"hello"); });
  ExpectUndoRedoRoundTrip(f, [&] { a->Delete(); });
  EXPECT_FALSE(a->IsAlive());
  EXPECT_FALSE(b->IsAlive());
  f.undo().Undo();
  EXPECT_TRUE(a->IsAlive());
  EXPECT_TRUE(b->IsAlive());
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_EQ(f.dm->IndexOf(a), 0);
  EXPECT_EQ(f.dm->GetCurrentLayer()->IndexOf(a), 0);
  EXPECT_EQ(SXString(a->GetText()), u"hello");
  // The restored drawing hears its zones again: a handle drag still resizes it.
  const SXPointD size = a->GetSize();
  f.dm->SetKeepProportions(false);
  f.Step([&] { a->FindZoneByClass(&CSXDHRActiveZone::classID)->Move({3, 0}); });
  EXPECT_EQ(a->GetSize().x, size.x + 3);
}

TEST(DrawingTest, TheSameGeometrySendsNothingAndOpensNoStep) {
  DrawKernelFixture f;
  CSXDConnector* d = f.NewDrawing(1, 2, 3, 4);
  MessageSpy spy;
  d->AddListener(&spy);
  f.undo().ClearHistory();
  d->SetOrigin({1, 2});
  d->SetSize({3, 4});
  d->SetAngle(0.0);
  EXPECT_TRUE(spy.log.empty());
  EXPECT_FALSE(f.undo().CanUndo());
  d->SetOrigin({2, 2});
  d->SetSize({5, 5});
  d->SetAngle(1.0);
  d->Hide();
  d->SetOrigin({3, 3});  // hidden: no message
  EXPECT_EQ(spy.log, (std::vector<std::string>{"origin", "size", "angle", "visible"}));
  d->RemoveListener(&spy);
}

// A scope that names a drawing's class silences its moves, resizes and shows, and nothing else:
// the values are written as ever, the innermost scope decides, and its end is heard again.
TEST(DrawingTest, UnheardMovesSilenceOnlyTheNamedClassesWhileTheScopeStands) {
  struct Case {
    const char* name;
    // The classes of an outer and an inner scope; none stands where both are null.
    std::array<SXDClassID, 2> outer;
    std::array<SXDClassID, 2> inner;
    bool heard;
  };
  const SXDClassID line = &CSXDConnector::classID;
  const SXDClassID text = &CSXDTextDrawing::classID;
  const Case cases[] = {
      {"no scope", {}, {}, true},
      {"its class", {line, nullptr}, {}, false},
      {"among others", {text, line}, {}, false},
      {"another class", {text, nullptr}, {}, true},
      {"a base class", {&CSXDDrawing::classID, nullptr}, {}, true},
      {"inner scope names another", {line, nullptr}, {text, nullptr}, true},
      {"inner scope names it", {text, nullptr}, {line, nullptr}, false},
  };
  const std::vector<std::string> all{"visible", "origin", "size"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawKernelFixture f;
    CSXDConnector* d = f.NewDrawing(1, 2, 3, 4);
    f.Step([&] { d->Hide(); });
    MessageSpy spy;
    d->AddListener(&spy);
    {
      std::optional<CSXDUnheardMoves> outer;
      std::optional<CSXDUnheardMoves> inner;
      if (c.outer[0]) outer.emplace(std::initializer_list<SXDClassID>{c.outer[0], c.outer[1]});
      if (c.inner[0]) inner.emplace(std::initializer_list<SXDClassID>{c.inner[0], c.inner[1]});
      f.Step([&] {
        d->Show();
        d->SetOrigin({7, 8});
        d->SetSize({9, 10});
      });
    }
    EXPECT_EQ(spy.log, c.heard ? all : std::vector<std::string>{});
    // Written all the same, and undone as any edit.
    EXPECT_TRUE(d->IsVisible());
    EXPECT_EQ(d->GetOrigin(), SXPointD(7, 8));
    EXPECT_EQ(d->GetSize(), SXPointD(9, 10));
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_FALSE(d->IsVisible());
    EXPECT_EQ(d->GetOrigin(), SXPointD(1, 2));
    EXPECT_EQ(d->GetSize(), SXPointD(3, 4));
    // Once the scopes are gone, every move is heard.
    spy.log.clear();
    d->Show();
    d->SetOrigin({11, 12});
    d->SetSize({13, 14});
    EXPECT_EQ(spy.log, all);
    d->RemoveListener(&spy);
  }
}

// NaN and infinities never reach a drawing's geometry: every setter refuses them, and a finite
// step that would overflow, with no message and no step.
TEST(DrawingTest, NonFiniteGeometryIsRefusedBySetters) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  using Edit = std::function<void(CSXDDrawing&, double)>;
  const std::pair<const char*, Edit> edits[] = {
      {"SetOrigin x",
       [](CSXDDrawing& d, double v) {
         d.SetOrigin({v, 2});
       }},
      {"SetOrigin y",
       [](CSXDDrawing& d, double v) {
         d.SetOrigin({1, v});
       }},
      {"SetOriginXY", [](CSXDDrawing& d, double v) { d.SetOriginXY(v, v); }},
      {"SetSize x",
       [](CSXDDrawing& d, double v) {
         d.SetSize({v, 4});
       }},
      {"SetSize y",
       [](CSXDDrawing& d, double v) {
         d.SetSize({3, v});
       }},
      {"SetAngle", [](CSXDDrawing& d, double v) { d.SetAngle(v); }},
      {"Move",
       [](CSXDDrawing& d, double v) {
         d.Move({v, 1});
       }},
      {"Offset",
       [](CSXDDrawing& d, double v) {
         d.Offset({1, v});
       }},
      {"Grow",
       [](CSXDDrawing& d, double v) {
         d.Grow({v, 1});
       }},
      {"zone Move",
       [](CSXDDrawing& d, double v) {
         d.CSXDActiveZone::Move({1, v});
       }},
  };
  for (const auto& entry : edits) {
    const Edit& edit = entry.second;
    for (const double v : {nan, inf, -inf}) {
      SCOPED_TRACE(std::string(entry.first) + " " + std::to_string(v));
      DrawKernelFixture f;
      CSXDConnector* d = f.NewDrawing(1, 2, 3, 4);
      MessageSpy spy;
      d->AddListener(&spy);
      f.undo().ClearHistory();
      f.Step([&] { edit(*d, v); });
      EXPECT_EQ(d->GetOrigin(), SXPointD(1, 2));
      EXPECT_EQ(d->GetSize(), SXPointD(3, 4));
      EXPECT_EQ(d->GetAngle(), 0.0);
      EXPECT_TRUE(spy.log.empty());
      EXPECT_FALSE(f.undo().CanUndo());
      d->RemoveListener(&spy);
    }
  }
  // Finite steps whose sums overflow.
  DrawKernelFixture f;
  CSXDConnector* d = f.NewDrawing(1e308, 1e308, 1e308, 1e308);
  f.Step([&] {
    d->Move({1e308, 0});
    d->Offset({0, 1e308});
    d->Grow({1e308, 1e308});
  });
  EXPECT_EQ(d->GetOrigin(), SXPointD(1e308, 1e308));
  EXPECT_EQ(d->GetSize(), SXPointD(1e308, 1e308));
}

// A drawing keeps its geometry in its snapshot box: a move copies neither its fields nor those
// of its zones, and undo and redo still bring the geometry back.
TEST(DrawingTest, AMoveSharesEveryFieldBlockAndIsUndone) {
  DrawKernelFixture f;
  CSXDConnector* d = f.NewDrawing(1, 2, 30, 40);
  f.Step([&] { d->ShowHandles(255); });
  f.undo().ClearHistory();
  auto blocks = [&] {
    std::vector<std::set<const void*>> out;
    auto add = [&](const CSXStateUndoObject& o) {
      std::set<const void*> seen;
      o.ForEachState([&](const CSXStateUndoObjectData& s) { seen.insert(s.GetSharedBlock()); });
      out.push_back(seen);
    };
    add(*d);
    for (const auto& ref : d->Zones()) add(*ref.Get());
    return out;
  };
  const auto before = blocks();
  for (const auto& seen : before) EXPECT_EQ(seen.size(), 1u);
  f.Step([&] { d->SetOrigin({40, 50}); });
  f.Step([&] { d->Move({5, 5}); });
  EXPECT_EQ(blocks(), before);
  const SXPointD handleAt = d->FindZoneByClass(&CSXDRBActiveZone::classID)->GetPosition();
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(d->GetOrigin(), SXPointD(40, 50));
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(d->GetOrigin(), SXPointD(1, 2));
  EXPECT_EQ(d->GetSize(), SXPointD(30, 40));
  ASSERT_TRUE(f.undo().Redo());
  ASSERT_TRUE(f.undo().Redo());
  EXPECT_EQ(d->GetOrigin(), SXPointD(45, 55));
  EXPECT_EQ(d->FindZoneByClass(&CSXDRBActiveZone::classID)->GetPosition(), handleAt);
  // A resize writes the handles, and that is undone too.
  f.Step([&] { d->SetSize({60, 10}); });
  EXPECT_NE(d->FindZoneByClass(&CSXDRBActiveZone::classID)->GetPosition(), handleAt);
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(d->GetSize(), SXPointD(30, 40));
  EXPECT_EQ(d->FindZoneByClass(&CSXDRBActiveZone::classID)->GetPosition(), handleAt);
}

// A drawing placed against another goes along with every move of that one without a write of
// its own, reads back where it was put, is undone exactly, and a copy of it stands on its own.
TEST(DrawingTest, PlacedDrawingsGoAlongWithTheirAnchor) {
  DrawKernelFixture f;
  CSXDConnector* a = f.NewDrawing(10, 10, 20, 20);
  CSXDConnector* b = f.NewDrawing(100, 50, 20, 20);
  CSXDConnector* c = f.NewDrawing(200, 80, 20, 20);
  f.Step([&] {
    c->ShowHandles(255);
    EXPECT_TRUE(b->PlaceAgainst(a));
    EXPECT_TRUE(c->PlaceAgainst(b));
    EXPECT_FALSE(c->PlaceAgainst(b)) << "the same anchor again";
  });
  EXPECT_EQ(b->GetOrigin(), SXPointD(100, 50));
  EXPECT_EQ(c->GetOrigin(), SXPointD(200, 80));
  const SXPointD handle = c->FindZoneByClass(&CSXDRBActiveZone::classID)->GetPosition();
  const auto placed = [&] {
    return std::vector<SXPointD>{a->GetOrigin(), b->GetOrigin(), c->GetOrigin(),
                                 b->GetStoredOrigin(), c->GetStoredOrigin()};
  };
  const std::vector<SXPointD> start = placed();
  f.Step([&] { a->SetOrigin({40, 30}); });
  // Carried: read where the anchor took them, their snapshots untouched.
  EXPECT_EQ(b->GetOrigin(), SXPointD(130, 70));
  EXPECT_EQ(c->GetOrigin(), SXPointD(230, 100));
  EXPECT_EQ(b->GetStoredOrigin(), SXPointD(100, 50));
  EXPECT_EQ(c->GetPlacementShift(), SXPointD(30, 20));
  EXPECT_EQ(c->FindZoneByClass(&CSXDRBActiveZone::classID)->GetPosition(),
            SXPointD(handle.x + 30, handle.y + 20));
  EXPECT_EQ(c->GetBounds(), SXRectD(230, 100, 250, 120));
  const std::vector<SXPointD> carried = placed();
  // A write of a carried drawing reads back as written and carries what stands against it.
  f.Step([&] { b->SetOrigin({150, 70}); });
  EXPECT_EQ(b->GetOrigin(), SXPointD(150, 70));
  EXPECT_EQ(b->GetPlacementShift(), SXPointD(0, 0));
  EXPECT_EQ(c->GetOrigin(), SXPointD(250, 100));
  const std::vector<SXPointD> written = placed();
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(placed(), carried);
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(placed(), start);
  ASSERT_TRUE(f.undo().Redo());
  ASSERT_TRUE(f.undo().Redo());
  EXPECT_EQ(placed(), written);
  // A copy stands where the original stands, on its own.
  CSXDDrawing* copy = nullptr;
  f.Step([&] { copy = c->Clone(); });
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetOrigin(), SXPointD(250, 100));
  EXPECT_EQ(copy->GetPlacementAnchor(), nullptr);
  // Let go of its anchor, it stays where it stands.
  f.Step([&] { EXPECT_TRUE(c->PlaceAgainst(nullptr)); });
  EXPECT_EQ(c->GetOrigin(), SXPointD(250, 100));
  f.Step([&] { a->SetOrigin({0, 0}); });
  EXPECT_EQ(b->GetOrigin(), SXPointD(110, 40));
  EXPECT_EQ(c->GetOrigin(), SXPointD(250, 100));
  EXPECT_EQ(copy->GetOrigin(), SXPointD(250, 100));
}

// A chain of placements far deeper than a map's tree of topics: every link goes along with a
// move of the first, and a write in the middle carries only what stands after it.
TEST(DrawingTest, LongChainsOfPlacementsGoAlongWithTheirRoot) {
  DrawKernelFixture f;
  constexpr int kLinks = 150;
  std::vector<CSXDConnector*> chain;
  for (int i = 0; i < kLinks; ++i) chain.push_back(f.NewDrawing(i, 2 * i, 5, 5));
  f.Step([&] {
    for (int i = 1; i < kLinks; ++i) EXPECT_TRUE(chain[i]->PlaceAgainst(chain[i - 1]));
  });
  f.Step([&] { chain[0]->SetOrigin({1000, 500}); });
  for (int i = 0; i < kLinks; ++i) {
    EXPECT_EQ(chain[i]->GetOrigin(), SXPointD(1000 + i, 500 + 2 * i)) << "link " << i;
    if (i > 0) {
      EXPECT_EQ(chain[i]->GetStoredOrigin(), SXPointD(i, 2 * i)) << "link " << i;
    }
  }
  EXPECT_EQ(chain.back()->GetPlacementShift(), SXPointD(1000, 500));
  f.Step([&] { chain[70]->SetOrigin({0, 0}); });
  for (int i = 0; i < kLinks; ++i) {
    const SXPointD want = i < 70 ? SXPointD(1000 + i, 500 + 2 * i) : SXPointD(i - 70, 2 * (i - 70));
    EXPECT_EQ(chain[i]->GetOrigin(), want) << "link " << i;
  }
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(chain.back()->GetOrigin(), SXPointD(1000 + kLinks - 1, 500 + 2 * (kLinks - 1)));
}

TEST(DrawingTest, ChildrenMoveBetweenContainers) {
  DrawKernelFixture f;
  CSXDConnector* parent = f.NewDrawing(0, 0, 100, 100);
  CSXDConnector* other = f.NewDrawing(0, 0, 100, 100);
  CSXDConnector* first = f.dm->GetAt(0) == parent ? parent : nullptr;
  ASSERT_EQ(first, parent);
  // The first top-level drawing can be made a child too (index 0 is a position like any other).
  f.Step([&] { other->AddChild(parent); });
  EXPECT_EQ(parent->GetParent(), other);
  EXPECT_EQ(f.dm->IndexOf(parent), -1);
  EXPECT_EQ(parent->GetLayer(), f.dm->GetCurrentLayer());  // through its parent
  EXPECT_EQ(f.dm->GetCurrentLayer()->IndexOf(parent), -1);
  f.Step([&] { parent->SetFollowParent(1); });
  // Released to the top level: follow parent reads 0, the layer is the current one.
  f.Step([&] { other->ReleaseChild(parent); });
  EXPECT_EQ(parent->GetParent(), f.dm);
  EXPECT_EQ(parent->GetFollowParent(), 0);
  EXPECT_EQ(f.dm->GetCurrentLayer()->IndexOf(parent), 1);
  // Adding it again changes nothing.
  const ModelSnapshot before = ModelSnapshot::Take(f.objects());
  f.Step([&] { f.dm->AddDrawing(parent); });
  EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(before));
  // Removing from the top level clears layer and follow parent.
  f.Step([&] { EXPECT_TRUE(f.dm->RemoveDrawing(parent)); });
  EXPECT_EQ(parent->GetLayer(), nullptr);
  f.Step([&] { other->Add(parent); });
  EXPECT_FALSE(f.dm->RemoveDrawing(parent));
  // A drawing cannot hold its own parent.
  f.Step([&] { parent->Add(other); });
  EXPECT_EQ(other->GetParent(), f.dm);
  // Storage lookups.
  EXPECT_EQ(other->GetAt(-1), nullptr);
  EXPECT_EQ(other->GetAt(other->GetCount()), nullptr);
  EXPECT_EQ(other->IndexOf(nullptr), -1);
}

TEST(DrawingTest, FollowingDrawingsMoveWithTheirParent) {
  DrawKernelFixture f;
  CSXDConnector* parent = f.NewDrawing(0, 0, 100, 100);
  CSXDConnector* follower = f.NewDrawing(10, 10, 10, 10);
  CSXDConnector* still = f.NewDrawing(30, 30, 10, 10);
  f.Step([&] {
    parent->Add(follower);
    parent->Add(still);
    follower->SetFollowParent(1);
  });
  f.Step([&] { parent->Move({5, 0}); });
  EXPECT_EQ(follower->GetOrigin(), SXPointD(15, 10));
  EXPECT_EQ(still->GetOrigin(), SXPointD(30, 30));
}

TEST(DrawingTest, HiddenDrawingsAreNeitherHitNorPainted) {
  DrawKernelFixture f;
  CSXDConnector* d = f.NewDrawing(0, 0, 10, 10);
  CSXDConnector* child = f.NewDrawing(2, 2, 4, 4);
  f.Step([&] { d->Add(child); });
  EXPECT_EQ(f.dm->HitTest({3, 3}), child);
  EXPECT_EQ(f.dm->HitTest({9, 9}), d);
  f.Step([&] { d->Hide(); });
  EXPECT_FALSE(child->IsVisible());
  EXPECT_EQ(f.dm->HitTest({3, 3}), nullptr);
  FrameGraphics g;
  d->Paint(g, nullptr);
  EXPECT_TRUE(g.calls.empty());
  f.Step([&] {
    d->Show();
    d->SetAngle(0.5);
  });
  d->Paint(g, nullptr);
  // Children paint inside their parent's moved and turned frame.
  EXPECT_EQ(g.Ops(), (std::vector<std::string>{"Push", "Translate", "Rotate", "Push", "Translate",
                                               "Pop", "Pop"}));
  EXPECT_EQ(g.calls[3 + 1].args, (std::vector<double>{2, 2}));
  EXPECT_NEAR(g.calls[2].args[0], 0.5 * 57.29577951308232, 1e-12);
}

TEST(DrawingTest, LayerOrderMovesWithinBounds) {
  DrawKernelFixture f;
  CSXDConnector* a = f.NewDrawing(0, 0, 1, 1);
  CSXDConnector* b = f.NewDrawing(0, 0, 1, 1);
  CSXDConnector* c = f.NewDrawing(0, 0, 1, 1);
  CSXDLayer* layer = f.dm->GetCurrentLayer();
  f.Step([&] { a->MoveDown(1); });
  f.Step([&] { c->MoveUp(1); });
  EXPECT_EQ(layer->IndexOf(a), 0);
  EXPECT_EQ(layer->IndexOf(c), 2);
  f.Step([&] { a->MoveUp(2); });
  EXPECT_EQ(layer->IndexOf(a), 2);
  f.Step([&] { a->PlaceBehind(b); });
  EXPECT_EQ(layer->IndexOf(a), 0);
  f.Step([&] { c->BringToFront(); });
  EXPECT_EQ(layer->IndexOf(c), 2);
  f.Step([&] { c->SendToBack(); });
  EXPECT_EQ(layer->IndexOf(c), 0);
}

TEST(DrawingTest, CopyKeepsTheTextChildAndReplacesOtherChildren) {
  DrawKernelFixture f;
  CSXDConnector* source = f.NewDrawing(5, 5, 20, 20);
  CSXDConnector* target = f.NewDrawing(0, 0, 1, 1);
  CSXDDrawing* sourceChild = nullptr;
  f.Step([&] {
    source->SetText(u"abc");
    sourceChild = f.dm->CreateDrawing(&CSXDConnector::classID);
    source->Add(sourceChild);
    source->MakeOwnStyle();
    source->ShowHandles(255);
    target->SetText(u"old");
  });
  CSXDDrawing* targetText = target->FindChildByClass(&CSXDTextDrawing::classID);
  f.Step([&] { target->CopyFrom(*source); });
  EXPECT_EQ(target->GetOrigin(), SXPointD(5, 5));
  EXPECT_EQ(target->FindChildByClass(&CSXDTextDrawing::classID), targetText);
  EXPECT_EQ(SXString(target->GetText()), u"abc");
  EXPECT_EQ(target->GetCount(), 2);
  EXPECT_NE(target->FindChildByClass(&CSXDConnector::classID), sourceChild);
  EXPECT_NE(target->GetStyle(true), nullptr);
  EXPECT_NE(target->GetStyle(true), source->GetStyle(true));
  EXPECT_EQ(target->GetZoneCount(), 8);
  EXPECT_EQ(target->FindZoneByClass(&CSXDHLActiveZone::classID)->GetParent(), target);
}

TEST(DrawingTest, EdgePointsOfRectangles) {
  const SXRectD r(0, 0, 100, 50);
  struct Case {
    SXPointD toward;
    SXPointD expected;
  };
  for (const Case& c : {Case{{200, 25}, {100, 25}}, Case{{-100, 25}, {0, 25}},
                        Case{{50, -100}, {50, 0}}, Case{{50, 200}, {50, 50}}}) {
    const SXPointD p = CSXDDrawing::RectEdgePointToward(r, c.toward);
    EXPECT_NEAR(p.x, c.expected.x, 1e-9);
    EXPECT_NEAR(p.y, c.expected.y, 1e-9);
  }
  const SXPointD inset = CSXDDrawing::RectEdgePointTowardInset(r, 10, 10, {200, -1000});
  EXPECT_EQ(inset.y, 0);
  EXPECT_LE(inset.x, 90);
  EXPECT_EQ(CSXDDrawing::RectEdgePointToward(r, {50, 25}), SXPointD(50, 25));
}

}  // namespace

namespace {

// Destroys the drawing it hears from, as a careless listener might.
class Destroyer : public CSXListener {
 public:
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification*) override {
    delete dynamic_cast<CSXDObject*>(sender);
    return true;
  }
};

TEST(DrawingTest, ADrawingDestroyedByAListenerIsNotTouchedAgain) {
  DrawKernelFixture f;
  struct Case {
    const char* name;
    void (*edit)(CSXDDrawing*);
  };
  const Case cases[] = {
      {"origin",
       [](CSXDDrawing* d) {
         d->SetOrigin({5, 5});
       }},
      {"size",
       [](CSXDDrawing* d) {
         d->SetSize({5, 5});
       }},
      {"angle", [](CSXDDrawing* d) { d->SetAngle(1.0); }},
      {"hide", [](CSXDDrawing* d) { d->Hide(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSXDConnector* d = nullptr;
    f.Step([&] {
      d = SXDCast<CSXDConnector>(f.objects().CreateObject(&CSXDConnector::classID));
      d->SetSize({2, 3});
    });
    Destroyer destroyer;
    d->AddListener(&destroyer);
    c.edit(d);
    EXPECT_EQ(f.dm->GetUpdateDepth(), 0);
    EXPECT_FALSE(f.undo().IsInCommand());
  }
}

}  // namespace

// A drawing placed against one that is deleted reads the same place during the deleting step,
// after it, after its undo and redo; a chain of anchors back to itself is refused.
TEST(DrawingTest, PlacesAgainstADeletedAnchorHoldAndLoopsAreRefused) {
  DrawKernelFixture f;
  CSXDConnector* a = f.NewDrawing(10, 10, 20, 20);
  CSXDConnector* b = f.NewDrawing(100, 50, 20, 20);
  CSXDConnector* c = f.NewDrawing(200, 80, 20, 20);
  f.Step([&] {
    EXPECT_TRUE(b->PlaceAgainst(a));
    EXPECT_TRUE(c->PlaceAgainst(b));
    EXPECT_FALSE(a->PlaceAgainst(c)) << "a loop through b and c";
    EXPECT_FALSE(a->PlaceAgainst(b)) << "a loop of two";
  });
  EXPECT_EQ(a->GetPlacementAnchor(), nullptr);
  f.Step([&] { a->SetOrigin({40, 30}); });
  EXPECT_EQ(b->GetOrigin(), SXPointD(130, 70));
  SXPointD inStep;
  f.Step([&] {
    f.dm->DeleteDrawing(a);
    inStep = b->GetOrigin();
  });
  const SXPointD after = b->GetOrigin();
  EXPECT_EQ(after, inStep);
  EXPECT_EQ(c->GetOrigin(), SXPointD(after.x + 100, after.y + 30));
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(b->GetOrigin(), SXPointD(130, 70));
  ASSERT_TRUE(f.undo().Redo());
  EXPECT_EQ(b->GetOrigin(), after);
  EXPECT_EQ(f.host.extent, f.dm->GetContentBounds(false));
}
