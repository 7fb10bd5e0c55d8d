// The outline side of a page: the outline's selection kept equal to the map's in both
// directions, what the outline's grid reports (selection, folding, clicks, right clicks, tips),
// the symbol and marker columns' clicks and the tips of the marker cells.
//
// The map's selection is the one the commands act on. Each copy runs with the sync guard up, so
// that the selection notices the copy itself causes on the other side are not copied back.

#include <QGuiApplication>
#include <algorithm>
#include <unordered_map>

#include "document/CLMDocument.h"
#include "document/symbols/CLMQSymbolLibrary.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/ILMBranch.h"
#include "outline/grid/CSXGridControl.h"
#include "outline/grid/CSXGridNotificationMessage.h"
#include "outline/page/CLMGridControl.h"
#include "outline/page/CLMOutlineEditor.h"
#include "planning/task/CLPTask.h"
#include "view/platform/CWSXToolTipController.h"

namespace {

// Holds the sync guard for one copy.
class SyncGuard {
 public:
  explicit SyncGuard(int32_t& depth) : depth_(depth) { ++depth_; }
  ~SyncGuard() { --depth_; }
  SyncGuard(const SyncGuard&) = delete;
  SyncGuard& operator=(const SyncGuard&) = delete;

 private:
  int32_t& depth_;
};

ILPTask* TaskOf(ILMBranchPos* topic) {
  ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
  return branch ? branch->GetTask() : nullptr;
}

}  // namespace

// ---- the controller's ear on its outline, and the outline's in-place editor of topic texts

class CLMIdeoraViewController::CLMOutlineLink : public CSXListener {
 public:
  CLMOutlineLink(CLMIdeoraViewController& controller, CLMGridControl& grid)
      : controller_(controller), grid_(grid), alive_(grid.WatchAlive()), editor_(grid) {
    grid_.AddListener(this);
    AttachEditor();
  }
  // The topic column edits through this editor (again after a load gave the outline its
  // columns from the file).
  void AttachEditor() {
    CSXGridControlColumnHeader* topics = grid_.GetColumnHeader(CLMGridControl::kTopicColumn);
    if (!topics || topics->GetInplaceEditor() == &editor_) return;
    SXGridUpdateScope scope(grid_);
    topics->SetInplaceEditParam(&editor_);
  }
  ~CLMOutlineLink() override {
    if (!alive_.IsAlive()) return;
    if (grid_.GetCurrentEditor() == &editor_) grid_.CancelInplaceEdit();
    {
      SXGridUpdateScope scope(grid_);
      CSXGridControlColumnHeader* topics = grid_.GetColumnHeader(CLMGridControl::kTopicColumn);
      if (topics && topics->GetInplaceEditor() == &editor_) topics->SetInplaceEditParam(nullptr);
    }
    grid_.RemoveListener(this);
  }
  CLMOutlineLink(const CLMOutlineLink&) = delete;
  CLMOutlineLink& operator=(const CLMOutlineLink&) = delete;

  bool HandleNotification(CSXBroadcaster*, CSXNotification* notification) override {
    // Rows dragged inside the outline: the grid asks whether rows may be dragged, then hands
    // over the drop; the topics move, and their rows follow the tree.
    if (auto* message = dynamic_cast<CSXGridNotificationMessage*>(notification);
        message && controller_.IsListening()) {
      if (message->GetKind() == kGridDragDecision) {
        message->SetSecond(controller_.GetOutlineDropEffect());
        return true;
      }
      if (message->GetKind() == kGridRowDrop) {
        const auto* drop = message->GetFirstAs<SXGridRowDropRecord>();
        // Answered as handled either way: the grid must not move rows the tree did not move.
        if (drop && drop->rows) {
          std::vector<CSXGridControlNode*> nodes;
          for (CSXGridControlRow* row : *drop->rows)
            if (CSXGridControlNode* node = grid_.GetNodeOfRow(row)) nodes.push_back(node);
          const bool copy = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
          controller_.OnOutlineRowsDropped(nodes, drop->index, drop->parent, copy);
        }
        message->SetSecond(1);
        return true;
      }
      return false;
    }
    auto* sync = dynamic_cast<CLMGridSyncNotificationMessage*>(notification);
    if (!sync) return false;
    // A page view that is gone from the history hears nothing.
    if (controller_.IsListening())
      controller_.OnOutlineMessage(sync->GetKind(), sync->GetValue(), sync->GetExtra());
    return true;
  }
  bool Binds(const CLMGridControl* grid) const { return alive_.IsAlive() && grid == &grid_; }

