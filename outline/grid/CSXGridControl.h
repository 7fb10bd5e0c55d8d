#pragma once
// The tree grid: a grid view whose body rows belong to the nodes of a tree. It keeps the view's
// row lists in tree order, shows and hides the rows of collapsed subtrees, indents the tree
// column and handles its expand buttons, and sorts and filters through a rows comparator.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "outline/grid/CSXGridControlCustom.h"
#include "outline/grid/CSXGridControlNode.h"

// The sort-and-filter delegate; the grid does not own it.
class CSXRowsComparator {
 public:
  enum Answer : int32_t { kUndecided = 0, kNotBefore = 1, kBefore = 2 };
  virtual ~CSXRowsComparator() = default;
  virtual int32_t Compare(CSXGridControlRow* a, CSXGridControlRow* b, int32_t column) {
    (void)a;
    (void)b;
    (void)column;
    return kUndecided;
  }
  virtual bool IsColumnSortable(int32_t column) {
    (void)column;
    return false;
  }
  virtual bool IsFilterActive() { return false; }
  virtual bool Accept(CSXGridControlRow* row, int32_t column) {
    (void)row;
    (void)column;
    return true;
  }
};

class CSXGridControl : public CSXGridControlCustom {
  SX_DECLARE_RTTI(CSXGridControl)

 public:
  explicit CSXGridControl(CSXGridContextBase* context);
  static CSXGridObjectBase* Create(CSXGridContextBase* c) { return new CSXGridControl(c); }
  // The framework kernel's grid control.
  static void Install();

  // ---- tree changes, each in one update bracket
  CSXGridControlNode* InsertChild(CSXGridControlNode* parent, int32_t index);
  void RemoveChild(CSXGridControlNode* parent, int32_t index);
  void MoveNode(CSXGridControlNode* node, CSXGridControlNode* newParent, int32_t index);
  // Moves several nodes under one parent, keeping their order: they are taken out first, the
  // index is lowered by the moved siblings that stood before it, then they go in one after the
  // other. Nodes below another moved node travel with it.
  void MoveNodes(const std::vector<CSXGridControlNode*>& nodes, CSXGridControlNode* newParent,
                 int32_t index);
  // Puts the nodes given first under the parent, in their order, and its other children after
  // them as they stood: what moving each to its slot in turn gives, in one pass over the list
  // (a topic of a thousand sub-topics ordered its rows in a million steps). A node under
  // another parent is moved under this one; one that holds the parent is left out.
  void PlaceChildrenFirst(CSXGridControlNode* parent,
                          const std::vector<CSXGridControlNode*>& nodes);

  // ---- expansion and visibility
  void SetExpanded(CSXGridControlNode* node, bool expanded);
  void SetSubtreeVisible(CSXGridControlNode* node, bool visible, bool redraw);
  bool IsTreeModeActive();
  bool GetTreeMode() const { return treeMode_; }

  // ---- layout and lookup
  // A layout that only has rows of inserted leaves to add puts them in place; any other change
  // (and `force`) lays every row out again from the tree.
  void RecalcLayout(bool force) override;
  void CollectRows(CSXGridControlNode* node);
  void AddVisibleRow(CSXGridControlRow* row, double& top);
  void AddVisibleRows(CSXGridControlNode* node, double& top,
                      std::vector<std::pair<CSXGridControlRow*, int32_t>>* list);
  CSXGridControlRow* GetVisibleRow(int32_t position, double* top = nullptr) const override;
  CSXGridControlNode* GetNodeOfRow(CSXGridControlRow* row) const;
  CSXGridControlNode* GetNodeAtVisibleRow(int32_t position, double* top = nullptr) const;
  CSXGridControlNode* GetNodeOfRowIndex(int32_t index, bool visible) const;
  int32_t IndentOf(int32_t depth) const { return depth * GetIndentStep(); }
  void SetTreeColumn(int32_t column);
  int32_t GetTreeColumn() const { return ReadViewFields().treeColumn; }
  CSXGridControlRoot* GetRoot() const { return root_.Get(); }

