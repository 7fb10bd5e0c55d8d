#include "mapmodel/branch/CLMBranchManager.h"

#include <cmath>
#include <algorithm>
#include <set>
#include <utility>

#include "framework/core/SXPhaseTrace.h"
#include "framework/core/TSXPointerTable.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/notify/CSXBroadcaster.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/strings/CSXStringManager.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/branch/LMBranchWrites.h"
#include "mapmodel/branch/LMFloatFit.h"
#include "mapmodel/events/CLMEventManager.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEvent.h"
#include "planning/events/CLPEventManager.h"
#include "planning/links/CLPDependencyManager.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/project/CLPProject.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"
#include "planning/tree/CLPTreeItemManager.h"

namespace {

LMPlainTextHook& PlainTextHook() {
  static LMPlainTextHook hook;
  return hook;
}

// The default topic names, registered with the string manager on first use.
SXString DefaultName(const char* key, const char16_t* text) {
  ISXStringManager* strings = GetStringManager();
  if (!strings) return text;
  const int32_t id = strings->RegisterKeyedText(key, text);
  SXString loaded = SXLoadKeyedText(id);
  return loaded.empty() ? SXString(text) : loaded;
}

// The object an entry names, null once it is gone. Entries are only made from objects of their
// type (a load checks the type as it binds), so the id needs no second check.
template <class T>
T* Resolve(const CSXObjectManager* om, SLMObjectId<T> ref) {
  return om ? static_cast<T*>(om->FindObject(ref.id)) : nullptr;
}

// The branch of every task by the task's id (null where there is none), in one walk of the
// table, which keeps its entries in id order.
std::vector<CLMBranch*> BranchesByTaskId(const SLMBranchManagerFields& f,
                                         const CSXObjectManager* om) {
  std::vector<CLMBranch*> byTask;
  if (!om || f.branches.empty() || f.branches.back().first < 0) return byTask;
  byTask.assign(static_cast<size_t>(f.branches.back().first) + 1, nullptr);
  for (const auto& entry : f.branches) {
    if (entry.first < 0) continue;
    const auto id = static_cast<size_t>(entry.first);
    if (id >= byTask.size()) byTask.resize(id + 1, nullptr);
    byTask[id] = Resolve(om, entry.second.second);
  }
  return byTask;
}

// Whether a task's own dates alone steer its recalculation: no assignment, no incoming link.
bool SteeredAlone(ILPTask* task, const CLPAssignmentManager* assignments,
                  const CLPLinkManager* links, std::vector<CLPAssignment*>& assigned) {
  bool alone = !assignments || !assignments->CollectAssignments(task, assigned);
  alone = alone && assigned.empty();
  SLPLinkConstraints constraints;
  if (alone && links) links->GetPredecessorConstraints(task, constraints);
  return alone && !constraints.Any();
}

template <class T>
SLMObjectId<T> IdOf(const T* object) {
  return SLMObjectId<T>{object ? object->GetID() : -1};
}

template <class First, class Second>
void WriteEntries(CSXArch& ar, const CSXObjectManager& om,
                  const CSXChunkedMap<int32_t, std::pair<First, Second>>& map) {
  ar.WriteLong(static_cast<int32_t>(map.size()));
  for (const auto& [key, entry] : map) {
    for (const int32_t id : {entry.first.id, entry.second.id}) {
      ar.WriteLong(om.GetStoredId(om.FindObject(id), id));
    }
  }
}

// Reads a table's entries with their references, bound later by the load.
template <class Entry>
bool ReadEntries(CSXArch& ar, CSXObjectManager& om, std::vector<Entry>& entries) {
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
    ar.SetError();
    return false;
  }
  // Sized before reading: the pending references point into the entries.
  entries.assign(static_cast<size_t>(count), Entry());
  for (Entry& entry : entries) {
    if (ar.HasError()) break;
    om.ReadObjectRef(ar, entry.first);
    om.ReadObjectRef(ar, entry.second);
  }
  return !ar.HasError();
}

// The table of a load's entries keyed by the ids their objects have now; entries that bound to
// nothing go, and of two entries for one object the one read first stays.
template <class Map, class Entry>
void AssignLoaded(Map& map, const std::vector<Entry>& loaded) {
  using Value = typename Map::value_type;
  std::vector<Value> entries;
  entries.reserve(loaded.size());
  for (const Entry& entry : loaded) {
    const auto* first = entry.first.Get();
    const auto* second = entry.second.Get();
    if (first && second) entries.emplace_back(first->GetID(), std::pair(IdOf(first), IdOf(second)));
  }
  auto byId = [](const Value& a, const Value& b) { return a.first < b.first; };
  if (!std::is_sorted(entries.begin(), entries.end(), byId)) {
    std::stable_sort(entries.begin(), entries.end(), byId);
  }
  typename Map::List sorted;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && entries[i - 1].first == entries[i].first) continue;
    sorted.push_back(entries[i]);
  }
  map.AssignSorted(std::move(sorted));
}

// Drops the entries whose objects are gone.
template <class Map>
void DropGone(Map& map, const CSXObjectManager& om) {
  map.EraseIf([&](const typename Map::value_type& e) {
    return !om.FindObject(e.second.first.id) || !om.FindObject(e.second.second.id);
  });
}

}  // namespace

void LMSetPlainTextHook(LMPlainTextHook hook) {
  PlainTextHook() = std::move(hook);
}

SXString LMToPlainText(const SXString& richText) {
  return PlainTextHook() ? PlainTextHook()(richText) : richText;
}

bool SLMBranchManagerFields::Equals(const SLMBranchManagerFields& o) const {
  return branches == o.branches && positions == o.positions;
}

struct CLMBranchManager::SLoadedEntries {
  std::vector<std::pair<CSXObjectPtrT<CLPTask>, CSXObjectPtrT<CLMBranch>>> branches;
  std::vector<std::pair<CSXObjectPtrT<CLPTreeItem>, CSXObjectPtrT<CLMBranchPos>>> positions;
};

CLMBranchManager* GetLMBranchManager(const CSXObject& object) {
  CSXObjectManager* om = object.GetObjectManager();
  // Asked for by every branch and placement many times over a load.
  return om ? SXCachedCast<CLMBranchManager>(om->GetManager(ll_LMBranchManager)) : nullptr;
}

