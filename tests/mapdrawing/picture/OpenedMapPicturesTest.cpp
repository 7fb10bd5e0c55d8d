// The empty pictures of a map opened as a document, on real topics: what the view asks of them
// as it paints, hit-tests and follows the mouse leaves them at rest with the answers of pictures
// made, and the opened map stores, steps and undoes as the same bytes loaded plainly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drawing/zones/CSXDActiveZone.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace {

using ideora::test::BytesDifference;
using ideora::test::DescribeZone;
using ideora::test::StoreCompactKernel;
using ideora::test::StoreReadBack;
using ideora::test::TopicKernel;

// A root with two linked topics; only the last one's picture shows a picture.
std::vector<uint8_t> MapBytes() {
  TopicKernel k;
  CLMTopicDrawing* root = k.NewTopic(0, 0, 140, 60);
  CLMTopicDrawing* a = k.NewTopic(300, 0, 120, 50);
  CLMTopicDrawing* b = k.NewTopic(300, 120, 100, 40);
  k.Link(root, a);
  k.Link(root, b);
  k.Step([&] {
    auto* picture = SXDCast<CLMTopicImageDrawing>(b->GetPictureDrawing());
    picture->SetOrigin({6, 8});
    picture->SetPictureId(10001);
    picture->SetSize({30, 20});
  });
  return StoreReadBack(*k.kernel);
}

// The bytes loaded into a new page, as a document opens it (the load starts the history) or
// plainly (the load is a step of its own).
struct LoadedMap : TopicKernel {
  LoadedMap(const std::vector<uint8_t>& bytes, bool opened) {
    Step([&] {
      if (opened) undo.MakeStepBaseline();
      loaded = SXLoadFromBytes(
          bytes, [&](CSXArch& ar) { return kernel->GetObjectManager()->Serialize(ar); });
    });
  }
  std::vector<CLMTopicDrawing*> Topics() {
    std::vector<CLMTopicDrawing*> topics;
    kernel->GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
      if (auto* t = SXDCast<CLMTopicDrawing>(o); t && t->IsAlive()) topics.push_back(t);
    });
    return topics;
  }
  CLMTopicDrawing* Topic(size_t i) { return Topics().at(i); }
  CLMTopicImageDrawing* Picture(size_t i) {
    return SXDCast<CLMTopicImageDrawing>(Topic(i)->GetPictureDrawing());
  }
  std::vector<bool> Resting() {
    std::vector<bool> resting;
    for (CLMTopicDrawing* t : Topics()) {
      resting.push_back(SXDCast<CLMTopicImageDrawing>(t->GetPictureDrawing())->IsResting());
    }
    return resting;
  }
  std::vector<uint8_t> Bytes() { return StoreCompactKernel(*kernel); }
  bool loaded = false;
};

