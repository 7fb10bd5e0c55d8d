#include "framework/kernel/CSXObjectManager.h"

#include <algorithm>
#include <unordered_set>

#include "framework/undo/CSXStateUndoManager.h"

CSXObject::CSXObject(CSXContext* context) : context_(context) {
  if (context_ && context_->GetObjectManager()) context_->GetObjectManager()->AddObject(this);
}

CSXObject::~CSXObject() {
  if (context_ && context_->GetObjectManager()) context_->GetObjectManager()->RemoveObject(this);
}

CSXKernelObject::CSXKernelObject(CSXContext* context) : CSXObject(context) {
  if (context) {
    if (CSXStateUndoManager* undo = context->GetUndoManager()) undo->RegisterObject(this);
  }
}

bool CSXObjectRefBase::IsValid(const CSXObjectManager& manager) const {
  return object_ && manager.FindObject(id_) == object_;
}

CSXObjectManager::~CSXObjectManager() {
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (CSXObject* o = objects_[i]) delete o;
  }
  objects_.clear();
}

void CSXObjectManager::SetContext(CSXContext* context) {
  context_ = context;
  if (context_) context_->SetObjectManager(this);
}

void CSXObjectManager::ReadClassID(CSXArch& ar, ll_ClassID& id) {
  int32_t value = ll_None;
  ar.ReadLong(value);
  id = static_cast<ll_ClassID>(value);
}

void CSXObjectManager::AddObject(CSXObject* object) {
  if (!object) return;
  int32_t id = nextId_++;
  if (id < 0 || (static_cast<size_t>(id) < objects_.size() && objects_[id])) id = nextId_++;
  object->id_ = id;
  if (objects_.size() <= static_cast<size_t>(id)) objects_.resize(static_cast<size_t>(id) + 1);
  objects_[id] = object;
  ++objectCount_;
}

void CSXObjectManager::RemoveObject(CSXObject* object) {
  const int32_t id = object->id_;
  if (id >= 0 && static_cast<size_t>(id) < objects_.size() && objects_[id] == object) {
    objects_[id] = nullptr;
    --objectCount_;
  }
}

CSXObject* CSXObjectManager::FindObject(int32_t id, bool translate) const {
  if (translate) id = TranslateLoadedId(id);
  if (id < 0 || static_cast<size_t>(id) >= objects_.size()) return nullptr;
  return objects_[id];
}

size_t CSXObjectManager::GetAliveCount() const {
  size_t n = 0;
  ForEachObject([&](CSXObject* o) { n += o->IsAlive() ? 1 : 0; });
  return n;
}

bool CSXObjectManager::RegisterManager(ll_ClassID classId, SXObjectCreator creator) {
  if (!creator || creators_.count(classId) || managers_.count(classId)) return false;
  creators_[classId] = creator;
  singleInstance_.insert(classId);
  CSXObject* object = CreateObject(classId);
  auto* manager = dynamic_cast<CSXManager*>(object);
  managers_[classId] = manager;
  if (!manager) return false;
  SXCreatorMap own;
  manager->GetCreators(own);
  creators_.insert(own.begin(), own.end());  // an id that has a creator keeps it
  manager->OnRegistered();
  return true;
}

CSXManager* CSXObjectManager::GetManager(ll_ClassID classId) {
  auto cached = managerCache_.find(classId);
  if (cached != managerCache_.end() && cached->second) return cached->second;
  auto exact = managers_.find(classId);
  if (exact != managers_.end()) {
    managerCache_[classId] = exact->second;
    if (exact->second) return exact->second;
  }
  for (const auto& [id, manager] : managers_) {
    auto* object = dynamic_cast<CSXObject*>(manager);
    if (object && object->IsKindOf(classId)) {
      managerCache_[classId] = manager;
      return manager;
    }
  }
  return nullptr;
}

