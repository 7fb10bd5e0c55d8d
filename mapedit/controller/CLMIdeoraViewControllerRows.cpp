// The outline rows of a page: one grid node per topic placement, kept in step with the kernel by
// the end of each batch, and brought back in line with the tree after undo and redo.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <unordered_set>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/CLMLoadedTree.h"
#include "mapedit/controller/CLMOwedRows.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "outline/grid/CSXGridKernel.h"
#include "outline/page/CLMGridControl.h"
#include "outline/page/CLMOutlineEditor.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/graphics/TKBMContext.h"

namespace {

bool Alive(const void* object, const CSXObject* o) {
  return object && o && o->IsAlive();
}

template <class T>
bool IsAlivePlacement(T* placement) {
  return Alive(placement, SXCachedCast<const CSXObject>(placement));
}

// The sync guard while rows change: the outline's selection notices of the change are not the
// user's and are not copied to the map.
class RowsGuard {
 public:
  explicit RowsGuard(int32_t& depth) : depth_(depth) { ++depth_; }
  ~RowsGuard() { --depth_; }
  RowsGuard(const RowsGuard&) = delete;
  RowsGuard& operator=(const RowsGuard&) = delete;

 private:
  int32_t& depth_;
};

TKBMContext* AsBitmap(const ISXPicture* picture) {
  // The cells only draw their pictures.
  return const_cast<TKBMContext*>(dynamic_cast<const TKBMContext*>(picture));
}

}  // namespace

int32_t CLMIdeoraViewController::IndexAmongSiblings(ILMBranchPos* placement) {
  ILMBranchPos* parent = placement ? placement->GetParentBranchPos() : nullptr;
  if (!parent) return -1;
  // The tree item knows its place by its parent's list of ids; asking the parent for each
  // sibling's placement made rows for a topic of many sub-topics quadratic.
  if (auto* pos = dynamic_cast<CLMBranchPos*>(placement)) {
    CLPTreeItem* item = pos->GetItem();
    CLPTreeItem* up = item ? item->ParentItem() : nullptr;
    const SLPTreeItemFields* pf = up ? std::as_const(*up).Fields() : nullptr;
    // A few siblings are walked; the places under a parent of many are listed once a batch.
    constexpr size_t kWalked = 32;
    if (!pf || siblingPlaces_.depth == 0 || pf->children.size() <= kWalked)
      return item ? item->GetIndex() : -1;
    auto [listed, made] = siblingPlaces_.byParent.try_emplace(up);
    if (made) {
      listed->second.reserve(pf->children.size());
      int32_t i = 0;
      for (const auto& ref : pf->children) listed->second.try_emplace(ref.GetID(), i++);
    }
    auto found = listed->second.find(item->GetID());
    return found != listed->second.end() ? found->second : -1;
  }
  for (int32_t i = 0; i < parent->GetChildCount(); ++i)
    if (parent->GetChildBranchPos(i) == placement) return i;
  return -1;
}

CLMGridControl* CLMIdeoraViewController::GetOutline() const {
  return gridKernel_ ? dynamic_cast<CLMGridControl*>(gridKernel_->GetHeaderManager()) : nullptr;
}

CSXGridControlNode* CLMIdeoraViewController::FindGridRow(ILMBranchPos* placement) const {
  MakeOwedRowsFirst();
  return outlineRows_.FindNode(placement);
}

ILMBranchPos* CLMIdeoraViewController::FindBranchByGridRow(CSXGridControlNode* node) const {
  MakeOwedRowsFirst();
  return outlineRows_.FindPlacement(node);
}

size_t CLMIdeoraViewController::GetOutlineRowCount() const {
  MakeOwedRowsFirst();
  return outlineRows_.size();
}

void CLMIdeoraViewController::MakeOwedRowsFirst() const {
  // The rows are a view of the tree that is only put off: looking them up is no change. A
  // slice that looks up the rows it makes sees them as they stand.
  if (rowsOwed_ && !(owed_ && owed_->making))
    const_cast<CLMIdeoraViewController*>(this)->MakeOwedRows();
}

