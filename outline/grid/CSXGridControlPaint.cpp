// Painting of the grid view: the whole paint in four passes, one cell, the selection and the
// focus frame.

#include <algorithm>

#include "outline/grid/CSXGridControlCustom.h"
#include "outline/grid/CSXGridControlPaint.h"
#include "outline/grid/CSXGridControlStyleAttrib.h"
#include "view/graphics/ITKGraphics.h"
#include "view/text/CSXRichTextService.h"
#include "view/views/ISXViewService.h"

namespace {
// The view services' colours when the grid is not hosted.
uint32_t FallbackColor(int32_t role) {
  switch (role) {
    case ISXViewService::kWindowColor:
      return 0xFFFFFF;
    case ISXViewService::kHighlightColor:
      return 0xD77800;
    case ISXViewService::kWindowTextColor:
      return 0x000000;
    default:
      return 0xFFFFFF;
  }
}

void FillRect(ITKGraphics& g, const SXRectD& r, const CTKBrush& brush) {
  // Empty or inverted rectangles are dropped here, so callers may pass the result of a clipping
  // without testing it.
  if (r.right <= r.left || r.bottom <= r.top) return;
  g.BeginPath();
  g.AddRectangle(r.left, r.top, r.Width(), r.Height());
  g.FillPath(brush);
}
}  // namespace

const TK_PEN& SXGridDefaultPen() {
  static const TK_PEN pen = [] {
    TK_PEN p;
    p.InitWith(TK_COLOR::FromARGB(150, 13, 33, 50), 1.0, 0);
    return p;
  }();
  return pen;
}

const CTKBrush& SXGridDefaultBrush() {
  static const CTKBrush brush(1, TK_COLOR::FromARGB(150, 180, 200, 238),
                              TK_COLOR::FromARGB(150, 180, 200, 238));
  return brush;
}

void SXGridDrawHeaderLook(ITKGraphics& g, const SXRectD& r, int32_t state) {
  // A flat header cell: a light band, darker when pressed (5) or hot (7), closed by a line.
  const uint8_t shade = state == 5 ? 200 : (state == 7 ? 225 : 240);
  // The fill and the lines reach past the rectangle. For a cell whose right edge is 100 the fill
  // ends at 101 and the closing line is centred on 100.5, so a line one unit wide covers 100 to
  // 101.
  FillRect(g, SXRectD(r.left, r.top, r.right + 1.0, r.bottom + 1.0),
           CTKBrush(TKBrushSolid, TK_COLOR::FromARGB(255, shade, shade, shade), TK_COLOR()));
  TK_PEN pen;
  pen.InitWith(TK_COLOR::FromARGB(255, 160, 160, 160), 1.0, 1);
  g.BeginPath();
  g.AddLine(r.left, r.bottom + 0.5, r.right + 1.0, r.bottom + 0.5);
  g.AddLine(r.right + 0.5, r.top, r.right + 0.5, r.bottom + 1.0);
  g.StrokePath(pen);
}

ISXViewService* CSXGridControlCustom::GetViewService() {
  return view_.GetService();
}

TK_COLOR CSXGridControlCustom::SystemColor(int32_t role, uint8_t alpha) {
  ISXViewService* service = GetViewService();
  const uint32_t value = service ? service->GetSystemColor(role) : FallbackColor(role);
  return MakeColorFromRGB(value, alpha);
}

CTKBrush CSXGridControlCustom::OverlayBrush() {
  const TK_COLOR c = SystemColor(ISXViewService::kHighlightColor, 150);
  return CTKBrush(TKBrushSolid, c, c);
}

CTKBrush CSXGridControlCustom::SelectionBrush() {
  // A negative selectionColor_ means that none is set, and the system highlight colour is used.
  // The low alpha keeps the cells readable, as this brush is laid over cells that are already
  // painted.
  TK_COLOR c = selectionColor_ < 0 ? SystemColor(ISXViewService::kHighlightColor, 30)
                                   : MakeColorFromRGB(static_cast<uint32_t>(selectionColor_), 30);
  return CTKBrush(TKBrushSolid, c, c);
}

