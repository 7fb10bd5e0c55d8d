// The branch lines of a map being opened rest as soon as the load has read each one's record, and
// nothing at the end of the load (dropping what did not resolve, reconnecting the listeners) nor
// the lay that follows wakes them; a line whose references cannot all be kept so rests when the
// load ends. Either way the opened map binds, hears and stores as the same bytes loaded plainly,
// and a file that breaks off while its lines are read loads nothing.
#include <gtest/gtest.h>

#include <algorithm>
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

template <class T>
std::vector<T*> AliveOf(CSXObjectManager_RTTIObject& om) {
  std::vector<T*> all;
  om.ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (auto* t = SXDCast<T>(o); t && t->IsAlive()) all.push_back(t);
  });
  return all;
}

// Read after every line: which lines the load has put to rest by then. The watch's manager then
// notes which are still at rest from their read when the drawings' end of the load is over (its
// name orders it after the page's manager).
std::vector<bool> gRestingAtProbe;
std::vector<bool> gRestedAsReadAtEndOfLoad;
// The probe then wakes every line, while the load has bound none of their references.
bool gWakeAtProbe = false;

class CLineProbe : public CSXDObject {
  SX_DECLARE_RTTI(CLineProbe)

 public:
  using CSXDObject::CSXDObject;
  void Serialize(CSXArch& ar) override {
    CSXDObject::Serialize(ar);
    if (ar.IsStoring()) return;
    gRestingAtProbe.clear();
    for (CLMTopicTail* line : AliveOf<CLMTopicTail>(*GetObjects())) {
      gRestingAtProbe.push_back(line->IsAtRest());
      if (gWakeAtProbe) line->WakeFromRest();
    }
  }
};
SX_IMPLEMENT_RTTI(CLineProbe, CSXDObject)

class CWatchLinesManager : public CSXDManager {
  SX_DECLARE_RTTI(CWatchLinesManager)

 public:
  using CSXDManager::CSXDManager;
  void RegisterCreators(SXCreatorMapT<SXDClassID>& creators) override {
    creators[&CLineProbe::classID] = &SXDCreate<CLineProbe>;
  }
  void OnEndLoad() override {
    gRestedAsReadAtEndOfLoad.clear();
    for (CLMTopicTail* line : AliveOf<CLMTopicTail>(*GetObjects()))
      gRestedAsReadAtEndOfLoad.push_back(line->RestedAsRead());
  }
};
SX_IMPLEMENT_RTTI(CWatchLinesManager, CSXDManager)

struct ProbedKernel : TopicKernel {
  ProbedKernel() {
    kernel->GetObjectManager()->RegisterManager(&CWatchLinesManager::classID,
                                                &SXDCreate<CWatchLinesManager>);
    undo.ClearHistory();
  }
  std::vector<CLMTopicTail*> Lines() { return AliveOf<CLMTopicTail>(*kernel->GetObjectManager()); }
  std::vector<CLMTopicDrawing*> Topics() {
    return AliveOf<CLMTopicDrawing>(*kernel->GetObjectManager());
  }
  // Every line laid, as the map view does.
  void Lay() {
    Step([&] {
      CLMTopicTail::CLayOnce once;
      for (CLMTopicTail* line : Lines()) line->RequestGeometry();
    });
  }
};

// A map made by `make`, its lines laid, with the probe after every line.
std::vector<uint8_t> MapBytes(const std::function<void(ProbedKernel&)>& make) {
  ProbedKernel k;
  make(k);
  k.Lay();
  k.Step([&] { k.kernel->GetObjectManager()->CreateObject(&CLineProbe::classID); });
  return StoreCompactKernel(*k.kernel);
}

// The bytes loaded as a document opens them (the load starts the history) or plainly, and every
// line laid again in the same step, as the view does after an open.
struct LoadedMap : ProbedKernel {
  LoadedMap(const std::vector<uint8_t>& bytes, bool opened) {
    gRestingAtProbe.clear();
    gRestedAsReadAtEndOfLoad.clear();
    Step([&] {
      if (opened) undo.MakeStepBaseline();
      loaded = SXLoadFromBytes(
          bytes, [&](CSXArch& ar) { return kernel->GetObjectManager()->Serialize(ar); });
      afterLoad = Resting();
      {
        CLMTopicTail::CLayOnce once;
        for (CLMTopicTail* line : Lines()) {
          if (!line->GetDestination()) continue;
          line->GetSource()->PlaceAgainst(line->GetDestination());
          line->RequestGeometry();
        }
      }
      // Before the step ends, which would put a line woken in it to rest again.
      afterLay = Resting();
    });
    atProbe = gRestingAtProbe;
    restedAsReadAtEndOfLoad = gRestedAsReadAtEndOfLoad;
  }
  std::vector<bool> Resting() {
    std::vector<bool> resting;
    for (CLMTopicTail* line : Lines()) resting.push_back(line->IsAtRest());
    return resting;
  }
  bool loaded = false;
  std::vector<bool> atProbe;
  std::vector<bool> restedAsReadAtEndOfLoad;
  std::vector<bool> afterLoad;
  std::vector<bool> afterLay;
};

