/*
 * Joins pairs of topics by relations and keeps two indexes, keyed by object id, through which the
 * relations and their per-page positions are found. Adding a relation enters it in the index under
 * both ends and then creates a position for each common page; removal takes the positions first
 * and the relation last. The setters for ends, points and vectors open a change, raise an event
 * carrying the old value and only then write the new one. When a topic moves, the curve ends are
 * recomputed from the stored vectors. After a load the indexes can be searched by id only once
 * OnEndLoad has rekeyed them.
 */
#include "mapmodel/relation/CLMRelation.h"

#include <cmath>
#include <algorithm>

#include "framework/kernel/CSXKernel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/events/CLMEventManager.h"
#include "planning/core/LPKernel.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

// Two indexes are equal when they hold the same ids in the same sequence, so the order of entries
// under one key counts too. Ids are compared rather than pointers.
template <class K, class V>
bool SameIndex(const TLMRefIndex<K, V>& a, const TLMRefIndex<K, V>& b) {
  // The loop below tests only i against its end; equal sizes are what keep j within b.
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second.first.GetID() != j->second.first.GetID() ||
        i->second.second.GetID() != j->second.second.GetID()) {
      return false;
    }
  }
  return true;
}

// Writes the count and then the two references of each entry. The integer key is not written,
// which is why reading needs provisional keys and a later Rekey.
template <class K, class V>
void WriteIndex(CSXObjectManager& om, CSXArch& ar, const TLMRefIndex<K, V>& index) {
  ar.WriteLong(static_cast<int32_t>(index.size()));
  for (const auto& entry : index) {
    om.WriteObjectRef(ar, entry.second.first);
    om.WriteObjectRef(ar, entry.second.second);
  }
}

// Read entries wait under provisional keys until their references are bound.
template <class K, class V>
bool ReadIndex(CSXObjectManager& om, CSXArch& ar, TLMRefIndex<K, V>& index) {
  int32_t count = 0;
  ar.ReadLong(count);
  // The count comes from the stream, so it is tested before the loop relies on it. A negative or
  // refused count marks the archive as failed and leaves the index as it was.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
    ar.SetError();
    return false;
  }
  index.clear();
  for (int32_t i = 0; i < count && !ar.HasError(); ++i) {
    // The keys count down from -2: three entries get -2, -3 and -4. The entry is placed in the map
    // first, so that the references are read straight into the objects that stay there.
    auto it = index.emplace(-2 - i, std::pair<CSXObjectPtrT<K>, CSXObjectPtrT<V>>());
    om.ReadObjectRef(ar, it->second.first);
    om.ReadObjectRef(ar, it->second.second);
  }
  return !ar.HasError();
}

// Rebuilds the index under the real ids of its first references. The map sorts -4 before -3 before
// -2, so walking it in reverse gives the order read, and since a multimap appends equal keys, the
// order within each id survives the round trip. An entry with either reference unbound is dropped.
template <class K, class V>
void Rekey(TLMRefIndex<K, V>& index) {
  TLMRefIndex<K, V> out;
  // Provisional keys run downwards from -2 in the order read.
  for (auto it = index.rbegin(); it != index.rend(); ++it) {
    if (it->second.first.Get() && it->second.second.Get()) {
      out.emplace(it->second.first.GetID(), it->second);
    }
  }
  index.swap(out);
}

// Removes at most one entry, the first under the key that refers to the value. It returns straight
// after the erase because the iterator is invalid from then on. Nothing happens when no entry
// matches.
template <class K, class V>
void Erase(TLMRefIndex<K, V>& index, int32_t key, const V* value) {
  auto [from, to] = index.equal_range(key);
  for (auto it = from; it != to; ++it) {
    if (it->second.second.Get() == value) {
      index.erase(it);
      return;
    }
  }
}

// Gives null for a null pointer or for another implementation of the interface; callers have to
// test the result.
CLMBranch* AsBranch(ILMBranch* branch) {
  return dynamic_cast<CLMBranch*>(branch);
}

}  // namespace

// Null when the object belongs to no object manager, so callers test before use.
CLMRelationManager* GetLMRelationManager(const CSXObject& object) {
  CSXObjectManager* om = object.GetObjectManager();
  return om ? GetManagerAs<CLMRelationManager>(*om, ll_LMRelationManager) : nullptr;
}

// Relations.

