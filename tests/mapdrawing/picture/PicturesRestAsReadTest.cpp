// The pictures of a map being opened rest as soon as the load has read each one's record, so
// that a large page never holds the snapshots of all its pictures at once; a picture the load
// cannot keep so (its topic read after it, zones another object names) rests as the load ends,
// or stays awake as before. Either way the opened map binds, listens and stores as the same
// bytes loaded plainly, and a file that breaks off while its pictures are read loads nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"

namespace {

using ideora::test::BytesDifference;
using ideora::test::DescribeZone;
using ideora::test::ExpectCutShortOpensNothing;
using ideora::test::StoreCompactKernel;
using ideora::test::TopicKernel;

std::vector<CLMTopicImageDrawing*> PicturesOf(CSXObjectManager_RTTIObject& om) {
  std::vector<CLMTopicImageDrawing*> all;
  om.ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (auto* p = SXDCast<CLMTopicImageDrawing>(o); p && p->IsAlive()) all.push_back(p);
  });
  return all;
}

// Read after every picture: which pictures the load has put to rest by then.
std::vector<bool> gRestingAtProbe;
// The probe then wakes every picture, while the load has bound none of their references.
bool gWakeAtProbe = false;

class CPictureProbe : public CSXDObject {
  SX_DECLARE_RTTI(CPictureProbe)

 public:
  using CSXDObject::CSXDObject;
  void Serialize(CSXArch& ar) override {
    CSXDObject::Serialize(ar);
    if (ar.IsStoring()) return;
    gRestingAtProbe.clear();
    for (CLMTopicImageDrawing* p : PicturesOf(*GetObjects())) {
      gRestingAtProbe.push_back(p->IsResting());
      if (gWakeAtProbe) p->WakeFromRest();
    }
  }
};
SX_IMPLEMENT_RTTI(CPictureProbe, CSXDObject)

class CPictureProbeManager : public CSXDManager {
  SX_DECLARE_RTTI(CPictureProbeManager)

 public:
  using CSXDManager::CSXDManager;
  void RegisterCreators(SXCreatorMapT<SXDClassID>& creators) override {
    creators[&CPictureProbe::classID] = &SXDCreate<CPictureProbe>;
  }
};
SX_IMPLEMENT_RTTI(CPictureProbeManager, CSXDManager)

struct ProbedKernel : TopicKernel {
  ProbedKernel() {
    kernel->GetObjectManager()->RegisterManager(&CPictureProbeManager::classID,
                                                &SXDCreate<CPictureProbeManager>);
    undo.ClearHistory();
  }
  std::vector<CLMTopicImageDrawing*> Pictures() { return PicturesOf(*kernel->GetObjectManager()); }
  std::vector<CLMTopicDrawing*> Topics() {
    std::vector<CLMTopicDrawing*> all;
    kernel->GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
      if (auto* t = SXDCast<CLMTopicDrawing>(o); t && t->IsAlive()) all.push_back(t);
    });
    return all;
  }
};

// A map made by `make`, with the probe after every picture.
std::vector<uint8_t> MapBytes(const std::function<void(ProbedKernel&)>& make) {
  ProbedKernel k;
  make(k);
  k.Step([&] { k.kernel->GetObjectManager()->CreateObject(&CPictureProbe::classID); });
  return StoreCompactKernel(*k.kernel);
}

// The bytes loaded as a document opens them (the load starts the history) or plainly.
struct LoadedMap : ProbedKernel {
  LoadedMap(const std::vector<uint8_t>& bytes, bool opened) {
    gRestingAtProbe.clear();
    Step([&] {
      if (opened) undo.MakeStepBaseline();
      loaded = SXLoadFromBytes(
          bytes, [&](CSXArch& ar) { return kernel->GetObjectManager()->Serialize(ar); });
    });
    atProbe = gRestingAtProbe;
  }
  std::vector<bool> Resting() {
    std::vector<bool> resting;
    for (CLMTopicImageDrawing* p : Pictures()) resting.push_back(p->IsResting());
    return resting;
  }
  bool loaded = false;
  std::vector<bool> atProbe;
};

// What each picture names and what hears it, as ids: both pages number alike. Read through the
// picture's answers, which a picture at rest gives from what it keeps.
std::string References(ProbedKernel& m) {
  std::string out;
  for (CLMTopicImageDrawing* p : m.Pictures()) {
    out += DescribeZone(p) + " parent " + DescribeZone(SXDCast<CSXDActiveZone>(p->GetParent())) +
           " style " + std::to_string(p->GetStyle(false) ? p->GetStyle(false)->GetID() : -1) +
           " own " + std::to_string(p->GetStyle(true) ? 1 : 0) + " at " +
           std::to_string(p->GetOrigin().x) + "," + std::to_string(p->GetOrigin().y) + " tag " +
           std::to_string(p->GetTag()) + " active " + std::to_string(p->IsActive()) + " heard by";
    std::vector<int32_t> heard;
    for (CSXListener* l : p->GetListeners()) {
      auto* o = dynamic_cast<CSXDObject*>(l);
      heard.push_back(o ? o->GetID() : -2);
    }
    std::sort(heard.begin(), heard.end());
    for (int32_t id : heard) out += " " + std::to_string(id);
    const CSXDStyle* style = p->GetStyle(false);
    out += style && style->HasListener(const_cast<CLMTopicImageDrawing*>(p)->AsListener())
               ? " hears its style"
               : " deaf to its style";
    out += ";\n";
  }
  return out;
}

