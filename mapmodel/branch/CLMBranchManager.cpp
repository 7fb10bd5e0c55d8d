#include "mapmodel/branch/CLMBranchManager.h"

#include <cmath>
#include <algorithm>
#include <set>

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/strings/CSXStringManager.h"
#include "mapmodel/events/CLMEventManager.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEvent.h"
#include "planning/events/CLPEventManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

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

template <class Map>
bool SameEntries(const Map& a, const Map& b) {
  return a.Equals(b, [](const auto& x, const auto& y) {
    return x.first.GetID() == y.first.GetID() && x.second.GetID() == y.second.GetID();
  });
}

// Entries keyed again by the id of their first object, dropping those that bound to nothing;
// of two entries with the same id the later one in the map's order stays.
template <class Map>
void RekeyByObjectId(Map& map) {
  using Entry = typename Map::value_type;
  std::vector<Entry> entries;
  entries.reserve(map.size());
  for (const auto& [key, entry] : map) {
    if (entry.first.Get() && entry.second.Get()) entries.emplace_back(entry.first.GetID(), entry);
  }
  // A file stores its objects in id order and a load numbers them in reading order, so after a
  // load (which keeps the entries in reverse reading order) the ids usually fall strictly.
  auto byId = [](const Entry& a, const Entry& b) { return a.first < b.first; };
  auto notFalling = [](const Entry& a, const Entry& b) { return a.first <= b.first; };
  if (std::adjacent_find(entries.begin(), entries.end(), notFalling) == entries.end()) {
    std::reverse(entries.begin(), entries.end());
  } else if (!std::is_sorted(entries.begin(), entries.end(), byId)) {
    std::stable_sort(entries.begin(), entries.end(), byId);
  }
  typename Map::List sorted;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) continue;
    sorted.push_back(std::move(entries[i]));
  }
  map.AssignSorted(std::move(sorted));
}

}  // namespace

void LMSetPlainTextHook(LMPlainTextHook hook) {
  PlainTextHook() = std::move(hook);
}

SXString LMToPlainText(const SXString& richText) {
  return PlainTextHook() ? PlainTextHook()(richText) : richText;
}

bool SLMBranchManagerFields::Equals(const SLMBranchManagerFields& o) const {
  return SameEntries(branches, o.branches) && SameEntries(positions, o.positions);
}

CLMBranchManager* GetLMBranchManager(const CSXObject& object) {
  CSXObjectManager* om = object.GetObjectManager();
  return om ? GetManagerAs<CLMBranchManager>(*om, ll_LMBranchManager) : nullptr;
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

void CLMBranchManager::Attach() {
  if (CSXKernel* kernel = GetKernelOf(*this)) kernel->GetKernelEventManager()->AttachListener(this);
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
    ar.WriteLong(static_cast<int32_t>(f->branches.size()));
    for (const auto& [id, entry] : f->branches) {
      om->WriteObjectRef(ar, entry.first);
      om->WriteObjectRef(ar, entry.second);
    }
    ar.WriteLong(static_cast<int32_t>(f->positions.size()));
    for (const auto& [id, entry] : f->positions) {
      om->WriteObjectRef(ar, entry.first);
      om->WriteObjectRef(ar, entry.second);
    }
    return;
  }
  // Entries wait under provisional keys until their references are bound (OnEndLoad).
  auto readMap = [&](auto& map) {
    int32_t count = 0;
    ar.ReadLong(count);
    if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) {
      ar.SetError();
      return false;
    }
    // Built in place: the pending references point into the entries. The i-th entry read goes
    // under the key -2 - i.
    typename std::remove_reference_t<decltype(map)>::List entries;
    entries.resize(static_cast<size_t>(count));
    for (size_t j = 0; j < entries.size(); ++j) {
      entries.Mutable(j).first = -1 - count + static_cast<int32_t>(j);
    }
    for (int32_t i = 0; i < count && !ar.HasError(); ++i) {
      auto& slot = entries.Mutable(static_cast<size_t>(count - 1 - i)).second;
      om->ReadObjectRef(ar, slot.first);
      om->ReadObjectRef(ar, slot.second);
    }
    map.AssignSorted(std::move(entries));
    return !ar.HasError();
  };
  if (readMap(f->branches)) readMap(f->positions);
}

