// The drawing kernel's records: a page holding every object type stores, loads and stores
// again to the same bytes; damaged data fails the load and leaves the kernel as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drawing/zones/CSXDClickZones.h"
#include "framework/core/CSXSmallPool.h"
#include "framework/kernel/CSXReadingRecord.h"
#include "tests/drawing/DrawingTestSupport.h"

using namespace ideora::test;

namespace {

// A page with two layers, derived styles with attributes of every kind, drawings with
// children, zones, a text child, own and shared styles, a hidden drawing and a connector.
struct RichPage : DrawKernelFixture {
  RichPage() {
    Step([&] {
      shared = styles().CreateStyleFrom(true, true);
      shared->SetName(u"Shared");
      dynamic_cast<CSXDStyleAttribVariant*>(shared->GetAttrib(SXDLineWidth, true, true))
          ->SetDouble(3.5);
      dynamic_cast<CSXDStyleAttribColor*>(shared->GetAttrib(SXDFillColor, true, true))
          ->SetColor(TK_COLOR::FromARGB(200, 1, 2, 3));
      dynamic_cast<CSXDStyleAttribPoint*>(shared->AddAttrib(300, &CSXDStyleAttribPoint::classID))
          ->SetPoint(1.5, 2.5);
      dynamic_cast<CSXDStyleAttribSize*>(shared->AddAttrib(301, &CSXDStyleAttribSize::classID))
          ->SetSize(3, 4);
      dynamic_cast<CSXDStyleAttribRect*>(shared->AddAttrib(302, &CSXDStyleAttribRect::classID))
          ->SetRect({1, 2, 3, 4});
      derived = styles().CreateStyle(shared, true);
      top = dm->AddLayer();
    });
    a = NewDrawing(10, 20, 100, 50);
    b = NewDrawing(300, 40, 80, 30);
    dm->SetCurrentLayer(top);
    hidden = NewDrawing(0, 0, 5, 5);
    link = NewDrawing(0, 0, 1, 1);
    Step([&] {
      a->SetText(u"not stored");
      a->ShowHandles(255);
      a->SetBaseStyleId(derived->GetId());
      b->MakeOwnStyle();
      b->SetAngle(0.3);
      child = dm->CreateDrawing(&CSXDConnector::classID);
      a->Add(child);
      child->SetOrigin({5, 5});
      hidden->Hide();
      link->SetEnds(a, b);
      top->SetSelectable(false);
    });
  }
  CSXDStyle* shared = nullptr;
  CSXDStyle* derived = nullptr;
  CSXDLayer* top = nullptr;
  CSXDConnector* a = nullptr;
  CSXDConnector* b = nullptr;
  CSXDConnector* hidden = nullptr;
  CSXDConnector* link = nullptr;
  CSXDDrawing* child = nullptr;
};

// The first alive connector whose origin is the given one.
CSXDConnector* FindAt(CSXDrawKernel& k, SXPointD origin) {
  CSXDConnector* found = nullptr;
  k.GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    auto* c = SXDCast<CSXDConnector>(o);
    if (!found && c && c->IsAlive() && c->GetOrigin() == origin) found = c;
  });
  return found;
}

