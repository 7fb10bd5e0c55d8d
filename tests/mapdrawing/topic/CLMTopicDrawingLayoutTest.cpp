#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "drawing/drawings/SXDUnheardMoves.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace {

using ideora::test::TopicKernel;

// A calculator that answers a fixed size and can refuse to measure, and records the widths the
// drawing asked it to measure at.
struct FixedCalculator : ILMTopicSizeCalculator {
  TSXPoint<double> CalculatePositionSize(ILMBranchPos*) override { return size; }
  TSXPoint<double> CalculateTopicSize(const SXString&, CSXDStyle*, CLMTopicDrawing* d) override {
    if (lays && d) {
      // Parts laid away from where a drawing made empty has them: its zones must follow.
      CLMTopicDrawing::Layout laid;
      laid.textSize = {size.x - 30, size.y - 20};
      laid.box = SXRectD(4, 5, size.x - 4, size.y - 5);
      laid.symbolStripOffset = {6, 3};
      laid.textOffset = {9, 14};
      d->StoreLayout(laid);
    }
    return size;
  }
  bool MeasureText(SXStringView, double wrap, TSXPoint<double>& out) override {
    wraps.push_back(wrap);
    if (!measures) return false;
    out = {wrap / 2, 17};
    return true;
  }
  TSXPoint<double> size{120, 60};
  bool measures = true;  // false leaves the measuring to the drawing's own service
  bool lays = false;     // stores a layout in the drawing it sizes
  std::vector<double> wraps;
};

struct Resizes : CSXDDrawKernelEventListener {
  int OnEvent(Event& e) override {
    if (e.GetID() == kSXDEventResizeDrawing) {
      auto& r = static_cast<CSXDDrawKernelEventResizeDrawing&>(e);
      sizes.push_back({r.width, r.height});
    }
    return 0;
  }
  std::vector<SXPointD> sizes;
};

class Pictures : public ILMApplicationPictures {
 public:
  Pictures() {
    const int sizes[][2] = {{400, 100}, {100, 400}, {300, 300}, {150, 80}};
    for (int i = 0; i < 4; ++i) pictures[i].Create(sizes[i][0], sizes[i][1]);
  }
  ISXPicture* GetClipartImage(int32_t index) override {
    return index >= 0 && index < 4 ? &pictures[index] : nullptr;
  }
  ISXPicture* GetQuickSymbolImage(int32_t) override { return nullptr; }
  TKBMContext pictures[4];
};

TEST(CLMTopicDrawingLayout, PictureAreaFromThePicture) {
  TopicKernel k;
  Pictures app;
  ILMApplicationPictures* previous = LMSetApplicationPictures(&app);
  CLMTopicDrawing* t = k.NewTopic(0, 0, 50, 50);
  const struct {
    int32_t id;
    SXPointD area;
  } cases[] = {{0, {204, 54}}, {1, {54, 204}}, {2, {204, 204}},
               {3, {154, 84}}, {9, {0, 0}},    {-1, {0, 0}}};
  for (const auto& c : cases) {
    k.Step([&] { t->SetImageId(c.id); });
    EXPECT_EQ(t->GetPictureId(), c.id);
    EXPECT_EQ(t->GetPictureAreaSize(), c.area) << c.id;
  }
  LMSetApplicationPictures(previous);
}

