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
  const SXGridRefList<CSXGridControlNode>& GetChildren() const;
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
  struct SKept {
    CSXGridRef<CSXGridControlNode> parent;
    SXGridRefList<CSXGridControlNode> children;
  };
  void Rest();
  const CSXGridRef<CSXGridControlNode>& ReadParent() const;

  bool expanded_ = true;
};

class CSXGridControlRoot : public CSXGridControlNode {
  SX_DECLARE_RTTI(CSXGridControlRoot)

 public:
  using CSXGridControlNode::CSXGridControlNode;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CSXGridControlRoot(c); }
};