void CLMIdeoraViewController::MakeOwedRows() {
  if (!rowsOwed_ || (owed_ && owed_->making)) return;
  // The tree may have changed since the last slice: its places among siblings are listed anew.
  if (owed_) owed_->places.clear();
  MakeSomeOwedRows(SIZE_MAX);
}

bool CLMIdeoraViewController::MakeSomeOwedRows(size_t most, double budgetMs) {
  if (!rowsOwed_ || !owed_ || owed_->making) return rowsOwed_;
  SOwedRows& owed = *owed_;
  CLMGridControl* grid = GetOutline();
  if (!grid) {
    rowsOwed_ = false;
    owed.Forget();
    CloseOwedRowsBatch();
    return false;
  }
  // Made under the ids and in the order the import's batch would have made them, so that the
  // outline stores the same records: no topic came or went since (a step begun, or a batch that
  // adds or removes topics, makes the rest first), and nothing else makes rows between slices.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until =
      budgetMs > 0.0 ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double, std::milli>(budgetMs))
                     : Clock::time_point::max();
  size_t done = 0;
  // The clock is read every few rows: a row takes a few microseconds.
  const auto spent = [&] {
    ++done;
    return done >= most || ((done & 31) == 0 && Clock::now() >= until);
  };
  // One outline batch holds every slice: the outline lays its rows out at a batch's end, which
  // for each slice would walk all the rows made so far.
  if (!owed.batchOpen) BeginOutlineBatch(true);
  owed.batchOpen = true;
  owed.making = true;
  ++siblingPlaces_.depth;
  std::swap(siblingPlaces_.byParent, owed.places);
  bool stopped = false;
  while (!stopped && owed.rowsMade < owed.rows.size()) {
    ILMBranchPos* placement = owed.rows[owed.rowsMade++];
    if (IsAlivePlacement(placement)) {
      const bool hadRow = FindGridRow(placement) != nullptr;
      CreateOutlineRow(placement);
      CSXGridControlNode* node = hadRow ? nullptr : FindGridRow(placement);
      ILMBranchPos* parent = node ? placement->GetParentBranchPos() : nullptr;
      CSXGridControlNode* under = !parent                        ? nullptr
                                  : parent->GetParentBranchPos() ? FindGridRow(parent)
                                                                 : grid->GetRoot();
      if (under && node->GetParent() == under) owed.madeUnder.insert(placement);
    }
    stopped = spent();
  }
  while (!stopped && owed.updatesMade < owed.updates.size()) {
    const auto [placement, added] = owed.updates[owed.updatesMade++];
    if (IsAlivePlacement(placement)) {
      // A row made under its parent's row holds the update at its making.
      const bool made = added && owed.madeUnder.count(placement);
      if (CSXGridControlNode* row = made ? nullptr : FindGridRow(placement))
        UpdateOutlineRow(row, placement);
      owed.parents.push_back(placement->GetParentBranchPos());
    }
    if (owed.updatesMade == owed.updates.size()) {
      std::sort(owed.parents.begin(), owed.parents.end());
      owed.parents.erase(std::unique(owed.parents.begin(), owed.parents.end()), owed.parents.end());
    }
    stopped = spent();
  }
  while (!stopped && owed.updatesMade == owed.updates.size() &&
         owed.parentsOrdered < owed.parents.size()) {
    OrderChildRows(owed.parents[owed.parentsOrdered++]);
    stopped = spent();
  }
  std::swap(siblingPlaces_.byParent, owed.places);
  --siblingPlaces_.depth;
  owed.making = false;
  const bool finished = owed.rowsMade == owed.rows.size() &&
                        owed.updatesMade == owed.updates.size() &&
                        owed.parentsOrdered == owed.parents.size();
  if (!finished) return true;
  rowsOwed_ = false;
  owed.Forget();
  owed.batchOpen = false;
  EndOutlineBatch(true);
  return false;
}

void CLMIdeoraViewController::CloseOwedRowsBatch() {
  if (!owed_ || !owed_->batchOpen) return;
  owed_->batchOpen = false;
  EndOutlineBatch(false);
}

