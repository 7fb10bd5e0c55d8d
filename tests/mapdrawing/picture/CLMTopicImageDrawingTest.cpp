// The picture of a topic: its record, the size report to the controller (code 11), resizing by
// edges, hit testing through the topic's selection, cloning and painting.
#include "mapdrawing/picture/CLMTopicImageDrawing.h"

#include <gtest/gtest.h>

#include "drawing/zones/CSXDActiveZone.h"
#include "framework/values/CSXImageStore.h"
#include "tests/mapdrawing/MapDrawingTestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace {

using ideora::test::MapKernelFixture;
using ideora::test::ModelSnapshot;
using ideora::test::PictureRecordingGraphics;
using ideora::test::StandInTopic;

class TopicPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    topic = f.Topic(100, 50, 200, 120);
    f.Step([&] {
      picture = SXDCast<CLMTopicImageDrawing>(f.dm->CreateDrawing(&CLMTopicImageDrawing::classID));
      topic->Add(picture);
      picture->SetOrigin({20, 10});
      picture->SetSize({80, 40});
    });
    f.recorder.events.clear();
  }
  std::vector<CSXDDrawKernelEventTopicUdpateImage*> SizeEvents() {
    return f.recorder.Of<CSXDDrawKernelEventTopicUdpateImage>();
  }

  MapKernelFixture f;
  StandInTopic* topic = nullptr;
  CLMTopicImageDrawing* picture = nullptr;
};

TEST_F(TopicPicture, CreatedByClassWithAllHandlesAndNoPicture) {
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetPictureId(), -1);
  EXPECT_EQ(picture->GetZoneCount(), 8);
  for (int32_t i = 0; i < picture->GetZoneCount(); ++i) {
    EXPECT_NE(SXDHandleBit(picture->GetZone(i)->GetClassID()), 0);
    EXPECT_TRUE(picture->GetZone(i)->IsActive());
  }
  EXPECT_EQ(picture->GetOwnerTopic(), topic);
  // Its place is in the topic's coordinates: it moves with the topic.
  f.Step([&] { topic->SetOrigin({300, 60}); });
  EXPECT_EQ(picture->GetOrigin(), (SXPointD{20, 10}));
  EXPECT_EQ(picture->GetBounds(), (SXRectD{320, 70, 400, 110}));
}

TEST_F(TopicPicture, SizeChangesAreReportedWithTheTopic) {
  f.Step([&] { picture->SetSize({60, 30}); });
  auto events = SizeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->GetID(), 11);
  EXPECT_EQ(events[0]->topic, static_cast<ISXDDrawing*>(topic));
  EXPECT_DOUBLE_EQ(events[0]->x, 60);
  EXPECT_DOUBLE_EQ(events[0]->y, 30);
  EXPECT_EQ(topic->pictureArea, (SXPointD{60, 30}));

  // The same size again is reported again; (0, 0) never.
  f.Step([&] { picture->SetSize({60, 30}); });
  f.Step([&] { picture->SetSize({0, 0}); });
  EXPECT_EQ(SizeEvents().size(), 2u);
  EXPECT_EQ(picture->GetSize(), (SXPointD{60, 30}));

  // During a drag of the picture nothing is reported; without a topic neither.
  picture->SetDragging(true);
  f.Step([&] { picture->SetSize({70, 30}); });
  picture->SetDragging(false);
  EXPECT_EQ(SizeEvents().size(), 2u);
  EXPECT_EQ(picture->GetSize(), (SXPointD{70, 30}));
  auto* loose = f.Create<CLMTopicImageDrawing>();
  f.Step([&] { loose->SetSize({10, 10}); });
  EXPECT_EQ(SizeEvents().size(), 2u);
}

