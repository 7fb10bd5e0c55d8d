/*
 * Turns view events into grid actions and keeps the geometry behind hit tests, focus, repainting,
 * in-place editing and printing. The view facet passes mouse, key, scroll and print calls to the
 * grid, which answers them from two layouts: displayed columns with their left edges and visible
 * rows with their tops. Changes mostly just set marks in the context; when the outermost update
 * level ends, columns, rows and the extent are brought up to date in that order. Many methods take
 * either model indexes or layout positions, chosen by a flag, so a caller must know which it
 * holds. Notifications, commits and editor calls can destroy the grid, so code after them checks
 * an alive watch.
 */
#include "outline/grid/CSXGridControlCustom.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/app/CSXApplication.h"
#include "framework/io/CSXArch.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "outline/grid/CSXGridControlRow.h"
#include "view/text/CSXRichTextService.h"

SX_IMPLEMENT_RTTI(CSXGridControlCustom, CSXGridControlHeaderManager)
SX_IMPLEMENT_RTTI(CSXGridNotificationMessage, CSXNotificationMessage)

namespace {
// Slack for comparing document coordinates: a point within a millionth of a unit before a row's
// top counts as in that row, not in the one above.
constexpr double kKeyTolerance = 1e-6;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyF2 = 0x71;

SXRectD Grown(SXRectD r, double by) {
  r.left -= by;
  r.top -= by;
  r.right += by;
  r.bottom += by;
  return r;
}
}  // namespace

// One anchor serves all grids that use this function, since the static object is made once.
// MoveFocus sets it when a shift selection starts and resets it on a move without shift.
SXGridAnchor& SXGridShiftAnchor() {
  static SXGridAnchor anchor;
  return anchor;
}

// ---- view facet

void CSXGridViewFacet::Draw(ITKGraphics* graphics, const SXRectD& rect) {
  if (graphics) grid_.OnDraw(*graphics, rect);
}
void CSXGridViewFacet::GetPageCount(int32_t* count) {
  if (count) *count = grid_.GetPrintPageCount();
}
void CSXGridViewFacet::OnBeginPrinting() {
  // The printable area of the chosen printer, in the 96-dpi units the host prints in.
  SXRectD page;
  // With no application the page stays empty, and BeginPrinting then falls back to the view's
  // client rectangle. A printable width of 8 inches gives 8 * 96 = 768 units.
  if (CSXApplication* app = GetSXApplication()) {
    const CSXPrinterInfo& info = app->GetPrinterInfo();
    page = SXRectD(0.0, 0.0, info.printableWidthInches * 96.0, info.printableHeightInches * 96.0);
  }
  grid_.BeginPrinting(page);
}
void CSXGridViewFacet::OnEndPrinting() {
  grid_.EndPrinting();
}
void CSXGridViewFacet::PrintPage(int32_t page, ITKGraphics* graphics) {
  // The host counts pages from 1.
  if (graphics) grid_.PrintPage(page - 1, *graphics);
}
// The requested position comes back unchanged; the call matters for what OnScrollRequest does on
// the way, which is to cancel an open edit and repaint the fixed band.
double CSXGridViewFacet::AdjustScrollX(int32_t, double requested) {
  return grid_.OnScrollRequest(true, requested);
}
double CSXGridViewFacet::AdjustScrollY(int32_t, double requested) {
  return grid_.OnScrollRequest(false, requested);
}
// The mouse handlers pass the modifiers and the point to the grid's state handlers and turn their
// nonzero result into true; the last argument is ignored.
bool CSXGridViewFacet::OnMouseLeave(double x, double y, int32_t m, int32_t) {
  return grid_.OnStateMouseLeave(m, {x, y}) != 0;
}
bool CSXGridViewFacet::OnMouseMove(double x, double y, int32_t m, int32_t) {
  return grid_.OnStateMouseMove(m, {x, y}) != 0;
}
bool CSXGridViewFacet::OnLButtonDblClk(double x, double y, int32_t m, int32_t) {
  return grid_.OnStateLButtonDblClk(m, {x, y}) != 0;
}
bool CSXGridViewFacet::OnLButtonDown(double x, double y, int32_t m, int32_t) {
  return grid_.OnStateLButtonDown(m, {x, y}) != 0;
}
bool CSXGridViewFacet::OnLButtonUp(double x, double y, int32_t m, int32_t) {
  return grid_.OnStateLButtonUp(m, {x, y}) != 0;
}
bool CSXGridViewFacet::OnRButtonDown(double x, double y, int32_t m, int32_t) {
  return grid_.OnStateRButtonDown(m, {x, y}) != 0;
}
bool CSXGridViewFacet::OnRButtonUp(double x, double y, int32_t m, int32_t) {
  return grid_.OnStateRButtonUp(m, {x, y}) != 0;
}
bool CSXGridViewFacet::OnKeyDown(int32_t keyCode, int32_t modifiers) {
  return grid_.OnGridKeyDown(keyCode, modifiers);
}
bool CSXGridViewFacet::OnChar(int32_t character, int32_t modifiers) {
  return grid_.OnGridChar(character, modifiers);
}
void CSXGridViewFacet::OnMoveLeft(int32_t m) {
  grid_.MoveLeft(m);
}
void CSXGridViewFacet::OnMoveRight(int32_t m) {
  grid_.MoveRight(m);
}
void CSXGridViewFacet::OnMoveUp(int32_t m) {
  grid_.MoveUp(m);
}
void CSXGridViewFacet::OnMoveDown(int32_t m) {
  grid_.MoveDown(m);
}
void CSXGridViewFacet::OnViewSize(double width, double height) {
  grid_.OnViewSizeChanged(width, height);
}
// The extent is set again by force, because the context's extent mark may be clear at this point
// and an unforced call would then do nothing.
void CSXGridViewFacet::ApplyScrollFlags() {
  CSXView::ApplyScrollFlags();
  grid_.UpdateExtent(true);
}

// ---- grid view

CSXGridControlCustom::CSXGridControlCustom(CSXGridContextBase* context)
    : CSXGridControlHeaderManager(context),
      view_(*this),
      font_(u"Arial", 10.0, 0, TKUnitPoint),
      text_(CreateRichTextService()) {
  text_->SetWrapWidth(10000.0);
}

// The undo manager must not keep a listener pointer to a destroyed grid.
CSXGridControlCustom::~CSXGridControlCustom() {
  if (undo_) undo_->RemoveListener(this);
}

// Moves the grid from one undo manager to another. The early return keeps it from being registered
// twice with the same manager, and null just detaches it.
void CSXGridControlCustom::ListenToUndo(CSXStateUndoManager* undo) {
  if (undo_ == undo) return;
  if (undo_) undo_->RemoveListener(this);
  undo_ = undo;
  if (undo_) undo_->AddListener(this);
}

// Takes an index among all rows, hidden ones included. GetRowLayout is the counterpart for
// positions among the visible rows; the two numbers differ as soon as a row above is hidden.
CSXGridControlRow* CSXGridControlCustom::GetRow(int32_t index) const {
  if (index < 0 || index >= GetAllRowCount()) return nullptr;
  return allRows_[static_cast<size_t>(index)];
}

CSXGridControlStyleManager* CSXGridControlCustom::GetStyleManager() const {
  return SXGridManager<CSXGridControlStyleManager>(GetStore());
}

// ---- geometry

double CSXGridControlCustom::GetFixedRowsHeight() const {
  double sum = 0.0;
  const int32_t fixed = GetFixedRowCount();
  for (int32_t i = 0; i < fixed && i < GetAllRowCount(); ++i) {
    CSXGridControlRow* row = allRows_[static_cast<size_t>(i)];
    if (row && row->IsVisible()) sum += row->GetHeight();
  }
  return sum;
}

