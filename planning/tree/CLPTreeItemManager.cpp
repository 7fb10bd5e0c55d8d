/*
 * Edits one project's tree of items and carries the edits over to the copies of those items in
 * other projects. An operation on a copy is usually led back to its main item, applied there, and
 * then repeated under the main item's placements through the manager that owns each copy. The
 * operations are built from a few private steps: AddItem creates, SetParent attaches and detaches,
 * MakePlacement ties a copy to its main item, and DeleteSubtree removes from the leaves up.
 * BeginBatch and EndBatch bracket additions and deletions, collecting the tasks involved so that
 * links between them are reported at the end. NumberOf walks the tree with the same iterator as
 * the callers and caches what it finds.
 */
#include "planning/tree/CLPTreeItemManager.h"

#include <algorithm>
#include <utility>

#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "planning/core/LPKernel.h"
#include "planning/events/CLPEventManager.h"
#include "planning/hooks/LPHooks.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"

namespace {

// Pre-order below a start item. Without the flag, items that carry a project's root task
// (placed projects) are passed over with their sub-trees.
template <class T>
class CTreeItemAlgorithmT : public IteratorAlgorithmT<T> {
 public:
  // The position is the pair parent_ and index_; the current item is looked up through ChildItem
  // at each use rather than stored. A null parent_ is the end state, so a null start or one
  // without children ends at once.
  CTreeItemAlgorithmT(CLPTreeItem* start, bool withPlaced, bool taskOnly, bool atEnd)
      : start_(start), parent_(atEnd ? nullptr : start), withPlaced_(withPlaced) {
    if (!parent_ || !Current()) {
      parent_ = nullptr;
      return;
    }
    if (!withPlaced_ && Current()->IsProjectRoot()) Next();
    if (taskOnly) {
      CLPTreeItem* first = Current();
      ILPTask* task = first ? first->GetTask() : nullptr;
      if (task && task->IsPhase()) Next();
    }
  }
  CTreeItemAlgorithmT* Clone() const override { return new CTreeItemAlgorithmT(*this); }
  void Next() override {
    // One step can land on a further placed project, so it repeats until an ordinary item or the
    // end is reached: two placed projects side by side are both passed.
    do {
      StepOnce();
    } while (parent_ && !withPlaced_ && Current() && Current()->IsProjectRoot());
  }
  void Prev() override {}
  bool IsEnd() const override { return !parent_ || !Current(); }
  void Get(T& out) const override { out = IsEnd() ? nullptr : Current(); }
  bool IsEqual(const IteratorAlgorithmT<T>& other) const override {
    auto* o = dynamic_cast<const CTreeItemAlgorithmT*>(&other);
    return o && o->start_ == start_ && o->parent_ == parent_ && o->index_ == index_;
  }

 private:
  CLPTreeItem* Current() const { return parent_ ? parent_->ChildItem(index_) : nullptr; }
  void StepOnce() {
    CLPTreeItem* e = Current();
    if (!e) {
      parent_ = nullptr;
      return;
    }
    // With the flag off a placed project's root is not entered even though it has children;
    // stepping from it goes on to its next sibling.
    if (e->GetChildCount() > 0 && (withPlaced_ || !e->IsProjectRoot())) {
      parent_ = e;
      index_ = 0;
      return;
    }
    ++index_;
    while (!parent_->ChildItem(index_)) {
      CLPTreeItem* up = parent_->ParentItem();
      // Climbs until some ancestor has a next child, but not above start_, so a walk of a sub-tree
      // never runs on into the start item's siblings. Below a root with children A and C, where A
      // holds only B, the step from B finds nothing at index 1 of A, then takes A's index 0 plus 1
      // and arrives at C.
      if (up && parent_ != start_) {
        // The index has to be taken while parent_ still names the item being left.
        index_ = parent_->GetIndex() + 1;
        parent_ = up;
      } else {
        parent_ = nullptr;
        return;
      }
    }
  }

  CLPTreeItem* start_;
  CLPTreeItem* parent_;
  int32_t index_ = 0;
  bool withPlaced_;
};

}  // namespace

CLPTreeItemManager::CLPTreeItemManager(CSXContext* context) : CSXKernelManager(context) {}

