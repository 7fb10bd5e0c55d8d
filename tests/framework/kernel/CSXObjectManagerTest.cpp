#include "framework/kernel/CSXObjectManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <vector>

#include "framework/kernel/CSXKernelProperty.h"
#include "tests/framework/kernel/KernelTestObjects.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

CTestItem* Item(CSXObjectManager& om, int32_t id) {
  return dynamic_cast<CTestItem*>(om.FindObject(id));
}

TEST(ObjectManagerTest, ManagersAreFoundByTheirOwnClassIdOnly) {
  TestKernel k;
  CSXObjectManager& om = k.Objects();
  EXPECT_EQ(om.GetManager(kTestManagerID), k.manager);
  EXPECT_EQ(om.GetManager(kTestManagerID), k.manager);
  EXPECT_EQ(om.GetManager(kTestItemID), nullptr);
  EXPECT_NE(GetKernelProperties(om), nullptr);
  EXPECT_FALSE(om.RegisterManager(kTestManagerID, &CTestManager::Create));
  EXPECT_EQ(om.GetManager(kTestManagerID), k.manager);
  // A manager is single-instance: creating its class gives the one there is.
  EXPECT_EQ(om.CreateObject(kTestManagerID), static_cast<CSXObject*>(k.manager));
  EXPECT_EQ(om.CreateObject(static_cast<ll_ClassID>(0x7777)), nullptr);
}

// A further manager, of its own class and of a base class, that counts the class ids it is
// asked about.
class CCountingManager : public CTestManager {
 public:
  static constexpr ll_ClassID kID = static_cast<ll_ClassID>(0x7300);
  static constexpr ll_ClassID kBaseID = static_cast<ll_ClassID>(0x7301);
  using CTestManager::CTestManager;
  static CSXObject* Create(CSXContext* context) { return new CCountingManager(context); }
  ll_ClassID GetClassID() const override { return kID; }
  bool IsKindOf(ll_ClassID id) const override {
    ++asked[id];
    return id == kID || id == kBaseID;
  }
  mutable std::map<ll_ClassID, int> asked;
};

constexpr ll_ClassID kNoManagerID = static_cast<ll_ClassID>(0x7320);

TEST(ObjectManagerTest, AClassNoManagerServesIsSearchedForOnceUntilAManagerComes) {
  TestKernel k;
  CSXObjectManager& om = k.Objects();
  ASSERT_TRUE(om.RegisterManager(CCountingManager::kID, &CCountingManager::Create));
  auto* counting = dynamic_cast<CCountingManager*>(om.GetManager(CCountingManager::kID));
  ASSERT_NE(counting, nullptr);
  // More classes asked in turn than a thread keeps last answers of, so that the store's own
  // table answers as well.
  const ll_ClassID asked[] = {kNoManagerID, kTestManagerID, CCountingManager::kBaseID,
                              kTestItemID,  kTestOtherID,   ll_KernelProperty};
  for (int round = 0; round < 50; ++round) {
    for (ll_ClassID id : asked) om.GetManager(id);
  }
  EXPECT_EQ(om.GetManager(kNoManagerID), nullptr);
  EXPECT_EQ(om.GetManager(CCountingManager::kBaseID), counting);
  EXPECT_EQ(counting->asked[kNoManagerID], 1);
  EXPECT_EQ(counting->asked[CCountingManager::kBaseID], 1);
}

TEST(ObjectManagerTest, AManagerRegisteredAfterAMissIsFoundByItsClassAndItsBase) {
  for (bool crowdOut : {false, true}) {
    SCOPED_TRACE(crowdOut ? "after other lookups" : "right after the misses");
    TestKernel k;
    CSXObjectManager& om = k.Objects();
    EXPECT_EQ(om.GetManager(CCountingManager::kID), nullptr);
    EXPECT_EQ(om.GetManager(CCountingManager::kBaseID), nullptr);
    EXPECT_EQ(om.GetManager(kNoManagerID), nullptr);
    ASSERT_TRUE(om.RegisterManager(CCountingManager::kID, &CCountingManager::Create));
    if (crowdOut) {
      for (ll_ClassID id : {kTestItemID, kTestOtherID, ll_KernelProperty, kTestManagerID})
        om.GetManager(id);
    }
    CSXManager* late = om.GetManager(CCountingManager::kID);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(dynamic_cast<CSXObject*>(late)->GetClassID(), CCountingManager::kID);
    EXPECT_EQ(om.GetManager(CCountingManager::kBaseID), late);
    EXPECT_EQ(om.GetManager(kTestManagerID), k.manager);
    EXPECT_EQ(om.GetManager(kNoManagerID), nullptr);
  }
}