TK_PEN CSXGridControlCustom::GridPen() {
  TK_PEN pen;
  CSXGridControlStyleManager* manager = GetStyleManager();
  CSXGridControlStyle* style = manager ? manager->GetDefaultStyle() : nullptr;
  // Without a style manager or a default style the pen stays as constructed.
  if (style) style->GetPen(pen, kGridLineColor, kGridLineStyle, kGridLineWidth, false);
  return pen;
}

void CSXGridControlCustom::DrawHeaderItem(ITKGraphics& graphics, const SXRectD& rect,
                                          int32_t state) {
  SXGridDrawHeaderLook(graphics, rect, state);
}

void CSXGridControlCustom::OnDraw(ITKGraphics& graphics, const SXRectD& update) {
  CSXGridControlContext* c = GetGridContext();
  // DrawContent takes its positions from the row and column layout, so with any of these marks set
  // it would put cells at outdated places.
  const bool stale = rowsDirty_ || (c && (c->GetLayoutFlag(CSXGridControlContext::kRowsLayout) ||
                                          c->GetLayoutFlag(CSXGridControlContext::kColumnsLayout)));
  if (stale) {
    // A batch is under way: the layout comes at its end, and the area is painted then.
    InvalidateDoc(update);
    return;
  }
  DrawContent(graphics, &update);
}