void CLPTreeItemManager::Serialize(CSXArch& ar) {
  CSXObjectManager* om = GetObjectManager();
  auto* state = static_cast<CLPTreeItemManagerProp*>(GetCurrentState());
  if (!om || !state) return;
  // Both branches handle the project first and the root second; the order is the stored format and
  // must stay the same in both. The root lives in the undoable state, while project_ is a plain
  // member outside it.
  if (ar.IsStoring()) {
    om->WriteObjectRef(ar, project_);
    om->WriteObjectRef(ar, state->v.root);
  } else {
    om->ReadObjectRef(ar, project_);
    om->ReadObjectRef(ar, state->v.root);
    // The root reference belongs to the manager's state, which the items' write count does not
    // cover, so the cached numbers are dropped by hand.
    numbersValid_ = false;
  }
}

CLPTreeItem* CLPTreeItemManager::Root() const {
  auto* state = static_cast<CLPTreeItemManagerProp*>(
      const_cast<CLPTreeItemManager*>(this)->GetCurrentState());
  return state ? state->v.root.Get() : nullptr;
}

ILPProject* CLPTreeItemManager::GetProject() const {
  return project_.Get();
}

IteratorT<CLPTreeItem*> CLPTreeItemManager::Items(CLPTreeItem* start, bool withPlaced,
                                                  bool taskOnly) const {
  return IteratorT<CLPTreeItem*>(
      new CTreeItemAlgorithmT<CLPTreeItem*>(start ? start : Root(), withPlaced, taskOnly, false));
}

IteratorT<ILPTreeItem*> CLPTreeItemManager::GetItems(ILPTreeItem* start, bool withPlaced) const {
  auto* s = start ? dynamic_cast<CLPTreeItem*>(start) : Root();
  return IteratorT<ILPTreeItem*>(
      new CTreeItemAlgorithmT<ILPTreeItem*>(s, withPlaced, false, false));
}

IteratorT<ILPTreeItem*> CLPTreeItemManager::GetItemsBackward(ILPTreeItem* start,
                                                             bool withPlaced) const {
  auto* s = start ? dynamic_cast<CLPTreeItem*>(start) : Root();
  return IteratorT<ILPTreeItem*>(new CTreeItemAlgorithmT<ILPTreeItem*>(s, withPlaced, false, true));
}

IteratorT<ILPTreeItem*> CLPTreeItemManager::GetTaskItems(ILPTreeItem* start,
                                                         bool withPlaced) const {
  auto* s = start ? dynamic_cast<CLPTreeItem*>(start) : Root();
  return IteratorT<ILPTreeItem*>(new CTreeItemAlgorithmT<ILPTreeItem*>(s, withPlaced, true, false));
}

IteratorT<ILPTreeItem*> CLPTreeItemManager::GetTaskItemsBackward(ILPTreeItem* start,
                                                                 bool withPlaced) const {
  auto* s = start ? dynamic_cast<CLPTreeItem*>(start) : Root();
  return IteratorT<ILPTreeItem*>(new CTreeItemAlgorithmT<ILPTreeItem*>(s, withPlaced, true, true));
}

// Building blocks.

CLPTreeItem* CLPTreeItemManager::AddItem(CLPTreeItem* parent, int32_t index,
                                         CLPTreeItem* mainItem) {
  CSXObjectManager* om = GetObjectManager();
  auto* item = om ? SXCachedCast<CLPTreeItem>(om->CreateObject(ll_LPTreeItem)) : nullptr;
  if (!item) return nullptr;
  const int32_t count = parent ? parent->GetChildCount() : 0;
  // Clamping sends a negative index to the front, unlike SetParent, where a negative index means
  // the end. With 3 children, -1 becomes 0 and 9 becomes 3.
  index = std::clamp(index, 0, count);
  item->SetManager(this);
  // Posted before SetParent so that the addition comes ahead of the parent change that SetParent
  // posts for the same item.
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTreeItemAdd(item);
  SetParent(item, parent, index);
  if (mainItem) {
    MakePlacement(item, mainItem);
    if (auto* task = dynamic_cast<CLPTask*>(item->GetItemObject())) addedTasks_.insert(task);
  }
  return item;
}

