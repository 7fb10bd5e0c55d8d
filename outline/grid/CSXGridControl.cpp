#include "outline/grid/CSXGridControl.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include "outline/grid/CSXGridIdMarks.h"

#include "framework/io/CSXArch.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "outline/grid/CSXGridKernel.h"
#include "view/views/ISXViewService.h"

SX_IMPLEMENT_RTTI(CSXGridControl, CSXGridControlCustom)

CSXGridControl::CSXGridControl(CSXGridContextBase* context) : CSXGridControlCustom(context) {}

void CSXGridControl::Install() {
  CSXGridKernel::SetFrameworkGridControl(&CSXGridControl::classID, &CSXGridControl::Create);
}

// ---- tree changes

CSXGridControlNode* CSXGridControl::InsertChild(CSXGridControlNode* parent, int32_t index) {
  if (!parent) return nullptr;
  SXGridUpdateScope scope(*this);
  auto* node = SXGridCreate<CSXGridControlNode>(GetStore());
  auto* row = SXGridCreate<CSXGridControlRow>(GetStore());
  if (!node || !row) return nullptr;
  node->SetRow(row);
  node->SetParent(parent);
  if (auto* f = parent->WriteNode()) {
    CSXGridRef<CSXGridControlNode> ref(node);
    if (index >= 0 && index < static_cast<int32_t>(f->children.size()))
      f->children.insert(f->children.begin() + index, ref);
    else
      f->children.push_back(ref);
  }
  // A few rows are put in place by the layout; many are collected again with the rest.
  if (inserted_.size() < kMaxInsertedRows)
    inserted_.emplace_back(node, node->CSXGridObjectBase::WatchAlive());
  else
    rowsDirty_ = true;
  if (CSXGridControlContext* c = GetGridContext())
    c->SetLayoutFlag(CSXGridControlContext::kRowsLayout);
  return node;
}

void CSXGridControl::RemoveChild(CSXGridControlNode* parent, int32_t index) {
  if (!parent || index < 0 || index >= parent->GetChildCount()) return;
  SXGridUpdateScope scope(*this);
  CSXGridControlNode* child = parent->GetChild(index);
  NoteRemovedRows(child);
  if (child && !child->IsDeleted()) child->MarkDeleted();
  if (auto* f = parent->WriteNode()) f->children.erase(f->children.begin() + index);
  if (CSXGridControlContext* c = GetGridContext()) {
    c->SetLayoutFlag(CSXGridControlContext::kExtent);
    c->SetLayoutFlag(CSXGridControlContext::kRowsLayout);
  }
}

void CSXGridControl::MoveNode(CSXGridControlNode* node, CSXGridControlNode* newParent,
                              int32_t index) {
  if (!node || !newParent) return;
  CSXGridControlNode* parent = node->GetParent();
  // A node without a parent (the root) or a place inside its own subtree has nowhere to go.
  if (!parent || newParent == node || newParent->IsDescendantOf(node)) return;
  const int32_t current = node->GetIndexInParent();
  if (newParent == parent && index == current) return;
  if (index > newParent->GetChildCount()) return;
  SXGridUpdateScope scope(*this);
  if (newParent == parent && current < index) --index;
  if (auto* f = parent->WriteNode()) {
    for (auto it = f->children.begin(); it != f->children.end(); ++it) {
      if (it->Get() == node) {
        f->children.erase(it);
        break;
      }
    }
  }
  if (auto* f = newParent->WriteNode()) {
    CSXGridRef<CSXGridControlNode> ref(node);
    if (index < 0 || index > static_cast<int32_t>(f->children.size()))
      f->children.push_back(ref);
    else
      f->children.insert(f->children.begin() + index, ref);
  }
  node->SetParent(newParent);
  NoteMovedRows(parent, newParent);
  if (CSXGridControlContext* c = GetGridContext())
    c->SetLayoutFlag(CSXGridControlContext::kRowsLayout);
}

void CSXGridControl::MoveNodes(const std::vector<CSXGridControlNode*>& given,
                               CSXGridControlNode* newParent, int32_t index) {
  if (!newParent || index < 0) return;
  std::vector<CSXGridControlNode*> nodes;
  for (CSXGridControlNode* node : given) {
    if (!node || !node->GetParent() || std::find(nodes.begin(), nodes.end(), node) != nodes.end())
      continue;
    if (newParent == node || newParent->IsDescendantOf(node)) return;
    bool carried = false;
    for (CSXGridControlNode* other : given)
      if (other && other != node && node->IsDescendantOf(other)) carried = true;
    if (!carried) nodes.push_back(node);
  }
  if (nodes.empty()) return;
  index = std::min(index, newParent->GetChildCount());
  int32_t before = 0;
  for (CSXGridControlNode* node : nodes)
    if (node->GetParent() == newParent && node->GetIndexInParent() < index) ++before;
  SXGridUpdateScope scope(*this);
  for (CSXGridControlNode* node : nodes) {
    CSXGridControlNode* parent = node->GetParent();
    NoteMovedRows(parent, newParent);
    if (auto* f = parent->WriteNode()) {
      for (auto it = f->children.begin(); it != f->children.end(); ++it) {
        if (it->Get() == node) {
          f->children.erase(it);
          break;
        }
      }
    }
  }
  int32_t at = index - before;
  for (CSXGridControlNode* node : nodes) {
    if (auto* f = newParent->WriteNode()) {
      at = std::min<int32_t>(at, static_cast<int32_t>(f->children.size()));
      f->children.insert(f->children.begin() + at, CSXGridRef<CSXGridControlNode>(node));
    }
    node->SetParent(newParent);
    ++at;
  }
  if (CSXGridControlContext* c = GetGridContext())
    c->SetLayoutFlag(CSXGridControlContext::kRowsLayout);
}