void CSXGridControlCustom::DrawContent(ITKGraphics& graphics, const SXRectD* updateIn) {
  const bool printing = print_.printing;
  SXRectD area;
  SXRectD update;
  const double totalW = GetTotalWidth();
  const double totalH = GetTotalHeight();
  if (printing) {
    // Printing works on the whole document from its origin. On screen the area is the visible
    // part, cut at the last row and column so that lines and selection do not run into the empty
    // space behind them.
    area = SXRectD(0.0, 0.0, totalW, totalH);
    update = updateIn ? *updateIn : area;
  } else {
    area = GetClientDocRect();
    area.right = std::min(area.right, totalW);
    area.bottom = std::min(area.bottom, totalH);
    update = updateIn ? *updateIn : area;
  }
  const TK_COLOR window = SystemColor(ISXViewService::kWindowColor, 255);
  // Covers the whole update rectangle, also beyond the last cell. Cells without a style of their
  // own paint no background and rely on this fill.
  FillRect(graphics, update, CTKBrush(TKBrushSolid, window, window));

  const int32_t rowCount = GetVisibleRowCount();
  const int32_t columnCount = GetDisplayedColumnCount();
  const int32_t fixedRows = std::min(GetFixedRowCount(), rowCount);
  const int32_t fixedColumns = std::min(GetFixedColumnCount(), columnCount);
  int32_t firstRow = -1;
  int32_t firstColumn = -1;
  int32_t lastRow = -1;
  int32_t lastColumn = -1;
  RowAtY(update.top, firstRow, printing);
  ColumnAtX(update.left, firstColumn, printing);
  RowAtY(update.bottom, lastRow, printing);
  ColumnAtX(update.right, lastColumn, printing);
  firstRow = std::max(firstRow, 0);
  firstColumn = std::max(firstColumn, 0);
  // The end indexes are exclusive. If the bottom of the update lies in row 7, endRow is 8; if no
  // row is found there, lastRow stays negative and the painting runs to the last row.
  const int32_t endRow = lastRow < 0 ? rowCount : lastRow + 1;
  const int32_t endColumn = lastColumn < 0 ? columnCount : lastColumn + 1;

  if (printing) {
    // On paper one pass is enough: nothing is scrolled under a fixed band.
    DrawCells(graphics, firstRow, endRow, firstColumn, endColumn);
  } else {
    // The scrolling rows start under the fixed band, wherever the update area begins.
    int32_t scrollFirstRow = firstRow;
    int32_t scrollFirstColumn = firstColumn;
    RowAtY(std::max(update.top, area.top + GetFixedRowsHeight()), scrollFirstRow, true);
    ColumnAtX(std::max(update.left, area.left + GetFixedColumnsWidth()), scrollFirstColumn, true);
    // Keeps the scrolling pass out of the fixed rows: with two fixed rows, a found row 1 is raised
    // to 2. If the update touches only the fixed band, endRow is at most fixedRows and the pass
    // draws nothing.
    scrollFirstRow = std::max({scrollFirstRow, fixedRows, 0});
    scrollFirstColumn = std::max({scrollFirstColumn, fixedColumns, 0});
    // The order of the four passes matters. A scrolled cell can reach partly under a fixed band,
    // so the body comes first, the fixed rows and fixed columns paint over it, and the corner
    // where both meet comes last.
    DrawCells(graphics, scrollFirstRow, endRow, scrollFirstColumn, endColumn);
    DrawCells(graphics, 0, fixedRows, firstColumn, endColumn);
    DrawCells(graphics, scrollFirstRow, endRow, 0, fixedColumns);
    DrawCells(graphics, 0, fixedRows, 0, fixedColumns);
    // Continues the header look to the right of the last column. With a total width of 500, an
    // update ending at 501 draws nothing here and one ending at 502 does.
    if (totalW + 1.0 < update.right && fixedRows > 0) {
      DrawHeaderItem(
          graphics,
          SXRectD(totalW, update.top, update.right, update.top + GetFixedRowsHeight() - 1.0), 4);
    }
  }

  const SXGridViewFields& o = ReadViewFields();
  // Grid lines are kept out of the fixed bands, whose cells draw their own borders.
  const double left = std::max(area.left + GetFixedColumnsWidth(), update.left);
  const double right = std::min(area.right, update.right);
  const double top = std::max(area.top + GetFixedRowsHeight(), update.top);
  const double bottom = std::min(area.bottom, update.bottom);
  const TK_PEN pen = GridPen();
  if (left < right && o.horizontalLines) {
    graphics.BeginPath();
    bool any = false;
    for (int32_t r = std::max(firstRow, 0); r < endRow && r < rowCount; ++r) {
      double t = 0.0;
      CSXGridControlRow* row = GetRowLayout(r, &t);
      if (!row) continue;
      // The line takes the last unit of the row: a row at 40 with height 20 has it at 59.
      const double y = t + row->GetHeight() - 1.0;
      if (y >= top && y <= bottom) {
        graphics.AddLine(left, y, right, y);
        // Starts a new open figure, so that separate lines can share one path and one stroke
        // without being joined.
        graphics.NewFigure(false);
        any = true;
      }
    }
    if (any) graphics.StrokePath(pen);
  }
  if (top < bottom && o.verticalLines) {
    graphics.BeginPath();
    bool any = false;
    // Walks the displayed columns from the first; the test on x drops the lines outside the
    // update.
    for (int32_t cIndex = 0; cIndex < columnCount; ++cIndex) {
      double l = 0.0;
      CSXGridControlColumnHeader* column = GetColumnLayout(cIndex, &l);
      if (!column) continue;
      const double x = l + column->GetWidth() - 1.0;
      if (x >= left && x <= right) {
        graphics.AddLine(x, top, x, bottom);
        graphics.NewFigure(false);
        any = true;
      }
    }
    if (any) graphics.StrokePath(pen);
  }
  DrawState(graphics);
  // Comes last because its translucent fill must lie over cells and grid lines. The selection is
  // not printed.
  if (!printing) DrawSelection(graphics, area);
}

void CSXGridControlCustom::DrawCells(ITKGraphics& graphics, int32_t firstRow, int32_t endRow,
                                     int32_t firstColumn, int32_t endColumn) {
  const int32_t fixedRows = GetFixedRowCount();
  const int32_t fixedColumns = GetFixedColumnCount();
  // The counts are asked for again at each step, so the loop still ends in range if a listener
  // called from DrawCell makes the grid smaller.
  for (int32_t r = firstRow; r < endRow && r < GetVisibleRowCount(); ++r) {
    CSXGridControlRow* row = GetRowLayout(r);
    if (!row) continue;
    for (int32_t c = firstColumn; c < endColumn && c < GetDisplayedColumnCount(); ++c) {
      // Two column numbers are in play: c is the display position and gives the rectangle, m is
      // the model column and gives the cell, its header and the sort column. Mixing them up shows
      // wrong cells as soon as the two orders differ.
      const int32_t m = GetColumnAtPosition(c);
      const bool fixed = m < fixedColumns || r < fixedRows;
      SXRectD rect;
      if (!GetCellRect(r, c, false, rect)) continue;
      // The update region can be smaller than the update rectangle, so cells outside it are
      // skipped. This test is for the screen only.
      if (!print_.printing && !view_.IsRectInUpdateRegion(rect)) continue;
      // DrawCell gets the row's own number, not its visible position r, and passes it on to
      // listeners.
      DrawCell(graphics, rect, row->GetRowNumber(), m, row->GetCell(m), fixed);
    }
  }
}