double CSXGridControlCustom::GetFixedColumnsWidth() const {
  double sum = 0.0;
  const int32_t fixed = GetFixedColumnCount();
  for (int32_t i = 0; i < fixed; ++i) {
    CSXGridControlColumnHeader* column = GetColumnHeader(i);
    // A negative display position means the column is not shown, so it takes no room in the fixed
    // band.
    if (column && GetDisplayPosition(i) >= 0) sum += column->GetWidth();
  }
  return sum;
}

// Relies on LayoutColumns having stored the columns from left to right: the last left edge plus
// that column's width is the whole width. The edge dates from the last layout, while the width is
// read from the column now.
double CSXGridControlCustom::GetTotalWidth() const {
  if (columns_.empty()) return 0.0;
  const ColumnEntry& last = columns_.back();
  return last.left + (last.column ? last.column->GetWidth() : 0.0);
}

double CSXGridControlCustom::GetTotalHeight() const {
  if (visibleRows_.empty()) return 0.0;
  const VisibleEntry& last = visibleRows_.back();
  const CSXGridControlRow* row = RowOf(last);
  return last.top + (row ? row->GetHeight() : 0.0);
}

// Layout entries hold row ids, not pointers, so a row is looked up anew each time and the result
// is null once the store no longer finds it. The comparison with the exact class spares the common
// case a dynamic_cast; classes derived from the row take the slower way.
CSXGridControlRow* CSXGridControlCustom::RowOf(const VisibleEntry& entry) const {
  CSXGridObjectManager* store = GetStore();
  CSXGridObjectBase* object = store ? store->FindMadeObject(entry.rowId) : nullptr;
  if (object && object->GetClassID() == &CSXGridControlRow::classID)
    return static_cast<CSXGridControlRow*>(object);
  return dynamic_cast<CSXGridControlRow*>(object);
}

double CSXGridControlCustom::HeightOf(const VisibleEntry& entry) const {
  // NaN in the entry says that the height did not fit a float exactly and is kept in exactHeights_
  // under the row's id.
  if (!std::isnan(entry.height)) return entry.height;
  auto exact = exactHeights_.find(entry.rowId);
  return exact != exactHeights_.end() ? exact->second : 0.0;
}

// Keeps the height as a float when that loses nothing, which keeps entries small. 20.5 converts to
// float and back unchanged and goes into the entry; 20.1 does not, so the entry keeps NaN and the
// exact value goes into the map. The range test must come first, because converting a double
// beyond the float range is undefined.
CSXGridControlCustom::VisibleEntry CSXGridControlCustom::MakeVisibleEntry(CSXGridControlRow* row,
                                                                          double top,
                                                                          double height) {
  VisibleEntry entry{top, row->GetID(), std::numeric_limits<float>::quiet_NaN()};
  if (std::fabs(height) <= std::numeric_limits<float>::max() &&
      static_cast<double>(static_cast<float>(height)) == height) {
    entry.height = static_cast<float>(height);
  } else {
    exactHeights_[entry.rowId] = height;
  }
  return entry;
}

// Both containers are emptied together, so that an exact height from an earlier layout cannot
// answer for a row laid out later.
void CSXGridControlCustom::ClearVisibleRows() {
  visibleRows_.clear();
  exactHeights_.clear();
}

// The position counts visible rows from the top. For a valid position top is written even if the
// row itself is no longer found and null is returned.
CSXGridControlRow* CSXGridControlCustom::GetRowLayout(int32_t position, double* top) const {
  if (position < 0 || position >= GetVisibleRowCount()) return nullptr;
  const VisibleEntry& e = visibleRows_[static_cast<size_t>(position)];
  if (top) *top = e.top;
  return RowOf(e);
}

CSXGridControlColumnHeader* CSXGridControlCustom::GetColumnLayout(int32_t position,
                                                                  double* left) const {
  if (position < 0 || static_cast<size_t>(position) >= columns_.size()) return nullptr;
  const ColumnEntry& e = columns_[static_cast<size_t>(position)];
  if (left) *left = e.left;
  return e.column;
}

// Raw gives the coordinates as laid out. Otherwise fixed rows and columns move along with the
// scroll position, which keeps them in place on screen: a fixed column laid out at 0 lies at 150
// when the view is scrolled by 150. The outputs are written only on success.
bool CSXGridControlCustom::GetCellOrigin(int32_t row, int32_t column, bool raw, double& left,
                                         double& top) {
  double t = 0.0;
  double l = 0.0;
  if (!GetRowLayout(row, &t) || !GetColumnLayout(column, &l)) return false;
  if (!raw) {
    const SXPointD scroll = view_.GetScrollPos();
    if (column < GetFixedColumnCount()) l += scroll.x;
    if (row < GetFixedRowCount()) t += scroll.y;
  }
  left = l;
  top = t;
  return true;
}

bool CSXGridControlCustom::GetCellRect(int32_t row, int32_t column, bool raw, SXRectD& rect) {
  if (!IsValidCell(row, column)) return false;
  double left = 0.0;
  double top = 0.0;
  if (!GetCellOrigin(row, column, raw, left, top)) return false;
  CSXGridControlColumnHeader* header = GetColumnLayout(column);
  CSXGridControlRow* r = GetRowLayout(row);
  const double width = header ? header->GetWidth() : 0.0;
  const double height = r ? r->GetHeight() : 0.0;
  // The right and bottom edges stop one unit short of the next cell: a cell at 100 with width 50
  // ends at 149.
  rect = SXRectD(left, top, left + width - 1.0, top + height - 1.0);
  return true;
}

