// Where the selected topics stand in the tree (indent, outdent, move to the previous or next
// place) and how the map is shown: folding down to a level, arrangement, topic ordering, sorting
// and automatic numbering.

#include <algorithm>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/styles/CSXDStyle.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

int32_t LevelOf(ILMBranchPos* topic) {
  ILPTreeItem* item = topic ? topic->GetTreeItem() : nullptr;
  return item ? item->GetLevel() : -1;
}

bool Contains(const std::vector<ILMBranchPos*>& list, ILMBranchPos* topic) {
  return std::find(list.begin(), list.end(), topic) != list.end();
}

// A topic that moves one level up: two levels below the top of its tree at least.
bool CanShiftLeft(ILMBranchPos* topic) {
  ILMBranchPos* parent = topic ? topic->GetParentBranchPos() : nullptr;
  return topic && !topic->IsCentralTopic() && LevelOf(topic) > 0 && parent &&
         !parent->IsCentralTopic() && LevelOf(parent) > 0;
}

// The topics of the page's tree among those given, in the order a walk of the tree meets them
// (each before its sub-topics, siblings in order), found from their places rather than by the
// walk: what costs the selection, not the map.
std::vector<ILMBranchPos*> InTreeOrder(const std::vector<ILMBranchPos*>& topics,
                                       const ILPTreeItem* root, CLMBranchManager& branches) {
  std::vector<std::pair<std::vector<int32_t>, ILMBranchPos*>> keyed;
  for (ILMBranchPos* t : topics) {
    ILPTreeItem* item = t ? t->GetTreeItem() : nullptr;
    // The walk meets the topic its tree item names.
    if (!item || branches.FindBranchPosByTreeItem(item) != t) continue;
    std::vector<int32_t> path;
    const ILPTreeItem* up = item;
    for (; up && up != root; up = up->GetParent()) path.push_back(up->GetIndex());
    if (!up) continue;
    std::reverse(path.begin(), path.end());
    keyed.emplace_back(std::move(path), t);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<ILMBranchPos*> out;
  for (const auto& [path, t] : keyed) {
    (void)path;
    if (!Contains(out, t)) out.push_back(t);
  }
  return out;
}

// The nearest sibling before (step -1) or after (step 1) the topic that is not selected, among
// its parent's sub-topics as they stand now; null when there is none.
ILMBranchPos* UnselectedSibling(ILMBranchPos* t, const std::vector<ILMBranchPos*>& selected,
                                CLMBranchManager& branches, int32_t step) {
  if (LevelOf(t) <= 0) return nullptr;
  ILPTreeItem* item = t->GetTreeItem();
  ILPTreeItem* parentItem = item ? item->GetParent() : nullptr;
  ILMBranchPos* parent = t->GetParentBranchPos();
  if (!parentItem) return nullptr;
  const int32_t count = parentItem->GetChildCount();
  for (int32_t i = item->GetIndex() + step; i >= 0 && i < count; i += step) {
    ILMBranchPos* u = branches.FindBranchPosByTreeItem(parentItem->GetChild(i));
    if (!u) continue;
    if (u->GetParentBranchPos() == parent && !Contains(selected, u)) return u;
  }
  return nullptr;
}

// The topic becomes the next sibling of its parent, and the topics that followed it under that
// parent become its own last sub-topics, in their order. Written out with single moves: the
// tree item's own outdent left the following siblings where they were once topics hang on the
// items.
void ShiftLeft(ILMBranchPos* topic) {
  auto* item = dynamic_cast<CLPTreeItem*>(topic->GetTreeItem());
  ILPTreeItem* parent = item ? item->GetParent() : nullptr;
  ILPTreeItem* grand = parent ? parent->GetParent() : nullptr;
  if (!grand) return;
  const int32_t index = item->GetIndex();
  std::vector<CLPTreeItem*> following;
  for (int32_t k = index + 1; k < parent->GetChildCount(); ++k)
    if (auto* sibling = dynamic_cast<CLPTreeItem*>(parent->GetChild(k)))
      following.push_back(sibling);
  item->ChangeParent(grand, parent->GetIndex() + 1);
  if (item->GetParent() != grand) return;
  for (CLPTreeItem* sibling : following) sibling->ChangeParent(item, -1);
}

// Whether some topic lies that many levels below: the walk stops at the first one found and
// never goes deeper than asked.
bool ReachesDepth(ILMBranchPos* topic, int32_t depth) {
  if (depth <= 0) return true;
  for (int32_t i = 0; i < topic->GetChildCount(); ++i)
    if (ILMBranchPos* child = topic->GetChildBranchPos(i))
      if (ReachesDepth(child, depth - 1)) return true;
  return false;
}

bool AnyFoldedBelow(ILMBranchPos* topic) {
  for (int32_t i = 0; i < topic->GetChildCount(); ++i) {
    ILMBranchPos* child = topic->GetChildBranchPos(i);
    if (!child) continue;
    if (child->GetChildCount() > 0 && !child->AreSubBranchesVisible()) return true;
    if (AnyFoldedBelow(child)) return true;
  }
  return false;
}

void ApplyLevel(ILMBranchPos* topic, bool expand, int32_t depth, bool foldBelow) {
  if (topic->AreSubBranchesVisible() != expand) topic->SetSubBranchesVisible(expand);
  if (depth == 0 && !foldBelow) return;
  for (int32_t i = 0; i < topic->GetChildCount(); ++i) {
    ILMBranchPos* child = topic->GetChildBranchPos(i);
    if (!child) continue;
    if (depth != 0) {
      ApplyLevel(child, expand, depth - 1, foldBelow);
    } else {
      ApplyLevel(child, false, 0, true);
    }
  }
}

// Arrangement codes by command: Radial, Left, Right, Top, Bottom.
constexpr int32_t kArrangeCodes[] = {0, 2, 1, 4, 3};
constexpr int32_t kArrangeFirstCommand = 32875;
constexpr int32_t kOrderingFirstCommand = 32899;

}  // namespace

