// Branch lines: corner points and paths of the eight line kinds, the update from the two topics,
// the bounds, re-parenting with undo, the record through the kernel archive, and painting
// (against a stored picture of every kind).
#include "mapdrawing/branch/CLMTopicTail.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "drawing/drawings/SXDUnheardMoves.h"
#include "drawing/styles/CSXDStyle.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/mapdrawing/MapDrawingTestSupport.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace {

using ideora::test::ModelSnapshot;
using ideora::test::PictureRecordingGraphics;
using ideora::test::StoreCompactKernel;
using ideora::test::TopicKernel;

TEST(BranchLineKinds, CornerPoints) {
  const struct {
    const char* name;
    SXPointD p;
    SXPointD c;
    SXPointD a;
    SXPointD b;
    bool legs;
  } cases[] = {
      {"child below right", {0, 0}, {100, 60}, {0, 40}, {20, 60}, true},
      {"child above left", {100, 100}, {0, 0}, {100, 20}, {80, 0}, true},
      {"close: a is p, b is c", {0, 0}, {15, -10}, {0, 0}, {15, -10}, false},
      {"exactly 20 apart", {0, 0}, {20, 20}, {0, 0}, {20, 20}, false},
      {"only far across", {0, 0}, {50, 10}, {0, 0}, {20, 10}, true},
      {"only far down", {0, 0}, {10, 50}, {0, 30}, {10, 50}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SXPointD a;
    SXPointD b;
    bool legs = !c.legs;
    CLMTopicTail::CornerPoints(c.p, c.c, a, b, legs);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(legs, c.legs);
  }
}

TEST(BranchLineKinds, PathOfEachKind) {
  using Calls = std::vector<std::pair<std::string, std::vector<double>>>;
  const struct {
    int32_t kind;
    SXPointD c;
    Calls calls;
  } cases[] = {
      {0, {100, 60}, {}},
      {1, {100, 60}, {{"AddLine", {0, 0, 100, 60}}}},
      {2, {100, 60}, {{"AddBezier", {0, 0, 0, 30, 50, 60, 100, 60}}}},
      {3, {100, 60}, {{"AddBezier", {0, 0, 50, 0, 50, 60, 100, 60}}}},
      {4, {100, 60}, {{"AddLine", {0, 0, 0, 60}}, {"AddLine", {0, 60, 100, 60}}}},
      {4, {100, 0}, {{"AddLine", {0, 0, 0, 0}}, {"AddLine", {0, 0, 100, 0}}}},
      {5,
       {100, 60},
       {{"AddLine", {0, 0, 0, 40}}, {"AddLine", {0, 40, 20, 60}}, {"AddLine", {20, 60, 100, 60}}}},
      {6,
       {100, 60},
       {{"AddLine", {0, 0, 0, 40}},
        {"AddBezier", {0, 40, 0, 50, 10, 60, 20, 60}},
        {"AddLine", {20, 60, 100, 60}}}},
      {7, {100, 60}, {{"AddLine", {0, 0, 20, 60}}, {"AddLine", {20, 60, 100, 60}}}},
      // Both distances at most 20: straight from p to c (a curve for kind 6).
      {5, {15, -10}, {{"AddLine", {0, 0, 15, -10}}}},
      {6, {15, -10}, {{"AddBezier", {0, 0, 0, -5, 7.5, -10, 15, -10}}}},
      {7, {15, -10}, {{"AddLine", {0, 0, 15, -10}}}},
      {8, {100, 60}, {}},
      {-1, {100, 60}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " to " << c.c.x << "," << c.c.y);
    PictureRecordingGraphics g;
    const bool drawn = CLMTopicTail::AddKindPath(g, c.kind, {0, 0}, c.c);
    EXPECT_EQ(drawn, c.kind >= 1 && c.kind <= 7) << "kind 0 has no path";
    Calls calls;
    for (const auto& r : g.calls) calls.emplace_back(r.op, r.args);
    if (c.kind == 0) {
      EXPECT_TRUE(calls.empty());
    } else {
      EXPECT_EQ(calls, c.calls);
    }
  }
}

class BranchLine : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = k.NewTopic(200, 200, 100, 40);
    child = k.NewTopic(400, 100, 80, 30);
    line = SXDCast<CLMTopicTail>(child->GetOwnTail());
    ASSERT_NE(line, nullptr) << "a topic makes its own branch line";
    EXPECT_EQ(line->GetSource(), child);
    k.Step([&] { child->SetParentDrawing(parent); });
  }
  void Update() {
    k.Step([&] { line->UpdateGeometry(false); });
  }

  TopicKernel k;
  CLMTopicDrawing* parent = nullptr;
  CLMTopicDrawing* child = nullptr;
  CLMTopicTail* line = nullptr;
};