 private:
  CLMIdeoraViewController& controller_;
  CLMGridControl& grid_;
  CSXAliveWatch alive_;
  CLMOutlineTextEditor editor_;
};

void CLMIdeoraViewController::SLMOutlineLinkDeleter::operator()(CLMOutlineLink* link) const {
  delete link;
}

void CLMIdeoraViewController::LinkOutline() {
  CLMGridControl* grid = GetOutline();
  if (outlineLink_ && outlineLink_->Binds(grid)) {
    outlineLink_->AttachEditor();
    return;
  }
  outlineLink_.reset();
  if (grid) outlineLink_.reset(new CLMOutlineLink(*this, *grid));
}

// ---- rows dragged inside the outline

namespace {

// A topic moved under a new parent stands beside it, on its side of the map, after the sibling
// before it (the one after it when it came first), its sub-tree turned with it.
void PlaceUnder(CLMBranchManager& branches, ILMBranchPos* topic, ILMBranchPos* oldParent,
                ILMBranchPos* parent) {
  auto* placed = dynamic_cast<CLMBranchPos*>(topic);
  auto* under = dynamic_cast<CLMBranchPos*>(parent);
  if (!placed || !under) return;
  int32_t position = 0;
  while (position < under->GetChildCount() && under->GetChildPos(position) != placed) ++position;
  CLMBranchPos* sibling = position > 0                 ? under->GetChildPos(position - 1)
                          : under->GetChildCount() > 1 ? under->GetChildPos(1)
                                                       : nullptr;
  branches.PlaceTopicEx(placed, sibling, under, dynamic_cast<CLMBranchPos*>(oldParent), 1, 0);
}

}  // namespace

bool CLMIdeoraViewController::OnOutlineRowsDropped(const std::vector<CSXGridControlNode*>& rows,
                                                   int32_t index, CSXGridControlNode* target,
                                                   bool copy) {
  ILMBranchPos* parent = FindBranchByGridRow(target);
  if (!parent || !undo_ || !document_) return false;
  std::vector<ILMBranchPos*> topics;
  for (CSXGridControlNode* row : rows) {
    ILMBranchPos* topic = FindBranchByGridRow(row);
    if (topic && !topic->IsCentralTopic() &&
        std::find(topics.begin(), topics.end(), topic) == topics.end())
      topics.push_back(topic);
  }
  // A dragged sub-tree moves as one; nothing goes into its own sub-tree.
  std::erase_if(topics, [&](ILMBranchPos* t) {
    return std::any_of(topics.begin(), topics.end(),
                       [&](ILMBranchPos* other) { return other != t && t->IsDescendantOf(other); });
  });
  for (ILMBranchPos* t : topics)
    if (parent == t || parent->IsDescendantOf(t)) return false;
  if (topics.empty()) return false;
  if (copy) {
    // The copies go after the target's last sub-topic.
    std::vector<CSXDDrawing*> drawings;
    for (ILMBranchPos* t : topics)
      if (ILMTopicDrawing* d = FindTopicDrawing(t)) drawings.push_back(d->AsDrawing());
    return !drawings.empty() && DuplicateDrawings(drawings, parent->GetTreeItem(), nullptr);
  }
  CLMBranchManager* branches = GetBranchManager();
  undo_->BeginCommand(0);
  document_->GetKernel()->BeginChange();
  int32_t at = index;
  for (ILMBranchPos* t : topics) {
    // A topic taken from before the drop place under the same parent frees its own place.
    if (t->GetParentBranchPos() == parent) {
      for (int32_t i = 0; i < parent->GetChildCount() && i < at; ++i)
        if (parent->GetChildBranchPos(i) == t) {
          --at;
          break;
        }
    }
    ILMBranchPos* before = t->GetParentBranchPos();
    t->SetParent(parent, at);
    if (branches && before != parent) PlaceUnder(*branches, t, before, parent);
    ++at;
  }
  document_->GetKernel()->EndChange();
  undo_->EndCommand();
  return true;
}