void CLMIdeoraViewController::ScheduleOwedRows(int32_t delayMs) {
  if (!rowsOwed_ || !owed_ || !QCoreApplication::instance()) return;
  if (!owed_->slices) owed_->slices = std::make_unique<QObject>();
  QTimer::singleShot(delayMs, owed_->slices.get(), [this] {
    if (!rowsOwed_ || IsDeleted()) return;
    // A batch on its way changes the tree first (and makes the rest at once if it must).
    if (!pendingTopics_.empty() || allMarked_) {
      ScheduleOwedRows(SOwedRows::kWaitMs);
    } else if (MakeSomeOwedRows(SIZE_MAX, SOwedRows::kSliceMs)) {
      ScheduleOwedRows(0);
    } else {
      // The order the arrow keys walk the page in, made while the window waits rather than by
      // the first arrow key: an import's page has none, and on a large one it is most of that
      // key. A batch on its way leaves it to the key.
      QTimer::singleShot(0, owed_->slices.get(), [this] {
        if (IsDeleted() || rowsOwed_ || !pendingTopics_.empty() || allMarked_) return;
        if (CLMIdeoraDrawManager* dm = GetDrawManager()) dm->MakeKeyWalkOrder();
      });
    }
  });
}

void CLMIdeoraViewController::SetUpOutline(bool restoring) {
  CLMGridControl* grid = GetOutline();
  if (!grid) return;
  SXGridUpdateScope scope(*grid);
  grid->SetHeaderRowFixed(true);
  grid->SetIndentStep(16);
  grid->SetColumnDragging(false);
  grid->SetFocusTrackingOff(false);
  // A restored page has its columns from the file.
  if (!restoring && grid->GetColumnCount() == 0) {
    grid->InsertColumn(0, 420.0, u"Topics");
    grid->InsertColumn(1, 120.0, u"Symbols");
    grid->InsertColumn(2, 30.0, u"");
    grid->InsertColumn(3, 30.0, u"");
    grid->InsertColumn(4, 30.0, u"");
    grid->InsertColumn(5, 30.0, u"Num");
  }
  if (CSXGridControlColumnHeader* topics = grid->GetColumnHeader(CLMGridControl::kTopicColumn)) {
    topics->SetContentKind(1);
    topics->SetResizable(true);
  }
  if (CSXGridControlColumnHeader* symbols = grid->GetColumnHeader(CLMGridControl::kSymbolColumn))
    symbols->SetResizable(true);
  grid->SetTreeColumn(CLMGridControl::kTopicColumn);
  grid->SetSelectionColor(0x0000FF00);
  grid->SetFocusFrameWidth(1.0);
  CSXKernelProperty* properties = document_ ? document_->GetProperties() : nullptr;
  grid->SetNumbering(properties && properties->GetBool(kPropAutoNumbering, false));
  LinkOutline();
}

void CLMIdeoraViewController::CreateOutlineRow(ILMBranchPos* placement) {
  CLMGridControl* grid = GetOutline();
  ILMBranchPos* parent = placement ? placement->GetParentBranchPos() : nullptr;
  if (!grid || !parent || outlineRows_.FindNode(placement)) return;
  SXGridUpdateScope scope(*grid);
  CSXGridControlNode* under = parent->GetParentBranchPos() ? FindGridRow(parent) : nullptr;
  const int32_t index = under || !parent->GetParentBranchPos() ? IndexAmongSiblings(placement) : -1;
  if (!under) under = grid->GetRoot();
  // A topic that comes back gets back the ids of its row.
  CSXGridObjectManager* store = gridKernel_ ? gridKernel_->GetObjectManager() : nullptr;
  auto removed = removedRowIds_.find(placement);
  if (store && removed != removedRowIds_.end()) {
    store->AdoptIdsForNext(std::move(removed->second));
    removedRowIds_.erase(removed);
  }
  CSXGridControlNode* node = grid->InsertChild(under, index);
  if (store) store->ClearAdoptedIds();
  if (!node || !outlineRows_.Bind(placement, node)) return;
  if (CSXGridControlRow* row = node->CSXGridControlRowContainer::GetRow())
    row->SetCellFlags(CLMGridControl::kTopicColumn, kGridCellReadOnly, false);
  node->SetExpandedFlag(placement->AreSubBranchesVisible());
  UpdateOutlineRow(node, placement);
}

