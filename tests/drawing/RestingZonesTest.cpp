// Resize handles of a loaded page kept at rest: each step, its undo and its redo leave the page
// stored to the same bytes as on a page whose handles were all made; making one is no step.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "drawing/drawings/CSXDRestingZones.h"
#include "drawing/zones/CSXDClickZones.h"
#include "tests/drawing/DrawingTestSupport.h"

using namespace ideora::test;

namespace {

// Two drawings with all handles, the second holding a child with two of them, and drawings
// without any; `listeners` of those listen to one handle of the first. `grow` widens the
// first two, which moves their handles elsewhere; `alike` gives the second the first's size, so
// that their handles stand alike.
std::vector<uint8_t> PageBytes(int listeners = 0, double grow = 0, bool alike = false) {
  DrawKernelFixture page;
  CSXDConnector* a = page.NewDrawing(10, 20, 100 + grow, 50);
  CSXDConnector* b =
      alike ? page.NewDrawing(300, 40, 100 + grow, 50) : page.NewDrawing(300, 40, 80 + grow, 30);
  std::vector<CSXDConnector*> plain{page.NewDrawing(0, 0, 5, 5)};
  for (int i = 1; i < listeners; ++i) plain.push_back(page.NewDrawing(i, 0, 5, 5));
  page.Step([&] {
    a->ShowHandles(255);
    b->ShowHandles(255);
    CSXDDrawing* child = page.dm->CreateDrawing(&CSXDConnector::classID);
    b->Add(child);
    child->SetOrigin({5, 5});
    child->SetSize({20, 10});
    child->ShowHandles(CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit);
    for (int i = 0; i < listeners; ++i)
      a->FindZoneByClass(&CSXDRBActiveZone::classID)->AddListener(plain[i]);
  });
  return StoreKernel(*page.kernel);
}

// A page loaded from the bytes as a document opens it: the load starts the history.
struct LoadedPage : DrawKernelFixture {
  explicit LoadedPage(const std::vector<uint8_t>& bytes) { loaded = Open(bytes); }
  bool Open(const std::vector<uint8_t>& bytes) {
    bool ok = false;
    Step([&] {
      undo().MakeStepBaseline();
      ok = LoadKernel(*kernel, bytes);
    });
    return ok;
  }
  CSXDDrawing* Top(int32_t index) { return dm->GetAt(index); }
  // Every handle made, as before handles were kept at rest.
  void MakeAll() {
    for (int32_t i = 0; Top(i); ++i) {
      Top(i)->Zones();
      for (int32_t j = 0; Top(i)->GetAt(j); ++j) Top(i)->GetAt(j)->Zones();
    }
  }
  std::vector<uint8_t> Bytes() { return StoreKernel(*kernel); }
  // Where the zones of the top drawings and of their children stand, every zone made.
  std::vector<SXRectD> HandleBounds() {
    std::vector<SXRectD> bounds;
    auto add = [&](CSXDDrawing* d) {
      for (const auto& ref : d->Zones()) bounds.push_back(ref->GetBounds());
    };
    for (int32_t i = 0; Top(i); ++i) {
      add(Top(i));
      for (int32_t j = 0; Top(i)->GetAt(j); ++j) add(Top(i)->GetAt(j));
    }
    return bounds;
  }
  bool loaded = false;
};

TEST(RestingZones, ALoadKeepsHandlesAtRestAndStoresTheSameBytes) {
  const std::vector<uint8_t> bytes = PageBytes();
  LoadedPage page(bytes);
  ASSERT_TRUE(page.loaded);
  EXPECT_EQ(page.objects().GetRestingCount(), 18u);
  EXPECT_TRUE(page.Top(0)->HasRestingZones());
  EXPECT_EQ(page.Bytes(), bytes);
  // Stored again after all were made, and after a load of what was stored.
  page.MakeAll();
  EXPECT_EQ(page.objects().GetRestingCount(), 0u);
  EXPECT_FALSE(page.undo().CanUndo());
  EXPECT_EQ(page.Bytes(), bytes);
  LoadedPage again(page.Bytes());
  EXPECT_EQ(again.Bytes(), bytes);
}

// A drawing with more zones than most, some of them made: every one at rest is heard by its
// parent again, and the page stores as read.
TEST(RestingZones, ADrawingWithManyZonesHearsEveryOne) {
  DrawKernelFixture page;
  CSXDConnector* d = page.NewDrawing(10, 20, 100, 50);
  const ClassID* const classes[] = {&CSXDHLActiveZone::classID, &CSXDRBActiveZone::classID,
                                    &CSXDVTActiveZone::classID};
  page.Step([&] {
    for (int i = 0; i < 40; ++i) {
      CSXDActiveZone* zone = d->CreateZone(i, classes[i % 3]);
      zone->SetOrigin({i * 1.0, 2.0});
    }
  });
  const std::vector<uint8_t> bytes = StoreKernel(*page.kernel);
  LoadedPage loaded(bytes);
  ASSERT_TRUE(loaded.loaded);
  EXPECT_EQ(loaded.objects().GetRestingCount(), 40u);
  EXPECT_EQ(loaded.Bytes(), bytes);
  // Some made, the rest heard as they are.
  for (int i : {3, 17, 31}) loaded.objects().FindObject(loaded.Top(0)->ZoneRefs()[i].GetID());
  EXPECT_EQ(loaded.objects().GetRestingCount(), 37u);
  EXPECT_EQ(loaded.Bytes(), bytes);
  loaded.MakeAll();
  EXPECT_EQ(loaded.Bytes(), bytes);
}

// A drawing whose records are read in two runs, its child's between them (a zone made after
// the child): it keeps every one at rest, stored and placed as a load that makes them all
// would have them.
TEST(RestingZones, ADrawingReadAroundItsChildKeepsAllItsZones) {
  DrawKernelFixture page;
  CSXDConnector* a = page.NewDrawing(10, 20, 100, 50);
  page.Step([&] {
    a->ShowHandles(CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit);
    CSXDDrawing* child = page.dm->CreateDrawing(&CSXDConnector::classID);
    a->Add(child);
    child->SetOrigin({5, 5});
    child->SetSize({20, 10});
    child->ShowHandles(255);
    a->CreateZone(7, &CSXDVTActiveZone::classID)->SetOrigin({3, 4});
  });
  const std::vector<uint8_t> bytes = StoreKernel(*page.kernel);
  LoadedPage loaded(bytes);
  ASSERT_TRUE(loaded.loaded);
  EXPECT_EQ(loaded.objects().GetRestingCount(), 11u);
  EXPECT_EQ(loaded.Bytes(), bytes);
  LoadedPage made({});
  ASSERT_TRUE(LoadKernel(*made.kernel, bytes));
  EXPECT_EQ(made.objects().GetRestingCount(), 0u);
  EXPECT_EQ(loaded.HandleBounds(), made.HandleBounds());
  EXPECT_EQ(loaded.objects().GetRestingCount(), 0u);
  EXPECT_EQ(loaded.Bytes(), bytes);
}

// However many listen, also as many as a count of the references to a handle could lose.
TEST(RestingZones, AHandleHeardByMoreThanItsParentIsMade) {
  for (int listeners : {1, 254, 255, 256, 257, 300}) {
    SCOPED_TRACE(listeners);
    const std::vector<uint8_t> bytes = PageBytes(listeners);
    LoadedPage page(bytes);
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(page.objects().GetRestingCount(), 17u);
    EXPECT_EQ(page.Bytes(), bytes);
  }
}

TEST(RestingZones, AFailedLoadLeavesNoIdAtRest) {
  // The cut page's handles stand as the kept page's do, or elsewhere (geometries new to the
  // page, which the failed load must take back).
  for (double grow : {0.0, 7.0}) {
    SCOPED_TRACE(grow);
    std::vector<uint8_t> cut = PageBytes(0, grow);
    cut.resize(cut.size() - 6);
    LoadedPage page(PageBytes());
    const std::vector<uint8_t> kept = page.Bytes();
    EXPECT_FALSE(page.Open(cut));
    EXPECT_EQ(page.objects().GetRestingCount(), 18u);
    EXPECT_EQ(page.Bytes(), kept);
    // Whole loads after the failed one place their handles where they were stored: the first
    // stands elsewhere again, the second as the cut page.
    ASSERT_TRUE(page.Open(PageBytes(0, 13.0)));
    const std::vector<uint8_t> other = PageBytes(0, grow);
    ASSERT_TRUE(page.Open(other));
    EXPECT_EQ(page.objects().GetRestingCount(), 54u);
    LoadedPage alone(other);
    EXPECT_EQ(page.HandleBounds(), alone.HandleBounds());
    EXPECT_EQ(alone.Bytes(), other);
    LoadedPage empty({});
    const std::vector<uint8_t> nothing = empty.Bytes();
    EXPECT_FALSE(empty.Open(cut));
    EXPECT_EQ(empty.objects().GetRestingCount(), 0u);
    EXPECT_EQ(empty.Bytes(), nothing);
  }
}

// More drawings with handles than the reader keeps in one block of its groups, a child read
// between the handles of some: every handle rests and stands where a load making them all puts
// it, and a cut copy of the page fails leaving none at rest.
// A failed load takes back the geometries and lists only it kept. The page loaded after it
// keeps others in their places first, then a handle that stands as one only the failed load
// read, and none of its kind before it: each is placed where it was stored.
TEST(RestingZones, ALoadAfterAFailedOnePlacesHandlesAsTheFailedOneHadThem) {
  std::vector<uint8_t> cut = PageBytes(0, 7.0);
  cut.resize(cut.size() - 6);
  DrawKernelFixture source;
  source.Step([&] {
    for (int i = 0; i < 3; ++i)
      source.NewDrawing(0, 0, 31 + 2 * i, 17 + 2 * i)->ShowHandles(255 & ~CSXDRBActiveZone::kBit);
    // As the cut page's second drawing stands.
    source.NewDrawing(0, 0, 87, 30)->ShowHandles(CSXDRBActiveZone::kBit);
  });
  const std::vector<uint8_t> after = StoreKernel(*source.kernel);
  LoadedPage page(PageBytes());
  EXPECT_FALSE(page.Open(cut));
  ASSERT_TRUE(page.Open(after));
  EXPECT_EQ(page.objects().GetRestingCount(), 18u + 22u);
  LoadedPage alone(after);
  const std::vector<SXRectD> bounds = alone.HandleBounds();
  const std::vector<SXRectD> all = page.HandleBounds();
  ASSERT_GE(all.size(), bounds.size());
  EXPECT_EQ(std::vector<SXRectD>(all.end() - static_cast<std::ptrdiff_t>(bounds.size()), all.end()),
            bounds);
}

TEST(RestingZones, APageOfManyDrawingsRestsEveryHandle) {
  constexpr int kDrawings = 3000;
  DrawKernelFixture page;
  std::vector<CSXDConnector*> drawings;
  // Made in one step: a step each would only make the set-up slow.
  page.Step([&] {
    for (int i = 0; i < kDrawings; ++i) {
      drawings.push_back(SXDCast<CSXDConnector>(page.dm->CreateDrawing(&CSXDConnector::classID)));
      drawings.back()->SetOrigin({i % 50 * 10.0, i / 50 * 10.0});
      drawings.back()->SetSize({5.0 + i % 7, 5.0 + i % 3});
    }
  });
  page.Step([&] {
    for (int i = 0; i < kDrawings; ++i) {
      drawings[i]->ShowHandles(i % 2 ? 255 : CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit);
      if (i % 97 != 0) continue;
      CSXDDrawing* child = page.dm->CreateDrawing(&CSXDConnector::classID);
      drawings[i]->Add(child);
      child->SetSize({2, 2});
      child->ShowHandles(CSXDVTActiveZone::kBit);
      drawings[i]->CreateZone(9, &CSXDVBActiveZone::classID)->SetOrigin({1, i * 1.0});
    }
  });
  const std::vector<uint8_t> bytes = StoreKernel(*page.kernel);
  LoadedPage loaded(bytes);
  ASSERT_TRUE(loaded.loaded);
  size_t handles = 0;
  for (int i = 0; i < kDrawings; ++i) handles += i % 2 ? 8 : 2;
  handles += 2 * ((kDrawings + 96) / 97);
  EXPECT_EQ(loaded.objects().GetRestingCount(), handles);
  EXPECT_EQ(loaded.Bytes(), bytes);
  LoadedPage made({});
  ASSERT_TRUE(LoadKernel(*made.kernel, bytes));
  EXPECT_EQ(made.objects().GetRestingCount(), 0u);
  EXPECT_EQ(loaded.HandleBounds(), made.HandleBounds());
  EXPECT_EQ(loaded.Bytes(), bytes);

  std::vector<uint8_t> cut = bytes;
  cut.resize(cut.size() - 6);
  LoadedPage empty({});
  const std::vector<uint8_t> nothing = empty.Bytes();
  EXPECT_FALSE(empty.Open(cut));
  EXPECT_EQ(empty.objects().GetRestingCount(), 0u);
  EXPECT_EQ(empty.Bytes(), nothing);
}

TEST(RestingZones, ALoadThatCanBeUndoneMakesEveryHandle) {
  const std::vector<uint8_t> bytes = PageBytes();
  DrawKernelFixture page;
  ASSERT_TRUE(LoadKernel(*page.kernel, bytes));
  EXPECT_EQ(page.objects().GetRestingCount(), 0u);
  EXPECT_EQ(StoreKernel(*page.kernel), bytes);
}

TEST(RestingZones, MakingAHandleIsNoStep) {
  LoadedPage page(PageBytes());
  CSXDDrawing* a = page.Top(0);
  const int32_t id = a->ZoneRefs()[2].GetID();
  CSXObjectT<SXDClassID>* found = page.objects().FindObject(id);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetID(), id);
  EXPECT_EQ(a->ZoneRefs()[2].Get(), found);
  EXPECT_EQ(SXDCast<CSXDActiveZone>(found)->GetParent(), a);
  EXPECT_FALSE(page.undo().CanUndo());
  // Made inside a step that is then cancelled: it stays made, and the page as it was.
  const std::vector<uint8_t> bytes = page.Bytes();
  page.context().BeginChange();
  CSXDActiveZone* moved = a->FindZoneByClass(&CSXDRBActiveZone::classID);
  moved->Offset({3, 3});
  page.context().CancelChange();
  EXPECT_EQ(page.objects().FindObject(moved->GetID()), moved);
  EXPECT_EQ(page.Bytes(), bytes);
  EXPECT_FALSE(page.undo().CanUndo());
}