std::string Ids(std::vector<int32_t> ids) {
  std::sort(ids.begin(), ids.end());
  std::string out;
  for (int32_t id : ids) out += " " + std::to_string(id);
  return out;
}

// What every line names and who hears it, and each topic's lines, as ids: both pages number
// alike.
std::string References(ProbedKernel& m) {
  std::string out;
  for (CLMTopicTail* line : m.Lines()) {
    out += DescribeZone(line) + " from " + DescribeZone(line->GetSource()) + " to " +
           DescribeZone(line->GetDestination()) + " in " +
           DescribeZone(SXDCast<CSXDActiveZone>(line->GetParent())) + " layer " +
           std::to_string(line->GetLayer() ? line->GetLayer()->GetID() : -1) + " style " +
           std::to_string(line->GetStyle(false) ? line->GetStyle(false)->GetID() : -1) + " own " +
           std::to_string(line->GetStyle(true) ? line->GetStyle(true)->GetID() : -1) + " placed " +
           DescribeZone(line->GetPlacementAnchor()) + " kind " + std::to_string(line->GetKind()) +
           " heard by";
    std::vector<int32_t> heard;
    for (CSXListener* l : line->GetListeners())
      if (auto* o = dynamic_cast<CSXDObject*>(l)) heard.push_back(o->GetID());
    out += Ids(heard) + " hears";
    std::vector<int32_t> hears;
    for (CSXDActiveZone* end : {static_cast<CSXDActiveZone*>(line->GetSource()),
                                static_cast<CSXDActiveZone*>(line->GetDestination())}) {
      if (end && end->HasListener(line->AsListener())) hears.push_back(end->GetID());
    }
    out += Ids(hears) + ";\n";
  }
  for (CLMTopicDrawing* t : m.Topics()) {
    out += DescribeZone(t) + " own " + DescribeZone(t->GetOwnTail()) + " lines";
    for (CSXDConnector* line : t->GetChildTails()) out += " " + DescribeZone(line);
    out += ";\n";
  }
  return out;
}

// A root with three sub-topics, one of which has a sub-topic of its own.
void Tree(ProbedKernel& k) {
  CLMTopicDrawing* root = k.NewTopic(0, 0, 140, 60);
  CLMTopicDrawing* a = k.NewTopic(300, -80, 120, 50);
  CLMTopicDrawing* b = k.NewTopic(300, 120, 100, 40);
  CLMTopicDrawing* c = k.NewTopic(520, -140, 80, 30);
  k.Link(root, a);
  k.Link(root, b);
  k.Link(a, c);
  k.Step([&] { SXDCast<CLMTopicTail>(b->GetOwnTail())->SetKind(CLMTopicTail::kElbow); });
}

struct SMap {
  const char* name;
  std::function<void(ProbedKernel&)> make;
  // Which lines rest as soon as they are read, in id order.
  std::vector<bool> restAsRead;
  // Which of those nothing woke by the end of the load.
  std::vector<bool> restedAsReadAtEndOfLoad;
  // Which rest once the load is over, and after the lay that follows it.
  std::vector<bool> restAfterLoad;
};

const SMap kMaps[] = {
    // The root's line joins no topic and was never laid: its bounds are not its anchors' span.
    {"a tree",
     Tree,
     {false, true, true, true},
     {false, true, true, true},
     {false, true, true, true}},
    // Moved into a layer made after it, the line's layer is read after it: bound at the end.
    {"a line in a layer made after it",
     [](ProbedKernel& k) {
       Tree(k);
       k.Step([&] { k.Lines()[2]->SetLayer(k.dm->AddLayer()); });
     },
     {false, true, false, true},
     {false, true, false, true},
     {false, true, true, true}},
    // The parent topic made after its sub-topic: the line's destination is read after it.
    {"a line to a parent topic made after it",
     [](ProbedKernel& k) {
       Tree(k);
       CLMTopicDrawing* below = k.Topics()[3];
       CLMTopicDrawing* above = k.NewTopic(700, -200, 90, 30);
       k.Step([&] {
         SXDCast<CLMTopicDrawing>(below->GetParentTopicDrawing())
             ->RemoveChildTail(below->GetOwnTail());
       });
       k.Link(above, below);
     },
     {false, true, true, true, false},
     {false, true, true, true, false},
     {false, true, true, true, false}},
    // Heard by a topic that is neither of its ends: the listener is read as a reference.
    {"a line heard by another topic",
     [](ProbedKernel& k) {
       Tree(k);
       k.Step([&] { k.Lines()[1]->AddListener(k.Topics()[3]->AsListener()); });
     },
     {false, true, true, true},
     {false, true, true, true},
     {false, true, true, true}},
    // An own style (the page's default style is the one a line at rest takes) keeps it awake.
    {"a line with a style of its own",
     [](ProbedKernel& k) {
       Tree(k);
       k.SetLong(k.Lines()[3], 285, 4);
     },
     {false, true, true, false},
     {false, true, true, false},
     {false, true, true, false}},
};