void CLMIdeoraViewController::UpdateOutlineRow(CSXGridControlNode* node, ILMBranchPos* placement) {
  CLMGridControl* grid = GetOutline();
  ILMBranchPos* parent = placement ? placement->GetParentBranchPos() : nullptr;
  if (!grid || !node || !parent) return;
  UpdateOutlineRowUnder(node, placement,
                        parent->GetParentBranchPos()
                            ? FindGridRow(parent)
                            : static_cast<CSXGridControlNode*>(grid->GetRoot()));
}

void CLMIdeoraViewController::UpdateOutlineRowUnder(CSXGridControlNode* node,
                                                    ILMBranchPos* placement,
                                                    CSXGridControlNode* under) {
  CLMGridControl* grid = GetOutline();
  if (!grid || !node || !placement) return;
  if (under && node->GetParent() != under) {
    // Among the new siblings its place is set by OrderChildRows once they all have rows.
    const int32_t index = IndexAmongSiblings(placement);
    grid->MoveNode(node, under,
                   index < 0 ? under->GetChildCount() : std::min(index, under->GetChildCount()));
  }
  CSXGridControlRow* row = node->CSXGridControlRowContainer::GetRow();
  // The branch is found once for the text and the markers: each look-up searches the map's
  // branches, and an open runs this for every row.
  ILMBranch* branch = placement->GetBranch();
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  // A cell is made only for a change: an opened outline's cells mostly stay records, and so do
  // those of rows new in an opened import.
  if (row) {
    const SXString text = task ? task->GetName() : SXString();
    if (row->CompareCellText(CLMGridControl::kTopicColumn, text) ==
        CSXGridControlRow::ECellText::kOther)
      row->SetCellText(CLMGridControl::kTopicColumn, text);
  }
  if (node->IsExpanded() != placement->AreSubBranchesVisible())
    grid->SetExpanded(node, placement->AreSubBranchesVisible());
  if (!row) return;
  // The symbols, then the note, hyperlink and task-information markers, as the map shows them.
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (CSXGridControlCell* symbols = row->PeekCell(CLMGridControl::kSymbolColumn))
    symbols->ClearIcons();
  const int32_t symbolCount = branch && dm ? branch->GetQuickSymbolCount() : 0;
  if (CSXGridControlCell* symbols =
          symbolCount > 0 ? row->GetCell(CLMGridControl::kSymbolColumn) : nullptr) {
    for (int32_t i = 0; i < symbolCount; ++i)
      symbols->AddIcon(AsBitmap(dm->GetQuickSymbolImage(branch->GetQuickSymbol(i))));
  }
  auto marker = [&](int32_t column, bool shown, int32_t key) {
    const TKBMContext* picture = nullptr;
    if (shown && dm) {
      auto it = dm->MarkerImages().find(key);
      if (it != dm->MarkerImages().end()) picture = it->second;
    }
    CSXGridControlCell* cell = picture ? row->GetCell(column) : row->PeekCell(column);
    if (cell) cell->SetPicture(0, const_cast<TKBMContext*>(picture));
  };
  marker(CLMGridControl::kNarrowColumn2, task && !task->GetNote().empty(),
         CLMIdeoraDrawManager::kMarkerTaskNote);
  marker(CLMGridControl::kNarrowColumn3,
         task && (!task->GetHyperlink().empty() || task->GetHyperlinkNumber() != -1),
         CLMIdeoraDrawManager::kMarkerHyperlink);
  marker(CLMGridControl::kNarrowColumn4, GetTaskInfoMask(branch) != 0,
         CLMIdeoraDrawManager::kMarkerTaskInfo);
}

void CLMIdeoraViewController::OrderChildRows(ILMBranchPos* parent) {
  CLMGridControl* grid = GetOutline();
  if (!grid || !parent || !IsAlivePlacement(parent)) return;
  OrderChildRowsUnder(parent, parent->GetParentBranchPos()
                                  ? FindGridRow(parent)
                                  : static_cast<CSXGridControlNode*>(grid->GetRoot()));
}