SLMRelationFields* CLMRelation::Fields() {
  return LPFieldsOf<CLMRelationProp>(*this);
}

// Shares the lookup of the non-const overload; the result is handed back as const. It can be null,
// and the getters then answer null, zero or false.
const SLMRelationFields* CLMRelation::Fields() const {
  return const_cast<CLMRelation*>(this)->Fields();
}

// The first end comes before the second in both directions; swapping them on one side only would
// reverse every stored relation.
void CLMRelation::Serialize(CSXArch& ar) {
  SLMRelationFields* f = Fields();
  CSXObjectManager* om = GetObjectManager();
  if (!f || !om) return;
  if (ar.IsStoring()) {
    om->WriteObjectRef(ar, f->first);
    om->WriteObjectRef(ar, f->second);
  } else {
    om->ReadObjectRef(ar, f->first);
    om->ReadObjectRef(ar, f->second);
  }
}

CLMBranch* CLMRelation::First() const {
  const SLMRelationFields* f = Fields();
  return f ? f->first.Get() : nullptr;
}

CLMBranch* CLMRelation::Second() const {
  const SLMRelationFields* f = Fields();
  return f ? f->second.Get() : nullptr;
}

// Goes through the manager, which raises the event and records the change. Without a manager the
// call does nothing. The index entry is not moved by this path.
void CLMRelation::SetBranch1(ILMBranch* branch) {
  if (CLMRelationManager* m = GetLMRelationManager(*this)) m->SetBranch(this, branch, true);
}

ILMBranch* CLMRelation::GetBranch1() const {
  return First();
}

void CLMRelation::SetBranch2(ILMBranch* branch) {
  if (CLMRelationManager* m = GetLMRelationManager(*this)) m->SetBranch(this, branch, false);
}

ILMBranch* CLMRelation::GetBranch2() const {
  return Second();
}

// A page that is not a CLPProject becomes null in the cast, and the lookup then finds nothing.
ILMRelationPos* CLMRelation::GetRelationPos(ILPProject* page) const {
  CLMRelationManager* m = GetLMRelationManager(*this);
  return m ? m->FindRelationPos(this, dynamic_cast<CLPProject*>(page)) : nullptr;
}

// Relation positions.

SLMRelationPosFields* CLMRelationPos::Fields() {
  return LPFieldsOf<CLMRelationPosProp>(*this);
}

const SLMRelationPosFields* CLMRelationPos::Fields() const {
  return const_cast<CLMRelationPos*>(this)->Fields();
}

void CLMRelationPos::Serialize(CSXArch& ar) {
  SLMRelationPosFields* f = Fields();
  CSXObjectManager* om = GetObjectManager();
  if (!f || !om) return;
  // This array fixes the stream order for both directions: begin, end, begin vector, end vector,
  // each as x then y.
  SLMPoint* pairs[] = {&f->begin, &f->end, &f->beginVector, &f->endVector};
  if (ar.IsStoring()) {
    for (SLMPoint* p : pairs) {
      ar.WriteDouble(p->x);
      ar.WriteDouble(p->y);
    }
    om->WriteObjectRef(ar, f->relation);
    om->WriteObjectRef(ar, f->page);
    return;
  }
  for (SLMPoint* p : pairs) {
    ar.ReadDouble(p->x);
    ar.ReadDouble(p->y);
    // An infinite or NaN coordinate fails the read, matching SetPair, which refuses such values as
    // well.
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) ar.SetError();
  }
  om->ReadObjectRef(ar, f->relation);
  om->ReadObjectRef(ar, f->page);
  // The flag is not stored in the archive, so a position that has been read starts with it off.
  f->flag = false;
}

ILMRelation* CLMRelationPos::GetRelation() const {
  const SLMRelationPosFields* f = Fields();
  return f ? f->relation.Get() : nullptr;
}

CLPProject* CLMRelationPos::GetPage() const {
  const SLMRelationPosFields* f = Fields();
  return f ? f->page.Get() : nullptr;
}

SLMPoint CLMRelationPos::GetPair(Pair which) const {
  const SLMRelationPosFields* f = Fields();
  if (!f) return {};
  switch (which) {
    case kBegin:
      return f->begin;
    case kEnd:
      return f->end;
    case kBeginVector:
      return f->beginVector;
    default:
      return f->endVector;
  }
}

