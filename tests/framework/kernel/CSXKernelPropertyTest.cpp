/*
 * Checks a kernel's numbered properties: the defaults each set-up gives them, which setter calls
 * announce or record a change, how records are written and loaded, and in which order managers are
 * created. Tests that need defaults build a map or planning kernel around an undo manager, while
 * the others start from a TestKernel without properties. Whether a setter did anything is read
 * from two witnesses, the ids a PropertyEvents listener collects and CanUndo. Set-up work can
 * leave steps of its own, so the tests clear the history before the call they judge.
 */
#include "framework/kernel/CSXKernelProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "framework/kernel/CSXKernelSetup.h"
#include "framework/values/CSXDateTime.h"
#include "tests/framework/kernel/KernelTestObjects.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

// Collects the ids of announced properties in order of arrival. Other events fail the cast and are
// passed over, so an empty list means that no property was announced, not that no event came.
class PropertyEvents : public CSXEventListenerT<CSXEventEnum> {
 public:
  int OnEvent(Event& e) override {
    if (auto* p = dynamic_cast<CSXEventUpdateKernelProp*>(&e)) ids.push_back(p->GetPropertyID());
    return 0;
  }
  std::vector<int32_t> ids;
};

// One row serves both set-ups, because only the texts differ between them. The number is compared
// only for types other than string and the texts only for strings, so the unused fields hold 0 or
// nullptr.
struct Expected {
  int32_t id;
  SXVariantType type;
  double number;
  const char16_t* mapText;
  const char16_t* planningText;
};

TEST(KernelPropertyTest, BothSetUpsSetTheirDefaultsAndLeaveNoHistory) {
  const Expected table[] = {
      {257, kSXVariantBool, 0, nullptr, nullptr},
      {258, kSXVariantInteger, 8, nullptr, nullptr},
      {259, kSXVariantInteger, 40, nullptr, nullptr},
      {260, kSXVariantInteger, 20, nullptr, nullptr},
      {272, kSXVariantString, 0, u"Topic", u"Task"},
      {274, kSXVariantString, 0, u"Page", u"Project"},
      {276, kSXVariantString, 0, u"Resource", u"Resource"},
  };
  for (bool planning : {false, true}) {
    // Declared before the kernel that receives its address, so it is destroyed after it.
    CSXStateUndoManager undo;
    std::unique_ptr<CSXKernel> kernel =
        planning ? CreatePlanningKernel(&undo) : CreateMapKernel(&undo);
    CSXKernelProperty* p = GetKernelProperties(*kernel->GetObjectManager());
    ASSERT_NE(p, nullptr);
    for (const Expected& e : table) {
      const CSXVariant* v = p->GetProperty(e.id);
      ASSERT_NE(v, nullptr) << e.id;
      EXPECT_EQ(v->GetType(), e.type) << e.id;
      if (e.type == kSXVariantString) {
        EXPECT_EQ(v->GetString(), planning ? e.planningText : e.mapText) << e.id;
      } else {
        // Booleans and integers are read as doubles too, so false compares as 0 and the integer 8
        // as 8.0. The type check above is what tells them apart.
        EXPECT_EQ(v->GetDouble(), e.number) << e.id;
      }
    }
    const CSXVariant* start = p->GetProperty(kPropDefaultStart);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetType(), kSXVariantDouble);
    CSXDateTime today;
    today.SetToday();
    // The planning set-up starts at the fixed day 100, the map set-up at the current day, so that
    // expectation must be worked out at run time.
    EXPECT_EQ(start->GetDouble(), planning ? 100.0 : today.ToDayNumber());
    EXPECT_EQ(p->GetProperty(kPropTaskCounter), nullptr);  // counters start absent
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
  }
}

TEST(KernelPropertyTest, AnUnchangedValueOpensNoBracketAndAChangeIsUndoable) {
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel = CreateMapKernel(&undo);
  CSXKernelProperty* p = GetKernelProperties(*kernel->GetObjectManager());
  PropertyEvents events;
  kernel->GetEventManager()->AttachListener(&events);
  // The map set-up has already stored 8 here, so this call changes nothing. Going from 8 to 7
  // below gives one event and one step.
  p->SetInt(kPropHoursPerDay, 8);
  EXPECT_TRUE(events.ids.empty());
  EXPECT_FALSE(undo.CanUndo());
  p->SetInt(kPropHoursPerDay, 7);
  EXPECT_EQ(events.ids, std::vector<int32_t>{258});
  EXPECT_EQ(p->GetInt(kPropHoursPerDay), 7);
  undo.Undo();
  EXPECT_EQ(p->GetInt(kPropHoursPerDay), 8);

  // A text is always written and announced, but an equal text leaves no step.
  undo.ClearHistory();
  events.ids.clear();
  p->SetString(kPropTaskWord, u"Topic");
  EXPECT_EQ(events.ids, std::vector<int32_t>{272});
  EXPECT_FALSE(undo.CanUndo());
}

