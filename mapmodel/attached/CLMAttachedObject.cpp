/*
 * Keeps the objects attached to branches, each with a size and a reference to its branch. The
 * manager holds a table from branch ID to pairs of branch and object, and makes its edits inside
 * an LPChange, raising an event for each through the event manager when there is one. When a
 * branch is deleted, the subscribed handler removes the objects attached to it. Loading takes two
 * steps: Serialize fills the table under temporary keys, and OnEndLoad files the entries under
 * their branch IDs, so looking up by branch works only after that.
 */
#include "mapmodel/attached/CLMAttachedObject.h"

#include <cmath>

#include "framework/kernel/CSXKernel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/events/CLMEventManager.h"
#include "planning/core/LPKernel.h"

CLMAttachedObjectManager* GetLMAttachedObjectManager(const CSXObject& object) {
  CSXObjectManager* om = object.GetObjectManager();
  return om ? GetManagerAs<CLMAttachedObjectManager>(*om, ll_LMAttachedObjectManager) : nullptr;
}

SLMAttachedObjectFields* CLMAttachedObject::Fields() {
  return LPFieldsOf<CLMAttachedObjectProp>(*this);
}

const SLMAttachedObjectFields* CLMAttachedObject::Fields() const {
  return const_cast<CLMAttachedObject*>(this)->Fields();
}

// Reading must follow the order of writing: width, height, then the branch reference. Without
// fields or an object manager nothing is read or written.
void CLMAttachedObject::Serialize(CSXArch& ar) {
  SLMAttachedObjectFields* f = Fields();
  CSXObjectManager* om = GetObjectManager();
  if (!f || !om) return;
  if (ar.IsStoring()) {
    ar.WriteDouble(f->width);
    ar.WriteDouble(f->height);
    om->WriteObjectRef(ar, f->branch);
  } else {
    ar.ReadDouble(f->width);
    ar.ReadDouble(f->height);
    om->ReadObjectRef(ar, f->branch);
    // An infinite or NaN size fails the load. A NaN would also never compare equal to itself, so
    // the manager's SetSize would take every call as a change.
    if (!std::isfinite(f->width) || !std::isfinite(f->height)) ar.SetError();
  }
}

ILMBranch* CLMAttachedObject::GetBranch() const {
  const SLMAttachedObjectFields* f = Fields();
  return f ? f->branch.Get() : nullptr;
}

bool CLMAttachedObject::SetSize(double width, double height) {
  CLMAttachedObjectManager* m = GetLMAttachedObjectManager(*this);
  return m && m->SetSize(this, width, height);
}

SLMSize CLMAttachedObject::GetSize() const {
  const SLMAttachedObjectFields* f = Fields();
  return f ? SLMSize{f->width, f->height} : SLMSize{};
}

// Compares keys and object IDs in table order, so the same objects in another order under one
// branch count as different. The size check comes first because the loop tests only i for the end.
bool SLMAttachedObjectManagerFields::Equals(const SLMAttachedObjectManagerFields& o) const {
  if (byBranch.size() != o.byBranch.size()) return false;
  for (auto i = byBranch.begin(), j = o.byBranch.begin(); i != byBranch.end(); ++i, ++j) {
    if (i->first != j->first || i->second.second.GetID() != j->second.second.GetID()) {
      return false;
    }
  }
  return true;
}

CLMAttachedObjectManager::CLMAttachedObjectManager(CSXContext* context)
    : CSXKernelManager(context) {
  using E = CSXEventT<CSXEventEnum>;
  Subscribe(kEvBranchDel, [this](E& e) {
    auto* ev = dynamic_cast<CLMEventBranchDel*>(&e);
    auto* branch = ev ? dynamic_cast<CLMBranch*>(ev->GetObject()) : nullptr;
    // GetObjectsOf returns a separate list, which is needed because Remove erases from the table
    // while the loop runs. It is empty for a null branch, so a failed cast ends at the next line
    // without opening a change.
    const std::vector<CLMAttachedObject*> objects = GetObjectsOf(branch);
    if (objects.empty()) return 0;
    LPChange change(*this);
    for (CLMAttachedObject* o : objects) Remove(o);
    return 0;
  });
  // Placements of attached objects would follow their topic's position; none exist.
  Subscribe(kEvBranchPosDel, [](E&) { return 0; });
  Subscribe(kEvBranchPosUpdatePos, [](E&) { return 0; });
}

void CLMAttachedObjectManager::Attach() {
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->AttachListener(this);
}

void CLMAttachedObjectManager::GetCreators(SXCreatorMap& creators) {
  creators[ll_LMAttachedObject] = &CLMAttachedObject::Create;
}

SLMAttachedObjectManagerFields* CLMAttachedObjectManager::Fields() {
  return LPFieldsOf<CLMAttachedObjectManagerProp>(*this);
}

const SLMAttachedObjectManagerFields* CLMAttachedObjectManager::Fields() const {
  return const_cast<CLMAttachedObjectManager*>(this)->Fields();
}

