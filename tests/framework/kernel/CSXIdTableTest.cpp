#include "framework/kernel/CSXIdTable.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "framework/kernel/CSXObjectManager.h"
#include "tests/framework/kernel/KernelTestObjects.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

constexpr uintptr_t kGB = uintptr_t{1} << 30;
// Where a heap of a position-independent program lies.
constexpr uintptr_t kHeap = uintptr_t{0x5555} << 32;

// The addresses are never followed: the table only encodes them.
struct EntryCase {
  const char* what;
  uintptr_t entry;  // relative to the base when `fromBase`
  bool fromBase;
  bool far;
};

uintptr_t AddressOf(const CSXIdTable& table, const EntryCase& c) {
  return c.fromBase ? table.GetBase() + c.entry : c.entry;
}

TEST(IdTableTest, EveryEntryDecodesExactlyNearTheFirstOrFarFromIt) {
  const uintptr_t rest = CSXIdTable::kAtRest;
  // The highest made object in reach of the base; an entry at rest there is just beyond it.
  const uintptr_t top = 0x3FFFFFFF4;
  const EntryCase cases[] = {
      {"the first object", kHeap, false, false},
      {"an object just after it", kHeap + 64, false, false},
      {"a source at rest", (kHeap + 128) | rest, false, false},
      {"an object 4 GB below", kHeap - 4 * kGB, false, false},
      {"an object 5 GB above (the table spans 9 GB)", kHeap + 5 * kGB, false, false},
      {"the lowest object in reach", 4, true, false},
      {"the lowest source in reach", 4 | rest, true, false},
      {"the highest object in reach", top, true, false},
      {"the highest source in reach", (top - 8) | rest, true, false},
      {"a source beyond the highest", top | rest, true, true},
      {"an object beyond the highest", top + 8, true, true},
      {"an object just below the base", uintptr_t{0} - 4, true, true},
      {"a source just below the base", (uintptr_t{0} - 4) | rest, true, true},
      {"an object on a stack", uintptr_t{0x7FFC1234} << 16, false, true},
      {"a source on a stack", (uintptr_t{0x7FFC1234} << 16) | 8 | rest, false, true},
      {"an object at a low address", 0x10000, false, true},
      {"an object at the top of the address space", uintptr_t{0x7FFFFFFFFFF8}, false, true},
  };
  CSXIdTable table;
  table.MakeRoomFor(0);
  table.Set(0, kHeap);  // the base follows the first entry
  std::vector<uintptr_t> placed;
  size_t far = 0;
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    const uintptr_t entry = AddressOf(table, c);
    const size_t id = table.size();
    table.MakeRoomFor(id);
    table.Set(id, entry);
    placed.push_back(entry);
    far += c.far ? 1 : 0;
    EXPECT_EQ(table.GetFarCount(), far);
    const bool atRest = (entry & rest) != 0;
    EXPECT_EQ(table.Entry(id), entry);
    EXPECT_EQ(table.Made(id), atRest ? uintptr_t{0} : entry);
    EXPECT_EQ(table.Resting(id), atRest ? entry & ~rest : uintptr_t{0});
    EXPECT_EQ(table.IsAtRest(id), atRest);
    EXPECT_TRUE(table.Holds(id, entry));
    EXPECT_FALSE(table.Holds(id, entry ^ rest));
    EXPECT_FALSE(table.Holds(id, 0));
  }
  // Later entries leave the earlier ones as they were.
  for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(table.Entry(i + 1), placed[i]) << i;
}