CLMBranchManager::CLMBranchManager(CSXContext* context) : CSXKernelManager(context) {
  using E = CSXEventT<CSXEventEnum>;
  Subscribe(LPEventID::TaskAdd, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventTaskAdd*>(&e)) {
      FindOrCreateBranch(dynamic_cast<CLPTask*>(ev->GetObject()));
    }
    return 0;
  });
  Subscribe(LPEventID::TaskDel, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventTaskDel*>(&e)) DeleteBranchOfTask(ev->GetObject());
    return 0;
  });
  Subscribe(LPEventID::TreeItemAdd, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventTreeItemAdd*>(&e)) {
      FindOrCreateBranchPos(dynamic_cast<CLPTreeItem*>(ev->GetObject()));
    }
    return 0;
  });
  Subscribe(LPEventID::TreeItemDel, [this](E& e) {
    if (auto* ev = dynamic_cast<CLPEventTreeItemDel*>(&e)) {
      DeleteBranchPosOfTreeItem(ev->GetObject());
    }
    return 0;
  });
  Subscribe(LPEventID::TreeItemChangeParent, [](E&) { return 0; });
  Subscribe(LPEventID::TaskUpdateName, [this](E& e) {
    auto* ev = dynamic_cast<CLPEventTaskUpdateName*>(&e);
    ILPTask* task = ev ? ev->GetObject() : nullptr;
    if (CLMBranchPos* pos = task ? FindPos(task->GetTreeItem()) : nullptr) RequestSize(pos, 1);
    return 0;
  });
  Subscribe(kEvBranchUpdate, [this](E& e) {
    auto* ev = dynamic_cast<CLMEventBranchUpdate*>(&e);
    auto* branch = ev ? dynamic_cast<CLMBranch*>(ev->GetObject()) : nullptr;
    CLPTask* task = branch ? branch->GetTaskObject() : nullptr;
    if (CLMBranchPos* pos = task ? FindPos(task->GetTreeItem()) : nullptr) RequestSize(pos, 0);
    return 0;
  });
  Subscribe(kEvBranchUpdateSize, [](E&) { return 0; });
  Subscribe(kEvBranchPosAdd, [](E&) { return 0; });
  Subscribe(CSXEventUpdateKernelProp::kID, [this](E& e) {
    auto* ev = dynamic_cast<CSXEventUpdateKernelProp*>(&e);
    if (!ev || ev->GetPropertyID() != kPropAutoNumbering) return 0;
    for (CLMBranchPos* pos : GetAllPositions()) RequestSize(pos, 0);
    return 0;
  });
}

CLMBranchManager::~CLMBranchManager() = default;