CSXObject* CSXObjectManager::CreateObject(ll_ClassID classId) {
  if (singleInstance_.count(classId)) {
    auto it = managers_.find(classId);
    if (it != managers_.end() && it->second) {
      auto* existing = dynamic_cast<CSXObject*>(it->second);
      if (existing && IsEqualClassID(existing->GetClassID(), classId)) return existing;
    }
  }
  auto creator = creators_.find(classId);
  if (creator == creators_.end()) return nullptr;
  CSXObject* object = creator->second(context_);
  if (object) object->Attach();
  return object;
}

void CSXObjectManager::WriteObjectRef(CSXArch& ar, const CSXObjectRefBase& ref) const {
  ar.WriteLong(GetStoredId(ref.object_, ref.id_));
}

int32_t CSXObjectManager::GetStoredId(const void* object, int32_t id) const {
  // A dead object is never stored, so its id would name some other object after a reload.
  CSXObject* found = FindObject(id);
  return (found && found == object && found->IsAlive()) ? id : -1;
}

void* CSXObjectManager::FindLoadedObject(int32_t storedId) const {
  return FindObject(storedId, true);
}

void CSXObjectManager::SortLoadIdMap() const {
  if (loadIdsSorted_) return;
  // A stored id read twice keeps its last entry, as a map assignment would.
  std::stable_sort(loadIds_.begin(), loadIds_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<int32_t, int32_t>> unique;
  unique.reserve(loadIds_.size());
  for (const auto& entry : loadIds_) {
    if (!unique.empty() && unique.back().first == entry.first) {
      unique.back() = entry;
    } else {
      unique.push_back(entry);
    }
  }
  loadIds_.swap(unique);
  loadIdsSorted_ = true;
}

const std::vector<std::pair<int32_t, int32_t>>& CSXObjectManager::GetLoadIdMap() const {
  SortLoadIdMap();
  return loadIds_;
}

int32_t CSXObjectManager::TranslateLoadedId(int32_t storedId) const {
  if (loadIds_.empty()) return storedId;
  SortLoadIdMap();
  auto it = std::lower_bound(loadIds_.begin(), loadIds_.end(), storedId,
                             [](const auto& e, int32_t id) { return e.first < id; });
  return (it != loadIds_.end() && it->first == storedId) ? it->second : storedId;
}

void CSXObjectManager::ClearLoadIdMap() {
  loadIds_.clear();
  loadIdsSorted_ = true;
}

void CSXObjectManager::BeginLoad() {
  if (context_) context_->BeginChange();
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->OnBeginLoad();
  }
  loading_ = true;
  pending_.clear();
  collecting_ = true;
}

void CSXObjectManager::SerializeObject(CSXObject& object, CSXArch& ar) {
  if (ar.IsStoring()) {
    ar.WriteLong(object.GetID());
    object.Serialize(ar);
    return;
  }
  int32_t stored = -1;
  ar.ReadLong(stored);
  if (collecting_ && !ar.HasError()) {
    if (!loadIds_.empty() && loadIds_.back().first >= stored) loadIdsSorted_ = false;
    loadIds_.emplace_back(stored, object.GetID());
  }
  object.Serialize(ar);
}

void CSXObjectManager::ResolveLoadedIds() {
  collecting_ = false;
  SortLoadIdMap();
  for (const PendingRef& p : pending_) {
    CSXObjectRefBase& ref = *p.ref;
    if (ref.id_ == -1) continue;
    // Only ids of objects read in this load are bound; the class must be the referenced one.
    auto it = std::lower_bound(loadIds_.begin(), loadIds_.end(), ref.id_,
                               [](const auto& e, int32_t id) { return e.first < id; });
    CSXObject* object = nullptr;
    if (it != loadIds_.end() && it->first == ref.id_) object = FindObject(it->second);
    if (object && p.accepts(object)) {
      ref.object_ = object;
      ref.id_ = object->GetID();
    } else {
      ref.object_ = nullptr;
      ref.id_ = -1;
    }
  }
  pending_.clear();
}

