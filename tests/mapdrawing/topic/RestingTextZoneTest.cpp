// The text zones of a loaded map kept at rest: the map stores, paints and copies as one whose
// text zones were all made, and each step, its undo and its redo leave the same bytes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "drawing/zones/CSXDClickZones.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace {

using ideora::test::BytesDifference;
using ideora::test::StoreCompactKernel;
using ideora::test::TopicKernel;

// Three linked topics with text, each with its text zone where its fields place it; the last
// one's is hidden. `shared`: the second topic's hyperlink button names the first's text zone.
std::vector<uint8_t> MapBytes(bool shared = false) {
  TopicKernel k;
  CLMTopicDrawing* root = k.NewTopic(0, 0, 140, 60);
  CLMTopicDrawing* a = k.NewTopic(300, 0, 120, 50);
  CLMTopicDrawing* b = k.NewTopic(300, 120, 100, 40);
  k.Link(root, a);
  k.Link(root, b);
  double x = 4;
  for (CLMTopicDrawing* t : {root, a, b}) {
    k.Step([&] {
      t->SetText(SXString(u"Topic text"));
      CLMTopicDrawingProp* f = t->MutableTopicFields();
      f->box = SXRectD(x, 6, 100, 40);
      f->textOffset = {3, 2};
      f->textSize = {80 + x, 18};
      t->ShowZone(CLMTopicDrawing::kZoneText, true, true);
      if (t == b) t->ShowZone(CLMTopicDrawing::kZoneText, false, false);
    });
    x += 5;
  }
  if (shared) {
    k.Step([&] {
      a->MutableTopicFields()->extras.Write().hyperlinkButton.Set(
          root->TopicFields()->textZone.Get());
    });
  }
  return StoreCompactKernel(*k.kernel);
}

// A map loaded from the bytes as a document opens it: the load starts the history.
struct LoadedMap : TopicKernel {
  explicit LoadedMap(const std::vector<uint8_t>& bytes) {
    Step([&] {
      undo.MakeStepBaseline();
      CSXArch ar(const_cast<uint8_t*>(bytes.data()), bytes.size(), true);
      loaded = kernel->GetObjectManager()->Serialize(ar) && !ar.HasError();
    });
  }
  CLMTopicDrawing* Topic(size_t index) {
    std::vector<CLMTopicDrawing*> topics;
    kernel->GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
      if (auto* t = SXDCast<CLMTopicDrawing>(o); t && t->IsAlive()) topics.push_back(t);
    });
    return index < topics.size() ? topics[index] : nullptr;
  }
  bool TextAtRest(size_t index) {
    CLMTopicDrawing* t = Topic(index);
    const SXDRef<CSXDActiveZone>& ref = t->TopicFields()->textZone;
    return !ref.Get() && t->PeekRestingZone(ref.GetID()).has_value();
  }
  // Every zone made, as before zones were kept at rest.
  void MakeAll() {
    std::vector<CSXDDrawing*> drawings;
    objects().ForEachObject([&](CSXObjectT<SXDClassID>* o) {
      if (auto* d = SXDCast<CSXDDrawing>(o); d && d->IsAlive()) drawings.push_back(d);
    });
    for (CSXDDrawing* d : drawings) d->Zones();
  }
  std::vector<uint8_t> Bytes() { return StoreCompactKernel(*kernel); }
  CSXObjectManager_RTTIObject& objects() { return *kernel->GetObjectManager(); }
  bool loaded = false;
};

TEST(RestingTextZones, ALoadKeepsTextZonesAtRestAndStoresTheSameBytes) {
  const std::vector<uint8_t> bytes = MapBytes();
  LoadedMap map(bytes);
  ASSERT_TRUE(map.loaded);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(map.TextAtRest(i)) << i;
  EXPECT_TRUE(map.Topic(0)->IsTextZoneShown());
  EXPECT_FALSE(map.Topic(2)->IsTextZoneShown());
  EXPECT_EQ(map.Bytes(), bytes);

  // Laying a text zone out where it stands keeps it at rest.
  map.Step([&] { map.Topic(1)->ShowZone(CLMTopicDrawing::kZoneText, true, true); });
  EXPECT_TRUE(map.TextAtRest(1));
  EXPECT_FALSE(map.undo.CanUndo());

  // Asked for, the zone is made with its record's values, its topic's field bound to it, and
  // no step.
  CLMTopicDrawing* t = map.Topic(0);
  CSXDActiveZone* text = t->GetTextZone();
  ASSERT_NE(SXDCast<CSXDEditTextActiveZone>(text), nullptr);
  EXPECT_EQ(t->TopicFields()->textZone.Get(), text);
  EXPECT_TRUE(t->IsTextZone(text));
  EXPECT_EQ(text->GetParent(), t);
  EXPECT_EQ(text->GetOrigin(), SXPointD(7, 8));
  EXPECT_EQ(text->GetSize(), SXPointD(84, 18));
  EXPECT_FALSE(map.undo.CanUndo());
  EXPECT_EQ(map.Bytes(), bytes);

  map.MakeAll();
  EXPECT_EQ(map.objects().GetRestingCount(), 0u);
  EXPECT_EQ(map.Bytes(), bytes);
}