void CSXGridControlCustom::DrawSortMark(ITKGraphics& graphics, const SXRectD& rect,
                                        int32_t direction) {
  const double R = rect.right;
  const double B = rect.bottom;
  SXPointD points[3];
  // Direction 0 points up, any other down. For a cell with right 100 and bottom 20 the upward mark
  // has its base from 88 to 96 at y 16 and its tip at 92, 10.
  if (direction == 0) {
    points[0] = SXPointD(R - 4, B - 4);
    points[1] = SXPointD(R - 12, B - 4);
    points[2] = SXPointD(R - 8, B - 10);
  } else {
    points[0] = SXPointD(R - 4, B - 10);
    points[1] = SXPointD(R - 12, B - 10);
    points[2] = SXPointD(R - 8, B - 4);
  }
  graphics.BeginPath();
  graphics.AddPolyline(points, 3);
  graphics.NewFigure(true);
  graphics.FillStrokePath(SXGridDefaultPen(), SXGridDefaultBrush());
}

void CSXGridControlCustom::DrawCell(ITKGraphics& graphics, const SXRectD& rectIn, int32_t rowIndex,
                                    int32_t modelColumn, CSXGridControlCell* cell, bool fixed) {
  SXRectD rect = rectIn;
  const bool printing = print_.printing;
  CSXGridControlStyle* style = cell ? cell->GetStyle() : nullptr;
  if (fixed) {
    if (!printing) {
      DrawHeaderItem(graphics, rect, HeaderStateOf(cell));
    } else {
      SXRectD box = rect;
      // Moves the border onto the line shared with the previous cell, so that neighbours do not
      // print a double one: a column starting at 50 gets its left border at 49. The first row and
      // column have no neighbour there and stay as they are.
      if (rowIndex > 0) box.top -= 1.0;
      if (modelColumn > 0) box.left -= 1.0;
      TK_PEN pen;
      CTKBrush brush;
      if (style) {
        style->GetPen(pen, kGridLineColor, kGridLineStyle, kGridLineWidth, false);
        style->GetBrush(brush, kGridFillColor, kGridFillColor2, kGridFillStyle, false, &box);
      }
      graphics.BeginPath();
      graphics.AddRectangle(box.left, box.top, box.Width(), box.Height());
      graphics.FillStrokePath(pen, brush);
    }
    // Directions other than 0 and 1 leave the header without a mark.
    const int32_t direction = GetSortDirection();
    if (rowIndex < GetFixedRowCount() && modelColumn == GetSortColumn() &&
        (direction == 0 || direction == 1))
      DrawSortMark(graphics, rect, direction);
  } else if (cell && (cell->GetOwnStyle() || (cell->GetRow() && cell->GetRow()->GetOwnStyle()))) {
    // Grown by one unit up and left to cover the strip of the neighbours' grid lines too. The
    // lines are stroked after the cells, so this fill does not hide them.
    SXRectD box(rect.left - 1.0, rect.top - 1.0, rect.right, rect.bottom);
    CTKBrush brush;
    if (style) style->GetBrush(brush, kGridFillColor, kGridFillColor2, kGridFillStyle, false, &box);
    FillRect(graphics, box, brush);
  }
  // A missing cell still gets its header look or printed box above, but no content.
  if (!cell) return;
  CSXGridControlColumnHeader* header = GetColumnHeader(modelColumn);
  if (header && header->IsCheckBox()) {
    if (ISXViewService* service = GetViewService())
      service->DrawCheckBox(&graphics, rect, cell->TestFlags(kGridCellChecked));
    // A check box column shows the box in place of images and text, and nothing if there is no
    // view service.
    return;
  }
  rect.left += 2.0;
  rect.right -= 2.0;
  DrawCellImages(graphics, *cell, rect);
  SXGridGraphicsRecord record{rowIndex, modelColumn, &graphics};
  // A listener that answers 0 has taken over the text, so the grid draws none; 1 is the answer
  // when nobody replies. The record lives on the stack, and a listener must not keep its address.
  if (Notify(kGridCellDrawText, reinterpret_cast<intptr_t>(&record), 1) == 0) return;
  int32_t kind = cell->GetContentKind();
  // Kind 0 in the cell defers to the column. If that is 0 too, the cell is drawn as plain text,
  // since only kind 1 takes the other path.
  if (kind == 0 && header) kind = header->GetContentKind();
  if (kind != 1) {
    SXGridFontRecord fontRecord{rowIndex, modelColumn, printing};
    const intptr_t answer = Notify(kGridCellFont, reinterpret_cast<intptr_t>(&fontRecord), 0);
    // The answer is the address of a CTKFont carried as an integer, with 0 meaning the grid's own
    // font. The font is used by reference and must stay alive until the text is drawn.
    const CTKFont& font = answer ? *reinterpret_cast<const CTKFont*>(answer) : font_;
    // Keeps long text out of the neighbouring cells; the push must be matched by the pop before
    // the return.
    graphics.PushClipRect(rect.left, rect.top, rect.Width(), rect.Height());
    graphics.DrawText(rect.left, rect.top, rect.Width(), rect.Height(), cell->GetText().c_str(), -1,
                      font, CTKBrush(TKBrushSolid, TextColorOf(*cell, modelColumn), TK_COLOR()),
                      SXGridTextFlags(*cell));
    graphics.PopClip();
    return;
  }
  // Content of kind 1 is drawn by this function only when printing; on screen it stops here.
  if (!printing || !text_) return;
  if (cell->IsLayoutStale()) cell->UpdateLayout();
  const SXRectD page = print_.page;
  const SXRectD onPage = DocToPage(rect);
  // The tests are made in page coordinates, the drawing in document coordinates. With a page from
  // 0 to 800, a cell from 790 to 850 is neither inside nor outside: it is drawn with its own
  // rectangle as the last argument, where a cell fully inside passes null.
  const bool inside = onPage.left >= page.left && onPage.top >= page.top &&
                      onPage.right <= page.right && onPage.bottom <= page.bottom;
  const bool outside = onPage.right < page.left || onPage.left > page.right ||
                       onPage.bottom < page.top || onPage.top > page.bottom;
  if (outside) return;
  text_->DrawText(graphics, rect, SXStringView(cell->GetText()), inside ? nullptr : &rect);
}