// What a user step does to a loaded page; run alike on a page at rest and on one all made.
struct SAction {
  const char* name;
  std::function<void(LoadedPage&)> step;
};

const SAction kActions[] = {
    {"resize a drawing",
     [](LoadedPage& p) {
       p.Top(0)->SetSize({60, 70});
     }},
    {"drag a handle",
     [](LoadedPage& p) {
       p.Top(0)->FindZoneByClass(&CSXDRBActiveZone::classID)->Move({5, 5});
     }},
    {"hide the handles", [](LoadedPage& p) { p.Top(1)->HideHandles(); }},
    {"show the side handles only", [](LoadedPage& p) { p.Top(1)->GetAt(0)->ShowHandles(1); }},
    {"move a drawing",
     [](LoadedPage& p) {
       p.Top(1)->SetOrigin({7, 8});
     }},
    {"delete a drawing with a child", [](LoadedPage& p) { p.Top(1)->Delete(); }},
    {"copy a drawing over another", [](LoadedPage& p) { p.Top(2)->CopyFrom(*p.Top(0)); }},
    {"send a handle to the back",
     [](LoadedPage& p) { p.Top(0)->FindZoneByClass(&CSXDVBActiveZone::classID)->SendToBack(); }},
};

void ExpectStepsAsOnAPageAllMade(const std::vector<uint8_t>& bytes,
                                 std::span<const SAction> actions = kActions) {
  for (const SAction& action : actions) {
    SCOPED_TRACE(action.name);
    LoadedPage resting(bytes);
    LoadedPage made(bytes);
    made.MakeAll();
    ASSERT_GT(resting.objects().GetRestingCount(), 0u);
    resting.Step([&] { action.step(resting); });
    made.Step([&] { action.step(made); });
    EXPECT_EQ(resting.Bytes(), made.Bytes());
    ASSERT_TRUE(resting.undo().CanUndo());
    EXPECT_EQ(resting.undo().GetUndoCount(), made.undo().GetUndoCount());
    resting.undo().Undo();
    made.undo().Undo();
    EXPECT_EQ(resting.Bytes(), bytes);
    EXPECT_EQ(made.Bytes(), bytes);
    resting.undo().Redo();
    made.undo().Redo();
    EXPECT_EQ(resting.Bytes(), made.Bytes());
  }
}