// ---- selection, both ways

void CLMIdeoraViewController::SyncOutlineSelection(bool scroll) {
  // Put-off rows copy the selection once they are made.
  if (rowsOwed_) return;
  CLMGridControl* grid = GetOutline();
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ISXDDrawingSelection* selection = dm ? dm->GetSelection() : nullptr;
  // A text being edited in the outline keeps its row.
  if (!grid || !selection || selectionSync_ > 0 || grid->GetCurrentEditor()) return;
  SyncGuard guard(selectionSync_);
  grid->ClearSelection();
  const std::vector<CSXDDrawing*> selected = selection->GetSelected();
  // Many selected topics (a whole map) are looked up through one reverse table.
  std::unordered_map<const ILMTopicDrawing*, ILMBranchPos*> owners;
  if (const CLMIdeoraViewControllerProp* links = selected.size() > 1 ? GetLinks() : nullptr) {
    owners.reserve(links->topicDrawings.size());
    for (const auto& [placement, drawing] : links->topicDrawings)
      owners.emplace(drawing, placement);
  }
  auto ownerOf = [&](CLMTopicDrawing* topic) -> ILMBranchPos* {
    if (selected.size() <= 1) return FindBranchByDrawing(topic);
    auto it = owners.find(topic);
    return it == owners.end() ? nullptr : it->second;
  };
  int32_t first = -1;
  bool firstSeen = false;
  for (CSXDDrawing* d : selected) {
    auto* topic = dynamic_cast<CLMTopicDrawing*>(d);
    ILMBranchPos* placement = topic && !topic->IsDeleted() ? ownerOf(topic) : nullptr;
    CSXGridControlNode* node = placement ? FindGridRow(placement) : nullptr;
    CSXGridControlRow* row =
        node && !node->IsDeleted() ? node->CSXGridControlRowContainer::GetRow() : nullptr;
    // A row under a folded topic is not shown and cannot be selected.
    const int32_t position = row ? row->GetVisibleIndex() : -1;
    if (position >= grid->GetFixedRowCount()) grid->SelectRow(position);
    if (!firstSeen) first = position;
    firstSeen = true;
  }
  if (selected.empty() || first < grid->GetFixedRowCount()) return;
  const bool tracking = !grid->IsFocusTrackingOff();
  if (!scroll) grid->SetFocusTrackingOff(true);
  grid->SetFocusCell(first, 0, false, true);
  if (!scroll) grid->SetFocusTrackingOff(!tracking);
}

void CLMIdeoraViewController::SelectInOutline(CSXGridControlNode* node, bool state) {
  CLMGridControl* grid = GetOutline();
  if (!grid || selectionSync_ > 0) return;
  SyncGuard guard(selectionSync_);
  SXGridUpdateScope scope(*grid);
  grid->ClearSelection();
  CSXGridControlRow* row =
      node && !node->IsDeleted() ? node->CSXGridControlRowContainer::GetRow() : nullptr;
  const int32_t position = row ? row->GetVisibleIndex() : -1;
  // The grid keeps no selection flag on its nodes: the state has nothing to go to.
  (void)state;
  if (position < grid->GetFixedRowCount()) return;
  grid->SelectRow(position);
  grid->SetFocusCell(position, 0, false, true);
}

void CLMIdeoraViewController::SyncMapSelection() {
  CLMGridControl* grid = GetOutline();
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!grid || !dm || selectionSync_ > 0) return;
  SyncGuard guard(selectionSync_);
  dm->DeselectAll();
  std::vector<int32_t> rows;
  grid->GetSelectedRows(rows);
  const int32_t current = grid->GetFocusRow();
  CSXDDrawing* primary = nullptr;
  for (int32_t position : rows) {
    ILMBranchPos* placement = FindBranchByGridRow(grid->GetNodeAtVisibleRow(position));
    ILMTopicDrawing* topic =
        placement && IsOnPage(placement) ? FindTopicDrawing(placement) : nullptr;
    CSXDDrawing* drawing = topic ? topic->AsDrawing() : nullptr;
    if (!drawing || drawing->IsDeleted()) continue;
    dm->Select(drawing);
    dm->ScrollDrawingIntoView(drawing, false);
    if (position == current) primary = drawing;
  }
  if (primary) dm->MakePrimary(primary);
  if (!rows.empty()) dm->InvalidateView();
}