// ---- indent, outdent and moves

bool CLMIdeoraViewController::CanIndentTopics() {
  return AnySelectedWithSibling(-1);
}

void CLMIdeoraViewController::IndentTopics() {
  CLMBranchManager* branches = GetBranchManager();
  std::vector<ILMBranchPos*> selected;
  auto* project = dynamic_cast<CLPProject*>(page_);
  CLPTreeItem* root = project ? project->GetTreeItemOf() : nullptr;
  if (!branches || !root || !CollectSelectedTopics(selected, nullptr)) return;
  const std::vector<ILMBranchPos*> ordered = InTreeOrder(selected, root, *branches);
  CLMCommandFrame frame(document_);
  {
    CLMKernelChange change(document_);
    for (ILMBranchPos* t : ordered) {
      // The tree is read as it is now: a topic moved before is no sibling of the later ones.
      ILMBranchPos* target = UnselectedSibling(t, selected, *branches, -1);
      ILMBranchPos* before = t->GetParentBranchPos();
      if (target) t->SetParent(target, -1);
      ILMBranchPos* after = t->GetParentBranchPos();
      branches->PlaceTopic(t, before, after);
    }
  }
  // Moved or not, each selected topic shows the looks of its level again.
  for (ILMBranchPos* t : selected) ApplyLevelStyle(t, kWholeSubtree);
}

bool CLMIdeoraViewController::CanOutdentSelection() {
  for (ILMBranchPos* t : SelectedTopLevelTopics())
    if (CanShiftLeft(t)) return true;
  return false;
}

void CLMIdeoraViewController::OutdentTopics() {
  CLMBranchManager* branches = GetBranchManager();
  std::vector<ILMBranchPos*> selected;
  if (!branches || !CollectSelectedTopics(selected, nullptr)) return;
  CLMCommandFrame frame(document_);
  std::vector<ILMBranchPos*> moved;
  {
    CLMKernelChange change(document_);
    for (ILMBranchPos* s : selected) {
      if (!CanShiftLeft(s)) continue;
      ILMBranchPos* before = s->GetParentBranchPos();
      ShiftLeft(s);
      branches->PlaceTopic(s, before, s->GetParentBranchPos());
      moved.push_back(s);
    }
  }
  for (ILMBranchPos* s : moved) ApplyLevelStyle(s, kWholeSubtree);
}

bool CLMIdeoraViewController::CanMoveTopicsToPrevious() {
  return AnySelectedWithSibling(-1);
}

bool CLMIdeoraViewController::CanMoveTopicsToNext() {
  return AnySelectedWithSibling(1);
}

// Whether a selected topic has an unselected sibling on that side: the state of a command costs
// what is selected, not the size of the map.
bool CLMIdeoraViewController::AnySelectedWithSibling(int32_t step) {
  CLMBranchManager* branches = GetBranchManager();
  std::vector<ILMBranchPos*> selected;
  if (!branches || !CollectSelectedTopics(selected, nullptr)) return false;
  auto* project = dynamic_cast<CLPProject*>(page_);
  CLPTreeItem* root = project ? project->GetTreeItemOf() : nullptr;
  for (ILMBranchPos* t : selected) {
    ILPTreeItem* item = t ? t->GetTreeItem() : nullptr;
    ILPTreeItem* parent = item ? item->GetParent() : nullptr;
    // Only the topics of this page's tree, below its central topic.
    if (!parent || !root || LevelOf(t) <= 0 || !item->IsDescendantOf(root)) continue;
    const int32_t count = parent->GetChildCount();
    for (int32_t i = item->GetIndex() + step; i >= 0 && i < count; i += step) {
      ILMBranchPos* u = branches->FindBranchPosByTreeItem(parent->GetChild(i));
      if (u && !Contains(selected, u)) return true;
    }
  }
  return false;
}