namespace {

// Calls its action at the end of every undo and redo of the undo manager it listens to.
class CLMRewindListener : public CSXListener {
 public:
  explicit CLMRewindListener(std::function<void()> action) : action_(std::move(action)) {}
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override {
    (void)sender;
    const auto* step = dynamic_cast<const CSXStateUndoNotification*>(notification);
    if (step && (step->GetId() == CSXStateUndoNotification::kUndo ||
                 step->GetId() == CSXStateUndoNotification::kRedo)) {
      action_();
    }
    return false;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

void CLMBranchManager::Attach() {
  CSXKernel* kernel = GetKernelOf(*this);
  if (!kernel) return;
  kernel->GetKernelEventManager()->AttachListener(this);
  kernel->GetMessageBroadcaster()->AddObserver(this);
  auto* undo = dynamic_cast<CSXBroadcaster*>(kernel->GetUndoManager());
  if (undo && !rewindListener_) {
    rewindListener_ = std::make_unique<CLMRewindListener>([this] { DropExtentsAfterRewind(); });
    undo->AddListener(rewindListener_.get());
  }
}

bool CLMBranchManager::OnKernelMessage(SXKernelMessage& message) {
  if (message.kind != SLPTreeItemParentMessage::kKind) return false;
  // Answered at once, not by the change's event: a layout later in the same change moves the
  // new parent's subtree with this topic in it.
  if (CLMBranchPos* pos = FindPos(static_cast<SLPTreeItemParentMessage&>(message).item)) {
    Anchor(pos);
    ForgetExtent(pos, false);
  }
  return false;
}

void CLMBranchManager::GetCreators(SXCreatorMap& creators) {
  creators[ll_LMBranch] = &CLMBranch::Create;
  creators[ll_LMBranchPos] = &CLMBranchPos::Create;
}

SLMBranchManagerFields* CLMBranchManager::Fields() {
  return LPFieldsOf<CLMBranchManagerProp>(*this);
}

const SLMBranchManagerFields* CLMBranchManager::Fields() const {
  return const_cast<CLMBranchManager*>(this)->Fields();
}

CLMEventManager* CLMBranchManager::Events() const {
  return GetLMEventManager(*this);
}

void CLMBranchManager::Serialize(CSXArch& ar) {
  SLMBranchManagerFields* f = Fields();
  CSXObjectManager* om = GetObjectManager();
  if (!f || !om) return;
  if (ar.IsStoring()) {
    WriteEntries(ar, *om, f->branches);
    WriteEntries(ar, *om, f->positions);
    return;
  }
  // The entries wait with their references until the load has bound them (OnEndLoad).
  loaded_ = std::make_unique<SLoadedEntries>();
  if (ReadEntries(ar, *om, loaded_->branches)) ReadEntries(ar, *om, loaded_->positions);
}

void CLMBranchManager::OnBeginLoad() {
  loaded_.reset();
  ForgetAllExtents();
}

void CLMBranchManager::OnEndLoad() {
  std::unique_ptr<SLoadedEntries> loaded = std::move(loaded_);
  ForgetAllExtents();
  SLMBranchManagerFields* f = Fields();
  CSXObjectManager* om = GetObjectManager();
  if (!f || !om) return;
  if (loaded) {
    AssignLoaded(f->branches, loaded->branches);
    AssignLoaded(f->positions, loaded->positions);
    // The file holds where each topic stands; each sub-topic stands against its parent from
    // here on.
    // Each parent is looked up once: the anchor of a topic is its parent unless that parent
    // stands alone, which asks for the grandparent too. Every parent is a position of this
    // manager, so the table answers for it.
    const std::vector<CLMBranchPos*> all = GetAllPositions();
    const std::vector<CLMBranchPos*> byItem = PositionsByItemId();
    TSXPointerTable<const CLMBranchPos*, CLMBranchPos*> parents;
    parents.reserve(all.size());
    for (CLMBranchPos* pos : all) {
      CLPTreeItem* item = pos->GetItem();
      CLPTreeItem* up = item ? item->ParentItem() : nullptr;
      if (!up) continue;
      const int32_t id = up->GetID();
      CLMBranchPos* parent = id >= 0 && static_cast<size_t>(id) < byItem.size()
                                 ? byItem[static_cast<size_t>(id)]
                                 : FindPos(up);
      if (parent) parents.Add(pos, parent);
    }
    // The views ask every topic of the page for its branch and parent as they bind it: each is
    // known here, where the search for either would be made once per topic.
    const std::vector<CLMBranch*> byTask = BranchesByTaskId(*f, om);
    for (CLMBranchPos* pos : all) {
      CLMBranchPos* parent = parents.Find(pos);
      AnchorTo(pos, parent && parents.Find(parent) ? parent : nullptr);
      CLPTreeItem* item = pos->GetItem();
      const auto* task = item ? SXCachedCast<const CLPTask>(item->GetTask()) : nullptr;
      const int32_t taskId = task ? task->GetID() : -1;
      pos->KnowMade(taskId >= 0 && static_cast<size_t>(taskId) < byTask.size()
                        ? byTask[static_cast<size_t>(taskId)]
                        : nullptr,
                    parent);
    }
  } else {
    DropGone(f->branches, *om);
    DropGone(f->positions, *om);
  }
}

void CLMBranchManager::AddDependentObjects(SXDependentObjects& record) {
  const size_t n = record.ids.size();
  for (size_t i = 0; i < n; ++i) {
    auto* item = dynamic_cast<CLPTreeItem*>(record.objectManager.FindObject(record.ids[i]));
    CLMBranchPos* pos = item ? FindPos(item) : nullptr;
    if (!pos) continue;
    if (CLMBranch* branch = pos->GetBranchObject()) record.ids.push_back(branch->GetID());
    record.ids.push_back(pos->GetID());
  }
}

bool CLMBranchManager::CheckObjectsRead(const std::vector<int32_t>& ids,
                                        const SXParameterMap& parameters) {
  (void)parameters;
  CSXObjectManager* om = GetObjectManager();
  if (!om) return false;
  std::set<const CSXObject*> inSet;
  for (int32_t id : ids) inSet.insert(om->FindObject(id));
  std::set<const CSXObject*> owners;
  for (int32_t id : ids) {
    CSXObject* o = om->FindObject(id);
    const CSXObject* owner = nullptr;
    if (auto* branch = dynamic_cast<CLMBranch*>(o)) {
      owner = branch->GetTaskObject();
    } else if (auto* pos = dynamic_cast<CLMBranchPos*>(o)) {
      owner = pos->GetItem();
    } else {
      continue;
    }
    if (!owner || !inSet.count(owner) || !owners.insert(owner).second) return false;
  }
  return true;
}

void CLMBranchManager::OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) {
  CSXObjectManager* om = GetObjectManager();
  CLMEventManager* ev = Events();
  if (!om) return;
  ForgetAllExtents();
  std::vector<CLMBranchPos*> pasted;
  for (int32_t id : ids) {
    CSXObject* o = om->FindObject(id);
    if (auto* branch = dynamic_cast<CLMBranch*>(o)) {
      CLPTask* task = branch->GetTaskObject();
      SLMBranchManagerFields* f = Fields();
      if (!task || !f || f->branches.count(task->GetID())) continue;
      f->branches.Set(task->GetID(), {IdOf(task), IdOf(branch)});
      if (ev) ev->RaiseBranchAdd(branch);
    } else if (auto* pos = dynamic_cast<CLMBranchPos*>(o)) {
      CLPTreeItem* item = pos->GetItem();
      SLMBranchManagerFields* f = Fields();
      if (!item || !f || f->positions.count(item->GetID())) continue;
      f->positions.Set(item->GetID(), {IdOf(item), IdOf(pos)});
      if (ev) ev->RaiseBranchPosAdd(pos);
      pasted.push_back(pos);
    }
  }
  // Read where each stood: from here on each stands against its parent.
  for (CLMBranchPos* pos : pasted) Anchor(pos);
  auto target = parameters.find(0);
  CLMBranchPos* targetPos =
      target == parameters.end()
          ? nullptr
          : FindPos(dynamic_cast<CLPTreeItem*>(om->FindObject(target->second)));
  std::vector<CLMBranchPos*> roots;
  for (CLMBranchPos* pos : pasted) {
    CLMBranchPos* parent = pos->GetParentPos();
    if (std::find(pasted.begin(), pasted.end(), parent) == pasted.end()) roots.push_back(pos);
  }
  for (CLMBranchPos* root : roots) root->SetPlaced(false);
  for (size_t i = 0; i < roots.size(); ++i) {
    if (targetPos) {
      PlaceTopicEx(roots[i], nullptr, targetPos, nullptr, static_cast<int32_t>(roots.size()),
                   static_cast<int32_t>(i));
    }
    roots[i]->SetPlaced(true);
  }
}

CLMBranch* CLMBranchManager::FindBranch(const ILPTask* task) const {
  const auto* t = SXCachedCast<const CLPTask>(task);
  const SLMBranchManagerFields* f = Fields();
  if (!t || !f) return nullptr;
  auto it = f->branches.find(t->GetID());
  return it == f->branches.end() ? nullptr : Resolve(GetObjectManager(), it->second.second);
}

std::vector<CLMBranchPos*> CLMBranchManager::PositionsByItemId() const {
  const SLMBranchManagerFields* f = Fields();
  const CSXObjectManager* om = GetObjectManager();
  std::vector<CLMBranchPos*> byItem;
  if (!f || !om) return byItem;
  // Sized once from the largest id (the positions are in id order): grown in steps it would end
  // up to twice as large, and leave each smaller array behind as a hole in the heap.
  if (!f->positions.empty() && f->positions.back().first >= 0)
    byItem.assign(static_cast<size_t>(f->positions.back().first) + 1, nullptr);
  for (const auto& entry : f->positions) {
    if (entry.first < 0) continue;
    const auto id = static_cast<size_t>(entry.first);
    if (id >= byItem.size()) byItem.resize(id + 1, nullptr);
    byItem[id] = Resolve(om, entry.second.second);
  }
  return byItem;
}

CLMBranchPos* CLMBranchManager::FindPos(const ILPTreeItem* item) const {
  return FindPos(SXCachedCast<const CLPTreeItem>(item));
}

CLMBranchPos* CLMBranchManager::FindPos(const CLPTreeItem* i) const {
  const SLMBranchManagerFields* f = Fields();
  if (!i || !f) return nullptr;
  auto it = f->positions.find(i->GetID());
  return it == f->positions.end() ? nullptr : Resolve(GetObjectManager(), it->second.second);
}

ILMBranch* CLMBranchManager::FindBranchByTask(ILPTask* task) const {
  return FindBranch(task);
}

ILMBranchPos* CLMBranchManager::FindBranchPosByTreeItem(ILPTreeItem* item) const {
  return FindPos(item);
}

std::vector<CLMBranchPos*> CLMBranchManager::GetAllPositions() const {
  std::vector<CLMBranchPos*> out;
  const CSXObjectManager* om = GetObjectManager();
  if (const SLMBranchManagerFields* f = Fields()) {
    out.reserve(f->positions.size());
    for (const auto& entry : f->positions) {
      if (CLMBranchPos* pos = Resolve(om, entry.second.second)) out.push_back(pos);
    }
  }
  return out;
}

CLMBranch* CLMBranchManager::FindOrCreateBranch(CLPTask* task) {
  if (!task) return nullptr;
  if (CLMBranch* existing = FindBranch(task)) return existing;
  return MakeBranch(task);
}

CLMBranch* CLMBranchManager::MakeBranch(CLPTask* task) {
  CSXObjectManager* om = GetObjectManager();
  auto* branch = om ? SXCachedCast<CLMBranch>(om->CreateObject(ll_LMBranch)) : nullptr;
  if (!branch) return nullptr;
  LPChange change(*this);
  branch->Fields()->task.Set(task);
  Fields()->branches.Set(task->GetID(), {IdOf(task), IdOf(branch)});
  if (CLMEventManager* ev = Events()) ev->RaiseBranchAdd(branch);
  return branch;
}

void CLMBranchManager::DeleteBranchOfTask(ILPTask* task) {
  const auto* t = dynamic_cast<const CLPTask*>(task);
  const SLMBranchManagerFields* cf = Fields();
  if (!t || !cf) return;
  auto it = cf->branches.find(t->GetID());
  if (it == cf->branches.end()) return;
  LPChange change(*this);
  CLMBranch* branch = Resolve(GetObjectManager(), it->second.second);
  if (branch) branch->MarkDeleted();
  Fields()->branches.erase(t->GetID());
  if (CLMEventManager* ev = Events()) ev->RaiseBranchDel(branch);
}

CLMBranchPos* CLMBranchManager::FindOrCreateBranchPos(CLPTreeItem* item) {
  if (!item) return nullptr;
  if (CLMBranchPos* existing = FindPos(item)) return existing;
  return MakeBranchPos(item);
}

CLMBranchPos* CLMBranchManager::MakeBranchPos(CLPTreeItem* item) {
  CSXObjectManager* om = GetObjectManager();
  auto* pos = om ? SXCachedCast<CLMBranchPos>(om->CreateObject(ll_LMBranchPos)) : nullptr;
  if (!pos) return nullptr;
  LPChange change(*this);
  SLMBranchPosFields* pf = pos->Fields();
  pf->treeItem.Set(item);
  Fields()->positions.Set(item->GetID(), {IdOf(item), IdOf(pos)});
  if (pageBuild_ && item->GetID() >= 0) {
    if (builtFirstItem_ < 0) builtFirstItem_ = item->GetID();
    if (item->GetID() >= builtFirstItem_) {
      const auto at = static_cast<size_t>(item->GetID() - builtFirstItem_);
      if (at >= builtByItem_.size()) builtByItem_.resize(at + 1);
      builtByItem_[at] = pos;
    }
  }
  // A page build adding under a parent knows the parent's position, and so what the new one
  // stands against (AnchorOf): the parent, unless it stands alone itself.
  if (buildParent_ && item->ParentItem() == buildParent_->GetItem()) {
    pos->KnowMade(nullptr, buildParent_);
    AnchorTo(pos, buildParent_->GetParentPos() ? buildParent_ : nullptr);
  } else {
    Anchor(pos);
  }
  ForgetExtent(pos, true);
  // Sub-topics whose positions came first stand against this one from now on.
  for (int32_t i = 0; i < item->GetChildCount(); ++i) {
    if (CLMBranchPos* child = FindPos(item->ChildItem(i))) Anchor(child);
  }
  if (CLMEventManager* ev = Events()) ev->RaiseBranchPosAdd(pos);
  return pos;
}

CLMBranchPos* CLMBranchManager::BuiltPos(const CLPTreeItem* item) const {
  if (item && builtFirstItem_ >= 0 && item->GetID() >= builtFirstItem_) {
    const auto at = static_cast<size_t>(item->GetID() - builtFirstItem_);
    if (at < builtByItem_.size() && builtByItem_[at]) return builtByItem_[at];
  }
  return FindPos(item);
}

void CLMBranchManager::DeleteBranchPosOfTreeItem(ILPTreeItem* item) {
  const auto* i = dynamic_cast<const CLPTreeItem*>(item);
  const SLMBranchManagerFields* cf = Fields();
  if (!i || !cf) return;
  auto it = cf->positions.find(i->GetID());
  if (it == cf->positions.end()) return;
  LPChange change(*this);
  CLMBranchPos* pos = Resolve(GetObjectManager(), it->second.second);
  if (pos && !extents_.empty()) {
    if (CLMBranchPos* anchor = pos->GetAnchor()) ForgetExtent(anchor, true);
    ForgetExtent(pos, true);
  }
  if (pos) pos->MarkDeleted();
  Fields()->positions.erase(i->GetID());
  if (CLMEventManager* ev = Events()) ev->RaiseBranchPosDel(pos);
}

void CLMBranchManager::UpdateBranch(CLMBranch* branch,
                                    const std::function<bool(SLMBranchFields&)>& change,
                                    bool tell) {
  const SLMBranchFields* current = branch ? branch->Fields() : nullptr;
  if (!current) return;
  SLMBranchFields trial = *current;
  if (!change(trial)) return;
  // Rare values set back to their defaults give their block back.
  if (trial.HasRareBlock() && trial.Rare().IsDefault()) trial.WriteLook().rare = {};
  const bool resized = trial.Height() != current->Height();
  LPChange bracket(*this);
  if (CLMEventManager* ev = Events(); ev && tell) ev->RaiseBranchUpdate(branch);
  *branch->Fields() = std::move(trial);
  if (resized) ForgetBranchExtents(branch);
}

void CLMBranchManager::AssignLook(TLPSharedBlockRef<SLMBranchLook>& look, SLMBranchLook&& values) {
  // Shared only where every stored bit is the same (a -0.0 stays apart from a 0.0); the last
  // one assigned is asked first, as runs of alike topics are read one after another.
  const size_t count = recentLooks_.size();
  for (size_t k = 0; k < count; ++k) {
    const auto& recent = recentLooks_[(nextRecentLook_ + count - 1 - k) % count];
    if (recent.HasBlock() && recent.Get().SameWithoutRare(values)) {
      look = recent;
      return;
    }
  }
  look.Write() = std::move(values);
  if (look.Get().rare.HasBlock()) return;
  recentLooks_[nextRecentLook_] = look;
  nextRecentLook_ = (nextRecentLook_ + 1) % count;
}

void CLMBranchManager::SetSize(CLMBranch* branch, double width, double height) {
  const SLMBranchFields* current = branch ? branch->Fields() : nullptr;
  if (!current || !std::isfinite(width) || !std::isfinite(height)) return;
  if (current->Width() == width && current->Height() == height) return;
  LPChange bracket(*this);
  SLMBranchFields* f = branch->Fields();
  if (CLMEventManager* ev = Events()) ev->RaiseBranchUpdateSize(branch, f->Width(), f->Height());
  f->SetMeasure(ELMBranchMeasure::kWidth, width);
  f->SetMeasure(ELMBranchMeasure::kHeight, height);
  ForgetBranchExtents(branch);
}

void CLMBranchManager::SetBuiltSize(CLMBranch* branch, double width, double height) {
  const SLMBranchFields* current = std::as_const(*branch).Fields();
  if (!current || !std::isfinite(width) || !std::isfinite(height)) return;
  if (current->Width() == width && current->Height() == height) return;
  LPChange bracket(*this);
  // Topics of the same size and look share it, as they share it while they are added.
  SLMBranchLook look = current->Look();
  if (!LMSameBits(current->Width(), width)) look.SetMeasure(ELMBranchMeasure::kWidth, width);
  if (!LMSameBits(current->Height(), height)) look.SetMeasure(ELMBranchMeasure::kHeight, height);
  AssignLook(branch->Fields()->look, std::move(look));
  ForgetBranchExtents(branch);
}

void CLMBranchManager::SetBranchSize(ILMBranch* branch, const SLMSize* size) {
  if (size) SetSize(dynamic_cast<CLMBranch*>(branch), size->width, size->height);
}

void CLMBranchManager::InsertQuickSymbol(CLMBranch* branch, int32_t symbol, int32_t index) {
  UpdateBranch(branch, [&](SLMBranchFields& f) {
    const auto& symbols = f.Rare().symbols;
    if (std::find(symbols.begin(), symbols.end(), symbol) != symbols.end()) return false;
    auto& written = f.WriteRare().symbols;
    if (index >= 0 && index < static_cast<int32_t>(written.size())) {
      written.insert(written.begin() + index, symbol);
    } else {
      written.push_back(symbol);
    }
    return true;
  });
}

void CLMBranchManager::SetFlags(CLMBranch* branch, int32_t mask, bool on) {
  if (!branch || !branch->Fields()) return;
  // The flags join the step of the task event, so that undo takes them back with it.
  LPChange bracket(*this);
  if (mask != 0) {
    SLMBranchFields* f = branch->Fields();
    const int32_t flags = on ? (f->Flags() | mask) : (f->Flags() & ~mask);
    if (flags != f->Flags()) f->WriteLook().flags = flags;
  } else {
    branch->RemoveProgressSymbol();
    if (SLMBranchFields* f = branch->Fields(); f->Flags() != 0) f->WriteLook().flags = 0;
  }
  CLPTask* task = branch->GetTaskObject();
  if (CLPEventManager* ev = task ? LPEvents(*this) : nullptr) ev->PostTaskUpdate(task);
}

void CLMBranchManager::ApplyProgressSymbol(ILMBranch* branch, int32_t symbol) {
  auto* b = dynamic_cast<CLMBranch*>(branch);
  const double completion = LMProgressSymbolCompletion(symbol);
  if (!b || completion < 0) return;
  LPChange bracket(*this);
  SetFlags(b, CLMBranch::kFlagProgress, true);
  if (CLPTask* task = b->GetTaskObject()) task->SetComplete(completion);
}

void CLMBranchManager::SetCompleteSymbol(ILMBranch* branch, double completion) {
  auto* b = dynamic_cast<CLMBranch*>(branch);
  if (!b || !(completion >= 0 && completion <= 1)) return;
  const int32_t picked = LMProgressSymbolFor(completion);
  LPChange bracket(*this);
  for (int32_t s = 81; s <= 89; ++s) {
    if (s == picked) {
      InsertQuickSymbol(b, s, -1);
    } else {
      b->RemoveQuickSymbol(s);
    }
  }
}

void CLMBranchManager::SetPictureId(ILMBranch* branch, int32_t id) {
  UpdateBranch(dynamic_cast<CLMBranch*>(branch), [&](SLMBranchFields& f) {
    if (f.Rare().pictureId == id) return false;
    f.WriteRare().pictureId = id;
    return true;
  });
}

SXString CLMBranchManager::GetNumber(ILMBranchPos* topic) {
  auto* pos = dynamic_cast<CLMBranchPos*>(topic);
  CLMBranch* branch = pos ? pos->GetBranchObject() : nullptr;
  if (!branch) return SXString();
  if (branch->IsUnnumbered()) {
    const SLMBranchFields* now = std::as_const(*branch).Fields();
    if (now && !now->Number().empty()) branch->Fields()->WriteLook().number.clear();
    return SXString();
  }
  return branch->UpdateNumber();
}

void CLMBranchManager::BeginBuildBatch() {
  if (pageBuild_) return;
  buildBatch_ = true;
}

void CLMBranchManager::EndBuildBatch() {
  if (!buildBatch_ || pageBuild_) return;
  // The waiting events ask for sizes, which the batch gathers.
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->DispatchPending();
  buildBatch_ = false;
  std::vector<std::pair<CLMBranchPos*, int32_t>> sizes;
  sizes.swap(batchSizes_);
  batchSizeAt_.clear();
  // Every topic the batch added or whose text changed is measured with the text it ends with,
  // and the size is stored whether or not a view shows the topic: outside a batch a text
  // change only brings a drawing that shows the topic up to date, and a topic nobody shows
  // would keep the size of the text it had when it was added.
  CSXKernel* kernel = GetKernelOf(*this);
  for (const auto& [pos, mode] : sizes) {
    CLMBranch* branch = pos->IsDeleted() ? nullptr : pos->GetBranchObject();
    if (!branch) continue;
    SLMBranchSizeQuery query;
    query.object = pos;
    query.mode = mode;
    if (kernel && kernel->GetMessageBroadcaster()->DispatchToFirstHandler(query)) {
      SetSize(branch, query.width, query.height);
    } else {
      SetSize(branch, 50, 50);
    }
  }
}

void CLMBranchManager::HoldEvents(bool held) {
  if (CLMEventManager* ev = Events()) ev->SetHeld(held);
  if (CLPEventManager* ev = LPEvents(*this)) ev->SetHeld(held);
}

bool CLMBranchManager::BeginPageBuild(ILMBranchPos* central) {
  auto* pos = dynamic_cast<CLMBranchPos*>(central);
  if (buildBatch_ || !pos || !pos->IsCentralTopic() || !pos->GetItem()) return false;
  buildBatch_ = true;
  pageBuild_ = pos;
  pageBuildOverlaps_ = suspendOverlaps_;
  suspendOverlaps_ = true;
  builtParent_ = {};
  builtByItem_.clear();
  builtFirstItem_ = -1;
  HoldEvents(true);
  return true;
}

void CLMBranchManager::EndPageBuild(bool arrange, const std::vector<ILMBranchPos*>& made) {
  CLMBranchPos* central = pageBuild_;
  if (!central) return;
  CSXKernel* kernel = GetKernelOf(*this);
  SXPhaseTrace::Mark("page build: topics made");
  LPChange bracket(*this);
  buildNamingAsked_ = false;
  if (std::exchange(buildNamesTasks_, false)) {
    if (auto* tasks = LPManager<CLPTaskManager>(*this, ll_LPTaskManager)) tasks->CloseNamedBuild();
  }
  builtParent_ = {};
  // The page's topics, parents first.
  std::vector<ILMBranchPos*> topics{central};
  if (made.empty()) {
    for (size_t i = 0; i < topics.size(); ++i) {
      const CLPTreeItem* item = static_cast<CLMBranchPos*>(topics[i])->GetItem();
      const int32_t count = item ? item->GetChildCount() : 0;
      for (int32_t c = 0; c < count; ++c) {
        if (CLMBranchPos* child = BuiltPos(item->ChildItem(c))) topics.push_back(child);
      }
    }
  } else {
    topics.reserve(made.size() + 1);
    for (ILMBranchPos* pos : made) {
      if (pos && pos != central) topics.push_back(pos);
    }
  }
  std::vector<CLMBranchPos*>().swap(builtByItem_);
  builtFirstItem_ = -1;
  // Their tasks as the events of their dates would have had them recalculated: the leaves,
  // then every phase after all the phases below it, so that each sums its final subtasks. A
  // leaf's dates come out as its neighbour's mostly: it shares that block, and takes the block
  // the neighbour came out with (see RecalcBuiltLeaf).
  if (auto* tasks = LPManager<CLPTaskManager>(*this, ll_LPTaskManager)) {
    auto* assignments = LPManager<CLPAssignmentManager>(*this, ll_LPAssignmentManager);
    auto* links = LPManager<CLPLinkManager>(*this, ll_LPLinkManager);
    std::vector<CLPAssignment*> assigned;
    CLPTaskManager::SLPBuiltLeaves last;
    std::vector<ILPTask*> phases;
    for (ILMBranchPos* pos : topics) {
      const ILMBranch* branch = pos->GetBranch();
      ILPTask* task = branch ? branch->GetTask() : nullptr;
      if (!task) continue;
      if (task->GetSubtaskCount() > 0) {
        phases.push_back(task);
        continue;
      }
      // What else the recalculation reads: the task's assignments and incoming links.
      tasks->RecalcBuiltLeaf(task, SteeredAlone(task, assignments, links, assigned), last);
    }
    for (auto it = phases.rbegin(); it != phases.rend(); ++it) tasks->RecalcTask(*it, 0);
  }
  // The task graph of the schedule as a load leaves it, and the schedule from it.
  if (auto* deps = LPManager<CLPDependencyManager>(*this, ll_LPDependencyManager)) {
    deps->Rebuild(true);
    deps->RecalculateSchedule();
  }
  SXPhaseTrace::Mark("page build: tasks and schedule recalculated");
  SLMPageBuiltMessage built;
  built.page = central->GetItem() ? central->GetItem()->GetProject() : nullptr;
  built.topics = &topics;
  CSXKernelMessageBroadcaster* messages = kernel ? kernel->GetMessageBroadcaster() : nullptr;
  if (messages) messages->DispatchToFirstHandler(built);
  built.stage = SLMPageBuiltMessage::kTopicsShown;
  if (messages) messages->DispatchToFirstHandler(built);
  SXPhaseTrace::Mark("page build: topics drawn");
  // Every topic with its final text, whether or not a view shows it.
  for (ILMBranchPos* topic : topics) {
    auto* pos = static_cast<CLMBranchPos*>(topic);
    CLMBranch* branch = pos->IsDeleted() ? nullptr : pos->GetBranchObject();
    if (!branch) continue;
    SLMBranchSizeQuery query;
    query.object = pos;
    if (messages && messages->DispatchToFirstHandler(query)) {
      SetBuiltSize(branch, query.width, query.height);
    } else {
      SetBuiltSize(branch, 50, 50);
    }
  }
  SXPhaseTrace::Mark("page build: topics measured");
  if (arrange) {
    if (CLMBranch* branch = central->GetBranchObject())
      ArrangeMap(central, branch->GetSide(), branch->GetTopicOrdering());
    SXPhaseTrace::Mark("page build: page laid out");
  }
  built.stage = SLMPageBuiltMessage::kPageFinished;
  // Not laid out, the topics stand where they were shown: none is listed to be brought up to
  // date (the builder lays the page out later, which moves them then).
  const std::vector<ILMBranchPos*> unmoved;
  if (!arrange) built.topics = &unmoved;
  if (messages) messages->DispatchToFirstHandler(built);
  SXPhaseTrace::Mark("page build: drawings brought up to date");
  HoldEvents(false);
  suspendOverlaps_ = pageBuildOverlaps_;
  pageBuild_ = nullptr;
  buildBatch_ = false;
}

void CLMBranchManager::ArrangeBuiltPage(ILMBranchPos* central, int32_t arrangement,
                                        int32_t ordering) {
  auto* pos = dynamic_cast<CLMBranchPos*>(central);
  CSXKernel* kernel = GetKernelOf(*this);
  CSXKernelMessageBroadcaster* messages = kernel ? kernel->GetMessageBroadcaster() : nullptr;
  if (!pos || !messages || buildBatch_) {
    ArrangeMap(central, arrangement, ordering);
    return;
  }
  std::vector<ILMBranchPos*> topics{central};
  for (size_t i = 0; i < topics.size(); ++i) {
    auto* at = static_cast<CLMBranchPos*>(topics[i]);
    for (int32_t c = 0; c < at->GetChildCount(); ++c)
      if (CLMBranchPos* child = at->GetChildPos(c)) topics.push_back(child);
  }
  HoldEvents(true);
  ArrangeMap(central, arrangement, ordering);
  HoldEvents(false);
  SLMPageBuiltMessage built;
  built.stage = SLMPageBuiltMessage::kPageFinished;
  built.page = pos->GetItem() ? pos->GetItem()->GetProject() : nullptr;
  built.topics = &topics;
  messages->DispatchToFirstHandler(built);
}

void CLMBranchManager::RequestSize(CLMBranchPos* pos, int32_t mode) {
  CSXKernel* kernel = GetKernelOf(*this);
  if (!kernel || !pos) return;
  // A page being built measures all its topics at its end.
  if (pageBuild_) return;
  if (buildBatch_) {
    auto [at, added] = batchSizeAt_.emplace(pos, batchSizes_.size());
    if (added) {
      batchSizes_.emplace_back(pos, mode);
    } else {
      batchSizes_[at->second].second = mode;
    }
    return;
  }
  SLMBranchSizeQuery query;
  query.object = pos;
  query.mode = mode;
  query.refreshOnly = true;
  kernel->GetMessageBroadcaster()->DispatchToFirstHandler(query);
}

ILMBranch* CLMBranchManager::AddSubBranch(ILMBranch* parent, int32_t index) {
  CLMBranchPos* made = nullptr;
  return AddSubBranchMade(SXCachedCast<CLMBranch>(parent), index, made);
}

CLMBranch* CLMBranchManager::AddSubBranchMade(CLMBranch* p, int32_t index, CLMBranchPos*& made) {
  made = nullptr;
  CLPTask* parentTask = p ? p->GetTaskObject() : nullptr;
  CSXKernel* kernel = GetKernelOf(*this);
  if (!parentTask || !kernel) return nullptr;
  LPChange bracket(*this);
  // The builder of a page names the tasks it adds: they take no numbered name to lose.
  if (pageBuild_ && !std::exchange(buildNamingAsked_, true)) {
    if (auto* tasks = LPManager<CLPTaskManager>(*this, ll_LPTaskManager))
      buildNamesTasks_ = tasks->OpenNamedBuild();
  }
  // A leaf taking its first subtask is recalculated first, as the leaves before it that started
  // alike came out (see CLPTaskManager::RecalcBeforeFirstSubtask).
  const CLPTreeItem* parentItem = pageBuild_ ? parentTask->GetTreeItemOf() : nullptr;
  if (parentItem && parentItem->GetChildCount() == 0 && !parentTask->IsDeleted()) {
    auto* tasks = LPManager<CLPTaskManager>(*this, ll_LPTaskManager);
    if (tasks && tasks->IsNamedBuild()) {
      std::vector<CLPAssignment*> assigned;
      tasks->RecalcBeforeFirstSubtask(
          parentTask,
          SteeredAlone(parentTask, LPManager<CLPAssignmentManager>(*this, ll_LPAssignmentManager),
                       LPManager<CLPLinkManager>(*this, ll_LPLinkManager), assigned));
    }
  }
  auto* task = SXCachedCast<CLPTask>(parentTask->AddSubtask(index));
  if (!task) return nullptr;
  if (!buildBatch_) kernel->GetKernelEventManager()->DispatchPending();
  auto* item = SXCachedCast<CLPTreeItem>(task->GetTreeItem());
  CLMBranch* branch = nullptr;
  CLMBranchPos* pos = nullptr;
  if (pageBuild_) {
    // Nobody heard of the new task and item while the page is built: nobody made their branch
    // and position.
    branch = MakeBranch(task);
    pos = item ? MakeBranchPos(item) : nullptr;
  } else {
    // Inside a delivery the events wait for a later pass: make the topic now, the events then
    // find it made.
    branch = FindOrCreateBranch(task);
    pos = FindOrCreateBranchPos(item);
  }
  made = pos;
  if (!branch || !item) return branch;
  if (pos) pos->KnowMade(branch, nullptr);
  // A batch's builder names every topic it adds (and sums the phases it built again from below
  // once the batch has ended): a default name would only be replaced.
  if (buildBatch_) return branch;
  const int32_t level = item->GetLevel();
  SXString name;
  if (level == 0) {
    name = (pos && pos->IsCentralTopic())
               ? DefaultName("LM_MAIN_IDEA_DEFAULT_TEXT", u"Main Idea")
               : DefaultName("LM_FLOATING_TOPIC_DEFAULT_TEXT", u"Floating Topic");
  } else if (level > 0 && calloutNaming_) {
    name = DefaultName("LM_CALLOUT_DEFAULT_TEXT", u"Callout");
  } else if (level == 1) {
    name = DefaultName("LM_MAIN_TOPIC_DEFAULT_TEXT", u"Main Topic");
  } else if (level >= 2) {
    name = DefaultName("LM_SUBTOPIC_DEFAULT_TEXT", u"Subtopic");
  }
  if (level >= 0) task->SetName(name);
  return branch;
}

bool CLMBranchManager::DeleteSubBranch(ILMBranch* parent, int32_t index) {
  auto* p = SXCachedCast<CLMBranch>(parent);
  CLPTask* task = p ? p->GetTaskObject() : nullptr;
  if (!task) return false;
  LPChange bracket(*this);
  task->DeleteSubtask(index);
  return true;
}

bool CLMBranchManager::DeleteBranch(ILMBranchPos* topic) {
  auto* pos = SXCachedCast<CLMBranchPos>(topic);
  CLMBranchPos* parent = pos ? pos->GetParentPos() : nullptr;
  CLMBranch* parentBranch = parent ? parent->GetBranchObject() : nullptr;
  CLPTask* parentTask = parentBranch ? parentBranch->GetTaskObject() : nullptr;
  CLPTreeItem* item = pos ? pos->GetItem() : nullptr;
  if (!parentTask || !item) return false;
  ILPTask* task = item->GetTask();
  for (int32_t i = 0; i < parentTask->GetSubtaskCount(); ++i) {
    if (parentTask->GetSubtask(i) == task) return DeleteSubBranch(parentBranch, i);
  }
  return false;
}

ILMBranchPos* CLMBranchManager::AddBranchPos(ILMBranchPos* parent, double x, double y,
                                             bool autoPlace, ILMBranchPos* after) {
  if (!std::isfinite(x) || !std::isfinite(y)) return nullptr;
  auto* pp = SXCachedCast<CLMBranchPos>(parent);
  CLPTreeItem* parentItem = pp ? pp->GetItem() : nullptr;
  if (!parentItem) return nullptr;
  LPChange bracket(*this);
  int32_t index = -1;
  if (auto* a = SXCachedCast<CLMBranchPos>(after); a && a->GetItem()) {
    index = a->GetItem()->GetIndex() + 1;
    if (index >= parentItem->GetChildCount()) index = -1;
  }
  // A page build places the topic against its parent: where the parent stands is read once,
  // and once for all its sub-topics added in a row while nothing is written in between.
  const bool builtUnder = pageBuild_ && !autoPlace;
  SLMPoint parentAt;
  if (builtUnder) {
    if (builtParent_.pos != pp || builtParent_.writes != LMBranchWrites())
      builtParent_ = {pp, LMBranchWrites(), pp->GetPosition(), pp->GetSize().width};
    parentAt = builtParent_.at;
    buildParent_ = pp;
    buildParentAt_ = parentAt;
  }
  CLMBranchPos* pos = nullptr;
  CLMBranch* branch = AddSubBranchMade(pp->GetBranchObject(), index, pos);
  buildParent_ = nullptr;
  if (!branch || !pos) {
    builtParent_ = {};
    return nullptr;
  }

  SLMBranchSizeQuery query;
  query.object = pos;
  CSXKernel* kernel = GetKernelOf(*this);
  if (pageBuild_) {
    // Measured with the rest of the page at its end.
  } else if (buildBatch_) {
    // Measured at the batch's end, with the text the builder gives it.
    if (batchSizeAt_.emplace(pos, batchSizes_.size()).second)
      batchSizes_.emplace_back(pos, query.mode);
  } else if (kernel && kernel->GetMessageBroadcaster()->DispatchToFirstHandler(query)) {
    SetSize(branch, query.width, query.height);
  } else {
    SetSize(branch, 50, 50);
  }

  if (!pos->IsCentralTopic() && pageBuild_ && !autoPlace) {
    // Nobody hears of a page being built: the gaps and the side are given without an update
    // each, in a look shared with the topics before that look the same.
    SLMBranchLook look = std::as_const(*branch).Fields()->Look();
    look.SetMeasure(ELMBranchMeasure::kDistanceFromParent, 20);
    look.SetMeasure(ELMBranchMeasure::kBetweenSiblings, 17);
    // A topic made where it is asked for (a reader's topics mostly are) is not moved: its gaps
    // and its side are then given at once.
    SLMPoint at = pos->GetPositionUnder(pp, parentAt);
    const bool moved = at.x != x || at.y != y;
    double parentWidth = builtParent_.width;
    if (moved) {
      AssignLook(branch->Fields()->look, std::move(look));
      SetPosition(pos, x, y, false, false, false);
      parentAt = pp->GetPosition();
      parentWidth = pp->GetSize().width;
      at = pos->GetPosition();
      look = std::as_const(*branch).Fields()->Look();
    }
    // Level 0 (a floating topic) is a child of the page's root item.
    if (!parentItem->ParentItem()) {
      look.side = 1;
    } else {
      const double parentRight = parentAt.x + parentWidth;
      const double ownRight = at.x + branch->GetSize().width;
      look.side = parentRight < ownRight ? 1 : 2;
    }
    AssignLook(branch->Fields()->look, std::move(look));
    // The writes since the parent was read made the new topic: the parent stands as it stood.
    // A topic moved may have moved others.
    if (moved) {
      builtParent_ = {};
    } else {
      builtParent_.writes = LMBranchWrites();
    }
  } else if (!pos->IsCentralTopic()) {
    branch->SetDistanceFromParent(20);
    branch->SetDistanceBetweenSiblings(17);
    if (autoPlace) {
      CLMBranchPos* sibling = nullptr;
      const int32_t count = pp->GetChildCount();
      if (count > 1) {
        sibling = after ? SXCachedCast<CLMBranchPos>(after) : pp->GetChildPos(count - 2);
      }
      PlaceTopicEx(pos, sibling, pp, nullptr, 1, 0);
    } else {
      SetPosition(pos, x, y, false, false, false);
      if (!suspendOverlaps_) ResolveOverlaps(pos, true, nullptr);
    }
    if (pos->GetLevel() == 0) {
      branch->SetSide(1);
    } else {
      const double parentRight = pp->GetPosition().x + pp->GetSize().width;
      const double ownRight = pos->GetPosition().x + branch->GetSize().width;
      branch->SetSide(parentRight < ownRight ? 1 : 2);
    }
  } else {
    branch->SetSide(0);
    branch->SetDistanceFromParent(50);
    branch->SetDistanceBetweenSiblings(25);
    branch->SetTopicOrdering(0);
    PlaceOnly(pos, x, y);
  }
  return pos;
}

ILMBranchPos* CLMBranchManager::AddCalloutBranchPos(ILMBranchPos* parent, double x, double y,
                                                    bool autoPlace, ILMBranchPos* after) {
  const bool before = calloutNaming_;
  calloutNaming_ = true;
  ILMBranchPos* pos = AddBranchPos(parent, x, y, autoPlace, after);
  calloutNaming_ = before;
  return pos;
}

ILMBranchPos* CLMBranchManager::GetRootBranchPos(ILPProject* page) const {
  auto* project = dynamic_cast<CLPProject*>(page);
  CLPTreeItem* root = project ? project->GetTreeItemOf() : nullptr;
  if (!root) return nullptr;
  for (int32_t i = 0; i < root->GetChildCount(); ++i) {
    CLMBranchPos* pos = FindPos(root->GetChild(i));
    if (pos && pos->IsCentralTopic()) return pos;
  }
  return nullptr;
}

void CLMBranchManager::GetSides(ILMBranchPos* topic, int32_t* horizontal, int32_t* vertical) const {
  auto* pos = dynamic_cast<CLMBranchPos*>(topic);
  CLMBranchPos* parent = pos ? pos->GetParentPos() : nullptr;
  int32_t h = 1;
  int32_t v = 2;
  if (parent) {
    const SLMPoint p = parent->GetPosition();
    const SLMPoint t = pos->GetPosition();
    h = p.x < t.x ? 1 : 0;
    v = p.y < t.y ? 3 : 2;
  }
  if (horizontal) *horizontal = h;
  if (vertical) *vertical = v;
}

void CLMBranchManager::SetSubBranchesVisible(CLMBranchPos* pos, bool on) {
  const SLMBranchPosFields* cf = pos ? pos->Fields() : nullptr;
  if (!cf || cf->subBranchesVisible == on) return;
  LPChange bracket(*this);
  const bool value = on && pos->Fields()->visible;
  SetChildrenVisible(pos, value);
  pos->Fields()->subBranchesVisible = on;
  ForgetExtent(pos, true);
  if (CLMEventManager* ev = Events()) ev->RaiseBranchPosUpdateVisibleSubBranches(pos);
  if (on && !suspendOverlaps_) {
    for (int32_t i = 0; i < pos->GetChildCount(); ++i) {
      if (CLMBranchPos* child = pos->GetChildPos(i)) ResolveOverlaps(child, true, nullptr);
    }
  }
}

void CLMBranchManager::SetChildrenVisible(CLMBranchPos* pos, bool value) {
  for (int32_t i = 0; i < pos->GetChildCount(); ++i) {
    CLMBranchPos* child = pos->GetChildPos(i);
    SLMBranchPosFields* f = child ? child->Fields() : nullptr;
    if (!f || f->visible == value) continue;
    f->visible = value;
    SetChildrenVisible(child, value && f->subBranchesVisible);
    if (CLMEventManager* ev = Events()) ev->RaiseBranchPosUpdateVisible(child, value);
  }
}