// All four point and vector setters end here. The result is false when a coordinate is not finite,
// when there is no state or context, or when the value is unchanged; otherwise it is the outcome
// of EndChange.
bool CLMRelationPos::SetPair(Pair which, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const SLMPoint before = GetPair(which);
  CSXContext* context = GetContext();
  // Leaving before BeginChange means that setting the same value again opens no change and raises
  // no event.
  if (!Fields() || !context || (before.x == x && before.y == y)) return false;
  context->BeginChange();
  if (CLMEventManager* ev = GetLMEventManager(*this)) {
    // The event tells the two ends apart by number: 1 for the begin side, 0 for the end side.
    // SetBranch uses the same numbers for first and second.
    const int32_t end = (which == kBegin || which == kBeginVector) ? 1 : 0;
    if (which == kBegin || which == kEnd) {
      // Raised before the write below, so listeners still read the old value from the object as
      // well as from the event.
      ev->RaiseRelationPosUpdatePos(this, before.x, before.y, end);
    } else {
      ev->RaiseRelationPosUpdateVector(this, before.x, before.y, end);
    }
  }
  SLMRelationPosFields* f = Fields();
  SLMPoint& target = which == kBegin         ? f->begin
                     : which == kEnd         ? f->end
                     : which == kBeginVector ? f->beginVector
                                             : f->endVector;
  target = {x, y};
  return context->EndChange();
}

bool CLMRelationPos::SetBeginPoint(double x, double y) {
  return SetPair(kBegin, x, y);
}
SLMPoint CLMRelationPos::GetBeginPoint() const {
  return GetPair(kBegin);
}
bool CLMRelationPos::SetEndPoint(double x, double y) {
  return SetPair(kEnd, x, y);
}
SLMPoint CLMRelationPos::GetEndPoint() const {
  return GetPair(kEnd);
}
bool CLMRelationPos::SetBeginVector(double x, double y) {
  return SetPair(kBeginVector, x, y);
}
SLMPoint CLMRelationPos::GetBeginVector() const {
  return GetPair(kBeginVector);
}
bool CLMRelationPos::SetEndVector(double x, double y) {
  return SetPair(kEndVector, x, y);
}
SLMPoint CLMRelationPos::GetEndVector() const {
  return GetPair(kEndVector);
}

// Recorded as a change like the other setters, but no event is raised for it. Setting the current
// value returns false.
bool CLMRelationPos::SetFlag(bool flag) {
  const SLMRelationPosFields* cf = Fields();
  CSXContext* context = GetContext();
  if (!cf || !context || cf->flag == flag) return false;
  context->BeginChange();
  Fields()->flag = flag;
  return context->EndChange();
}

bool CLMRelationPos::GetFlag() const {
  const SLMRelationPosFields* f = Fields();
  return f && f->flag;
}

// The manager.

bool SLMRelationManagerFields::Equals(const SLMRelationManagerFields& o) const {
  return SameIndex(byBranch, o.byBranch) && SameIndex(byRelation, o.byRelation);
}

// The two subscriptions tie relations to the topics: one follows moves, the other follows
// deletions.
CLMRelationManager::CLMRelationManager(CSXContext* context) : CSXKernelManager(context) {
  using E = CSXEventT<CSXEventEnum>;
  Subscribe(kEvBranchPosUpdatePos, [this](E& e) {
    OnBranchPosMoved(e);
    return 0;
  });
  // A deleted topic takes its relations with it in the same step, so that no relation is
  // left pointing at a dead topic.
  Subscribe(kEvBranchDel, [this](E& e) {
    if (auto* ev = dynamic_cast<CLMEventBranchDel*>(&e)) DeleteRelationsOfBranch(ev->GetObject());
    return 0;
  });
}

// Registers the manager as a listener with the kernel's event manager; the handlers themselves
// were subscribed in the constructor. Without a kernel nothing is registered.
void CLMRelationManager::Attach() {
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->AttachListener(this);
}

// AddRelation asks the object manager for new objects by these same two class ids.
void CLMRelationManager::GetCreators(SXCreatorMap& creators) {
  creators[ll_LMRelation] = &CLMRelation::Create;
  creators[ll_LMRelationPos] = &CLMRelationPos::Create;
}

SLMRelationManagerFields* CLMRelationManager::Fields() {
  return LPFieldsOf<CLMRelationManagerProp>(*this);
}