void CSXGridControl::PlaceChildrenFirst(CSXGridControlNode* parent,
                                        const std::vector<CSXGridControlNode*>& nodes) {
  if (!parent) return;
  SXGridUpdateScope scope(*this);
  std::vector<CSXGridControlNode*> order;
  order.reserve(nodes.size());
  std::unordered_set<const CSXGridControlNode*> placed;
  placed.reserve(nodes.size());
  bool inPlace = true;
  for (CSXGridControlNode* node : nodes) {
    if (!node || node == parent || placed.count(node)) continue;
    if (node->GetParent() != parent) {
      MoveNode(node, parent, parent->GetChildCount());
      if (node->GetParent() != parent) continue;
    }
    if (inPlace && parent->GetChild(static_cast<int32_t>(order.size())) != node) inPlace = false;
    placed.insert(node);
    order.push_back(node);
  }
  if (inPlace) return;
  auto* f = parent->WriteNode();
  if (!f) return;
  SXGridRefList<CSXGridControlNode> children;
  for (CSXGridControlNode* node : order) children.push_back(CSXGridRef<CSXGridControlNode>(node));
  for (const auto& ref : f->children)
    if (!placed.count(ref.Get())) children.push_back(ref);
  f->children = std::move(children);
  // The rows change places only inside the parent's subtree: laid out again there alone.
  NoteMovedRows(parent, parent);
  if (CSXGridControlContext* c = GetGridContext())
    c->SetLayoutFlag(CSXGridControlContext::kRowsLayout);
}

// ---- expansion and visibility

void CSXGridControl::SetSubtreeVisible(CSXGridControlNode* node, bool visible, bool redraw) {
  if (!node) return;
  // Iterative, so that a deep tree does not exhaust the stack.
  std::vector<std::pair<CSXGridControlNode*, bool>> stack{{node, visible}};
  const bool tree = IsTreeModeActive();
  while (!stack.empty()) {
    auto [n, v] = stack.back();
    stack.pop_back();
    if (CSXGridControlRow* row = n->CSXGridControlRowContainer::GetRow()) row->SetVisible(v);
    const bool childVisible = v && (n->IsExpanded() || !tree);
    n->ForEachChildFromLast([&](CSXGridControlNode* child) {
      if (child) stack.emplace_back(child, childVisible);
      return true;
    });
  }
  if (redraw) {
    RecalcLayout(true);
    UpdateExtent(true);
    Redraw();
  }
}

void CSXGridControl::SetExpanded(CSXGridControlNode* node, bool expanded) {
  if (!node) return;
  CSXGridControlRow* own = node->CSXGridControlRowContainer::GetRow();
  const bool value = expanded && (!own || own->IsVisible() || node == GetRoot());
  node->SetExpandedFlag(expanded);
  // The layout follows once for the whole subtree rather than once per child.
  for (int32_t i = 0; i < node->GetChildCount(); ++i)
    SetSubtreeVisible(node->GetChild(i), value, false);
  RecalcLayout(true);
  UpdateExtent(true);
  Notify(kGridNodeExpanded, own ? own->GetRowNumber() : 0, expanded ? 1 : 0);
  Redraw();
}

bool CSXGridControl::IsTreeModeActive() {
  if (!treeMode_) return false;
  if (comparator_ && comparator_->IsFilterActive()) return false;
  if (GetSortState() != 2 && comparator_ && comparator_->IsColumnSortable(GetSortColumn()))
    return false;
  return true;
}

// ---- layout

void CSXGridControl::CollectRows(CSXGridControlNode* node) {
  if (!node) return;
  if (node == GetRoot()) {
    CSXGridControlRow* header = CSXGridControlRowContainer::GetRow();
    allRows_.push_back(header);
    if (header) header->SetRowNumber(0);
  }
  std::vector<CSXGridControlNode*> stack;
  const auto push = [&stack](CSXGridControlNode* child) {
    stack.push_back(child);
    return true;
  };
  node->ForEachChildFromLast(push);
  while (!stack.empty()) {
    CSXGridControlNode* n = stack.back();
    stack.pop_back();
    if (!n) continue;
    if (CSXGridControlRow* row = n->CSXGridControlRowContainer::GetRow()) {
      row->SetRowNumber(static_cast<int32_t>(allRows_.size()));
      allRows_.push_back(row);
    }
    n->ForEachChildFromLast(push);
  }
}

void CSXGridControl::AddVisibleRow(CSXGridControlRow* row, double& top) {
  if (!row) return;
  if (!visibleRows_.empty() && top < visibleRows_.back().top) topsRising_ = false;
  const double height = row->GetHeight();
  visibleRows_.push_back(MakeVisibleEntry(row, top, height));
  row->SetVisibleIndex(static_cast<int32_t>(visibleRows_.size()) - 1);
  top += height;
}

void CSXGridControl::AddVisibleRows(CSXGridControlNode* node, double& top,
                                    std::vector<std::pair<CSXGridControlRow*, int32_t>>* list) {
  if (!node) return;
  if (!node->IsExpanded() && !list) return;
  std::vector<CSXGridControlNode*> stack;
  const auto push = [&stack](CSXGridControlNode* child) {
    stack.push_back(child);
    return true;
  };
  node->ForEachChildFromLast(push);
  while (!stack.empty()) {
    CSXGridControlNode* child = stack.back();
    stack.pop_back();
    if (!child) continue;
    CSXGridControlRow* row = child->CSXGridControlRowContainer::GetRow();
    // Rows of height 0 are never laid out.
    if (row && row->GetHeight() != 0.0) {
      if (list)
        list->emplace_back(row, row->GetID());
      else
        AddVisibleRow(row, top);
    }
    if (!child->IsExpanded() && !list) continue;
    child->ForEachChildFromLast(push);
  }
}

