// The topic drawings of a map being opened rest as soon as the load has read each one's record,
// so that a large page never holds the snapshots of all its topics at once; a topic whose
// references cannot all be kept so rests when the open settles. Either way the opened map
// binds, answers and stores as the same bytes loaded plainly, and a file that breaks off while
// its topics are read loads nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"

namespace {

using ideora::test::BytesDifference;
using ideora::test::DescribeZone;
using ideora::test::ExpectCutShortOpensNothing;
using ideora::test::StoreCompactKernel;
using ideora::test::TopicKernel;

std::vector<CLMTopicDrawing*> TopicsOf(CSXObjectManager_RTTIObject& om) {
  std::vector<CLMTopicDrawing*> all;
  om.ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (auto* t = SXDCast<CLMTopicDrawing>(o); t && t->IsAlive()) all.push_back(t);
  });
  return all;
}

// Read after every topic: notes which topics the load has put to rest by then, and again when
// the load's references are bound (its manager's end of the load, before the topics' own).
std::vector<bool> gRestingAtProbe;
std::vector<bool> gRestingAtEndOfLoad;
// The probe then wakes every topic, while the load has bound none of their references.
bool gWakeAtProbe = false;

class CRestProbe : public CSXDObject {
  SX_DECLARE_RTTI(CRestProbe)

 public:
  using CSXDObject::CSXDObject;
  void Serialize(CSXArch& ar) override {
    CSXDObject::Serialize(ar);
    if (ar.IsStoring()) return;
    gRestingAtProbe.clear();
    for (CLMTopicDrawing* t : TopicsOf(*GetObjects())) {
      gRestingAtProbe.push_back(t->IsAtRest());
      if (gWakeAtProbe) t->WakeFromRest();
    }
  }
};
SX_IMPLEMENT_RTTI(CRestProbe, CSXDObject)

class CRestProbeManager : public CSXDManager {
  SX_DECLARE_RTTI(CRestProbeManager)

 public:
  using CSXDManager::CSXDManager;
  void RegisterCreators(SXCreatorMapT<SXDClassID>& creators) override {
    creators[&CRestProbe::classID] = &SXDCreate<CRestProbe>;
  }
  void OnEndLoad() override {
    gRestingAtEndOfLoad.clear();
    for (CLMTopicDrawing* t : TopicsOf(*GetObjects())) gRestingAtEndOfLoad.push_back(t->IsAtRest());
  }
};
SX_IMPLEMENT_RTTI(CRestProbeManager, CSXDManager)

struct ProbedKernel : TopicKernel {
  ProbedKernel() {
    kernel->GetObjectManager()->RegisterManager(&CRestProbeManager::classID,
                                                &SXDCreate<CRestProbeManager>);
    undo.ClearHistory();
  }
  std::vector<CLMTopicDrawing*> Topics() { return TopicsOf(*kernel->GetObjectManager()); }
};

// A map made by `make`, with the probe after every topic.
std::vector<uint8_t> MapBytes(const std::function<void(ProbedKernel&)>& make) {
  ProbedKernel k;
  make(k);
  k.Step([&] { k.kernel->GetObjectManager()->CreateObject(&CRestProbe::classID); });
  return StoreCompactKernel(*k.kernel);
}

// The bytes loaded as a document opens them (the load starts the history) or plainly.
struct LoadedMap : ProbedKernel {
  LoadedMap(const std::vector<uint8_t>& bytes, bool opened) {
    gRestingAtProbe.clear();
    gRestingAtEndOfLoad.clear();
    Step([&] {
      if (opened) undo.MakeStepBaseline();
      loaded = SXLoadFromBytes(
          bytes, [&](CSXArch& ar) { return kernel->GetObjectManager()->Serialize(ar); });
    });
    atProbe = gRestingAtProbe;
    atEndOfLoad = gRestingAtEndOfLoad;
  }
  std::vector<bool> Resting() {
    std::vector<bool> resting;
    for (CLMTopicDrawing* t : Topics()) resting.push_back(t->IsAtRest());
    return resting;
  }
  bool loaded = false;
  std::vector<bool> atProbe;
  std::vector<bool> atEndOfLoad;
};

// Every reference a topic holds, as the ids of the objects it names: both pages number alike.
std::string References(ProbedKernel& m) {
  std::string out;
  for (CLMTopicDrawing* t : m.Topics()) {
    out += DescribeZone(SXDCast<CSXDActiveZone>(t->GetParent())) + " " +
           DescribeZone(t->GetTextZone()) + " " + DescribeZone(t->GetOwnTail()) + " " +
           DescribeZone(t->GetPictureDrawing()) + " " + DescribeZone(t->GetChild(0)) + " " +
           DescribeZone(t->GetParentTopicDrawing()) + " style " +
           std::to_string(t->GetStyle(false) ? t->GetStyle(false)->GetID() : -1) + " own " +
           std::to_string(t->GetStyle(true) ? t->GetStyle(true)->GetID() : -1) + " layer " +
           DescribeZone(t->GetLayer() ? SXDCast<CSXDActiveZone>(t->GetLayer()) : nullptr) +
           std::to_string(t->GetLayer() ? t->GetLayer()->GetID() : -1) + " zones";
    for (const auto& ref : t->ZoneRefs()) out += " " + std::to_string(ref.GetID());
    out += " lines";
    for (CSXDConnector* line : t->GetChildTails()) out += " " + DescribeZone(line);
    out += " relations " + std::to_string(t->GetRelationCount());
    for (int32_t i = 0; i < t->GetRelationCount(); ++i)
      out += " " + DescribeZone(t->GetRelationAt(i));
    out += ";\n";
  }
  return out;
}