void CLMIdeoraViewController::OrderChildRowsUnder(ILMBranchPos* parent, CSXGridControlNode* under,
                                                  const CLMLoadedTree* tree) {
  CLMGridControl* grid = GetOutline();
  if (!grid || !under) return;
  // The rows of the children, in the children's order, come first under the parent's row;
  // the list is written only when a row is out of place, then once.
  std::vector<CSXGridControlNode*> rows;
  rows.reserve(static_cast<size_t>(std::max(0, parent->GetChildCount())));
  bool inPlace = true;
  for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
    CSXGridControlNode* node =
        FindGridRow(tree ? tree->ChildOf(parent, i) : parent->GetChildBranchPos(i));
    if (!node) continue;
    if (inPlace && under->GetChild(static_cast<int32_t>(rows.size())) != node) inPlace = false;
    rows.push_back(node);
  }
  if (!inPlace) grid->PlaceChildrenFirst(under, rows);
}

void CLMIdeoraViewController::RefreshOutlineRow(ILMBranchPos* placement) {
  CSXGridControlNode* node = FindGridRow(placement);
  if (!node || node->IsDeleted()) return;
  UpdateOutlineRow(node, placement);
  if (CLMGridControl* grid = GetOutline()) grid->RecalcRowLayout();
}

void CLMIdeoraViewController::ForgetRowsUnder(CSXGridControlNode* node) {
  if (!node) return;
  std::vector<CSXGridControlNode*> stack{node};
  while (!stack.empty()) {
    CSXGridControlNode* n = stack.back();
    stack.pop_back();
    if (ILMBranchPos* placement = outlineRows_.FindPlacement(n)) outlineRows_.Unbind(placement);
    for (int32_t i = 0; i < n->GetChildCount(); ++i) stack.push_back(n->GetChild(i));
  }
}

void CLMIdeoraViewController::RememberRemovedRows(CSXGridControlNode* node) {
  std::vector<CSXGridControlNode*> stack{node};
  while (!stack.empty()) {
    CSXGridControlNode* n = stack.back();
    stack.pop_back();
    for (int32_t i = 0; i < n->GetChildCount(); ++i) stack.push_back(n->GetChild(i));
    ILMBranchPos* placement = outlineRows_.FindPlacement(n);
    CSXGridControlRow* row = n->CSXGridControlRowContainer::GetRow();
    if (!placement || !row || n->IsDeleted()) continue;
    // In the order InsertChild makes them.
    std::vector<int32_t> ids{n->GetID(), row->GetID()};
    const CSXGridCellList& cells = row->GetCells();
    ids.insert(ids.end(), cells.begin(), cells.end());
    removedRowIds_[placement] = std::move(ids);
  }
}

void CLMIdeoraViewController::RemoveOutlineRow(ILMBranchPos* placement) {
  CLMGridControl* grid = GetOutline();
  CSXGridControlNode* node = FindGridRow(placement);
  if (!grid || !node) return;
  SXGridUpdateScope scope(*grid);
  RememberRemovedRows(node);
  // The rows below go with it; so do their entries.
  outlineRows_.Unbind(placement);
  ForgetRowsUnder(node);
  if (node->IsDeleted()) return;
  node->RemoveAllChildren();
  if (CSXGridControlNode* parent = node->GetParent())
    grid->RemoveChild(parent, node->GetIndexInParent());
}

void CLMIdeoraViewController::ClearOutlineRows() {
  rowsOwed_ = false;
  if (owed_) owed_->Forget();
  CloseOwedRowsBatch();
  CLMGridControl* grid = GetOutline();
  RowsGuard guard(selectionSync_);
  outlineRows_.UnbindAll();
  removedRowIds_.clear();
  if (!grid || !grid->GetRoot()) return;
  SXGridUpdateScope scope(*grid);
  grid->ClearSelection();
  CSXGridControlRoot* root = grid->GetRoot();
  while (root->GetChildCount() > 0) grid->RemoveChild(root, root->GetChildCount() - 1);
}