// Cuts the item from its present main item, if it has one, and ties it to the new one; a null
// mainItem only cuts. Both directions are kept here: the main item's list of placements and the
// copy's reference back.
void CLPTreeItemManager::MakePlacement(CLPTreeItem* item, CLPTreeItem* mainItem) {
  SLPTreeItemFields* f = item->Fields();
  if (!f) return;
  if (CLPTreeItem* old = f->MainRef().Get()) {
    if (SLPTreeItemFields* of = old->Fields(); of && of->placing.HasBlock()) {
      of->placing.Write().placements.EraseIf(
          [&](const LPTreeItemRef& r) { return r.Get() == item; });
      // Erasing the last placement leaves a block holding only defaults; dropping it keeps the
      // rare fields unallocated for items that are neither main items with copies nor copies.
      of->DropDefaultPlacing();
    }
  }
  if (f->placing.HasBlock()) {
    f->placing.Write().mainItem.Reset();
    f->DropDefaultPlacing();
  }
  if (!mainItem) return;
  // Copies are never chained: a copy given as the main item is replaced by its own main item.
  // IsMain and the loops over placements depend on this single level.
  if (!mainItem->IsMain()) mainItem = mainItem->MainItem();
  SLPTreeItemFields* mf = mainItem ? mainItem->Fields() : nullptr;
  if (!mf) return;
  const auto& placements = mf->Placements();
  if (std::none_of(placements.begin(), placements.end(),
                   [&](const LPTreeItemRef& r) { return r.Get() == item; })) {
    mf->placing.Write().placements.emplace_back(item);
  }
  f->placing.Write().mainItem.Set(mainItem);
  // A copy shares the task object of its main item rather than getting one of its own.
  f->object = mf->object;
}

// Moves the item to a place among newParent's children and posts the change. The index counts the
// list after the item has left it: moving A to 2 in A, B, C first gives B, C and then B, C, A. A
// negative or too large index appends.
void CLPTreeItemManager::SetParent(CLPTreeItem* item, CLPTreeItem* newParent, int32_t index) {
  SLPTreeItemFields* f = item->Fields();
  if (!f) return;
  CLPTreeItem* old = f->parent.Get();
  // Nothing is written or posted when the item already stands at that place, or when it has no
  // parent and gets none.
  if (newParent == old && (!old || item->GetIndex() == index)) return;
  if (newParent == item) return;
  if (old) {
    if (SLPTreeItemFields* of = old->Fields()) {
      of->children.EraseIf([&](const LPTreeItemRef& r) { return r.Get() == item; });
    }
  }
  if (newParent) {
    SLPTreeItemFields* nf = newParent->Fields();
    if (!nf) return;
    // Counted after the erase above, since a move within one parent has just made the list one
    // shorter.
    const auto count = static_cast<int32_t>(nf->children.size());
    const int32_t at = (index < 0 || index > count) ? count : index;
    // By index: the end (a page built in order) appends without locating an iterator twice.
    nf->children.insert(static_cast<size_t>(at), LPTreeItemRef(item));
    f->parent.Set(newParent);
  }
  if (CLPEventManager* ev = LPEvents(*this)) {
    ev->PostTreeItemChangeParent(item, static_cast<ILPTreeItem*>(old),
                                 static_cast<ILPTreeItem*>(newParent));
  }
  // Sent only for a move from one parent to another; a first attachment and a removal have just
  // one of the two and send no message.
  if (CSXKernel* kernel = old && newParent ? GetKernelOf(*this) : nullptr) {
    SLPTreeItemParentMessage moved;
    moved.item = item;
    kernel->GetMessageBroadcaster()->DispatchToFirstHandler(moved);
  }
}

void CLPTreeItemManager::DeleteSubtree(CLPTreeItem* item) {
  // Children first, in order; kept iterative so that deep trees cannot exhaust the stack.
  std::vector<CLPTreeItem*> stack{item};
  while (!stack.empty()) {
    // Looks at the first child each time: a deleted child has been erased from its parent's list,
    // so the next sibling has moved to index 0. For A with children B and C the order is B, C, A.
    CLPTreeItem* top = stack.back();
    if (CLPTreeItem* child = top->ChildItem(0)) {
      stack.push_back(child);
      continue;
    }
    stack.pop_back();
    // Task and parent are read before the item is detached, because the event has to report where
    // the item stood.
    ILPTask* task = top->GetTask();
    CLPTreeItem* parent = top->ParentItem();
    if (CLPEventManager* ev = LPEvents(*this)) ev->PostTreeItemDel(top, task, parent);
    // Deleting in a main project also takes down copies in other projects, so the lists and the
    // set of deleted tasks are those of the manager the item belongs to.
    CLPTreeItemManager* owner = top->GetManager() ? top->GetManager() : this;
    owner->SetParent(top, nullptr, -1);
    owner->MakePlacement(top, nullptr);
    if (auto* t = dynamic_cast<CLPTask*>(top->GetItemObject())) owner->deletedTasks_.insert(t);
    top->MarkDeleted();
  }
}

