// The object store keyed by class records, as the drawing and grid kernels use it: class ids
// travel as class names and are compared by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/kernel/CSXObjectManager.h"
#include "framework/rtti/RTTIObject.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "tests/framework/kernel/KernelTestObjects.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;
using RecordId = const ClassID*;

namespace {

// Maps each change bracket straight onto one undo command, so a store under test needs no kernel.
// EndChange has no failure path and reports true.
class RecordContext : public CSXContextT<RecordId> {
 public:
  void BeginChange() override { undo.BeginCommand(0); }
  bool EndChange() override {
    undo.EndCommand();
    return true;
  }
  void CancelChange() override { undo.CancelCommand(); }
  // The accessor is const but its callers need a mutable manager, hence the cast on the member.
  CSXStateUndoManager* GetUndoManager() const override {
    return const_cast<CSXStateUndoManager*>(&undo);
  }
  CSXStateUndoManager undo;
};

// State shared by the shapes and their manager. IsEqual and CopyFrom downcast without a check, so
// both sides must be ShapeProp, which holds as long as CreateStateData returns this type.
struct ShapeProp : CSXStateUndoObjectData {
  int32_t width = 0;
  bool IsEqual(const ISXStateUndoObjectData& o) const override {
    return width == static_cast<const ShapeProp&>(o).width;
  }
  void CopyFrom(const ISXStateUndoObjectData& o) override {
    width = static_cast<const ShapeProp&>(o).width;
  }
};

class CTestShape : public CSXKernelObjectT<RecordId>, public virtual RTTIObject {
  SX_DECLARE_RTTI(CTestShape)

 public:
  using CSXKernelObjectT<RecordId>::CSXKernelObjectT;
  static CSXObjectT<RecordId>* Create(CSXContextT<RecordId>* c) { return new CTestShape(c); }
  // Answers from the RTTI chain, so a CTestRing also counts as a CTestShape.
  bool IsKindOf(RecordId record) const override { return RTTIObject::IsKindOf(record); }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<ShapeProp>();
  }
  // One int in either direction. Reading and writing must stay symmetrical, because the next
  // record starts right where this one stops.
  void Serialize(CSXArch& ar) override {
    auto* s = static_cast<ShapeProp*>(GetCurrentState());
    if (ar.IsStoring()) {
      ar.WriteInt(s->width);
    } else {
      ar.ReadInt(s->width);
    }
  }
};
SX_IMPLEMENT_RTTI(CTestShape, RTTIObject)

// A second class of record, so that a class can be followed by either of two.
class CTestRing : public CTestShape {
  SX_DECLARE_RTTI(CTestRing)

 public:
  using CTestShape::CTestShape;
  // The ring needs its own Create: with the inherited one, a record named CTestRing would yield a
  // plain CTestShape.
  static CSXObjectT<RecordId>* Create(CSXContextT<RecordId>* c) { return new CTestRing(c); }
};
SX_IMPLEMENT_RTTI(CTestRing, CTestShape)

class CTestShapeManager : public CSXKernelManagerT<RecordId>, public virtual RTTIObject {
  SX_DECLARE_RTTI(CTestShapeManager)

 public:
  using CSXKernelManagerT<RecordId>::CSXKernelManagerT;
  static CSXObjectT<RecordId>* Create(CSXContextT<RecordId>* c) { return new CTestShapeManager(c); }
  bool IsKindOf(RecordId record) const override { return RTTIObject::IsKindOf(record); }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<ShapeProp>();
  }
  // The keys are the addresses of the class records, while a stored record carries only a name; a
  // load has to get from that name to one of these entries.
  void GetCreators(SXCreatorMapT<RecordId>& creators) override {
    creators[&CTestShape::classID] = &CTestShape::Create;
    creators[&CTestRing::classID] = &CTestRing::Create;
  }
  // Stores nothing, so the manager's record is just its class name and id.
  void Serialize(CSXArch&) override {}
};
SX_IMPLEMENT_RTTI(CTestShapeManager, RTTIObject)

struct RecordStore {
  // The context has to be set before the manager is registered, and registering happens inside a
  // change. The manager is the first object and gets id 0, so the first shape gets id 1.
  RecordStore() {
    objects.SetContext(&context);
    context.BeginChange();
    objects.RegisterManager(&CTestShapeManager::classID, &CTestShapeManager::Create);
    context.EndChange();
  }
  // Runs before either member is destroyed, so the history is emptied while the object store still
  // exists.
  ~RecordStore() { context.undo.ClearHistory(); }
  // Declared before the store, and so destroyed after it: the store holds a pointer to this
  // context.
  RecordContext context;
  CSXObjectManager_RTTIObject objects;
};