void CLMIdeoraViewController::FollowSelectionAfterUndo(const CSXStateUndoNotification& step) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  const SXStateUndoChanges* changes = step.GetChanges();
  // A step that changed drawings leaves the map with no selection (the selection manager forgets
  // it, whether it hears the step before or after this controller): the outline follows.
  if (dm && changes) {
    for (const auto& change : *changes) {
      if (SXCachedCast<CSXDDrawing>(change.object) ||
          SXCachedCast<ISXDDrawingSelection>(change.object)) {
        dm->DeselectAll();
        break;
      }
    }
  }
  SyncOutlineSelection(false);
}

// ---- what the outline reports

ILMBranchPos* CLMIdeoraViewController::FindBranchByRowData(const void* data) const {
  return outlineRows_.FindByData(data);
}

void CLMIdeoraViewController::OnOutlineMessage(int32_t kind, intptr_t value, intptr_t extra) {
  switch (kind) {
    case kLMSyncRowsWanted:
      MakeOwedRows();
      return;
    case kLMSyncSelection:
      if (selectionSync_ > 0) return;
      SyncMapSelection();
      UpdateFloatingDialogs();
      selectionReflex_ = 1;
      return;
    case kLMSyncRightClick: {
      const auto* payload = reinterpret_cast<const SLMGridSyncObjectPoint*>(value);
      ILMBranchPos* topic = payload ? FindBranchByRowData(payload->object) : nullptr;
      ILPTask* task = TaskOf(topic);
      ILMPopupMenus* menus = LMGetPopupMenus();
      if (!task || !menus) return;
      const bool info = GetTaskInfoMask(topic) != 0;
      const bool note = !task->GetNote().empty();
      const int32_t topicKind = info ? (note ? 0 : 3) : (note ? 2 : 1);
      menus->ShowContextMenu(12 + topicKind, GetDrawManager(), {payload->x, payload->y});
      return;
    }
    case kLMSyncClick: {
      const auto* payload = reinterpret_cast<const SLMGridSyncCellPoint*>(value);
      if (payload) OnTopicButtonClick(payload->x, payload->y);
      return;
    }
    case kLMSyncExpanded: {
      ILMBranchPos* topic = FindBranchByRowData(reinterpret_cast<const void*>(value));
      const bool expanded = extra != 0;
      // The controller's own row updates fold rows as their topics are folded: no echo.
      if (!topic || selectionSync_ > 0 || topic->AreSubBranchesVisible() == expanded) return;
      {
        SyncGuard guard(selectionSync_);
        if (CLMIdeoraDrawManager* dm = GetDrawManager()) dm->DeselectAll();
        CLMKernelChange change(document_);
        topic->SetSubBranchesVisible(expanded);
      }
      SyncOutlineSelection(false);
      return;
    }
    case kLMSyncTip: {
      const auto* payload = reinterpret_cast<const SLMGridSyncTipRequest*>(value);
      if (payload) ShowOutlineCellTip(payload->row, payload->columnKind);
      return;
    }
    case kLMSyncNoTip: {
      CLMGridControl* grid = GetOutline();
      if (ISXToolTipController* tips = GetToolTipController(); tips && grid)
        tips->RemoveToolTip(&grid->GetView());
      return;
    }
    default:
      return;
  }
}