void CLMAttachedObjectManager::Serialize(CSXArch& ar) {
  SLMAttachedObjectManagerFields* f = Fields();
  CSXObjectManager* om = GetObjectManager();
  if (!f || !om) return;
  if (ar.IsStoring()) {
    ar.WriteLong(static_cast<int32_t>(f->byBranch.size()));
    // The key is not written, as OnEndLoad takes it again from the branch. Entries go out in table
    // order, which the loader keeps.
    for (const auto& entry : f->byBranch) {
      om->WriteObjectRef(ar, entry.second.first);
      om->WriteObjectRef(ar, entry.second.second);
    }
    ar.WriteLong(0);  // placements: none exist
    return;
  }
  int32_t count = 0;
  ar.ReadLong(count);
  // The count is tested before the table is cleared, so a bad one leaves the entries as they were.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
    ar.SetError();
    return;
  }
  f->byBranch.clear();
  for (int32_t i = 0; i < count && !ar.HasError(); ++i) {
    // Temporary keys fall as i rises: three entries get -2, -3 and -4. The table sorts them as -4,
    // -3, -2, so walking it backwards gives the order in the file. The real key has to wait until
    // the references can be followed in OnEndLoad.
    auto it = f->byBranch.emplace(
        -2 - i, std::pair<CSXObjectPtrT<CLMBranch>, CSXObjectPtrT<CLMAttachedObject>>());
    om->ReadObjectRef(ar, it->second.first);
    om->ReadObjectRef(ar, it->second.second);
  }
  // Placement entries name objects of a class this system never makes: read past them.
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
    ar.SetError();
    return;
  }
  // Each placement entry is two references, so a count of 3 means six reads. They must be consumed
  // for whatever follows in the archive to be read from the right place.
  for (int32_t i = 0; i < 2 * count && !ar.HasError(); ++i) ar.ReadObjectRef();
}

void CLMAttachedObjectManager::OnEndLoad() {
  SLMAttachedObjectManagerFields* f = Fields();
  if (!f) return;
  decltype(f->byBranch) out;
  // Walks backwards to undo the falling temporary keys. Entries of one branch keep the order they
  // are inserted in, so its objects come out as they were stored. An entry whose branch or object
  // can't be found is dropped.
  for (auto it = f->byBranch.rbegin(); it != f->byBranch.rend(); ++it) {
    if (it->second.first.Get() && it->second.second.Get()) {
      out.emplace(it->second.first.GetID(), it->second);
    }
  }
  f->byBranch.swap(out);
}

std::vector<CLMAttachedObject*> CLMAttachedObjectManager::GetObjectsOf(
    const CLMBranch* branch) const {
  std::vector<CLMAttachedObject*> out;
  const SLMAttachedObjectManagerFields* f = Fields();
  if (!f || !branch) return out;
  // Objects of one branch come back in the order they were added to the table.
  auto [from, to] = f->byBranch.equal_range(branch->GetID());
  for (auto it = from; it != to; ++it) {
    if (CLMAttachedObject* o = it->second.second.Get()) out.push_back(o);
  }
  return out;
}

ILMAttachedObject* CLMAttachedObjectManager::AddAttachedObject(ILMBranch* branch) {
  auto* b = dynamic_cast<CLMBranch*>(branch);
  CSXObjectManager* om = GetObjectManager();
  if (!b || !om) return nullptr;
  LPChange change(*this);
  auto* object = dynamic_cast<CLMAttachedObject*>(om->CreateObject(ll_LMAttachedObject));
  if (!object) return nullptr;
  // The branch reference and the table entry are both set before the event is raised, so a
  // listener can already find the object through GetObjectsOf. Remove relies on the two agreeing,
  // since it searches under the ID of the object's own branch.
  object->Fields()->branch.Set(b);
  Fields()->byBranch.emplace(b->GetID(), std::pair{CSXObjectPtrT<CLMBranch>(b), object});
  if (CLMEventManager* ev = GetLMEventManager(*this)) ev->RaiseAttachedObjectAdd(object);
  return object;
}

ILMAttachedObject* CLMAttachedObjectManager::AddAttachedObjectAt(ILMBranchPos* pos, double,
                                                                 double) {
  auto* p = dynamic_cast<CLMBranchPos*>(pos);
  if (!p) return nullptr;
  LPChange change(*this);
  AddAttachedObject(p->GetBranchObject());
  // The object would be placed at the point on the position's page; placements do not exist.
  return nullptr;
}

bool CLMAttachedObjectManager::SetSize(CLMAttachedObject* object, double width, double height) {
  const SLMAttachedObjectFields* cf = object ? object->Fields() : nullptr;
  // False means that nothing changed, either for want of an object or because the size is already
  // the one asked for. No change is opened and no event raised then.
  if (!cf || (cf->width == width && cf->height == height)) return false;
  LPChange change(*this);
  SLMAttachedObjectFields* f = object->Fields();
  if (CLMEventManager* ev = GetLMEventManager(*this)) {
    // Raised before the new size is stored, so the event carries the old one: going from 40 x 20
    // to 60 x 20 it is given 40 and 20.
    ev->RaiseAttachedObjectUpdateSize(object, f->width, f->height);
  }
  f->width = width;
  f->height = height;
  return true;
}

// Expects a non-null object and a change already opened by the caller, as the branch handler and
// DeleteAttachedObject both do.
void CLMAttachedObjectManager::Remove(CLMAttachedObject* object) {
  SLMAttachedObjectManagerFields* f = Fields();
  const SLMAttachedObjectFields* of = object->Fields();
  if (!f || !of) return;
  auto [from, to] = f->byBranch.equal_range(of->branch.GetID());
  for (auto it = from; it != to; ++it) {
    if (it->second.second.Get() == object) {
      f->byBranch.erase(it);
      // The erased iterator can't be advanced, so the loop has to stop here.
      break;
    }
  }
  // The object has left the table but is not yet marked deleted when listeners hear of it, so they
  // can still read its fields.
  if (CLMEventManager* ev = GetLMEventManager(*this)) ev->RaiseAttachedObjectDel(object);
  object->MarkDeleted();
}

void CLMAttachedObjectManager::DeleteAttachedObject(ILMAttachedObject* object) {
  auto* o = dynamic_cast<CLMAttachedObject*>(object);
  // Deleting an object a second time does nothing, and opens no change.
  if (!o || !o->IsAlive()) return;
  LPChange change(*this);
  Remove(o);
}