TEST_F(BranchLine, UpdateTakesBothAnchorsKindColourAndBounds) {
  EXPECT_FALSE(line->AreAnchorsValid());
  EXPECT_EQ(line->GetDestination(), parent);
  EXPECT_EQ(parent->GetChildTails(), (std::vector<CSXDConnector*>{line}));
  Update();
  ASSERT_TRUE(line->AreAnchorsValid());
  const CLMTopicTailProp& f = *line->GetFields();
  // The default shape 1 attaches at the bottom edges; the parent's lines meet its centre.
  EXPECT_EQ(f.parentAnchor, (SXPointD{250, 240}));
  EXPECT_EQ(f.childAnchor, (SXPointD{400, 130}));
  EXPECT_EQ(line->GetOrigin(), (SXPointD{250, 130}));
  EXPECT_EQ(line->GetSize(), (SXPointD{150, 110}));
  EXPECT_EQ(f.parentLocal, (SXPointD{0, 110}));
  EXPECT_EQ(f.childLocal, (SXPointD{150, 0}));
  EXPECT_EQ(f.kind, 1);
  EXPECT_EQ(f.colour.kind, TKColorARGB);

  // The parent's style chooses the kind of its children's lines.
  k.SetLong(parent, kLMBranchLineKind, 6);
  Update();
  EXPECT_EQ(line->GetKind(), 6);
  // A level line is 1 high, not 0; half a unit stays half a unit.
  k.SetLong(parent, kLMTopicShape, 2);
  k.SetLong(child, kLMTopicShape, 2);
  k.Step([&] { child->SetOriginXY(400, 205); });
  Update();
  EXPECT_EQ(line->GetSize(), (SXPointD{150, 1.0}));
  k.Step([&] { child->SetOriginXY(400, 205.5); });
  Update();
  EXPECT_EQ(line->GetSize(), (SXPointD{150, 0.5}));
  // The line's box is never found by a click inside it.
  EXPECT_FALSE(line->BoundsContain({300, 220}));
}

TEST_F(BranchLine, ReparentingMovesTheLineBetweenParentsAndUndoes) {
  CLMTopicDrawing* other = k.NewTopic(0, 0, 100, 40);
  Update();
  const ModelSnapshot before = ModelSnapshot::Take(*k.kernel->GetObjectManager());
  k.Step([&] {
    child->SetParentDrawing(other);
    line->UpdateGeometry(false);
  });
  EXPECT_EQ(line->GetDestination(), other);
  EXPECT_TRUE(parent->GetChildTails().empty());
  EXPECT_EQ(other->GetChildTails(), (std::vector<CSXDConnector*>{line}));
  EXPECT_EQ(line->GetFields()->parentAnchor, (SXPointD{50, 40}));
  // The line lies behind its new parent.
  CSXDLayer* layer = line->GetLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_LT(layer->IndexOf(line), layer->IndexOf(other));
  k.undo.Undo();
  EXPECT_TRUE(before.Equals(ModelSnapshot::Take(*k.kernel->GetObjectManager())));
  EXPECT_EQ(line->GetDestination(), parent);
  EXPECT_EQ(parent->GetChildTails(), (std::vector<CSXDConnector*>{line}));
}