bool CLMIdeoraViewController::OnTopicButtonClick(double x, double y) {
  CLMGridControl* grid = GetOutline();
  if (!gridKernel_ || !grid) return false;
  int32_t position = -1;
  int32_t displayColumn = -1;
  grid->CellFromPoint(x, y, false, position, displayColumn);
  SXRectD content;
  if (!grid->GetCellRect(position, displayColumn, false, content) ||
      !grid->GetCellContentRect(position, displayColumn, content) || x < content.left ||
      x > content.right || y < content.top || y > content.bottom)
    return false;
  const int32_t column = grid->GetColumnAtPosition(displayColumn);
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ISXDDrawingSelection* selection = dm ? dm->GetSelection() : nullptr;
  const std::vector<CSXDDrawing*> selected =
      selection ? selection->GetSelected() : std::vector<CSXDDrawing*>();
  auto* current = selected.empty() ? nullptr : dynamic_cast<CLMTopicDrawing*>(selected.front());
  ILMBranchPos* currentTopic = current ? FindBranchByDrawing(current) : nullptr;
  ILPTask* task = TaskOf(currentTopic);
  // The markers do what the topic's buttons on the map do, for the map's current topic.
  switch (column) {
    case CLMGridControl::kNarrowColumn2:
      if (task && !task->GetNote().empty())
        dm->PostEventSoon(new CSXDTopicTaskNoteButtonClick(current));
      return true;
    case CLMGridControl::kNarrowColumn3:
      if (task && (!task->GetHyperlink().empty() || task->GetHyperlinkNumber() != -1))
        dm->PostEventSoon(new CSXDTopicHyperlinkButtonClick(current));
      return true;
    case CLMGridControl::kNarrowColumn4:
      if (task && GetTaskInfoMask(currentTopic) != 0)
        dm->PostEventSoon(new CSXDTopicTaskInfoButtonClick(current));
      return true;
    case CLMGridControl::kSymbolColumn:
      break;
    default:
      return true;
  }
  // A symbol cycles to the next of its exclusive group, in its place.
  CSXGridControlCell* cell = grid->GetCellAt(position, displayColumn);
  const int32_t index = cell ? cell->IconIndexAt(content, {x, y}) : -1;
  ILMBranchPos* topic =
      index >= 0 ? FindBranchByGridRow(grid->GetNodeAtVisibleRow(position)) : nullptr;
  ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
  if (!branch || index >= branch->GetQuickSymbolCount()) return true;
  static const CLMQSymbolLibrary groups;
  const int32_t symbol = branch->GetQuickSymbol(index);
  const int32_t next = groups.GetNextInGroup(symbol);
  if (next < 0 || next == symbol) return true;
  {
    CLMKernelChange change(document_);
    branch->AddQuickSymbol(next, index);
    branch->RemoveQuickSymbol(symbol);
  }
  SyncMapSelection();
  if (auto* icons = CSXDialogFactory::Instance().GetControllerAs<ILMSelectionDialogController>(
          lmdlg::kIconView))
    icons->SetMapSelection(CollectSelection(), this, document_);
  return true;
}

// ---- tips of the marker cells

SXString CLMIdeoraViewController::BuildOutlineCellTip(CSXGridControlRow* row, int32_t columnKind) {
  CLMGridControl* grid = GetOutline();
  CSXGridControlNode* node = grid && row ? grid->GetNodeOfRow(row) : nullptr;
  ILMBranchPos* topic = node ? FindBranchByGridRow(node) : nullptr;
  ILMBranch* branch = topic && IsOnPage(topic) ? topic->GetBranch() : nullptr;
  if (!branch) return {};
  switch (columnKind) {
    case CLMGridControl::kNarrowColumn2:
      return BuildNoteTip(branch);
    case CLMGridControl::kNarrowColumn3:
      return BuildHyperlinkTip(branch);
    case CLMGridControl::kNarrowColumn4:
      return BuildTaskInfoTip(branch);
    default:
      return {};
  }
}

void CLMIdeoraViewController::ShowOutlineCellTip(CSXGridControlRow* row, int32_t columnKind) {
  CLMGridControl* grid = GetOutline();
  ISXToolTipController* tips = GetToolTipController();
  if (!grid || !tips) return;
  // A cell with nothing to tell takes the tip of the cell before it away.
  const SXString tip = BuildOutlineCellTip(row, columnKind);
  if (tip.empty()) {
    tips->RemoveToolTip(&grid->GetView());
  } else {
    tips->SetToolTip(SXStringView(tip), &grid->GetView());
  }
}