void CLMBranchManager::OnEndLoad() {
  SLMBranchManagerFields* f = Fields();
  if (!f) return;
  // Key the entries by the ids the objects have now; entries that bound to nothing go.
  RekeyByObjectId(f->branches);
  RekeyByObjectId(f->positions);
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
  std::vector<CLMBranchPos*> pasted;
  for (int32_t id : ids) {
    CSXObject* o = om->FindObject(id);
    if (auto* branch = dynamic_cast<CLMBranch*>(o)) {
      CLPTask* task = branch->GetTaskObject();
      SLMBranchManagerFields* f = Fields();
      if (!task || !f || f->branches.count(task->GetID())) continue;
      f->branches.Set(task->GetID(), {task, branch});
      if (ev) ev->RaiseBranchAdd(branch);
    } else if (auto* pos = dynamic_cast<CLMBranchPos*>(o)) {
      CLPTreeItem* item = pos->GetItem();
      SLMBranchManagerFields* f = Fields();
      if (!item || !f || f->positions.count(item->GetID())) continue;
      f->positions.Set(item->GetID(), {item, pos});
      if (ev) ev->RaiseBranchPosAdd(pos);
      pasted.push_back(pos);
    }
  }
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
  const auto* t = dynamic_cast<const CLPTask*>(task);
  const SLMBranchManagerFields* f = Fields();
  if (!t || !f) return nullptr;
  auto it = f->branches.find(t->GetID());
  return it == f->branches.end() ? nullptr : it->second.second.Get();
}

CLMBranchPos* CLMBranchManager::FindPos(const ILPTreeItem* item) const {
  const auto* i = dynamic_cast<const CLPTreeItem*>(item);
  const SLMBranchManagerFields* f = Fields();
  if (!i || !f) return nullptr;
  auto it = f->positions.find(i->GetID());
  return it == f->positions.end() ? nullptr : it->second.second.Get();
}

ILMBranch* CLMBranchManager::FindBranchByTask(ILPTask* task) const {
  return FindBranch(task);
}

ILMBranchPos* CLMBranchManager::FindBranchPosByTreeItem(ILPTreeItem* item) const {
  return FindPos(item);
}

std::vector<CLMBranchPos*> CLMBranchManager::GetAllPositions() const {
  std::vector<CLMBranchPos*> out;
  if (const SLMBranchManagerFields* f = Fields()) {
    out.reserve(f->positions.size());
    for (const auto& entry : f->positions) {
      if (CLMBranchPos* pos = entry.second.second.Get()) out.push_back(pos);
    }
  }
  return out;
}

CLMBranch* CLMBranchManager::FindOrCreateBranch(CLPTask* task) {
  if (!task) return nullptr;
  if (CLMBranch* existing = FindBranch(task)) return existing;
  CSXObjectManager* om = GetObjectManager();
  auto* branch = om ? dynamic_cast<CLMBranch*>(om->CreateObject(ll_LMBranch)) : nullptr;
  if (!branch) return nullptr;
  LPChange change(*this);
  branch->Fields()->task.Set(task);
  Fields()->branches.Set(task->GetID(), {task, branch});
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
  CLMBranch* branch = it->second.second.Get();
  if (branch) branch->MarkDeleted();
  Fields()->branches.erase(t->GetID());
  if (CLMEventManager* ev = Events()) ev->RaiseBranchDel(branch);
}

CLMBranchPos* CLMBranchManager::FindOrCreateBranchPos(CLPTreeItem* item) {
  if (!item) return nullptr;
  if (CLMBranchPos* existing = FindPos(item)) return existing;
  CSXObjectManager* om = GetObjectManager();
  auto* pos = om ? dynamic_cast<CLMBranchPos*>(om->CreateObject(ll_LMBranchPos)) : nullptr;
  if (!pos) return nullptr;
  LPChange change(*this);
  SLMBranchPosFields* pf = pos->Fields();
  pf->treeItem.Set(item);
  pf->x = 0;
  pf->y = 0;
  Fields()->positions.Set(item->GetID(), {item, pos});
  if (CLMEventManager* ev = Events()) ev->RaiseBranchPosAdd(pos);
  return pos;
}

void CLMBranchManager::DeleteBranchPosOfTreeItem(ILPTreeItem* item) {
  const auto* i = dynamic_cast<const CLPTreeItem*>(item);
  const SLMBranchManagerFields* cf = Fields();
  if (!i || !cf) return;
  auto it = cf->positions.find(i->GetID());
  if (it == cf->positions.end()) return;
  LPChange change(*this);
  CLMBranchPos* pos = it->second.second.Get();
  if (pos) pos->MarkDeleted();
  Fields()->positions.erase(i->GetID());
  if (CLMEventManager* ev = Events()) ev->RaiseBranchPosDel(pos);
}

void CLMBranchManager::UpdateBranch(CLMBranch* branch,
                                    const std::function<bool(SLMBranchFields&)>& change) {
  const SLMBranchFields* current = branch ? branch->Fields() : nullptr;
  if (!current) return;
  SLMBranchFields trial = *current;
  if (!change(trial)) return;
  LPChange bracket(*this);
  if (CLMEventManager* ev = Events()) ev->RaiseBranchUpdate(branch);
  *branch->Fields() = std::move(trial);
}

void CLMBranchManager::SetSize(CLMBranch* branch, double width, double height) {
  const SLMBranchFields* current = branch ? branch->Fields() : nullptr;
  if (!current || !std::isfinite(width) || !std::isfinite(height)) return;
  if (current->width == width && current->height == height) return;
  LPChange bracket(*this);
  SLMBranchFields* f = branch->Fields();
  if (CLMEventManager* ev = Events()) ev->RaiseBranchUpdateSize(branch, f->width, f->height);
  f->width = width;
  f->height = height;
}