void CLMIdeoraViewController::SyncOutlineRows() {
  MakeOwedRows();
  CLMGridControl* grid = GetOutline();
  ILMBranchPos* root = RootPlacement();
  if (!grid) return;
  // The numbering switch follows Auto Numeration, which an undo or redo may have turned.
  grid->SetNumbering(AutoNumbering());
  if (!root) {
    ClearOutlineRows();
    return;
  }
  // The page's topics, parents before children, siblings in order.
  std::vector<ILMBranchPos*> order;
  std::vector<ILMBranchPos*> stack{root};
  while (!stack.empty()) {
    ILMBranchPos* p = stack.back();
    stack.pop_back();
    if (p != root) order.push_back(p);
    for (int32_t i = p->GetChildCount() - 1; i >= 0; --i)
      if (ILMBranchPos* child = p->GetChildBranchPos(i)) stack.push_back(child);
  }
  std::set<ILMBranchPos*> present(order.begin(), order.end());
  RowsGuard guard(selectionSync_);
  SXGridUpdateScope scope(*grid);
  std::vector<ILMBranchPos*> gone;
  outlineRows_.ForEach([&](ILMBranchPos* placement, CSXGridControlNode*) {
    if (!present.count(placement) || !IsAlivePlacement(placement)) gone.push_back(placement);
  });
  // Address order, as the ordered table gave them.
  std::sort(gone.begin(), gone.end());
  for (ILMBranchPos* placement : gone) {
    CSXGridControlNode* node = FindGridRow(placement);
    if (!node) continue;
    // Rows of topics still on the page are taken out from under it before it goes.
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
      CSXGridControlNode* child = node->GetChild(i);
      if (ILMBranchPos* kept = FindBranchByGridRow(child); kept && present.count(kept))
        grid->MoveNode(child, grid->GetRoot(), grid->GetRoot()->GetChildCount());
    }
    RemoveOutlineRow(placement);
  }
  for (ILMBranchPos* placement : order) {
    if (CSXGridControlNode* node = FindGridRow(placement))
      UpdateOutlineRow(node, placement);
    else
      CreateOutlineRow(placement);
  }
  OrderChildRows(root);
  for (ILMBranchPos* placement : order)
    if (placement->GetChildCount() > 0) OrderChildRows(placement);
  grid->RecalcRowLayout();
}