// The end of a step keeps only snapshots that differ: a point moved by less than a millionth is
// still a change, or it would stay in the line with no undo to take it back.
TEST(BranchLineSnapshot, EveryPointMovedByABillionthDiffers) {
  using Point = SXPointD CLMTopicTailProp::*;
  for (Point p : {&CLMTopicTailProp::parentLocal, &CLMTopicTailProp::childLocal,
                  &CLMTopicTailProp::parentAnchor, &CLMTopicTailProp::childAnchor}) {
    CLMTopicTailProp a;
    a.*p = {10, 20};
    CLMTopicTailProp b;
    b.CopyValues(a);
    EXPECT_TRUE(a.EqualValues(b));
    (b.*p).y += 1e-9;
    EXPECT_FALSE(a.EqualValues(b));
  }
}

TEST_F(BranchLine, PaintsItsKindWithTheChildsPenUnlessTheShapeHasNoLine) {
  PictureRecordingGraphics before;
  line->DrawContent(before);
  EXPECT_TRUE(before.calls.empty()) << "nothing before the anchors are known";
  k.Step([&] {
    CSXDStyle* own = child->MakeOwnStyle();
    dynamic_cast<ISXStyleAttribVariant*>(own->GetAttrib(SXDLineWidth, true, true))->SetDouble(3.0);
    dynamic_cast<ISXStyleAttribColor*>(own->GetAttrib(SXDLineColor, true, true))
        ->SetColor(TK_COLOR::FromARGB(255, 10, 120, 200, TKColorRGB));
  });
  k.SetLong(parent, kLMBranchLineKind, 4);
  Update();
  PictureRecordingGraphics g;
  line->DrawContent(g);
  EXPECT_EQ(g.Ops(), (std::vector<std::string>{"BeginPath", "AddLine", "AddLine", "NewFigure",
                                               "StrokePath"}));
  EXPECT_EQ(g.Named("AddLine")[0].args, (std::vector<double>{0, 110, 0, 0}));
  ASSERT_EQ(g.pens.size(), 1u);
  EXPECT_DOUBLE_EQ(g.pens[0].width, 3.0);
  EXPECT_EQ(g.pens[0].color, TK_COLOR::FromARGB(255, 10, 120, 200));
  EXPECT_EQ(g.Named("NewFigure")[0].args, (std::vector<double>{0}));  // left open

  for (int32_t shape : {9, 13, 17}) {
    k.SetLong(child, kLMTopicShape, shape);
    PictureRecordingGraphics none;
    line->DrawContent(none);
    EXPECT_TRUE(none.calls.empty()) << shape;
  }
  k.SetLong(child, kLMTopicShape, 8);
  PictureRecordingGraphics eight;
  line->DrawContent(eight);
  EXPECT_FALSE(eight.calls.empty());
}

