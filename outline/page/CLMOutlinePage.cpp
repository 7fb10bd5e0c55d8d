/*
 * Mirrors a page's topics as rows of the outline and carries edits and expansion back to the
 * model. Kernel events only set dirty_, and the end of their dispatch runs Rebuild, which either
 * updates the rows in place or creates them anew. Changes that start in the outline set applying_,
 * so their rebuild waits until the kernel change has ended. Rows, nodes and edit data are found by
 * topic pointer. The outline has to be detached before it is destroyed.
 */
#include "outline/page/CLMOutlinePage.h"

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

// Ties a row to its topic for the editor and for the sync messages. The binding's data_ map owns
// it; the row is only given a plain pointer, so it has to outlive the row's use of it.
class CLMOutlineTopicBinding::TopicData : public CLMOutlineRowData {
 public:
  TopicData(CLMOutlineTopicBinding& binding, ILMBranchPos* topic)
      : binding_(binding), topic_(topic) {}
  SXString GetEditText() const override {
    ILMBranch* branch = topic_->GetBranch();
    ILPTask* task = branch ? branch->GetTask() : nullptr;
    // A topic without a branch or a task is edited as an empty text.
    return task ? task->GetName() : SXString();
  }
  void ApplyEditText(const SXString& text) override { binding_.ApplyText(topic_, text); }
  ILMBranchPos* GetTopic() const { return topic_; }

 private:
  CLMOutlineTopicBinding& binding_;
  ILMBranchPos* topic_;
};

namespace {
CLMBranchManager* Branches(CSXKernel& kernel) {
  CSXObjectManager* om = kernel.GetObjectManager();
  return om ? GetManagerAs<CLMBranchManager>(*om, ll_LMBranchManager) : nullptr;
}

SXString TopicText(ILMBranchPos* topic) {
  ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  return task ? task->GetName() : SXString();
}
}  // namespace

CLMOutlineTopicBinding::CLMOutlineTopicBinding(CSXKernel& kernel, ILPProject* page)
    : kernel_(kernel), page_(page) {
  if (auto* events = kernel_.GetEventManager()) events->AttachListener(this);
  // Undo and redo put snapshots back without events: the outline follows their notices.
  undo_ = kernel_.GetStateUndoManager();
  if (undo_) undo_->AddListener(this);
}

CLMOutlineTopicBinding::~CLMOutlineTopicBinding() {
  // The document may have gone first; its undo manager then let go of this binding itself.
  if (undo_ && GetBroadcasters().count(undo_) != 0) undo_->RemoveListener(this);
  // Detach calls into the grid, so an outline that is still attached has to be alive here.
  Detach();
  DetachFromAll();
}

void CLMOutlineTopicBinding::Attach(CLMGridControl& grid) {
  // Attaching again first drops the old grid's listener and editor. The new editor must exist
  // before SetUpColumns, which gives it to the topic column.
  Detach();
  grid_ = &grid;
  editor_ = std::make_unique<CLMOutlineTextEditor>(grid);
  grid_->AddListener(this);
  SetUpColumns();
  Rebuild();
  grid_->RecalcRowLayout();
}

void CLMOutlineTopicBinding::Detach() {
  if (!grid_) return;
  // A running edit uses editor_, so it is cancelled before the editor is destroyed. The column's
  // plain pointer to the editor is cleared for the same reason.
  if (grid_->GetCurrentEditor()) grid_->CancelInplaceEdit();
  grid_->RemoveListener(this);
  if (CSXGridControlColumnHeader* topics = grid_->GetColumnHeader(CLMGridControl::kTopicColumn))
    topics->SetInplaceEditParam(nullptr);
  grid_ = nullptr;
  editor_.reset();
}