bool CLMIdeoraViewController::SyncChangedOutlineRows(
    const std::vector<SXStateUndoChange>& changes) {
  MakeOwedRows();
  CLMGridControl* grid = GetOutline();
  ILMBranchPos* root = RootPlacement();
  CLMBranchManager* branches = GetBranchManager();
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  if (!grid || !root || !branches || !kernel) return false;
  // The topics whose rows the step may have changed: a topic's row shows its place, its tree
  // item's parent and children, its task and its branch. Any other object of the map's kernel
  // but a manager (whose tables follow those objects) may show in rows in ways not followed here.
  std::vector<ILMBranchPos*> named;
  auto nameItem = [&](CLPTreeItem* item) {
    if (!item) return;
    if (CLMBranchPos* pos = branches->FindPos(item)) named.push_back(pos);
    for (int32_t k = 0; k < item->GetPlacementCount(); ++k)
      if (CLMBranchPos* pos = branches->FindPos(item->PlacementItem(k))) named.push_back(pos);
  };
  for (const SXStateUndoChange& change : changes) {
    CSXStateUndoObject* o = change.object;
    auto* object = SXCachedCast<CSXKernelObject>(o);
    if (!object || object->GetContext() != kernel->GetContext()) continue;
    if (auto* pos = SXCachedCast<CLMBranchPos>(o)) {
      named.push_back(pos);
    } else if (auto* item = SXCachedCast<CLPTreeItem>(o)) {
      nameItem(item);
    } else if (auto* task = SXCachedCast<CLPTask>(o)) {
      nameItem(task->GetTreeItemOf());
    } else if (auto* branch = SXCachedCast<CLMBranch>(o)) {
      CLPTask* of = branch->GetTaskObject();
      nameItem(of ? of->GetTreeItemOf() : nullptr);
    } else if (!SXCachedCast<CSXKernelManager>(o)) {
      return false;
    }
  }
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  // A step that changed a good part of the page is followed as fast by a walk of it all.
  if (named.size() > outlineRows_.size() / 4 + 64) return false;
  // How deep a topic hangs under the page's root; -1 for one not on the page's tree now.
  auto depthOf = [&](ILMBranchPos* p) {
    int32_t depth = 0;
    for (ILMBranchPos* up = p; up; up = up->GetParentBranchPos(), ++depth) {
      if (!IsAlivePlacement(up)) return -1;
      if (up == root) return depth;
    }
    return -1;
  };
  grid->SetNumbering(AutoNumbering());
  RowsGuard guard(selectionSync_);
  SXGridUpdateScope scope(*grid);
  std::vector<std::pair<int32_t, ILMBranchPos*>> kept;
  std::vector<ILMBranchPos*> gone;
  for (ILMBranchPos* p : named) {
    if (p == root) continue;
    const int32_t depth = depthOf(p);
    if (depth > 0) {
      kept.emplace_back(depth, p);
    } else if (FindGridRow(p)) {
      gone.push_back(p);
    }
  }
  // A row that goes takes the rows below it: those of topics still on the page are taken out
  // from under it first, and placed again with the topics named.
  for (ILMBranchPos* placement : gone) {
    CSXGridControlNode* node = FindGridRow(placement);
    if (!node) continue;
    std::vector<CSXGridControlNode*> open;
    for (int32_t i = 0; i < node->GetChildCount(); ++i) open.push_back(node->GetChild(i));
    while (!open.empty()) {
      CSXGridControlNode* child = open.back();
      open.pop_back();
      ILMBranchPos* below = FindBranchByGridRow(child);
      if (const int32_t depth = below ? depthOf(below) : -1; depth > 0) {
        grid->MoveNode(child, grid->GetRoot(), grid->GetRoot()->GetChildCount());
        kept.emplace_back(depth, below);
        continue;
      }
      for (int32_t i = 0; i < child->GetChildCount(); ++i) open.push_back(child->GetChild(i));
    }
    RemoveOutlineRow(placement);
  }
  // Parents before children, so that a row is made under its parent's.
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  std::vector<ILMBranchPos*> parents{root};
  for (const auto& [depth, placement] : kept) {
    (void)depth;
    if (CSXGridControlNode* node = FindGridRow(placement)) {
      UpdateOutlineRow(node, placement);
    } else {
      // A topic that came back may bring its subtree: rows are made for all of it.
      std::vector<ILMBranchPos*> open{placement};
      while (!open.empty()) {
        ILMBranchPos* p = open.back();
        open.pop_back();
        if (FindGridRow(p)) continue;
        CreateOutlineRow(p);
        if (p->GetChildCount() > 0) parents.push_back(p);
        for (int32_t i = p->GetChildCount() - 1; i >= 0; --i)
          if (ILMBranchPos* child = p->GetChildBranchPos(i)) open.push_back(child);
      }
    }
    parents.push_back(placement);
    if (ILMBranchPos* parent = placement->GetParentBranchPos()) parents.push_back(parent);
  }
  for (ILMBranchPos* placement : gone)
    if (ILMBranchPos* parent =
            IsAlivePlacement(placement) ? placement->GetParentBranchPos() : nullptr;
        parent && depthOf(parent) >= 0)
      parents.push_back(parent);
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  for (ILMBranchPos* parent : parents)
    if (parent->GetChildCount() > 0) OrderChildRows(parent);
  grid->RecalcRowLayout();
  return true;
}

