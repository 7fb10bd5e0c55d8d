// The picture of a topic: its record, the size report to the controller (code 11), resizing by
// edges, hit testing through the topic's selection, cloning and painting.
#include "mapdrawing/picture/CLMTopicImageDrawing.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

// A topic's picture is made empty, its handles laid for no size from the start: awake in a step,
// and at rest in the step that opens a document. Resized and emptied again, it stores as made.
TEST(NewTopicPicture, IsMadeEmptyWithItsHandlesLaidForNoSize) {
  for (const bool opening : {false, true}) {
    SCOPED_TRACE(opening ? "made by the open step" : "made by a step");
    MapKernelFixture f;
    f.context().BeginChange();
    if (opening) f.undo().MakeStepBaseline();
    auto* picture =
        SXDCast<CLMTopicImageDrawing>(f.dm->CreateDrawing(&CLMTopicImageDrawing::classID));
    f.context().EndChange();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetSize(), (SXPointD{0, 0}));
    EXPECT_EQ(picture->GetZoneCount(), 8);
    const std::vector<uint8_t> made = ideora::test::StoreKernel(*f.kernel);
    for (const SXPointD size : {SXPointD{2, 2}, SXPointD{0, 0}})
      f.Step([&] { picture->CSXDDrawing::SetSize(size); });
    EXPECT_EQ(ideora::test::StoreKernel(*f.kernel), made);
    // The top-left handle of an empty picture: a corner of the least handle size around it.
    CSXDActiveZone* corner = picture->FindZoneByClass(&CSXDLTActiveZone::classID);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetOrigin(), (SXPointD{-4, -4}));
    EXPECT_EQ(corner->GetSize(), (SXPointD{5, 5}));
  }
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

// ---- pictures at rest after an open

// Three topics with a picture each as a map holds them: two without a picture (one of them
// hidden, which keeps it awake), one showing a picture.
std::vector<uint8_t> PicturePageBytes() {
  MapKernelFixture page;
  for (int i = 0; i < 3; ++i) {
    StandInTopic* topic = page.Topic(100.0 * i, 50, 80, 40);
    page.Step([&] {
      auto* picture =
          SXDCast<CLMTopicImageDrawing>(page.dm->CreateDrawing(&CLMTopicImageDrawing::classID));
      topic->Add(picture);
      picture->SetOrigin({4.0 + i, 6.0});
      picture->CSXDDrawing::SetSize({0.0, 0.0});
      if (i == 1) picture->Hide();
      if (i == 2) {
        picture->SetPictureId(10001);
        picture->SetSize({30, 20});
      }
    });
  }
  // As a page stores once it was read back: the page that made them stores more.
  MapKernelFixture read;
  if (!ideora::test::LoadKernel(*read.kernel, ideora::test::StoreKernel(*page.kernel))) return {};
  return ideora::test::StoreKernel(*read.kernel);
}

// A page opened from the bytes as a document opens it: the open starts the history.
struct OpenedPage : MapKernelFixture {
  explicit OpenedPage(const std::vector<uint8_t>& bytes, bool baseline = true) {
    Step([&] {
      if (baseline) undo().MakeStepBaseline();
      opened = ideora::test::LoadKernel(*kernel, bytes);
    });
  }
  CSXDDrawing* Topic(int32_t i) { return dm->GetAt(i); }
  CLMTopicImageDrawing* Picture(int32_t i) {
    return SXDCast<CLMTopicImageDrawing>(Topic(i)->FindChild(&CLMTopicImageDrawing::classID));
  }
  std::vector<bool> Resting() {
    std::vector<bool> resting;
    for (int32_t i = 0; Topic(i); ++i) resting.push_back(Picture(i)->IsResting());
    return resting;
  }
  void WakeAll() {
    for (int32_t i = 0; Topic(i); ++i) Picture(i)->WakeFromRest();
  }
  std::vector<uint8_t> Bytes() { return ideora::test::StoreKernel(*kernel); }
  bool opened = false;
};