TEST(DrawKernelRecordsTest, StoreLoadStoreGivesTheSameBytes) {
  RichPage page;
  const std::vector<uint8_t> first = StoreKernel(*page.kernel);
  DrawKernelFixture loaded;
  ASSERT_TRUE(LoadKernel(*loaded.kernel, first));
  const std::vector<uint8_t> second = StoreKernel(*loaded.kernel);
  DrawKernelFixture again;
  ASSERT_TRUE(LoadKernel(*again.kernel, second));
  EXPECT_EQ(StoreKernel(*again.kernel), second);
  EXPECT_EQ(second, first);

  // What was loaded is wired as it was.
  CSXDrawKernel& k = *loaded.kernel;
  CSXDDrawManager* dm = k.GetDrawManager();
  ASSERT_EQ(dm->GetLayerCount(), 2);
  EXPECT_EQ(dm->GetCurrentLayer(), dm->GetLayerAt(1));
  EXPECT_FALSE(dm->GetLayerAt(1)->IsSelectable());
  EXPECT_EQ(dm->GetCount(), 4);
  CSXDConnector* a = FindAt(k, {10, 20});
  CSXDConnector* b = FindAt(k, {300, 40});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetLayer(), dm->GetLayerAt(0));
  EXPECT_EQ(a->GetZoneCount(), 8);
  EXPECT_NEAR(b->GetAngle(), 0.3, 0);
  // The text child came back without its text.
  auto* text = SXDCast<CSXDTextDrawing>(a->FindChildByClass(&CSXDTextDrawing::classID));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetTextLength(), 0);
  // Styles: the shared chain and its values.
  CSXDStyle* style = a->GetStyle(false);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->ReadDouble(SXDLineWidth), 3.5);
  EXPECT_EQ(style->GetBaseStyle()->GetName(), u"Shared");
  EXPECT_EQ(style->GetBaseStyle()->GetBaseStyle(), k.GetStyleManager()->GetDefaultStyle());
  EXPECT_NE(b->GetStyle(true), nullptr);
  // Listeners: the connector hears its ends, drawings hear their handles again.
  CSXDConnector* connector = nullptr;
  k.GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    auto* c = SXDCast<CSXDConnector>(o);
    if (c && c->IsAlive() && c->GetSource()) connector = c;
  });
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(connector->GetSource(), a);
  EXPECT_EQ(connector->GetDestination(), b);
  EXPECT_TRUE(a->HasListener(connector->AsListener()));
  loaded.Step([&] { a->FindZoneByClass(&CSXDHRActiveZone::classID)->Move({10, 0}); });
  EXPECT_EQ(a->GetSize().x, 110);
  // The child drawn last is hit first.
  EXPECT_EQ(dm->HitTest({16, 26}), a->GetAt(1));
  EXPECT_EQ(dm->HitTest({100, 60}), a);
}

// The bytes around offset i, the one at i marked.
std::string HexDumpAround(const std::vector<uint8_t>& b, size_t i) {
  std::string out;
  char buf[8];
  for (size_t k = i > 40 ? i - 40 : 0; k < std::min(b.size(), i + 40); ++k) {
    snprintf(buf, sizeof buf, "%02x%s", b[k], k == i ? "*" : " ");
    out += buf;
  }
  return out;
}

// Stores the page, loads the damaged bytes into the target and checks the target is unchanged.
void ExpectRejected(DrawKernelFixture& target, const std::vector<uint8_t>& damaged) {
  const std::vector<uint8_t> before = StoreKernel(*target.kernel);
  EXPECT_FALSE(LoadKernel(*target.kernel, damaged));
  EXPECT_FALSE(target.undo().IsInCommand());
  const std::vector<uint8_t> after = StoreKernel(*target.kernel);
  if (after != before) {
    size_t i = 0;
    while (i < after.size() && i < before.size() && after[i] == before[i]) ++i;
    ADD_FAILURE() << "the kernel changed at byte " << i << ": " << HexDumpAround(before, i)
                  << " became " << HexDumpAround(after, i);
  }
}