// Two stores ask in turn for a class that only one of them has a manager of: each answer is
// its own store's, on the same thread.
TEST(ObjectManagerTest, ManagerAnswersAreKeptPerStore) {
  TestKernel with;
  TestKernel without;
  ASSERT_TRUE(with.Objects().RegisterManager(CCountingManager::kID, &CCountingManager::Create));
  CSXManager* found = with.Objects().GetManager(CCountingManager::kID);
  ASSERT_NE(found, nullptr);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(without.Objects().GetManager(CCountingManager::kID), nullptr);
    EXPECT_EQ(with.Objects().GetManager(CCountingManager::kID), found);
  }
}

TEST(ObjectManagerTest, IdsAreNeverReused) {
  TestKernel k;
  CTestItem* a = k.manager->AddItem(1);
  const int32_t first = a->GetID();
  k.kernel->BeginChange();
  k.manager->AddItem(2);
  k.kernel->CancelChange();  // destroys the second item
  CTestItem* c = k.manager->AddItem(3);
  EXPECT_EQ(c->GetID(), first + 2);
  EXPECT_EQ(k.Objects().FindObject(first + 1), nullptr);
}

// Ids given to adopt go to the next objects made, one each in order, only where the id is free
// and was handed out before; any other wanted id (taken, never given, negative) gets a new one.
TEST(ObjectManagerTest, AdoptedIdsAreTakenOnlyWhereFree) {
  TestKernel k;
  CTestItem* kept = k.manager->AddItem(1);
  k.kernel->BeginChange();
  const int32_t gone1 = k.manager->AddItem(2)->GetID();
  const int32_t gone2 = k.manager->AddItem(3)->GetID();
  k.kernel->CancelChange();  // destroys both, their ids free
  const int32_t next = gone2 + 1;
  k.Objects().AdoptIdsForNext({gone2, kept->GetID(), next + 50, -1, gone1});
  std::vector<int32_t> made;
  for (int32_t i = 0; i < 6; ++i) made.push_back(k.manager->AddItem(10 + i)->GetID());
  k.Objects().ClearAdoptedIds();
  // gone2; a new id for the taken, the never given and the negative one; gone1; then new ids.
  EXPECT_EQ(made, (std::vector<int32_t>{gone2, next, next + 1, next + 2, gone1, next + 3}));
  EXPECT_EQ(Item(k.Objects(), kept->GetID()), kept);
  for (int32_t id : made) EXPECT_EQ(k.Objects().FindObject(id)->GetID(), id);
  k.Objects().AdoptIdsForNext({gone1});
  k.Objects().ClearAdoptedIds();
  EXPECT_EQ(k.manager->AddItem(20)->GetID(), next + 4);
}

// Keeps items as their ids until first looked up, then makes them under those ids.
class CItemsAtRest : public ISXRestingSourceT<ll_ClassID> {
 public:
  explicit CItemsAtRest(CSXObjectManager& om) : om_(om) {}
  ll_ClassID GetRestingClass(int32_t) const override { return kTestItemID; }
  bool IsRestingAlive(int32_t) const override { return true; }
  CSXObjectT<ll_ClassID>* GetRestingExemplar(int32_t) const override { return nullptr; }
  void StoreResting(int32_t, CSXArch& ar) const override { ar.SetError(); }
  CSXObjectT<ll_ClassID>* MakeResting(int32_t id) override {
    ++made;
    return om_.MakeReserved(kTestItemID, id);
  }
  int made = 0;

 private:
  CSXObjectManager& om_;
};

// An id reserved at rest is the one the next object made would have taken, and the objects made
// after it take the ids after it; it is made on first look-up. No id is reserved while ids are
// handed back to the next objects made.
TEST(ObjectManagerTest, AnIdReservedAtRestIsTheNextNewOneAndMadeOnFirstUse) {
  TestKernel k;
  CSXObjectManager& om = k.Objects();
  CItemsAtRest source(om);
  const int32_t first = k.manager->AddItem(1)->GetID();
  const int32_t reserved = om.ReserveResting(&source);
  EXPECT_EQ(reserved, first + 1);
  EXPECT_TRUE(om.IsResting(reserved));
  EXPECT_EQ(om.GetRestingSource(reserved), &source);
  EXPECT_EQ(k.manager->AddItem(2)->GetID(), first + 2);
  EXPECT_EQ(source.made, 0);
  CSXObject* made = om.FindObject(reserved);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetID(), reserved);
  EXPECT_EQ(source.made, 1);
  EXPECT_EQ(om.GetRestingCount(), 0u);
  EXPECT_EQ(om.FindObject(reserved), made);

  k.kernel->BeginChange();
  const int32_t gone = k.manager->AddItem(3)->GetID();
  k.kernel->CancelChange();
  om.AdoptIdsForNext({gone});
  EXPECT_EQ(om.ReserveResting(&source), -1);
  EXPECT_EQ(k.manager->AddItem(4)->GetID(), gone);
  EXPECT_EQ(om.ReserveResting(nullptr), -1);
  EXPECT_EQ(om.ReserveResting(&source), gone + 1);
  EXPECT_EQ(om.GetRestingCount(), 1u);
}