TEST(LinesRestAsRead, RestRightAfterTheirRecordStayAtRestAndBindAsOnAPlainLoad) {
  for (const SMap& map : kMaps) {
    SCOPED_TRACE(map.name);
    const std::vector<uint8_t> bytes = MapBytes(map.make);
    ASSERT_FALSE(bytes.empty());
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    const std::vector<bool> none(map.restAsRead.size(), false);
    EXPECT_EQ(opened.atProbe, map.restAsRead);
    EXPECT_EQ(opened.restedAsReadAtEndOfLoad, map.restedAsReadAtEndOfLoad);
    EXPECT_EQ(opened.afterLoad, map.restAfterLoad);
    EXPECT_EQ(opened.afterLay, map.restAfterLoad);
    EXPECT_EQ(opened.Resting(), map.restAfterLoad);
    EXPECT_EQ(plain.atProbe, none);
    EXPECT_EQ(plain.Resting(), none);
    EXPECT_EQ(References(opened), References(plain));
    EXPECT_EQ(
        BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)), "");
    // Woken by a step, each line holds what the plain load bound.
    opened.Step([&] {
      for (CLMTopicTail* line : opened.Lines()) line->WakeFromRest();
    });
    EXPECT_EQ(opened.Resting(), none);
    EXPECT_EQ(References(opened), References(plain));
    EXPECT_EQ(
        BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)), "");
  }
}

// Woken while the load still reads, a line takes back the ends the load is to bind.
TEST(LinesRestAsRead, ALineWokenBeforeTheLoadBindsHoldsWhatAPlainLoadBinds) {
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
    EXPECT_EQ(opened.restedAsReadAtEndOfLoad, std::vector<bool>(map.restAsRead.size(), false));
    EXPECT_EQ(opened.Resting(), map.restAfterLoad);
    EXPECT_EQ(References(opened), References(plain));
    EXPECT_EQ(
        BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)), "");
  }
}

// A paste's records are steps of their own: even in a step that starts the history, the lines it
// makes stay awake as they are read, and bind and store as the same paste on the map loaded
// plainly.
TEST(LinesRestAsRead, APasteInAStepThatStartsTheHistoryLeavesItsLinesAwake) {
  const std::vector<uint8_t> bytes = MapBytes(Tree);
  ASSERT_FALSE(bytes.empty());
  LoadedMap opened(bytes, true);
  LoadedMap plain(bytes, false);
  ASSERT_TRUE(opened.loaded && plain.loaded);
  for (LoadedMap* m : {&opened, &plain}) {
    CSXObjectManager_RTTIObject& om = *m->kernel->GetObjectManager();
    CLMTopicDrawing* topic = m->Topics()[3];
    const std::vector<int32_t> ids{topic->GetID(), topic->GetOwnTail()->GetID()};
    const std::vector<uint8_t> set =
        SXStoreToBytes([&](CSXArch& ar) { om.WriteObjectSet(ar, ids); });
    const size_t lines = m->Lines().size();
    std::vector<bool> pasted;
    m->Step([&] {
      m->undo.MakeStepBaseline();
      SXParameterMap idMap;
      EXPECT_TRUE(
          SXLoadFromBytes(set, [&](CSXArch& ar) { return om.ReadObjectSet(ar, {}, idMap); }));
      for (size_t i = lines; i < m->Lines().size(); ++i)
        pasted.push_back(m->Lines()[i]->IsAtRest());
    });
    EXPECT_FALSE(pasted.empty());
    EXPECT_EQ(pasted, std::vector<bool>(pasted.size(), false));
  }
  EXPECT_EQ(References(opened), References(plain));
  EXPECT_EQ(BytesDifference(StoreCompactKernel(*opened.kernel), StoreCompactKernel(*plain.kernel)),
            "");
}

// A file that breaks off anywhere, after lines rested already included, loads nothing and leaves
// the page as it was; the whole file then loads into it as into a new page.
TEST(LinesRestAsRead, AFileCutShortWhileItsLinesAreReadLoadsNothing) {
  const std::vector<uint8_t> bytes = MapBytes(Tree);
  ASSERT_FALSE(bytes.empty());
  LoadedMap whole(bytes, true);
  ASSERT_TRUE(whole.loaded);
  ExpectCutShortOpensNothing<ProbedKernel>(bytes, 7, StoreCompactKernel(*whole.kernel),
                                           [](ProbedKernel& page) { return page.Lines().empty(); });
}

}  // namespace