struct SMap {
  const char* name;
  std::function<void(ProbedKernel&)> make;
  // Which topics rest as soon as they are read, in id order.
  std::vector<bool> restAsRead;
  // Which are still at rest once the load has bound its references (a topic with symbol zones
  // wakes to key them by the ids they got).
  std::vector<bool> restAtEndOfLoad;
};

// A root with three sub-topics, one of which has a sub-topic of its own.
void Tree(ProbedKernel& k) {
  CLMTopicDrawing* root = k.NewTopic(0, 0, 140, 60);
  CLMTopicDrawing* a = k.NewTopic(300, -80, 120, 50);
  CLMTopicDrawing* b = k.NewTopic(300, 120, 100, 40);
  CLMTopicDrawing* c = k.NewTopic(520, -140, 80, 30);
  k.Link(root, a);
  k.Link(root, b);
  k.Link(a, c);
  k.Step([&] {
    root->SetText(SXString(u"Central topic"));
    a->SetText(SXString(u"Topic 1"));
    c->SetSymbolIds({3, 7});
    c->UpdateSymbolZones();
  });
  k.SetLong(b, 285, 4);
}

const SMap kMaps[] = {
    // The own style of the third is made after it: read after it, it is bound at the end.
    {"a tree, one topic with a style made after it",
     Tree,
     {true, true, false, true},
     {true, true, false, false}},
    {"a topic with a relation and one with a link button",
     [](ProbedKernel& k) {
       Tree(k);
       std::vector<CLMTopicDrawing*> t = k.Topics();
       k.Step([&] {
         auto* relation = SXDCast<CSXDConnector>(k.dm->CreateDrawing(&CSXDConnector::classID));
         relation->SetSource(t[1]);
         relation->SetDestination(t[2]);
         t[1]->AddRelation(relation);
         t[3]->ShowHyperlinkButton(true);
       });
     },
     {true, false, false, false},
     {true, false, false, false}},
};

TEST(TopicsRestAsRead, RestRightAfterTheirRecordAndBindAsOnAPlainLoad) {
  for (const SMap& map : kMaps) {
    SCOPED_TRACE(map.name);
    const std::vector<uint8_t> bytes = MapBytes(map.make);
    ASSERT_FALSE(bytes.empty());
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    const std::vector<bool> none(map.restAsRead.size(), false);
    const std::vector<bool> all(map.restAsRead.size(), true);
    EXPECT_EQ(opened.atProbe, map.restAsRead);
    // The end of the load leaves them at rest; the others rest once the open settles.
    EXPECT_EQ(opened.atEndOfLoad, map.restAtEndOfLoad);
    EXPECT_EQ(opened.Resting(), all);
    EXPECT_EQ(plain.atProbe, none);
    EXPECT_EQ(plain.Resting(), none);
    EXPECT_EQ(References(opened), References(plain));
    EXPECT_EQ(
        BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)), "");
    // Woken by a step, each topic holds what the plain load bound.
    opened.Step([&] {
      for (CLMTopicDrawing* t : opened.Topics()) t->WakeFromRest();
    });
    EXPECT_EQ(opened.Resting(), none);
    EXPECT_EQ(References(opened), References(plain));
    EXPECT_EQ(
        BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)), "");
  }
}

// Woken while the load still reads, a topic takes back what the load is to bind.
TEST(TopicsRestAsRead, ATopicWokenBeforeTheLoadBindsHoldsWhatAPlainLoadBinds) {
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
    EXPECT_EQ(opened.atEndOfLoad, std::vector<bool>(map.restAsRead.size(), false));
    EXPECT_EQ(References(opened), References(plain));
    EXPECT_EQ(
        BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)), "");
  }
}

// A file that breaks off anywhere, after topics rested already included, loads nothing and
// leaves the page as it was; the whole file then loads into it as into a new page.
TEST(TopicsRestAsRead, AFileCutShortWhileItsTopicsAreReadLoadsNothing) {
  const std::vector<uint8_t> bytes = MapBytes(Tree);
  ASSERT_FALSE(bytes.empty());
  LoadedMap whole(bytes, true);
  ASSERT_TRUE(whole.loaded);
  ExpectCutShortOpensNothing<ProbedKernel>(
      bytes, 11, StoreCompactKernel(*whole.kernel),
      [](ProbedKernel& page) { return page.Topics().empty(); });
}

}  // namespace