TEST(ObjectManagerTest, AReferenceIsStoredOnlyWhileItsObjectIsAliveAndTheSame) {
  TestKernel k;
  CSXObjectManager& om = k.Objects();
  CTestItem* a = k.manager->AddItem(1);
  CTestItem* b = k.manager->AddItem(2);
  CSXObjectPtrT<CTestItem> toA(a), toB(b), foreign;
  foreign.Set(b);
  const std::vector<uint8_t> alive = Store([&](CSXArch& ar) { om.WriteObjectRef(ar, toA); });
  EXPECT_EQ(alive, Bytes().i32(a->GetID()).data());
  k.manager->DeleteItem(b);
  CSXObjectPtrT<CTestItem> none;
  const std::vector<uint8_t> rest = Store([&](CSXArch& ar) {
    om.WriteObjectRef(ar, toB);   // dead
    om.WriteObjectRef(ar, none);  // empty
  });
  EXPECT_EQ(rest, Bytes().i32(-1).i32(-1).data());
}

TEST(ObjectManagerTest, AReferenceOutlivesItsObjectAsItsIdAlone) {
  TestKernel k;
  CTestItem* a = k.manager->AddItem(1);
  k.kernel->BeginChange();
  CTestItem* b = k.manager->AddItem(2);
  const int32_t idB = b->GetID();
  const CSXObjectPtrT<CTestItem> toB(b);
  const CSXObjectPtrT<CTestItem> copyOfB = toB;
  EXPECT_EQ(toB.Get(), b);
  EXPECT_EQ(copyOfB.Get(), b);
  k.kernel->CancelChange();  // destroys b

  EXPECT_EQ(toB.Get(), nullptr);
  EXPECT_TRUE(toB.IsNull());
  EXPECT_EQ(toB.GetID(), idB);
  EXPECT_TRUE(toB == copyOfB) << "copies of one reference stay equal";
  // A later object, perhaps at b's address, is another object.
  CTestItem* c = k.manager->AddItem(3);
  EXPECT_FALSE(toB == CSXObjectPtrT<CTestItem>(c));
  EXPECT_FALSE(toB == CSXObjectPtrT<CTestItem>(a));
  EXPECT_EQ(CSXObjectPtrT<CTestItem>(a).Get(), a);
  EXPECT_TRUE(CSXObjectPtrT<CTestItem>(a) == CSXObjectPtrT<CTestItem>(a));
}

// A kernel with items a (value 1) and b (value 2): a links to b, b lists a and b, c is dead.
struct SampleKernel : TestKernel {
  SampleKernel() {
    a = manager->AddItem(1);
    b = manager->AddItem(2);
    c = manager->AddItem(3);
    kernel->BeginChange();
    a->State()->name = u"Alpha";
    a->State()->link = b;
    b->State()->refs = {a, b, c};
    kernel->EndChange();
    manager->DeleteItem(c);
  }
  CTestItem *a, *b, *c;
};

TEST(ObjectManagerTest, TheStoreWritesAliveObjectsInAscendingIdOrder) {
  SampleKernel k;
  k.Objects().SetWriteVersion(11);
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { k.Objects().Serialize(ar); });
  Bytes expected;
  expected.i32(11).i32(4);
  expected.i32(0x7000).i32(0);    // the test manager: empty record
  expected.i32(2).i32(1).i32(0);  // the kernel properties: none set
  expected.i32(0x7001).i32(2).i32(1).u32(10).utf16(u"Alpha").i32(3).i32(0);
  expected.i32(0x7001).i32(3).i32(2).u32(0).i32(-1).i32(3).i32(2).i32(3).i32(-1);
  EXPECT_EQ(bytes, expected.data()) << HexDump(bytes);
}