bool CSXGridControl::PlaceInsertedRow(CSXGridControlNode* node) {
  CSXGridControlRow* row = node->CSXGridControlRowContainer::GetRow();
  CSXGridControlNode* parent = node->GetParent();
  CSXGridControlRoot* root = GetRoot();
  if (!row || row->IsDeleted() || !parent || node->GetChildCount() > 0 || allRows_.empty())
    return false;
  const auto laidOut = [&](CSXGridControlRow* r) {
    const int32_t n = r ? r->GetRowNumber() : -1;
    return n >= 0 && static_cast<size_t>(n) < allRows_.size() &&
           allRows_[static_cast<size_t>(n)] == r;
  };
  if (laidOut(row)) return false;
  // Shown when every node above it is open (the root's children only when it is).
  bool shown = true;
  int32_t hops = 0;
  for (CSXGridControlNode* up = parent; up != root; up = up->GetParent()) {
    if (!up || ++hops > 4096 || !laidOut(up->CSXGridControlRowContainer::GetRow())) return false;
    shown = shown && up->IsExpanded();
  }
  shown = shown && root->IsExpanded();
  // The row goes right after the last row of the sibling before it, or after its parent's.
  const int32_t index = node->GetIndexInParent();
  if (index < 0) return false;
  CSXGridControlNode* before = index > 0 ? parent->GetChild(index - 1) : parent;
  for (int32_t n = 0; before && before != parent && before->GetChildCount() > 0 && n < 4096; ++n)
    before = before->GetChild(before->GetChildCount() - 1);
  size_t at = 1;
  if (before != root) {
    CSXGridControlRow* previous = before ? before->CSXGridControlRowContainer::GetRow() : nullptr;
    if (!laidOut(previous)) return false;
    at = static_cast<size_t>(previous->GetRowNumber()) + 1;
  }
  // Rows of height 0 are never laid out.
  const double height = row->GetHeight();
  const bool open = shown;
  shown = open && height != 0.0;
  // Laid out after the nearest shown row above it.
  size_t slot = 0;
  double top = 0.0;
  if (shown) {
    size_t previous = at;
    while (previous-- > 0) {
      CSXGridControlRow* r = allRows_[previous];
      if (r && r->GetVisibleIndex() >= 0) break;
    }
    CSXGridControlRow* above = previous < allRows_.size() ? allRows_[previous] : nullptr;
    const int32_t visible = above ? above->GetVisibleIndex() : -1;
    if (visible < 0 || static_cast<size_t>(visible) >= visibleRows_.size() ||
        visibleRows_[static_cast<size_t>(visible)].rowId != above->GetID())
      return false;
    const VisibleEntry& up = visibleRows_[static_cast<size_t>(visible)];
    top = up.top + HeightOf(up);
    slot = static_cast<size_t>(visible) + 1;
  }
  if (allRows_.size() == allRows_.capacity()) ++rowListGrowths_;
  allRows_.insert(allRows_.begin() + static_cast<std::ptrdiff_t>(at), row);
  row->SetRowNumber(static_cast<int32_t>(at));
  row->SetVisible(open);
  row->SetVisibleIndex(shown ? static_cast<int32_t>(slot) : -1);
  // The rows below move down one place, the shown ones one place in the layout as well (the
  // layout keeps the order of the rows). The rows lie all over the heap: each is fetched some
  // steps ahead.
  constexpr size_t kAhead = 8;
  const size_t count = allRows_.size();
  for (size_t i = at + 1; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(allRows_[i + kAhead], 1);
    CSXGridControlRow* r = allRows_[i];
    if (!r) continue;
    r->SetRowNumber(static_cast<int32_t>(i));
    if (shown && r->GetVisibleIndex() >= 0) r->SetVisibleIndex(r->GetVisibleIndex() + 1);
  }
  if (!shown) return true;
  if (slot < visibleRows_.size() && visibleRows_[slot].top < top) topsRising_ = false;
  if (visibleRows_.size() == visibleRows_.capacity()) ++rowListGrowths_;
  visibleRows_.insert(visibleRows_.begin() + static_cast<std::ptrdiff_t>(slot),
                      MakeVisibleEntry(row, top, height));
  // Each top is the one above plus its height, added as a whole layout adds them: moving the
  // rows below by the height alone would round otherwise.
  for (size_t i = slot + 1; i < visibleRows_.size(); ++i)
    visibleRows_[i].top = visibleRows_[i - 1].top + HeightOf(visibleRows_[i - 1]);
  return true;
}

void CSXGridControl::NoteRemovedRows(CSXGridControlNode* node) {
  if (rowsDirty_) return;
  if (!node || node->IsDeleted() || removed_.size() >= kMaxInsertedRows) {
    rowsDirty_ = true;
    return;
  }
  // The subtree's rows in the order a layout lists them: the first is the node's, the last
  // the one met last.
  SRemovedRows rows;
  std::vector<CSXGridControlNode*> stack{node};
  while (!stack.empty()) {
    CSXGridControlNode* n = stack.back();
    stack.pop_back();
    if (CSXGridControlRow* row = n->CSXGridControlRowContainer::GetRow()) {
      if (!rows.first) rows.first = row;
      rows.last = row;
      ++rows.count;
    }
    n->ForEachChildFromLast([&stack](CSXGridControlNode* child) {
      if (child) stack.push_back(child);
      return true;
    });
  }
  if (rows.count == 0) return;
  rows.node = node;
  rows.nodeAlive = node->CSXGridObjectBase::WatchAlive();
  rows.firstAlive = rows.first->CSXGridObjectBase::WatchAlive();
  rows.lastAlive = rows.last->CSXGridObjectBase::WatchAlive();
  removed_.push_back(rows);
}