TEST(RestingZones, StepsUndoAndRedoStoreAsOnAPageAllMade) {
  // Drawings whose handles stand alike share their records until one of them changes.
  for (bool alike : {false, true}) {
    SCOPED_TRACE(alike ? "handles alike" : "handles apart");
    ExpectStepsAsOnAPageAllMade(PageBytes(0, 0, alike));
  }
}

// Many drawings read around their child, their second runs alike in pairs or not (the child's
// handles shift where the run's ids start; a text zone in both runs, at different places): each
// keeps every zone at rest, stored, placed and stepped as a load that makes them all would.
TEST(RestingZones, DrawingsReadAroundTheirChildrenKeepTheirOwnZones) {
  constexpr int kDrawings = 24;
  DrawKernelFixture page;
  std::vector<CSXDConnector*> drawings;
  for (int i = 0; i < kDrawings; ++i)
    drawings.push_back(page.NewDrawing(i * 10.0, 0, 40 + i / 2 % 2, 30));
  // Not the first three, which the steps copy over one another.
  auto text = [](int i) { return i / 2 % 3 == 2; };
  auto fullChild = [](int i) { return i / 2 % 4 < 2; };
  page.Step([&] {
    for (int i = 0; i < kDrawings; ++i) {
      CSXDConnector* d = drawings[i];
      if (text(i)) d->CreateZone(0, &CSXDEditTextActiveZone::classID)->SetOrigin({1, 1});
      d->ShowHandles(CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit | CSXDRBActiveZone::kBit |
                     CSXDVBActiveZone::kBit);
      CSXDDrawing* child = page.dm->CreateDrawing(&CSXDConnector::classID);
      d->Add(child);
      child->SetSize({20, 10});
      child->ShowHandles(fullChild(i) ? 255 : CSXDVTActiveZone::kBit);
      d->CreateZone(9, &CSXDVTActiveZone::classID)->SetOrigin({3, 4});
      if (text(i)) d->CreateZone(10, &CSXDEditTextActiveZone::classID)->SetOrigin({i / 2 * 1.0, 2});
    }
  });
  const std::vector<uint8_t> bytes = StoreKernel(*page.kernel);
  LoadedPage loaded(bytes);
  ASSERT_TRUE(loaded.loaded);
  size_t zones = 0;
  for (int i = 0; i < kDrawings; ++i) zones += 5 + (text(i) ? 2 : 0) + (fullChild(i) ? 8 : 1);
  EXPECT_EQ(loaded.objects().GetRestingCount(), zones);
  EXPECT_EQ(loaded.Bytes(), bytes);
  LoadedPage made({});
  ASSERT_TRUE(LoadKernel(*made.kernel, bytes));
  EXPECT_EQ(loaded.HandleBounds(), made.HandleBounds());
  EXPECT_EQ(loaded.Bytes(), bytes);
  ExpectStepsAsOnAPageAllMade(bytes);
}

