/*
 * Keeps a selection as a list of ranges, an all-selected flag and a focus cell, and answers
 * queries from them. Additions go through AddRange, which normalises and redraws the range; every
 * report goes through ReportChange, which waits while hold_ is set. Redrawing and reporting can
 * run code that ends the manager, so methods test a watch before touching members again.
 */
#include "outline/grid/CSXGridControlSelectManager.h"

#include <set>
#include <utility>

// Column ends count only when bounded: two unbounded ranges over rows 2 to 4 match whatever
// columns they store.
bool SXGridRange::SameAs(const SXGridRange& o) const {
  if (columnBounded != o.columnBounded || firstRow != o.firstRow || lastRow != o.lastRow) {
    return false;
  }
  return !columnBounded || (firstColumn == o.firstColumn && lastColumn == o.lastColumn);
}

bool CSXGridControlSelectManager::PrepareFocusChange(int32_t, int32_t, int32_t&, int32_t&, bool) {
  return true;
}

void CSXGridControlSelectManager::ReportChange() {
  pending_ = true;
  if (hold_) return;
  // Cleared before the call, so a flush made inside the callback reports nothing twice and no
  // member is touched afterwards.
  pending_ = false;
  OnSelectionChanged();
}

void CSXGridControlSelectManager::FlushSelectionChange() {
  if (!pending_) return;
  pending_ = false;
  OnSelectionChanged();
}

void CSXGridControlSelectManager::Normalise(SXGridRange& range) const {
  if (range.firstRow > range.lastRow) std::swap(range.firstRow, range.lastRow);
  if (range.columnBounded && range.firstColumn > range.lastColumn) {
    std::swap(range.firstColumn, range.lastColumn);
  }
  // Only the bound is dropped; the column ends stay stored for SetWholeRowMode to bound again.
  if (wholeRow_) range.columnBounded = false;
}

int32_t CSXGridControlSelectManager::AddRange(const SXGridRange& given) {
  SXGridRange range = given;
  Normalise(range);
  ranges_.push_back(range);
  const auto index = static_cast<int32_t>(ranges_.size()) - 1;
  const CSXAliveWatch self = WatchSelection();
  InvalidateRange(range);
  if (self.IsAlive()) ReportChange();
  return index;
}

// Returns the range replaced, or one with rows of -1 when nothing changed or the list was empty.
SXGridRange CSXGridControlSelectManager::ReplaceLastRange(const SXGridRange& given) {
  const SXGridRange none{-1, -1, -1, -1, given.columnBounded};
  const SXGridRange previous = ranges_.empty() ? none : ranges_.back();
  SXGridRange range = given;
  Normalise(range);
  if (range.SameAs(previous)) return none;
  if (ranges_.empty()) {
    AddRange(range);
    return previous;
  }
  const CSXAliveWatch self = WatchSelection();
  InvalidateRange(previous);
  if (self.IsAlive()) InvalidateRange(range);
  if (!self.IsAlive()) return previous;
  // Checked again because code run by the redraw may have emptied the list.
  if (!ranges_.empty()) ranges_.back() = range;
  ReportChange();
  return previous;
}

// Validated on each read, so a stored focus whose cell is no longer valid reads as -1, -1.
void CSXGridControlSelectManager::GetFocusCell(int32_t& row, int32_t& column) const {
  if (IsValidCell(focusRow_, focusColumn_)) {
    row = focusRow_;
    column = focusColumn_;
  } else {
    row = -1;
    column = -1;
  }
}

int32_t CSXGridControlSelectManager::GetFocusRow() const {
  int32_t row = -1;
  int32_t column = -1;
  GetFocusCell(row, column);
  return row;
}