bool CSXGridControl::TakeOutRows(const SRemovedRows& rows) {
  // A batch that was cancelled brought the node back: its rows stay.
  if (!rows.nodeAlive.IsAlive() || !rows.node->IsDeleted() || !rows.firstAlive.IsAlive() ||
      !rows.lastAlive.IsAlive())
    return false;
  const auto laidOut = [&](CSXGridControlRow* r) {
    const int32_t n = r ? r->GetRowNumber() : -1;
    return n >= 0 && static_cast<size_t>(n) < allRows_.size() &&
           allRows_[static_cast<size_t>(n)] == r;
  };
  // The header row (number 0) is no node's.
  if (!laidOut(rows.first) || !laidOut(rows.last) || rows.first->GetRowNumber() == 0) return false;
  const auto from = static_cast<size_t>(rows.first->GetRowNumber());
  const size_t to = static_cast<size_t>(rows.last->GetRowNumber()) + 1;
  if (to <= from || to - from != rows.count) return false;
  size_t shownFrom = 0;
  size_t shown = 0;
  if (!FindShownSpan(from, to, shownFrom, shown)) return false;
  allRows_.erase(allRows_.begin() + static_cast<std::ptrdiff_t>(from),
                 allRows_.begin() + static_cast<std::ptrdiff_t>(to));
  // The rows below move up, as PlaceInsertedRow moves them down.
  constexpr size_t kAhead = 8;
  const size_t count = allRows_.size();
  const auto fewer = static_cast<int32_t>(shown);
  for (size_t i = from; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(allRows_[i + kAhead], 1);
    CSXGridControlRow* r = allRows_[i];
    if (!r) continue;
    r->SetRowNumber(static_cast<int32_t>(i));
    if (fewer > 0 && r->GetVisibleIndex() >= 0) r->SetVisibleIndex(r->GetVisibleIndex() - fewer);
  }
  if (shown == 0) return true;
  visibleRows_.erase(visibleRows_.begin() + static_cast<std::ptrdiff_t>(shownFrom),
                     visibleRows_.begin() + static_cast<std::ptrdiff_t>(shownFrom + shown));
  for (size_t i = shownFrom; i < visibleRows_.size(); ++i)
    visibleRows_[i].top = visibleRows_[i - 1].top + HeightOf(visibleRows_[i - 1]);
  return true;
}

namespace {

constexpr size_t kMaxHops = size_t{1} << 20;

// How many parent links lead from the node to the root; -1 when it hangs outside the root's tree.
int64_t DepthBelow(const CSXGridControlNode* node, const CSXGridControlNode* root) {
  int64_t depth = 0;
  for (const CSXGridControlNode* n = node; n; n = n->GetParent(), ++depth) {
    if (n == root) return depth;
    if (static_cast<size_t>(depth) > kMaxHops) return -1;
  }
  return -1;
}

// The lowest node at or above both, inside the root's tree; null when either is outside it.
CSXGridControlNode* CommonAncestor(CSXGridControlNode* a, CSXGridControlNode* b,
                                   const CSXGridControlNode* root) {
  int64_t da = DepthBelow(a, root);
  int64_t db = DepthBelow(b, root);
  if (da < 0 || db < 0) return nullptr;
  for (; da > db; --da) a = a->GetParent();
  for (; db > da; --db) b = b->GetParent();
  while (a != b) {
    a = a->GetParent();
    b = b->GetParent();
  }
  return a;
}

}  // namespace

namespace {

// Each top from `from` on is the one above plus its height, added as a whole layout adds them.
// Past the rows laid anew (up to `end`), the first top that comes out as it stood leaves every
// one below it as it stood too (the same rows follow, with the same heights), and rising if
// they rose.
template <class Entries, class Height>
void RelayTops(Entries& rows, bool& rising, size_t from, size_t end, const Height& heightOf) {
  const bool rose = rising;
  rising = true;
  for (size_t i = rose ? from : 0; i < rows.size(); ++i) {
    bool kept = false;
    if (i >= from) {
      const double top = i == 0 ? 0.0 : rows[i - 1].top + heightOf(rows[i - 1]);
      kept = rose && i >= end && rows[i].top == top;
      rows[i].top = top;
    }
    if (i > 0 && rows[i].top < rows[i - 1].top) rising = false;
    if (kept) break;
  }
}

}  // namespace

void CSXGridControl::NoteMovedRows(CSXGridControlNode* from, CSXGridControlNode* to) {
  if (rowsDirty_) return;
  if (!from || !to || moved_.size() >= kMaxInsertedRows) {
    rowsDirty_ = true;
    return;
  }
  moved_.push_back(
      {from, to, from->CSXGridObjectBase::WatchAlive(), to->CSXGridObjectBase::WatchAlive()});
}

