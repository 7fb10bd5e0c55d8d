#pragma once
// The outline rows of a page's topics, found both ways: the row of a topic placement, and the
// placement of a row. A placement that once had a row keeps one record for the life of the page
// view, because the record is also the row's data object, which a row brought back by undo
// still names. Records sit in blocks; one open table of record numbers, keyed by placement,
// finds them, and a row finds its record through its data object. A large page has a row per
// topic, so this costs about thirty bytes a topic instead of a hash node per direction.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "framework/core/SXString.h"
#include "outline/page/CLMOutlineEditor.h"

class CSXGridControlNode;
class CSXKernel;
class ILMBranchPos;
class ILPTask;

// What the outline's in-place editor reads and writes for a row: its topic's task name.
class CLMTopicRow : public CLMOutlineRowData {
 public:
  explicit CLMTopicRow(ILMBranchPos* placement) : placement_(placement) {}
  SXString GetEditText() const override;
  void ApplyEditText(const SXString& text) override;

  ILMBranchPos* GetPlacement() const { return placement_; }
  // The placement's row now, null while it has none.
  CSXGridControlNode* GetNode() const { return node_; }

 private:
  friend class CLMOutlineRows;
  ILPTask* Task() const;
  // The kernel of the placement, whose change brackets an edit.
  CSXKernel* Kernel() const;

  ILMBranchPos* placement_;
  CSXGridControlNode* node_ = nullptr;
};

class CLMOutlineRows {
 public:
  CLMOutlineRows() = default;
  CLMOutlineRows(const CLMOutlineRows&) = delete;
  CLMOutlineRows& operator=(const CLMOutlineRows&) = delete;

  CSXGridControlNode* FindNode(ILMBranchPos* placement) const;
  // Through the node's row; null for a node bound to no placement.
  ILMBranchPos* FindPlacement(CSXGridControlNode* node) const;
  // The placement whose record is `data` (a row's data object), while it has a row.
  ILMBranchPos* FindByData(const void* data) const;

  // Binds the placement to the node and makes the placement's record the data object of the
  // node's row. A node without a row is no topic's row: false, nothing bound. An edit of the
  // row's text is one change of the placement's kernel.
  bool Bind(ILMBranchPos* placement, CSXGridControlNode* node);
  void Unbind(ILMBranchPos* placement);
  void UnbindAll();
  // Room for this many more placements than have records.
  void Reserve(size_t more);
  // Placements bound now.
  size_t size() const { return bound_; }

  // Each bound placement with its node, in the order the placements first had rows. By index:
  // what `f` sets off may bind more placements.
  template <class F>
  void ForEach(F&& f) const {
    for (size_t i = 0; i < records_.size(); ++i) {
      const CLMTopicRow& record = records_[i];
      if (record.node_) f(record.placement_, record.node_);
    }
  }

 private:
  CLMTopicRow* Find(const ILMBranchPos* placement) const;
  size_t SlotOf(const ILMBranchPos* placement) const;
  void Rehash(size_t slots);

  std::deque<CLMTopicRow> records_;
  // Open addressing over a power of two, at most three quarters full; records never leave. A
  // slot holds its record's place in records_ plus one, zero for none.
  std::vector<uint32_t> slots_;
  uint32_t shift_ = 60;
  size_t bound_ = 0;
};