TEST(CLMTopicDrawingLayout, MeasuringUsesTheRequestedWrapOnce) {
  TopicKernel k;
  FixedCalculator calc;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 50, 50);
  t->SetTopicData(&calc);
  // A manual resize asks for the measured width plus what the box gained.
  k.Step([&] {
    t->MutableTopicFields()->textSize = {100, 20};
    t->SetSize({80, 50});
  });
  EXPECT_EQ(t->TopicFields()->extras->requestedWrap, 130);
  k.Step([&] { t->SetText(SXString(u"abc")); });
  k.Step([&] { t->SetText(SXString(u"abcd")); });
  EXPECT_EQ(calc.wraps, (std::vector<double>{130, 227}));
  EXPECT_EQ(t->TopicFields()->textSize, (SXPointD{113.5, 17}));
  EXPECT_EQ(t->TopicFields()->extras->requestedWrap, -1.0);
  // A successful measurement leaves the text marked: the next one measures again.
  k.Step([&] { t->SetTextWidth(150); });
  EXPECT_EQ(calc.wraps.back(), 150);
  EXPECT_TRUE(t->GetChangeFlags() & CLMTopicDrawing::kTextChanged);
  // The mark stays after a successful measurement: every call measures again.
  k.Step([&] { t->SetText(SXString(u"x")); });
  const size_t asked = calc.wraps.size();
  SXPointD size = t->TopicFields()->textSize;
  t->MeasureText(size, -1);
  EXPECT_EQ(calc.wraps.size(), asked + 1);
  // Without the calculator's answer the draw manager's rich-text service measures.
  calc.measures = false;
  k.Step([&] { t->SetText(SXString(u"")); });
  EXPECT_EQ(calc.wraps.size(), asked + 2);
  EXPECT_NE(t->TopicFields()->textSize, (SXPointD{0, 0}));
  EXPECT_TRUE(t->IsLayoutNeeded());
}

TEST(CLMTopicDrawingLayout, RelayoutReportsRealSizeChangesOnly) {
  TopicKernel k;
  FixedCalculator calc;
  CLMTopicDrawing* t = k.NewTopic(0, 0, 50, 50);
  t->SetTopicData(&calc);
  Resizes resizes;
  k.dm->GetEventManager().AttachListener(&resizes);
  const struct {
    SXPointD computed;
    bool reported;
  } cases[] = {{{120, 60}, true}, {{120, 60}, false}, {{2, 50}, false}, {{3, 3}, true}};
  for (const auto& c : cases) {
    calc.size = c.computed;
    const size_t before = resizes.sizes.size();
    k.Step([&] { t->Relayout({0, 0}); });
    EXPECT_EQ(t->GetSize(), c.computed);
    EXPECT_EQ(resizes.sizes.size(), before + (c.reported ? 1 : 0))
        << c.computed.x << " x " << c.computed.y;
  }
  EXPECT_EQ(resizes.sizes.back(), (SXPointD{3, 3}));
  // A drag copy takes the size it is given and asks nobody.
  t->SetDragging(true);
  calc.size = {500, 500};
  k.Step([&] { t->Relayout({40, 30}); });
  EXPECT_EQ(t->GetSize(), (SXPointD{40, 30}));
  k.dm->GetEventManager().DetachListener(&resizes);
}