TEST(DrawKernelRecordsTest, DamagedDataFailsTheLoadAndChangesNothing) {
  RichPage page;
  const std::vector<uint8_t> bytes = StoreKernel(*page.kernel);
  RichPage target;
  for (size_t cut = 0; cut < bytes.size(); cut += 13) {
    SCOPED_TRACE(cut);
    ExpectRejected(target, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
  }
  // A count that the data cannot hold fails before anything is allocated for it.
  const char name[] = "CSXDDrawManager";
  auto it = std::search(bytes.begin(), bytes.end(), name, name + std::strlen(name));
  ASSERT_NE(it, bytes.end());
  std::vector<uint8_t> huge = bytes;
  const size_t count = static_cast<size_t>(it - bytes.begin()) + std::strlen(name) + 4;
  huge[count] = 0xFF;
  huge[count + 1] = 0xFF;
  huge[count + 2] = 0xFF;
  huge[count + 3] = 0x7F;
  ExpectRejected(target, huge);
  // A class name nobody registered.
  std::vector<uint8_t> unknown = bytes;
  unknown[static_cast<size_t>(it - bytes.begin()) + 3] = 'Q';
  ExpectRejected(target, unknown);
}

TEST(DrawKernelRecordsTest, UnresolvedEntriesAreDroppedAfterTheLoad) {
  DrawKernelFixture source;
  CSXDConnector* kept = source.NewDrawing(0, 0, 10, 10);
  CSXDConnector* gone = source.NewDrawing(20, 0, 10, 10);
  source.Step([&] { gone->Delete(); });
  // Lists that still name the dead drawing store it as -1.
  CSXDLayer* layer = source.dm->GetCurrentLayer();
  source.Step([&] {
    static_cast<CSXDLayerProp*>(layer->GetCurrentState())->storage.children.emplace_back(gone);
    static_cast<CSXDDrawManagerProp*>(source.dm->GetCurrentState())
        ->storage.children.emplace_back(gone);
  });
  DrawKernelFixture target;
  ASSERT_TRUE(LoadKernel(*target.kernel, StoreKernel(*source.kernel)));
  EXPECT_EQ(target.dm->GetCount(), 1);
  EXPECT_EQ(target.dm->GetCurrentLayer()->GetCount(), 1);
  EXPECT_NE(target.dm->HitTest({5, 5}), nullptr);
  EXPECT_EQ(target.dm->HitTest({25, 5}), nullptr);
  (void)kept;
}

// A record read into a fresh object of its class, once attached as a load attaches what it reads
// (its defaults left to the record) and once with its defaults taken first: the two end with the
// same snapshot and store the same record. A default the record does not set would differ.
template <class T>
void ExpectReadAlike(RichPage& page, CSXDObject* original) {
  SCOPED_TRACE(original->GetClassID()->GetName());
  const std::vector<uint8_t> record = StoreBytes([&](CSXArch& ar) { original->Serialize(ar); });
  std::unique_ptr<CSXStateUndoObjectData> states[2];
  std::vector<uint8_t> stored[2];
  for (int skip = 0; skip < 2; ++skip) {
    page.Step([&] {
      CSXObjectT<SXDClassID>* made = SXDCreate<T>(&page.context());
      ASSERT_NE(made, nullptr);
      if (skip == 1) {
        const CSXReadingRecord reading(made);
        made->Attach();
      } else {
        made->Attach();
      }
      T* object = SXDCast<T>(made);
      ASSERT_TRUE(LoadBytes(record, [&](CSXArch& ar) {
        object->Serialize(ar);
        return true;
      }));
      states[skip] = object->CreateStateData();
      states[skip]->CopyFrom(*object->GetCurrentState());
      stored[skip] = StoreBytes([&](CSXArch& ar) { object->Serialize(ar); });
    });
    ASSERT_NE(states[skip], nullptr);
  }
  EXPECT_TRUE(states[1]->IsEqual(*states[0]));
  EXPECT_EQ(stored[1], stored[0]);
}

TEST(DrawKernelRecordsTest, ObjectsReadWithoutTheirDefaultsEqualThoseReadAfterThem) {
  RichPage page;
  page.Step([&] {
    auto* trigger = static_cast<CSXDTriggerActiveZone*>(
        page.b->CreateZone(SXDFourCC('b', 't', 'n', ' '), &CSXDTriggerActiveZone::classID));
    trigger->SetOrigin({3, 4});
    trigger->SetSize({7, 9});
    trigger->SetTriggerState(3);
    page.b->ShowHandles(255);
  });
  std::vector<CSXDObject*> objects;
  page.objects().ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    auto* d = dynamic_cast<CSXDObject*>(o);
    if (d && d->IsAlive()) objects.push_back(d);
  });
  std::set<const ClassID*> checked;
  auto check = [&]<class T>(T*, CSXDObject* o) {
    if (o->GetClassID() != &T::classID) return;
    ExpectReadAlike<T>(page, o);
    checked.insert(&T::classID);
  };
  for (CSXDObject* o : objects) {
    check(static_cast<CSXDConnector*>(nullptr), o);
    check(static_cast<CSXDTextDrawing*>(nullptr), o);
    check(static_cast<CSXDTriggerActiveZone*>(nullptr), o);
    check(static_cast<CSXDHLActiveZone*>(nullptr), o);
    check(static_cast<CSXDVTActiveZone*>(nullptr), o);
    check(static_cast<CSXDRBActiveZone*>(nullptr), o);
  }
  // The page has each kind whose defaults a load leaves to the record: a drawing, a handle of
  // each tag and a trigger.
  for (const ClassID* kind : {&CSXDConnector::classID, &CSXDTriggerActiveZone::classID,
                              &CSXDHLActiveZone::classID, &CSXDVTActiveZone::classID}) {
    EXPECT_EQ(checked.count(kind), 1u) << kind->GetName();
  }
}