// A file may hold a handle elsewhere than its drawing lays it: moved, the drawing lays it again,
// whether it was kept at rest or made.
TEST(RestingZones, AHandleStoredAwayFromItsPlaceIsLaidAsItsDrawingMoves) {
  DrawKernelFixture page;
  CSXDConnector* a = page.NewDrawing(10, 20, 100, 50);
  page.Step([&] {
    a->ShowHandles(255);
    a->FindZoneByClass(&CSXDHRActiveZone::classID)->SetSize({3, 7});
  });
  const std::vector<uint8_t> bytes = StoreKernel(*page.kernel);
  LoadedPage loaded(bytes);
  ASSERT_TRUE(loaded.Top(0)->HasRestingZones());
  const SAction moves[] = {
      {"move the drawing",
       [](LoadedPage& p) {
         p.Top(0)->SetOrigin({7, 8});
       }},
      {"offset the drawing",
       [](LoadedPage& p) {
         p.Top(0)->Offset({3, 4});
       }},
  };
  ExpectStepsAsOnAPageAllMade(bytes, moves);
}

// Two drawings whose handles stand alike, where the smaller one's size lays them and the larger
// one's does not: their records are kept alike, and the larger one, moved before or after the
// other, lays its handles again as a made one does.
TEST(RestingZones, HandlesStoredAlikeOnDrawingsOfTwoSizesAreLaidAsEachSizeLaysThem) {
  DrawKernelFixture page;
  CSXDConnector* small = page.NewDrawing(10, 20, 0, 0);
  CSXDConnector* large = page.NewDrawing(200, 20, 100, 50);
  page.Step([&] {
    small->ShowHandles(255);
    large->ShowHandles(255);
    for (const ClassID* handle :
         {&CSXDHLActiveZone::classID, &CSXDHRActiveZone::classID, &CSXDVTActiveZone::classID,
          &CSXDVBActiveZone::classID, &CSXDRTActiveZone::classID, &CSXDRBActiveZone::classID,
          &CSXDLBActiveZone::classID, &CSXDLTActiveZone::classID}) {
      const CSXDActiveZone* laid = small->FindZoneByClass(handle);
      CSXDActiveZone* moved = large->FindZoneByClass(handle);
      moved->SetOrigin(laid->GetOrigin());
      moved->SetSize(laid->GetSize());
    }
  });
  const std::vector<uint8_t> bytes = StoreKernel(*page.kernel);
  const SAction moves[] = {
      {"move the small drawing, then the large one",
       [](LoadedPage& p) {
         p.Top(0)->SetOrigin({7, 8});
         p.Top(1)->SetOrigin({300, 8});
       }},
      {"move the large drawing, then the small one",
       [](LoadedPage& p) {
         p.Top(1)->SetOrigin({300, 8});
         p.Top(0)->SetOrigin({7, 8});
       }},
  };
  ExpectStepsAsOnAPageAllMade(bytes, moves);
}