void CSXObjectManager::EndLoad() {
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->OnEndLoad();
  }
  loading_ = false;
  if (context_) context_->EndChange();
}

bool CSXObjectManager::ReadObjects(CSXArch& ar, std::vector<int32_t>* newIds) {
  int32_t version = -1;
  int32_t count = 0;
  ar.ReadLong(version);
  ar.ReadLong(count);
  // Every object takes at least its class id and its id.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) return false;
  storedVersion_ = version;
  std::unordered_set<CSXObject*> read;
  for (int32_t i = 0; i < count; ++i) {
    ll_ClassID classId = ll_None;
    ReadClassID(ar, classId);
    if (ar.HasError()) return false;
    if (decoder_) classId = decoder_->Decode(classId, version);
    // Records carry no length: an object that cannot be made leaves no way to find the next.
    CSXObject* object = CreateObject(classId);
    if (!object) return false;
    // A single-instance object named twice would read over references still pending.
    if (!read.insert(object).second) return false;
    SerializeObject(*object, ar);
    if (ar.HasError()) return false;
    if (newIds) newIds->push_back(object->GetID());
  }
  return true;
}

bool CSXObjectManager::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) {
    ar.WriteLong(writeVersion_);
    ar.WriteLong(static_cast<int32_t>(GetAliveCount()));
    ForEachObject([&](CSXObject* o) {
      if (!o->IsAlive()) return;
      WriteClassID(ar, o->GetClassID());
      SerializeObject(*o, ar);
    });
    return !ar.HasError();
  }
  ISXObjectResolver* previous = ar.GetObjectResolver();
  ar.SetObjectResolver(this);
  BeginLoad();
  const bool ok = ReadObjects(ar, nullptr) && !ar.HasError();
  ar.SetObjectResolver(previous);
  if (!ok) {
    ar.SetError();
    pending_.clear();
    collecting_ = false;
    loading_ = false;
    ClearLoadIdMap();
    // Cancelling the bracket reverts what was read and destroys the objects made for it.
    if (context_) context_->CancelChange();
    return false;
  }
  ResolveLoadedIds();
  EndLoad();
  return true;
}

bool CSXObjectManager::WriteObjectSet(CSXArch& ar, std::vector<int32_t> ids) {
  ar.WriteLong(writeVersion_);
  SXDependentObjects record{ids, *this};
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->AddDependentObjects(record);
  }
  std::vector<CSXObject*> objects;
  std::unordered_set<CSXObject*> seen;
  for (int32_t id : ids) {
    CSXObject* o = FindObject(id);
    if (o && o->IsAlive() && seen.insert(o).second) objects.push_back(o);
  }
  ar.WriteLong(static_cast<int32_t>(objects.size()));
  for (CSXObject* o : objects) {
    WriteClassID(ar, o->GetClassID());
    SerializeObject(*o, ar);
  }
  return !ar.HasError();
}

bool CSXObjectManager::ReadObjectSet(CSXArch& ar, SXParameterMap parameters,
                                     SXParameterMap& idMap) {
  pending_.clear();
  ClearLoadIdMap();
  collecting_ = true;
  std::vector<int32_t> newIds;
  const bool ok = ReadObjects(ar, &newIds) && !ar.HasError();
  if (!ok) {
    // The caller cancels its bracket, which destroys the objects made so far.
    ar.SetError();
    pending_.clear();
    collecting_ = false;
    ClearLoadIdMap();
    return false;
  }
  ResolveLoadedIds();
  idMap.clear();
  for (const auto& [stored, now] : loadIds_) idMap[stored] = now;
  ClearLoadIdMap();
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->OnObjectsRead(newIds, parameters);
  }
  for (const auto& entry : managers_) {
    if (entry.second) entry.second->OnEndLoad();
  }
  return true;
}