TEST(RestingTextZones, ATextZoneNamedElsewhereIsMade) {
  const std::vector<uint8_t> bytes = MapBytes(true);
  LoadedMap map(bytes);
  ASSERT_TRUE(map.loaded);
  EXPECT_FALSE(map.TextAtRest(0));
  EXPECT_NE(map.Topic(0)->TopicFields()->textZone.Get(), nullptr);
  EXPECT_TRUE(map.TextAtRest(1));
  EXPECT_EQ(map.Bytes(), bytes);
}

// What a user step does to a loaded map; run alike on a map at rest and on one all made.
struct SAction {
  const char* name;
  std::function<void(LoadedMap&)> step;
};

const SAction kActions[] = {
    {"measure the text again",
     [](LoadedMap& m) {
       CLMTopicDrawing* t = m.Topic(1);
       t->MutableTopicFields()->textSize = {60, 30};
       t->ShowZone(CLMTopicDrawing::kZoneText, true, true);
     }},
    {"hide a text zone",
     [](LoadedMap& m) { m.Topic(0)->ShowZone(CLMTopicDrawing::kZoneText, false, true); }},
    {"show a hidden text zone",
     [](LoadedMap& m) { m.Topic(2)->ShowZone(CLMTopicDrawing::kZoneText, true, false); }},
    {"widen the text by a side handle", [](LoadedMap& m) { m.Topic(1)->ResizeRight(30, false); }},
    {"move the box, then resize the topic",
     [](LoadedMap& m) {
       CLMTopicDrawing* t = m.Topic(0);
       t->MutableTopicFields()->box = SXRectD(12, 9, 110, 50);
       t->CSXDDrawing::SetSize({170, 80});
     }},
    {"resize a topic, its text where it was",
     [](LoadedMap& m) {
       m.Topic(1)->CSXDDrawing::SetSize({150, 70});
     }},
    {"move a text zone",
     [](LoadedMap& m) {
       m.Topic(1)->GetTextZone()->Offset({3, 4});
     }},
    {"copy a topic over one whose text zone is hidden",
     [](LoadedMap& m) { m.Topic(2)->CopyFrom(*m.Topic(0)); }},
    {"copy a hidden text zone over a shown one",
     [](LoadedMap& m) { m.Topic(1)->CopyFrom(*m.Topic(2)); }},
    {"delete a topic", [](LoadedMap& m) { m.Topic(1)->Delete(); }},
};

TEST(RestingTextZones, StepsUndoAndRedoStoreAsOnAMapAllMade) {
  const std::vector<uint8_t> bytes = MapBytes();
  for (const SAction& action : kActions) {
    SCOPED_TRACE(action.name);
    LoadedMap resting(bytes);
    LoadedMap made(bytes);
    made.MakeAll();
    ASSERT_TRUE(resting.TextAtRest(1));
    resting.Step([&] { action.step(resting); });
    made.Step([&] { action.step(made); });
    EXPECT_EQ(resting.Bytes(), made.Bytes());
    ASSERT_TRUE(made.undo.CanUndo());
    EXPECT_EQ(resting.undo.GetUndoCount(), made.undo.GetUndoCount());
    resting.undo.Undo();
    made.undo.Undo();
    EXPECT_EQ(resting.Bytes(), made.Bytes());
    resting.undo.Redo();
    made.undo.Redo();
    EXPECT_EQ(resting.Bytes(), made.Bytes());
  }
}

// The map of MapBytes built in one step that starts the history, as an import opening a
// document builds one: the zones of its new topics are kept at rest from their making, unless
// `made` makes each as it is shown (as before). The first topic's text is placed twice.
void BuildMap(LoadedMap& m, bool made) {
  m.Step([&] {
    m.undo.MakeStepBaseline();
    CLMTopicDrawing* root = m.NewTopic(0, 0, 140, 60);
    CLMTopicDrawing* a = m.NewTopic(300, 0, 120, 50);
    CLMTopicDrawing* b = m.NewTopic(300, 120, 100, 40);
    m.Link(root, a);
    m.Link(root, b);
    double x = 4;
    for (CLMTopicDrawing* t : {root, a, b}) {
      t->SetText(SXString(u"Topic text"));
      CLMTopicDrawingProp* f = t->MutableTopicFields();
      f->box = SXRectD(x, 6, 100, 40);
      f->textOffset = {3, 2};
      f->textSize = {80 + x, 18};
      t->ShowZone(CLMTopicDrawing::kZoneText, true, true);
      if (made) t->Zones();
      if (t == root) {
        t->MutableTopicFields()->textOffset = {5, 1};
        t->ShowZone(CLMTopicDrawing::kZoneText, true, true);
      }
      if (t == b) t->ShowZone(CLMTopicDrawing::kZoneText, false, false);
      x += 5;
    }
  });
}

