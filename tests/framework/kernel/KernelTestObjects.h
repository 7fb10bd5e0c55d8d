#pragma once
// Test classes for the kernel: a manager (class 0x7000) owning items (0x7001) and others
// (0x7002). Items hold a number, a name, a reference to another item and a list of references.

#include <memory>
#include <string>
#include <vector>

#include "framework/io/SXArchBytes.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelSetup.h"
#include "framework/undo/CSXChunkedList.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace ideora::test {

// The bytes a storing archive receives from f.
template <class F>
std::vector<uint8_t> Store(F f) {
  return SXStoreToBytes(f);
}

// Runs f over a loading archive on the bytes; true when f answers true and nothing was short.
template <class F>
bool Load(const std::vector<uint8_t>& bytes, F f) {
  return SXLoadFromBytes(bytes, f);
}

constexpr ll_ClassID kTestManagerID = static_cast<ll_ClassID>(0x7000);
constexpr ll_ClassID kTestItemID = static_cast<ll_ClassID>(0x7001);
constexpr ll_ClassID kTestOtherID = static_cast<ll_ClassID>(0x7002);

class CTestItem;

struct CTestItemProp : CSXStateUndoObjectData {
  int32_t value = 0;
  SXString name;
  CSXObjectPtrT<CTestItem> link;
  std::vector<CSXObjectPtrT<CTestItem>> refs;
  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    const auto& o = static_cast<const CTestItemProp&>(other);
    return value == o.value && name == o.name && link == o.link && refs == o.refs;
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    if (&other != this) *this = static_cast<const CTestItemProp&>(other);
  }
};

// The snapshot a store reads or a load writes: storing only reads, as the document's classes
// do, so that the object keeps one snapshot and stays out of the next step.
template <class TProp>
TProp* SerializedState(CSXStateUndoObject& object, CSXArch& ar) {
  if (ar.IsStoring()) {
    if (auto* state = static_cast<TProp*>(object.PeekCurrentState())) return state;
  }
  return static_cast<TProp*>(object.GetCurrentState());
}

inline void SerializeTestProp(CSXObjectManager& om, CSXArch& ar, CTestItemProp* s) {
  if (ar.IsStoring()) {
    ar.WriteInt(s->value);
    ar.WriteWString(s->name);
    om.WriteObjectRef(ar, s->link);
    om.WriteObjectRefVector(ar, s->refs);
  } else {
    ar.ReadInt(s->value);
    ar.ReadWString(s->name);
    om.ReadObjectRef(ar, s->link);
    om.ReadObjectRefVector(ar, s->refs);
  }
}

class CTestItem : public CSXKernelObject {
 public:
  using CSXKernelObject::CSXKernelObject;
  static CSXObject* Create(CSXContext* context) { return new CTestItem(context); }
  ll_ClassID GetClassID() const override { return kTestItemID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kTestItemID; }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CTestItemProp>();
  }
  void Attach() override;
  void Serialize(CSXArch& ar) override {
    SerializeTestProp(*GetObjectManager(), ar, SerializedState<CTestItemProp>(*this, ar));
  }
  CTestItemProp* State() { return static_cast<CTestItemProp*>(GetCurrentState()); }
};

// An object of another class with the same record, for the class check of reference binding.
class CTestOther : public CSXKernelObject {
 public:
  using CSXKernelObject::CSXKernelObject;
  static CSXObject* Create(CSXContext* context) { return new CTestOther(context); }
  ll_ClassID GetClassID() const override { return kTestOtherID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kTestOtherID; }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CTestItemProp>();
  }
  void Serialize(CSXArch& ar) override {
    SerializeTestProp(*GetObjectManager(), ar, SerializedState<CTestItemProp>(*this, ar));
  }
};

// An object whose record is a list of items kept as ids alone (ReadObjectId), class 0x7003.
constexpr ll_ClassID kTestIdListID = static_cast<ll_ClassID>(0x7003);

struct CTestIdListProp : CSXStateUndoObjectData {
  std::vector<int32_t> ids;
  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    return ids == static_cast<const CTestIdListProp&>(other).ids;
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    if (&other != this) ids = static_cast<const CTestIdListProp&>(other).ids;
  }
};

class CTestIdList : public CSXKernelObject {
 public:
  using CSXKernelObject::CSXKernelObject;
  static CSXObject* Create(CSXContext* context) { return new CTestIdList(context); }
  ll_ClassID GetClassID() const override { return kTestIdListID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kTestIdListID; }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CTestIdListProp>();
  }
  void Serialize(CSXArch& ar) override {
    CSXObjectManager& om = *GetObjectManager();
    std::vector<int32_t>& ids = SerializedState<CTestIdListProp>(*this, ar)->ids;
    if (ar.IsStoring()) {
      ar.WriteLong(static_cast<int32_t>(ids.size()));
      for (int32_t id : ids) om.WriteObjectId(ar, id);
      return;
    }
    int32_t count = 0;
    ar.ReadLong(count);
    if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 4)) {
      ar.SetError();
      return;
    }
    ids.assign(static_cast<size_t>(count), -1);
    for (int32_t& id : ids) om.ReadObjectId<CTestItem>(ar, id);
  }
  CTestIdListProp* State() { return static_cast<CTestIdListProp*>(GetCurrentState()); }
};

struct CTestManagerProp : CSXStateUndoObjectData {
  CSXChunkedList<CSXObjectPtrT<CSXObject>> items;
  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    return items == static_cast<const CTestManagerProp&>(other).items;
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    if (&other != this) items = static_cast<const CTestManagerProp&>(other).items;
  }
};