bool CSXGridControl::LayOutMoved() {
  std::vector<SMovedRows> moved;
  moved.swap(moved_);
  const bool sorting =
      GetSortState() != 2 && comparator_ && comparator_->IsColumnSortable(GetSortColumn());
  CSXGridControlRoot* root = GetRoot();
  if (!root || !treeMode_ || (comparator_ && comparator_->IsFilterActive()) || sorting)
    return false;
  // Rows only move inside the subtree of the lowest node above every parent left or joined:
  // the rows outside it keep their places.
  CSXGridControlNode* top = nullptr;
  for (const SMovedRows& m : moved) {
    if (!m.fromAlive.IsAlive() || !m.toAlive.IsAlive() || m.from->IsDeleted() || m.to->IsDeleted())
      return false;
    for (CSXGridControlNode* n : {m.from, m.to}) {
      top = top ? CommonAncestor(top, n, root) : n;
      if (!top || DepthBelow(top, root) < 0) return false;
    }
  }
  // Under the root itself every row may have moved: the whole layout is as fast.
  if (!top || top == root) return false;
  const bool reordered = std::all_of(moved.begin(), moved.end(), [top](const SMovedRows& m) {
    return m.from == top && m.to == top;
  });
  // Only the order of the node's children changed: each child's rows still lie together, and
  // only the children between the first and the last out of place change rows.
  const auto reorder = [&]() -> bool {
    const auto laidOut = [&](const CSXGridControlRow* r) {
      const int32_t n = r ? r->GetRowNumber() : -1;
      return n >= 0 && static_cast<size_t>(n) < allRows_.size() &&
             allRows_[static_cast<size_t>(n)] == r && !r->IsDeleted();
    };
    const CSXGridControlRow* own = top->CSXGridControlRowContainer::GetRow();
    if (!laidOut(own) || own->GetRowNumber() == 0) return false;
    const size_t first = static_cast<size_t>(own->GetRowNumber()) + 1;
    // The subtree's rows end where the row of the next node after it in the tree begins.
    size_t end = allRows_.size();
    for (CSXGridControlNode* n = top; n != root; n = n->GetParent()) {
      CSXGridControlNode* parent = n->GetParent();
      if (!parent) return false;
      const int32_t at = n->GetIndexInParent();
      if (at < 0) return false;
      if (at + 1 < parent->GetChildCount()) {
        const CSXGridControlNode* next = parent->GetChild(at + 1);
        const CSXGridControlRow* r = next ? next->CSXGridControlRowContainer::GetRow() : nullptr;
        if (!laidOut(r)) return false;
        end = static_cast<size_t>(r->GetRowNumber());
        break;
      }
    }
    // Each child's rows as they lie now: from its own row to the next child's, in row order.
    struct SBlock {
      size_t from;
      size_t count;
    };
    const auto children = static_cast<size_t>(top->GetChildCount());
    std::vector<std::pair<size_t, size_t>> starts;  // row, child
    starts.reserve(children);
    for (size_t k = 0; k < children; ++k) {
      const CSXGridControlNode* child = top->GetChild(static_cast<int32_t>(k));
      const CSXGridControlRow* r = child ? child->CSXGridControlRowContainer::GetRow() : nullptr;
      if (!laidOut(r)) return false;
      const auto at = static_cast<size_t>(r->GetRowNumber());
      if (at < first || at >= end) return false;
      starts.emplace_back(at, k);
    }
    if (children == 0) return end == first;
    std::sort(starts.begin(), starts.end());
    if (starts.front().first != first) return false;
    std::vector<SBlock> blocks(children);
    for (size_t j = 0; j < children; ++j) {
      const size_t next = j + 1 < children ? starts[j + 1].first : end;
      if (next <= starts[j].first) return false;
      blocks[starts[j].second] = {starts[j].first, next - starts[j].first};
    }
    // The children out of place, in their order now, and the rows they take together.
    size_t lo = children;
    size_t hi = 0;
    size_t from = first;
    size_t span = 0;
    for (size_t k = 0, at = first; k < children; at += blocks[k].count, ++k) {
      if (blocks[k].from == at) continue;
      if (lo == children) from = at;
      lo = std::min(lo, k);
      hi = k;
    }
    if (lo == children) return true;
    for (size_t k = lo; k <= hi; ++k) span += blocks[k].count;
    std::vector<CSXGridControlRow*> rows;
    rows.reserve(span);
    for (size_t k = lo; k <= hi; ++k) {
      const auto begin = allRows_.begin() + static_cast<std::ptrdiff_t>(blocks[k].from);
      rows.insert(rows.end(), begin, begin + static_cast<std::ptrdiff_t>(blocks[k].count));
    }
    size_t shownFrom = 0;
    size_t shown = 0;
    if (!FindShownSpan(from, from + span, shownFrom, shown)) return false;
    // Shown as a whole layout shows them: a row whose height or showing changed unheard sends
    // the rows back to the walk of the subtree.
    std::vector<VisibleEntry> entries;
    entries.reserve(shown);
    for (CSXGridControlRow* row : rows) {
      if (!row || row->IsDeleted()) return false;
      const double height = row->IsVisible() ? row->GetHeight() : 0.0;
      if ((height != 0.0) != (row->GetVisibleIndex() >= 0)) return false;
      if (height != 0.0) entries.push_back(MakeVisibleEntry(row, 0.0, height));
    }
    if (entries.size() != shown) return false;
    for (size_t i = 0; i < span; ++i) {
      allRows_[from + i] = rows[i];
      rows[i]->SetRowNumber(static_cast<int32_t>(from + i));
    }
    for (size_t j = 0, i = 0; i < span; ++i) {
      if (rows[i]->GetVisibleIndex() < 0) continue;
      rows[i]->SetVisibleIndex(static_cast<int32_t>(shownFrom + j));
      visibleRows_[shownFrom + j] = entries[j];
      ++j;
    }
    RelayTops(visibleRows_, topsRising_, shownFrom, shownFrom + shown,
              [this](const auto& e) { return HeightOf(e); });
    return true;
  };
  if (reordered && reorder()) return true;
  return RelayRowsBelow(top);
}