const SLMRelationManagerFields* CLMRelationManager::Fields() const {
  return const_cast<CLMRelationManager*>(this)->Fields();
}

void CLMRelationManager::Serialize(CSXArch& ar) {
  SLMRelationManagerFields* f = Fields();
  CSXObjectManager* om = GetObjectManager();
  if (!f || !om) return;
  if (ar.IsStoring()) {
    WriteIndex(*om, ar, f->byBranch);
    WriteIndex(*om, ar, f->byRelation);
  } else if (ReadIndex(*om, ar, f->byBranch)) {
    ReadIndex(*om, ar, f->byRelation);
  }
}

bool CLMRelationManager::CheckObjectsRead(const std::vector<int32_t>& ids,
                                          const SXParameterMap& parameters) {
  (void)parameters;
  CSXObjectManager* om = GetObjectManager();
  if (!om) return false;
  for (int32_t id : ids) {
    CSXObject* o = om->FindObject(id);
    // One relation or relation position is enough to refuse the whole set. An id that finds no
    // object is passed over.
    if (dynamic_cast<CLMRelation*>(o) || dynamic_cast<CLMRelationPos*>(o)) return false;
  }
  return true;
}

// Runs Rekey on both indexes, replacing the provisional keys that ReadIndex gave them.
// GetRelationsOf and GetPositionsOf search by object id and depend on this step after a load.
void CLMRelationManager::OnEndLoad() {
  if (SLMRelationManagerFields* f = Fields()) {
    Rekey(f->byBranch);
    Rekey(f->byRelation);
  }
}

// Answers a separate list, so callers may erase index entries while walking it, as
// DeleteRelationsOfBranch does. References that no longer resolve are left out, and a null branch
// gives an empty list.
std::vector<CLMRelation*> CLMRelationManager::GetRelationsOf(const CLMBranch* branch) const {
  std::vector<CLMRelation*> out;
  const SLMRelationManagerFields* f = Fields();
  if (!f || !branch) return out;
  auto [from, to] = f->byBranch.equal_range(branch->GetID());
  for (auto it = from; it != to; ++it) {
    if (CLMRelation* r = it->second.second.Get()) out.push_back(r);
  }
  return out;
}

std::vector<CLMRelationPos*> CLMRelationManager::GetPositionsOf(const CLMRelation* relation) const {
  std::vector<CLMRelationPos*> out;
  const SLMRelationManagerFields* f = Fields();
  if (!f || !relation) return out;
  auto [from, to] = f->byRelation.equal_range(relation->GetID());
  for (auto it = from; it != to; ++it) {
    if (CLMRelationPos* p = it->second.second.Get()) out.push_back(p);
  }
  return out;
}

CLMRelationPos* CLMRelationManager::FindRelationPos(const CLMRelation* relation,
                                                    const CLPProject* page) const {
  for (CLMRelationPos* p : GetPositionsOf(relation)) {
    // Testing the page first keeps a null page from matching a position whose own page reference
    // is empty.
    if (page && p->GetPage() == page) return p;
  }
  return nullptr;
}

// Direction matters: a relation from A to B is not found when asking for B to A.
ILMRelation* CLMRelationManager::FindRelation(ILMBranch* first, ILMBranch* second) const {
  CLMBranch* a = AsBranch(first);
  CLMBranch* b = AsBranch(second);
  for (CLMRelation* r : GetRelationsOf(a)) {
    if (r->First() == a && r->Second() == b) return r;
  }
  return nullptr;
}