TEST(RecordObjectStoreTest, ClassesTravelByNameAndAreFoundByName) {
  RecordStore source;
  source.objects.SetWriteVersion(2);
  source.context.BeginChange();
  auto* shape = static_cast<CTestShape*>(source.objects.CreateObject(&CTestShape::classID));
  static_cast<ShapeProp*>(shape->GetCurrentState())->width = 40;
  source.context.EndChange();
  EXPECT_NE(source.objects.GetManager(&CTestShapeManager::classID), nullptr);
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { source.objects.Serialize(ar); });
  Bytes expected;
  // The write version, then the record count: the manager and one shape.
  expected.i32(2).i32(2);
  // Names are stored as a byte length without a terminator, then the characters: 17 for
  // CTestShapeManager, 10 for CTestShape.
  expected.u32(17).raw("CTestShapeManager").i32(0);
  expected.u32(10).raw("CTestShape").i32(1).i32(40);
  EXPECT_EQ(bytes, expected.data()) << HexDump(bytes);

  RecordStore target;
  ASSERT_TRUE(Load(bytes, [&](CSXArch& ar) { return target.objects.Serialize(ar); }));
  // With true, the lookup goes by the id in the stored data, here 1, not by the id in the target.
  auto* loaded = dynamic_cast<CTestShape*>(target.objects.FindObject(1, true));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(static_cast<ShapeProp*>(loaded->GetCurrentState())->width, 40);

  Bytes unknown;
  // Well formed apart from its name, which matches no registered class, so the name alone makes
  // the load fail.
  unknown.i32(2).i32(1).u32(9).raw("CNoShape1").i32(1).i32(40);
  EXPECT_FALSE(Load(unknown.data(), [&](CSXArch& ar) { return target.objects.Serialize(ar); }));
}

// A load names the class of every record; the names it met are answered again from what it
// found, which must be the class of exactly that name whatever came before it.
TEST(RecordObjectStoreTest, EveryRecordIsMadeOfTheClassItsOwnNameNames) {
  struct Case {
    const char* name;
    std::vector<std::string> classes;  // after the manager's record
    bool loads;
  };
  const std::string shape = "CTestShape";
  const std::string ring = "CTestRing";
  // Padded names are built with an explicit length, since a plain literal would end at its first
  // NUL: 12 is the ten letters plus two NULs, 11 is ten plus one.
  const std::vector<Case> cases = {
      {"one class again and again", {shape, shape, shape}, true},
      {"the manager's name between", {shape, "CTestShapeManager", shape}, false},
      {"a name cut short after a known one", {shape, "CTestShap"}, false},
      {"a name longer than a known one", {shape, "CTestShapeX"}, false},
      {"a known name padded with NULs", {shape, std::string("CTestShape\0\0", 12), shape}, true},
      {"an empty name after a known one", {shape, ""}, false},
      // Once a class has followed itself, it is the guess for the next record: a name like it
      // but not it must still be read as what it is.
      {"a name cut short where one is guessed", {shape, shape, "CTestShap"}, false},
      {"a longer name where one is guessed", {shape, shape, "CTestShapeX"}, false},
      {"a padded name where one is guessed",
       {shape, shape, std::string("CTestShape\0", 11), shape},
       true},
      {"another class where one is guessed", {shape, shape, "CTestShapeManager"}, false},
      // A class followed by either of two keeps both as guesses.
      {"followed by either of two",
       {shape, ring, ring, shape, shape, ring, shape, shape, ring, ring, shape},
       true},
      {"neither guess, then each",
       {shape, ring, shape, shape, std::string("CTestShape\0", 11), ring, shape},
       true},
  };
  for (const Case& c : cases) {
    Bytes bytes;
    // The extra one counts the manager's record, written ahead of the listed classes.
    bytes.i32(2).i32(static_cast<int32_t>(c.classes.size()) + 1);
    bytes.u32(17).raw("CTestShapeManager").i32(0);
    int32_t id = 1;
    for (const std::string& name : c.classes) {
      // The length includes any padding. Width is ten times the id, so the third record carries 30
      // and a mixed-up record shows by its value.
      bytes.u32(static_cast<uint32_t>(name.size())).raw(name).i32(id).i32(10 * id);
      ++id;
    }
    // A new store for each case keeps objects of an earlier load from answering the lookups below.
    RecordStore target;
    const bool loaded =
        Load(bytes.data(), [&](CSXArch& ar) { return target.objects.Serialize(ar); });
    EXPECT_EQ(loaded, c.loads) << c.name;
    if (!loaded) continue;
    // After the loop above, id is one past the last stored id: three classes leave it at 4, and
    // records 1 to 3 are checked.
    for (int32_t stored = 1; stored < id; ++stored) {
      // The cast accepts a ring as well as a shape; the class name compared below tells them
      // apart.
      auto* made = dynamic_cast<CTestShape*>(target.objects.FindObject(stored, true));
      ASSERT_NE(made, nullptr) << c.name << ", record " << stored;
      EXPECT_EQ(static_cast<ShapeProp*>(made->GetCurrentState())->width, 10 * stored) << c.name;
      const std::string& named = c.classes[static_cast<size_t>(stored - 1)];
      // The expected name ends at the first NUL, so a padded CTestShape must give CTestShape.
      // Without a NUL, find returns npos and substr keeps the whole name.
      EXPECT_EQ(made->GetClassID()->GetName(), named.substr(0, named.find('\0')))
          << c.name << ", record " << stored;
    }
  }
}

}  // namespace