void CLMBranchManager::SetBranchSize(ILMBranch* branch, const SLMSize* size) {
  if (size) SetSize(dynamic_cast<CLMBranch*>(branch), size->width, size->height);
}

void CLMBranchManager::InsertQuickSymbol(CLMBranch* branch, int32_t symbol, int32_t index) {
  UpdateBranch(branch, [&](SLMBranchFields& f) {
    if (std::find(f.symbols.begin(), f.symbols.end(), symbol) != f.symbols.end()) return false;
    if (index >= 0 && index < static_cast<int32_t>(f.symbols.size())) {
      f.symbols.insert(f.symbols.begin() + index, symbol);
    } else {
      f.symbols.push_back(symbol);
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
    f->flags = on ? (f->flags | mask) : (f->flags & ~mask);
  } else {
    branch->RemoveProgressSymbol();
    branch->Fields()->flags = 0;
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
    if (f.pictureId == id) return false;
    f.pictureId = id;
    return true;
  });
}

SXString CLMBranchManager::GetNumber(ILMBranchPos* topic) {
  auto* pos = dynamic_cast<CLMBranchPos*>(topic);
  CLMBranch* branch = pos ? pos->GetBranchObject() : nullptr;
  if (!branch) return SXString();
  if (branch->IsUnnumbered()) {
    if (SLMBranchFields* f = branch->Fields()) f->number.clear();
    return SXString();
  }
  return branch->UpdateNumber();
}

void CLMBranchManager::RequestSize(CLMBranchPos* pos, int32_t mode) {
  CSXKernel* kernel = GetKernelOf(*this);
  if (!kernel || !pos) return;
  SLMBranchSizeQuery query;
  query.object = pos;
  query.mode = mode;
  kernel->GetMessageBroadcaster()->DispatchToFirstHandler(query);
}

ILMBranch* CLMBranchManager::AddSubBranch(ILMBranch* parent, int32_t index) {
  auto* p = dynamic_cast<CLMBranch*>(parent);
  CLPTask* parentTask = p ? p->GetTaskObject() : nullptr;
  CSXKernel* kernel = GetKernelOf(*this);
  if (!parentTask || !kernel) return nullptr;
  LPChange bracket(*this);
  auto* task = dynamic_cast<CLPTask*>(parentTask->AddSubtask(index));
  if (!task) return nullptr;
  kernel->GetKernelEventManager()->DispatchPending();
  // Inside a delivery the events wait for a later pass: make the topic now, the events then
  // find it made.
  CLMBranch* branch = FindOrCreateBranch(task);
  auto* item = dynamic_cast<CLPTreeItem*>(task->GetTreeItem());
  CLMBranchPos* pos = FindOrCreateBranchPos(item);
  if (!branch || !item) return branch;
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
  auto* p = dynamic_cast<CLMBranch*>(parent);
  CLPTask* task = p ? p->GetTaskObject() : nullptr;
  if (!task) return false;
  LPChange bracket(*this);
  task->DeleteSubtask(index);
  return true;
}

bool CLMBranchManager::DeleteBranch(ILMBranchPos* topic) {
  auto* pos = dynamic_cast<CLMBranchPos*>(topic);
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
  auto* pp = dynamic_cast<CLMBranchPos*>(parent);
  CLPTreeItem* parentItem = pp ? pp->GetItem() : nullptr;
  if (!parentItem) return nullptr;
  LPChange bracket(*this);
  int32_t index = -1;
  if (auto* a = dynamic_cast<CLMBranchPos*>(after); a && a->GetItem()) {
    index = a->GetItem()->GetIndex() + 1;
    if (index >= parentItem->GetChildCount()) index = -1;
  }
  auto* branch = dynamic_cast<CLMBranch*>(AddSubBranch(pp->GetBranchObject(), index));
  auto* pos = branch ? dynamic_cast<CLMBranchPos*>(branch->GetBranchPos(parentItem->GetProject()))
                     : nullptr;
  if (!pos) return nullptr;

  SLMBranchSizeQuery query;
  query.object = pos;
  CSXKernel* kernel = GetKernelOf(*this);
  if (kernel && kernel->GetMessageBroadcaster()->DispatchToFirstHandler(query)) {
    SetSize(branch, query.width, query.height);
  } else {
    SetSize(branch, 50, 50);
  }

  if (!pos->IsCentralTopic()) {
    branch->SetDistanceFromParent(20);
    branch->SetDistanceBetweenSiblings(17);
    if (autoPlace) {
      CLMBranchPos* sibling = nullptr;
      const int32_t count = pp->GetChildCount();
      if (count > 1) {
        sibling = after ? dynamic_cast<CLMBranchPos*>(after) : pp->GetChildPos(count - 2);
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
    SLMBranchPosFields* f = pos->Fields();
    f->x = x;
    f->y = y;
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
