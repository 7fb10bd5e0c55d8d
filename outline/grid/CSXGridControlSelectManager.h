#pragma once
// The selection of the grid: a list of cell and row ranges in view positions, the focus cell,
// and the rules by which changes are reported (at once, or once when a hold ends). The grid
// view derives from it and supplies the operations that need rows, columns and drawing.

#include <cstdint>
#include <vector>

#include "framework/core/CSXAlive.h"

struct SXGridRange {
  int32_t firstRow = -1;
  int32_t firstColumn = -1;
  int32_t lastRow = -1;
  int32_t lastColumn = -1;
  // A block of cells; false for whole rows, whose columns do not count.
  bool columnBounded = true;

  // Equal kinds and rows, and equal columns when they count.
  bool SameAs(const SXGridRange& o) const;
};

class CSXGridControlSelectManager {
 public:
  CSXGridControlSelectManager() = default;
  virtual ~CSXGridControlSelectManager() = default;
  CSXGridControlSelectManager(const CSXGridControlSelectManager&) = delete;
  CSXGridControlSelectManager& operator=(const CSXGridControlSelectManager&) = delete;

  virtual int32_t GetFixedRowCount() const = 0;
  virtual bool IsValidCell(int32_t row, int32_t column) const = 0;
  // May refuse or adjust the new focus.
  virtual bool PrepareFocusChange(int32_t oldRow, int32_t oldColumn, int32_t& row, int32_t& column,
                                  bool clearFirst);
  virtual void InvalidateRange(const SXGridRange& range) { (void)range; }
  virtual SXGridRange ReplaceLastRange(const SXGridRange& range);
  virtual void GetFocusCell(int32_t& row, int32_t& column) const;
  virtual int32_t GetFocusRow() const;
  virtual bool SetFocusCell(int32_t row, int32_t column, bool clearFirst);
  virtual void SetFocusRow(int32_t row) { SetFocusCell(row, 0, true); }
  virtual void SelectAll();
  virtual void ClearSelection();
  virtual int32_t SelectCell(int32_t row, int32_t column);
  virtual int32_t SelectRow(int32_t row);
  virtual int32_t AddRange(const SXGridRange& range);
  virtual bool GetSelectedRows(std::vector<int32_t>& rows) const;
  virtual bool GetSelectedColumns(std::vector<int32_t>& columns) const;
  virtual void SetWholeRowMode(bool on);
  virtual void OnSelectionChanged() = 0;
  virtual void OnSelectionRedrawn() = 0;

  bool IsCellSelected(int32_t row, int32_t column) const;
  bool IsRowSelected(int32_t row) const;
  void FlushSelectionChange();

  const std::vector<SXGridRange>& GetRanges() const { return ranges_; }
  bool IsHeld() const { return hold_; }
  void SetHold(bool hold) { hold_ = hold; }
  bool IsChangePending() const { return pending_; }
  bool IsAllSelected() const { return allSelected_; }
  bool IsWholeRowMode() const { return wholeRow_; }

 protected:
  // Every change ends here: reported at once, or when the hold ends.
  void ReportChange();
  void Normalise(SXGridRange& range) const;
  // The reports and redraws call out to the grid view's listeners, which may end the grid.
  CSXAliveWatch WatchSelection() const { return alive_.Watch(); }

 private:
  CSXAliveToken alive_;
  std::vector<SXGridRange> ranges_;
  int32_t focusRow_ = -1;
  int32_t focusColumn_ = -1;
  bool pending_ = false;
  bool hold_ = false;
  bool allSelected_ = false;
  bool wholeRow_ = false;
};
