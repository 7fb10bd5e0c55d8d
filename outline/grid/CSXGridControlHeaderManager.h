#pragma once
// Columns of the grid: the column headers (caption, width and its limits, per-column options),
// and the header manager that keeps them in column-index order, keeps the display order, the
// fixed rows and columns and the header row. The grid view derives from the header manager and
// supplies the operations that touch every row, the layout and the drawing.

#include <cstdint>
#include <memory>
#include <vector>

#include "outline/grid/CSXGridControlRow.h"
#include "outline/grid/CSXGridIdMarks.h"

struct SXGridColumnFields : SXGridObjectFields {
  int32_t value = -1;
  double width = 0.0;
  SXString caption;
  bool checkBox = false;  // set by the application, never stored
  bool flag = false;
  bool resizable = false;
  double minWidth = -1.0;
  double maxWidth = -1.0;
  int32_t option = 1;
  int32_t contentKind = 2;
  CSXCustomInplaceEdit* editor = nullptr;  // set by the application, never stored
  int32_t columnIndex = -1;
  bool Equals(const SXGridColumnFields& o) const;
};

class CSXGridControlColumnHeader : public CSXGridControlLinked {
  SX_DECLARE_RTTI(CSXGridControlColumnHeader)

 public:
  using CSXGridControlLinked::CSXGridControlLinked;
  static CSXGridObjectBase* Create(CSXGridContextBase* c) {
    return new CSXGridControlColumnHeader(c);
  }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override;
  // The check-box option and the editor are not stored; a loaded column has neither.
  void Serialize(CSXArch& ar) override;

  // Clamped to the limits and compared exactly; opens no update bracket.
  void SetWidth(double width);
  // 0 while the column is hidden.
  double GetWidth() const;
  double GetStoredWidth() const;
  double GetMinHeight() const;
  double GetMaxHeight() const;
  void SetMinWidth(double value);
  void SetMaxWidth(double value);
  void SetTitle(const SXString& caption);
  SXString GetTitle() const;
  void SetInplaceEditParam(CSXCustomInplaceEdit* editor);
  bool HasInplaceEditor() const { return GetInplaceEditor() != nullptr; }
  CSXCustomInplaceEdit* GetInplaceEditor() const;
  void SetContentKind(int32_t kind);
  int32_t GetContentKind() const;
  void SetCheckBox(bool on);
  bool IsCheckBox() const;
  void SetResizable(bool on);
  bool IsResizable() const;
  void SetColumnValue(int32_t value);
  int32_t GetColumnValue() const;
  void SetColumnFlag(bool flag);
  bool GetColumnFlag() const;
  void SetColumnOption(int32_t option);
  int32_t GetColumnOption() const;
  int32_t GetColumnIndex() const;
  void SetColumnIndex(int32_t index);
  // Moves the column to a display position; a negative one hides it.
  void ApplyHeaderValue(int32_t position);
  int32_t GetDisplayPosition() const;

 private:
  CSXGridControlHeaderManager* GetGrid() const;
};

// The grid view's own stored options and the tree grid's tree column, kept in the header
// manager's snapshot so that they are undone with it.
struct SXGridViewFields {
  bool horizontalLines = true;
  bool verticalLines = true;
  bool dividersInBandsOnly = false;
  bool option4 = false;
  bool rowsResizable = false;
  bool wholeRowSelection = false;
  bool wholeColumnSelection = false;
  double defaultRowHeight = 20.0;
  int32_t optionValue = 0;
  int32_t forcedFocusColumn = -1;
  int32_t treeColumn = 0;
  bool operator==(const SXGridViewFields&) const = default;
};

struct SXGridHeaderFields : SXGridObjectFields {
  SXGridRefList<CSXGridControlColumnHeader> columns;
  // Kept in the snapshot so that undoing a new column also takes it out of the display order.
  std::vector<int32_t> displayOrder;
  bool headerRowFixed = false;
  double headerValue = 25.0;
  int32_t fixedRows = 0;
  int32_t fixedColumns = 0;
  SXGridViewFields view;
  bool Equals(const SXGridHeaderFields& o) const;
};