// Rebuilds the source's sub-tree below target as placements, parents before children, using an
// explicit stack instead of recursion. Each frame remembers the next child to copy, so a copy
// takes the index of its source.
void CLPTreeItemManager::CopyChildren(CLPTreeItem* target, CLPTreeItem* source) {
  struct Frame {
    CLPTreeItem* target;
    CLPTreeItem* source;
    int32_t next;
  };
  std::vector<Frame> stack{{target, source, 0}};
  while (!stack.empty()) {
    Frame& fr = stack.back();
    CLPTreeItem* child = fr.source->ChildItem(fr.next);
    if (!child) {
      stack.pop_back();
      continue;
    }
    // The frame is advanced and its target copied out now, because the push_back below may
    // reallocate the stack and leave fr dangling.
    const int32_t i = fr.next++;
    CLPTreeItem* copyTarget = fr.target;
    CLPTreeItem* copy = copyTarget->GetManager()->AddItem(copyTarget, i, child);
    if (!copy) continue;
    copy->SetItemObject(child->GetItemObject());
    if (child->GetChildCount() > 0) stack.push_back({copy, child, 0});
  }
}

// Batches nest through a depth count. Only the outermost one empties the sets, so an inner
// operation adds to what the outer one has collected.
void CLPTreeItemManager::BeginBatch() {
  if (batchDepth_++ == 0) {
    deletedTasks_.clear();
    addedTasks_.clear();
  }
}

void CLPTreeItemManager::EndBatch() {
  if (--batchDepth_ != 0) return;
  // Spares the pass over all links when no task was collected, as when AddChild adds a plain child
  // to a parent without placements.
  if (deletedTasks_.empty() && addedTasks_.empty()) return;
  if (auto* links = LPManager<ILPLinkQueries>(*this, ll_LPLinkManager)) {
    std::vector<int32_t> forDeleted;
    std::vector<int32_t> forAdded;
    links->ForEachLink([&](int32_t linkId, ILPTask* from, ILPTask* to) {
      auto* f = dynamic_cast<CLPTask*>(from);
      auto* t = dynamic_cast<CLPTask*>(to);
      // A link is reported only if the tasks at both ends are in the same set; one leading from a
      // deleted task to a surviving one is not. An end that is not a CLPTask casts to null, which
      // is never put into the sets.
      if (deletedTasks_.count(f) && deletedTasks_.count(t)) forDeleted.push_back(linkId);
      if (addedTasks_.count(f) && addedTasks_.count(t)) forAdded.push_back(linkId);
    });
    CLPEventManager* ev = LPEvents(*this);
    if (ev && !forDeleted.empty()) ev->PostTreeItemLinksForDelTreeItems(std::move(forDeleted));
    if (ev && !forAdded.empty()) ev->PostTreeItemLinksForAddTreeItems(std::move(forAdded));
  }
}

// Operations.

CLPTreeItem* CLPTreeItemManager::CreateRootItem() {
  CSXObjectManager* om = GetObjectManager();
  auto* root = om ? dynamic_cast<CLPTreeItem*>(om->CreateObject(ll_LPTreeItem)) : nullptr;
  auto* state = static_cast<CLPTreeItemManagerProp*>(GetCurrentState());
  if (!root || !state) return nullptr;
  state->v.root.Set(root);
  root->SetManager(this);
  // The walk in NumberOf starts below the root and does not number it, so this 0 is what NumberOf
  // returns for it.
  root->Fields()->treePosition = 0;
  if (CLPEventManager* ev = LPEvents(*this)) ev->PostTreeItemAdd(root);
  return root;
}