TEST(ObjectManagerTest, ACompactStoreNumbersAliveObjectsFromZeroAndMapsReferences) {
  TestKernel k;
  CTestItem* gone = k.manager->AddItem(0);
  CTestItem* a = k.manager->AddItem(1);
  CTestItem* b = k.manager->AddItem(2);
  k.kernel->BeginChange();
  a->State()->link = b;
  k.kernel->EndChange();
  k.manager->DeleteItem(gone);
  k.Objects().SetWriteVersion(2);
  k.Objects().SetCompactIdsOnStore(true);
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { k.Objects().Serialize(ar); });
  Bytes expected;
  expected.i32(2).i32(4);
  expected.i32(0x7000).i32(0);
  expected.i32(2).i32(1).i32(0);
  expected.i32(0x7001).i32(2).i32(1).u32(0).i32(3).i32(0);
  expected.i32(0x7001).i32(3).i32(2).u32(0).i32(-1).i32(0);
  EXPECT_EQ(bytes, expected.data()) << HexDump(bytes);
  // Outside a store references keep their own ids.
  const std::vector<uint8_t> ref =
      Store([&](CSXArch& ar) { k.Objects().WriteObjectRef(ar, a->State()->link); });
  EXPECT_EQ(ref, Bytes().i32(b->GetID()).data());
}

TEST(ObjectManagerTest, ASingleInstanceClassGivesItsOneObject) {
  TestKernel k;
  CSXObjectManager& om = k.Objects();
  EXPECT_FALSE(om.IsSingleInstanceClass(kTestOtherID));
  om.AddSingleInstanceClass(kTestOtherID);
  k.kernel->BeginChange();
  CSXObject* first = om.CreateObject(kTestOtherID);
  CSXObject* second = om.CreateObject(kTestOtherID);
  CSXObject* item1 = om.CreateObject(kTestItemID);
  CSXObject* item2 = om.CreateObject(kTestItemID);
  k.kernel->EndChange();
  EXPECT_EQ(first, second);
  EXPECT_NE(item1, item2);
}

// Creation is quick for a class made many times: a class made single-instance after objects
// of it were made, in one store and not in another, still gives its one object there alone.
TEST(ObjectManagerTest, AClassMadeSingleInstanceLaterGivesItsOneObjectInItsStoreOnly) {
  TestKernel single;
  TestKernel plain;
  for (TestKernel* k : {&single, &plain}) {
    k->kernel->BeginChange();
    CSXObject* a = k->Objects().CreateObject(kTestOtherID);
    CSXObject* b = k->Objects().CreateObject(kTestOtherID);
    k->kernel->EndChange();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
  }
  single.Objects().AddSingleInstanceClass(kTestOtherID);
  for (int round = 0; round < 2; ++round) {
    single.kernel->BeginChange();
    plain.kernel->BeginChange();
    CSXObject* first = single.Objects().CreateObject(kTestOtherID);
    CSXObject* again = single.Objects().CreateObject(kTestOtherID);
    CSXObject* one = plain.Objects().CreateObject(kTestOtherID);
    CSXObject* other = plain.Objects().CreateObject(kTestOtherID);
    plain.kernel->EndChange();
    single.kernel->EndChange();
    EXPECT_EQ(first, again);
    EXPECT_NE(one, other);
  }
}

TEST(ObjectManagerTest, ARoundTripRebindsEveryReferenceUnderNewIds) {
  SampleKernel source;
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { source.Objects().Serialize(ar); });

  TestKernel target;
  for (int i = 0; i < 5; ++i) target.manager->AddItem(100 + i);  // shift the ids
  target.undo.ClearHistory();
  const size_t before = target.Objects().GetObjectCount();
  ASSERT_TRUE(Load(bytes, [&](CSXArch& ar) { return target.Objects().Serialize(ar); }));
  EXPECT_EQ(target.Objects().GetObjectCount(), before + 2);
  EXPECT_EQ(target.manager->beginLoads, 1);
  EXPECT_EQ(target.manager->endLoads, 1);

  CSXObjectManager& om = target.Objects();
  const int32_t newA = om.GetLoadIdMap().at(0).second;  // stored id 2 is the first item
  EXPECT_EQ(om.GetLoadIdMap().at(0).first, 0);          // the manager read into itself
  CTestItem* a = Item(om, om.FindObject(2, true)->GetID());
  CTestItem* b = Item(om, om.FindObject(3, true)->GetID());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->GetID(), 2);
  EXPECT_EQ(newA, 0);
  EXPECT_EQ(a->State()->name, u"Alpha");
  EXPECT_EQ(a->State()->link.Get(), b);
  EXPECT_EQ(a->State()->link.GetID(), b->GetID());
  ASSERT_EQ(b->State()->refs.size(), 3u);
  EXPECT_EQ(b->State()->refs[0].Get(), a);
  EXPECT_EQ(b->State()->refs[1].Get(), b);
  EXPECT_TRUE(b->State()->refs[2].IsNull());  // the dead object was stored as none
  EXPECT_EQ(b->State()->refs[2].GetID(), -1);
  // The load is one step, and the two new items joined the manager's list.
  target.undo.Undo();
  EXPECT_FALSE(a->IsAlive());
}