TEST_F(BranchLine, RecordRoundTripsAndTwoSavesAreEqual) {
  k.SetLong(parent, kLMBranchLineKind, 7);
  Update();
  const std::vector<uint8_t> bytes = ideora::test::StoreKernel(*k.kernel);
  EXPECT_EQ(ideora::test::StoreKernel(*k.kernel), bytes);
  TopicKernel g;
  ASSERT_TRUE(ideora::test::LoadKernel(*g.kernel, bytes));
  CLMTopicTail* loaded = nullptr;
  g.kernel->GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    auto* t = SXDCast<CLMTopicTail>(o);
    if (t && t->IsAlive() && t->GetDestination()) loaded = t;
  });
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->AreAnchorsValid());
  const CLMTopicTailProp& a = *line->GetFields();
  const CLMTopicTailProp& b = *loaded->GetFields();
  EXPECT_EQ(b.parentAnchor, a.parentAnchor);
  EXPECT_EQ(b.childAnchor, a.childAnchor);
  EXPECT_EQ(b.parentLocal, a.parentLocal);
  EXPECT_EQ(b.childLocal, a.childLocal);
  EXPECT_EQ(loaded->GetKind(), 7);
  EXPECT_EQ(loaded->GetFields()->colour, line->GetFields()->colour);
  // A loaded line paints before its first update.
  PictureRecordingGraphics paint;
  loaded->DrawContent(paint);
  EXPECT_EQ(paint.Named("AddLine").size(), 2u);
  TopicKernel h;
  const std::vector<uint8_t> again = ideora::test::StoreKernel(*g.kernel);
  ASSERT_TRUE(ideora::test::LoadKernel(*h.kernel, again));
  EXPECT_EQ(ideora::test::StoreKernel(*h.kernel), again);

  // A record cut inside the branch line's fields is refused.
  TopicKernel cut;
  EXPECT_FALSE(ideora::test::LoadKernel(
      *cut.kernel, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)));
}

// Every kind between the same two topics, one cell each, compared with the stored picture.
TEST(BranchLinePicture, EveryKindMatchesTheReferencePicture) {
  TopicKernel k;
  std::vector<CSXDDrawing*> lines;
  for (int32_t kind = 0; kind < 8; ++kind) {
    const double x = (kind % 4) * 120.0;
    const double y = (kind / 4) * 110.0;
    CLMTopicDrawing* parent = k.NewTopic(x + 10, y + 10, 40, 20);
    CLMTopicDrawing* child = k.NewTopic(x + 80, y + 70, 30, 20);
    k.SetLong(parent, kLMBranchLineKind, kind);
    auto* line = SXDCast<CLMTopicTail>(child->GetOwnTail());
    ASSERT_NE(line, nullptr);
    k.Step([&] {
      child->SetParentDrawing(parent);
      line->UpdateGeometry(false);
      line->Show();  // as the map view shows a line whose topic has a parent
    });
    lines.push_back(line);
  }
  TKBMContext picture;
  ASSERT_TRUE(picture.Create(480, 220));
  picture.Image().fill(Qt::white);
  const SXRectD area(0, 0, 480, 220);
  ASSERT_TRUE(k.dm->DrawToBitmap(picture, SXRectD(), false, &area, nullptr, &lines, 0));

  const std::filesystem::path reference =
      std::filesystem::path(IDEORA_TEST_DATA) / "mapdrawing" / "branch-line-kinds.png";
  if (std::getenv("IDEORA_UPDATE_REFERENCE_IMAGES")) {
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(picture.Image().save(QString::fromStdString(reference.string()), "PNG"));
  }
  QImage expected(QString::fromStdString(reference.string()));
  ASSERT_FALSE(expected.isNull()) << reference;
  expected = expected.convertToFormat(QImage::Format_ARGB32);
  const QImage& actual = picture.Image();
  ASSERT_EQ(expected.size(), actual.size());
  int differing = 0;
  int inked = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y);
      const QRgb e = expected.pixel(x, y);
      inked += qRed(a) < 128 ? 1 : 0;
      const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                              std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
      differing += d > 48 ? 1 : 0;
    }
  }
  // Anti-aliasing may differ a little between machines; the lines themselves may not.
  EXPECT_LE(differing, 40);
  EXPECT_GT(inked, 300) << "the lines were drawn";
}