int32_t CSXGridControlCustom::HeaderStateOf(const CSXGridControlCell* cell) const {
  if (print_.printing || !cell) return 4;
  // Focus wins over selection. The numbers are those SXGridDrawHeaderLook tells apart: 5 is the
  // darkest shade, 7 the middle one and 4 the plain look.
  return cell->IsFocused() ? 5 : (cell->IsSelected() ? 7 : 4);
}

TK_COLOR CSXGridControlCustom::TextColorOf(CSXGridControlCell& cell, int32_t modelColumn) {
  // Only fixed columns take the system text colour. Cells of a fixed row in other columns use
  // their style like body cells, with opaque black when it has no text colour.
  if (modelColumn < GetFixedColumnCount())
    return SystemColor(ISXViewService::kWindowTextColor, 255);
  CSXGridControlStyle* style = cell.GetStyle();
  auto* attrib =
      style ? dynamic_cast<CSXGridControlStyleAttribColor*>(style->GetAttrib(kGridTextColor))
            : nullptr;
  return attrib ? attrib->GetValue() : TK_COLOR::FromARGB(255, 0, 0, 0);
}

int32_t SXGridTextFlags(const CSXGridControlCell& cell) {
  int32_t flags = 0;
  const uint32_t h = cell.GetFlagField(kGridCellHAlignMask, 0);
  const uint32_t v = cell.GetFlagField(kGridCellVAlignMask, 2);
  // Values not tested here, such as 1, add no bit. Horizontal 3 with vertical 2 gives 0x10000 |
  // 0x80000 = 0x90000.
  if (h == 2) flags |= 0x20000;
  if (h == 3) flags |= 0x10000;
  if (v == 2) flags |= 0x80000;
  if (v == 3) flags |= 0x40000;
  return flags;
}