TEST(ObjectManagerTest, ReferencesToIdsNotReadOrOfAnotherClassBindToNothing) {
  TestKernel k;
  // Two objects: an item of the other class (stored id 7) and an item (stored id 8) that
  // links to 7 (wrong class) and lists 8, 42 (never read) and 7.
  Bytes bytes;
  bytes.i32(1).i32(2);
  bytes.i32(0x7002).i32(7).i32(0).u32(0).i32(-1).i32(0);
  bytes.i32(0x7001).i32(8).i32(5).u32(0).i32(7).i32(3).i32(8).i32(42).i32(7);
  ASSERT_TRUE(Load(bytes.data(), [&](CSXArch& ar) { return k.Objects().Serialize(ar); }));
  CTestItem* item = Item(k.Objects(), k.Objects().FindObject(8, true)->GetID());
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->State()->link.IsNull());
  EXPECT_EQ(item->State()->link.GetID(), -1);
  ASSERT_EQ(item->State()->refs.size(), 3u);
  EXPECT_EQ(item->State()->refs[0].Get(), item);
  EXPECT_EQ(item->State()->refs[1].GetID(), -1);
  EXPECT_EQ(item->State()->refs[2].GetID(), -1);
}

// Stored ids usually number the objects densely from 0, which a load looks up in a table; ids
// spread wide, out of order or negative take the sorted map. Both must bind alike.
TEST(ObjectManagerTest, ReferencesBindAlikeWhateverNumbersTheStoredIdsUse) {
  struct Case {
    const char* name;
    int32_t other, a, b;  // stored ids of an object of the other class and two items
    int32_t unread;       // an id the store does not hold
    int32_t list;         // stored id of a list that keeps ids alone
  };
  const Case cases[] = {
      {"dense", 0, 1, 2, 3, 4},
      {"shifted", 100, 101, 102, 99, 103},
      {"wide and out of order", 5000000, 7, 3, 4, 6},
      {"negative and huge", -9, 2000000000, 4, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestKernel k;
    const bool named = c.other >= 0;  // a negative id cannot be referred to
    Bytes bytes;
    bytes.i32(1).i32(4);
    // The list of ids comes first, so that its ids wait among the references that follow.
    bytes.i32(0x7003).i32(c.list).i32(5).i32(c.a).i32(named ? c.other : -1).i32(c.unread);
    bytes.i32(c.b).i32(-1);
    bytes.i32(0x7002).i32(c.other).i32(0).u32(0).i32(-1).i32(0);
    // a: links to b and lists a, the other object (wrong class), an unread id and b.
    bytes.i32(0x7001).i32(c.a).i32(1).u32(0).i32(c.b);
    if (named) {
      bytes.i32(4).i32(c.a).i32(c.other).i32(c.unread).i32(c.b);
    } else {
      bytes.i32(3).i32(c.a).i32(c.unread).i32(c.b);
    }
    // b: links to the other object (wrong class) and lists a.
    bytes.i32(0x7001).i32(c.b).i32(2).u32(0).i32(named ? c.other : -1).i32(1).i32(c.a);
    ASSERT_TRUE(Load(bytes.data(), [&](CSXArch& ar) { return k.Objects().Serialize(ar); }));
    CSXObjectManager& om = k.Objects();
    CTestItem* a = Item(om, om.FindObject(c.a, true)->GetID());
    CTestItem* b = Item(om, om.FindObject(c.b, true)->GetID());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->State()->link.Get(), b);
    std::vector<CTestItem*> aRefs;
    for (const auto& r : a->State()->refs) aRefs.push_back(r.Get());
    const std::vector<CTestItem*> expected = named ? std::vector<CTestItem*>{a, nullptr, nullptr, b}
                                                   : std::vector<CTestItem*>{a, nullptr, b};
    EXPECT_EQ(aRefs, expected);
    EXPECT_TRUE(b->State()->link.IsNull());
    ASSERT_EQ(b->State()->refs.size(), 1u);
    EXPECT_EQ(b->State()->refs[0].Get(), a);
    // Ids kept alone bind as references do: to the item read, none for the rest.
    auto* list = dynamic_cast<CTestIdList*>(om.FindObject(c.list, true));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->State()->ids, (std::vector<int32_t>{a->GetID(), -1, -1, b->GetID(), -1}));
  }
}