class CTestManager : public CSXKernelManager {
 public:
  using CSXKernelManager::CSXKernelManager;
  static CSXObject* Create(CSXContext* context) { return new CTestManager(context); }
  ll_ClassID GetClassID() const override { return kTestManagerID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kTestManagerID; }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CTestManagerProp>();
  }
  void GetCreators(SXCreatorMap& creators) override {
    creators[kTestItemID] = &CTestItem::Create;
    creators[kTestOtherID] = &CTestOther::Create;
    creators[kTestIdListID] = &CTestIdList::Create;
  }
  void Serialize(CSXArch&) override {}
  void OnBeginLoad() override { ++beginLoads; }
  void OnEndLoad() override { ++endLoads; }
  void AddDependentObjects(SXDependentObjects& record) override {
    // An item depends on the item it links to.
    const size_t n = record.ids.size();
    for (size_t i = 0; i < n; ++i) {
      auto* item = dynamic_cast<CTestItem*>(record.objectManager.FindObject(record.ids[i]));
      if (item && item->State() && item->State()->link.IsValid(record.objectManager)) {
        record.ids.push_back(item->State()->link.GetID());
      }
    }
  }
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override {
    readIds = ids;
    readParameters = parameters;
  }
  void Append(CSXObject* item) {
    if (auto* s = static_cast<CTestManagerProp*>(GetCurrentState())) s->items.emplace_back(item);
  }
  // Creates an item inside a bracket of its own and posts an event for it.
  CTestItem* AddItem(int32_t value, ll_ClassID classId = kTestItemID);
  void DeleteItem(CTestItem* item);

  int beginLoads = 0;
  int endLoads = 0;
  std::vector<int32_t> readIds;
  SXParameterMap readParameters;
};

// An event that names an item by id (0x7100 added, 0x7101 deleted).
class CTestEvent : public CSXKernelEventBase {
 public:
  CTestEvent(CSXEventEnum id, int32_t item) : id_(id), item_(item) {}
  CSXEventEnum GetID() const override { return id_; }
  bool IsKindOf(CSXEventEnum id) const override { return id == id_; }
  CTestEvent* Clone() const override { return new CTestEvent(id_, item_); }
  int32_t GetItem() const { return item_; }

 private:
  CSXEventEnum id_;
  int32_t item_;
};

inline void CTestItem::Attach() {
  if (auto* m = GetManagerAs<CTestManager>(*GetObjectManager(), kTestManagerID)) m->Append(this);
}

inline CTestItem* CTestManager::AddItem(int32_t value, ll_ClassID classId) {
  GetContext()->BeginChange();
  auto* item = static_cast<CTestItem*>(GetObjectManager()->CreateObject(classId));
  item->State()->value = value;
  GetKernelOf(*this)->GetKernelEventManager()->PostEvent(new CTestEvent(0x7100, item->GetID()),
                                                         false);
  GetContext()->EndChange();
  return item;
}

inline void CTestManager::DeleteItem(CTestItem* item) {
  GetContext()->BeginChange();
  item->MarkDeleted();
  GetKernelOf(*this)->GetKernelEventManager()->PostEvent(new CTestEvent(0x7101, item->GetID()),
                                                         false);
  GetContext()->EndChange();
}

inline void RegisterTestManager() {
  RegisterKernelManagerCreator(kTestManagerID, &CTestManager::Create);
}

// Everything a refused load must leave as it was: the stored bytes of the whole store, every
// object with its liveness and snapshot numbers, the undo history and limit, the open bracket
// depth and the stored version.
inline std::string KernelState(CSXKernel& kernel, CSXStateUndoManager& undo) {
  CSXObjectManager& om = *kernel.GetObjectManager();
  std::string out;
  out += "depth " + std::to_string(kernel.GetChangeDepth()) + " version " +
         std::to_string(om.GetStoredKernelVersion()) + " undo " +
         std::to_string(undo.GetUndoCount()) + " redo " + std::to_string(undo.GetRedoCount()) +
         " limit " + std::to_string(undo.GetLimit()) + "\n";
  om.ForEachObject([&](CSXObject* o) {
    auto* u = dynamic_cast<CSXStateUndoObject*>(o);
    auto number = [](const CSXStateUndoObjectData* d) { return d ? d->GetNumber() : -1; };
    out += std::to_string(o->GetID()) + ":" + std::to_string(o->GetClassID()) +
           (o->IsAlive() ? " alive" : " dead");
    if (u) {
      out += " base " + std::to_string(number(u->GetBaseState())) + " current " +
             std::to_string(number(u->PeekCurrentState()));
    }
    out += "\n";
  });
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { om.Serialize(ar); });
  out.append(bytes.begin(), bytes.end());
  return out;
}

// A kernel with the test manager and the kernel properties, and its undo manager.
struct TestKernel {
  TestKernel() {
    RegisterTestManager();
    static const ll_ClassID order[] = {kTestManagerID, ll_KernelProperty};
    kernel = CreateKernelWithManagers(&undo, order);
    manager = GetManagerAs<CTestManager>(*kernel->GetObjectManager(), kTestManagerID);
  }
  ~TestKernel() { kernel.reset(); }
  CSXObjectManager& Objects() { return *kernel->GetObjectManager(); }
  std::string State() { return KernelState(*kernel, undo); }
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel;
  CTestManager* manager = nullptr;
};

}  // namespace ideora::test