// Works on a copy, so a range dragged upwards or to the left may come in reversed. A range without
// column bounds spans the displayed columns. The result is false if either corner cell is not laid
// out.
bool CSXGridControlCustom::GetRangeRect(const SXGridRange& given, bool raw, SXRectD& rect) {
  SXGridRange range = given;
  if (range.firstRow > range.lastRow) std::swap(range.firstRow, range.lastRow);
  if (range.columnBounded && range.firstColumn > range.lastColumn)
    std::swap(range.firstColumn, range.lastColumn);
  if (!range.columnBounded) {
    range.firstColumn = 0;
    range.lastColumn = GetDisplayedColumnCount() - 1;
  }
  SXRectD a;
  SXRectD b;
  if (!GetCellRect(range.firstRow, range.firstColumn, raw, a)) return false;
  if (!GetCellRect(range.lastRow, range.lastColumn, raw, b)) return false;
  // Both corners are compared on each side, because the scroll shift of a fixed cell can place the
  // first corner to the right of or below the last one.
  rect = SXRectD(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
  return true;
}

// An unknown position gives an empty rectangle. The right edge reaches the wider of the laid-out
// columns and the view's extent, so the band may run past the last column.
SXRectD CSXGridControlCustom::GetRowRect(int32_t position) {
  double top = 0.0;
  CSXGridControlRow* row = GetRowLayout(position, &top);
  if (!row) return SXRectD();
  if (position < GetFixedRowCount()) top += view_.GetScrollPos().y;
  const double right = std::max(GetTotalWidth(), view_.GetExtent().right);
  return SXRectD(0.0, top, right, top + row->GetHeight());
}

SXRectD CSXGridControlCustom::GetColumnRect(int32_t position) {
  double left = 0.0;
  CSXGridControlColumnHeader* column = GetColumnLayout(position, &left);
  if (!column) return SXRectD();
  if (position < GetFixedColumnCount()) left += view_.GetScrollPos().x;
  const double bottom = std::max(GetTotalHeight(), view_.GetExtent().bottom);
  return SXRectD(left, 0.0, left + column->GetWidth(), bottom);
}

// While printing, the page takes the place of the window. GetClientDocRect then returns it
// unconverted, as the view's scroll position has no meaning on paper.
SXRectD CSXGridControlCustom::GetClientArea() {
  if (print_.printing) return print_.page;
  return view_.GetClientRect();
}

SXRectD CSXGridControlCustom::GetClientDocRect() {
  SXRectD r = GetClientArea();
  if (!print_.printing) view_.ViewToDocRect(r);
  return r;
}

namespace {
// The entry of a map keyed by start coordinates that holds `v`, after the grid's lookup rule.
template <class Map, class Size>
const typename Map::mapped_type* Lookup(const Map& map, double v, const Size& size) {
  // The entry starting at v wins, otherwise the one before it. With starts 0, 50 and 120, v = 70
  // finds 120 as the next start and steps back to 50. Before the first start there is no hit; past
  // the last start the entry's size decides. Sizes between entries are not checked, so entries are
  // taken to lie without gaps.
  if (map.empty()) return nullptr;
  auto it = map.lower_bound(v);
  if (it != map.end() && std::fabs(it->first - v) <= kKeyTolerance) return &it->second;
  if (it == map.end()) {
    auto last = std::prev(map.end());
    if (v <= last->first + size(last->second)) return &last->second;
    return nullptr;
  }
  if (it == map.begin()) return nullptr;
  return &std::prev(it)->second;
}

}  // namespace

// Lookup over rows laid out in rising tops, without a map: of rows that share a top (rows of
// height 0) the last one answers, as it would as the last value written under that key.
const CSXGridControlCustom::VisibleEntry* CSXGridControlCustom::FindByStart(double v) const {
  // Follows the same rule as Lookup by binary search and therefore needs sorted tops. With tops 0,
  // 20, 20 and 40, v = 20 first meets the second row and moves on to the third; v = 25 meets 40
  // and steps back to the third as well.
  const std::vector<VisibleEntry>& rows = visibleRows_;
  if (rows.empty()) return nullptr;
  auto it = std::lower_bound(rows.begin(), rows.end(), v,
                             [](const VisibleEntry& e, double value) { return e.top < value; });
  if (it != rows.end() && std::fabs(it->top - v) <= kKeyTolerance) {
    while (it + 1 != rows.end() && (it + 1)->top == it->top) ++it;
    return &*it;
  }
  if (it == rows.end()) {
    const VisibleEntry& last = rows.back();
    return v <= last.top + HeightOf(last) ? &last : nullptr;
  }
  if (it == rows.begin()) return nullptr;
  return &*(it - 1);
}

CSXGridControlRow* CSXGridControlCustom::RowAtY(double y, int32_t& position, bool raw) {
  position = -1;
  if (!raw && !print_.printing) {
    // Fixed rows are drawn shifted by the scroll position but stored without the shift, so a point
    // in their band is moved back before the search. With a scroll of 300 and a band 20 high, y =
    // 310 becomes 10 and finds the fixed row instead of the one scrolled beneath it.
    const double clientTop = view_.GetScrollPos().y;
    if (y < clientTop + GetFixedRowsHeight()) y -= clientTop;
  }
  const VisibleEntry* hit = nullptr;
  if (topsRising_) {
    hit = FindByStart(y);
  } else {
    // Rows keyed by top, the last laid one of a top kept, as the search below assumes.
    std::map<double, const VisibleEntry*> byTop;
    // The map stores addresses of elements in visibleRows_, not copies, because the position is
    // worked out from the address below.
    for (const VisibleEntry& e : visibleRows_) byTop[e.top] = &e;
    const VisibleEntry* const* found =
        Lookup(byTop, y, [this](const VisibleEntry* const& e) { return HeightOf(*e); });
    hit = found ? *found : nullptr;
  }
  CSXGridControlRow* row = hit ? RowOf(*hit) : nullptr;
  if (!row) return nullptr;
  // In both branches hit points into visibleRows_, so its distance from the start is the layout
  // position.
  position = static_cast<int32_t>(hit - visibleRows_.data());
  return row;
}

CSXGridControlColumnHeader* CSXGridControlCustom::ColumnAtX(double x, int32_t& position, bool raw) {
  position = -1;
  if (!raw && !print_.printing) {
    const double clientLeft = view_.GetScrollPos().x;
    // The test includes the band's right edge. Without the check of the count, a grid with no
    // fixed columns would still shift a point lying exactly on the client's left edge.
    if (x <= clientLeft + GetFixedColumnsWidth() && GetFixedColumnCount() > 0) x -= clientLeft;
  }
  const ColumnByLeft* hit = Lookup(
      columnsByLeft_, x, +[](const ColumnByLeft& e) { return e.width; });
  if (!hit || !hit->column) return nullptr;
  // A point right of the last column belongs to no column.
  if (x >= columnsByLeft_.rbegin()->first + columnsByLeft_.rbegin()->second.width &&
      hit == &columnsByLeft_.rbegin()->second)
    return nullptr;
  position = hit->position;
  return hit->column;
}

// Row and column are looked up separately, and either may be -1 alone. Without includeFixed, a hit
// on a fixed row or column clears both, so the caller sees no cell at all.
void CSXGridControlCustom::CellFromPoint(double x, double y, bool includeFixed, int32_t& row,
                                         int32_t& column) {
  RowAtY(y, row);
  ColumnAtX(x, column);
  if (!includeFixed &&
      ((row >= 0 && row < GetFixedRowCount()) || (column >= 0 && column < GetFixedColumnCount()))) {
    row = -1;
    column = -1;
  }
}

// With byLayout the argument and the result are visible positions. Otherwise the row number is
// translated to its visible position, moved by one and translated back, which skips hidden rows. A
// hidden or unknown row gives -1.
int32_t CSXGridControlCustom::GetPreviousRow(int32_t row, bool byLayout, bool respectFixed) const {
  int32_t v = row;
  if (!byLayout) {
    CSXGridControlRow* r = GetRow(row);
    v = r ? r->GetVisibleIndex() : -1;
  }
  const int32_t limit = respectFixed ? GetFixedRowCount() - 1 : 0;
  if (v < 0 || v <= limit) return -1;
  if (byLayout) return v - 1;
  CSXGridControlRow* previous = GetRowLayout(v - 1);
  return previous ? previous->GetRowNumber() : -1;
}

int32_t CSXGridControlCustom::GetNextRow(int32_t row, bool byLayout) const {
  int32_t v = row;
  if (!byLayout) {
    CSXGridControlRow* r = GetRow(row);
    v = r ? r->GetVisibleIndex() : -1;
  }
  if (v <= 0 || v >= GetVisibleRowCount() - 1) return -1;
  if (byLayout) return v + 1;
  CSXGridControlRow* next = GetRowLayout(v + 1);
  return next ? next->GetRowNumber() : -1;
}

int32_t CSXGridControlCustom::GetPreviousColumn(int32_t column, bool byLayout,
                                                bool respectFixed) const {
  const int32_t d = byLayout ? column : GetDisplayPosition(column);
  // With respectFixed the first scrolling column has no predecessor: with two fixed columns,
  // position 2 returns -1 while position 3 returns 2.
  const int32_t limit = respectFixed ? GetFixedColumnCount() : 0;
  if (d < 0 || d <= limit) return -1;
  return byLayout ? d - 1 : GetColumnAtPosition(d - 1);
}

int32_t CSXGridControlCustom::GetNextColumn(int32_t column, bool byLayout) const {
  const int32_t d = byLayout ? column : GetDisplayPosition(column);
  if (d < 0 || d >= GetDisplayedColumnCount() - 1) return -1;
  return byLayout ? d + 1 : GetColumnAtPosition(d + 1);
}

// Both arguments are layout positions. Rows store their cells by model column, hence the
// translation before GetCell.
CSXGridControlCell* CSXGridControlCustom::GetCellAt(int32_t row, int32_t column) const {
  CSXGridControlRow* r = GetRowLayout(row);
  if (!r) return nullptr;
  return r->GetCell(GetColumnAtPosition(column));
}

CSXGridControlCell* CSXGridControlCustom::GetFocusCellObject() const {
  int32_t row = -1;
  int32_t column = -1;
  GetFocusCell(row, column);
  if (row < 0 || column < 0) return nullptr;
  return GetCellAt(row, column);
}

// Does nothing unless the extent is marked stale or the caller insists. The totals come from the
// stored layouts, so columns and rows must be laid out before this call.
void CSXGridControlCustom::UpdateExtent(bool force) {
  CSXGridControlContext* c = GetGridContext();
  const bool stale = c && c->GetLayoutFlag(CSXGridControlContext::kExtent);
  if (!stale && !force) return;
  view_.SetExtent(SXRectD(0.0, 0.0, GetTotalWidth(), GetTotalHeight()));
  if (c) c->SetLayoutFlag(CSXGridControlContext::kExtent, false);
}

// ---- invalidation

void CSXGridControlCustom::InvalidateDoc(const SXRectD& rect) {
  if (print_.printing) return;
  view_.InvalidateDocRect(rect);
}

void CSXGridControlCustom::Redraw() {
  if (print_.printing) return;
  view_.InvalidateView();
}

void CSXGridControlCustom::InvalidateRow(int32_t row, bool byVisibleIndex) {
  int32_t v = row;
  if (!byVisibleIndex) {
    CSXGridControlRow* r = GetRow(row);
    v = r ? r->GetVisibleIndex() : -1;
  }
  const SXRectD client = GetClientDocRect();
  SXRectD rect = GetRowRect(v);
  // A row outside the layout has no rectangle to repaint, so the whole client area is repainted
  // instead.
  if (!GetRowLayout(v)) {
    InvalidateDoc(client);
    return;
  }
  // The band is cut to the visible width, and then grown by 3 units on each side.
  rect.left = client.left;
  rect.right = client.right;
  InvalidateDoc(Grown(rect, 3.0));
}

void CSXGridControlCustom::InvalidateColumn(int32_t column, bool byDisplayPosition) {
  const int32_t d = byDisplayPosition ? column : GetDisplayPosition(column);
  const SXRectD client = GetClientDocRect();
  SXRectD rect = GetColumnRect(d);
  // Catches a missing column and one of width 0 alike; both repaint the whole client area.
  if (rect.Width() <= 0.0) {
    InvalidateDoc(client);
    return;
  }
  rect.top = client.top;
  rect.bottom = client.bottom;
  InvalidateDoc(Grown(rect, 3.0));
}

void CSXGridControlCustom::InvalidateCell(int32_t row, int32_t column, bool byLayout) {
  int32_t r = row;
  int32_t c = column;
  if (!byLayout) {
    CSXGridControlRow* object = GetRow(row);
    r = object ? object->GetVisibleIndex() : -1;
    c = GetDisplayPosition(column);
  }
  SXRectD rect;
  // A cell that is hidden or not laid out falls back to repainting the whole client area.
  if (!GetCellRect(r, c, false, rect)) {
    InvalidateDoc(GetClientDocRect());
    return;
  }
  InvalidateDoc(Grown(rect, 2.0));
}

void CSXGridControlCustom::InvalidateRangeClip(const SXGridRange& range, const SXRectD* clip) {
  // The area matters only in whole-row or whole-column mode, where the range's rectangle is
  // stretched to its sides. Otherwise just the cells of the range are repainted.
  SXRectD area;
  if (clip) {
    area = *clip;
  } else {
    area = GetClientDocRect();
    area.left = GetFixedColumnsWidth();
    area.top = GetFixedRowsHeight();
  }
  SXRectD rect;
  if (GetRangeRect(range, false, rect)) {
    const SXGridViewFields& o = ReadViewFields();
    if (o.wholeRowSelection) {
      rect.left = area.left;
      rect.right = area.right;
    }
    if (o.wholeColumnSelection) {
      rect.top = area.top;
      rect.bottom = area.bottom;
    }
    InvalidateDoc(Grown(rect, 1.0));
  }
  // Sent even when the range has no rectangle, so listeners hear of ranges that lie outside the
  // layout too.
  OnSelectionRedrawn();
}

// Only sets marks and asks for a redraw; the new column positions and extent are worked out when
// LayoutColumns and UpdateExtent next run, normally at the end of the update.
void CSXGridControlCustom::OnObjectChanged() {
  if (CSXGridControlContext* c = GetGridContext()) {
    c->SetLayoutFlag(CSXGridControlContext::kColumnsLayout);
    c->SetLayoutFlag(CSXGridControlContext::kExtent);
  }
  Redraw();
}

// ---- header manager operations

void CSXGridControlCustom::AddColumnCells(int32_t column) {
  if (CSXGridControlRow* header = CSXGridControlRowContainer::GetRow()) {
    // The header row may or may not be among allRows_. It gets its cell here only if it is not,
    // since the loop below would otherwise add the column to it a second time.
    if (std::find(allRows_.begin(), allRows_.end(), header) == allRows_.end())
      header->AddCell(column);
  }
  for (CSXGridControlRow* row : allRows_)
    if (row) row->AddCell(column);
  OnObjectChanged();
}

void CSXGridControlCustom::RemoveColumnCells(int32_t column) {
  // Runs before the cells go, so this layout still meets rows that hold a cell for the column.
  RecalcLayout(false);
  for (CSXGridControlRow* row : allRows_)
    if (row) row->RemoveCell(column);
  OnObjectChanged();
}

void CSXGridControlCustom::OnColumnsChanged() {
  if (CSXGridControlContext* c = GetGridContext())
    c->SetLayoutFlag(CSXGridControlContext::kColumnsLayout);
  Redraw();
}

void CSXGridControlCustom::SetHeaderRowFixed(bool fixed) {
  if (IsHeaderRowFixed() == fixed) return;
  CSXGridControlHeaderManager::SetHeaderRowFixed(fixed);
  if (CSXGridControlContext* c = GetGridContext())
    c->SetLayoutFlag(CSXGridControlContext::kExtent, false);
}

// A width of 0 or less stands for no limit and is replaced by a very large one. If measuring
// fails, the cell keeps the text extent it had.
void CSXGridControlCustom::LayoutCellText(CSXGridControlCell& cell, double width) {
  if (width <= 0.0) width = 32000.0;
  double w = width;
  double h = 0.0;
  if (text_ && text_->Measure(w, h, SXStringView(cell.GetText()), width)) cell.SetTextExtent(w, h);
}

void CSXGridControlCustom::AttachInplaceEditor(CSXCustomInplaceEdit* editor) {
  if (editor) AttachEditor(editor);
}

// Rebuilds both column tables in display order: columns_ answers by position, columnsByLeft_ by
// coordinate. A missing header still gets an entry of width 0, so indexes in columns_ stay equal
// to display positions.
void CSXGridControlCustom::LayoutColumns(bool force) {
  CSXGridControlContext* c = GetGridContext();
  const bool stale = c && c->GetLayoutFlag(CSXGridControlContext::kColumnsLayout);
  if (!stale && !force) return;
  columns_.clear();
  columnsByLeft_.clear();
  double left = 0.0;
  const int32_t count = GetDisplayedColumnCount();
  for (int32_t i = 0; i < count; ++i) {
    CSXGridControlColumnHeader* column = GetColumnHeaderAtPosition(i);
    const double width = column ? column->GetWidth() : 0.0;
    columns_.push_back({column, left});
    // Columns with the same left edge overwrite each other here. Widths 50, 0 and 80 give left
    // edges 0, 50 and 50, so key 50 ends up with the third column and the one of width 0 cannot be
    // hit.
    columnsByLeft_[left] = {column, i, width};
    left += width;
  }
  if (c) c->SetLayoutFlag(CSXGridControlContext::kColumnsLayout, false);
}

// ---- selection

bool CSXGridControlCustom::IsValidCell(int32_t row, int32_t column) const {
  return row >= 0 && row < GetVisibleRowCount() && column >= 0 &&
         column < GetDisplayedColumnCount();
}

bool CSXGridControlCustom::IsCellInRange(int32_t row, int32_t column) const {
  return row >= 0 && row < GetAllRowCount() && column >= 0 && column < GetColumnCount();
}

// Decides whether the focus may move and may change the target through its reference arguments.
// Returning false refuses the move, and no scrolling or repainting has happened by then.
bool CSXGridControlCustom::PrepareFocusChange(int32_t oldRow, int32_t oldColumn, int32_t& row,
                                              int32_t& column, bool clearFirst) {
  const SXGridViewFields& o = ReadViewFields();
  // The option holds a model column. If that column is hidden the position becomes negative, the
  // check below fails, and the focus cannot move until the column is shown or the option is
  // changed.
  if (o.forcedFocusColumn >= 0) column = GetDisplayPosition(o.forcedFocusColumn);
  if (!IsValidCell(row, column) || !GetRowLayout(row) || column < 0) return false;
  if (IsHeaderRowFixed() && row < GetFixedRowCount()) return false;
  if (!focusTrackingOff_) EnsureCellVisible(row, column, true);
  // In band modes a focus move changes the look of whole bands, so the old and the new one are
  // both repainted. With clearFirst this is skipped.
  if (o.wholeRowSelection && row != oldRow && !clearFirst) {
    if (oldRow >= 0) InvalidateRow(oldRow, true);
    InvalidateRow(row, true);
  }
  if (o.wholeColumnSelection && column != oldColumn && !clearFirst) {
    if (oldColumn >= 0) InvalidateColumn(oldColumn, true);
    InvalidateColumn(column, true);
  }
  return true;
}

void CSXGridControlCustom::SelectAll() {
  CSXGridControlSelectManager::SelectAll();
  // Puts the focus on the first cell that is not fixed. False for clearFirst keeps the selection
  // just made, and the qualified call goes past this class's own SetFocusCell with its focus
  // notification.
  CSXGridControlSelectManager::SetFocusCell(GetFixedRowCount(), GetFixedColumnCount(), false);
  Redraw();
}

// Repaints first and clears last, because the ranges to repaint are read from the selection
// itself. If all is selected, or both band modes are on, one full redraw replaces the single
// ranges.
void CSXGridControlCustom::ClearSelection() {
  const SXGridViewFields& o = ReadViewFields();
  if (IsAllSelected() || (o.wholeRowSelection && o.wholeColumnSelection)) {
    Redraw();
  } else {
    SXRectD clip = GetClientDocRect();
    const bool banded = o.wholeRowSelection || o.wholeColumnSelection;
    if (banded) {
      clip.left = GetFixedColumnsWidth();
      clip.top = GetFixedRowsHeight();
      clip = Grown(clip, 1.0);
    }
    // A copy is walked, because each InvalidateRangeClip notifies listeners, and one of them could
    // change the selection during the loop.
    const std::vector<SXGridRange> ranges = GetRanges();
    for (const SXGridRange& r : ranges) InvalidateRangeClip(r, banded ? &clip : nullptr);
  }
  CSXGridControlSelectManager::ClearSelection();
}

bool CSXGridControlCustom::GetSelectedRows(std::vector<int32_t>& rows) const {
  const bool any = CSXGridControlSelectManager::GetSelectedRows(rows);
  // Selecting all may leave no rows listed. The list is then filled with the layout positions of
  // the rows below the fixed ones: with one fixed row and four visible rows it becomes 1, 2, 3. A
  // grid with fixed rows alone gives false.
  if (IsAllSelected() && rows.empty()) {
    for (int32_t r = GetFixedRowCount(); r < GetVisibleRowCount(); ++r) rows.push_back(r);
    return !rows.empty();
  }
  return any;
}

void CSXGridControlCustom::SetWholeRowMode(bool on) {
  const bool changed = IsWholeRowMode() != on;
  CSXGridControlSelectManager::SetWholeRowMode(on);
  if (changed) Redraw();
}

void CSXGridControlCustom::OnSelectionChanged() {
  Notify(kGridSelectionChanged, 0, 0);
}

void CSXGridControlCustom::OnSelectionRedrawn() {
  Notify(kGridSelectionRedrawn, 0, 0);
}

// Without raw the arguments are model indexes and are translated first; a hidden row or column
// becomes -1. After the base call only the watch and the result are used, since a listener may
// have destroyed the grid.
bool CSXGridControlCustom::SetFocusCell(int32_t row, int32_t column, bool clearFirst, bool raw) {
  if (!raw) {
    CSXGridControlRow* r = row >= 0 ? GetRow(row) : nullptr;
    row = r ? r->GetVisibleIndex() : -1;
    column = GetDisplayPosition(column);
  }
  const CSXAliveWatch self = WatchAlive();
  if (!CSXGridControlSelectManager::SetFocusCell(row, column, clearFirst)) return false;
  if (self.IsAlive()) Notify(kGridFocusMoved, 0, 0);
  return true;
}

// Takes layout positions. The first move with shift stores the present focus cell as the anchor,
// and later ones stretch the range from there: from row 3, two steps down select 3 to 4 and then 3
// to 5. A move without shift drops the anchor.
void CSXGridControlCustom::MoveFocus(int32_t row, int32_t column, int32_t modifiers) {
  if (column < 0 || column >= GetDisplayedColumnCount()) return;
  if (row < 0 || row >= GetAllRowCount()) return;
  SXGridAnchor& anchor = SXGridShiftAnchor();
  const bool shift = (modifiers & 1) != 0;
  if (shift && !IsValidCell(anchor.row, anchor.column)) {
    GetFocusCell(anchor.row, anchor.column);
  } else if (!shift && IsValidCell(anchor.row, anchor.column)) {
    anchor = SXGridAnchor();
  }
  const CSXAliveWatch self = WatchAlive();
  ClearSelection();
  if (!self.IsAlive()) return;
  if (shift && anchor.row >= 0 && anchor.column >= 0) {
    ReplaceLastRange({anchor.row, anchor.column, row, column, true});
    if (!self.IsAlive()) return;
  }
  // With shift the selection must not be cleared, or the range set just above would be lost.
  SetFocusCell(row, column, !shift, true);
  if (self.IsAlive()) Redraw();
}

// ---- keyboard

bool CSXGridControlCustom::OnGridKeyDown(int32_t keyCode, int32_t modifiers) {
  if (modifiers & 2) return false;
  int32_t row = -1;
  int32_t column = -1;
  GetFocusCell(row, column);
  if (!IsCellInRange(row, column)) return false;
  if (keyCode == kKeyEnter) {
    // On the last row Enter counts as handled but moves nothing, so the key does not go on to
    // anyone else.
    if (row + 1 >= GetVisibleRowCount()) return true;
    const CSXAliveWatch self = WatchAlive();
    ClearSelection();
    if (self.IsAlive()) SetFocusCell(row + 1, column, true, true);
    return true;
  }
  // Only the key code of F2 opens the editor; typed characters arrive apart (OnGridChar).
  if (keyCode == kKeyF2) return BeginInplaceEdit(row, column, 0, -1, -1);
  return false;
}

bool CSXGridControlCustom::OnGridChar(int32_t character, int32_t modifiers) {
  if (modifiers & 2) return false;
  int32_t row = -1;
  int32_t column = -1;
  GetFocusCell(row, column);
  if (!IsCellInRange(row, column)) return false;
  // Space opens the editor just as F2 does, without handing over the space as the first character.
  if (character == 0x20) return BeginInplaceEdit(row, column, 0, -1, -1);
  // Every printable character starts editing with it; control characters do nothing.
  if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0))
    return false;
  return BeginInplaceEdit(row, column, character, -1, -1);
}