namespace {

// The two sibling topics trade places on the map, each with its sub-tree, and their places in
// the tree, so that the outline shows the new order.
void SwapPlaces(CLMBranchManager& branches, ILMBranchPos* a, ILMBranchPos* b) {
  auto* pa = dynamic_cast<CLMBranchPos*>(a);
  auto* pb = dynamic_cast<CLMBranchPos*>(b);
  auto* itemA = dynamic_cast<CLPTreeItem*>(a->GetTreeItem());
  auto* itemB = dynamic_cast<CLPTreeItem*>(b->GetTreeItem());
  if (!pa || !pb || !itemA || !itemB || itemA->GetParent() != itemB->GetParent()) return;
  const SLMPoint at = pa->GetPosition();
  const SLMPoint bt = pb->GetPosition();
  branches.MoveSubtreeTo(pa, bt.x, bt.y, true);
  branches.MoveSubtreeTo(pb, at.x, at.y, true);
  CLPTreeItem* first = itemA->GetIndex() < itemB->GetIndex() ? itemA : itemB;
  CLPTreeItem* second = first == itemA ? itemB : itemA;
  const int32_t i = first->GetIndex();
  const int32_t j = second->GetIndex();
  ILPTreeItem* parent = first->GetParent();
  second->ChangeParent(parent, i);
  first->ChangeParent(parent, j);
}

}  // namespace

// Each topic's partner is found before the first move, among the siblings as they stood: a run
// of selected siblings then moves one step together, each trading places with the unselected
// sibling at its old place. A move keeps every topic's parent.
void CLMIdeoraViewController::MoveTopicsToPrevious() {
  MoveTopicsAmongSiblings(-1);
}

void CLMIdeoraViewController::MoveTopicsToNext() {
  MoveTopicsAmongSiblings(1);
}

void CLMIdeoraViewController::MoveTopicsAmongSiblings(int32_t step) {
  CLMBranchManager* branches = GetBranchManager();
  std::vector<ILMBranchPos*> selected;
  auto* project = dynamic_cast<CLPProject*>(page_);
  CLPTreeItem* root = project ? project->GetTreeItemOf() : nullptr;
  if (!branches || !root || !CollectSelectedTopics(selected, nullptr)) return;
  std::vector<std::pair<ILMBranchPos*, ILMBranchPos*>> swaps;
  for (ILMBranchPos* t : InTreeOrder(selected, root, *branches))
    if (ILMBranchPos* u = UnselectedSibling(t, selected, *branches, step)) swaps.emplace_back(t, u);
  // Toward the end, the last topic first.
  if (step > 0) std::reverse(swaps.begin(), swaps.end());
  CLMKernelChange change(document_);
  for (const auto& [t, u] : swaps) SwapPlaces(*branches, t, u);
}

void CLMIdeoraViewController::MarkSubtreeChanged(ILMBranchPos* topic) {
  if (!topic) topic = GetCentralTopic();
  if (!topic) return;
  for (int32_t i = 0; i < topic->GetChildCount(); ++i)
    MarkSubtreeChanged(topic->GetChildBranchPos(i));
  if (FindTopicDrawing(topic)) MarkTopic(topic, kChanged);
}

// ---- levels

std::vector<ILMBranchPos*> CLMIdeoraViewController::LevelTargets() {
  if (SelectedDrawings().empty()) {
    ILMBranchPos* central = GetCentralTopic();
    return central ? std::vector<ILMBranchPos*>{central} : std::vector<ILMBranchPos*>{};
  }
  return SelectedTopLevelTopics();
}

void CLMIdeoraViewController::SetTopicLevels(bool expand, int32_t depth, bool foldBelow) {
  CLMCommandFrame frame(document_);
  const std::vector<ILMBranchPos*> targets = LevelTargets();
  CLMKernelChange change(document_);
  for (ILMBranchPos* t : targets) ApplyLevel(t, expand, depth, foldBelow);
}

bool CLMIdeoraViewController::CanCollapse() {
  for (ILMBranchPos* t : LevelTargets())
    if (t->GetChildCount() > 0 && t->AreSubBranchesVisible()) return true;
  return false;
}