bool CSXGridControl::RelayRowsBelow(CSXGridControlNode* top) {
  CSXGridControlRoot* root = GetRoot();
  const auto laidOut = [&](CSXGridControlRow* r) {
    const int32_t n = r ? r->GetRowNumber() : -1;
    return n >= 0 && static_cast<size_t>(n) < allRows_.size() &&
           allRows_[static_cast<size_t>(n)] == r;
  };
  CSXGridControlRow* own = top->CSXGridControlRowContainer::GetRow();
  // The header row (number 0) is no node's.
  if (!laidOut(own) || own->GetRowNumber() == 0) return false;
  // Shown, as a whole layout shows rows, when every node above is open.
  bool open = true;
  for (CSXGridControlNode* up = top->GetParent(); up; up = up->GetParent()) {
    open = open && up->IsExpanded();
    if (up == root) break;
  }
  // The subtree's rows in layout order, each with whether the nodes above it are open.
  std::vector<std::pair<CSXGridControlRow*, bool>> rows;
  std::vector<std::pair<CSXGridControlNode*, bool>> stack{{top, open}};
  while (!stack.empty()) {
    auto [n, v] = stack.back();
    stack.pop_back();
    if (CSXGridControlRow* row = n->CSXGridControlRowContainer::GetRow()) rows.emplace_back(row, v);
    const bool below = v && n->IsExpanded();
    n->ForEachChildFromLast([&stack, below](CSXGridControlNode* child) {
      if (child) stack.emplace_back(child, below);
      return true;
    });
  }
  // The same rows lie in the subtree's place now: each laid out inside it, each once.
  const auto from = static_cast<size_t>(own->GetRowNumber());
  const size_t count = rows.size();
  if (from + count > allRows_.size()) return false;
  for (const auto& [row, v] : rows) {
    (void)v;
    if (!laidOut(row) || row->IsDeleted()) return false;
    const auto at = static_cast<size_t>(row->GetRowNumber());
    if (at < from || at >= from + count) return false;
  }
  // When none of them is shown, they go after the nearest shown row above them.
  size_t shownFrom = 0;
  size_t shown = 0;
  if (!FindShownSpan(from, from + count, shownFrom, shown)) return false;
  if (shown == 0) {
    size_t above = from;
    while (above-- > 0) {
      CSXGridControlRow* r = allRows_[above];
      if (r && r->GetVisibleIndex() >= 0) break;
    }
    if (above < from) {
      CSXGridControlRow* r = allRows_[above];
      const auto at = static_cast<size_t>(r->GetVisibleIndex());
      if (at >= visibleRows_.size() || visibleRows_[at].rowId != r->GetID()) return false;
      shownFrom = at + 1;
    }
  }
  std::vector<VisibleEntry> entries;
  for (size_t k = 0; k < count; ++k) {
    auto [row, v] = rows[k];
    allRows_[from + k] = row;
    row->SetRowNumber(static_cast<int32_t>(from + k));
    // As a whole layout does: no longer laid out before it is shown or hidden.
    row->SetVisibleIndex(-1);
    row->SetVisible(v);
    // Rows of height 0 are never laid out.
    const double height = v ? row->GetHeight() : 0.0;
    if (height == 0.0) continue;
    row->SetVisibleIndex(static_cast<int32_t>(shownFrom + entries.size()));
    entries.push_back(MakeVisibleEntry(row, 0.0, height));
  }
  // A row shown or hidden by its move shifts the shown rows below.
  if (entries.size() != shown) {
    const auto shift = static_cast<int32_t>(entries.size()) - static_cast<int32_t>(shown);
    for (size_t i = from + count; i < allRows_.size(); ++i) {
      CSXGridControlRow* r = allRows_[i];
      if (r && r->GetVisibleIndex() >= 0) r->SetVisibleIndex(r->GetVisibleIndex() + shift);
    }
    if (visibleRows_.size() - shown + entries.size() > visibleRows_.capacity()) ++rowListGrowths_;
  }
  const size_t common = std::min(shown, entries.size());
  std::copy(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(common),
            visibleRows_.begin() + static_cast<std::ptrdiff_t>(shownFrom));
  const auto rest = visibleRows_.begin() + static_cast<std::ptrdiff_t>(shownFrom + common);
  if (entries.size() > shown)
    visibleRows_.insert(rest, entries.begin() + static_cast<std::ptrdiff_t>(common), entries.end());
  else
    visibleRows_.erase(rest, rest + static_cast<std::ptrdiff_t>(shown - common));
  RelayTops(visibleRows_, topsRising_, shownFrom, shownFrom + entries.size(),
            [this](const auto& e) { return HeightOf(e); });
  return true;
}

bool CSXGridControl::LayOutRemoved() {
  std::vector<SRemovedRows> removed;
  removed.swap(removed_);
  const bool sorting =
      GetSortState() != 2 && comparator_ && comparator_->IsColumnSortable(GetSortColumn());
  if (!GetRoot() || !treeMode_ || (comparator_ && comparator_->IsFilterActive()) || sorting)
    return false;
  // In the order they were taken out: each reads the numbers the one before left.
  for (const SRemovedRows& rows : removed) {
    if (!TakeOutRows(rows)) return false;
  }
  return true;
}

bool CSXGridControl::FindShownSpan(size_t from, size_t to, size_t& shownFrom, size_t& shown) const {
  shownFrom = 0;
  shown = 0;
  for (size_t i = from; i < to; ++i) {
    const CSXGridControlRow* r = allRows_[i];
    if (!r) return false;
    const int32_t v = r->GetVisibleIndex();
    if (v < 0) continue;
    const auto at = static_cast<size_t>(v);
    if (at == 0 || at >= visibleRows_.size() || visibleRows_[at].rowId != r->GetID()) return false;
    if (shown == 0) {
      shownFrom = at;
    } else if (at != shownFrom + shown) {
      return false;
    }
    ++shown;
  }
  return true;
}

bool CSXGridControl::LayOutInserted() {
  std::vector<std::pair<CSXGridControlNode*, CSXAliveWatch>> inserted;
  inserted.swap(inserted_);
  const bool sorting =
      GetSortState() != 2 && comparator_ && comparator_->IsColumnSortable(GetSortColumn());
  if (!GetRoot() || !treeMode_ || (comparator_ && comparator_->IsFilterActive()) || sorting)
    return false;
  // The lists as they stand are kept while the rows are checked: a row that cannot be placed
  // sends the whole layout back to the walk of the tree.
  for (const auto& [node, watch] : inserted) {
    if (!watch.IsAlive() || node->IsDeleted() || !PlaceInsertedRow(node)) return false;
  }
  return true;
}