bool CSXGridControlSelectManager::SetFocusCell(int32_t row, int32_t column, bool clearFirst) {
  int32_t oldRow = -1;
  int32_t oldColumn = -1;
  GetFocusCell(oldRow, oldColumn);
  // PrepareFocusChange takes row and column by reference and may alter them; the refusal branch
  // below needs the request as made.
  const int32_t askedRow = row;
  const int32_t askedColumn = column;
  const CSXAliveWatch self = WatchSelection();
  if (PrepareFocusChange(oldRow, oldColumn, row, column, clearFirst)) {
    if (!self.IsAlive()) return false;
    if (clearFirst) ClearSelection();
    if (!self.IsAlive()) return false;
    const int32_t index = SelectCell(row, column);
    if (!self.IsAlive()) return false;
    if (index >= 0) {
      // Set after ClearSelection, which resets the focus, and after SelectCell has reported; hence
      // the further report below.
      focusRow_ = row;
      focusColumn_ = column;
    } else {
      focusRow_ = focusColumn_ = -1;
    }
    ReportChange();
    return index >= 0;
  }
  if (!self.IsAlive()) return false;
  if (askedRow < 0 && askedColumn < 0 && oldRow >= 0 && oldColumn >= 0) ClearSelection();
  return false;
}

void CSXGridControlSelectManager::SelectAll() {
  const bool held = hold_;
  // Holds back ClearSelection's report, so listeners get one report, with everything selected,
  // unless an outer hold remains.
  hold_ = true;
  const CSXAliveWatch self = WatchSelection();
  ClearSelection();
  if (!self.IsAlive()) return;
  allSelected_ = true;
  hold_ = held;
  ReportChange();
}

void CSXGridControlSelectManager::ClearSelection() {
  focusRow_ = focusColumn_ = -1;
  ranges_.clear();
  allSelected_ = false;
  ReportChange();
}

int32_t CSXGridControlSelectManager::SelectCell(int32_t row, int32_t column) {
  if (!IsValidCell(row, column)) return -1;
  return AddRange({row, column, row, column, true});
}

int32_t CSXGridControlSelectManager::SelectRow(int32_t row) {
  if (!IsValidCell(row, 0)) return -1;
  return AddRange({row, 0, row, 0, false});
}

bool CSXGridControlSelectManager::IsCellSelected(int32_t row, int32_t column) const {
  if (allSelected_) return true;
  for (const SXGridRange& r : ranges_) {
    if (row < r.firstRow || row > r.lastRow) continue;
    if (!r.columnBounded || (column >= r.firstColumn && column <= r.lastColumn)) return true;
  }
  return false;
}

// One selected cell is enough: a range over row 4, column 2 selects row 4.
bool CSXGridControlSelectManager::IsRowSelected(int32_t row) const {
  if (allSelected_) return true;
  if (!IsValidCell(row, 0)) return false;
  for (const SXGridRange& r : ranges_) {
    if (row >= r.firstRow && row <= r.lastRow) return true;
  }
  return false;
}

// True with an empty list means everything is selected. Otherwise rows come ascending without
// repeats: 3 to 5 and 4 to 6 give 3, 4, 5, 6.
bool CSXGridControlSelectManager::GetSelectedRows(std::vector<int32_t>& rows) const {
  rows.clear();
  if (allSelected_) return true;
  std::set<int32_t> spanned;
  for (const SXGridRange& r : ranges_) {
    // The 64-bit counter lets the loop end when lastRow is the largest int32.
    for (int64_t row = r.firstRow; row <= r.lastRow; ++row)
      spanned.insert(static_cast<int32_t>(row));
  }
  const int32_t fixed = GetFixedRowCount();
  for (int32_t row : spanned) {
    if (row >= fixed && IsValidCell(row, 0)) rows.push_back(row);
  }
  return !rows.empty();
}

bool CSXGridControlSelectManager::GetSelectedColumns(std::vector<int32_t>& columns) const {
  columns.clear();
  if (allSelected_) return true;
  std::set<int32_t> spanned;
  for (const SXGridRange& r : ranges_) {
    for (int64_t c = r.firstColumn; c <= r.lastColumn; ++c) spanned.insert(static_cast<int32_t>(c));
  }
  columns.assign(spanned.begin(), spanned.end());
  return !columns.empty();
}

void CSXGridControlSelectManager::SetWholeRowMode(bool on) {
  if (wholeRow_ == on) return;
  wholeRow_ = on;
  // Switching off bounds every held range to its stored columns, so one made over columns 2 to 4
  // covers those again.
  for (SXGridRange& r : ranges_) r.columnBounded = !on;
}
