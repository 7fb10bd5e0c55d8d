#include "outline/grid/CSXGridControlNode.h"

#include <set>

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

void CSXGridControlNode::Rest() {
  auto* state = static_cast<const TSXGridProp<SXGridNodeFields>*>(PeekCurrentState());
  if (!state || GetStateCount() != 1 || state->v.ownerId != -1) return;
  RestKeepingRecord(SKept{state->v.parent, state->v.children});
}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlNode::MakeRestingState() {
  SKept kept = TakeKeptRecord<SKept>();
  auto state = std::make_unique<TSXGridProp<SXGridNodeFields>>();
  state->v.parent = std::move(kept.parent);
  state->v.children = std::move(kept.children);
  return state;
}

const int32_t* CSXGridControlNode::KeptOwnerId() const {
  // Only a node without an owner rests.
  static const int32_t kNone = -1;
  return KeptRecord<SKept>() ? &kNone : nullptr;
}

const CSXGridRef<CSXGridControlNode>& CSXGridControlNode::ReadParent() const {
  if (const SKept* kept = KeptRecord<SKept>()) return kept->parent;
  return Read<SXGridNodeFields>().parent;
}

std::unique_ptr<CSXStateUndoObjectData> CSXGridControlNode::CreateStateData() const {
  return std::make_unique<TSXGridProp<SXGridNodeFields>>();
}

CSXGridControl* CSXGridControlNode::GetGrid() const {
  CSXGridControlContext* c = GetGridContext();
  return c ? dynamic_cast<CSXGridControl*>(c->GetGridControl()) : nullptr;
}

CSXGridControlNode* CSXGridControlNode::GetParent() const {
  return ReadParent().Get();
}

int32_t CSXGridControlNode::GetParentId() const {
  return ReadParent().GetID();
}

const SXGridRefList<CSXGridControlNode>& CSXGridControlNode::GetChildren() const {
  if (const SKept* kept = KeptRecord<SKept>()) return kept->children;
  return Read<SXGridNodeFields>().children;
}

int32_t CSXGridControlNode::GetChildCount() const {
  return static_cast<int32_t>(GetChildren().size());
}

CSXGridControlNode* CSXGridControlNode::GetChild(int32_t index) const {
  const auto& children = GetChildren();
  if (index < 0 || static_cast<size_t>(index) >= children.size()) return nullptr;
  return children[static_cast<size_t>(index)].Get();
}

int32_t CSXGridControlNode::GetIndexInParent() const {
  CSXGridControlNode* parent = GetParent();
  if (!parent) return -1;
  int32_t i = 0;
  for (const auto& ref : parent->GetChildren()) {
    if (ref.Get() == this) return i;
    ++i;
  }
  return -1;
}

int32_t CSXGridControlNode::GetDepth() const {
  // A loaded tree is checked for cycles; the bound guards a tree built wrongly in memory.
  int32_t depth = 0;
  std::set<const CSXGridControlNode*> seen{this};
  for (const CSXGridControlNode* n = GetParent(); n; n = n->GetParent()) {
    if (!seen.insert(n).second) break;
    ++depth;
  }
  return depth;
}

bool CSXGridControlNode::IsDescendantOf(const CSXGridControlNode* node) const {
  if (!node || node == this) return false;
  std::set<const CSXGridControlNode*> seen{this};
  for (const CSXGridControlNode* n = GetParent(); n; n = n->GetParent()) {
    if (n == node) return true;
    if (!seen.insert(n).second) break;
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
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (CSXGridControlNode* child = GetChild(i)) child->RemoveAllChildren();
  }
  while (GetChildCount() > 0) grid->RemoveChild(this, GetChildCount() - 1);
}

void CSXGridControlNode::RelinkRows() {
  Relink();
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (CSXGridControlNode* child = GetChild(i)) child->RelinkRows();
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
    store->WriteObjectRefVector(ar, GetChildren());
    return;
  }
  ar.ReadBool(expanded_);
  auto* f = Write<SXGridNodeFields>();
  if (!f) return;
  store->ReadObjectRef(ar, f->parent);
  f->children.clear();
  store->ReadObjectRefVector(ar, f->children);
}