// A main topic right of the central one with sub-topics (four unless told) fanned out right of
// it; the lines are the sub-topics' and then the main topic's own.
struct Fan {
  explicit Fan(int32_t anchorMode, int count = 4) {
    CLMTopicDrawing* root = k.NewTopic(0, 200, 100, 40);
    main = k.NewTopic(200, 200, 100, 40);
    k.Link(root, main);
    for (int i = 0; i < count; ++i) {
      subs.push_back(k.NewTopic(400, 100 + 60 * i, 80, 30));
      k.Link(main, subs.back());
    }
    k.SetLong(main, kLMSubtopicAnchor, anchorMode);
    for (CLMTopicDrawing* t : subs) lines.push_back(SXDCast<CLMTopicTail>(t->GetOwnTail()));
    lines.push_back(SXDCast<CLMTopicTail>(main->GetOwnTail()));
  }
  // Every line laid from scratch, the parent's spread first.
  void LayAll() {
    k.Step([&] {
      main->UpdateChildSpread();
      for (CLMTopicTail* line : lines) line->UpdateGeometry(false);
    });
  }

  TopicKernel k;
  CLMTopicDrawing* main = nullptr;
  std::vector<CLMTopicDrawing*> subs;
  std::vector<CLMTopicTail*> lines;
};

// A batch that moves a topic and its sub-topics lays each of their lines once, after all of them
// stand: nothing is laid before the batch closes, and the lines are then where laying them
// again puts them (with the parent's spread taken from where the sub-topics ended up).
TEST(BranchLinesLaidOnce, EqualLinesLaidAgainAfterTheBatch) {
  Fan fan(2);
  TopicKernel& k = fan.k;
  CLMTopicDrawing* main = fan.main;
  std::vector<CLMTopicDrawing*>& subs = fan.subs;
  std::vector<CLMTopicTail*>& lines = fan.lines;
  for (CLMTopicTail* line : lines) ASSERT_NE(line, nullptr);
  const auto layAll = [&] { fan.LayAll(); };
  layAll();
  const auto state = [&] {
    std::vector<double> out;
    for (CLMTopicTail* line : lines) {
      const CLMTopicTailProp* f = line->GetFields();
      for (const SXPointD& p :
           {f->parentAnchor, f->childAnchor, line->GetOrigin(), line->GetSize()})
        out.insert(out.end(), {p.x, p.y});
    }
    return out;
  };
  const std::vector<double> before = state();
  k.Step([&] {
    CLMTopicTail::CLayOnce once;
    main->SetOrigin({220, 260});
    for (size_t i = 0; i < subs.size(); ++i)
      subs[i]->SetOrigin({430, 40 + 110 * static_cast<double>(i)});
    EXPECT_EQ(state(), before) << "laid before the batch closed";
    once.Close();
  });
  const std::vector<double> laid = state();
  EXPECT_NE(laid, before);
  layAll();
  EXPECT_EQ(state(), laid);
}

