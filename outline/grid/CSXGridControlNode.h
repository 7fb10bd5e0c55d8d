#pragma once
// The tree of the tree grid: a node per body row, under one root per kernel. Parent and children
// live in the nodes' snapshots, so every change of the tree is undone with the grid's other
// changes; the expanded flag is a view state and is not.

#include <cstdint>
#include <memory>

#include "outline/grid/CSXGridControlRow.h"

class CSXGridControl;

struct SXGridNodeFields {
  CSXGridRef<class CSXGridControlNode> parent;
  SXGridRefList<class CSXGridControlNode> children;
  int32_t ownerId = -1;
  bool Equals(const SXGridNodeFields& o) const;
};

class CSXGridControlNode : public CSXGridControlObject, public CSXGridControlRowContainer {
  SX_DECLARE_RTTI(CSXGridControlNode)

 public:
  explicit CSXGridControlNode(CSXGridContextBase* context);
  ~CSXGridControlNode() override;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CSXGridControlNode(c); }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override;
  // Owner, row, expanded byte, parent, child count and children.
  void Serialize(CSXArch& ar) override;
  // The row goes and comes back with its node.
  void OnDelete() override;

  CSXGridControlNode* GetParent() const;
  int32_t GetParentId() const;
  int32_t GetChildCount() const;
  CSXGridControlNode* GetChild(int32_t index) const;
  // Calls f with each child (null for one destroyed), the last first, until f answers false: the
  // walks of a large tree push them on a stack.
  template <class F>
  void ForEachChildFromLast(F f) const;
  int32_t GetIndexInParent() const;
  // Parent links up to the root: the root has depth 0, its children 1.
  int32_t GetDepth() const;
  bool IsDescendantOf(const CSXGridControlNode* node) const;

  void SetParent(CSXGridControlNode* node);
  CSXGridControlNode* InsertChild(int32_t index);
  void RemoveChild(int32_t index);
  void MoveTo(CSXGridControlNode* newParent, int32_t index);
  void RemoveAllChildren();
  // After a load: the row container's links, then every child's.
  virtual void RelinkRows();

  // Puts a held row back after a failed load, without touching the row's own link.
  void SetRowWithoutLink(CSXGridControlRow* row) { HoldRow(row); }
  bool IsExpanded() const { return expanded_; }
  void SetExpandedFlag(bool expanded) { expanded_ = expanded; }

  // Used by the tree grid, which owns the update bracket.
  SXGridNodeFields* WriteNode() { return Write<SXGridNodeFields>(); }

 protected:
  CSXGridControl* GetGrid() const;
  CSXGridObjectManager* GetRowStore() const override { return GetStore(); }
  // An opened outline's nodes are only read until the user changes the tree: a node that names
  // no owner (as every node does) keeps its parent and children in its list's room at rest,
  // without a snapshot or a field block, and the first write makes them again.
  void OnLoadRead() override { Rest(); }
  void OnBaselineSettled() override { Rest(); }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override;
  const int32_t* KeptOwnerId() const override;

 private:
  // The children by id, found in the store: the store forgets an id as its node is destroyed
  // (before the node's watches die) and never gives it out again, so a leaf of a tree at rest
  // keeps no liveness record.
  struct SKept {
    CSXGridRef<CSXGridControlNode> parent;
    CSXChunkedList<int32_t> children;
  };
  void Rest();
  const CSXGridRef<CSXGridControlNode>& ReadParent() const;
  // The node of an id kept at rest; null once it is destroyed.
  CSXGridControlNode* KeptNode(int32_t id) const;

  bool expanded_ = true;
};

template <class F>
void CSXGridControlNode::ForEachChildFromLast(F f) const {
  if (const SKept* kept = KeptRecord<SKept>()) {
    const CSXGridObjectManager* store = GetStore();
    for (auto it = kept->children.rbegin(); it != kept->children.rend(); ++it) {
      if (!f(static_cast<CSXGridControlNode*>(store->FindMadeObject(*it)))) return;
    }
    return;
  }
  const SXGridRefList<CSXGridControlNode>& children = Read<SXGridNodeFields>().children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!f(it->Get())) return;
  }
}

class CSXGridControlRoot : public CSXGridControlNode {
  SX_DECLARE_RTTI(CSXGridControlRoot)

 public:
  using CSXGridControlNode::CSXGridControlNode;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CSXGridControlRoot(c); }
};