void CLMOutlineTopicBinding::SetUpColumns() {
  CLMGridControl& grid = *grid_;
  SXGridUpdateScope scope(grid);
  grid.Reset();
  grid.SetHeaderRowFixed(true);
  grid.SetIndentStep(16);
  grid.SetColumnDragging(false);
  grid.SetFocusTrackingOff(false);
  // Columns are added only when there are none, so a grid that still has its columns after Reset
  // gets no second set. The insertion positions must agree with CLMGridControl::Column, which the
  // rest of the code uses to address cells.
  if (grid.GetColumnCount() == 0) {
    grid.InsertColumn(0, 420.0, u"Topics");
    grid.InsertColumn(1, 120.0, u"Symbols");
    grid.InsertColumn(2, 30.0, u"");
    grid.InsertColumn(3, 30.0, u"");
    grid.InsertColumn(4, 30.0, u"");
    grid.InsertColumn(5, 30.0, u"Num");
  }
  if (CSXGridControlColumnHeader* topics = grid.GetColumnHeader(CLMGridControl::kTopicColumn)) {
    topics->SetContentKind(1);
    topics->SetResizable(true);
    topics->SetInplaceEditParam(editor_.get());
  }
  if (CSXGridControlColumnHeader* symbols = grid.GetColumnHeader(CLMGridControl::kSymbolColumn))
    symbols->SetResizable(true);
  grid.SetTreeColumn(CLMGridControl::kTopicColumn);
  grid.SetSelectionColor(0x0000FF00);
  grid.SetFocusFrameWidth(1.0);
  grid.SetNumbering(IsNumbering());
}

// Without an object manager or kernel properties the answer is false, the same as for an unset
// property.
bool CLMOutlineTopicBinding::IsNumbering() const {
  CSXObjectManager* om = kernel_.GetObjectManager();
  CSXKernelProperty* properties = om ? GetKernelProperties(*om) : nullptr;
  return properties && properties->GetBool(kLMPropAutoNumbering, false);
}

std::vector<ILMBranchPos*> CLMOutlineTopicBinding::PageTopics() const {
  std::vector<ILMBranchPos*> topics;
  CLMBranchManager* branches = Branches(kernel_);
  auto* project = dynamic_cast<CLPProject*>(page_);
  if (!branches || !project) return topics;
  // The central topic, then the floating topics of the page, each at the first level.
  if (ILMBranchPos* central = branches->GetRootBranchPos(page_)) topics.push_back(central);
  if (CLPTreeItem* root = project->GetTreeItemOf()) {
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
      ILMBranchPos* pos = branches->FindPos(root->GetChild(i));
      // The central topic may also turn up among the root's children and must not be listed twice.
      // With central topic C and children C, F and G the result is C, F, G.
      if (pos && (topics.empty() || pos != topics.front())) topics.push_back(pos);
    }
  }
  return topics;
}

void CLMOutlineTopicBinding::AddTopic(CSXGridControlNode* parent, ILMBranchPos* topic) {
  CSXGridControlNode* node = grid_->InsertChild(parent, -1);
  if (!node) return;
  // Data that Rebuild kept for this topic is used again; only a topic new to the outline gets a
  // new object.
  auto& data = data_[topic];
  if (!data) data = std::make_unique<TopicData>(*this, topic);
  nodes_[topic] = node;
  if (CSXGridControlRow* row = node->CSXGridControlRowContainer::GetRow()) {
    // The row returns this pointer as void*, and TopicOfRow casts it back to
    // CSXInplaceEditBaseData. The cast here must name that same base, or the pointer would come
    // back wrong.
    row->SetDataObject(static_cast<CSXInplaceEditBaseData*>(data.get()));
    if (CSXGridControlCell* cell = row->GetCell(CLMGridControl::kTopicColumn)) {
      cell->SetFlags(kGridCellReadOnly, false);
      cell->SetText(TopicText(topic));
    }
  }
  // Children are added below whether or not the topic is expanded, so a collapsed topic has its
  // rows ready when it opens.
  node->SetExpandedFlag(topic->AreSubBranchesVisible());
  for (int32_t i = 0; i < topic->GetChildCount(); ++i)
    if (ILMBranchPos* child = topic->GetChildBranchPos(i)) AddTopic(node, child);
}