void CSXGridControlCustom::MoveLeft(int32_t modifiers) {
  int32_t row = -1;
  int32_t column = -1;
  GetFocusCell(row, column);
  if (row >= 0 && column >= 0) {
    // Stops at the first column that is not fixed. With no focus cell, the branch below starts at
    // the last displayed column instead, so that moving left enters the grid from the right.
    if (column <= GetFixedColumnCount()) return;
    MoveFocus(row, column - 1, modifiers);
  } else {
    MoveFocus(GetFixedRowCount(), GetDisplayedColumnCount() - 1, modifiers);
  }
}

void CSXGridControlCustom::MoveRight(int32_t modifiers) {
  int32_t row = -1;
  int32_t column = -1;
  GetFocusCell(row, column);
  if (row >= 0 && column >= 0) {
    if (column >= GetDisplayedColumnCount() - 1) return;
    MoveFocus(row, column + 1, modifiers);
  } else {
    // With no focus cell the move starts at the first cell outside the fixed rows and columns.
    MoveFocus(GetFixedRowCount(), GetFixedColumnCount(), modifiers);
  }
}

void CSXGridControlCustom::MoveUp(int32_t modifiers) {
  int32_t row = -1;
  int32_t column = -1;
  GetFocusCell(row, column);
  if (row >= 0 && column >= 0) {
    if (row < GetFixedRowCount()) return;
    MoveFocus(row - 1, column, modifiers);
  } else {
    MoveFocus(GetAllRowCount(), GetFixedColumnCount(), modifiers);
  }
}