TEST(RestingTextZones, AMapBuiltAsADocumentOpensStoresAsOneAllMade) {
  const std::vector<uint8_t> empty = StoreCompactKernel(*TopicKernel().kernel);
  LoadedMap resting(empty);
  LoadedMap made(empty);
  BuildMap(resting, false);
  BuildMap(made, true);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(resting.TextAtRest(i)) << i;
    EXPECT_FALSE(made.TextAtRest(i)) << i;
  }
  EXPECT_TRUE(resting.Topic(0)->IsTextZoneShown());
  EXPECT_FALSE(resting.Topic(2)->IsTextZoneShown());
  EXPECT_FALSE(resting.undo.CanUndo());
  EXPECT_EQ(BytesDifference(resting.Bytes(), made.Bytes()), "");
  // Made on first use where the made one stands, bound in its topic's field, and no step.
  CSXDActiveZone* text = resting.Topic(0)->GetTextZone();
  ASSERT_NE(SXDCast<CSXDEditTextActiveZone>(text), nullptr);
  EXPECT_EQ(resting.Topic(0)->TopicFields()->textZone.Get(), text);
  EXPECT_EQ(text->GetOrigin(), made.Topic(0)->GetTextZone()->GetOrigin());
  EXPECT_EQ(text->GetSize(), made.Topic(0)->GetTextZone()->GetSize());
  EXPECT_FALSE(resting.undo.CanUndo());
  resting.MakeAll();
  EXPECT_EQ(resting.objects().GetRestingCount(), 0u);
  EXPECT_EQ(BytesDifference(resting.Bytes(), made.Bytes()), "");
}

// What a user does after the build, undone and redone, stores as on the map made as it was built.
TEST(RestingTextZones, StepsAfterABuildStoreAsOnAMapAllMade) {
  const std::vector<uint8_t> empty = StoreCompactKernel(*TopicKernel().kernel);
  for (const SAction& action : kActions) {
    SCOPED_TRACE(action.name);
    LoadedMap resting(empty);
    LoadedMap made(empty);
    BuildMap(resting, false);
    BuildMap(made, true);
    ASSERT_TRUE(resting.TextAtRest(1));
    resting.Step([&] { action.step(resting); });
    made.Step([&] { action.step(made); });
    EXPECT_EQ(BytesDifference(resting.Bytes(), made.Bytes()), "");
    resting.undo.Undo();
    made.undo.Undo();
    EXPECT_EQ(BytesDifference(resting.Bytes(), made.Bytes()), "");
    resting.undo.Redo();
    made.undo.Redo();
    EXPECT_EQ(BytesDifference(resting.Bytes(), made.Bytes()), "");
  }
}

TEST(RestingTextZones, ACopiedTopicCarriesTheSameRecords) {
  const std::vector<uint8_t> bytes = MapBytes();
  LoadedMap resting(bytes);
  LoadedMap made(bytes);
  made.MakeAll();
  auto copy = [](LoadedMap& m) {
    std::vector<int32_t> ids{m.Topic(1)->GetId()};
    m.Topic(1)->CollectZoneIds(ids, m.objects());
    return SXStoreToBytes([&](CSXArch& ar) { m.objects().WriteObjectSet(ar, ids); });
  };
  EXPECT_EQ(copy(resting), copy(made));
  EXPECT_EQ(resting.Bytes(), bytes);
}

TEST(RestingTextZones, PaintingAtRestDrawsTheTextAsMade) {
  const std::vector<uint8_t> bytes = MapBytes();
  auto paint = [](LoadedMap& m) {
    EXPECT_NE(m.dm->GetRichTextService(), nullptr);
    TKBMContext bitmap;
    EXPECT_TRUE(bitmap.Create(300, 200));
    EXPECT_TRUE(m.dm->DrawToBitmap(bitmap, SXRectD(), false, nullptr, nullptr, nullptr, 0));
    const uint8_t* p = bitmap.GetPixels();
    return std::vector<uint8_t>(p, p + size_t{300} * 200 * 4);
  };
  LoadedMap resting(bytes);
  LoadedMap made(bytes);
  made.MakeAll();
  const std::vector<uint8_t> atRest = paint(resting);
  EXPECT_TRUE(resting.TextAtRest(0));
  EXPECT_EQ(atRest, paint(made));
  // The text is there to compare: a map without text paints otherwise.
  LoadedMap blank(bytes);
  blank.Step([&] {
    for (size_t i = 0; blank.Topic(i); ++i) blank.Topic(i)->SetText(u"");
  });
  EXPECT_NE(paint(blank), atRest);
}

}  // namespace