TEST(PicturesAtRest, AnOpenRestsEmptyPicturesWhichReadAndStoreAsBefore) {
  const std::vector<uint8_t> bytes = PicturePageBytes();
  OpenedPage page(bytes);
  ASSERT_TRUE(page.opened);
  const std::vector<bool> onlyTheUntouchedEmptyOne{true, false, false};
  EXPECT_EQ(page.Resting(), onlyTheUntouchedEmptyOne);
  CLMTopicImageDrawing* picture = page.Picture(0);
  StandInTopic* topic = SXDCast<StandInTopic>(page.Topic(0));

  // What the page asks of its pictures as it paints, hit-tests and stores them.
  EXPECT_EQ(picture->GetParent(), topic);
  EXPECT_EQ(picture->GetOwnerTopic(), topic);
  EXPECT_EQ(picture->GetOrigin(), (SXPointD{4, 6}));
  EXPECT_EQ(picture->GetSize(), (SXPointD{0, 0}));
  EXPECT_EQ(picture->GetBounds(), (SXRectD{4, 56, 4, 56}));
  EXPECT_EQ(picture->GetPictureId(), CLMTopicImageDrawing::kNoPicture);
  EXPECT_TRUE(picture->IsVisible());
  EXPECT_TRUE(picture->IsActive());
  EXPECT_EQ(picture->GetChildCount(), 0);
  EXPECT_FALSE(picture->IsSelected());
  EXPECT_EQ(picture->HitTest({4, 56}), nullptr);
  picture->InvalidateAll();
  PictureRecordingGraphics g;
  topic->Paint(g, nullptr);
  EXPECT_EQ(page.Bytes(), bytes);
  EXPECT_EQ(page.Resting(), onlyTheUntouchedEmptyOne);

  // Read in full it stands as loaded, without a step; storing puts it to rest again.
  EXPECT_EQ(picture->GetParentId(), topic->GetId());
  EXPECT_FALSE(picture->IsResting());
  EXPECT_EQ(picture->GetZoneCount(), 8);
  EXPECT_FALSE(page.undo().CanUndo());
  EXPECT_EQ(page.Bytes(), bytes);

  // A load that can be undone rests nothing.
  OpenedPage undoable(bytes, false);
  ASSERT_TRUE(undoable.opened);
  EXPECT_EQ(undoable.Resting(), (std::vector<bool>{false, false, false}));
}

// The pictures rest as the load ends, inside the open step: the rest of the open reuses what
// their snapshots held. An open cancelled after that (a later part of the file is bad) still
// takes every picture it read away.
TEST(PicturesAtRest, RestAsTheLoadEndsAndGoWithACancelledOpen) {
  const std::vector<uint8_t> bytes = PicturePageBytes();
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "ended");
    MapKernelFixture page;
    auto resting = [&] {
      std::vector<bool> out;
      for (int32_t i = 0; CSXDDrawing* topic = page.dm->GetAt(i); ++i) {
        out.push_back(topic->FindChild(&CLMTopicImageDrawing::classID)->IsResting());
      }
      return out;
    };
    page.context().BeginChange();
    page.undo().MakeStepBaseline();
    ASSERT_TRUE(ideora::test::LoadKernel(*page.kernel, bytes));
    EXPECT_EQ(resting(), (std::vector<bool>{true, false, false}));
    int pictures = 0;
    auto countPictures = [&] {
      pictures = 0;
      page.objects().ForEachObject([&](CSXObjectT<SXDClassID>* o) {
        if (o->IsAlive() && SXDCast<CLMTopicImageDrawing>(o)) ++pictures;
      });
      return pictures;
    };
    EXPECT_EQ(countPictures(), 3);
    if (cancel) {
      page.context().CancelChange();
      EXPECT_EQ(page.dm->GetCount(), 0);
      EXPECT_EQ(countPictures(), 0);
      continue;
    }
    page.context().EndChange();
    EXPECT_EQ(resting(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(page.undo().CanUndo());
    EXPECT_EQ(ideora::test::StoreKernel(*page.kernel), bytes);
  }
}

// What a user step does to the pictures of an opened page; run alike on a page whose pictures
// rest and on one whose pictures were all woken first.
struct SPictureAction {
  const char* name;
  std::function<void(OpenedPage&)> step;
};