// A batch that moves topics lays their lines once; a line whose two ends moved by one offset is
// translated. Either way each line must end as a full lay of the same topics leaves it.
TEST(BranchLinesLaidOnce, LinesThatFollowAMoveEqualAFullLay) {
  const struct {
    const char* name;
    int32_t anchorMode;
    SXPointD mainBy;
    SXPointD subBy;  // of every sub-topic but the last
    SXPointD lastBy;
    SXPointD lastSize;         // 0: unchanged
    int count;                 // sub-topics
    bool resizeFirst = false;  // the last sub-topic resized before it moves: laid anew from then
  } cases[] = {
      {"a subtree shifted as a whole", 2, {30, 50}, {30, 50}, {30, 50}, {0, 0}, 4},
      {"centred anchors", 1, {-40, 10}, {-40, 10}, {-40, 10}, {0, 0}, 4},
      {"across the central topic: the side changes", 2, {-300, 0}, {-300, 0}, {-300, 0}, {0, 0}, 4},
      {"one sub-topic further: the spread changes", 2, {30, 50}, {30, 50}, {30, 90}, {0, 0}, 4},
      {"one sub-topic resized as it moves", 2, {30, 50}, {30, 50}, {30, 50}, {120, 45}, 4},
      {"one sub-topic resized, then moved", 2, {30, 50}, {30, 50}, {30, 50}, {120, 45}, 4, true},
      {"sub-topics alone", 2, {0, 0}, {10, 10}, {10, 10}, {0, 0}, 4},
      // Enough lines that the batch's record of their ends grows while it is open.
      {"a wide subtree shifted as a whole", 2, {30, 50}, {30, 50}, {30, 50}, {0, 0}, 150},
      {"one of many sub-topics resized as it moves",
       2,
       {30, 50},
       {30, 50},
       {30, 50},
       {120, 45},
       150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fan fan(c.anchorMode, c.count);
    TopicKernel& k = fan.k;
    CLMTopicDrawing* main = fan.main;
    std::vector<CLMTopicDrawing*>& subs = fan.subs;
    std::vector<CLMTopicTail*>& lines = fan.lines;
    for (CLMTopicTail* line : lines) ASSERT_NE(line, nullptr);
    const auto layAll = [&] { fan.LayAll(); };
    const auto state = [&] {
      std::vector<double> out;
      for (CLMTopicTail* line : lines) {
        const CLMTopicTailProp* f = line->GetFields();
        for (const SXPointD& p : {f->parentAnchor, f->childAnchor, f->parentLocal, f->childLocal,
                                  line->GetOrigin(), line->GetSize()})
          out.insert(out.end(), {p.x, p.y});
        out.push_back(f->kind);
      }
      return out;
    };
    const auto shift = [](CSXDDrawing* d, const SXPointD& by) {
      const SXPointD o = d->GetOrigin();
      d->SetOrigin({o.x + by.x, o.y + by.y});
    };
    layAll();
    const std::vector<double> before = state();
    k.Step([&] {
      CLMTopicTail::CLayOnce once;
      // Parents first, as the map controller moves them; the last sub-topic in two moves.
      shift(main, c.mainBy);
      for (size_t i = 0; i + 1 < subs.size(); ++i) shift(subs[i], c.subBy);
      if (c.resizeFirst) subs.back()->SetSize(c.lastSize);
      shift(subs.back(), {c.lastBy.x / 2, c.lastBy.y / 2});
      shift(subs.back(), {c.lastBy.x / 2, c.lastBy.y / 2});
      if (c.lastSize.x > 0 && !c.resizeFirst) subs.back()->SetSize(c.lastSize);
      for (CLMTopicDrawing* t : subs) SXDCast<CLMTopicTail>(t->GetOwnTail())->RequestFollow();
    });
    const std::vector<double> followed = state();
    // Undo and redo take the lines back and forth with their topics.
    k.undo.Undo();
    EXPECT_EQ(before, state());
    k.undo.Redo();
    EXPECT_EQ(followed, state());
    layAll();
    if (c.count <= 4) {
      EXPECT_EQ(followed, state());
    } else {
      // Spread over many sub-topics the anchors are not exact in binary: a translated one may
      // differ from a laid one in the last bit.
      const std::vector<double> laid = state();
      ASSERT_EQ(followed.size(), laid.size());
      for (size_t i = 0; i < laid.size(); ++i) EXPECT_NEAR(followed[i], laid[i], 1e-9) << i;
    }
  }
}

// A batch lays the lines of each parent from its values and its sub-topics' anchors read once:
// whatever the parent's anchors, shape and side, and batch after batch with topics moved and
// restyled in between, each line must equal the line laid alone. Sub-topics of several looks
// take each their own shape and line colour, in whatever order the looks come.
TEST(BranchLinesLaidOnce, LinesLaidInOneBatchEqualLinesLaidOneByOne) {
  const struct {
    const char* name;
    int32_t anchorMode;
    int32_t shape;
    SXPointD mainAt;
    bool mixed = false;  // shapes and line colours differ among the sub-topics
  } cases[] = {
      {"spread, right of the centre", 2, 0, {200, 200}},
      {"spread, left of the centre", 2, 0, {-300, 200}},
      {"centred", 1, 0, {200, 200}},
      {"at the side", 0, 0, {200, 200}},
      {"spread, lines leaving the bottom", 2, 1, {200, 200}},
      {"at the side, left, bottom", 0, 1, {-300, 120}},
      {"spread, sub-topics of several looks", 2, 0, {200, 200}, true},
      {"at the side, left, sub-topics of several looks", 0, 1, {-300, 120}, true},
  };
  const TK_COLOR colours[] = {TK_COLOR::FromARGB(255, 200, 30, 30, TKColorRGB),
                              TK_COLOR::FromARGB(255, 30, 160, 60, TKColorRGB),
                              TK_COLOR::FromARGB(255, 20, 40, 220, TKColorRGB)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fan fan(c.anchorMode, 6);
    TopicKernel& k = fan.k;
    k.SetLong(fan.main, kLMTopicShape, c.shape);
    for (size_t i = 0; i < fan.subs.size(); ++i) {
      CLMTopicDrawing* t = fan.subs[i];
      // Runs of two alike, then one of another look: a look read for the one before must not
      // answer for the next.
      k.SetLong(t, kLMTopicShape, c.mixed ? static_cast<int32_t>(i / 2 % 2) : c.shape);
      if (!c.mixed) continue;
      k.Step([&] {
        dynamic_cast<ISXStyleAttribColor*>(t->MakeOwnStyle()->GetAttrib(SXDLineColor, true, true))
            ->SetColor(colours[i % 3]);
      });
    }
    // Sub-topics on both sides of their parent and above and below it.
    k.Step([&] {
      fan.main->SetOrigin(c.mainAt);
      for (size_t i = 0; i < fan.subs.size(); ++i) {
        const double x = c.mainAt.x + (i % 2 == 0 ? 180.0 : -160.0);
        fan.subs[i]->SetOrigin({x, c.mainAt.y - 150 + 55 * static_cast<double>(i)});
      }
    });
    const auto state = [&] {
      std::vector<double> out;
      for (CLMTopicTail* line : fan.lines) {
        const CLMTopicTailProp* f = line->GetFields();
        for (const SXPointD& p : {f->parentAnchor, f->childAnchor, f->parentLocal, f->childLocal,
                                  line->GetOrigin(), line->GetSize()})
          out.insert(out.end(), {p.x, p.y});
        out.push_back(f->kind);
        out.insert(out.end(),
                   {static_cast<double>(f->colour.kind), double(f->colour.Alpha()),
                    double(f->colour.Red()), double(f->colour.Green()), double(f->colour.Blue())});
      }
      for (double v : fan.main->ReadBranch().spreadMax) out.push_back(v);
      for (double v : fan.main->ReadBranch().spreadMin) out.push_back(v);
      return out;
    };
    const auto layInBatch = [&] {
      k.Step([&] {
        CLMTopicTail::CLayOnce once;
        for (CLMTopicTail* line : fan.lines) line->RequestGeometry();
      });
    };
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      if (round == 1) {
        // Moved, and its first sub-topic across to the other side.
        k.Step([&] {
          fan.main->SetOrigin({c.mainAt.x + 35, c.mainAt.y - 20});
          fan.subs[0]->SetOrigin({c.mainAt.x - 220, c.mainAt.y + 10});
        });
      } else if (round == 2) {
        k.SetLong(fan.main, kLMSubtopicAnchor, c.anchorMode == 2 ? 1 : 2);
        k.SetLong(fan.main, kLMBranchLineKind, 4);
      }
      layInBatch();
      const std::vector<double> together = state();
      fan.LayAll();
      EXPECT_EQ(together, state());
    }
  }
}