// A deleted drawing's handles are not made only to go: they stay at rest with it and come back
// with it. Each undo and redo, twice over, stores as on a page whose handles were all made, and
// once back the handles are made where made ones stand.
TEST(RestingZones, ADeletedDrawingKeepsItsHandlesAtRestThroughUndoAndRedo) {
  struct SCase {
    const char* name;
    std::function<CSXDDrawing*(LoadedPage&)> target;
  };
  const SCase kCases[] = {
      {"a drawing", [](LoadedPage& p) { return p.Top(0); }},
      {"a drawing with a child", [](LoadedPage& p) { return p.Top(1); }},
      {"a child", [](LoadedPage& p) { return p.Top(1)->GetAt(0); }},
  };
  const std::vector<uint8_t> bytes = PageBytes();
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    LoadedPage resting(bytes);
    LoadedPage made(bytes);
    made.MakeAll();
    const size_t atRest = resting.objects().GetRestingCount();
    ASSERT_GT(atRest, 0u);
    resting.Step([&] { c.target(resting)->Delete(); });
    made.Step([&] { c.target(made)->Delete(); });
    EXPECT_EQ(resting.objects().GetRestingCount(), atRest);
    EXPECT_EQ(resting.Bytes(), made.Bytes());
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(resting.undo().Undo());
      ASSERT_TRUE(made.undo().Undo());
      EXPECT_EQ(resting.Bytes(), bytes);
      EXPECT_EQ(made.Bytes(), bytes);
      EXPECT_EQ(resting.objects().GetRestingCount(), atRest);
      ASSERT_TRUE(resting.undo().Redo());
      ASSERT_TRUE(made.undo().Redo());
      EXPECT_EQ(resting.Bytes(), made.Bytes());
    }
    ASSERT_TRUE(resting.undo().Undo());
    ASSERT_TRUE(made.undo().Undo());
    EXPECT_EQ(resting.HandleBounds(), made.HandleBounds());
    EXPECT_EQ(resting.Bytes(), bytes);
  }
}

// Showing a handle the drawing lacks makes every handle still at rest; one of those that the
// same call hides must end hidden, as on a page whose handles were all made.
TEST(RestingZones, AHandleMadeWhileShowingOthersIsHiddenAsAsked) {
  DrawKernelFixture source;
  CSXDConnector* d = source.NewDrawing(10, 20, 100, 50);
  source.Step([&] { d->ShowHandles(CSXDHLActiveZone::kBit | CSXDRBActiveZone::kBit); });
  const SAction show[] = {{"show a handle the drawing lacks", [](LoadedPage& p) {
                             p.Top(0)->ShowHandles(CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit);
                             const CSXDActiveZone* corner =
                                 p.Top(0)->FindZoneByClass(&CSXDRBActiveZone::classID);
                             ASSERT_NE(corner, nullptr);
                             EXPECT_FALSE(corner->IsActive());
                           }}};
  ExpectStepsAsOnAPageAllMade(StoreKernel(*source.kernel), show);
}

TEST(RestingZones, ACopiedDrawingCarriesTheSameRecords) {
  const std::vector<uint8_t> bytes = PageBytes();
  LoadedPage resting(bytes);
  LoadedPage made(bytes);
  made.MakeAll();
  auto copy = [](LoadedPage& p) {
    std::vector<int32_t> ids{p.Top(0)->GetId()};
    p.Top(0)->CollectZoneIds(ids, p.objects());
    return StoreBytes([&](CSXArch& ar) { p.objects().WriteObjectSet(ar, ids); });
  };
  EXPECT_EQ(copy(resting), copy(made));
  EXPECT_EQ(resting.Bytes(), bytes);
}

// A page built in one step, as an import opening a document builds one: the handles of the
// drawings the step makes are kept at rest from their making, and the page stores as one whose
// handles were all made then (`made`). Every size is given after the handles are listed, which
// moves them. A step that does not start the history makes them all, as it can be undone.
void BuildPage(LoadedPage& p, bool made, bool opening = true) {
  p.Step([&] {
    if (opening) p.undo().MakeStepBaseline();
    for (int i = 0; i < 3; ++i) {
      CSXDDrawing* d = p.dm->CreateDrawing(&CSXDConnector::classID);
      d->SetOrigin({10.0 + 200 * i, 20});
      d->ShowHandles(i == 2 ? CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit : 255);
      if (made) d->Zones();
      d->SetSize({100.0 + 10 * i, 50});
      if (i != 1) continue;
      CSXDDrawing* child = p.dm->CreateDrawing(&CSXDConnector::classID);
      d->Add(child);
      child->SetOrigin({5, 5});
      child->ShowHandles(CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit);
      if (made) child->Zones();
      child->SetSize({20, 10});
      // Hidden again in the same step: the record keeps the flag.
      child->ShowHandles(CSXDHLActiveZone::kBit);
    }
  });
}

std::vector<uint8_t> EmptyPageBytes() {
  DrawKernelFixture empty;
  return StoreKernel(*empty.kernel);
}