// A zone stored with its parent as the one listener, one heard by its parent and another
// drawing, and one heard by no one each come back heard as they were, and store the same bytes.
TEST(DrawKernelRecordsTest, LoadedZonesAreHeardByTheirStoredListeners) {
  DrawKernelFixture source;
  CSXDConnector* a = source.NewDrawing(0, 0, 40, 20);
  CSXDConnector* b = source.NewDrawing(100, 0, 40, 20);
  source.Step([&] { a->ShowHandles(255); });
  a->FindZoneByClass(&CSXDHRActiveZone::classID)->AddListener(b->AsListener());
  a->FindZoneByClass(&CSXDVTActiveZone::classID)->RemoveListener(a->AsListener());
  const std::vector<uint8_t> first = StoreKernel(*source.kernel);
  DrawKernelFixture target;
  ASSERT_TRUE(LoadKernel(*target.kernel, first));
  EXPECT_EQ(StoreKernel(*target.kernel), first);
  CSXDConnector* la = FindAt(*target.kernel, {0, 0});
  CSXDConnector* lb = FindAt(*target.kernel, {100, 0});
  ASSERT_TRUE(la && lb);
  ASSERT_EQ(la->GetZoneCount(), 8);
  for (int32_t i = 0; i < la->GetZoneCount(); ++i) {
    CSXDActiveZone* zone = la->GetZone(i);
    const bool right = zone->GetClassID() == &CSXDHRActiveZone::classID;
    const bool top = zone->GetClassID() == &CSXDVTActiveZone::classID;
    EXPECT_EQ(zone->HasListener(la->AsListener()), !top) << i;
    EXPECT_EQ(zone->HasListener(lb->AsListener()), right) << i;
    EXPECT_EQ(zone->GetListeners().size(), top ? 0u : right ? 2u : 1u) << i;
  }
  // The drawing still follows a drag of its loaded handle.
  target.Step([&] { la->FindZoneByClass(&CSXDHRActiveZone::classID)->Move({10, 0}); });
  EXPECT_EQ(la->GetSize().x, 50);
}