void CLMOutlineTopicBinding::Rebuild() {
  // rebuilding_ stops a nested call while the grid is being changed. It also tells
  // HandleNotification that expansion messages come from the model and not from the user.
  if (!grid_ || rebuilding_) return;
  rebuilding_ = true;
  // Cleared before the model is read, so an event that arrives during the rebuild leaves the flag
  // set.
  dirty_ = false;
  grid_->SetNumbering(IsNumbering());
  // The shape of the tree: when it is unchanged, texts and expansion are brought up to date in
  // place and the selection stays.
  std::vector<std::pair<ILMBranchPos*, int32_t>> shape;
  std::vector<std::pair<ILMBranchPos*, int32_t>> stack;
  const std::vector<ILMBranchPos*> top = PageTopics();
  // Topics are pushed in reverse because the stack gives back the last one first. For C with
  // children A and B, followed by the floating topic F, the shape becomes (C,1), (A,2), (B,2),
  // (F,1).
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, 1);
  while (!stack.empty()) {
    auto [topic, depth] = stack.back();
    stack.pop_back();
    shape.emplace_back(topic, depth);
    for (int32_t i = topic->GetChildCount() - 1; i >= 0; --i)
      if (ILMBranchPos* child = topic->GetChildBranchPos(i)) stack.emplace_back(child, depth + 1);
  }
  {
    // The block closes this update scope before the undo history is cleared and the layout is
    // measured.
    SXGridUpdateScope scope(*grid_);
    // The depth is part of the comparison because order alone is not enough: A, B could be two
    // siblings or a parent and its child.
    if (shape == shape_) {
      for (const auto& [topic, depth] : shape) {
        (void)depth;
        CSXGridControlNode* node = nodes_[topic];
        CSXGridControlRow* row = node ? node->CSXGridControlRowContainer::GetRow() : nullptr;
        CSXGridControlCell* cell = row ? row->GetCell(CLMGridControl::kTopicColumn) : nullptr;
        const SXString text = TopicText(topic);
        // Unchanged texts are not set again, so a change to one topic touches one cell.
        if (cell && cell->GetStoredText() != text) cell->SetText(text);
        if (node && node->IsExpanded() != topic->AreSubBranchesVisible())
          grid_->SetExpanded(node, topic->AreSubBranchesVisible());
      }
    } else {
      grid_->ClearSelection();
      if (CSXGridControlRoot* root = grid_->GetRoot()) {
        while (root->GetChildCount() > 0) grid_->RemoveChild(root, root->GetChildCount() - 1);
        nodes_.clear();
        // Topics still on the page carry their data over. After the swap, keep holds the entries
        // of the topics that went, and they are destroyed only when the block ends, with the rows
        // that pointed at them already removed.
        std::map<ILMBranchPos*, std::unique_ptr<TopicData>> keep;
        for (const auto& [topic, depth] : shape) {
          (void)depth;
          auto it = data_.find(topic);
          if (it != data_.end()) keep.emplace(topic, std::move(it->second));
        }
        data_.swap(keep);
        for (ILMBranchPos* topic : top) AddTopic(root, topic);
      }
      shape_ = std::move(shape);
    }
  }
  // The outline's rows are a view of the model: its own undo history holds nothing to undo.
  if (CSXGridControlContext* c = grid_->GetGridContext())
    if (CSXStateUndoManager* undo = c->GetUndoManager()) undo->ClearHistory();
  rebuilding_ = false;
  grid_->RecalcRowLayout();
}

void CLMOutlineTopicBinding::Refresh() {
  // With the remembered shape gone, a page that has topics fails the comparison in Rebuild. Its
  // rows are then created anew and the selection is lost.
  shape_.clear();
  Rebuild();
}

ILMBranchPos* CLMOutlineTopicBinding::TopicOfRow(CSXGridControlRow* row) const {
  void* data = row ? row->GetDataObject() : nullptr;
  // The dynamic_cast gives null for a row whose data object is of another kind.
  auto* topic = dynamic_cast<TopicData*>(static_cast<CSXInplaceEditBaseData*>(data));
  return topic ? topic->GetTopic() : nullptr;
}