ILMRelation* CLMRelationManager::AddRelation(ILMBranch* first, ILMBranch* second) {
  CLMBranch* a = AsBranch(first);
  CLMBranch* b = AsBranch(second);
  CSXObjectManager* om = GetObjectManager();
  if (!a || !b || a == b || !om) return nullptr;
  // An existing relation in the same direction is returned as it is, with no change opened and no
  // event. Since the search is directed, adding B to A beside A to B creates a second relation.
  if (ILMRelation* existing = FindRelation(a, b)) return existing;
  auto* tasks = GetManagerAs<CLPTaskManager>(*om, ll_LPTaskManager);
  std::vector<CLPProject*> pages;
  // The pages are collected before the change is opened, so a pair that fails this test leaves
  // nothing behind.
  if (!tasks || !tasks->CollectCommonProjects(a->GetTask(), b->GetTask(), pages)) return nullptr;
  LPChange change(*this);
  auto* relation = dynamic_cast<CLMRelation*>(om->CreateObject(ll_LMRelation));
  if (!relation) return nullptr;
  relation->Fields()->first.Set(a);
  relation->Fields()->second.Set(b);
  SLMRelationManagerFields* f = Fields();
  // Entered under both ends, so that a move or deletion of either topic finds the relation. This
  // happens before the add event, whose listeners can therefore already look it up, though its
  // positions do not exist yet.
  f->byBranch.emplace(a->GetID(), std::pair{CSXObjectPtrT<CLMBranch>(a), relation});
  f->byBranch.emplace(b->GetID(), std::pair{CSXObjectPtrT<CLMBranch>(b), relation});
  CLMEventManager* ev = GetLMEventManager(*this);
  if (ev) ev->RaiseRelationAdd(relation);
  for (CLPProject* page : pages) {
    auto* pos = dynamic_cast<CLMRelationPos*>(om->CreateObject(ll_LMRelationPos));
    // A position that cannot be created costs only its own page; the relation and the other pages
    // stand.
    if (!pos) continue;
    pos->Fields()->relation.Set(relation);
    pos->Fields()->page.Set(page);
    Fields()->byRelation.emplace(relation->GetID(),
                                 std::pair{CSXObjectPtrT<CLMRelation>(relation), pos});
    if (ev) ev->RaiseRelationPosAdd(pos);
  }
  return relation;
}

// Both callers hold an open LPChange around this call. Each deletion event is raised before its
// object is marked deleted, so listeners still get a live object.
void CLMRelationManager::RemoveRelation(CLMRelation* relation) {
  CLMEventManager* ev = GetLMEventManager(*this);
  for (CLMRelationPos* pos : GetPositionsOf(relation)) {
    if (ev) ev->RaiseRelationPosDel(pos);
    pos->MarkDeleted();
  }
  SLMRelationManagerFields* f = Fields();
  // Positions are still indexed during their own deletion events; by the time the relation's event
  // goes out, its entries in both indexes are gone.
  f->byRelation.erase(relation->GetID());
  for (CLMBranch* end : {relation->First(), relation->Second()}) {
    // The entries are looked for under the ends the relation names now, so the index has to agree
    // with the two fields.
    if (end) Erase(f->byBranch, end->GetID(), relation);
  }
  if (ev) ev->RaiseRelationDel(relation);
  relation->MarkDeleted();
}

void CLMRelationManager::DeleteRelationsOfBranch(ILMBranch* branch) {
  CLMBranch* x = AsBranch(branch);
  const SLMRelationManagerFields* cf = Fields();
  // Testing for entries first avoids opening a change when a topic without relations is deleted.
  if (!x || !cf || cf->byBranch.count(x->GetID()) == 0) return;
  LPChange change(*this);
  for (CLMRelation* r : GetRelationsOf(x)) RemoveRelation(r);
  // Clears what may remain under this topic: entries whose relation no longer resolves, which
  // GetRelationsOf skips, or whose relation names other ends.
  Fields()->byBranch.erase(x->GetID());
}

void CLMRelationManager::DeleteRelation(ILMBranch* first, ILMBranch* second) {
  CLMBranch* a = AsBranch(first);
  CLMBranch* b = AsBranch(second);
  // The first relation under A that joins the two, in either direction, goes with all of its
  // index entries and positions.
  for (CLMRelation* r : GetRelationsOf(a)) {
    if ((r->First() == a && r->Second() == b) || (r->First() == b && r->Second() == a)) {
      LPChange change(*this);
      RemoveRelation(r);
      return;
    }
  }
}

void CLMRelationManager::DeleteRelation(ILMRelation* relation) {
  auto* r = dynamic_cast<CLMRelation*>(relation);
  if (r) DeleteRelation(r->First(), r->Second());
}

// Moves only the index entry from the old topic to the new one. The relation's own end is set by
// SetBranch, and a full change of topic needs both.
void CLMRelationManager::ReplaceRelationBranch(ILMRelation* relation, ILMBranch* newBranch,
                                               ILMBranch* oldBranch) {
  auto* r = dynamic_cast<CLMRelation*>(relation);
  CLMBranch* now = AsBranch(newBranch);
  CLMBranch* old = AsBranch(oldBranch);
  const SLMRelationManagerFields* cf = Fields();
  if (!r || !now || !old || !cf) return;
  auto [from, to] = cf->byBranch.equal_range(old->GetID());
  // If the relation is not indexed under the old topic nothing happens; otherwise the emplace
  // below would add an entry without taking one away.
  if (std::none_of(from, to, [&](const auto& e) { return e.second.second.Get() == r; })) return;
  LPChange change(*this);
  Erase(Fields()->byBranch, old->GetID(), r);
  Fields()->byBranch.emplace(now->GetID(), std::pair{CSXObjectPtrT<CLMBranch>(now), r});
}