  // ---- tree column drawing and input
  bool GetCellContentRect(int32_t position, int32_t column, SXRectD& rect) override;
  void DrawCellImages(ITKGraphics& graphics, CSXGridControlCell& cell, SXRectD& rect) override;
  bool OnTreeButtonClick(void* unused, double x, double y, double cellLeft) override;
  void SortByColumn(int32_t column);
  void SetSortColumn(int32_t column) override;

  // ---- manager hooks and record
  void GetCreators(SXGridCreatorMap& creators) override;
  void OnRegistered() override;
  void OnBeginLoad() override;
  void OnEndLoad() override;
  // What a load wrote outside the snapshots is set back.
  void OnLoadFailed() override;
  void Serialize(CSXArch& ar) override;
  bool ValidateLoaded() const override;
  // Every node reached once from the root, each listing its parent, each row held once.
  bool IsTreeSound() const;
  // The header row goes with the grid.
  void OnDelete() override;

 protected:
  bool CompareRows(CSXGridControlRow* a, CSXGridControlRow* b, int32_t column, bool descending);

 private:
  // Puts the rows of the inserted nodes into the laid-out lists; false (nothing changed) when
  // one of them cannot be placed without a walk of the tree.
  bool LayOutInserted();
  // Where the shown rows among the laid-out rows [from, to) stand in the shown list: they must
  // lie side by side there; false when they do not, or a row is missing or stale.
  bool FindShownSpan(size_t from, size_t to, size_t& shownFrom, size_t& shown) const;
  static constexpr size_t kMaxInsertedRows = 64;
  bool PlaceInsertedRow(CSXGridControlNode* node);
  // The rows of a subtree taken out in a batch: its first and last rows in the laid-out order
  // and how many rows it holds. A few are taken out of the laid-out lists where they lie; many
  // (or any that cannot be found there) send the layout back to the walk of the tree.
  struct SRemovedRows {
    CSXGridControlNode* node = nullptr;
    CSXAliveWatch nodeAlive;
    CSXGridControlRow* first = nullptr;
    CSXGridControlRow* last = nullptr;
    CSXAliveWatch firstAlive;
    CSXAliveWatch lastAlive;
    size_t count = 0;
  };
  void NoteRemovedRows(CSXGridControlNode* node);
  // Takes the noted subtrees' rows out of the laid-out lists; false when one of them cannot be
  // taken out without a walk of the tree (the lists are then laid out whole).
  bool LayOutRemoved();
  bool TakeOutRows(const SRemovedRows& rows);
  std::vector<SRemovedRows> removed_;
  // The parents each node moved in a batch left and joined. A batch of moves alone keeps every
  // row outside the lowest node above all of those parents where it lies: only that node's rows
  // are laid out again, in place (a node moved to its previous sibling, or a few places on,
  // costs the rows of its parent's subtree, not the outline's).
  struct SMovedRows {
    CSXGridControlNode* from = nullptr;
    CSXGridControlNode* to = nullptr;
    CSXAliveWatch fromAlive;
    CSXAliveWatch toAlive;
  };
  void NoteMovedRows(CSXGridControlNode* from, CSXGridControlNode* to);
  // False (the lists then laid out whole) when the moves cannot be followed in place.
  bool LayOutMoved();
  bool RelayRowsBelow(CSXGridControlNode* top);
  std::vector<SMovedRows> moved_;

  CSXGridRef<CSXGridControlRoot> root_;
  bool treeMode_ = true;
  // Nodes inserted since the rows were last laid out.
  std::vector<std::pair<CSXGridControlNode*, CSXAliveWatch>> inserted_;
  // Saved when a load begins.
  struct BeforeLoad {
    CSXGridControlRoot* root = nullptr;
    bool treeMode = true;
    bool rootExpanded = true;
    CSXGridControlRow* rootRow = nullptr;
  } beforeLoad_;
};