TEST(RestingZones, APageBuiltAsADocumentOpensKeepsItsNewHandlesAtRest) {
  const std::vector<uint8_t> empty = EmptyPageBytes();
  LoadedPage resting(empty);
  LoadedPage made(empty);
  BuildPage(resting, false);
  BuildPage(made, true);
  EXPECT_EQ(resting.objects().GetRestingCount(), 20u);
  EXPECT_EQ(made.objects().GetRestingCount(), 0u);
  EXPECT_FALSE(resting.undo().CanUndo());
  const std::vector<uint8_t> built = made.Bytes();
  EXPECT_EQ(resting.Bytes(), built);
  // The handles stand where the made ones do, the child's right one hidden; making them is no
  // step, and the page stores the same.
  EXPECT_EQ(resting.HandleBounds(), made.HandleBounds());
  const CSXDActiveZone* right =
      resting.Top(1)->GetAt(0)->FindZoneByClass(&CSXDHRActiveZone::classID);
  ASSERT_NE(right, nullptr);
  EXPECT_FALSE(right->IsActive());
  EXPECT_EQ(resting.objects().GetRestingCount(), 0u);
  EXPECT_FALSE(resting.undo().CanUndo());
  EXPECT_EQ(resting.Bytes(), built);
}

// A zone made after its drawing's step would stand outside that step: undone, the step would
// leave it behind.
TEST(RestingZones, ABuildThatCanBeUndoneMakesItsHandles) {
  const std::vector<uint8_t> empty = EmptyPageBytes();
  LoadedPage page(empty);
  LoadedPage made(empty);
  BuildPage(page, false, false);
  BuildPage(made, true, false);
  EXPECT_EQ(page.objects().GetRestingCount(), 0u);
  EXPECT_EQ(page.Bytes(), made.Bytes());
  page.Step([&] { page.Top(0)->SetSize({60, 70}); });
  page.undo().Undo();
  page.undo().Undo();
  EXPECT_EQ(page.Bytes(), empty);
  page.undo().Redo();
  EXPECT_EQ(page.Bytes(), made.Bytes());
}

// Handles shown on a drawing that has no zone yet are made at rest where they are laid, not laid
// after: for any set of handles on any size they stand, and store, as the handles a step that
// can be undone makes and lays, and so they do after a resize, its undo and its redo.
TEST(RestingZones, HandlesMadeOnABareDrawingStandWhereMadeOnesAreLaid) {
  const std::vector<uint8_t> empty = EmptyPageBytes();
  const int32_t masks[] = {
      255,
      CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit,
      CSXDHLActiveZone::kBit | CSXDLTActiveZone::kBit,
      CSXDHRActiveZone::kBit | CSXDVBActiveZone::kBit | CSXDLBActiveZone::kBit,
      CSXDRTActiveZone::kBit | CSXDRBActiveZone::kBit | CSXDVTActiveZone::kBit,
  };
  const SXPointD sizes[] = {{0, 0}, {10, 6}, {100, 50}};
  const auto build = [](LoadedPage& p, int32_t mask, const SXPointD& size, bool opening) {
    p.Step([&] {
      if (opening) p.undo().MakeStepBaseline();
      CSXDDrawing* d = p.dm->CreateDrawing(&CSXDConnector::classID);
      d->SetOrigin({10, 20});
      d->SetSize(size);
      d->ShowHandles(mask);
    });
  };
  for (const int32_t mask : masks) {
    for (const SXPointD& size : sizes) {
      SCOPED_TRACE(std::to_string(mask) + " on " + std::to_string(size.x) + "x" +
                   std::to_string(size.y));
      LoadedPage resting(empty);
      LoadedPage made(empty);
      build(resting, mask, size, true);
      build(made, mask, size, false);
      EXPECT_EQ(resting.objects().GetRestingCount(),
                static_cast<size_t>(std::popcount(static_cast<uint32_t>(mask))));
      EXPECT_EQ(made.objects().GetRestingCount(), 0u);
      EXPECT_EQ(resting.Bytes(), made.Bytes());
      const std::vector<uint8_t> built = made.Bytes();
      resting.Step([&] { resting.Top(0)->SetSize({37, 12}); });
      made.Step([&] { made.Top(0)->SetSize({37, 12}); });
      EXPECT_EQ(resting.Bytes(), made.Bytes());
      EXPECT_EQ(resting.HandleBounds(), made.HandleBounds());
      resting.undo().Undo();
      made.undo().Undo();
      EXPECT_EQ(resting.Bytes(), built);
      EXPECT_EQ(resting.HandleBounds(), made.HandleBounds());
      resting.undo().Redo();
      made.undo().Redo();
      EXPECT_EQ(resting.Bytes(), made.Bytes());
    }
  }
}

// Many bare drawings made in one opening step, as a built page makes its topics and their
// pictures: sizes and sets of handles come back in turn, and each drawing's handles stand and
// store as the made ones of a step that can be undone.
TEST(RestingZones, BareDrawingsOfOneStepStandWhereMadeOnesAreLaid) {
  const std::vector<uint8_t> empty = EmptyPageBytes();
  constexpr int32_t kSides = CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit;
  constexpr int32_t kLeftTop = CSXDHLActiveZone::kBit | CSXDLTActiveZone::kBit;
  constexpr int32_t kBottom =
      CSXDHRActiveZone::kBit | CSXDVBActiveZone::kBit | CSXDLBActiveZone::kBit;
  struct SMade {
    int32_t mask;
    SXPointD size;
  };
  const SMade drawings[] = {
      {255, {0, 0}},       {kSides, {0, 0}},      {255, {0, 0}},      {kLeftTop, {0, 0}},
      {kSides, {0, 0}},    {255, {10, 6}},        {kBottom, {10, 6}}, {255, {0, 0}},
      {kSides, {100, 50}}, {kLeftTop, {100, 50}}, {kSides, {0, 0}},   {255, {100, 50}},
  };
  const auto build = [&](LoadedPage& p, bool opening) {
    p.Step([&] {
      if (opening) p.undo().MakeStepBaseline();
      for (const SMade& made : drawings) {
        CSXDDrawing* d = p.dm->CreateDrawing(&CSXDConnector::classID);
        d->SetOrigin({10, 20});
        d->SetSize(made.size);
        d->ShowHandles(made.mask);
      }
    });
  };
  LoadedPage resting(empty);
  LoadedPage made(empty);
  build(resting, true);
  build(made, false);
  size_t handles = 0;
  for (const SMade& d : drawings)
    handles += static_cast<size_t>(std::popcount(static_cast<uint32_t>(d.mask)));
  EXPECT_EQ(resting.objects().GetRestingCount(), handles);
  EXPECT_EQ(resting.Bytes(), made.Bytes());
  EXPECT_EQ(resting.HandleBounds(), made.HandleBounds());
}