struct SMap {
  const char* name;
  std::function<void(ProbedKernel&)> make;
  // Which pictures rest as soon as they are read, in id order.
  std::vector<bool> restAsRead;
  // Which are at rest once the open settled.
  std::vector<bool> restAfter;
};

// A root with two sub-topics.
void Tree(ProbedKernel& k) {
  CLMTopicDrawing* root = k.NewTopic(0, 0, 140, 60);
  CLMTopicDrawing* a = k.NewTopic(300, -80, 120, 50);
  CLMTopicDrawing* b = k.NewTopic(300, 120, 100, 40);
  k.Link(root, a);
  k.Link(root, b);
  k.Step([&] { SXDCast<CLMTopicImageDrawing>(a->GetPictureDrawing())->SetOrigin({4, 6}); });
}

const SMap kMaps[] = {
    {"a tree of empty pictures", Tree, {true, true, true}, {true, true, true}},
    {"a picture that shows one, and one resized",
     [](ProbedKernel& k) {
       Tree(k);
       std::vector<CLMTopicImageDrawing*> p = k.Pictures();
       k.Step([&] {
         p[1]->SetPictureId(10001);
         p[2]->CSXDDrawing::SetSize({30, 20});
       });
     },
     {true, false, false},
     {true, false, false}},
    // Made before the topic it is put under: its parent is read after it, so it rests as the
    // load ends.
    {"a picture read before its topic",
     [](ProbedKernel& k) {
       CSXDDrawing* early = nullptr;
       k.Step([&] {
         early = k.dm->CreateDrawing(&CLMTopicImageDrawing::classID);
         early->CSXDDrawing::SetSize({0.0, 0.0});
       });
       Tree(k);
       k.Step([&] { k.Topics()[1]->Add(early); });
     },
     {false, true, true, true},
     {true, true, true, true}},
    // A handle another object hears is made as the load ends: its picture holds it in its
    // snapshot again.
    {"a picture with a handle another topic hears",
     [](ProbedKernel& k) {
       Tree(k);
       k.Step([&] {
         CLMTopicImageDrawing* p = k.Pictures()[1];
         k.Topics()[2]->AddListener(p->GetZone(0)->AsListener());
       });
     },
     {true, true, true},
     {true, false, true}},
};

TEST(PicturesRestAsRead, RestRightAfterTheirRecordAndBindAsOnAPlainLoad) {
  for (const SMap& map : kMaps) {
    SCOPED_TRACE(map.name);
    const std::vector<uint8_t> bytes = MapBytes(map.make);
    ASSERT_FALSE(bytes.empty());
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    const std::vector<bool> none(map.restAsRead.size(), false);
    EXPECT_EQ(opened.atProbe, map.restAsRead);
    EXPECT_EQ(opened.Resting(), map.restAfter);
    EXPECT_EQ(plain.atProbe, none);
    EXPECT_EQ(plain.Resting(), none);
    EXPECT_EQ(References(opened), References(plain));
    // Read through the answers of pictures at rest: none woke for it.
    EXPECT_EQ(opened.Resting(), map.restAfter);
    EXPECT_EQ(
        BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)), "");
    // Woken by a step, each picture holds what the plain load bound, its zones included.
    opened.Step([&] {
      for (CLMTopicImageDrawing* p : opened.Pictures()) p->WakeFromRest();
    });
    EXPECT_EQ(opened.Resting(), none);
    EXPECT_EQ(References(opened), References(plain));
    for (size_t i = 0; i < opened.Pictures().size(); ++i) {
      EXPECT_EQ(opened.Pictures()[i]->GetZoneCount(), plain.Pictures()[i]->GetZoneCount());
    }
    EXPECT_EQ(
        BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)), "");
  }
}

// Woken while the load still reads, a picture takes back the zone list the load is to bind.
TEST(PicturesRestAsRead, APictureWokenBeforeTheLoadBindsHoldsWhatAPlainLoadBinds) {
  for (const SMap& map : kMaps) {
    SCOPED_TRACE(map.name);
    const std::vector<uint8_t> bytes = MapBytes(map.make);
    ASSERT_FALSE(bytes.empty());
    gWakeAtProbe = true;
    LoadedMap opened(bytes, true);
    gWakeAtProbe = false;
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    EXPECT_EQ(opened.atProbe, map.restAsRead);
    EXPECT_EQ(References(opened), References(plain));
    EXPECT_EQ(
        BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)), "");
  }
}

// A file that breaks off anywhere, after pictures rested already included, loads nothing and
// leaves the page as it was; the whole file then loads into it as into a new page.
TEST(PicturesRestAsRead, AFileCutShortWhileItsPicturesAreReadLoadsNothing) {
  const std::vector<uint8_t> bytes = MapBytes(Tree);
  ASSERT_FALSE(bytes.empty());
  LoadedMap whole(bytes, true);
  ASSERT_TRUE(whole.loaded);
  const std::vector<uint8_t> expected = StoreCompactKernel(*whole.kernel);
  ExpectCutShortOpensNothing<ProbedKernel>(
      bytes, 7, expected, [](ProbedKernel& page) { return page.Pictures().empty(); });
}

}  // namespace