TEST_F(TopicPicture, EdgeResizes) {
  struct Case {
    const char* name;
    bool dragging;
    void (CLMTopicImageDrawing::*edge)(double, bool);
    double d;
    bool keep;
    SXPointD origin;
    SXPointD size;
  } cases[] = {
      // Outside a drag only the size changes.
      {"left", false, &CLMTopicImageDrawing::ResizeLeft, 10, false, {20, 10}, {70, 40}},
      {"top", false, &CLMTopicImageDrawing::ResizeTop, 5, false, {20, 10}, {80, 35}},
      // During a drag the dragged edge carries the origin.
      {"left dragged", true, &CLMTopicImageDrawing::ResizeLeft, 10, false, {30, 10}, {70, 40}},
      {"top dragged", true, &CLMTopicImageDrawing::ResizeTop, 5, false, {20, 15}, {80, 35}},
      {"right", false, &CLMTopicImageDrawing::ResizeRight, 20, false, {20, 10}, {100, 40}},
      {"bottom", false, &CLMTopicImageDrawing::ResizeBottom, -10, false, {20, 10}, {80, 30}},
      // Keeping proportions from the right grows the height around its centre.
      {"right kept", true, &CLMTopicImageDrawing::ResizeRight, 20, true, {20, 5}, {100, 50}},
      {"bottom kept", true, &CLMTopicImageDrawing::ResizeBottom, 8, true, {12, 10}, {96, 48}},
      // The left edge stops at the minimum width.
      {"left past minimum", true, &CLMTopicImageDrawing::ResizeLeft, 500, false, {98, 10}, {2, 40}},
      {"right past minimum",
       false,
       &CLMTopicImageDrawing::ResizeRight,
       -500,
       false,
       {20, 10},
       {2, 40}},
      {"nothing", true, &CLMTopicImageDrawing::ResizeLeft, 0, false, {20, 10}, {80, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Step([&] {
      picture->SetOrigin({20, 10});
      picture->SetSize({80, 40});
    });
    picture->SetDragging(c.dragging);
    f.Step([&] { (picture->*c.edge)(c.d, c.keep); });
    picture->SetDragging(false);
    EXPECT_NEAR(picture->GetOrigin().x, c.origin.x, 1e-9);
    EXPECT_NEAR(picture->GetOrigin().y, c.origin.y, 1e-9);
    EXPECT_NEAR(picture->GetSize().x, c.size.x, 1e-9);
    EXPECT_NEAR(picture->GetSize().y, c.size.y, 1e-9);
  }
}

TEST_F(TopicPicture, HitOnlyWhileTheTopicIsSelected) {
  const SXPointD inside{130, 70};
  EXPECT_EQ(picture->HitTest(inside), nullptr);
  EXPECT_FALSE(picture->IsSelected());
  f.Step([&] { f.dm->Select(topic); });
  EXPECT_TRUE(picture->IsSelected());
  EXPECT_EQ(picture->HitTest(inside), picture);
  EXPECT_EQ(picture->HitTest({90, 70}), nullptr);
  // Until the picture itself was clicked its handles are not hit: only its box.
  const SXPointD leftHandle{118, 70};
  EXPECT_EQ(picture->HitTest(leftHandle), nullptr);
  picture->SetActive(true);
  EXPECT_TRUE(topic->pictureSelected);
  CSXDActiveZone* hit = picture->HitTest(leftHandle);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetClassID(), &CSXDHLActiveZone::classID);
  // A picture without area is never hit.
  f.Step([&] { picture->SetSize({0, 40}); });
  EXPECT_EQ(picture->HitTest(inside), nullptr);
}

TEST_F(TopicPicture, InvalidatingAShownPictureRefreshesTheTopicsPictureSelection) {
  picture->InvalidateAll();
  EXPECT_EQ(topic->selectionUpdates, 0);
  f.Step([&] { picture->SetPictureId(10000); });
  topic->pictureSelected = true;
  picture->InvalidateAll();
  EXPECT_GE(topic->selectionUpdates, 1);
  EXPECT_FALSE(topic->pictureSelected);
}

TEST_F(TopicPicture, RecordRoundTripAndUndo) {
  const ModelSnapshot before = ModelSnapshot::Take(f.objects());
  f.Step([&] { picture->SetPictureId(10003); });
  EXPECT_EQ(picture->GetPictureId(), 10003);
  f.undo().Undo();
  EXPECT_EQ(picture->GetPictureId(), -1);
  EXPECT_TRUE(before.Equals(ModelSnapshot::Take(f.objects())));
  f.undo().Redo();
  EXPECT_EQ(picture->GetPictureId(), 10003);

  const std::vector<uint8_t> bytes = ideora::test::StoreKernel(*f.kernel);
  MapKernelFixture g;
  ASSERT_TRUE(ideora::test::LoadKernel(*g.kernel, bytes));
  ASSERT_EQ(g.dm->GetCount(), 1);
  auto* loadedTopic = SXDCast<StandInTopic>(g.dm->GetAt(0));
  ASSERT_NE(loadedTopic, nullptr);
  auto* loaded = SXDCast<CLMTopicImageDrawing>(loadedTopic->GetChild(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetPictureId(), 10003);
  EXPECT_EQ(loaded->GetSize(), (SXPointD{80, 40}));
  EXPECT_EQ(loaded->GetOrigin(), (SXPointD{20, 10}));
  // The handles come from the file, not made again.
  EXPECT_EQ(loaded->GetZoneCount(), 8);
  EXPECT_EQ(loaded->GetOwnerTopic(), loadedTopic);
  const std::vector<uint8_t> again = ideora::test::StoreKernel(*g.kernel);
  EXPECT_EQ(again.size(), bytes.size());
  MapKernelFixture g2;
  ASSERT_TRUE(ideora::test::LoadKernel(*g2.kernel, again));
  EXPECT_EQ(ideora::test::StoreKernel(*g2.kernel), again);

  // A record cut short is refused.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
  MapKernelFixture h;
  EXPECT_FALSE(ideora::test::LoadKernel(*h.kernel, cut));
}

TEST_F(TopicPicture, CloneKeepsThePictureAndWhereItsTopicWas) {
  f.Step([&] { picture->SetPictureId(7); });
  CLMTopicImageDrawing* copy = nullptr;
  f.Step([&] { copy = SXDCast<CLMTopicImageDrawing>(picture->Clone()); });
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, picture);
  EXPECT_EQ(copy->GetPictureId(), 7);
  EXPECT_EQ(copy->GetSize(), picture->GetSize());
  EXPECT_EQ(copy->GetOrigin(), picture->GetOrigin());
  EXPECT_EQ(copy->GetCopyOrigin(), topic->GetOrigin());
  EXPECT_EQ(copy->GetOwnerTopic(), nullptr);
  EXPECT_EQ(copy->GetZoneCount(), 8);
}

TEST_F(TopicPicture, PaintsThePictureInsetAndTheFrameWhenPictureSelected) {
  CSXImageStore store(false, 10000);
  TKBMContext image;
  ASSERT_TRUE(image.Create(8, 8));
  const int32_t id = store.GetOrAddId(&image);
  f.dm->SetPictureSources(nullptr, nullptr, &store);
  f.Step([&] { picture->SetPictureId(id); });

  PictureRecordingGraphics g;
  picture->DrawContent(g);
  ASSERT_EQ(g.Named("DrawImage").size(), 1u);
  EXPECT_EQ(g.Named("DrawImage")[0].args, (std::vector<double>{2, 2, 76, 36}));
  EXPECT_EQ(g.images[0], &image);
  EXPECT_TRUE(f.host.frames.empty());

  f.Step([&] { f.dm->Select(topic); });
  topic->pictureSelected = true;
  PictureRecordingGraphics g2;
  picture->DrawContent(g2);
  ASSERT_EQ(f.host.frames.size(), 1u);
  const auto& frame = f.host.frames[0];
  EXPECT_EQ(frame.rect, (SXRectD{0, 0, 80, 40}));
  EXPECT_EQ(frame.pen.color, TK_COLOR::FromARGB(0, 170, 255, 170, TKColorRGB));
  EXPECT_EQ(frame.brush.foreground, TK_COLOR::FromARGB(0, 255, 255, 255));

  // No frame while the topic is dragged; an unknown picture paints no picture.
  f.host.frames.clear();
  topic->SetDragging(true);
  f.Step([&] { picture->SetPictureId(10999); });
  PictureRecordingGraphics g3;
  picture->DrawContent(g3);
  topic->SetDragging(false);
  EXPECT_TRUE(g3.Named("DrawImage").empty());
  EXPECT_TRUE(f.host.frames.empty());

  // A clone being dragged paints where its topic was.
  f.Step([&] { picture->SetPictureId(id); });
  CLMTopicImageDrawing* copy = nullptr;
  f.Step([&] { copy = SXDCast<CLMTopicImageDrawing>(picture->Clone()); });
  PictureRecordingGraphics g4;
  copy->DrawContent(g4);
  EXPECT_TRUE(g4.Named("DrawImage").empty());
  copy->SetDragging(true);
  copy->DrawContent(g4);
  ASSERT_EQ(g4.Named("DrawImage").size(), 1u);
  EXPECT_EQ(g4.Named("DrawImage")[0].args, (std::vector<double>{102, 52, 76, 36}));
  f.dm->SetPictureSources(nullptr, nullptr, nullptr);
}

}  // namespace