// Topics of sizes of their own, each holding a picture of the one size, as a built page makes
// them: so many places that the reader lays its table out again while drawings alike list their
// handles, and a second build after a cancelled opening and a failed load. Every handle stands
// and stores as the made ones of steps that can be undone.
TEST(RestingZones, DrawingsAlikeAmongManySizesStandWhereMadeOnesAreLaid) {
  const std::vector<uint8_t> empty = EmptyPageBytes();
  std::vector<uint8_t> cut = PageBytes(0, 7.0);
  cut.resize(cut.size() - 6);
  constexpr int32_t kSides = CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit;
  constexpr int kTopics = 150;
  size_t handles = 0;
  const auto build = [&](LoadedPage& p, bool opening, int from) {
    p.Step([&] {
      if (opening) p.undo().MakeStepBaseline();
      for (int i = from; i < from + kTopics; ++i) {
        CSXDDrawing* topic = p.dm->CreateDrawing(&CSXDConnector::classID);
        topic->SetOrigin({10.0 * i, 20});
        topic->SetSize({30.0 + i, 12.0 + i % 7});
        const int32_t own = i % 5 == 0 ? 255 : kSides;
        topic->ShowHandles(own);
        CSXDDrawing* picture = p.dm->CreateDrawing(&CSXDConnector::classID);
        topic->Add(picture);
        const int32_t pictures = i % 11 == 0 ? kSides : 255;
        picture->ShowHandles(pictures);
        if (opening)
          handles += static_cast<size_t>(std::popcount(static_cast<uint32_t>(own)) +
                                         std::popcount(static_cast<uint32_t>(pictures)));
      }
    });
  };
  const auto between = [&](LoadedPage& p) {
    p.context().BeginChange();
    p.undo().MakeStepBaseline();
    p.dm->CreateDrawing(&CSXDConnector::classID)->ShowHandles(255);
    p.context().CancelChange();
    EXPECT_FALSE(p.Open(cut));
  };
  LoadedPage resting(empty);
  LoadedPage made(empty);
  build(resting, true, 0);
  build(made, false, 0);
  EXPECT_EQ(resting.objects().GetRestingCount(), handles);
  EXPECT_EQ(resting.Bytes(), made.Bytes());
  between(resting);
  between(made);
  build(resting, true, kTopics / 2);
  build(made, false, kTopics / 2);
  EXPECT_EQ(resting.objects().GetRestingCount(), handles);
  EXPECT_EQ(resting.Bytes(), made.Bytes());
  EXPECT_EQ(resting.HandleBounds(), made.HandleBounds());
}

// How a drawing's own code adds a zone at rest, reached from a test.
struct TextAtRest : CSXDDrawing {
  static constexpr auto kAdd = &TextAtRest::AddRestingZone;
};

// Text zones added at rest after the handles of bare drawings, as a built page adds each topic's
// once its text is laid: drawings alike and not, two tags, a drawing with no handle, one given a
// second text zone and one given none. Each stands and stores as the zones a step that can be
// undone makes, and so after a resize, its undo and its redo.
TEST(RestingZones, TextZonesAddedAfterHandlesStandWhereMadeOnesAre) {
  const std::vector<uint8_t> empty = EmptyPageBytes();
  constexpr int32_t kSides = CSXDHLActiveZone::kBit | CSXDHRActiveZone::kBit;
  struct SText {
    int32_t mask;
    int32_t tag;
    int texts;
  };
  const SText drawings[] = {
      {kSides, 7, 1}, {kSides, 7, 1}, {255, 7, 1},    {kSides, 9, 1}, {kSides, 7, 1},
      {0, 7, 1},      {kSides, 7, 2}, {kSides, 7, 0}, {255, 9, 1},    {kSides, 7, 1},
  };
  size_t resting = 0;
  const auto build = [&](LoadedPage& p, bool opening) {
    p.Step([&] {
      if (opening) p.undo().MakeStepBaseline();
      for (size_t i = 0; i < std::size(drawings); ++i) {
        const SText& made = drawings[i];
        CSXDDrawing* d = p.dm->CreateDrawing(&CSXDConnector::classID);
        d->SetOrigin({10.0 * static_cast<double>(i), 20});
        d->SetSize({60, 30});
        d->ShowHandles(made.mask);
        for (int t = 0; t < made.texts; ++t) {
          SXDGeometry at;
          at.origin = {4.0 + static_cast<double>(i), 3.0 + t};
          at.size = {40.0 - static_cast<double>(i), 12.0};
          const ClassID* text = &CSXDEditTextActiveZone::classID;
          if (opening) {
            EXPECT_GE((d->*TextAtRest::kAdd)(text, made.tag, at), 0);
            continue;
          }
          CSXDActiveZone* zone = d->CreateZone(made.tag, text);
          ASSERT_NE(zone, nullptr);
          zone->SetOrigin(at.origin);
          zone->SetSize(at.size);
        }
        if (opening)
          resting +=
              static_cast<size_t>(std::popcount(static_cast<uint32_t>(made.mask)) + made.texts);
      }
    });
  };
  LoadedPage atRest(empty);
  LoadedPage made(empty);
  build(atRest, true);
  build(made, false);
  EXPECT_EQ(atRest.objects().GetRestingCount(), resting);
  EXPECT_EQ(atRest.Bytes(), made.Bytes());
  EXPECT_EQ(atRest.HandleBounds(), made.HandleBounds());
  const std::vector<uint8_t> built = made.Bytes();
  atRest.Step([&] { atRest.Top(6)->SetSize({37, 12}); });
  made.Step([&] { made.Top(6)->SetSize({37, 12}); });
  EXPECT_EQ(atRest.Bytes(), made.Bytes());
  atRest.undo().Undo();
  made.undo().Undo();
  EXPECT_EQ(atRest.Bytes(), built);
  atRest.undo().Redo();
  made.undo().Redo();
  EXPECT_EQ(atRest.Bytes(), made.Bytes());
  EXPECT_EQ(atRest.HandleBounds(), made.HandleBounds());
}