// A large store waits with many thousands of references of several kinds at once: each binds
// to its own object, or to none where the id was not read or names another class. Ids stored
// densely lie in one run, which is searched; ids stored with gaps break into a run per object,
// which a table looks up.
TEST(ObjectManagerTest, EveryReferenceOfALargeLoadBindsToItsOwnObject) {
  constexpr int32_t kItems = 3000;
  constexpr int32_t kOthers = 10;
  constexpr int32_t kUnread = 999999;
  for (const int32_t stride : {1, 2}) {
    SCOPED_TRACE(stride);
    auto stored = [stride](int32_t i) { return i * stride; };
    TestKernel k;
    Bytes bytes;
    bytes.i32(1).i32(kItems + kOthers + 1);
    // Items i: link to the next one; list themselves, a far one, an object of the other class
    // and an id never read.
    for (int32_t i = 0; i < kItems; ++i) {
      bytes.i32(0x7001).i32(stored(i)).i32(i).u32(0).i32(stored((i + 1) % kItems));
      bytes.i32(4).i32(stored(i)).i32(stored((i * 7) % kItems));
      bytes.i32(stored(kItems + i % kOthers)).i32(kUnread);
    }
    for (int32_t i = 0; i < kOthers; ++i)
      bytes.i32(0x7002).i32(stored(kItems + i)).i32(-i).u32(0).i32(stored(i)).i32(0);
    // Every item by id alone, then an object of the other class.
    bytes.i32(0x7003).i32(stored(kItems + kOthers)).i32(kItems + 1);
    for (int32_t i = 0; i < kItems; ++i) bytes.i32(stored(kItems - 1 - i));
    bytes.i32(stored(kItems));
    ASSERT_TRUE(Load(bytes.data(), [&](CSXArch& ar) { return k.Objects().Serialize(ar); }));

    CSXObjectManager& om = k.Objects();
    std::vector<CTestItem*> items;
    for (int32_t i = 0; i < kItems; ++i) {
      CSXObject* object = om.FindObject(stored(i), true);
      items.push_back(object ? Item(om, object->GetID()) : nullptr);
      ASSERT_NE(items.back(), nullptr) << i;
    }
    auto at = [&](int32_t i) { return items[static_cast<size_t>(i % kItems)]; };
    for (int32_t i = 0; i < kItems; ++i) {
      SCOPED_TRACE(i);
      const CTestItemProp& s = *at(i)->State();
      ASSERT_EQ(s.value, i);
      ASSERT_EQ(s.link.Get(), at(i + 1));
      ASSERT_EQ(s.refs.size(), 4u);
      ASSERT_EQ(s.refs[0].Get(), at(i));
      ASSERT_EQ(s.refs[1].Get(), at(i * 7));
      ASSERT_EQ(s.refs[2].GetID(), -1);
      ASSERT_EQ(s.refs[3].GetID(), -1);
    }
    // The other objects' links name items, which is their class's own check.
    for (int32_t i = 0; i < kOthers; ++i) {
      auto* other = dynamic_cast<CTestOther*>(om.FindObject(stored(kItems + i), true));
      ASSERT_NE(other, nullptr);
      EXPECT_EQ(static_cast<CTestItemProp*>(other->GetCurrentState())->link.Get(), at(i));
    }
    auto* list = dynamic_cast<CTestIdList*>(om.FindObject(stored(kItems + kOthers), true));
    ASSERT_NE(list, nullptr);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < kItems; ++i) expected.push_back(at(kItems - 1 - i)->GetID());
    expected.push_back(-1);
    EXPECT_EQ(list->State()->ids, expected);
  }
}