void CSXGridControlCustom::MoveDown(int32_t modifiers) {
  int32_t row = -1;
  int32_t column = -1;
  GetFocusCell(row, column);
  if (row >= 0 && column >= 0) {
    if (row <= 0 || row >= GetVisibleRowCount() - 1) return;
    MoveFocus(row + 1, column, modifiers);
  } else {
    MoveFocus(GetFixedRowCount(), GetFixedColumnCount(), modifiers);
  }
}

// Compares the cell as laid out with the visible part of the document and scrolls each axis by as
// little as it needs. Fixed columns are left out horizontally and fixed rows vertically, since
// they stay on screen anyway.
void CSXGridControlCustom::EnsureCellVisible(int32_t row, int32_t column, bool raw) {
  if (!raw) {
    CSXGridControlRow* r = GetRow(row);
    row = r ? r->GetVisibleIndex() : -1;
    column = GetDisplayPosition(column);
  }
  SXRectD cell;
  if (!GetCellRect(row, column, true, cell)) return;
  const SXRectD client = GetClientDocRect();
  // A pane folded away shows no cell: scrolling it would only leave it scrolled when it opens.
  if (client.Width() <= 0.0 || client.Height() <= 0.0) return;
  const SXPointD scroll = view_.GetScrollPos();
  double sx = scroll.x;
  double sy = scroll.y;
  if (column >= GetFixedColumnCount()) {
    const double fixedWidth = GetFixedColumnsWidth();
    // With no scrolling so far, a client area ending at 400 and a cell ending at 519, sx becomes
    // 519 - 400 + 0 + 1 = 120; the extra unit makes up for cell rectangles stopping one short.
    if (cell.right > client.right) sx = cell.right - client.right + sx + 1.0;
    // Tested second, so it wins when a cell is too wide to fit: its left edge is then placed right
    // beside the fixed columns. A cell at 200 behind a fixed band of 50 gives 150.
    if (client.left + fixedWidth > cell.left) sx = cell.left - fixedWidth;
  }
  if (row >= GetFixedRowCount()) {
    const double fixedHeight = GetFixedRowsHeight();
    if (cell.bottom > client.bottom) sy = cell.bottom - client.bottom + sy + 1.0;
    if (client.top + fixedHeight > cell.top) sy = cell.top - fixedHeight;
  }
  sx = std::max(0.0, sx);
  sy = std::max(0.0, sy);
  if (std::fabs(sx - scroll.x) <= kKeyTolerance && std::fabs(sy - scroll.y) <= kKeyTolerance)
    return;
  view_.ScrollTo(sx, sy);
  // Listeners are told after the view has moved, and separately for each axis that really changed.
  if (std::fabs(sx - scroll.x) > kKeyTolerance) {
    CSXNotificationScroll n(CSXNotificationScroll::kScrolledX, 0, sx);
    view_.BroadcastNotification(&n);
  }
  if (std::fabs(sy - scroll.y) > kKeyTolerance) {
    CSXNotificationScroll n(CSXNotificationScroll::kScrolledY, 0, sy);
    view_.BroadcastNotification(&n);
  }
}