// A new line laid while its topic stands against its parent is placed against the topic once it
// stands where it is laid. It must store, follow its topic and undo as a line placed against the
// topic before it was laid, whichever topics of the tree stand against their parents; laid
// while its moves go unheard (a page built in one go), as one laid heard.
TEST(BranchLinesLaidOnce, NewLinePlacedAsLaidEqualsLinePlacedFirst) {
  const struct {
    const char* name;
    bool placeA;  // a sub-topic of the root, with a sub-topic of its own
    bool placeB;  // a sub-topic of the root
    bool placeD;  // the sub-topic of a
  } cases[] = {
      {"no topic placed", false, false, false},
      {"every topic placed", true, true, true},
      {"a chain of two placed", true, false, true},
      {"only the deeper one placed", false, false, true},
      {"only main topics placed", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One page laid with its new lines placed as they are laid, or each line placed first.
    const auto run = [&](bool placeLinesFirst, bool unheard) {
      std::vector<std::vector<uint8_t>> bytes;
      TopicKernel k;
      const TopicKernel::SSmallTree tree = k.SmallTree();
      CLMTopicDrawing *root = tree.root, *a = tree.a, *b = tree.b, *c2 = tree.c, *d = tree.d;
      k.Step([&] {
        if (c.placeA) a->PlaceAgainst(root);
        if (c.placeB) b->PlaceAgainst(root);
        if (c.placeD) d->PlaceAgainst(a);
      });
      std::vector<CLMTopicTail*> lines;
      for (CLMTopicDrawing* t : {a, b, c2, d})
        lines.push_back(SXDCast<CLMTopicTail>(t->GetOwnTail()));
      if (placeLinesFirst) {
        k.Step([&] {
          for (CLMTopicTail* line : lines)
            if (line->GetSource()->GetPlacementAnchor() == line->GetDestination())
              line->PlaceAgainst(line->GetSource());
        });
      }
      k.Step([&] {
        std::optional<CSXDUnheardMoves> quiet;
        if (unheard) quiet.emplace(std::initializer_list<SXDClassID>{&CLMTopicTail::classID});
        CLMTopicTail::CLayOnce once;
        for (CLMTopicTail* line : lines) line->RequestGeometry();
        once.Close();
      });
      const auto where = [&] {
        std::vector<double> out;
        for (CLMTopicTail* line : lines) {
          EXPECT_EQ(line->GetPlacementAnchor() != nullptr,
                    line->GetSource()->GetPlacementAnchor() == line->GetDestination());
          for (const SXPointD& p : {line->GetOrigin(), line->GetPosition(), line->GetSize()})
            out.insert(out.end(), {p.x, p.y});
        }
        return out;
      };
      const std::vector<double> laid = where();
      bytes.push_back(StoreCompactKernel(*k.kernel));
      // The placed lines go along with their topics.
      k.Step([&] { root->Offset({7.25, -3.5}); });
      bytes.push_back(StoreCompactKernel(*k.kernel));
      k.undo.Undo();
      EXPECT_EQ(where(), laid);
      bytes.push_back(StoreCompactKernel(*k.kernel));
      // Undoing the lay takes back the placing that came with it.
      k.undo.Undo();
      if (!placeLinesFirst)
        for (CLMTopicTail* line : lines) EXPECT_EQ(line->GetPlacementAnchor(), nullptr);
      k.undo.Redo();
      EXPECT_EQ(where(), laid);
      bytes.push_back(StoreCompactKernel(*k.kernel));
      return bytes;
    };
    const std::vector<std::vector<uint8_t>> placedFirst = run(true, false);
    for (bool unheard : {false, true}) {
      SCOPED_TRACE(unheard ? "laid unheard" : "laid heard");
      const std::vector<std::vector<uint8_t>> asLaid = run(false, unheard);
      ASSERT_EQ(asLaid.size(), placedFirst.size());
      for (size_t i = 0; i < asLaid.size(); ++i) EXPECT_EQ(asLaid[i], placedFirst[i]) << i;
      EXPECT_NE(asLaid[0], asLaid[1]) << "the offset moved the page";
    }
  }
}

}  // namespace