// A double set to within 1e-6 of what it was is still a change of the stored bytes: its step
// is recorded, and undo gives back every bit.
TEST(KernelPropertyTest, ADoubleMovedByLessThan1e6IsUndoable) {
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel = CreateMapKernel(&undo);
  CSXKernelProperty* p = GetKernelProperties(*kernel->GetObjectManager());
  p->SetDouble(278, 36528.0);
  // The first write is a step too. With it gone, a true CanUndo below can only come from the tiny
  // move.
  undo.ClearHistory();
  // Doubles near 36528 lie about 7e-12 apart, so adding 1e-9 does give another value, and
  // EXPECT_EQ compares without tolerance.
  p->SetDouble(278, 36528.0 + 1e-9);
  EXPECT_EQ(p->GetProperty(278)->GetDouble(), 36528.0 + 1e-9);
  ASSERT_TRUE(undo.CanUndo());
  undo.Undo();
  EXPECT_EQ(p->GetProperty(278)->GetDouble(), 36528.0);
}

// A file may hold a value under another numeric tag than the setter writes; the setter
// compares the value as its own type, so an equal value is no change.
TEST(KernelPropertyTest, SettersCompareAStoredValueAsTheTypeTheySet) {
  // `stored` appends a type tag and a value to the record, `setSame` sets an equal value through a
  // setter of another type, and `setOther` sets one that differs.
  struct Case {
    const char* name;
    int32_t id;
    std::function<void(Bytes&)> stored;
    std::function<void(CSXKernelProperty&)> setSame;
    std::function<void(CSXKernelProperty&)> setOther;
  };
  // The comparison has to be made in the setter's type. In "double over int" the stored 36528
  // equals 36528.0 but not 36528.5, a difference that comparing as integers would lose.
  const Case cases[] = {
      {"int over long", 258, [](Bytes& b) { b.i32(kSXVariantLong).i32(9); },
       [](CSXKernelProperty& p) { p.SetInt(258, 9); },
       [](CSXKernelProperty& p) { p.SetInt(258, 10); }},
      {"int over double", 258, [](Bytes& b) { b.i32(kSXVariantDouble).f64(9.0); },
       [](CSXKernelProperty& p) { p.SetInt(258, 9); },
       [](CSXKernelProperty& p) { p.SetInt(258, 8); }},
      {"double over int", 278, [](Bytes& b) { b.i32(kSXVariantInteger).i32(36528); },
       [](CSXKernelProperty& p) { p.SetDouble(278, 36528.0); },
       [](CSXKernelProperty& p) { p.SetDouble(278, 36528.5); }},
      {"bool over int", 257, [](Bytes& b) { b.i32(kSXVariantInteger).i32(1); },
       [](CSXKernelProperty& p) { p.SetBool(257, true); },
       [](CSXKernelProperty& p) { p.SetBool(257, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSXStateUndoManager undo;
    std::unique_ptr<CSXKernel> kernel = CreateMapKernel(&undo);
    CSXKernelProperty* p = GetKernelProperties(*kernel->GetObjectManager());
    Bytes record;
    // A record is a count followed by an id, a type tag and a value for each property. Here the
    // count is 1 and the case supplies tag and value.
    record.i32(1).i32(c.id);
    c.stored(record);
    kernel->BeginChange();
    ASSERT_TRUE(Load(record.data(), [&](CSXArch& ar) {
      p->Serialize(ar);
      return true;
    }));
    kernel->EndChange();
    // Drops whatever step the load made. The listener is attached only afterwards, so neither
    // witness reports the load.
    undo.ClearHistory();
    PropertyEvents events;
    kernel->GetEventManager()->AttachListener(&events);
    c.setSame(*p);
    EXPECT_TRUE(events.ids.empty());
    EXPECT_FALSE(undo.CanUndo());
    c.setOther(*p);
    EXPECT_EQ(events.ids, std::vector<int32_t>{c.id});
    EXPECT_TRUE(undo.CanUndo());
    kernel->GetEventManager()->DetachListener(&events);
  }
}

TEST(KernelPropertyTest, TheRecordListsPropertiesInAscendingIdOrder) {
  TestKernel k;
  CSXKernelProperty* p = GetKernelProperties(k.Objects());
  // The ids are set out of order, as 272, 257, 278, so that the sorted record cannot be mere
  // insertion order. The string's length, 2 for "ab", counts UTF-16 units and not bytes.
  p->SetString(272, u"ab");
  p->SetBool(257, true);
  p->SetDouble(278, 2.5);
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { p->Serialize(ar); });
  Bytes expected;
  expected.i32(3);
  expected.i32(257).i32(kSXVariantBool).u8(1);
  expected.i32(272).i32(kSXVariantString).u32(2).utf16(u"ab");
  expected.i32(278).i32(kSXVariantDouble).f64(2.5);
  EXPECT_EQ(bytes, expected.data()) << HexDump(bytes);
}

TEST(KernelPropertyTest, ALoadedRecordKeepsTheDefaultsItLacks) {
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel = CreateMapKernel(&undo);
  CSXKernelProperty* p = GetKernelProperties(*kernel->GetObjectManager());
  Bytes record;
  // The record names only 258, so its 8 becomes 6 while 272 keeps "Topic". A load that emptied the
  // table first would lose that text.
  record.i32(1).i32(258).i32(kSXVariantInteger).i32(6);
  kernel->BeginChange();
  ASSERT_TRUE(Load(record.data(), [&](CSXArch& ar) {
    p->Serialize(ar);
    return true;
  }));
  kernel->EndChange();
  EXPECT_EQ(p->GetInt(kPropHoursPerDay), 6);
  EXPECT_EQ(p->GetString(kPropTaskWord), u"Topic");
}

TEST(KernelPropertyTest, TheDocumentDefaultsHaveTheirTypes) {
  TestKernel k;
  CSXKernelProperty* p = GetKernelProperties(k.Objects());
  SetDocumentPropertyDefaults(*p);
  EXPECT_EQ(p->GetProperty(288)->GetType(), kSXVariantString);
  EXPECT_EQ(p->GetString(294, u"x"), u"");
  EXPECT_EQ(p->GetProperty(295), nullptr);
  EXPECT_EQ(p->GetInt(297), 1);
  EXPECT_EQ(p->GetInt(298), -1);
  EXPECT_EQ(p->GetInt(300), 2);
  EXPECT_EQ(p->GetProperty(302)->GetType(), kSXVariantDouble);
  EXPECT_EQ(p->GetProperty(303)->GetType(), kSXVariantBool);
  // The second argument differs from the expected result, so false must come from the stored
  // property.
  EXPECT_FALSE(p->GetBool(304, true));
  EXPECT_EQ(p->GetInt(305), 0x00FEF6F4);
  EXPECT_EQ(p->GetInt(306), -1);
  EXPECT_TRUE(p->GetBool(308));
  // Every id the program uses is defined once.
  std::vector<int32_t> ids;
  for (const auto& info : GetKernelPropertyTable()) ids.push_back(info.id);
  // The order matters to the next check as well: adjacent_find sees only neighbouring duplicates,
  // and sorting makes all duplicates neighbours.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  for (int32_t id : {273, 275, 277, 288, 298, 300, 304, 308}) {
    EXPECT_NE(FindKernelPropertyInfo(id), nullptr) << id;
  }
}

// Managers that note the order in which they were created.
std::vector<int32_t>& CreationOrder() {
  // One list is shared by every instantiation of OrderedManager and outlives each kernel, so it
  // must be cleared before each creation that is checked.
  static std::vector<int32_t> order;
  return order;
}

template <ll_ClassID kID>
class OrderedManager : public CSXKernelManager {
 public:
  explicit OrderedManager(CSXContext* context) : CSXKernelManager(context) {
    CreationOrder().push_back(kID);
  }
  static CSXObject* Create(CSXContext* context) { return new OrderedManager(context); }
  ll_ClassID GetClassID() const override { return kID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kID; }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CTestManagerProp>();
  }
  void Serialize(CSXArch&) override {}
};