const SPictureAction kPictureActions[] = {
    {"show a picture", [](OpenedPage& p) { p.Picture(0)->SetPictureId(10002); }},
    {"resize the picture",
     [](OpenedPage& p) {
       p.Picture(0)->SetSize({25, 15});
     }},
    {"move the picture",
     [](OpenedPage& p) {
       p.Picture(0)->SetOrigin({9, 9});
     }},
    {"move the topic",
     [](OpenedPage& p) {
       p.Topic(0)->SetOrigin({33, 44});
     }},
    {"hide the picture", [](OpenedPage& p) { p.Picture(0)->Hide(); }},
    {"hide its handles", [](OpenedPage& p) { p.Picture(0)->HideHandles(); }},
    {"drag a handle",
     [](OpenedPage& p) {
       p.Picture(0)->FindZoneByClass(&CSXDLTActiveZone::classID)->Move({2, 2});
     }},
    {"delete the topic", [](OpenedPage& p) { p.Topic(0)->Delete(); }},
    {"delete the picture", [](OpenedPage& p) { p.Picture(0)->Delete(); }},
    {"copy a picture over it", [](OpenedPage& p) { p.Picture(0)->CopyFrom(*p.Picture(2)); }},
    {"copy it over another picture", [](OpenedPage& p) { p.Picture(2)->CopyFrom(*p.Picture(0)); }},
    {"clone it", [](OpenedPage& p) { p.Picture(0)->Clone(); }},
};

TEST(PicturesAtRest, StepsUndoAndRedoStoreAsWithPicturesAwake) {
  const std::vector<uint8_t> bytes = PicturePageBytes();
  for (const SPictureAction& action : kPictureActions) {
    SCOPED_TRACE(action.name);
    OpenedPage resting(bytes);
    OpenedPage awake(bytes);
    awake.WakeAll();
    ASSERT_TRUE(resting.Picture(0)->IsResting());
    resting.Step([&] { action.step(resting); });
    awake.Step([&] { action.step(awake); });
    EXPECT_EQ(resting.Bytes(), awake.Bytes());
    ASSERT_TRUE(resting.undo().CanUndo());
    EXPECT_EQ(resting.undo().GetUndoCount(), awake.undo().GetUndoCount());
    resting.undo().Undo();
    awake.undo().Undo();
    EXPECT_EQ(resting.Bytes(), bytes);
    EXPECT_EQ(awake.Bytes(), bytes);
    resting.undo().Redo();
    awake.undo().Redo();
    EXPECT_EQ(resting.Bytes(), awake.Bytes());
    resting.undo().Undo();
    EXPECT_EQ(resting.Bytes(), bytes);
  }
}

TEST(PicturesAtRest, CopyAndPasteOfATopicWithARestingPicture) {
  const std::vector<uint8_t> bytes = PicturePageBytes();
  OpenedPage resting(bytes);
  OpenedPage awake(bytes);
  awake.WakeAll();
  auto copy = [](OpenedPage& p) {
    std::vector<int32_t> ids{p.Topic(0)->GetId(), p.Picture(0)->GetId()};
    p.Topic(0)->CollectZoneIds(ids, p.objects());
    p.Picture(0)->CollectZoneIds(ids, p.objects());
    return ideora::test::StoreBytes([&](CSXArch& ar) { p.objects().WriteObjectSet(ar, ids); });
  };
  const std::vector<uint8_t> copied = copy(resting);
  EXPECT_EQ(copied, copy(awake));
  EXPECT_EQ(resting.Bytes(), bytes);

  // Pasted into the page it came from: a topic with an empty picture and its eight handles,
  // which undo takes away again.
  const std::vector<uint8_t> before = resting.Bytes();
  SXParameterMap idMap;
  bool pasted = false;
  resting.Step([&] {
    pasted = ideora::test::LoadBytes(
        copied, [&](CSXArch& ar) { return resting.objects().ReadObjectSet(ar, {}, idMap); });
  });
  ASSERT_TRUE(pasted);
  CLMTopicImageDrawing* pastedPicture = nullptr;
  for (const auto& [stored, id] : idMap) {
    auto* found = SXDCast<CLMTopicImageDrawing>(resting.objects().FindObject(id));
    if (found && found != resting.Picture(0)) pastedPicture = found;
  }
  ASSERT_NE(pastedPicture, nullptr);
  EXPECT_EQ(pastedPicture->GetPictureId(), CLMTopicImageDrawing::kNoPicture);
  EXPECT_EQ(pastedPicture->GetOrigin(), (SXPointD{4, 6}));
  EXPECT_EQ(pastedPicture->GetZoneCount(), 8);
  ASSERT_NE(pastedPicture->GetParent(), nullptr);
  EXPECT_NE(pastedPicture->GetParent(), resting.Topic(0));
  resting.undo().Undo();
  EXPECT_EQ(resting.Bytes(), before);
}

}  // namespace