bool CLMIdeoraViewController::CanExpand() {
  for (ILMBranchPos* t : LevelTargets())
    if (t->GetChildCount() > 0 && !t->AreSubBranchesVisible()) return true;
  return false;
}

bool CLMIdeoraViewController::HasDepth(int32_t depth) {
  for (ILMBranchPos* t : LevelTargets())
    if (ReachesDepth(t, depth)) return true;
  return false;
}

bool CLMIdeoraViewController::HasHiddenSubtopics() {
  ILMBranchPos* topic = nullptr;
  if (SelectedDrawings().empty()) {
    topic = GetCentralTopic();
  } else {
    for (CSXDDrawing* d : SelectedDrawings())
      if ((topic = TopicOf(d))) break;
  }
  if (!topic) return false;
  return (topic->GetChildCount() > 0 && !topic->AreSubBranchesVisible()) || AnyFoldedBelow(topic);
}

// ---- arrangement, ordering, sorting

void CLMIdeoraViewController::ArrangeMap(int32_t commandId) {
  const int32_t index = commandId - kArrangeFirstCommand;
  CLMBranchManager* branches = GetBranchManager();
  ILMBranchPos* central = GetCentralTopic();
  if (index < 0 || index > 4 || !branches || !central || !central->GetBranch()) return;
  CLMCommandFrame frame(document_);
  {
    CLMKernelChange change(document_);
    branches->ArrangeMap(central, kArrangeCodes[index], central->GetBranch()->GetTopicOrdering());
  }
  // Branch lines that meet the topic in the middle follow the sides the topics moved to.
  ILMTopicDrawing* drawing = FindTopicDrawing(central);
  CSXDStyle* style = drawing ? drawing->AsDrawing()->GetStyle(false) : nullptr;
  if (style && style->ReadLong(kLMSubtopicAnchor) == 2) ApplyLevelStyle(central, kWholeSubtree);
}

bool CLMIdeoraViewController::IsArrangeChecked(int32_t commandId) {
  ILMBranchPos* central = GetCentralTopic();
  if (!central || !central->GetBranch()) return false;
  const int32_t code = central->GetBranch()->GetSide();
  const int32_t index = commandId - kArrangeFirstCommand;
  return index >= 0 && index <= 4 && kArrangeCodes[index] == code;
}

void CLMIdeoraViewController::SetTopicOrdering(int32_t commandId) {
  const int32_t code = commandId - kOrderingFirstCommand;
  CLMBranchManager* branches = GetBranchManager();
  ILMBranchPos* central = GetCentralTopic();
  if (code < 0 || code > 5 || !branches || !central || !central->GetBranch()) return;
  CLMCommandFrame frame(document_);
  {
    CLMKernelChange change(document_);
    branches->SortSubtree(central, code, 1, false);
  }
  {
    CLMKernelChange change(document_);
    central->GetBranch()->SetTopicOrdering(code);
    if (ILMBranchPos* root = central->GetParentBranchPos(); root && root->GetBranch())
      root->GetBranch()->SetTopicOrdering(code);
  }
  // Every topic is laid out again; the marks are applied by a change batch of their own.
  if (!drawKernel_) return;
  pendingTopics_.clear();
  allMarked_ = false;
  MarkSubtreeChanged(nullptr);
  ApplyPendingChanges();
}

bool CLMIdeoraViewController::IsTopicOrderingChecked(int32_t commandId) {
  ILMBranchPos* central = GetCentralTopic();
  return central && central->GetBranch() &&
         central->GetBranch()->GetTopicOrdering() == commandId - kOrderingFirstCommand;
}

void CLMIdeoraViewController::SortTopics(int32_t kind, int32_t depth, bool backwards) {
  CLMBranchManager* branches = GetBranchManager();
  ILMBranchPos* central = GetCentralTopic();
  if (kind < 6 || kind > 9 || !branches || !central || !central->GetBranch()) return;
  CLMCommandFrame frame(document_);
  CLMKernelChange change(document_);
  branches->SortSubtree(central, kind, depth, backwards);
  branches->ArrangeMap(central, central->GetBranch()->GetSide(),
                       central->GetBranch()->GetTopicOrdering());
}

// ---- numbering

void CLMIdeoraViewController::ToggleAutoNumeration() {
  CSXKernelProperty* properties = document_ ? document_->GetProperties() : nullptr;
  if (!properties) return;
  const bool next = !properties->GetBool(kPropAutoNumbering, false);
  CLMCommandFrame frame(document_);
  CLMKernelChange change(document_);
  properties->SetBool(kPropAutoNumbering, next);
}