TEST(KernelSetupTest, ManagersAreRegisteredInTheOrderOfEachSetUp) {
  // Creators are registered for the whole program, not for one kernel. They must be in place
  // before a kernel is created and are removed at the end, so that kernels of other tests do not
  // get these managers.
  RegisterKernelManagerCreator(ll_LMBranchManager, &OrderedManager<ll_LMBranchManager>::Create);
  RegisterKernelManagerCreator(ll_LPTaskManager, &OrderedManager<ll_LPTaskManager>::Create);
  RegisterKernelManagerCreator(ll_LPLinkManager, &OrderedManager<ll_LPLinkManager>::Create);
  CSXStateUndoManager undo;
  CreationOrder().clear();
  auto map = CreateMapKernel(&undo);
  // The branch manager is registered first but created last, so the order comes from the set-up
  // and not from registration. The planning set-up below creates 0x1004 and 0x1006 the other way
  // round and no branch manager.
  EXPECT_EQ(CreationOrder(), (std::vector<int32_t>{0x1006, 0x1004, 0x2003}));
  EXPECT_NE(map->GetObjectManager()->GetManager(ll_LMBranchManager), nullptr);
  CreationOrder().clear();
  auto planning = CreatePlanningKernel(&undo);
  EXPECT_EQ(CreationOrder(), (std::vector<int32_t>{0x1004, 0x1006}));
  EXPECT_EQ(planning->GetObjectManager()->GetManager(ll_LMBranchManager), nullptr);
  for (ll_ClassID id : {ll_LMBranchManager, ll_LPTaskManager, ll_LPLinkManager}) {
    UnregisterKernelManagerCreator(id);
  }
  EXPECT_EQ(GetMapKernelManagerOrder().size(), 12u);
  EXPECT_EQ(GetPlanningKernelManagerOrder().back(), ll_LPOldKernelProp);
}

}  // namespace