// Each set of listeners a zone can be stored with (the parent alone, before or after the others,
// or not at all) loads heard by the same drawings and stores the same bytes; a drawing-kernel
// object comes from the pool of its size.
TEST(DrawKernelRecordsTest, EveryStoredListenerSetOfAZoneComesBack) {
  struct SCase {
    const char* name;
    bool parent;
    bool second;
    bool third;
  };
  const SCase cases[] = {
      {"no one", false, false, false},           {"the parent", true, false, false},
      {"another drawing", false, true, false},   {"parent and another", true, true, false},
      {"two other drawings", false, true, true}, {"all three", true, true, true},
  };
  // Listeners are stored by id: the handle's drawing is made first or last of the three.
  for (const bool ownerLast : {false, true}) {
    for (const SCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ownerLast ? ", owner last" : ", owner first"));
      DrawKernelFixture source;
      CSXDConnector* made[3] = {};
      for (int i = 0; i < 3; ++i) made[i] = source.NewDrawing(100.0 * i, 0, 40, 20);
      const int owner = ownerLast ? 2 : 0;
      const int second = ownerLast ? 0 : 1;
      const int third = ownerLast ? 1 : 2;
      CSXDConnector* a = made[owner];
      source.Step([&] { a->ShowHandles(CSXDRBActiveZone::kBit); });
      CSXDActiveZone* handle = a->FindZoneByClass(&CSXDRBActiveZone::classID);
      ASSERT_NE(handle, nullptr);
      if (CSXSmallPool::IsPooling()) {
        EXPECT_EQ(SXSmallBlockSize(handle), (sizeof(CSXDRBActiveZone) + 7) / 8 * 8);
      }
      if (!c.parent) handle->RemoveListener(a->AsListener());
      if (c.second) handle->AddListener(made[second]->AsListener());
      if (c.third) handle->AddListener(made[third]->AsListener());
      const std::vector<uint8_t> first = StoreKernel(*source.kernel);
      DrawKernelFixture target;
      ASSERT_TRUE(LoadKernel(*target.kernel, first));
      EXPECT_EQ(StoreKernel(*target.kernel), first);
      CSXDConnector* loadedMade[3] = {};
      for (int i = 0; i < 3; ++i) loadedMade[i] = FindAt(*target.kernel, {100.0 * i, 0});
      ASSERT_TRUE(loadedMade[0] && loadedMade[1] && loadedMade[2]);
      CSXDConnector* la = loadedMade[owner];
      CSXDActiveZone* loaded = la->FindZoneByClass(&CSXDRBActiveZone::classID);
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(loaded->HasListener(la->AsListener()), c.parent);
      EXPECT_EQ(loaded->HasListener(loadedMade[second]->AsListener()), c.second);
      EXPECT_EQ(loaded->HasListener(loadedMade[third]->AsListener()), c.third);
      EXPECT_EQ(loaded->GetListeners().size(), size_t{c.parent} + c.second + c.third);
      // A drag of the loaded handle still resizes its drawing when the drawing hears it.
      target.Step([&] { loaded->Move({10, 10}); });
      EXPECT_EQ(la->GetSize().x, c.parent ? 50 : 40);
    }
  }
}

