#include <gtest/gtest.h>

#include "drawing/states/CSXDDrawKernelEvents.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace {

using ideora::test::TopicKernel;

// A calculator that answers a fixed size and can refuse to measure, and records the widths the
// drawing asked it to measure at.
struct FixedCalculator : ILMTopicSizeCalculator {
  TSXPoint<double> CalculatePositionSize(ILMBranchPos*) override { return size; }
  TSXPoint<double> CalculateTopicSize(const SXString&, CSXDStyle*, CLMTopicDrawing*) override {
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