void CSXGridControlCustom::DrawSelection(ITKGraphics& graphics, const SXRectD& area) {
  // L and T are the inner edges of the fixed bands; selection and focus frame are cut there, so
  // they never cover the headers.
  const double L = GetFixedColumnsWidth() + area.left;
  const double T = GetFixedRowsHeight() + area.top;
  std::vector<SXRectD> rects;
  const SXGridViewFields& o = ReadViewFields();
  if (IsAllSelected()) {
    rects.emplace_back(L, T, area.right, std::min(area.bottom, GetTotalHeight()));
  } else if (!o.wholeRowSelection && !o.wholeColumnSelection) {
    for (const SXGridRange& range : GetRanges()) {
      SXRectD r;
      if (!GetRangeRect(range, false, r)) continue;
      // A range scrolled wholly under a band is dropped and one partly under it is cut: with L at
      // 60, a range from 40 to 200 is painted from 60 to 200.
      if (r.right <= L || r.bottom <= T) continue;
      r.left = std::max(r.left, L);
      r.top = std::max(r.top, T);
      rects.push_back(r);
    }
  } else {
    if (o.wholeRowSelection) {
      std::vector<int32_t> rows;
      GetSelectedRows(rows);
      for (int32_t row : rows) {
        // Selected row numbers at or past the visible count have no rectangle to paint.
        if (row >= GetVisibleRowCount()) continue;
        SXRectD r = GetRowRect(row);
        if (r.bottom <= T) continue;
        rects.emplace_back(L, std::max(r.top, T), area.right, r.bottom);
      }
    }
    // Not an else branch: with both options on, row and column rectangles are collected together.
    if (o.wholeColumnSelection) {
      std::vector<int32_t> columns;
      GetSelectedColumns(columns);
      for (int32_t column : columns) {
        SXRectD r = GetColumnRect(column);
        if (r.right <= L) continue;
        rects.emplace_back(std::max(r.left, L), T, r.right, area.bottom);
      }
    }
  }
  const CTKBrush brush = SelectionBrush();
  if (!rects.empty()) {
    graphics.BeginPath();
    for (const SXRectD& r : rects) {
      graphics.AddRectangle(r.left, r.top, r.Width(), r.Height());
      graphics.NewFigure(true);
    }
    // One fill for the whole path, so the translucent brush is not laid twice where a row and a
    // column rectangle cross.
    graphics.FillPath(brush);
  }
  if (focusTrackingOff_) return;
  int32_t row = -1;
  int32_t column = -1;
  GetFocusCell(row, column);
  SXRectD focus;
  // Without a valid focus cell, or a rectangle for it, the selection stays without a frame.
  if (!IsValidCell(row, column) || !GetCellRect(row, column, false, focus)) return;
  if (focus.right <= L || focus.bottom <= T) return;
  focus.left = std::max(focus.left, L);
  focus.top = std::max(focus.top, T);
  TK_PEN pen;
  const TK_COLOR color = selectionColor_ < 0
                             ? SystemColor(ISXViewService::kHighlightColor, 255)
                             : MakeColorFromRGB(static_cast<uint32_t>(selectionColor_), 255);
  pen.InitWith(color, focusFrameWidth_, 1);
  graphics.BeginPath();
  graphics.AddRectangle(focus.left, focus.top, focus.Width(), focus.Height());
  // The frame is stroked in the opaque selection colour and its inside is filled with the
  // translucent brush once more, so a focus cell within the selection looks stronger than the
  // cells around it.
  graphics.FillStrokePath(pen, brush);
}
