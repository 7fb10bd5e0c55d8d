#include "outline/grid/CSXGridControlNode.h"

#include <cstddef>
#include <iterator>
#include <vector>

#include "framework/io/CSXArch.h"
#include "outline/grid/CSXGridControl.h"
#include "outline/grid/CSXGridControlContext.h"

SX_IMPLEMENT_RTTI(CSXGridControlNode, CSXGridControlObject, CSXGridControlRowContainer)
SX_IMPLEMENT_RTTI(CSXGridControlRoot, CSXGridControlNode)

bool SXGridNodeFields::Equals(const SXGridNodeFields& o) const {
  return ownerId == o.ownerId && SXSameRefs(children, o.children) &&
         parent.GetID() == o.parent.GetID();
}

CSXGridControlNode::CSXGridControlNode(CSXGridContextBase* context)
    : CSXGridControlObject(context) {}

CSXGridControlNode::~CSXGridControlNode() {
  ReleaseRow();
  ReleaseKeptRecord<SKept>();
}

namespace {

// The ids of a list of references, read once in place; `named` turns false at a reference that
// names no object here.
struct SIdsOf {
  using iterator_category = std::forward_iterator_tag;
  using value_type = int32_t;
  using difference_type = std::ptrdiff_t;
  using pointer = const int32_t*;
  using reference = int32_t;
  SXGridRefList<CSXGridControlNode>::const_iterator at;
  bool* named;
  int32_t operator*() const {
    if (at->Get() == nullptr) *named = false;
    return at->GetID();
  }
  SIdsOf& operator++() {
    ++at;
    return *this;
  }
  SIdsOf operator++(int) {
    SIdsOf before = *this;
    ++at;
    return before;
  }
  bool operator==(const SIdsOf& other) const { return at == other.at; }
};

}  // namespace

void CSXGridControlNode::Rest() {
  auto* state = static_cast<const TSXGridProp<SXGridNodeFields>*>(PeekCurrentState());
  if (!state || GetStateCount() != 1 || state->v.ownerId != -1) return;
  const SXGridNodeFields& v = state->v;
  SKept kept{v.parent, {}};
  bool named = true;
  if (!v.children.empty())
    kept.children.assign(SIdsOf{v.children.begin(), &named}, SIdsOf{v.children.end(), &named});
  // An id is kept only for a node that is there now: a list that names one that is not (at
  // rest elsewhere, or of another kind) stays a list of references, awake.
  if (named) RestKeepingRecord(std::move(kept));
}

CSXGridControlNode* CSXGridControlNode::KeptNode(int32_t id) const {
  // Every id kept named a node when it was kept, and ids are never given out again.
  return static_cast<CSXGridControlNode*>(GetStore()->FindMadeObject(id));
}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlNode::MakeRestingState() {
  SKept kept = TakeKeptRecord<SKept>();
  const auto ref = [this](int32_t id) {
    CSXGridRef<CSXGridControlNode> r = CSXGridRef<CSXGridControlNode>::NamingId(id);
    if (CSXGridControlNode* node = KeptNode(id)) r.Set(node);
    return r;
  };
  auto state = std::make_unique<TSXGridProp<SXGridNodeFields>>();
  state->v.parent = std::move(kept.parent);
  for (int32_t id : kept.children) state->v.children.push_back(ref(id));
  return state;
}

const int32_t* CSXGridControlNode::KeptOwnerId() const {
  // Only a node without an owner rests.
  static const int32_t kNone = -1;
  return KeptRecord<SKept>() ? &kNone : nullptr;
}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlNode::CreateStateData() const {
  return std::make_unique<TSXGridProp<SXGridNodeFields>>();
}

CSXGridControl* CSXGridControlNode::GetGrid() const {
  CSXGridControlContext* c = GetGridContext();
  return c ? dynamic_cast<CSXGridControl*>(c->GetGridControl()) : nullptr;
}

const CSXGridRef<CSXGridControlNode>& CSXGridControlNode::ReadParent() const {
  if (const SKept* kept = KeptRecord<SKept>()) return kept->parent;
  return Read<SXGridNodeFields>().parent;
}

CSXGridControlNode* CSXGridControlNode::GetParent() const {
  return ReadParent().Get();
}

int32_t CSXGridControlNode::GetParentId() const {
  return ReadParent().GetID();
}

int32_t CSXGridControlNode::GetChildCount() const {
  if (const SKept* kept = KeptRecord<SKept>()) return static_cast<int32_t>(kept->children.size());
  return static_cast<int32_t>(Read<SXGridNodeFields>().children.size());
}

CSXGridControlNode* CSXGridControlNode::GetChild(int32_t index) const {
  if (index < 0) return nullptr;
  const auto i = static_cast<size_t>(index);
  if (const SKept* kept = KeptRecord<SKept>())
    return i < kept->children.size() ? KeptNode(kept->children[i]) : nullptr;
  const SXGridRefList<CSXGridControlNode>& children = Read<SXGridNodeFields>().children;
  return i < children.size() ? children[i].Get() : nullptr;
}