CLPTreeItem* CLPTreeItemManager::AddChild(CLPTreeItem* parent, int32_t index) {
  if (!parent) return nullptr;
  // A child asked for on a copy is created under the main item, whose own loop then adds a copy
  // under each placement, this parent among them. The caller gets the child from its own tree, not
  // the main one.
  if (!parent->IsMain()) {
    CLPTreeItem* main = parent->MainItem();
    if (!main || !main->GetManager()) return nullptr;
    main->GetManager()->AddChild(main, index);
    return parent->ChildItem(index);
  }
  BeginBatch();
  index = std::clamp(index, 0, parent->GetChildCount());
  CLPTreeItem* item = AddItem(parent, index, nullptr);
  if (item) {
    // The copies are made after the main child exists, since each one is tied to it and takes its
    // object.
    for (int32_t k = 0; k < parent->GetPlacementCount(); ++k) {
      CLPTreeItem* p = parent->PlacementItem(k);
      if (p && p->GetManager()) p->GetManager()->AddItem(p, index, item);
    }
  }
  EndBatch();
  return item;
}

void CLPTreeItemManager::DeleteChild(CLPTreeItem* parent, int32_t index) {
  if (!parent) return;
  BeginBatch();
  if (parent->IsMain()) {
    // Relies on main item and copies listing their children in the same order, so that one index
    // names the same child everywhere. The copies go first, while the main child is still there to
    // be cut from.
    for (int32_t k = 0; k < parent->GetPlacementCount(); ++k) {
      CLPTreeItem* p = parent->PlacementItem(k);
      CLPTreeItem* child = p ? p->ChildItem(index) : nullptr;
      if (child) DeleteSubtree(child);
    }
  }
  if (CLPTreeItem* child = parent->ChildItem(index)) DeleteSubtree(child);
  EndBatch();
}

void CLPTreeItemManager::DeleteChildEverywhere(CLPTreeItem* parent, int32_t index) {
  if (parent && parent->IsMain()) DeleteChild(parent, index);
}

void CLPTreeItemManager::DeleteItem(CLPTreeItem* item) {
  if (!item) return;
  BeginBatch();
  // Each pass takes the first placement; deleting it erases it from this item's list, so the loop
  // ends when no copy is left and the main item goes last.
  if (item->IsMain()) {
    while (CLPTreeItem* p = item->PlacementItem(0)) DeleteSubtree(p);
  }
  DeleteSubtree(item);
  EndBatch();
}

CLPTreeItem* CLPTreeItemManager::ChangeParent(CLPTreeItem* item, CLPTreeItem* newParent,
                                              int32_t index) {
  if (!item || !newParent) return nullptr;
  CLPTreeItem* parent = item->ParentItem();
  // A move without a parent, under the item itself or into its own sub-tree would cut the
  // sub-tree off its project and close a cycle that every walk would follow for ever.
  if (!parent || newParent == item || newParent->IsDescendantOf(item)) return nullptr;
  // The same test on the main items, because a move of copies is carried out between their main
  // items and could close the cycle there.
  CLPTreeItem* itemMain = item->GetMainOrSelf();
  CLPTreeItem* parentMain = newParent->GetMainOrSelf();
  if (itemMain && parentMain && (parentMain == itemMain || parentMain->IsDescendantOf(itemMain)))
    return nullptr;
  // The item's parent is compared, not the item: the main item of a placed project's root belongs
  // to the placed project and would always differ. Moves inside a placed project pass this test,
  // moves across its border do not.
  if (parent->GetMainOrSelf()->GetProject() != newParent->GetMainOrSelf()->GetProject())
    return nullptr;

  LPChange change(*this);
  CLPTreeItem* result = nullptr;
  if (item->IsProjectRoot()) {
    // Deleting the copy cuts it from its main item, so the main item is taken first.
    CLPTreeItem* placed = item->GetMainOrSelf();
    if (parent->IsMain()) DeleteChild(parent, item->GetIndex());
    result = InsertPlacement(newParent, index, placed);
  } else if (item->IsMain()) {
    LPChange nested(*this);
    SetParent(item, newParent, index);
    // The copies follow the main item: under each placement of the new parent goes the first copy
    // of the item found in the same project.
    for (int32_t k = 0; k < newParent->GetPlacementCount(); ++k) {
      CLPTreeItem* p = newParent->PlacementItem(k);
      if (!p) continue;
      for (int32_t j = 0; j < item->GetPlacementCount(); ++j) {
        CLPTreeItem* copy = item->PlacementItem(j);
        if (copy && copy->GetProject() == p->GetProject()) {
          if (copy->GetManager()) copy->GetManager()->SetParent(copy, p, index);
          break;
        }
      }
    }
    result = item;
  } else {
    // A copy is not moved directly. Moving its main item brings the copies along through the
    // branch above, and the caller gets back the copy it asked about.
    CLPTreeItem* main = item->MainItem();
    if (main && main->GetManager() &&
        main->GetManager()->ChangeParent(main, newParent->GetMainOrSelf(), index)) {
      result = item;
    }
  }
  return result;
}