CSXGridControlNode* CLMOutlineTopicBinding::NodeOfTopic(ILMBranchPos* topic) const {
  auto it = nodes_.find(topic);
  return it == nodes_.end() ? nullptr : it->second;
}

std::vector<ILMBranchPos*> CLMOutlineTopicBinding::GetSelectedTopics() const {
  std::vector<ILMBranchPos*> topics;
  if (!grid_) return topics;
  std::vector<int32_t> rows;
  grid_->GetSelectedRows(rows);
  // Rows without a topic are left out, so the result can be shorter than the selection.
  for (int32_t r : rows)
    if (ILMBranchPos* topic = TopicOfRow(grid_->GetVisibleRow(r))) topics.push_back(topic);
  return topics;
}

void CLMOutlineTopicBinding::ApplyText(ILMBranchPos* topic, const SXString& text) {
  ILMBranch* branch = topic ? topic->GetBranch() : nullptr;
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  // An unchanged text opens no kernel change.
  if (!task || task->GetName() == text) return;
  // Holds back the rebuild in OnDispatchEnd while the change is open. If events marked the binding
  // dirty meanwhile, the rebuild follows once EndChange has returned.
  applying_ = true;
  kernel_.BeginChange();
  task->SetName(text);
  kernel_.EndChange();
  applying_ = false;
  if (dirty_) Rebuild();
}

void CLMOutlineTopicBinding::ApplyExpanded(ILMBranchPos* topic, bool expanded) {
  CLMBranchManager* branches = Branches(kernel_);
  auto* pos = dynamic_cast<CLMBranchPos*>(topic);
  // Also ends the echo between grid and model: an expansion that the model already has goes no
  // further.
  if (!branches || !pos || pos->AreSubBranchesVisible() == expanded) return;
  applying_ = true;
  kernel_.BeginChange();
  branches->SetSubBranchesVisible(pos, expanded);
  kernel_.EndChange();
  applying_ = false;
  if (dirty_) Rebuild();
}

bool CLMOutlineTopicBinding::HandleNotification(CSXBroadcaster* sender,
                                                CSXNotification* notification) {
  if (auto* step = dynamic_cast<CSXStateUndoNotification*>(notification)) {
    // The sender is checked because the grid's context has an undo manager too, and only steps of
    // the document's own manager concern the topics.
    if (sender == undo_ && (step->GetId() == CSXStateUndoNotification::kUndo ||
                            step->GetId() == CSXStateUndoNotification::kRedo))
      Rebuild();
    return false;
  }
  auto* sync = dynamic_cast<CLMGridSyncNotificationMessage*>(notification);
  if (!sync) return false;
  // The logged values are kept as plain numbers. Records they point at live only for the delivery,
  // so a reader of the log must not follow them later.
  syncLog_.push_back({sync->GetKind(), sync->GetValue(), sync->GetExtra()});
  switch (sync->GetKind()) {
    case kLMSyncSelection:
      if (onSelection_) onSelection_();
      break;
    case kLMSyncExpanded: {
      auto* data = static_cast<CSXInplaceEditBaseData*>(reinterpret_cast<void*>(sync->GetValue()));
      auto* topic = dynamic_cast<TopicData*>(data);
      // During a rebuild the grid is following the model, so its expansion messages must not be
      // written back.
      if (topic && !rebuilding_) ApplyExpanded(topic->GetTopic(), sync->GetExtra() != 0);
      break;
    }
    default:
      break;
  }
  return false;
}

int CLMOutlineTopicBinding::OnEvent(Event&) {
  // Only marks the outline as out of date. A batch of many events then costs one rebuild, in
  // OnDispatchEnd.
  dirty_ = true;
  return 0;
}

int CLMOutlineTopicBinding::OnDispatchEnd() {
  // While applying_ is set the flag stays up, and ApplyText or ApplyExpanded does the rebuild.
  if (dirty_ && !applying_) Rebuild();
  return 0;
}