// A topic drawn for a page laid out before it is drawn is made at its place and laid size; it
// must come out as a drawing made empty, placed and laid out does: its handles, zones, line and
// picture, what it stores and the size it reports, also in the step that opens a document (its
// handles and text zone made at rest) and when the size it was made at is not what it lays. Its
// buttons, symbols and text zone, made before its layout moves the parts, stand where the layout
// puts them.
TEST(CLMTopicDrawingLayout, ATopicMadeAtItsPlaceStandsAsOneMadeEmptyAndLaidOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    SXPointD origin;
    SXPointD madeSize;
    SXPointD laid;
    bool opening;
    bool parts = false;
  } cases[] = {
      {"as laid", {130, -45.5}, {120, 60}, {120, 60}, false},
      {"as laid, opening", {130, -45.5}, {120, 60}, {120, 60}, true},
      {"at the origin, opening", {0, 0}, {87.25, 31}, {87.25, 31}, true},
      {"another size", {-300, 20}, {50, 50}, {120, 60}, true},
      {"too small to report", {10, 10}, {2, 40}, {2, 40}, true},
      {"no size", {10, 10}, {nan, 5}, {120, 60}, true},
      {"as laid, with buttons and symbols", {130, -45.5}, {120, 60}, {120, 60}, false, true},
      {"as laid, opening, with buttons and symbols", {5, 7}, {120, 60}, {120, 60}, true, true},
      {"another size, with buttons and symbols", {5, 7}, {50, 50}, {120, 60}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixedCalculator calc;
    calc.size = c.laid;
    calc.lays = c.parts;
    struct Made {
      TopicKernel k;
      Resizes resizes;
      CLMTopicDrawing* topic = nullptr;
    };
    const auto make = [&](Made& m, bool atPlace) {
      m.k.dm->GetEventManager().AttachListener(&m.resizes);
      m.k.Step([&] {
        if (c.opening) m.k.undo.MakeStepBaseline();
        {
          std::optional<CLMTopicDrawing::CMadeAt> at;
          if (atPlace) at.emplace(c.origin, c.madeSize);
          m.topic = SXDCast<CLMTopicDrawing>(m.k.dm->CreateDrawing(&CLMTopicDrawing::classID));
        }
        ASSERT_NE(m.topic, nullptr);
        m.topic->SetTopicData(&calc);
        // As the map view places it: only when it does not stand there.
        if (m.topic->GetOrigin() != c.origin) m.topic->SetTopicOrigin(c.origin);
        m.topic->SetText(u"Soil");
        if (c.parts) {
          m.topic->ShowTaskNoteButton(true);
          m.topic->ShowHyperlinkButton(true);
          m.topic->ShowExpandButton(true);
          m.topic->SetSymbolIds({3, 7});
        }
        m.topic->RefreshLayout();
      });
      m.k.dm->GetEventManager().DetachListener(&m.resizes);
    };
    Made empty;
    Made placed;
    make(empty, false);
    make(placed, true);
    ASSERT_TRUE(empty.topic && placed.topic);
    EXPECT_EQ(placed.topic->GetOrigin(), empty.topic->GetOrigin());
    EXPECT_EQ(placed.topic->GetSize(), empty.topic->GetSize());
    EXPECT_EQ(placed.resizes.sizes, empty.resizes.sizes);
    EXPECT_EQ(ideora::test::BytesDifference(ideora::test::StoreCompactKernel(*placed.k.kernel),
                                            ideora::test::StoreCompactKernel(*empty.k.kernel)),
              "");
    // Laid out again, it reports nothing more.
    placed.k.dm->GetEventManager().AttachListener(&placed.resizes);
    const size_t reported = placed.resizes.sizes.size();
    placed.k.Step([&] { placed.topic->RefreshLayout(); });
    placed.k.dm->GetEventManager().DetachListener(&placed.resizes);
    EXPECT_EQ(placed.resizes.sizes.size(), reported);
  }
}