void CSXGridControl::RecalcLayout(bool force) {
  CSXGridControlContext* c = GetGridContext();
  if (!inserted_.empty() || !removed_.empty() || !moved_.empty()) {
    const bool inPlace =
        !rowsDirty_ && !force && !(c && c->GetLayoutFlag(CSXGridControlContext::kRowHeights));
    // Moves are followed in place only in a batch of moves alone.
    if (inPlace && (moved_.empty() ? LayOutRemoved() && LayOutInserted()
                                   : inserted_.empty() && removed_.empty() && LayOutMoved())) {
      if (c) c->SetLayoutFlag(CSXGridControlContext::kRowsLayout, false);
      UpdateExtent(true);
      Notify(kGridLaidOut, 0, 0);
      return;
    }
    inserted_.clear();
    removed_.clear();
    moved_.clear();
    rowsDirty_ = true;
  }
  if (rowsDirty_ || force) {
    allRows_.clear();
    CollectRows(GetRoot());
    // The list grew by doubling: a large outline's first layout (its open's) keeps what it
    // holds, and room for the rows the next edits add, so that an added row moves no list (on a
    // large outline a move touches megabytes of new memory).
    const size_t wanted = allRows_.size() + RowRoom(allRows_.size());
    if (allRows_.capacity() < wanted || allRows_.capacity() - wanted > allRows_.size() / 8) {
      std::vector<CSXGridControlRow*> kept;
      kept.reserve(wanted);
      kept.assign(allRows_.begin(), allRows_.end());
      allRows_.swap(kept);
    }
    rowsDirty_ = false;
  }
  if (c && !c->GetLayoutFlag(CSXGridControlContext::kRowsLayout) && !force) return;
  // The old entries may name rows a cancelled load took away: only the listed rows are touched.
  for (CSXGridControlRow* row : allRows_)
    if (row) row->SetVisibleIndex(-1);
  topsRising_ = true;
  ClearVisibleRows();
  visibleRows_.reserve(allRows_.size() + RowRoom(allRows_.size()));
  SetSubtreeVisible(GetRoot(), true, false);
  double top = 0.0;
  AddVisibleRow(CSXGridControlRowContainer::GetRow(), top);
  const bool filtering = comparator_ && comparator_->IsFilterActive();
  const bool sorting =
      GetSortState() != 2 && comparator_ && comparator_->IsColumnSortable(GetSortColumn());
  CSXGridControlRoot* root = GetRoot();
  if (!filtering && !sorting) {
    if (root && root->IsExpanded()) AddVisibleRows(root, top, nullptr);
  } else {
    std::vector<std::pair<CSXGridControlRow*, int32_t>> list;
    AddVisibleRows(root, top, &list);
    if (sorting) {
      const int32_t column = GetSortColumn();
      const bool descending = GetSortState() == 1;
      std::sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
        return CompareRows(a.first, b.first, column, descending);
      });
    }
    filtered_ = false;
    for (const auto& [row, id] : list) {
      (void)id;
      const bool accepted = !comparator_ || comparator_->Accept(row, GetSortColumn());
      row->SetVisible(accepted);
      if (accepted) AddVisibleRow(row, top);
    }
    if (sorting) Notify(kGridSorted, 0, 0);
    if (filtered_) Notify(kGridFiltered, 0, 0);
  }
  if (c) {
    c->SetLayoutFlag(CSXGridControlContext::kRowsLayout, false);
    c->SetLayoutFlag(CSXGridControlContext::kRowHeights, false);
  }
  UpdateExtent(true);
  Notify(kGridLaidOut, 0, 0);
}

bool CSXGridControl::CompareRows(CSXGridControlRow* a, CSXGridControlRow* b, int32_t column,
                                 bool descending) {
  if (descending) std::swap(a, b);
  const int32_t answer = comparator_ ? comparator_->Compare(a, b, column) : 0;
  if (answer == CSXRowsComparator::kBefore) return true;
  if (answer != 0) return false;
  const SXString ta = a ? a->GetCellText(column) : SXString();
  const SXString tb = b ? b->GetCellText(column) : SXString();
  return ta < tb;
}

CSXGridControlRow* CSXGridControl::GetVisibleRow(int32_t position, double* top) const {
  return GetRowLayout(position, top);
}

CSXGridControlNode* CSXGridControl::GetNodeOfRow(CSXGridControlRow* row) const {
  if (!row) return nullptr;
  CSXGridControlRowContainer* container = row->GetContainer();
  if (!container) return nullptr;
  if (auto* node = dynamic_cast<CSXGridControlNode*>(container)) return node;
  if (container == static_cast<const CSXGridControlRowContainer*>(this)) return GetRoot();
  return nullptr;
}

CSXGridControlNode* CSXGridControl::GetNodeAtVisibleRow(int32_t position, double* top) const {
  return GetNodeOfRow(GetVisibleRow(position, top));
}

CSXGridControlNode* CSXGridControl::GetNodeOfRowIndex(int32_t index, bool visible) const {
  if (visible) return GetNodeAtVisibleRow(index);
  if (index <= 0) return nullptr;
  return GetNodeOfRow(GetRow(index));
}

void CSXGridControl::SetTreeColumn(int32_t column) {
  if (GetTreeColumn() == column) return;
  SXGridUpdateScope scope(*this);
  if (auto* o = WriteViewFields()) o->treeColumn = column;
  Redraw();
}

// ---- tree column

bool CSXGridControl::GetCellContentRect(int32_t position, int32_t column, SXRectD& rect) {
  if (GetColumnAtPosition(column) == GetTreeColumn() && IsTreeModeActive()) {
    CSXGridControlNode* node = GetNodeAtVisibleRow(position);
    if (!node) return false;
    rect.left += IndentOf(node->GetDepth());
  }
  rect.left += 2.0;
  rect.top += 1.0;
  rect.bottom -= 1.0;
  return true;
}

void CSXGridControl::DrawCellImages(ITKGraphics& graphics, CSXGridControlCell& cell,
                                    SXRectD& rect) {
  const double cellHeight = rect.Height();
  const auto& icons = cell.GetIcons();
  for (size_t i = 0; i < icons.size(); ++i) {
    TKBMContext* icon = icons[i];
    if (!icon) continue;
    const double w = icon->GetWidth();
    const double h = icon->GetHeight();
    const double x = rect.left + static_cast<double>(i) * w + static_cast<double>(i + 1);
    if (x + w >= rect.right) continue;
    graphics.DrawImage(x, rect.top + (cellHeight - std::min(h, cellHeight)) / 2.0, *icon, nullptr);
  }
  for (int slot = 0; slot < 3; ++slot) {
    TKBMContext* picture = cell.GetPicture(slot);
    if (!picture) continue;
    graphics.DrawImage(rect.left + (rect.Width() - picture->GetWidth()) / 2.0 - 2.0,
                       rect.top + (cellHeight - picture->GetHeight()) / 2.0 - 2.0, *picture,
                       nullptr);
  }
  CSXGridControlRow* row = cell.GetRow();
  CSXGridControlNode* node = GetNodeOfRow(row);
  if (IsTreeModeActive() && cell.GetColumnIndex() == GetTreeColumn() && node && node != GetRoot()) {
    const int32_t step = GetIndentStep();
    rect.left += (node->GetDepth() - 1) * step;
    if (!graphics.IsPrinting() && node->GetChildCount() > 0 && rect.Width() >= 15.0) {
      if (ISXViewService* service = GetViewService())
        service->DrawExpandButton(&graphics,
                                  SXRectD(rect.left, rect.top, rect.left + step, rect.bottom),
                                  node->IsExpanded());
    }
    rect.left += step;
  }
}

