#pragma once
// The grid view: a framework view that is at the same time the grid's header manager, its
// selection, its mouse-state machine, the host of in-place editors and the update bracket. It
// owns the geometry (column and row layout with lookups by coordinate), hit testing,
// invalidation, keyboard navigation, the start of in-place editing, printing scale and the
// painting of the grid. The tree grid derives from it and lays the rows out.
//
// The view part is a small CSXView of its own that forwards every delegate call here: the grid
// object and the view each keep their own broadcaster, so grid notifications and the host's
// window notifications never meet in one listener list.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "outline/grid/CSXGridControlContext.h"
#include "outline/grid/CSXGridControlHeaderManager.h"
#include "outline/grid/CSXGridControlSelectManager.h"
#include "outline/grid/CSXGridControlStates.h"
#include "outline/grid/CSXGridControlStyleManager.h"
#include "outline/grid/CSXGridNotificationMessage.h"
#include "view/graphics/CTKFont.h"
#include "view/views/CSXSubstrateInplaceEdit.h"
#include "view/views/CSXView.h"

class CSXGridControlCustom;
class CSXRichTextService;
class CSXRowsComparator;
class ISXViewService;

// The view facet of the grid: every delegate call goes to the grid.
class CSXGridViewFacet : public CSXView {
 public:
  explicit CSXGridViewFacet(CSXGridControlCustom& grid) : grid_(grid) {}
  CSXGridControlCustom& GetGrid() const { return grid_; }