int32_t CSXGridControlNode::GetIndexInParent() const {
  CSXGridControlNode* parent = GetParent();
  if (!parent) return -1;
  for (int32_t i = 0, n = parent->GetChildCount(); i < n; ++i) {
    if (parent->GetChild(i) == this) return i;
  }
  return -1;
}

int32_t CSXGridControlNode::GetDepth() const {
  // A loaded tree is checked for cycles; the bound guards a tree built wrongly in memory.
  // A second walker going up twice as fast meets the first only in a ring: no set of the
  // ancestors, which cost a deep outline the square of its depth in allocations.
  int32_t depth = 0;
  const CSXGridControlNode* fast = this;
  for (const CSXGridControlNode* n = GetParent(); n; n = n->GetParent()) {
    ++depth;
    fast = fast ? fast->GetParent() : nullptr;
    fast = fast ? fast->GetParent() : nullptr;
    if (fast == n) break;
  }
  return depth;
}

bool CSXGridControlNode::IsDescendantOf(const CSXGridControlNode* node) const {
  if (!node || node == this) return false;
  const CSXGridControlNode* fast = this;
  for (const CSXGridControlNode* n = GetParent(); n; n = n->GetParent()) {
    if (n == node) return true;
    fast = fast ? fast->GetParent() : nullptr;
    fast = fast ? fast->GetParent() : nullptr;
    if (fast == n) break;
  }
  return false;
}

void CSXGridControlNode::SetParent(CSXGridControlNode* node) {
  const CSXGridRef<CSXGridControlNode>& parent = ReadParent();
  if (parent.Get() == node && parent.GetID() == (node ? node->GetID() : -1)) return;
  SXGridUpdateScope scope(*this);
  if (auto* f = Write<SXGridNodeFields>()) f->parent.Set(node);
}

CSXGridControlNode* CSXGridControlNode::InsertChild(int32_t index) {
  CSXGridControl* grid = GetGrid();
  return grid ? grid->InsertChild(this, index) : nullptr;
}

void CSXGridControlNode::RemoveChild(int32_t index) {
  if (CSXGridControl* grid = GetGrid()) grid->RemoveChild(this, index);
}

void CSXGridControlNode::MoveTo(CSXGridControlNode* newParent, int32_t index) {
  if (CSXGridControl* grid = GetGrid()) grid->MoveNode(this, newParent, index);
}

void CSXGridControlNode::RemoveAllChildren() {
  CSXGridControl* grid = GetGrid();
  if (!grid) return;
  SXGridUpdateScope scope(*this);
  // On a stack rather than by recursion (a chain may be a few hundred thousand deep): the nodes
  // in the order a walk from here meets them, emptied from the last, so that every node is
  // emptied after everything below it. A removed node is only marked deleted.
  std::vector<CSXGridControlNode*> order;
  std::vector<CSXGridControlNode*> stack{this};
  while (!stack.empty()) {
    CSXGridControlNode* node = stack.back();
    stack.pop_back();
    order.push_back(node);
    node->ForEachChildFromLast([&](CSXGridControlNode* child) {
      if (child) stack.push_back(child);
      return true;
    });
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    CSXGridControlNode* node = *it;
    while (node->GetChildCount() > 0) grid->RemoveChild(node, node->GetChildCount() - 1);
  }
}

void CSXGridControlNode::RelinkRows() {
  // Relinking a row leaves the tree as it is; on a stack, as deep chains are read too. The
  // tree was checked to be one before (CSXGridControl::OnEndLoad).
  std::vector<CSXGridControlNode*> stack{this};
  while (!stack.empty()) {
    CSXGridControlNode* node = stack.back();
    stack.pop_back();
    node->Relink();
    node->ForEachChildFromLast([&](CSXGridControlNode* child) {
      if (child) stack.push_back(child);
      return true;
    });
  }
}

void CSXGridControlNode::OnDelete() {
  DeleteRow();
}

void CSXGridControlNode::Serialize(CSXArch& ar) {
  CSXGridControlObject::Serialize(ar);
  CSXGridObjectManager* store = GetStore();
  SerializeRowRef(ar, *store);
  if (ar.IsStoring()) {
    ar.WriteBool(expanded_);
    store->WriteObjectRef(ar, ReadParent());
    if (const SKept* kept = KeptRecord<SKept>()) {
      // The wire form of references: the same bytes as awake.
      ar.WriteLong(static_cast<int32_t>(kept->children.size()));
      for (int32_t id : kept->children) store->WriteObjectId(ar, id);
    } else {
      store->WriteObjectRefVector(ar, Read<SXGridNodeFields>().children);
    }
    return;
  }
  ar.ReadBool(expanded_);
  auto* f = Write<SXGridNodeFields>();
  if (!f) return;
  store->ReadObjectRef(ar, f->parent);
  f->children.clear();
  store->ReadObjectRefVector(ar, f->children);
}