bool CSXGridControl::OnTreeButtonClick(void*, double x, double y, double cellLeft) {
  if (!IsTreeModeActive()) return false;
  int32_t row = -1;
  int32_t column = -1;
  CellFromPoint(x, y, true, row, column);
  if (row < 0 || column < 0) return false;
  CSXGridControlRow* r = GetVisibleRow(row);
  if (!r || r->GetContainer() == static_cast<CSXGridControlRowContainer*>(this)) return false;
  if (GetColumnAtPosition(column) != GetTreeColumn()) return false;
  CSXGridControlNode* node = GetNodeOfRow(r);
  if (!node) return false;
  const double d = node->GetDepth();
  const double s = GetIndentStep();
  if (x < cellLeft + d * s - s || x > cellLeft + d * s) return false;
  SetExpanded(node, !node->IsExpanded());
  return true;
}

void CSXGridControl::SortByColumn(int32_t column) {
  int32_t state = column == GetSortColumn() ? NextSortState() : 0;
  SetSortState(state);
  CSXGridControlHeaderManager::SetSortColumn(state == 2 ? -1 : column);
  RecalcLayout(true);
  Redraw();
}

void CSXGridControl::SetSortColumn(int32_t column) {
  SortByColumn(column);
}

// ---- manager hooks

void CSXGridControl::GetCreators(SXGridCreatorMap& creators) {
  CSXGridControlCustom::GetCreators(creators);
  creators[&CSXGridControlNode::classID] = &CSXGridControlNode::Create;
  creators[&CSXGridControlRoot::classID] = &CSXGridControlRoot::Create;
  if (CSXGridObjectManager* store = GetStore()) {
    if (!store->IsSingleInstanceClass(&CSXGridControlRoot::classID))
      store->AddSingleInstanceClass(&CSXGridControlRoot::classID);
  }
}

void CSXGridControl::OnRegistered() {
  CSXGridControlCustom::OnRegistered();
  root_.Set(SXGridCreate<CSXGridControlRoot>(GetStore()));
  if (CSXGridControlContext* c = GetGridContext()) ListenToUndo(c->GetUndoManager());
  LayoutColumns(true);
  RecalcLayout(true);
}

void CSXGridControl::OnBeginLoad() {
  CSXGridControlCustom::OnBeginLoad();
  CSXGridControlRoot* root = GetRoot();
  beforeLoad_ = {root, treeMode_, root ? root->IsExpanded() : true,
                 root ? root->CSXGridControlRowContainer::GetRow() : nullptr};
}

void CSXGridControl::OnLoadFailed() {
  CSXGridControlCustom::OnLoadFailed();
  root_.Set(beforeLoad_.root);
  treeMode_ = beforeLoad_.treeMode;
  if (CSXGridControlRoot* root = beforeLoad_.root) {
    root->SetExpandedFlag(beforeLoad_.rootExpanded);
    root->SetRowWithoutLink(beforeLoad_.rootRow);
  }
  // The layouts may name objects the cancelled load took away.
  rowsDirty_ = true;
  LayoutColumns(true);
  RecalcLayout(true);
}

void CSXGridControl::OnEndLoad() {
  CSXGridControlCustom::OnEndLoad();
  // A tree that is none (a node listing itself or an ancestor) is never walked, nor laid out:
  // the load's check refuses it right after.
  const bool sound = IsTreeSound();
  if (GetReplacedObjects()) treeSoundWhileReplacing_ = sound ? 1 : 0;
  if (!sound) return;
  GetRoot()->RelinkRows();
  LayoutColumns(true);
  RecalcLayout(true);
}

void CSXGridControl::OnDelete() {
  if (CSXGridControlRow* header = CSXGridControlRowContainer::GetRow();
      header && !header->IsDeleted())
    header->MarkDeleted();
}

void CSXGridControl::Serialize(CSXArch& ar) {
  CSXGridControlCustom::Serialize(ar);
  CSXGridObjectManager* store = GetStore();
  if (ar.IsStoring()) {
    store->WriteObjectRef(ar, root_);
    ar.WriteLong(GetTreeColumn());
    ar.WriteBool(treeMode_);
    return;
  }
  store->ReadObjectRef(ar, root_);
  int32_t column = 0;
  ar.ReadLong(column);
  if (auto* o = WriteViewFields()) o->treeColumn = column;
  ar.ReadBool(treeMode_);
}

bool CSXGridControl::ValidateLoaded() const {
  if (!CSXGridControlCustom::ValidateLoaded()) return false;
  // Told at the load's end, against the same replaced objects: laying the rows out since
  // changed no node's parent, children or row.
  if (GetReplacedObjects() && treeSoundWhileReplacing_ >= 0) return treeSoundWhileReplacing_ == 1;
  return IsTreeSound();
}

bool CSXGridControl::IsTreeSound() const {
  CSXGridControlRoot* root = GetRoot();
  if (!IsKept(root) || root->GetParent()) return false;
  // Every node reached once from the root, each listing its parent, each row held once.
  const size_t objects = GetStore() ? GetStore()->GetObjectCount() : 0;
  CSXGridIdMarks seen(objects);
  seen.Mark(root->GetID());
  CSXGridIdMarks rows(objects);
  std::vector<const CSXGridControlNode*> stack{root};
  while (!stack.empty()) {
    const CSXGridControlNode* n = stack.back();
    stack.pop_back();
    if (CSXGridControlRow* row = n->CSXGridControlRowContainer::GetRow()) {
      if (!IsKept(row) || !rows.Mark(row->GetID())) return false;
    } else if (n != root) {
      return false;
    }
    bool valid = true;
    n->ForEachChildFromLast([&](const CSXGridControlNode* child) {
      valid = IsKept(child) && !SXIsKindOf<CSXGridControlRoot>(child) && child->GetParent() == n &&
              seen.Mark(child->GetID());
      if (valid) stack.push_back(child);
      return valid;
    });
    if (!valid) return false;
  }
  const CSXGridControlRow* header = CSXGridControlRowContainer::GetRow();
  return !header || !rows.IsMarked(header->GetID());
}