// Exchanges the children at upper and upper + 1. The last two arguments only choose which event is
// posted first; the items reported are read from the list after the swap. With A, B, C and upper 1
// the list becomes A, C, B, with C reported as moved up and B as moved down.
void CLPTreeItemManager::SwapChildren(CLPTreeItem* parent, int32_t upper, CLPTreeItem* movedUp,
                                      CLPTreeItem* movedDown) {
  SLPTreeItemFields* f = parent->Fields();
  if (!f || upper < 0 || upper + 1 >= static_cast<int32_t>(f->children.size())) return;
  // Held by value, because the next line overwrites its slot.
  const LPTreeItemRef first = f->children[static_cast<size_t>(upper)];
  f->children.Set(static_cast<size_t>(upper), f->children[static_cast<size_t>(upper) + 1]);
  f->children.Set(static_cast<size_t>(upper) + 1, first);
  CLPTreeItem* up = f->children[static_cast<size_t>(upper)].Get();
  CLPTreeItem* down = f->children[static_cast<size_t>(upper) + 1].Get();
  CLPEventManager* ev = LPEvents(*this);
  if (!ev) return;
  if (movedUp) {
    ev->PostTreeItemMoveUp(up);
    ev->PostTreeItemMoveDown(down);
  } else if (movedDown) {
    ev->PostTreeItemMoveDown(down);
    ev->PostTreeItemMoveUp(up);
  }
}

void CLPTreeItemManager::MoveUp(CLPTreeItem* item) {
  if (!item || !item->ParentItem()) return;
  const int32_t i = item->GetIndex();
  if (i < 1) return;
  CLPTreeItem* p = item->ParentItem()->GetMainOrSelf();
  if (!p) return;
  // Opened after the checks, so a move that cannot happen, such as that of a first child, opens no
  // change.
  LPChange change(*this);
  SwapChildren(p, i - 1, p->ChildItem(i), nullptr);
  for (int32_t k = 0; k < p->GetPlacementCount(); ++k) {
    CLPTreeItem* q = p->PlacementItem(k);
    if (q) SwapChildren(q, i - 1, q->ChildItem(i), nullptr);
  }
}

void CLPTreeItemManager::MoveDown(CLPTreeItem* item) {
  if (!item || !item->ParentItem()) return;
  const int32_t i = item->GetIndex();
  CLPTreeItem* p = item->ParentItem()->GetMainOrSelf();
  // The last child cannot go lower: with 3 children, index 2 is refused and index 1 is the highest
  // allowed.
  if (!p || i < 0 || i >= p->GetChildCount() - 1) return;
  LPChange change(*this);
  SwapChildren(p, i, nullptr, p->ChildItem(i));
  for (int32_t k = 0; k < p->GetPlacementCount(); ++k) {
    CLPTreeItem* q = p->PlacementItem(k);
    if (q && i < q->GetChildCount() - 1) SwapChildren(q, i, nullptr, q->ChildItem(i));
  }
}