// A maker that took a topic's size from the topic itself hears no report of it: made at that
// size, the drawing's first layout reports only a size it did not stand at, and it stores what
// one that reported stores. A size that changes later is reported as ever.
TEST(CLMTopicDrawingLayout, ATopicMadeAtAKnownSizeReportsOnlyASizeItDidNotStandAt) {
  const struct {
    const char* name;
    bool placed;
    SXPointD madeSize;
    size_t reportsKnown;
  } cases[] = {
      {"as laid", true, {120, 60}, 0},
      {"another size", true, {50, 50}, 1},
      {"made with no place", false, {0, 0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixedCalculator calc;
    struct Made {
      TopicKernel k;
      Resizes resizes;
      CLMTopicDrawing* topic = nullptr;
    };
    const auto make = [&](Made& m, bool known) {
      m.k.dm->GetEventManager().AttachListener(&m.resizes);
      m.k.Step([&] {
        m.k.undo.MakeStepBaseline();
        std::optional<CLMTopicDrawing::CMadeSizeKnown> sizeKnown;
        if (known) sizeKnown.emplace();
        {
          std::optional<CLMTopicDrawing::CMadeAt> at;
          if (c.placed) at.emplace(SXPointD{30, 40}, c.madeSize);
          m.topic = SXDCast<CLMTopicDrawing>(m.k.dm->CreateDrawing(&CLMTopicDrawing::classID));
        }
        ASSERT_NE(m.topic, nullptr);
        m.topic->SetTopicData(&calc);
        m.topic->SetText(u"Soil");
        m.topic->RefreshLayout();
      });
      m.k.dm->GetEventManager().DetachListener(&m.resizes);
    };
    Made reported;
    Made known;
    make(reported, false);
    make(known, true);
    ASSERT_TRUE(reported.topic && known.topic);
    EXPECT_EQ(reported.resizes.sizes.size(), 1u);
    EXPECT_EQ(known.resizes.sizes.size(), c.reportsKnown);
    EXPECT_EQ(known.topic->GetSize(), (SXPointD{120, 60}));
    EXPECT_EQ(ideora::test::BytesDifference(ideora::test::StoreCompactKernel(*known.k.kernel),
                                            ideora::test::StoreCompactKernel(*reported.k.kernel)),
              "");
    known.k.dm->GetEventManager().AttachListener(&known.resizes);
    calc.size = {130, 70};
    known.k.Step([&] {
      const CLMTopicDrawing::CMadeSizeKnown sizeKnown;
      known.topic->RefreshLayout();
    });
    known.k.dm->GetEventManager().DetachListener(&known.resizes);
    ASSERT_EQ(known.resizes.sizes.size(), c.reportsKnown + 1);
    EXPECT_EQ(known.resizes.sizes.back(), (SXPointD{130, 70}));
  }
}

TEST(CLMTopicDrawingLayout, APlaceToMakeAtIsTakenByOneTopicDrawing) {
  TopicKernel k;
  CLMTopicDrawing* first = nullptr;
  CLMTopicDrawing* second = nullptr;
  CLMTopicDrawing* plain = nullptr;
  k.Step([&] {
    plain = SXDCast<CLMTopicDrawing>(k.dm->CreateDrawing(&CLMTopicDrawing::classID));
    const CLMTopicDrawing::CMadeAt at({40, 70}, {100, 30});
    first = SXDCast<CLMTopicDrawing>(k.dm->CreateDrawing(&CLMTopicDrawing::classID));
    second = SXDCast<CLMTopicDrawing>(k.dm->CreateDrawing(&CLMTopicDrawing::classID));
  });
  ASSERT_TRUE(first && second && plain);
  EXPECT_EQ(first->GetOrigin(), (SXPointD{40, 70}));
  EXPECT_EQ(first->GetSize(), (SXPointD{100, 30}));
  // Its line and picture, made with it, are made as ever; so is the topic made after it.
  for (CLMTopicDrawing* t : {first, second, plain}) {
    EXPECT_EQ(t->GetPictureDrawing()->GetSize(), (SXPointD{0, 0}));
    EXPECT_EQ(t->GetPictureDrawing()->GetOrigin(), (SXPointD{0, 0}));
  }
  EXPECT_EQ(second->GetOrigin(), plain->GetOrigin());
  EXPECT_EQ(second->GetSize(), plain->GetSize());
  EXPECT_NE(plain->GetSize(), (SXPointD{100, 30}));
}

TEST(CLMTopicDrawingLayout, ALineMadeWithAListedTopicGoesStraightToTheList) {
  // However the topic is made, its line ends in the manager's list beside it, heard by no one
  // but hearing its topic, and the page stores the same bytes.
  struct Case {
    const char* name;
    bool scope;
    bool placed;
  };
  const Case cases[] = {
      {"made plain", false, false},
      {"made with no place", true, false},
      {"made at a place", true, true},
  };
  std::vector<uint8_t> plainBytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TopicKernel k;
    CLMTopicDrawing* parent = nullptr;
    CLMTopicDrawing* topic = nullptr;
    k.Step([&] {
      parent = SXDCast<CLMTopicDrawing>(k.dm->CreateDrawing(&CLMTopicDrawing::classID));
      std::optional<CLMTopicDrawing::CMadeAt> at;
      if (c.placed) {
        at.emplace(SXPointD{0, 0}, SXPointD{0, 0});
      } else if (c.scope) {
        at.emplace();
      }
      topic = SXDCast<CLMTopicDrawing>(k.dm->CreateDrawing(&CLMTopicDrawing::classID));
    });
    ASSERT_TRUE(parent && topic);
    auto* line = SXDCast<CLMTopicTail>(topic->GetOwnTail());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetParent(), static_cast<CSXDObject*>(k.dm));
    EXPECT_LT(k.dm->IndexOf(topic), k.dm->IndexOf(line));
    ASSERT_EQ(topic->GetCount(), 1);
    EXPECT_EQ(topic->GetAt(0), topic->GetPictureDrawing());
    EXPECT_FALSE(line->IsVisible());
    int hearsTopic = 0;
    for (CSXBroadcaster* b : line->AsListener()->GetBroadcasters())
      hearsTopic += b == static_cast<CSXBroadcaster*>(topic) ? 1 : 0;
    EXPECT_EQ(hearsTopic, 1);
    // Hung on a parent, it is shown and follows its topic's moves.
    k.Step([&] {
      parent->SetTopicOrigin({400, 300});
      parent->CSXDDrawing::SetSize({100, 40});
      topic->CSXDDrawing::SetSize({80, 30});
      topic->SetParentDrawing(parent);
      line->UpdateGeometry(false);
    });
    EXPECT_TRUE(line->IsVisible());
    const SXPointD before = line->GetChildAnchor();
    k.Step([&] { topic->SetTopicOrigin({topic->GetOrigin().x + 10, topic->GetOrigin().y}); });
    EXPECT_NE(line->GetChildAnchor(), before);
    const std::vector<uint8_t> bytes = ideora::test::StoreCompactKernel(*k.kernel);
    if (!c.scope) {
      plainBytes = bytes;
    } else if (!c.placed) {
      EXPECT_EQ(ideora::test::BytesDifference(bytes, plainBytes), "");
    }
  }
}