TEST(IdTableTest, AnIdsEntryChangesAndEmptiesWhereverItLies) {
  CSXIdTable table;
  table.MakeRoomFor(5);  // room for ids never handed out
  for (size_t id = 0; id < table.size(); ++id) {
    EXPECT_EQ(table.Entry(id), 0u);
    EXPECT_FALSE(table.IsAtRest(id));
    EXPECT_TRUE(table.Holds(id, 0));
  }
  table.Set(0, kHeap);
  const uintptr_t near = kHeap + 4096;
  const uintptr_t farAway = uintptr_t{0x7F00} << 32;
  const uintptr_t reader = (kHeap + 512) | CSXIdTable::kAtRest;
  const uintptr_t source = farAway | 64 | CSXIdTable::kAtRest;
  // One id through the entries it can have, as a load reserves it for its reader, the reader
  // hands it to a source, the object is made under it and is later destroyed.
  const std::vector<std::pair<const char*, uintptr_t>> steps = {
      {"reserved by the reader", reader},
      {"handed to a far source", source},
      {"back to the reader", reader},
      {"made far away", farAway},
      {"made near", near},
      {"deleted", 0},
      {"made far again", farAway + 8},
  };
  for (const auto& [what, entry] : steps) {
    SCOPED_TRACE(what);
    if (entry == 0) {
      table.Clear(3);
    } else {
      table.Set(3, entry);
    }
    EXPECT_EQ(table.Entry(3), entry);
    EXPECT_TRUE(table.Holds(3, entry));
    // Only an entry out of reach is held whole.
    EXPECT_EQ(table.GetFarCount(), (entry & ~uintptr_t{0xFF}) == farAway ? 1u : 0u);
    EXPECT_EQ(table.Entry(2), 0u);
    EXPECT_EQ(table.Entry(4), 0u);
  }
  table.Clear(3);
  EXPECT_EQ(table.GetFarCount(), 0u);
  EXPECT_EQ(table.Entry(3), 0u);
  // Cleared, the table takes a new base from its next first entry.
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  table.MakeRoomFor(0);
  table.Set(0, farAway);
  EXPECT_EQ(table.GetFarCount(), 0u);
  EXPECT_EQ(table.Made(0), farAway);
}

// A store's objects wherever they lie: on the heap, in a mapping of their own and on the stack.
class CPlain : public CSXObject {
 public:
  CPlain(CSXContext* context, int32_t value) : CSXObject(context), value_(value) {}
  ll_ClassID GetClassID() const override { return kTestOtherID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kTestOtherID; }
  void Serialize(CSXArch& ar) override { ar.WriteInt(value_); }

 private:
  int32_t value_;
};

class CPlainContext : public CSXContext {
 public:
  void BeginChange() override {}
  bool EndChange() override { return true; }
  void CancelChange() override {}
  CSXStateUndoManager* GetUndoManager() const override { return nullptr; }
};

TEST(IdTableTest, AStoreFindsAndStoresItsObjectsWhereverTheyLie) {
  CPlainContext context;
  CSXObjectManager store;
  store.SetContext(&context);
  // Most of an object's place, 12 GB past the heap's first object when the system allows.
  auto* heap = new CPlain(&context, 1);
  void* hint = reinterpret_cast<char*>(heap) + 12 * kGB;
  void* mapped =
      mmap(hint, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  alignas(CPlain) unsigned char onStack[sizeof(CPlain)];
  auto* inMapping = ::new (mapped) CPlain(&context, 2);
  auto* stacked = ::new (onStack) CPlain(&context, 3);
  auto* heapAgain = new CPlain(&context, 4);
  const std::vector<CPlain*> objects = {heap, inMapping, stacked, heapAgain};
  for (CPlain* o : objects) EXPECT_EQ(store.FindObject(o->GetID()), o) << o->GetID();
  std::vector<CSXObject*> visited;
  store.ForEachObject([&](CSXObject* o) { visited.push_back(o); });
  EXPECT_EQ(visited, std::vector<CSXObject*>(objects.begin(), objects.end()));

  const CSXObjectPtrT<CPlain> toStacked(stacked);
  EXPECT_EQ(Store([&](CSXArch& ar) { store.WriteObjectRef(ar, toStacked); }),
            Bytes().i32(stacked->GetID()).data());
  store.SetCompactIdsOnStore(true);
  store.BeginStoreIds();
  EXPECT_EQ(store.GetStoredId(stacked, stacked->GetID()), 2);
  EXPECT_EQ(store.GetStoredId(inMapping, heap->GetID()), -1);
  store.EndStoreIds();

  // Gone, an object far away leaves its id naming nothing.
  const int32_t stackedId = stacked->GetID();
  stacked->~CPlain();
  inMapping->~CPlain();
  EXPECT_EQ(store.FindObject(stackedId), nullptr);
  EXPECT_EQ(toStacked.Get(), nullptr);
  EXPECT_EQ(Store([&](CSXArch& ar) { store.WriteObjectRef(ar, toStacked); }),
            Bytes().i32(-1).data());
  EXPECT_EQ(store.GetObjectCount(), 2u);
  EXPECT_EQ(store.FindObject(heapAgain->GetID()), heapAgain);
  munmap(mapped, 4096);
}

}  // namespace