// A connector's listeners that are its ends load as flags and the others as references: each
// set it can be stored with comes back heard by the same drawings, through undo and redo, and
// stores the same bytes, whether its ends were made before or after it.
TEST(DrawKernelRecordsTest, EveryStoredListenerSetOfAConnectorComesBack) {
  enum : int { kSource = 1, kDestination = 2, kOther = 4 };
  struct SCase {
    const char* name;
    int heard;
    bool loop;  // source and destination the same drawing
  };
  const SCase cases[] = {
      {"no one", 0, false},
      {"its destination", kDestination, false},
      {"its source", kSource, false},
      {"both ends", kSource | kDestination, false},
      {"another drawing", kOther, false},
      {"destination and another", kDestination | kOther, false},
      {"both ends and another", kSource | kDestination | kOther, false},
      {"its one end of a loop", kSource, true},
      {"its one end of a loop and another", kSource | kOther, true},
  };
  for (const bool endsFirst : {false, true}) {
    for (const SCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (endsFirst ? ", ends made first" : ", ends made last"));
      DrawKernelFixture source;
      // Drawings at x = 0 (the connector), 100 (source), 200 (destination), 300 (another).
      CSXDConnector* made[4] = {};
      for (const int i : endsFirst ? std::vector<int>{1, 2, 3, 0} : std::vector<int>{0, 1, 2, 3}) {
        made[i] = source.NewDrawing(100.0 * i, 0, 40, 20);
      }
      CSXDConnector* link = made[0];
      CSXDConnector* dest = c.loop ? made[1] : made[2];
      source.Step([&] { link->SetEnds(made[1], dest); });
      // Its parent goes on hearing it.
      CSXListener* parent = link->GetParent()->AsListener();
      for (CSXListener* l :
           std::vector<CSXListener*>(link->GetListeners().begin(), link->GetListeners().end())) {
        if (l != parent) link->RemoveListener(l);
      }
      ASSERT_TRUE(link->HasListener(parent));
      if (c.heard & kSource) link->AddListener(made[1]->AsListener());
      if (c.heard & kDestination) link->AddListener(dest->AsListener());
      if (c.heard & kOther) link->AddListener(made[3]->AsListener());
      const std::vector<uint8_t> first = StoreKernel(*source.kernel);
      DrawKernelFixture target;
      ASSERT_TRUE(LoadKernel(*target.kernel, first));
      EXPECT_EQ(StoreKernel(*target.kernel), first);
      CSXDConnector* loaded[4] = {};
      for (int i = 0; i < 4; ++i) loaded[i] = FindAt(*target.kernel, {100.0 * i, 0});
      ASSERT_TRUE(loaded[0] && loaded[1] && loaded[2] && loaded[3]);
      CSXDConnector* loadedDest = c.loop ? loaded[1] : loaded[2];
      ASSERT_EQ(loaded[0]->GetSource(), loaded[1]);
      ASSERT_EQ(loaded[0]->GetDestination(), loadedDest);
      const auto expectHeard = [&] {
        CSXDConnector* l = loaded[0];
        EXPECT_EQ(l->HasListener(loaded[1]->AsListener()), (c.heard & kSource) != 0);
        if (!c.loop) {
          EXPECT_EQ(l->HasListener(loaded[2]->AsListener()), (c.heard & kDestination) != 0);
        }
        EXPECT_EQ(l->HasListener(loaded[3]->AsListener()), (c.heard & kOther) != 0);
        EXPECT_TRUE(l->HasListener(l->GetParent()->AsListener()));
        EXPECT_EQ(l->GetListeners().size(),
                  1 + static_cast<size_t>(std::popcount(static_cast<unsigned>(c.heard))));
        // The ends hear of the connector as before.
        EXPECT_TRUE(loaded[1]->HasListener(l->AsListener()));
        EXPECT_TRUE(loadedDest->HasListener(l->AsListener()));
      };
      expectHeard();
      target.Step([&] { loaded[0]->SetOrigin({0, 50}); });
      target.undo().Undo();
      expectHeard();
      target.undo().Redo();
      expectHeard();
      target.undo().Undo();
      EXPECT_EQ(StoreKernel(*target.kernel), first);
    }
  }
}

// Drawings stored as each other's parent (two, or a longer ring) fail the load before anything
// walks up from them, and the page stays as it was; also when the first way walked up is a
// drawing's whose parent lies on the ring.
TEST(DrawKernelRecordsTest, DrawingsThatAreEachOthersParentFailTheLoad) {
  for (const bool tail : {false, true}) {
    for (const int ring : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "ring " << ring << " tail " << tail);
      DrawKernelFixture source;
      CSXDConnector* below = tail ? source.NewDrawing(200, 0, 5, 5) : nullptr;
      std::vector<CSXDConnector*> chain;
      for (int i = 0; i < ring; ++i) chain.push_back(source.NewDrawing(10.0 * i, 0, 5, 5));
      source.NewDrawing(100, 100, 5, 5);
      source.Step([&] {
        for (int i = 1; i < ring; ++i)
          chain[static_cast<size_t>(i - 1)]->Add(chain[static_cast<size_t>(i)]);
        if (below) chain.back()->Add(below);
        // As a damaged file would hold it: the first drawing's parent is the last.
        chain.front()->SetParent(chain.back());
      });
      const std::vector<uint8_t> bytes = StoreKernel(*source.kernel);
      DrawKernelFixture target;
      target.NewDrawing(1, 2, 3, 4);
      ExpectRejected(target, bytes);
      EXPECT_NE(target.dm->HitTest({2, 3}), nullptr);
    }
  }
}