class CSXGridControlHeaderManager : public CSXGridControlManager,
                                    public CSXGridControlRowContainer {
  SX_DECLARE_RTTI(CSXGridControlHeaderManager)

 public:
  explicit CSXGridControlHeaderManager(CSXGridContextBase* context);
  ~CSXGridControlHeaderManager() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override;
  // Owner id, header row, columns, display order, header-row flag, header value, fixed counts.
  void Serialize(CSXArch& ar) override;

  // Supplied by the grid view: every row gains or loses the cell of a column; the columns
  // changed and need a new layout.
  virtual void AddColumnCells(int32_t column) = 0;
  virtual void RemoveColumnCells(int32_t column) = 0;
  virtual void OnColumnsChanged() = 0;
  virtual void SetSortColumn(int32_t column) { sortColumn_ = column; }
  virtual int32_t GetFixedRowCount() const;
  virtual int32_t InsertColumn(int32_t position, double width, const SXString& caption);
  virtual void MoveColumn(int32_t column, int32_t position);
  virtual void SetHeaderRowFixed(bool fixed);

  // What the grid view adds over the model; the model alone draws nothing.
  virtual double GetDefaultRowHeight() const { return 20.0; }
  virtual void InvalidateRow(int32_t row, bool byVisibleIndex) {
    (void)row;
    (void)byVisibleIndex;
  }
  virtual void InvalidateCell(int32_t row, int32_t column, bool byLayout) {
    (void)row;
    (void)column;
    (void)byLayout;
  }
  virtual void Redraw() {}
  // Lays the cell's text out at the width; writes the cell's text extent.
  virtual void LayoutCellText(CSXGridControlCell& cell, double width) {
    (void)cell;
    (void)width;
  }
  virtual void AttachInplaceEditor(CSXCustomInplaceEdit* editor) { (void)editor; }
  // A loaded set must pass this before it is kept; the tree grid adds its checks.
  virtual bool ValidateLoaded() const;
  // While a load that replaces the outline is checked: the objects of the outline it replaces,
  // which the check passes over (null: none).
  void SetReplacedObjects(const CSXGridIdMarks* replaced) {
    if (replaced != replaced_) treeSoundWhileReplacing_ = -1;
    replaced_ = replaced;
  }
  // Alive and, while a load is checked, not among the objects it replaces: a loaded object that
  // refers to one of those would be left pointing at a deleted object.
  bool IsKept(const CSXGridObjectBase* object) const {
    return object && object->IsAlive() && !(replaced_ && replaced_->IsMarked(object->GetID()));
  }
  const CSXGridIdMarks* GetReplacedObjects() const { return replaced_; }

  bool IsFixedRowContainer() const override { return true; }
  int32_t GetColumnCount() const;
  int32_t GetDisplayedColumnCount() const;
  CSXGridControlColumnHeader* GetColumnHeader(int32_t column) const;
  int32_t GetDisplayPosition(int32_t column) const;
  int32_t GetColumnAtPosition(int32_t position) const;
  CSXGridControlColumnHeader* GetColumnHeaderAtPosition(int32_t position) const;
  const std::vector<int32_t>& GetDisplayOrder() const;
  int32_t GetFixedColumnCount() const;
  void SetFixedColumnCount(int32_t count);
  bool IsHeaderRowFixed() const;
  double GetHeaderValue() const;
  void SetHeaderValue(double value);
  int32_t AddColumn(double width, const SXString& caption);
  int32_t GetSortColumn() const { return sortColumn_; }
  int32_t GetSortState() const { return sortState_; }
  void SetSortState(int32_t state) { sortState_ = state; }
  int32_t NextSortState() const { return sortState_ >= 2 ? 0 : sortState_ + 1; }
  void RenumberColumns();
  CSXGridControlHeaderRow* GetHeaderRow() const;

  // Model part of the grid view's manager hooks: the classes of rows, cells and columns, the
  // header row, and after a load the header row of older sets and the listener links.
  void GetCreators(SXGridCreatorMap& creators) override;
  void OnRegistered() override;
  void OnBeginLoad() override;
  // A load that failed was taken back: what lives outside the snapshots is set back too.
  virtual void OnLoadFailed();
  void OnEndLoad() override;
  // Column width changes of its columns lay the columns out again.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

 protected:
  void OnRestored() override;
  CSXGridObjectManager* GetRowStore() const override { return GetStore(); }
  const SXGridViewFields& ReadViewFields() const { return Read<SXGridHeaderFields>().view; }
  SXGridViewFields* WriteViewFields() {
    auto* f = Write<SXGridHeaderFields>();
    return f ? &f->view : nullptr;
  }

 private:
  int32_t sortColumn_ = -1;
  int32_t sortState_ = 0;
  CSXGridControlRow* rowBeforeLoad_ = nullptr;
  const CSXGridIdMarks* replaced_ = nullptr;

 protected:
  // Whether the tree a load read is one, as the load's end told it against the objects it
  // replaces (-1: not told): the checks after the load ask the same of the same tree.
  mutable int8_t treeSoundWhileReplacing_ = -1;
};