// ---- in-place editing

bool CSXGridControlCustom::CanEditCell(int32_t row, int32_t column, SXRectD* rectOut,
                                       CSXGridControlCell** cellOut) {
  // Each test must hold before an edit may open. A cell needs an editor of its own or one from its
  // column, its row needs a data object to write to, and rows in the fixed container are refused.
  if (!IsValidCell(row, column)) return false;
  SXRectD rect;
  if (!GetCellRect(row, column, false, rect)) return false;
  CSXGridControlRow* r = GetRowLayout(row);
  if (!r) return false;
  CSXGridControlRowContainer* container = r->GetContainer();
  if (!container || container->IsFixedRowContainer()) return false;
  if (!r->GetDataObject()) return false;
  CSXGridControlCell* cell = r->GetCell(GetColumnAtPosition(column));
  if (!cell || cell->TestFlags(kGridCellReadOnly)) return false;
  CSXGridControlColumnHeader* header = GetColumnHeaderAtPosition(column);
  if (!cell->GetInplaceEditor() && !(header && header->HasInplaceEditor())) return false;
  // Narrows the cell's rectangle to its content, and the step after it converts that to view
  // coordinates, where the editor is placed. Both outputs are left alone when the answer is no.
  if (!GetCellContentRect(row, column, rect)) return false;
  view_.DocToViewRect(rect);
  if (rectOut) *rectOut = rect;
  if (cellOut) *cellOut = cell;
  return true;
}

bool CSXGridControlCustom::BeginInplaceEdit(int32_t row, int32_t column, int32_t firstCharacter,
                                            double x, double y) {
  // One edit at a time: a new one is refused while another is open, so a caller has to end or
  // cancel that one first.
  if (IsEditing() || GetCurrentEditor()) return false;
  SXRectD rect;
  CSXGridControlCell* cell = nullptr;
  if (!CanEditCell(row, column, &rect, &cell)) return false;
  CSXCustomInplaceEdit* editor = cell->GetInplaceEditor();
  // An editor set on the cell goes before the one its column offers.
  if (!editor) {
    CSXGridControlColumnHeader* header = GetColumnHeaderAtPosition(column);
    editor = header ? header->GetInplaceEditor() : nullptr;
  }
  if (!editor) return false;
  AttachEditor(editor);
  // Stored before the editor opens, so that calls made while it opens already find the edited
  // position and the typed character.
  editRow_ = row;
  editColumn_ = column;
  firstCharacter_ = firstCharacter;
  // CanEditCell has just found this row and its data object, so neither can be null here.
  auto* data = static_cast<CSXInplaceEditBaseData*>(GetRowLayout(row)->GetDataObject());
  const CSXAliveWatch self = WatchAlive();
  void* opened = nullptr;
  // A coordinate of -1 means the edit was started from the keyboard and has no click point.
  // Otherwise the document point is converted and passed relative to the editor's corner.
  if (x == -1 || y == -1) {
    opened = BeginEdit(editor, data, rect, firstCharacter != 0 ? -2 : -1);
  } else {
    SXPointD p(x, y);
    view_.DocToViewPoint(p);
    opened = BeginEditAt(editor, data, rect, p.x - rect.left, p.y - rect.top);
  }
  if (!self.IsAlive()) return false;
  // If opening failed, the remembered position must go, or later code would take this cell for the
  // edited one.
  if (!opened || !GetCurrentEditor()) {
    ClearEdit();
    return false;
  }
  return true;
}