// A page stored without layers gets one on load, holding the drawings of its top, and new
// drawings go into it.
TEST(DrawKernelRecordsTest, APageStoredWithoutLayersGetsOne) {
  DrawKernelFixture source;
  source.NewDrawing(0, 0, 10, 10);
  source.Step(
      [&] { static_cast<CSXDDrawManagerProp*>(source.dm->GetCurrentState())->layers.clear(); });
  DrawKernelFixture target;
  ASSERT_TRUE(LoadKernel(*target.kernel, StoreKernel(*source.kernel)));
  ASSERT_EQ(target.dm->GetLayerCount(), 1);
  CSXDLayer* layer = target.dm->GetCurrentLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetCount(), 1);
  EXPECT_NE(target.dm->HitTest({5, 5}), nullptr);
  CSXDConnector* added = target.NewDrawing(20, 0, 10, 10);
  EXPECT_EQ(added->GetLayer(), layer);
  EXPECT_NE(target.dm->HitTest({25, 5}), nullptr);
}

TEST(DrawKernelRecordsTest, LoadedBaseStyleCyclesAreBroken) {
  DrawKernelFixture source;
  CSXDStyle* x = nullptr;
  CSXDStyle* y = nullptr;
  source.Step([&] {
    x = source.styles().CreateStyleFrom(true, true);
    y = source.styles().CreateStyle(x, true);
    x->StoreBaseReference(y);  // as a damaged file would hold it
  });
  DrawKernelFixture target;
  ASSERT_TRUE(LoadKernel(*target.kernel, StoreKernel(*source.kernel)));
  CSXDStyleManager& sm = target.styles();
  ASSERT_EQ(sm.GetStyleCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    CSXDStyle* s = sm.GetStyleAt(i);
    int hops = 0;
    for (CSXDStyle* p = s; p && hops < 10; p = p->GetBaseStyle()) ++hops;
    EXPECT_LT(hops, 10);
    EXPECT_NE(s->GetAttrib(SXDLineWidth, false, false), nullptr);
  }
}

TEST(DrawKernelRecordsTest, ALoadedDefaultStyleHoldsExactlyTheAttributesOfTheFile) {
  DrawKernelFixture source;
  source.Step([&] {
    for (int32_t id = 4; id <= 22; ++id) source.styles().GetDefaultStyle()->RemoveAttrib(id);
  });
  DrawKernelFixture target;
  ASSERT_TRUE(LoadKernel(*target.kernel, StoreKernel(*source.kernel)));
  std::vector<int32_t> ids;
  CSXDDefaultStyle* def = target.styles().GetDefaultStyle();
  def->GetAttribIds(ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
  // What the file lacks reads as the built-in default.
  CTKBrush brush;
  def->MakeBrush(brush, SXDFillColor, SXDFillBackColor, SXDFillStyle, false, {0, 0, 1, 1});
  EXPECT_EQ(brush.kind, TKBrushSolid);
  EXPECT_EQ(brush.background, TK_COLOR::FromARGB(255, 255, 255, 255));
}

TEST(DrawKernelRecordsTest, AVersionOneFileGetsARealCurrentStyle) {
  for (int32_t version : {1, 2}) {
    SCOPED_TRACE(version);
    DrawKernelFixture source;
    CSXDStyle* plain = nullptr;
    source.Step([&] {
      plain = source.styles().CreateStyleFrom(true, true);
      static_cast<CSXDStyleManagerProp*>(source.styles().GetCurrentState())
          ->currentStyle.Set(plain);
    });
    std::vector<uint8_t> bytes = StoreKernel(*source.kernel);
    std::memcpy(bytes.data(), &version, 4);
    DrawKernelFixture target;
    ASSERT_TRUE(LoadKernel(*target.kernel, bytes));
    CSXDStyle* current = target.styles().GetCurrentStyle();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(SXIsKindOf<CSXDCurrentStyle>(current), version == 1);
  }
}

}  // namespace