// Makes the item the sibling right after its parent and takes the siblings that followed it along
// as its last children, so the order of the tree from top to bottom stays the same.
void CLPTreeItemManager::ShiftLeft(CLPTreeItem* item) {
  if (!item) return;
  CLPTreeItem* parent = item->ParentItem();
  if (!parent || parent->GetMainOrSelf()->GetLevel() < 0) return;
  CLPTreeItem* grand = parent->ParentItem();
  if (!grand || parent->GetProject() != grand->GetProject()) return;
  // All three numbers are taken before the first change, since moving the item alters its index
  // and its old parent's list.
  const int32_t p = parent->GetIndex();
  const int32_t i = item->GetIndex();
  const int32_t c = item->GetChildCount();
  LPChange change(*this);
  if (item->IsProjectRoot()) {
    // The main item is fetched before the delete cuts the copy from it. The project is then placed
    // anew one level up, and no shift event is posted for it.
    CLPTreeItem* placed = item->GetMainOrSelf();
    DeleteChildEverywhere(parent->GetMainOrSelf(), i);
    InsertPlacement(grand->GetMainOrSelf(), p + 1, placed);
    return;
  }
  if (!ChangeParent(item, grand, p + 1)) return;
  // After the item has left, its followers start at i. Going from the last to the first and always
  // inserting at c keeps their order: with followers Y and Z and one child K, Z gives K, Z and
  // then Y gives K, Y, Z.
  for (int32_t k = parent->GetChildCount() - 1; k >= i; --k) {
    if (CLPTreeItem* sibling = parent->ChildItem(k)) ChangeParent(sibling, item, c);
  }
  if (CLPEventManager* ev = LPEvents(*this)) {
    for (int32_t k = 0; k < item->GetPlacementCount(); ++k) {
      if (CLPTreeItem* copy = item->PlacementItem(k)) ev->PostTreeItemShiftLeft(copy);
    }
    ev->PostTreeItemShiftLeft(item);
  }
}

void CLPTreeItemManager::ShiftRight(CLPTreeItem* item) {
  if (!item || !item->ParentItem()) return;
  CLPTreeItem* parent = item->ParentItem();
  const int32_t i = item->GetIndex();
  if (i < 1) return;
  CLPTreeItem* sibling = parent->ChildItem(i - 1);
  // The sibling above becomes the new parent. If it is the root of a placed project its main item
  // belongs to that project, and the item may not be demoted into it.
  if (!sibling || sibling->GetMainOrSelf()->GetProject() != parent->GetMainOrSelf()->GetProject())
    return;
  // The child count serves as insert index, so the item becomes the sibling's last child.
  const int32_t c = sibling->GetChildCount();
  LPChange change(*this);
  if (item->IsProjectRoot()) {
    CLPTreeItem* placed = item->GetMainOrSelf();
    // Removing index i leaves the sibling at i - 1 where it is, so it can still be used as the
    // target.
    DeleteChildEverywhere(parent->GetMainOrSelf(), i);
    InsertPlacement(sibling->GetMainOrSelf(), c, placed);
    return;
  }
  if (!ChangeParent(item, sibling, c)) return;
  if (CLPEventManager* ev = LPEvents(*this)) {
    for (int32_t k = 0; k < item->GetPlacementCount(); ++k) {
      if (CLPTreeItem* copy = item->PlacementItem(k)) ev->PostTreeItemShiftRight(copy);
    }
    ev->PostTreeItemShiftRight(item);
  }
}

CLPTreeItem* CLPTreeItemManager::InsertPlacement(CLPTreeItem* parent, int32_t index,
                                                 CLPTreeItem* rootItem) {
  if (!parent || !rootItem || !rootItem->IsMain()) return nullptr;
  parent = parent->GetMainOrSelf();
  if (!parent) return nullptr;
  // A project placed inside itself (directly or through one of its own placements) would make
  // the copy loop feed on its own output.
  CLPProject* placed = rootItem->GetProject();
  if (!placed || parent->GetProject() == placed) return nullptr;
  for (int32_t k = 0; k < parent->GetPlacementCount(); ++k) {
    CLPTreeItem* p = parent->PlacementItem(k);
    if (p && p->GetProject() == placed) return nullptr;
  }
  BeginBatch();
  CLPTreeItem* copy = AddItem(parent, index, rootItem);
  if (copy) CopyChildren(copy, rootItem);
  for (int32_t k = 0; k < parent->GetPlacementCount(); ++k) {
    CLPTreeItem* p = parent->PlacementItem(k);
    if (!p || !p->GetManager()) continue;
    // The copies under the parent's placements are tied to rootItem itself, not to the copy made
    // above, so one main item lists them all.
    if (CLPTreeItem* c2 = p->GetManager()->AddItem(p, index, rootItem)) CopyChildren(c2, rootItem);
  }
  EndBatch();
  return copy;
}