// The cell is found anew from the stored layout positions on each call, so no cell pointer is held
// while the editor is open.
CSXGridControlCell* CSXGridControlCustom::GetEditedCell() const {
  return IsEditing() ? GetCellAt(editRow_, editColumn_) : nullptr;
}

void CSXGridControlCustom::ClearEdit() {
  editRow_ = editColumn_ = -1;
  spare1_ = spare2_ = -1;
  firstCharacter_ = 0;
}

// The stored position is cleared even when no editor was open, so this call also tidies up after
// one that has already gone.
void CSXGridControlCustom::EndInplaceEdit() {
  if (GetCurrentEditor()) EndEdit();
  ClearEdit();
}

void CSXGridControlCustom::CancelInplaceEdit() {
  CancelEdit();
}

bool CSXGridControlCustom::CancelEdit() {
  // Copied first, because the base call may end up clearing these fields and the cell still has to
  // be repainted afterwards.
  const int32_t row = editRow_;
  const int32_t column = editColumn_;
  const bool had = CSXSubstrateInplaceEdit::CancelEdit();
  if (row >= 0) InvalidateCell(row, column, true);
  ClearEdit();
  return had;
}

void CSXGridControlCustom::FocusView() {
  view_.SetViewFocus();
}

// Opens an update level that OnCommitEnd closes, so that the changes of one edit, including those
// listeners make before it is applied, form one undo command. The two calls must come in pairs.
void CSXGridControlCustom::OnCommitBegin(CSXCustomInplaceEdit*) {
  BeginUpdateLevel();
  Notify(kGridEditBeforeApply, reinterpret_cast<intptr_t>(GetEditedCell()), 0);
}

void CSXGridControlCustom::OnCommitEnd(CSXCustomInplaceEdit*) {
  const CSXAliveWatch self = WatchAlive();
  Notify(kGridEditAfterApply, reinterpret_cast<intptr_t>(GetEditedCell()), 0);
  // If a listener destroyed the grid, its update bracket went with it and there is no level left
  // to close.
  if (!self.IsAlive()) return;
  if (editRow_ >= 0) InvalidateCell(editRow_, editColumn_, true);
  ClearEdit();
  // Closed last, because ending the outermost level runs layout and calls out, and no member may
  // be touched after that.
  EndUpdateLevel();
}

// ---- content rectangle and tree hooks (the tree grid adds the tree)

bool CSXGridControlCustom::GetCellContentRect(int32_t, int32_t, SXRectD& rect) {
  rect.left += 2.0;
  rect.top += 1.0;
  rect.bottom -= 1.0;
  return true;
}

void CSXGridControlCustom::DrawCellImages(ITKGraphics&, CSXGridControlCell&, SXRectD&) {}

bool CSXGridControlCustom::OnTreeButtonClick(void*, double, double, double) {
  return false;
}

// ---- printing

void CSXGridControlCustom::SetPrintPages(int32_t across, int32_t down) {
  // Held at 1 or more, because PreparePage divides by the number of pages across.
  print_.pagesAcross = std::max(1, across);
  print_.pagesDown = std::max(1, down);
}

bool CSXGridControlCustom::BeginPrinting(const SXRectD& pageRect) {
  SXRectD page = pageRect;
  if (page.Width() <= 0.0 || page.Height() <= 0.0) page = view_.GetClientRect();
  print_.page = page;
  const double width = GetTotalWidth();
  const double height = GetTotalHeight();
  // A grid without a displayed column or row has nothing to scale: nothing is printed.
  if (width <= 0.0 || height <= 0.0) {
    print_.printing = false;
    print_.scaleX = print_.scaleY = 0.0;
    return false;
  }
  const double sx = page.Width() * print_.pagesAcross * 0.8 / width;
  const double sy = page.Height() * print_.pagesDown * 0.8 / height;
  // One scale serves both axes and keeps the proportions. For a page of 800 by 1000, one page
  // across and two down, a grid of 1600 by 2000 gives 800 * 0.8 / 1600 = 0.4 and 2000 * 0.8 / 2000
  // = 0.8, so 0.4 is used.
  print_.scaleX = print_.scaleY = std::min(sx, sy);
  print_.printing = true;
  return true;
}

void CSXGridControlCustom::EndPrinting() {
  print_.printing = false;
}

// Pages count from 0, left to right and then down. With two across and three down, page 3 is
// column 1 of row 1: it has neighbours above, below and to the left but none to the right, and its
// origin is one page width and one page height in.
void CSXGridControlCustom::PreparePage(int32_t page) {
  const int32_t c = page % print_.pagesAcross;
  const int32_t r = page / print_.pagesAcross;
  print_.above = r > 0;
  print_.left = c > 0;
  print_.right = c < print_.pagesAcross - 1;
  print_.below = r < print_.pagesDown - 1;
  print_.originX = print_.page.Width() * c;
  print_.originY = print_.page.Height() * r;
}

// Must give the same result as the translation and scaling that PrintPage sets up, or positions
// worked out here would miss what is drawn. At scale 0.4 on the first page, x = 500 lands 200
// units right of the page's left edge.
SXPointD CSXGridControlCustom::DocToPage(const SXPointD& p) const {
  return SXPointD(p.x * print_.scaleX - print_.originX + print_.page.left,
                  p.y * print_.scaleY - print_.originY + print_.page.top);
}

SXRectD CSXGridControlCustom::DocToPage(const SXRectD& r) const {
  const SXPointD a = DocToPage(SXPointD(r.left, r.top));
  const SXPointD b = DocToPage(SXPointD(r.right, r.bottom));
  return SXRectD(a.x, a.y, b.x, b.y);
}

void CSXGridControlCustom::PrintPage(int32_t page, ITKGraphics& graphics) {
  if (!print_.printing) return;
  PreparePage(page);
  // The clip is set before the transform, so it is in page units. The translation then moves this
  // page's share of the grid beneath it, and the clip cuts off what belongs to neighbouring pages.
  // The pops undo the pushes in reverse order.
  graphics.PushClipRect(print_.page.left, print_.page.top, print_.page.Width(),
                        print_.page.Height());
  graphics.PushTransform();
  graphics.Translate(print_.page.left - print_.originX, print_.page.top - print_.originY);
  graphics.Scale(print_.scaleX, print_.scaleY);
  DrawContent(graphics, nullptr);
  graphics.PopTransform();
  graphics.PopClip();
}

// ---- scrolling and size

double CSXGridControlCustom::OnScrollRequest(bool horizontal, double position) {
  // The editor was placed for the old scroll position, so an open edit is cancelled, not
  // committed, before the view moves.
  if (GetCurrentEditor()) CancelEdit();
  const SXPointD scroll = view_.GetScrollPos();
  SXRectD client = view_.GetClientRect();
  view_.ViewToDocRect(client);
  // The fixed band stays put while the rest scrolls, so its old image has to be painted again.
  // When scrolling back, the strip grows by the distance moved: a band of 50 and a move from 200
  // to 120 give 50 + 1 + 80 = 131 units.
  SXRectD strip = client;
  if (horizontal) {
    strip.right = client.left + GetFixedColumnsWidth() + 1.0;
    if (scroll.x > position) strip.right += scroll.x - position;
  } else {
    strip.bottom = client.top + GetFixedRowsHeight() + 1.0;
    if (scroll.y > position) strip.bottom += scroll.y - position;
  }
  InvalidateDoc(strip);
  return position;
}