TEST(ObjectManagerTest, AnIdKeptAloneIsStoredAndReadAsAReferenceToItsObject) {
  SampleKernel source;
  source.kernel->BeginChange();
  auto* list = static_cast<CTestIdList*>(source.Objects().CreateObject(kTestIdListID));
  // Two items, the deleted one, and an id that never named an object.
  list->State()->ids = {source.a->GetID(), source.b->GetID(), source.c->GetID(), 12345};
  source.kernel->EndChange();
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { source.Objects().Serialize(ar); });

  TestKernel target;
  for (int i = 0; i < 3; ++i) target.manager->AddItem(100 + i);  // shift the ids
  ASSERT_TRUE(Load(bytes, [&](CSXArch& ar) { return target.Objects().Serialize(ar); }));
  CSXObjectManager& om = target.Objects();
  auto* loaded = dynamic_cast<CTestIdList*>(om.FindObject(list->GetID(), true));
  CTestItem* a = Item(om, om.FindObject(source.a->GetID(), true)->GetID());
  CTestItem* b = Item(om, om.FindObject(source.b->GetID(), true)->GetID());
  ASSERT_TRUE(loaded && a && b);
  EXPECT_NE(a->GetID(), source.a->GetID());
  EXPECT_EQ(loaded->State()->ids, (std::vector<int32_t>{a->GetID(), b->GetID(), -1, -1}));
  // Stored again, the list writes what the references of the item beside it write.
  std::vector<int32_t> refIds;
  for (const auto& r : b->State()->refs) refIds.push_back(r.GetID());
  EXPECT_EQ(refIds, (std::vector<int32_t>{a->GetID(), b->GetID(), -1}));
  target.undo.ClearHistory();
  const std::vector<uint8_t> again = Store([&](CSXArch& ar) { om.Serialize(ar); });
  TestKernel third;
  ASSERT_TRUE(Load(again, [&](CSXArch& ar) { return third.Objects().Serialize(ar); }));
  auto* thirdList = dynamic_cast<CTestIdList*>(third.Objects().FindObject(loaded->GetID(), true));
  ASSERT_NE(thirdList, nullptr);
  const auto& ids = thirdList->State()->ids;
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_NE(Item(third.Objects(), ids[0]), nullptr);
  EXPECT_NE(Item(third.Objects(), ids[1]), nullptr);
  EXPECT_EQ(ids[2], -1);
  EXPECT_EQ(ids[3], -1);
}

TEST(ObjectManagerTest, ASecondLoadBindsOnlyToObjectsItRead) {
  TestKernel k;
  // The first store holds an item under stored id 5; the second an item that links to stored
  // id 5, which it does not hold.
  Bytes first, second;
  first.i32(1).i32(1).i32(0x7001).i32(5).i32(1).u32(0).i32(-1).i32(0);
  second.i32(1).i32(1).i32(0x7001).i32(6).i32(2).u32(0).i32(5).i32(0);
  ASSERT_TRUE(Load(first.data(), [&](CSXArch& ar) { return k.Objects().Serialize(ar); }));
  ASSERT_TRUE(Load(second.data(), [&](CSXArch& ar) { return k.Objects().Serialize(ar); }));
  CTestItem* item = Item(k.Objects(), k.Objects().FindObject(6, true)->GetID());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->State()->value, 2);
  EXPECT_TRUE(item->State()->link.IsNull());
  EXPECT_EQ(item->State()->link.GetID(), -1);
}

// A store of items without links, under the stored ids given.
std::vector<uint8_t> ItemsUnder(std::initializer_list<int32_t> storedIds) {
  Bytes bytes;
  bytes.i32(1).i32(static_cast<int32_t>(storedIds.size()));
  for (int32_t stored : storedIds) bytes.i32(0x7001).i32(stored).i32(1).u32(0).i32(-1).i32(0);
  return bytes.data();
}

TEST(ObjectManagerTest, MalformedStoresFailAndLeaveTheKernelAsItWas) {
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"unknown class", Bytes().i32(1).i32(1).i32(0x7777).i32(0).i32(5).data()},
      {"negative count", Bytes().i32(1).i32(-1).data()},
      {"count beyond the data", Bytes().i32(1).i32(1000000).i32(0x7001).data()},
      {"manager twice", Bytes().i32(1).i32(2).i32(0x7000).i32(0).i32(0x7000).i32(0).data()},
      {"bad property variant", Bytes().i32(1).i32(1).i32(2).i32(0).i32(1).i32(258).i32(99).data()},
      {"truncated record", Bytes().i32(1).i32(1).i32(0x7001).i32(4).i32(5).u32(20).data()},
      {"one stored id twice in a row", ItemsUnder({4, 4})},
      {"one stored id twice, apart", ItemsUnder({4, 5, 4})},
  };
  for (const auto& [name, bytes] : cases) {
    SampleKernel k;
    k.undo.ClearHistory();
    const size_t objects = k.Objects().GetObjectCount();
    const int32_t nextId = k.Objects().GetNextObjectID();
    EXPECT_FALSE(Load(bytes, [&](CSXArch& ar) { return k.Objects().Serialize(ar); })) << name;
    EXPECT_EQ(k.Objects().GetObjectCount(), objects) << name;
    // The ids the refused load used are given back, so later objects number as without it.
    EXPECT_EQ(k.Objects().GetNextObjectID(), nextId) << name;
    EXPECT_EQ(k.kernel->GetChangeDepth(), 0) << name;
    EXPECT_FALSE(k.Objects().IsLoading()) << name;
    EXPECT_EQ(k.a->State()->name, u"Alpha") << name;
  }
}