TEST(CLMTopicDrawingLayout, ThePictureDrawingFollowsTheTopic) {
  TopicKernel k;
  Pictures app;
  ILMApplicationPictures* previous = LMSetApplicationPictures(&app);
  CLMTopicDrawing* t = k.NewTopic(100, 100, 300, 100);
  auto* picture = SXDCast<CLMTopicImageDrawing>(t->GetPictureDrawing());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetParent(), t);
  EXPECT_EQ(picture->GetSize(), (SXPointD{0, 0}));
  k.Step([&] {
    CLMTopicDrawingProp* f = t->MutableTopicFields();
    f->box = SXRectD(20, 20, 280, 80);
    f->pictureOffset = {5, 6};
    t->SetImageId(3);
    t->UpdatePicture();
  });
  EXPECT_EQ(picture->GetPictureId(), 3);
  EXPECT_EQ(picture->GetSize(), (SXPointD{154, 84}));
  EXPECT_EQ(picture->GetOrigin(), (SXPointD{25, 26}));
  k.Step([&] {
    t->SetImageId(-1);
    t->UpdatePicture();
  });
  EXPECT_EQ(picture->GetPictureId(), -1);
  EXPECT_EQ(picture->GetSize(), (SXPointD{0, 0}));
  // The picture's own resize lands in the topic's picture area.
  k.Step([&] {
    t->SetImageId(3);
    t->UpdatePicture();
    picture->SetSize({100, 50});
  });
  EXPECT_EQ(t->GetPictureAreaSize(), (SXPointD{100, 50}));
  // Selecting the topic clears the picture's selection.
  t->SetPictureSelected(true);
  t->Select();
  EXPECT_FALSE(t->IsPictureSelected());
  LMSetApplicationPictures(previous);
}