void CLPTreeItemManager::OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) {
  CSXObjectManager* om = GetObjectManager();
  if (!om) return;
  auto targetIt = parameters.find(0);
  CLPTreeItem* target = targetIt == parameters.end()
                            ? nullptr
                            : dynamic_cast<CLPTreeItem*>(om->FindObject(targetIt->second));
  if (target) target = target->GetMainOrSelf();
  // The caller checks the target first (LPPasteTarget); refuse here too rather than attach to
  // nothing.
  if (!target || !target->IsAlive()) return;
  int32_t index = -1;
  if (auto it = parameters.find(1); it != parameters.end()) index = it->second;

  std::vector<CLPTreeItem*> items;
  for (int32_t id : ids) {
    auto* item = dynamic_cast<CLPTreeItem*>(om->FindObject(id));
    // An item that already has a manager stands in a tree and is left alone; only newly read ones
    // are attached.
    if (!item || !item->IsAlive() || item->GetManager()) continue;
    items.push_back(item);
  }
  auto isRead = [&](CLPTreeItem* p) {
    return p && std::find(items.begin(), items.end(), p) != items.end();
  };
  for (CLPTreeItem* item : items) {
    item->SetManager(this);
    SLPTreeItemFields* f = item->Fields();
    // Placements and main items are not taken over from what was read; the copies the target needs
    // are made in the second pass.
    f->placing = {};
    if (auto* task = dynamic_cast<CLPTask*>(item->GetItemObject())) task->SetTreeItem(item);
    // An item whose parent was read too keeps its place below it. The others are the tops of the
    // paste and go under the target.
    if (!isRead(f->parent.Get())) {
      // Cleared first, or SetParent would take the parent that was read for one the item is being
      // moved away from, and might even find it already in place.
      f->parent.Reset();
      SetParent(item, target, index);
      // Keeps several tops in the order of ids: with index 2 they land at 2, 3 and so on. A
      // negative index stays as it is and appends each one.
      if (index >= 0) ++index;
    }
    if (CLPEventManager* ev = LPEvents(*this)) ev->PostTreeItemAdd(item);
  }
  BeginBatch();
  // A second pass, so that the copies are made from final positions. It counts on parents coming
  // before their children in ids, because a child's copies go under the copies of its parent made
  // in an earlier turn.
  for (CLPTreeItem* item : items) {
    CLPTreeItem* parent = item->ParentItem();
    for (int32_t k = 0; parent && k < parent->GetPlacementCount(); ++k) {
      CLPTreeItem* p = parent->PlacementItem(k);
      if (p && p->GetManager()) p->GetManager()->AddItem(p, item->GetIndex(), item);
    }
  }
  EndBatch();
}

// Numbering.

int32_t CLPTreeItemManager::NumberOf(const CLPTreeItem* item) const {
  const SLPTreeItemFields* f = item ? item->Fields() : nullptr;
  if (!f) return -1;
  // The numbers of the last walk hold while no item of any tree was written and no undo, redo
  // or cancel moved the snapshots back.
  const CSXStateUndoManager* undo = GetOwner();
  const uint64_t writes = CLPTreeItem::WriteCount();
  const uint64_t rewinds = undo ? undo->GetRewindCount() : 0;
  // Either count differing from the one noted at the last walk forces a new walk. In a tree with A
  // holding B, followed by C, the numbers are 1, 2 and 3.
  if (!numbersValid_ || numbersAtWrites_ != writes || numbersAtRewind_ != rewinds) {
    numbers_.clear();
    int32_t position = 1;
    // An item met twice (a damaged tree about to be stored) ends the walk: the items it did not
    // reach keep the numbers they came with.
    for (auto it = Items(nullptr, true); !it.IsEnd(); it.Next(), ++position) {
      if (!numbers_.emplace(it.Get(), position).second) break;
    }
    numbersValid_ = true;
    numbersAtWrites_ = writes;
    numbersAtRewind_ = rewinds;
  }
  auto it = numbers_.find(item);
  // Off the walk (the root, an item not in the tree): the number it was made or read with.
  return it != numbers_.end() ? it->second : f->treePosition;
}