// Writes one end of the relation and leaves byBranch alone. Setting the topic already there does
// nothing.
void CLMRelationManager::SetBranch(CLMRelation* relation, ILMBranch* branch, bool first) {
  const SLMRelationFields* cf = relation ? relation->Fields() : nullptr;
  CLMBranch* b = AsBranch(branch);
  if (!cf || (first ? cf->first.Get() : cf->second.Get()) == b) return;
  LPChange change(*this);
  CLMBranch* previous = first ? cf->first.Get() : cf->second.Get();
  if (CLMEventManager* ev = GetLMEventManager(*this)) {
    // The event carries the topic being replaced and goes out while the relation still names it.
    ev->RaiseRelationUpdateBranch(relation, previous, first ? 1 : 0);
  }
  SLMRelationFields* f = relation->Fields();
  (first ? f->first : f->second).Set(b);
}

void CLMRelationManager::OnBranchPosMoved(CSXEventT<CSXEventEnum>& event) {
  auto* ev = dynamic_cast<CLMEventBranchPosUpdatePos*>(&event);
  auto* moved = ev ? dynamic_cast<CLMBranchPos*>(ev->GetObject()) : nullptr;
  if (!moved || !moved->IsAlive()) return;
  // Every subtree a large move shifts comes here; a map without relations has nothing to follow.
  const SLMRelationManagerFields* f = Fields();
  if (!f || f->byBranch.empty()) return;
  CLPTreeItem* item = moved->GetItem();
  CLPProject* page = item ? item->GetProject() : nullptr;
  // The move carried the topics below the moved one: their relations follow too.
  std::vector<std::pair<CLMBranch*, CLMBranchPos*>> ends;
  // A topic without children can only affect its own relations, so one key lookup replaces the
  // walk over the index.
  if (moved->GetChildCount() == 0) {
    CLMBranch* topic = moved->GetBranchObject();
    if (topic && f->byBranch.count(topic->GetID())) ends.emplace_back(topic, moved);
  } else {
    // The jump to upper_bound visits each topic once however many relations it has: with keys 5, 5
    // and 9 the walk stops at 5 and then at 9.
    for (auto it = f->byBranch.begin(); it != f->byBranch.end();
         it = f->byBranch.upper_bound(it->first)) {
      CLMBranch* topic = it->second.first.Get();
      auto* pos = topic && page ? dynamic_cast<CLMBranchPos*>(topic->GetBranchPos(page)) : nullptr;
      if (pos && (pos == moved || pos->IsDescendantOf(moved))) ends.emplace_back(topic, pos);
    }
  }
  // The topics were gathered beforehand, so no iterator into the index is held while the setters
  // below raise events. A relation with both ends in the moved sub-tree gets its begin point under
  // one topic and its end point under the other.
  for (const auto& [topic, pos] : ends) {
    const SLMPoint at = pos->GetPosition();
    const SLMSize size = topic->GetSize();
    for (CLMRelation* r : GetRelationsOf(topic)) {
      CLMRelationPos* rp = FindRelationPos(r, page);
      if (!rp) continue;
      if (r->First() == topic) {
        const SLMPoint v = rp->GetBeginVector();
        // The vector stays and only the point is recomputed, so the curve keeps its direction at
        // the topic. A topic at (100, 50) of size 80 by 40 has its centre at (140, 70); with
        // vector (1, 0) the point becomes (180, 70).
        const SLMPoint p = LMBorderPoint(at.x, at.y, size.width, size.height, v.x, v.y);
        rp->SetBeginPoint(p.x, p.y);
      } else if (r->Second() == topic) {
        const SLMPoint v = rp->GetEndVector();
        const SLMPoint p = LMBorderPoint(at.x, at.y, size.width, size.height, v.x, v.y);
        rp->SetEndPoint(p.x, p.y);
      }
    }
  }
}