void CLMIdeoraViewController::BindLoadedRows(CLMLoadedTree& tree) {
  RowsGuard guard(selectionSync_);
  outlineRows_.UnbindAll();
  removedRowIds_.clear();
  outlineRows_.Reserve(loadedRows_.size());
  for (const auto& [placement, node] : loadedRows_) {
    if (placement && node && !node->IsDeleted()) outlineRows_.Bind(placement, node);
  }
  loadedRows_.clear();
  loadedRows_.shrink_to_fit();
  CLMGridControl* grid = GetOutline();
  // A row belongs under its parent's row, or under the root when the parent stands alone.
  auto rowUnder = [&](ILMBranchPos* parent) {
    return tree.ParentOf(parent) ? FindGridRow(parent)
                                 : static_cast<CSXGridControlNode*>(grid->GetRoot());
  };
  std::vector<ILMBranchPos*> parents;
  parents.reserve(outlineRows_.size());
  // Moving rows binds none: the bound rows are walked as they stand. Siblings mostly come one
  // after another: their parent's row is looked up once for them.
  ILMBranchPos* lastParent = nullptr;
  CSXGridControlNode* lastUnder = nullptr;
  outlineRows_.ForEach([&](ILMBranchPos* placement, CSXGridControlNode* node) {
    ILMBranchPos* parent = grid ? tree.ParentOf(placement) : nullptr;
    if (!parent) return;
    if (parent != lastParent) {
      lastParent = parent;
      lastUnder = rowUnder(parent);
      parents.push_back(parent);
    }
    UpdateOutlineRowUnder(node, placement, lastUnder);
  });
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  for (ILMBranchPos* parent : parents)
    if (IsAlivePlacement(parent)) OrderChildRowsUnder(parent, rowUnder(parent), &tree);
  LinkOutline();
}

void CLMIdeoraViewController::ForgetOutlineHistory() {
  // The rows are a view of the kernel: the outline's own history holds nothing to undo.
  CSXStateUndoManager* own = gridKernel_ ? gridKernel_->GetUndoManager() : nullptr;
  if (own && own != undo_) own->ClearHistory();
}

void CLMIdeoraViewController::BeginOutlineBatch(bool startsHistory) {
  ++selectionSync_;
  CLMGridControl* grid = GetOutline();
  CSXGridControlContext* c = grid ? grid->GetGridContext() : nullptr;
  if (!c) return;
  c->BeginUpdate();
  // The outline's history is cleared at the batch's end: while the document's starts at its open
  // step (an import that opens it), the batch is the start of the outline's too, and its new rows
  // rest from then on as an opened outline's do.
  CSXStateUndoManager* own = gridKernel_ ? gridKernel_->GetUndoManager() : nullptr;
  if (own && own != undo_ && (startsHistory || (undo_ && undo_->IsStepBaseline())) &&
      own->GetStepDepth() == 1)
    own->MakeStepBaseline();
}

void CLMIdeoraViewController::EndOutlineBatch(bool relayout) {
  CLMGridControl* grid = GetOutline();
  CSXGridControlContext* c = grid ? grid->GetGridContext() : nullptr;
  if (c) {
    // Auto Numeration turned in the batch: the rows show their numbers or stop.
    if (grid->IsNumbering() != AutoNumbering()) {
      grid->SetNumbering(AutoNumbering());
      relayout = true;
    }
    if (relayout) grid->RecalcRowLayout();
    c->EndUpdate();
    ForgetOutlineHistory();
  }
  --selectionSync_;
  // Rows that came, went or moved shift the selected positions: the map's selection is copied
  // again.
  if (relayout) SyncOutlineSelection(false);
}

std::vector<std::pair<ILMBranchPos*, int32_t>> CLMIdeoraViewController::StoredOutlineRows() const {
  MakeOwedRowsFirst();
  std::vector<std::pair<ILMBranchPos*, int32_t>> out;
  CSXGridObjectManager* store = gridKernel_ ? gridKernel_->GetObjectManager() : nullptr;
  if (!store) return out;
  outlineRows_.ForEach([&](ILMBranchPos* placement, CSXGridControlNode* node) {
    if (IsAlivePlacement(placement) && !node->IsDeleted())
      out.emplace_back(placement, store->GetStoredId(node, node->GetID()));
  });
  return out;
}

CSXGridControlNode* CLMIdeoraViewController::FindStoredRow(int32_t storedId) const {
  CSXGridObjectManager* store = gridKernel_ ? gridKernel_->GetObjectManager() : nullptr;
  auto* found = store ? store->FindObject(storedId, true) : nullptr;
  auto* node = found && found->IsAlive() ? SXCachedCast<CSXGridControlNode>(found) : nullptr;
  // The root, or a node outside the tree, is no topic's row.
  return node && node->GetParent() ? node : nullptr;
}