TEST(ObjectManagerTest, EveryTruncationOfAValidStoreFailsCleanly) {
  SampleKernel source;
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { source.Objects().Serialize(ar); });
  for (size_t n = 0; n < bytes.size(); ++n) {
    TestKernel k;
    const size_t objects = k.Objects().GetObjectCount();
    const int32_t nextId = k.Objects().GetNextObjectID();
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Load(cut, [&](CSXArch& ar) { return k.Objects().Serialize(ar); })) << n;
    EXPECT_EQ(k.Objects().GetObjectCount(), objects) << n;
    EXPECT_EQ(k.Objects().GetNextObjectID(), nextId) << n;
  }
}

TEST(ObjectManagerTest, AClassIdDecoderTranslatesOldIds) {
  struct Decoder : CSXClassIDDecoder {
    ll_ClassID Decode(ll_ClassID stored, int32_t version) const override {
      return (version <= 9 && stored == 6) ? kTestItemID : stored;
    }
  };
  TestKernel k;
  k.Objects().SetClassIDDecoder(std::make_unique<Decoder>());
  Bytes bytes;
  bytes.i32(9).i32(1).i32(6).i32(4).i32(77).u32(0).i32(-1).i32(0);
  ASSERT_TRUE(Load(bytes.data(), [&](CSXArch& ar) { return k.Objects().Serialize(ar); }));
  EXPECT_EQ(k.Objects().GetStoredKernelVersion(), 9);
  EXPECT_EQ(Item(k.Objects(), k.Objects().FindObject(4, true)->GetID())->State()->value, 77);
}

TEST(ObjectSetTest, ACopiedSetCarriesItsDependenciesAndBindsOnlyInsideTheSet) {
  SampleKernel source;
  // Copy b alone: it lists a (outside the set) and itself.
  const std::vector<uint8_t> copyB =
      Store([&](CSXArch& ar) { source.Objects().WriteObjectSet(ar, {source.b->GetID()}); });
  // Copy a: the manager adds b, which a links to.
  const std::vector<uint8_t> copyA =
      Store([&](CSXArch& ar) { source.Objects().WriteObjectSet(ar, {source.a->GetID()}); });

  TestKernel target;
  target.kernel->BeginChange();
  SXParameterMap ids;
  ASSERT_TRUE(Load(copyB, [&](CSXArch& ar) {
    return target.Objects().ReadObjectSet(ar, {{0, 17}, {1, 2}}, ids);
  }));
  target.kernel->EndChange();
  ASSERT_EQ(target.manager->readIds.size(), 1u);
  EXPECT_EQ(target.manager->readParameters, (SXParameterMap{{0, 17}, {1, 2}}));
  CTestItem* b = Item(target.Objects(), target.manager->readIds[0]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ids.at(source.b->GetID()), b->GetID());
  EXPECT_TRUE(target.Objects().GetLoadIdMap().empty());
  ASSERT_EQ(b->State()->refs.size(), 3u);
  EXPECT_TRUE(b->State()->refs[0].IsNull());  // a was not copied
  EXPECT_EQ(b->State()->refs[1].Get(), b);

  target.kernel->BeginChange();
  ASSERT_TRUE(
      Load(copyA, [&](CSXArch& ar) { return target.Objects().ReadObjectSet(ar, {}, ids); }));
  target.kernel->EndChange();
  ASSERT_EQ(target.manager->readIds.size(), 2u);
  CTestItem* a = Item(target.Objects(), target.manager->readIds[0]);
  CTestItem* b2 = Item(target.Objects(), target.manager->readIds[1]);
  EXPECT_EQ(a->State()->link.Get(), b2);
  EXPECT_NE(b2, b);
}

TEST(ObjectSetTest, AFailedPasteIsUndoneByCancellingItsBracket) {
  SampleKernel source;
  std::vector<uint8_t> bytes =
      Store([&](CSXArch& ar) { source.Objects().WriteObjectSet(ar, {source.a->GetID()}); });
  bytes.resize(bytes.size() - 2);
  TestKernel target;
  const size_t objects = target.Objects().GetObjectCount();
  target.kernel->BeginChange();
  SXParameterMap ids;
  EXPECT_FALSE(
      Load(bytes, [&](CSXArch& ar) { return target.Objects().ReadObjectSet(ar, {}, ids); }));
  target.kernel->CancelChange();
  EXPECT_EQ(target.Objects().GetObjectCount(), objects);
}

}  // namespace