// A bare picture of a page built in one go, whose moves go unheard, is laid where its topic puts
// it at rest: it reads, rests and stores as one moved awake first, in the step that opens a
// document (where it rests) and in a later one (where it stays awake).
TEST(CLMTopicDrawingLayout, ABarePictureLaidUnheardStandsAsOneLaidAwake) {
  for (const bool opening : {true, false}) {
    SCOPED_TRACE(opening ? "opening" : "a later step");
    struct Laid {
      TopicKernel k;
      CLMTopicDrawing* topic = nullptr;
      CLMTopicImageDrawing* picture = nullptr;
    };
    const auto lay = [&](Laid& m, bool unheard) {
      m.k.Step([&] {
        if (opening) m.k.undo.MakeStepBaseline();
        m.topic = SXDCast<CLMTopicDrawing>(m.k.dm->CreateDrawing(&CLMTopicDrawing::classID));
        ASSERT_NE(m.topic, nullptr);
        m.picture = SXDCast<CLMTopicImageDrawing>(m.topic->GetPictureDrawing());
        CLMTopicDrawingProp* f = m.topic->MutableTopicFields();
        f->box = SXRectD(20, 20, 280, 80);
        f->pictureOffset = {5, 6};
        std::optional<CSXDUnheardMoves> scope;
        if (unheard)
          scope.emplace(std::initializer_list<SXDClassID>{&CLMTopicImageDrawing::classID});
        m.topic->UpdatePicture();
      });
    };
    Laid awake;
    Laid unheard;
    lay(awake, false);
    lay(unheard, true);
    ASSERT_TRUE(awake.picture && unheard.picture);
    EXPECT_EQ(unheard.picture->GetOrigin(), (SXPointD{25, 26}));
    EXPECT_EQ(awake.picture->GetOrigin(), (SXPointD{25, 26}));
    EXPECT_EQ(unheard.picture->IsResting(), opening);
    EXPECT_EQ(awake.picture->IsResting(), opening);
    EXPECT_EQ(ideora::test::BytesDifference(ideora::test::StoreCompactKernel(*unheard.k.kernel),
                                            ideora::test::StoreCompactKernel(*awake.k.kernel)),
              "");
    // Woken, it stands there with its handles where its empty size lays them.
    unheard.picture->WakeFromRest();
    awake.picture->WakeFromRest();
    EXPECT_EQ(unheard.picture->GetOrigin(), (SXPointD{25, 26}));
    CSXDActiveZone* corner = unheard.picture->FindZoneByClass(&CSXDLTActiveZone::classID);
    CSXDActiveZone* awakeCorner = awake.picture->FindZoneByClass(&CSXDLTActiveZone::classID);
    ASSERT_TRUE(corner && awakeCorner);
    EXPECT_EQ(corner->GetPosition(), awakeCorner->GetPosition());
  }
}

TEST(CLMTopicDrawingLayout, InvalidAreaCoversButtonsAndCalloutParents) {
  TopicKernel k;
  CLMTopicDrawing* parent = k.NewTopic(500, 500, 100, 40);
  CLMTopicDrawing* t = k.NewTopic(100, 100, 100, 40);
  EXPECT_EQ(t->GrowInvalidArea({100, 100, 200, 140}), (SXRectD{84, 85, 216, 148}));
  k.Link(parent, t);
  k.SetLong(t, 285, 12);
  EXPECT_EQ(t->GrowInvalidArea({100, 100, 200, 140}), (SXRectD{84, 85, 600, 540}));
  k.SetLong(t, 285, 8);
  EXPECT_EQ(t->GrowInvalidArea({100, 100, 200, 140}), (SXRectD{84, 85, 216, 148}));
}

}  // namespace