  void Draw(ITKGraphics* graphics, const SXRectD& rect) override;
  void GetPageCount(int32_t* count) override;
  void OnBeginPrinting() override;
  void OnEndPrinting() override;
  void PrintPage(int32_t page, ITKGraphics* graphics) override;
  double AdjustScrollX(int32_t how, double requested) override;
  double AdjustScrollY(int32_t how, double requested) override;
  bool OnMouseLeave(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnMouseMove(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnLButtonDblClk(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnLButtonDown(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnLButtonUp(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnRButtonDown(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnRButtonUp(double x, double y, int32_t modifiers, int32_t extra) override;
  bool OnKeyDown(int32_t keyCode, int32_t modifiers) override;
  bool OnChar(int32_t character, int32_t modifiers) override;
  void OnMoveLeft(int32_t modifiers) override;
  void OnMoveRight(int32_t modifiers) override;
  void OnMoveUp(int32_t modifiers) override;
  void OnMoveDown(int32_t modifiers) override;
  void OnViewSize(double width, double height) override;
  void ApplyScrollFlags() override;

 private:
  CSXGridControlCustom& grid_;
};

// Printing geometry: the page rectangle, the scale and the origin of the page being printed.
struct SXGridPrintState {
  bool printing = false;
  double scaleX = 0.0;
  double scaleY = 0.0;
  double originX = 0.0;
  double originY = 0.0;
  SXRectD page;
  bool above = false;
  bool left = false;
  bool right = false;
  bool below = false;
  int32_t pagesAcross = 1;
  int32_t pagesDown = 1;
};

class CSXGridControlCustom : public CSXGridControlHeaderManager,
                             public CSXGridControlSelectManager,
                             public CSXGridControlStateManager,
                             public CSXSubstrateInplaceEdit,
                             public CSXUpdaterBase {
  SX_DECLARE_RTTI(CSXGridControlCustom)

 public:
  explicit CSXGridControlCustom(CSXGridContextBase* context);
  ~CSXGridControlCustom() override;

  using CSXGridObjectBase::WatchAlive;
  CSXView& GetView() { return view_; }
  const CSXView& GetView() const { return view_; }

  // ---- rows (the tree grid lays them out)
  virtual CSXGridControlRow* GetRow(int32_t index) const;
  virtual CSXGridControlRow* GetVisibleRow(int32_t position, double* top = nullptr) const = 0;
  virtual void RecalcLayout(bool force) = 0;
  int32_t GetAllRowCount() const { return static_cast<int32_t>(allRows_.size()); }
  int32_t GetVisibleRowCount() const { return static_cast<int32_t>(visibleRows_.size()); }
  // How often a row placed by an edit had to move a row list to grow it; for tests.
  int64_t RowListGrowths() const { return rowListGrowths_; }
  using CSXGridControlRowContainer::GetRow;

  // ---- geometry (content coordinates)
  double GetFixedRowsHeight() const;
  double GetFixedColumnsWidth() const;
  double GetTotalWidth() const;
  double GetTotalHeight() const;
  CSXGridControlRow* GetRowLayout(int32_t position, double* top = nullptr) const;
  CSXGridControlColumnHeader* GetColumnLayout(int32_t position, double* left = nullptr) const;
  bool GetCellOrigin(int32_t row, int32_t column, bool raw, double& left, double& top);
  bool GetCellRect(int32_t row, int32_t column, bool raw, SXRectD& rect);
  bool GetRangeRect(const SXGridRange& range, bool raw, SXRectD& rect);
  SXRectD GetRowRect(int32_t position);
  SXRectD GetColumnRect(int32_t position);
  CSXGridControlRow* RowAtY(double y, int32_t& position, bool raw = false);
  CSXGridControlColumnHeader* ColumnAtX(double x, int32_t& position, bool raw = false);
  void CellFromPoint(double x, double y, bool includeFixed, int32_t& row, int32_t& column);
  int32_t GetPreviousRow(int32_t row, bool byLayout, bool respectFixed) const;
  int32_t GetNextRow(int32_t row, bool byLayout) const;
  int32_t GetPreviousColumn(int32_t column, bool byLayout, bool respectFixed) const;
  int32_t GetNextColumn(int32_t column, bool byLayout) const;
  CSXGridControlCell* GetFocusCellObject() const;
  // The cell at (visible row, display column), or null.
  CSXGridControlCell* GetCellAt(int32_t row, int32_t column) const;
  void UpdateExtent(bool force);
  // The client area in content coordinates (the page while printing).
  SXRectD GetClientDocRect();
  SXRectD GetClientArea();

  // ---- invalidation
  void InvalidateRow(int32_t row, bool byVisibleIndex) override;
  void InvalidateColumn(int32_t column, bool byDisplayPosition);
  void InvalidateCell(int32_t row, int32_t column, bool byLayout) override;
  void InvalidateRangeClip(const SXGridRange& range, const SXRectD* clip);
  void InvalidateRange(const SXGridRange& range) override { InvalidateRangeClip(range, nullptr); }
  void InvalidateDoc(const SXRectD& rect);
  void Redraw() override;
  virtual void OnObjectChanged();

  // ---- header manager operations the view supplies
  void AddColumnCells(int32_t column) override;
  void RemoveColumnCells(int32_t column) override;
  void OnColumnsChanged() override;
  void SetHeaderRowFixed(bool fixed) override;
  double GetDefaultRowHeight() const override { return ReadViewFields().defaultRowHeight; }
  void LayoutCellText(CSXGridControlCell& cell, double width) override;
  void AttachInplaceEditor(CSXCustomInplaceEdit* editor) override;
  virtual void LayoutColumns(bool force);

  // ---- selection operations the view supplies
  int32_t GetFixedRowCount() const override {
    return CSXGridControlHeaderManager::GetFixedRowCount();
  }
  bool IsValidCell(int32_t row, int32_t column) const override;
  bool PrepareFocusChange(int32_t oldRow, int32_t oldColumn, int32_t& row, int32_t& column,
                          bool clearFirst) override;
  void SelectAll() override;
  void ClearSelection() override;
  bool GetSelectedRows(std::vector<int32_t>& rows) const override;
  void SetWholeRowMode(bool on) override;
  void OnSelectionChanged() override;
  void OnSelectionRedrawn() override;
  using CSXGridControlSelectManager::SetFocusCell;
  // Converts row numbers and column indices unless raw, moves the focus, reports kind 4.
  virtual bool SetFocusCell(int32_t row, int32_t column, bool clearFirst, bool raw);
  virtual void MoveFocus(int32_t row, int32_t column, int32_t modifiers);
  bool IsCellInRange(int32_t row, int32_t column) const;
  // The focus cell as (visible row, display column).
  void GetFocus(int32_t& row, int32_t& column) const { GetFocusCell(row, column); }

  // ---- keyboard
  virtual bool OnGridKeyDown(int32_t keyCode, int32_t modifiers);
  virtual bool OnGridChar(int32_t character, int32_t modifiers);
  void MoveLeft(int32_t modifiers);
  void MoveRight(int32_t modifiers);
  void MoveUp(int32_t modifiers);
  void MoveDown(int32_t modifiers);
  virtual void EnsureCellVisible(int32_t row, int32_t column, bool raw);

  // ---- in-place editing (visible row, display column)
  bool CanEditCell(int32_t row, int32_t column, SXRectD* rect = nullptr,
                   CSXGridControlCell** cell = nullptr);
  // A first character of 0 opens the editor without one; x or y of -1 place the caret by text.
  bool BeginInplaceEdit(int32_t row, int32_t column, int32_t firstCharacter, double x, double y);
  void EndInplaceEdit();
  void CancelInplaceEdit();
  bool IsEditing() const { return editRow_ >= 0; }
  int32_t GetEditedRow() const { return editRow_; }
  int32_t GetEditedColumn() const { return editColumn_; }
  int32_t GetFirstCharacter() const { return firstCharacter_; }
  CSXGridControlCell* GetEditedCell() const;
  void FocusView() override;
  void OnCommitBegin(CSXCustomInplaceEdit* editor) override;
  void OnCommitEnd(CSXCustomInplaceEdit* editor) override;
  bool CancelEdit() override;

  // ---- content rectangle, drawing hooks of the tree grid and the outline
  virtual bool GetCellContentRect(int32_t position, int32_t column, SXRectD& rect);
  virtual void DrawCell(ITKGraphics& graphics, const SXRectD& rect, int32_t rowIndex,
                        int32_t modelColumn, CSXGridControlCell* cell, bool fixed);
  virtual void DrawCellImages(ITKGraphics& graphics, CSXGridControlCell& cell, SXRectD& rect);
  virtual bool OnTreeButtonClick(void* unused, double x, double y, double cellLeft);

  // ---- painting
  virtual void OnDraw(ITKGraphics& graphics, const SXRectD& update);
  void DrawContent(ITKGraphics& graphics, const SXRectD* update);
  void DrawCells(ITKGraphics& graphics, int32_t firstRow, int32_t endRow, int32_t firstColumn,
                 int32_t endColumn);
  void DrawSelection(ITKGraphics& graphics, const SXRectD& area);
  // The header look of the view services (state 4 normal, 5 focus, 7 selected).
  virtual void DrawHeaderItem(ITKGraphics& graphics, const SXRectD& rect, int32_t state);
  void DrawSortMark(ITKGraphics& graphics, const SXRectD& rect, int32_t direction);
  // The header look of a fixed cell: 5 the focus cell, 7 selected, else 4; always 4 on paper.
  int32_t HeaderStateOf(const CSXGridControlCell* cell) const;
  TK_COLOR SystemColor(int32_t role, uint8_t alpha);
  TK_COLOR TextColorOf(CSXGridControlCell& cell, int32_t modelColumn);
  CTKBrush OverlayBrush();
  CTKBrush SelectionBrush();
  TK_PEN GridPen();
  ISXViewService* GetViewService();
  bool IsPrinting() const { return print_.printing; }

  // ---- printing
  int32_t GetPrintPageCount() const { return print_.pagesAcross * print_.pagesDown; }
  void SetPrintPages(int32_t across, int32_t down);
  // False when the grid has nothing to print (no displayed column or no row).
  bool BeginPrinting(const SXRectD& pageRect);
  void EndPrinting();
  void PreparePage(int32_t page);
  void PrintPage(int32_t page, ITKGraphics& graphics);
  SXPointD DocToPage(const SXPointD& p) const;
  SXRectD DocToPage(const SXRectD& r) const;
  const SXGridPrintState& GetPrintState() const { return print_; }

  // ---- scrolling and size
  double OnScrollRequest(bool horizontal, double position);
  virtual void OnViewSizeChanged(double width, double height);

  // ---- options
  const SXGridViewFields& GetViewOptions() const { return ReadViewFields(); }
  void Reset();
  void SetShowHorizontalLines(bool on);
  void SetShowVerticalLines(bool on);
  void SetRowsResizable(bool on);
  void SetDividersInBandsOnly(bool on);
  void SetWholeRowSelection(bool on);
  void SetForcedFocusColumn(int32_t column);
  CSXGridControlStyleManager* GetStyleManager() const;
  CSXRichTextService* GetTextService() const { return text_.get(); }
  const CTKFont& GetFont() const { return font_; }
  void SetSelectionColor(int32_t colorRef) { selectionColor_ = colorRef; }
  int32_t GetSelectionColor() const { return selectionColor_; }
  void SetFocusFrameWidth(double width) { focusFrameWidth_ = width; }
  void SetColumnSizingLine(bool on) { columnSizingLine_ = on; }
  bool GetColumnSizingLine() const { return columnSizingLine_; }
  void SetColumnDragging(bool on) { columnDragging_ = on; }
  bool IsColumnDraggingEnabled() const { return columnDragging_; }
  void SetFocusTrackingOff(bool off) { focusTrackingOff_ = off; }
  bool IsFocusTrackingOff() const { return focusTrackingOff_; }
  int32_t GetIndentStep() const { return indentStep_; }
  void SetIndentStep(int32_t step) { indentStep_ = step; }
  CSXRowsComparator* GetRowsComparator() const { return comparator_; }
  void SetRowsComparator(CSXRowsComparator* comparator) { comparator_ = comparator; }
  bool IsFiltered() const { return filtered_; }
  // The sort mark's direction: the sort state.
  int32_t GetSortDirection() const { return GetSortState(); }

  // ---- notifications
  // Broadcasts a grid notification and answers its second payload as the listeners left it.
  intptr_t Notify(int32_t kind, intptr_t first, intptr_t second);
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  CSXGridControlCustom& GetGridControl() override { return *this; }

  // Manager hooks.
  void GetCreators(SXGridCreatorMap& creators) override;
  void OnEndLoad() override;
  void Serialize(CSXArch& ar) override;

  // The undo manager the grid listens to.
  void ListenToUndo(CSXStateUndoManager* undo);

 protected:
  // Runs after each grid notification reached the listeners (the grid still alive).
  virtual void AfterNotify(int32_t kind, intptr_t first, intptr_t second) {
    (void)kind;
    (void)first;
    (void)second;
  }
  void OnUpdateBegin() override;
  void OnUpdateCommit() override;
  void OnRestored() override;

  // A row as laid out, in sixteen bytes (a large outline lays a row per topic): the row by its
  // id, found in the store, and its height as laid out in a float; a height a float does not
  // hold exactly stands in exactHeights_, and the entry holds NaN.
  struct VisibleEntry {
    double top;
    int32_t rowId;
    float height;
  };
  CSXGridControlRow* RowOf(const VisibleEntry& entry) const;
  double HeightOf(const VisibleEntry& entry) const;
  VisibleEntry MakeVisibleEntry(CSXGridControlRow* row, double top, double height);
  void ClearVisibleRows();
  struct ColumnEntry {
    CSXGridControlColumnHeader* column;
    double left;
  };
  struct ColumnByLeft {
    CSXGridControlColumnHeader* column;
    int32_t position;
    double width;
  };

  // The room a whole layout leaves in the row lists for the rows edits add.
  static size_t RowRoom(size_t rows) { return std::max<size_t>(64, rows / 16); }
  int64_t rowListGrowths_ = 0;
  std::vector<CSXGridControlRow*> allRows_;
  // In layout order; rows are found by their top in it (a layout adds every row at once).
  std::vector<VisibleEntry> visibleRows_;
  // False once a row was laid above the one before it (a negative height): such a layout is
  // searched through a map ordered by top instead.
  bool topsRising_ = true;
  const VisibleEntry* FindByStart(double v) const;
  std::unordered_map<int32_t, double> exactHeights_;
  bool rowsDirty_ = true;
  CSXRowsComparator* comparator_ = nullptr;
  bool filtered_ = false;
  int32_t indentStep_ = 15;

 private:
  double ToDocClientLeft();
  void ClearEdit();

  CSXGridViewFacet view_;
  std::vector<ColumnEntry> columns_;
  std::map<double, ColumnByLeft> columnsByLeft_;
  CTKFont font_;
  std::unique_ptr<CSXRichTextService> text_;
  int32_t editRow_ = -1;
  int32_t editColumn_ = -1;
  int32_t spare1_ = -1;
  int32_t spare2_ = -1;
  int32_t firstCharacter_ = 0;
  SXGridPrintState print_;
  int32_t selectionColor_ = -1;
  double focusFrameWidth_ = 2.0;
  bool columnSizingLine_ = false;
  bool columnDragging_ = true;
  bool focusTrackingOff_ = false;
  CSXStateUndoManager* undo_ = nullptr;
};

// The anchor of Shift extensions, shared by every grid of the process.
struct SXGridAnchor {
  int32_t row = -1;
  int32_t column = -1;
};
SXGridAnchor& SXGridShiftAnchor();