// A zone class the drawing kernel's store makes only once a manager brings it.
class CLateZone : public CSXDActiveZone {
  SX_DECLARE_RTTI(CLateZone)

 public:
  using CSXDActiveZone::CSXDActiveZone;
};
SX_IMPLEMENT_RTTI(CLateZone, CSXDActiveZone)

class CLateZoneManager : public CSXDManager {
  SX_DECLARE_RTTI(CLateZoneManager)

 public:
  using CSXDManager::CSXDManager;
  void RegisterCreators(SXCreatorMapT<SXDClassID>& creators) override {
    creators[&CLateZone::classID] = &SXDCreate<CLateZone>;
  }
};
SX_IMPLEMENT_RTTI(CLateZoneManager, CSXDManager)

// Whether the store makes a zone class, as a drawing asks before keeping a zone at rest: more
// classes than the reader keeps answers for are asked in turn, and a class the store did not
// make is made once a manager brings it.
TEST(RestingZones, TheReaderKnowsWhichZoneClassesItsStoreMakes) {
  DrawKernelFixture page;
  CSXDRestingZoneReader reader;
  CSXObjectManager_RTTIObject& store = page.objects();
  const ClassID* const made[] = {
      &CSXDEditTextActiveZone::classID, &CSXDHLActiveZone::classID, &CSXDHRActiveZone::classID,
      &CSXDVTActiveZone::classID,       &CSXDVBActiveZone::classID, &CSXDRTActiveZone::classID,
  };
  for (int round = 0; round < 2; ++round) {
    for (const ClassID* record : made) EXPECT_TRUE(reader.StoreMakes(store, record));
    EXPECT_FALSE(reader.StoreMakes(store, &CLateZone::classID));
  }
  ASSERT_TRUE(store.RegisterManager(&CLateZoneManager::classID, &SXDCreate<CLateZoneManager>));
  EXPECT_TRUE(reader.StoreMakes(store, &CLateZone::classID));
  for (const ClassID* record : made) EXPECT_TRUE(reader.StoreMakes(store, record));
}

TEST(RestingZones, ACancelledOpeningLeavesNoIdAtRest) {
  const std::vector<uint8_t> empty = EmptyPageBytes();
  LoadedPage page(empty);
  page.context().BeginChange();
  page.undo().MakeStepBaseline();
  CSXDDrawing* d = page.dm->CreateDrawing(&CSXDConnector::classID);
  d->ShowHandles(255);
  d->SetSize({40, 30});
  EXPECT_EQ(page.objects().GetRestingCount(), 8u);
  page.context().CancelChange();
  EXPECT_EQ(page.objects().GetRestingCount(), 0u);
  EXPECT_EQ(page.Bytes(), empty);
}

// What a user does after the build, undone and redone, stores as on the page whose handles were
// made as it was built.
TEST(RestingZones, StepsAfterABuildStoreAsOnAPageAllMade) {
  const std::vector<uint8_t> empty = EmptyPageBytes();
  for (const SAction& action : kActions) {
    SCOPED_TRACE(action.name);
    LoadedPage resting(empty);
    LoadedPage made(empty);
    BuildPage(resting, false);
    BuildPage(made, true);
    resting.Step([&] { action.step(resting); });
    made.Step([&] { action.step(made); });
    EXPECT_EQ(resting.Bytes(), made.Bytes());
    resting.undo().Undo();
    made.undo().Undo();
    EXPECT_EQ(resting.Bytes(), made.Bytes());
    resting.undo().Redo();
    made.undo().Redo();
    EXPECT_EQ(resting.Bytes(), made.Bytes());
  }
}

// A zone at rest is typed by its record's kind: the exemplar found by the kind is the one found
// by the class the kind names, for every kind a record can hold.
TEST(RestingZones, TheExemplarOfAKindIsThatOfItsClass) {
  for (int kind = 0; kind <= 255; ++kind) {
    SCOPED_TRACE(kind);
    SXDRestingRecord record;
    record.kind = static_cast<uint8_t>(kind);
    EXPECT_EQ(SXDRestingExemplar(record), SXDZoneExemplar(SXDRestingClass(record)));
    if (kind <= SXDRestingRecord::kEditText) {
      ASSERT_NE(SXDRestingExemplar(record), nullptr);
      EXPECT_EQ(SXDRestingExemplar(record)->GetClassID(), SXDRestingClass(record));
    }
  }
  EXPECT_EQ(SXDZoneExemplar(&CSXDActiveZone::classID), nullptr);
  EXPECT_EQ(SXDZoneExemplar(nullptr), nullptr);
}

}  // namespace