void CSXGridControlCustom::OnViewSizeChanged(double, double) {}

// ---- options

void CSXGridControlCustom::Reset() {
  SXGridUpdateScope scope(*this);
  CancelInplaceEdit();
  ClearEdit();
  if (auto* o = WriteViewFields()) {
    o->horizontalLines = true;
    o->verticalLines = true;
    o->dividersInBandsOnly = true;
    o->option4 = true;
    o->rowsResizable = true;
    o->wholeRowSelection = true;
    o->wholeColumnSelection = false;
    o->defaultRowHeight = 20.0;
    o->optionValue = 0;
    o->forcedFocusColumn = -1;
  }
  // Marked after the scope has opened, because OnUpdateBegin clears this mark and would drop it if
  // it were set earlier.
  rowsDirty_ = true;
  CSXGridControlContext* c = GetGridContext();
  if (c && c->GetLayoutFlag(CSXGridControlContext::kExtent))
    view_.SetExtent(SXRectD(0.0, 0.0, GetTotalWidth(), GetTotalHeight()));
}

// As in the setters below, an unchanged value returns before WriteViewFields, so neither the
// stored fields nor the screen are touched for nothing.
void CSXGridControlCustom::SetShowHorizontalLines(bool on) {
  if (ReadViewFields().horizontalLines == on) return;
  if (auto* o = WriteViewFields()) o->horizontalLines = on;
  Redraw();
}

void CSXGridControlCustom::SetShowVerticalLines(bool on) {
  if (ReadViewFields().verticalLines == on) return;
  if (auto* o = WriteViewFields()) o->verticalLines = on;
  Redraw();
}

// Stores the value without a redraw, unlike the options for lines and for whole-row selection.
void CSXGridControlCustom::SetRowsResizable(bool on) {
  if (ReadViewFields().rowsResizable == on) return;
  if (auto* o = WriteViewFields()) o->rowsResizable = on;
}

void CSXGridControlCustom::SetDividersInBandsOnly(bool on) {
  if (ReadViewFields().dividersInBandsOnly == on) return;
  if (auto* o = WriteViewFields()) o->dividersInBandsOnly = on;
}

void CSXGridControlCustom::SetWholeRowSelection(bool on) {
  if (ReadViewFields().wholeRowSelection == on) return;
  if (auto* o = WriteViewFields()) o->wholeRowSelection = on;
  Redraw();
}

// Holds a model column, and a negative value turns it off. The focus does not move now;
// PrepareFocusChange applies the column at the next focus change.
void CSXGridControlCustom::SetForcedFocusColumn(int32_t column) {
  if (ReadViewFields().forcedFocusColumn == column) return;
  if (auto* o = WriteViewFields()) o->forcedFocusColumn = column;
}

// ---- notifications

intptr_t CSXGridControlCustom::Notify(int32_t kind, intptr_t first, intptr_t second) {
  if (kind == 0) return second;
  CSXGridNotificationMessage message(kind, first, second, this);
  const CSXAliveWatch self = WatchAlive();
  BroadcastNotification(&message);
  if (self.IsAlive()) AfterNotify(kind, first, message.GetSecond());
  return message.GetSecond();
}

bool CSXGridControlCustom::HandleNotification(CSXBroadcaster* sender,
                                              CSXNotification* notification) {
  if (auto* undo = dynamic_cast<CSXStateUndoNotification*>(notification)) {
    if (IsDeleted()) return false;
    const int32_t id = undo->GetId();
    if (id == CSXStateUndoNotification::kUndo || id == CSXStateUndoNotification::kRedo) {
      // An undo or redo may have changed any row or column, so both layouts are forced instead of
      // trusting the marks. The extent follows them because it is computed from both, and the
      // selection is dropped because its positions may now mean other cells.
      rowsDirty_ = true;
      LayoutColumns(true);
      RecalcLayout(true);
      UpdateExtent(true);
      CSXGridControlSelectManager::ClearSelection();
      Redraw();
    } else if (id == CSXStateUndoNotification::kStepBegins) {
      // An open edit is committed before the step begins, so its change does not fall into the
      // middle of the step.
      if (GetCurrentEditor()) EndInplaceEdit();
    }
    return false;
  }
  auto* message = dynamic_cast<CSXNotificationMessage*>(notification);
  // Id 0 from a column header is taken as a change to the column, which makes the column positions
  // and the extent stale.
  if (message && message->GetId() == 0 && dynamic_cast<CSXGridControlColumnHeader*>(sender)) {
    OnObjectChanged();
    return true;
  }
  return CSXGridControlHeaderManager::HandleNotification(sender, notification);
}

void CSXGridControlCustom::OnRestored() {
  CSXGridControlHeaderManager::OnRestored();
  // Restored fields may no longer match the rows laid out before, so the rows are marked for a new
  // layout.
  rowsDirty_ = true;
}

// ---- update bracket

void CSXGridControlCustom::OnUpdateBegin() {
  if (CSXGridControlContext* c = GetGridContext()) c->ClearLayoutFlags();
  rowsDirty_ = false;
}

void CSXGridControlCustom::OnUpdateCommit() {
  const CSXAliveWatch self = WatchAlive();
  // Columns come first and the extent last, since UpdateExtent reads the results of both layouts.
  // Unforced calls leave unmarked parts as they are.
  LayoutColumns(false);
  RecalcLayout(false);
  // The row layout may call out and end the grid, so the watch is asked before any member is used
  // again.
  if (!self.IsAlive()) return;
  UpdateExtent(false);
  Redraw();
}

// ---- manager hooks and record

void CSXGridControlCustom::GetCreators(SXGridCreatorMap& creators) {
  CSXGridControlHeaderManager::GetCreators(creators);
}

void CSXGridControlCustom::OnEndLoad() {
  CSXGridControlHeaderManager::OnEndLoad();
  rowsDirty_ = true;
}

// The values have no tags, so reading must follow the writing order exactly: seven flags, the row
// height as a double, then two integers. A field added or moved on one side alone would shift all
// values after it.
void CSXGridControlCustom::Serialize(CSXArch& ar) {
  CSXGridControlHeaderManager::Serialize(ar);
  if (ar.IsStoring()) {
    const SXGridViewFields& o = ReadViewFields();
    ar.WriteBool(o.horizontalLines);
    ar.WriteBool(o.verticalLines);
    ar.WriteBool(o.dividersInBandsOnly);
    ar.WriteBool(o.option4);
    ar.WriteBool(o.rowsResizable);
    ar.WriteBool(o.wholeRowSelection);
    ar.WriteBool(o.wholeColumnSelection);
    ar.WriteDouble(o.defaultRowHeight);
    ar.WriteLong(o.optionValue);
    ar.WriteLong(o.forcedFocusColumn);
    return;
  }
  auto* o = WriteViewFields();
  if (!o) return;
  ar.ReadBool(o->horizontalLines);
  ar.ReadBool(o->verticalLines);
  ar.ReadBool(o->dividersInBandsOnly);
  ar.ReadBool(o->option4);
  ar.ReadBool(o->rowsResizable);
  ar.ReadBool(o->wholeRowSelection);
  ar.ReadBool(o->wholeColumnSelection);
  ar.ReadDouble(o->defaultRowHeight);
  ar.ReadLong(o->optionValue);
  ar.ReadLong(o->forcedFocusColumn);
}