// Points over every topic and where its picture stands, its corners included.
std::vector<SXPointD> PointsOf(LoadedMap& m) {
  std::vector<SXPointD> points;
  for (CLMTopicDrawing* t : m.Topics()) {
    for (const SXRectD& r : {t->GetBounds(), t->GetPictureDrawing()->GetBounds()}) {
      points.push_back({r.left, r.top});
      points.push_back({r.right, r.bottom});
      points.push_back({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
  }
  return points;
}

// What the view asks of a page, as text: the answers of a page at rest must read the same.
struct SViewQuery {
  const char* name;
  std::function<std::string(LoadedMap&)> ask;
  // Which empty pictures rest after: a band over a picture lists its handles, made for it.
  std::vector<bool> resting{true, true, false};
};

const SViewQuery kViewQueries[] = {
    {"paint to a bitmap",
     [](LoadedMap& m) {
       TKBMContext bitmap;
       bitmap.Create(460, 200);
       m.dm->DrawToBitmap(bitmap, SXRectD(), false, nullptr, nullptr, nullptr, 0);
       const uint8_t* p = bitmap.GetPixels();
       return std::string(p, p + size_t{460} * 200 * 4);
     }},
    {"hit-test every topic and picture",
     [](LoadedMap& m) {
       std::string out;
       for (const SXPointD& p : PointsOf(m)) out += DescribeZone(m.dm->HitTest(p)) + ";";
       return out;
     }},
    {"hit-test the pictures of a selected topic",
     [](LoadedMap& m) {
       std::string out;
       for (size_t i = 0; i < m.Topics().size(); ++i) {
         m.dm->Select(m.Topic(i));
         const SXRectD r = m.Picture(i)->GetBounds();
         out += DescribeZone(m.dm->HitTest({r.left, r.top})) + ";";
         out += DescribeZone(m.Picture(i)->HitTest({r.left, r.top})) + ";";
         m.dm->DeselectAll();
       }
       return out;
     }},
    {"move the mouse over the map",
     [](LoadedMap& m) {
       for (const SXPointD& p : PointsOf(m)) {
         m.dm->OnMouseMove(p.x, p.y, 0, 0);
         m.dm->OnMouseMove(p.x, p.y, 0, 0);
       }
       return DescribeZone(m.dm->GetHotDrawing());
     }},
    {"collect the zones in the page",
     [](LoadedMap& m) {
       SXDZoneList zones;
       m.dm->CollectInRect(zones, {-1e4, -1e4, 1e4, 1e4});
       std::string out;
       for (CSXDActiveZone* z : zones) out += DescribeZone(z) + ";";
       return out;
     },
     {false, false, false}},
    {"collect the zones in a band over the first picture",
     [](LoadedMap& m) {
       const SXRectD r = m.Picture(0)->GetBounds();
       SXDZoneList zones;
       m.dm->CollectInRect(zones, {r.left - 1, r.top - 1, r.left + 1, r.top + 1});
       std::string out;
       for (CSXDActiveZone* z : zones) out += DescribeZone(z) + ";";
       return out;
     },
     {false, true, false}},
    {"collect the zones in bands beside the pictures",
     [](LoadedMap& m) {
       std::string out;
       for (CLMTopicDrawing* t : m.Topics()) {
         const SXRectD r = t->GetBounds();
         SXDZoneList zones;
         m.dm->CollectInRect(zones,
                             {(r.left + r.right) / 2, r.top + 20, r.right + 5, r.bottom + 5});
         for (CSXDActiveZone* z : zones) out += DescribeZone(z) + ";";
         out += "|";
       }
       return out;
     }},
    {"bounds of topics and pictures",
     [](LoadedMap& m) {
       std::string out;
       for (size_t i = 0; i < m.Topics().size(); ++i) {
         for (const SXRectD& r : {m.Topic(i)->GetBounds(), m.Picture(i)->GetBounds()}) {
           out += std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                  std::to_string(r.right) + "," + std::to_string(r.bottom) + ";";
         }
         out += std::to_string(m.Picture(i)->GetPictureId()) + ";";
       }
       return out;
     }},
    {"invalidate every topic",
     [](LoadedMap& m) {
       for (CLMTopicDrawing* t : m.Topics()) t->InvalidateAll();
       return std::string();
     }},
};

TEST(OpenedMapPictures, WhatTheViewAsksLeavesEmptyPicturesAtRestWithTheSameAnswers) {
  const std::vector<uint8_t> bytes = MapBytes();
  ASSERT_FALSE(bytes.empty());
  for (const SViewQuery& query : kViewQueries) {
    SCOPED_TRACE(query.name);
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    const std::vector<bool> emptyOnesRest{true, true, false};
    ASSERT_EQ(opened.Resting(), emptyOnesRest);
    ASSERT_EQ(plain.Resting(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(query.ask(opened), query.ask(plain));
    EXPECT_EQ(opened.Resting(), query.resting);
    // Painting may lay out what the load left unlaid, alike on both.
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
    EXPECT_FALSE(opened.undo.CanUndo());
  }
}

// What a user step does to the pictures; the plain load is a step of its own, and only the
// user's step is undone.
struct SPictureStep {
  const char* name;
  std::function<void(LoadedMap&)> step;
};

const SPictureStep kPictureSteps[] = {
    {"resize an empty picture",
     [](LoadedMap& m) {
       m.Picture(1)->SetSize({25, 15});
     }},
    {"resize it by a handle",
     [](LoadedMap& m) {
       m.Picture(1)->FindZoneByClass(&CSXDRBActiveZone::classID)->Move({12, 9});
     }},
    {"show a picture", [](LoadedMap& m) { m.Picture(0)->SetPictureId(10002); }},
    {"move a topic",
     [](LoadedMap& m) {
       m.Topic(1)->Offset({3, 4});
     }},
    {"resize a topic",
     [](LoadedMap& m) {
       m.Topic(1)->CSXDDrawing::SetSize({150, 70});
     }},
    {"delete a topic", [](LoadedMap& m) { m.Topic(1)->Delete(); }},
    {"delete an empty picture", [](LoadedMap& m) { m.Picture(1)->Delete(); }},
    {"copy a topic over another", [](LoadedMap& m) { m.Topic(1)->CopyFrom(*m.Topic(2)); }},
    {"copy an empty picture over a full one",
     [](LoadedMap& m) { m.Picture(2)->CopyFrom(*m.Picture(0)); }},
    {"clone a topic", [](LoadedMap& m) { m.dm->AddDrawing(m.Topic(1)->Clone()); }},
    {"paste a copied topic",
     [](LoadedMap& m) {
       std::vector<int32_t> ids{m.Topic(1)->GetId(), m.Picture(1)->GetId()};
       m.Topic(1)->CollectZoneIds(ids, *m.kernel->GetObjectManager());
       m.Picture(1)->CollectZoneIds(ids, *m.kernel->GetObjectManager());
       const std::vector<uint8_t> set = SXStoreToBytes(
           [&](CSXArch& ar) { m.kernel->GetObjectManager()->WriteObjectSet(ar, ids); });
       SXParameterMap idMap;
       EXPECT_TRUE(SXLoadFromBytes(set, [&](CSXArch& ar) {
         return m.kernel->GetObjectManager()->ReadObjectSet(ar, {}, idMap);
       }));
     }},
};

TEST(OpenedMapPictures, StepsUndoAndRedoStoreAsOnTheMapLoadedPlainly) {
  const std::vector<uint8_t> bytes = MapBytes();
  ASSERT_FALSE(bytes.empty());
  for (const SPictureStep& s : kPictureSteps) {
    SCOPED_TRACE(s.name);
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    // Painted and hovered first, as a map is before the user does anything.
    for (LoadedMap* m : {&opened, &plain}) {
      TKBMContext bitmap;
      bitmap.Create(64, 64);
      m->dm->DrawToBitmap(bitmap, SXRectD(), false, nullptr, nullptr, nullptr, 0);
      for (const SXPointD& p : PointsOf(*m)) m->dm->HitTest(p);
    }
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
    // What painting laid out outside a step goes with the next one, on both pages.
    StepUndoRedoAlike<LoadedMap>(opened, plain, s.step, false, [] {});
  }
}

// The map of MapBytes built in one step on an empty page, as an import opening a document builds
// one (`opening`: the step starts the history), or in a step that can be undone: each topic laid
// out with its text, which gives its picture the place and the picture the topic holds (the
// last one shows one). Which pictures rest once every topic is laid, inside the step.
std::vector<bool> BuildMap(LoadedMap& m, bool opening) {
  std::vector<bool> restingWhenLaid;
  m.Step([&] {
    if (opening) m.undo.MakeStepBaseline();
    CLMTopicDrawing* root = m.NewTopic(0, 0, 140, 60);
    CLMTopicDrawing* a = m.NewTopic(300, 0, 120, 50);
    CLMTopicDrawing* b = m.NewTopic(300, 120, 100, 40);
    m.Link(root, a);
    m.Link(root, b);
    b->SetImageId(10001);
    for (CLMTopicDrawing* t : {root, a, b}) {
      t->SetText(SXString(u"Topic text"));
      t->RefreshLayout();
    }
    // Laid again, as a later pass of the build lays them: nothing is left to write.
    for (CLMTopicDrawing* t : {root, a, b}) t->RefreshLayout();
    restingWhenLaid = m.Resting();
  });
  return restingWhenLaid;
}

TEST(OpenedMapPictures, ABuildThatOpensADocumentRestsBarePicturesOnceLaid) {
  const std::vector<uint8_t> empty = StoreCompactKernel(*TopicKernel().kernel);
  LoadedMap opened(empty, true);
  LoadedMap plain(empty, true);
  ASSERT_TRUE(opened.loaded && plain.loaded);
  EXPECT_EQ(BuildMap(opened, true), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(BuildMap(plain, false), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(opened.undo.CanUndo());
  EXPECT_EQ(opened.Picture(2)->GetPictureId(), 10001);
  EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
  for (const SViewQuery& query : kViewQueries) {
    SCOPED_TRACE(query.name);
    EXPECT_EQ(query.ask(opened), query.ask(plain));
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
  }
}

TEST(OpenedMapPictures, StepsAfterABuildStoreAsOnAMapBuiltUndoably) {
  const std::vector<uint8_t> empty = StoreCompactKernel(*TopicKernel().kernel);
  for (const SPictureStep& s : kPictureSteps) {
    SCOPED_TRACE(s.name);
    LoadedMap opened(empty, true);
    LoadedMap plain(empty, true);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    BuildMap(opened, true);
    BuildMap(plain, false);
    ASSERT_TRUE(opened.Picture(1)->IsResting());
    StepUndoRedoAlike<LoadedMap>(opened, plain, s.step, false, [] {});
  }
}

}  // namespace
