/*
 * Splits one print job into pages and then draws those pages one at a time. SetPrintContent
 * chooses what is printed, CountPrintPages works out the printable area and gives the entry its
 * page range and boundaries, and PrintPage uses that range to find the entry and draw the page.
 * Counting must therefore come before drawing, and be repeated after the content or a print
 * setting changes. Map tiles and outline breaks are computed by free functions that work on plain
 * numbers, apart from the document. Positions are in screen pixels at zoom 1; the map alone is
 * drawn through a further scale.
 */
#include "document/printing/CLMDocumentPrinting.h"

#include <algorithm>
#include <cmath>

#include "document/CLMDocument.h"
#include "document/startup/LMStartupTexts.h"
#include "framework/app/CSXApplication.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/platform/SXMessageBox.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKPen.h"
#include "view/text/CSXRichTextService.h"
#include "view/views/CSXView.h"

namespace {

constexpr double kInchesPerCm = 0.39370078740157477;
// The free margin, in map units at actual size, around a map fitted to its pages.
constexpr double kLMFitEdgeGap = 2.0;

// NaN and infinity fail as well as zero and negatives, so a value that passes can be used as a
// divisor.
bool Positive(double v) {
  return std::isfinite(v) && v > 0.0;
}

// Boundaries from `start` in `count` steps of `step`; the last one is `end` itself.
std::vector<double> Boundaries(double start, double end, double step, int32_t count) {
  // Holds count + 1 values for count tiles. Multiplying by i instead of adding step repeatedly
  // keeps rounding errors from piling up across many tiles.
  std::vector<double> out;
  out.reserve(static_cast<size_t>(count) + 1);
  for (int32_t i = 0; i < count; ++i) out.push_back(start + step * i);
  out.push_back(end);
  return out;
}

// Pages needed along one side: one page, and one more each time what is left is still longer
// than a page. Counted by division so that a huge side costs nothing.
int32_t PagesAlong(double length, double page) {
  // Written as a negated comparison so that a NaN length also gives one page.
  if (!(length > page)) return 1;
  // A length of 2.5 pages gives 3, and exactly 2 pages gives 2. The cap is compared while the
  // value is still a double, because a huge quotient would not fit the int32_t cast.
  const double needed = std::ceil(length / page);
  return needed >= kLMMaxPrintTiles ? kLMMaxPrintTiles : std::max(1, static_cast<int32_t>(needed));
}

}  // namespace

// A finite width together with a finite left edge means the right edge is finite too, and likewise
// for the height, so four checks cover all four sides.
bool SLMPrintArea::IsUsable() const {
  return Positive(Width()) && Positive(Height()) && std::isfinite(left) && std::isfinite(top);
}

// The margin is taken off inside the printer's printable region, not from the paper's edge. With
// 96 screen dpi, 600 printer dpi, 4800 printable dots and a 2 cm margin, left is about 75.6 and
// right is 4800 * 96 / 600 - 75.6, about 692.4. A printer resolution of 0 counts as no printable
// dots, so with a margin of 0 or more the area has no positive size and IsUsable refuses it.
SLMPrintArea LMComputePrintArea(double margin, const CSXPrinterInfo& info) {
  SLMPrintArea a;
  a.left = margin * kInchesPerCm * info.screenDpiX;
  a.top = margin * kInchesPerCm * info.screenDpiY;
  const double px = info.printerDpiX;
  const double py = info.printerDpiY;
  a.right = (px > 0 ? info.printableWidthDots * info.screenDpiX / px : 0.0) - a.left;
  a.bottom = (py > 0 ? info.printableHeightDots * info.screenDpiY / py : 0.0) - a.top;
  return a;
}

bool LMPaginateMap(const SXRectD& bounds, double pageWidth, double pageHeight, int32_t size,
                   int32_t fitPages, double zoom, SLMPrintEntry& entry) {
  if (!Positive(pageWidth) || !Positive(pageHeight)) return false;
  const double w = bounds.Width();
  const double h = bounds.Height();
  if (!Positive(w) || !Positive(h)) {
    // Nothing to fit: one empty page at actual size.
    entry.scale = 1.0;
    entry.columns = {bounds.left, bounds.left + pageWidth};
    entry.rows = {bounds.top, bounds.top + pageHeight};
    return true;
  }
  int32_t columns = 1;
  int32_t rows = 1;
  double scale = 1.0;
  if (size == kLMPrintFit) {
    // Each step adds one row or one column to a single page, keeping the grid near square. For a
    // portrait page and 3 steps the grid grows to 2 columns by 1 row, then 2 by 2, then 3 by 2; a
    // landscape page adds its row first. A negative count is treated as 0, and the loop ends early
    // once both sides reach the cap, however large the count.
    const int32_t steps = std::max(0, fitPages);
    for (int32_t i = 0; i < steps; ++i) {
      const bool rowFirst = rows < columns || (rows == columns && pageHeight < pageWidth);
      if (rowFirst && rows < kLMMaxPrintTiles)
        ++rows;
      else if (columns < kLMMaxPrintTiles)
        ++columns;
      else if (rows < kLMMaxPrintTiles)
        ++rows;
      else
        break;
    }
    // The smaller ratio makes both sides fit. A 2000 by 500 map on 2 by 1 pages of 700 by 1000
    // gets min(1400 / 2000, 1000 / 500) = 0.7. A small map is enlarged in the same way.
    scale = std::min(pageWidth * columns / w, pageHeight * rows / h);
  } else {
    if (size == kLMPrintZoom) {
      if (!Positive(zoom)) return false;
      scale = zoom;
    }
    // A map that would need more tiles than the cap is printed smaller instead.
    scale = std::min({scale, pageWidth * kLMMaxPrintTiles / w, pageHeight * kLMMaxPrintTiles / h});
    // Dividing the page by the scale gives its size in map units: at scale 0.5 a page 700 wide
    // covers 1400 units, so a map 3000 wide needs 3 columns.
    columns = PagesAlong(w, pageWidth / scale);
    rows = PagesAlong(h, pageHeight / scale);
  }
  // Checked again because dividing extreme sizes can give 0 or infinity. The entry has not been
  // written yet, so a refusal leaves it as it was.
  if (!Positive(scale)) return false;
  // Half of the unused room goes on each side, which centres the map on the whole grid rather than
  // on one page. Three columns of 1400 units for a map 3000 wide leave 1200, so the grid starts
  // 600 units left of the map.
  const double ox = (pageWidth * columns / scale - w) / 2.0;
  const double oy = (pageHeight * rows / scale - h) / 2.0;
  entry.scale = scale;
  entry.columns = Boundaries(bounds.left - ox, bounds.right + ox, pageWidth / scale, columns);
  entry.rows = Boundaries(bounds.top - oy, bounds.bottom + oy, pageHeight / scale, rows);
  return true;
}

// With 3 columns, page 5 gives row 4 / 3 = 1 and column 4 - 3 = 1, both counted from 0. An index
// past the last tile still sets row and column, so callers must look at the result before using
// them.
bool LMMapTileOfPage(const SLMPrintEntry& entry, int32_t index, int32_t& row, int32_t& column) {
  if (entry.columns.size() < 2 || entry.rows.size() < 2 || index < 1) return false;
  const auto columns = static_cast<int32_t>(entry.columns.size() - 1);
  const auto rows = static_cast<int32_t>(entry.rows.size() - 1);
  row = (index - 1) / columns;
  column = index - 1 - row * columns;
  return row < rows;
}

// Page breaks are stored as grid indexes, not as positions among the printed rows. With a page
// height of 100, printed rows 0, 2 and 3 each 40 high and a row count of 5, entry.rows becomes 0,
// 3, 5: the first page takes grid rows 0 to 2 and the second 3 to 4. Without printed rows the
// result is still one page.
void LMPaginateOutline(const std::vector<SLMOutlinePrintRow>& rows, int32_t rowCount,
                       double pageHeight, SLMPrintEntry& entry) {
  entry.columns.clear();
  entry.rows = {0.0};
  double y = 0.0;
  bool pageHasRows = false;
  for (const SLMOutlinePrintRow& row : rows) {
    entry.columns.push_back(row.indent);
    if (pageHasRows && y + row.height > pageHeight) {
      entry.rows.push_back(row.index);
      y = row.height;
    } else {
      // The first row goes on the page under way however tall it is.
      y += row.height;
    }
    pageHasRows = true;
  }
  entry.rows.push_back(rowCount);
}

CLMDocumentPrinting::CLMDocumentPrinting(CLMDocument& document) : document_(document) {}

CLMDocumentPrinting::~CLMDocumentPrinting() = default;

void CLMDocumentPrinting::SetPrintContent(int32_t content, CLMIdeoraDrawManager* map,
                                          CSXView* outlineView,
                                          std::unique_ptr<ILMOutlinePrintSource> outline) {
  // Everything is emptied before the arguments are checked, so a refused request leaves no entry
  // and CountPrintPages then returns 0.
  entries_.clear();
  notes_.clear();
  printNotes_ = false;
  map_ = nullptr;
  outline_.reset();
  SLMPrintEntry entry;
  entry.content = content;
  switch (content) {
    case kLMPrintMap:
      if (!map) return;
      map_ = map;
      entry.view = map;
      break;
    case kLMPrintOutline:
    case kLMPrintTextNotes:
      if (!outlineView || !outline) return;
      // The outline source is owned from here on and serves the text notes too, which take their
      // text service from it. The map and the views are only pointed at and must outlive the job.
      outline_ = std::move(outline);
      entry.view = outlineView;
      printNotes_ = content == kLMPrintTextNotes;
      break;
    default:
      return;
  }
  entries_.push_back(std::move(entry));
}

int32_t CLMDocumentPrinting::CountPrintPages() {
  CSXKernelProperty* props = document_.GetProperties();
  // The margin is read again at each count, so a changed setting takes effect without choosing the
  // content again.
  const double margin = props ? props->GetDouble(kPropPrintMargin, 0.0) : 0.0;
  area_ = LMComputePrintArea(margin, GetSXApplication()->GetPrinterInfo());
  total_ = 0;
  if (entries_.empty()) return 0;
  // Without room on the page nothing can be laid out (a margin wider than the paper).
  if (!area_.IsUsable()) return 0;
  for (SLMPrintEntry& entry : entries_) {
    switch (entry.content) {
      case kLMPrintMap:
        // An entry that cannot be laid out cancels the whole job rather than leaving its pages
        // out.
        if (!LayOutMap(entry)) return total_ = 0;
        break;
      case kLMPrintOutline:
        LayOutOutline(entry);
        break;
      case kLMPrintTextNotes:
        if (!LayOutNotes(entry)) return total_ = 0;
        break;
      default:
        break;
    }
  }
  return total_;
}

bool CLMDocumentPrinting::LayOutMap(SLMPrintEntry& entry) {
  if (!map_) return false;
  CSXKernelProperty* props = document_.GetProperties();
  const int32_t size = props ? props->GetInt(kPropPrintSize, kLMPrintActualSize) : 0;
  const int32_t fit = props ? props->GetInt(kPropPrintFit, 0) : 0;
  const SXZoomRecord* zoom = map_->GetZoomRecord();
  // The print uses a single scale for both directions, so the smaller of the view's two factors is
  // taken.
  const double factor = zoom ? std::min(zoom->scaleX, zoom->scaleY) : 1.0;
  // The strokes and shadows at the map's edges are fitted too, so none is cut off there.
  SXRectD bounds = map_->GetPrintedBounds();
  if (!LMPaginateMap(bounds, area_.Width(), area_.Height(), size, fit, factor, entry)) return false;
  if (size == kLMPrintFit && bounds.Width() > 0.0 && bounds.Height() > 0.0 && entry.scale > 0.0) {
    // A fitted map would touch the printable area's edges, where the printer's clip and its
    // smoothing of edges cut the outermost dots: a small gap on paper is kept free.
    const double gap = kLMFitEdgeGap / entry.scale;
    bounds = SXRectD(bounds.left - gap, bounds.top - gap, bounds.right + gap, bounds.bottom + gap);
    if (!LMPaginateMap(bounds, area_.Width(), area_.Height(), size, fit, factor, entry))
      return false;
  }
  entry.firstPage = total_ + 1;
  // There is one boundary more than there are tiles, so 4 column and 3 row boundaries make 3 * 2 =
  // 6 pages.
  total_ += static_cast<int32_t>((entry.columns.size() - 1) * (entry.rows.size() - 1));
  entry.lastPage = total_;
  return true;
}

// Adds a tenth of an inch to the widths of the row's symbols, so a row without symbols still
// reserves that much. It reads outline_ unchecked, so callers need a source in place.
double CLMDocumentPrinting::SymbolStripWidth(int32_t row) {
  double width = GetSXApplication()->GetPrinterInfo().screenDpiX * 0.1;
  for (const TKBMContext* symbol : outline_->GetRowSymbols(row))
    if (symbol) width += symbol->GetWidth();
  return width;
}

void CLMDocumentPrinting::LayOutOutline(SLMPrintEntry& entry) {
  std::vector<SLMOutlinePrintRow> rows;
  const int32_t count = outline_ ? outline_->GetRowCount() : 0;
  ISXRichTextService* text = outline_ ? outline_->GetTextService() : nullptr;
  const double cm = GetSXApplication()->GetPrinterInfo().screenDpiX * kInchesPerCm;
  for (int32_t i = 0; i < count; ++i) {
    if (!outline_->IsRowPrinted(i)) continue;
    SLMOutlinePrintRow row;
    row.index = i;
    // One centimetre per level: at 96 dpi a row of depth 2 starts about 75.6 units right of the
    // margin.
    row.indent = area_.left + cm * outline_->GetRowDepth(i);
    double w = 0.0;
    double h = 0.0;
    const double wrap = area_.right - row.indent - SymbolStripWidth(i);
    if (text) text->Measure(w, h, outline_->GetRowText(i), wrap);
    const SXString number = outline_->GetRowNumber(i);
    if (text && !number.empty()) {
      double nw = 0.0;
      double nh = 0.0;
      text->Measure(nw, nh, number, wrap);
      h = std::max(h, nh);
    }
    row.height = h;
    rows.push_back(row);
  }
  // The full row count is passed, hidden rows included, because the page boundaries are grid
  // indexes.
  LMPaginateOutline(rows, count, area_.Height(), entry);
  entry.firstPage = total_ + 1;
  total_ += static_cast<int32_t>(entry.rows.size() - 1);
  entry.lastPage = total_;
}

// Assigns each topic that has a note to a page and keeps copies of its texts in notes_, which
// PrintNotesPage reads later. In an area from 0 to 900, notes 500, 300 and 200 high go on pages 1,
// 1 and 2, since 800 + 200 passes the bottom. Title and note are measured together, so a break
// never falls between them.
bool CLMDocumentPrinting::LayOutNotes(SLMPrintEntry& entry) {
  notes_.clear();
  ISXRichTextService* text = outline_ ? outline_->GetTextService() : nullptr;
  auto* tasks =
      GetManagerAs<CLPTaskManager>(*document_.GetKernel()->GetObjectManager(), ll_LPTaskManager);
  int32_t page = 1;
  double y = area_.top;
  for (int32_t i = 0; tasks && i < tasks->GetListCount(); ++i) {
    CLPTask* task = tasks->GetListItem(i);
    if (!task || task->GetNote().empty()) continue;
    double w = 0.0;
    double titleHeight = 0.0;
    double noteHeight = 0.0;
    if (text) {
      text->Measure(w, titleHeight, task->GetName(), area_.Width());
      text->Measure(w, noteHeight, task->GetNote(), area_.Width());
    }
    const double h = titleHeight + noteHeight;
    // A note taller than a page is not preceded by an empty page either.
    if (y + h > area_.bottom && y > area_.top) {
      ++page;
      y = area_.top + h;
    } else {
      y += h;
    }
    notes_.push_back({page, task->GetName(), task->GetNote()});
  }
  // Also reached when there is no task manager. The user is told here, during counting, and the
  // false result turns the page count into 0.
  if (notes_.empty()) {
    ShowMessageBox(LMText(ELMText::kPrintTextNotesNotFound), LMText(ELMText::kMainFrame),
                   kSXMBIconInformation);
    return false;
  }
  // Pages are set from 1 rather than added to total_, which relies on the notes being the only
  // entry in the job.
  entry.firstPage = 1;
  entry.lastPage = notes_.back().page;
  total_ = entry.lastPage;
  return true;
}

void CLMDocumentPrinting::GetPageCount(int32_t* count) {
  if (count) *count = CountPrintPages();
}

void CLMDocumentPrinting::GetPreviewPage(int32_t* page) {
  if (!page) return;
  *page = 1;
  // The first page is known only once CountPrintPages has run; until then a matching entry would
  // give 0. Without a match the preview opens on page 1.
  for (const SLMPrintEntry& entry : entries_)
    if (previewed_ && entry.view == previewed_) *page = entry.firstPage;
}

void CLMDocumentPrinting::OnBeginPrinting() {
  for (const SLMPrintEntry& entry : entries_)
    if (entry.content == kLMPrintMap && map_) map_->OnBeginPrinting();
}

void CLMDocumentPrinting::OnEndPrinting() {
  for (const SLMPrintEntry& entry : entries_)
    if (entry.content == kLMPrintMap && map_) map_->OnEndPrinting();
}

void CLMDocumentPrinting::PrintPage(int32_t page, ITKGraphics* graphics) {
  if (!graphics) return;
  for (const SLMPrintEntry& entry : entries_) {
    if (page < entry.firstPage || page > entry.lastPage) continue;
    ISXRichTextService* text = entry.content == kLMPrintMap
                                   ? (map_ ? map_->GetRichTextService() : nullptr)
                                   : (outline_ ? outline_->GetTextService() : nullptr);
    // Texts go straight into the printer's graphics rather than through a bitmap copy.
    const int32_t mode = text ? text->GetDrawMode() : 0;
    if (text) text->SetDrawMode(0);
    // Turns the job's page number into one counted from 1 within the entry: for an entry starting
    // on page 4, page 6 is index 3.
    const int32_t index = page - entry.firstPage + 1;
    if (entry.content == kLMPrintMap)
      PrintMapPage(entry, index, *graphics);
    else if (entry.content == kLMPrintOutline)
      PrintOutlinePage(entry, index, *graphics);
    else
      PrintNotesPage(page, *graphics);
    // The text service belongs to the map or the outline source, so its draw mode is put back as
    // it was found.
    if (text) text->SetDrawMode(mode);
    return;
  }
}

void CLMDocumentPrinting::PrintMapPage(const SLMPrintEntry& entry, int32_t index, ITKGraphics& g) {
  int32_t row = 0;
  int32_t column = 0;
  if (!map_ || !LMMapTileOfPage(entry, index, row, column)) return;
  const auto columns = static_cast<int32_t>(entry.columns.size() - 1);
  const auto rows = static_cast<int32_t>(entry.rows.size() - 1);
  const double x0 = entry.columns[static_cast<size_t>(column)];
  const double y0 = entry.rows[static_cast<size_t>(row)];
  const double x1 = entry.columns[static_cast<size_t>(column) + 1];
  const double y1 = entry.rows[static_cast<size_t>(row) + 1];
  // The tile sits inside the margins, clipped to its own part of the map.
  g.PushClipRect(area_.left, area_.top, area_.Width(), area_.Height());
  g.PushTransform();
  // Together the three steps place map point x at area_.left + (x - x0) * scale. With x0 = 1400
  // and scale 0.5, point 1600 lands 100 units right of the margin.
  g.Translate(area_.left, area_.top);
  g.Scale(entry.scale, entry.scale);
  g.Translate(-x0, -y0);
  map_->Draw(&g, SXRectD(x0, y0, x1, y1));
  // Both are undone in reverse order before the cutting marks, which are given in page units and
  // run along the very edge of the clip.
  g.PopTransform();
  g.PopClip();

  CSXKernelProperty* props = document_.GetProperties();
  if (!props || !props->GetBool(kPropPrintCuttingMarks, false)) return;
  TK_PEN pen;
  pen.InitWith(TK_COLOR(), 1.0, TKPenSolid);
  auto line = [&](double ax, double ay, double bx, double by) {
    g.BeginPath();
    g.AddLine(ax, ay, bx, by);
    g.StrokePath(pen);
  };
  // A mark is drawn only where another tile adjoins. In a grid of 3 columns and 1 row the middle
  // page gets its left and right edges, the outer pages one edge each, and a single page none.
  if (column < columns - 1) line(area_.right, area_.top, area_.right, area_.bottom);
  if (column > 0) line(area_.left, area_.top, area_.left, area_.bottom);
  if (row < rows - 1) line(area_.left, area_.bottom, area_.right, area_.bottom);
  if (row > 0) line(area_.left, area_.top, area_.right, area_.top);
}

void CLMDocumentPrinting::PrintOutlinePage(const SLMPrintEntry& entry, int32_t index,
                                           ITKGraphics& g) {
  if (!outline_ || index < 1 || static_cast<size_t>(index) >= entry.rows.size()) return;
  ISXRichTextService* text = outline_->GetTextService();
  const auto first = static_cast<int32_t>(entry.rows[static_cast<size_t>(index) - 1]);
  const auto end = static_cast<int32_t>(entry.rows[static_cast<size_t>(index)]);
  // The indentations were recorded for the printed rows only, in order.
  size_t printed = 0;
  // If grid row 1 is hidden and the page starts at row 3, two printed rows come before it and the
  // first indentation used is entry.columns[2].
  for (int32_t i = 0; i < first; ++i)
    if (outline_->IsRowPrinted(i)) ++printed;
  double y = area_.top;
  // The live row count is checked as well, since the outline may have become shorter after the
  // pages were counted.
  for (int32_t i = first; i < end && i < outline_->GetRowCount(); ++i) {
    if (!outline_->IsRowPrinted(i)) continue;
    const double indent = printed < entry.columns.size() ? entry.columns[printed] : area_.left;
    ++printed;
    // x moves right past the number, the text and then the symbols, while height keeps the tallest
    // of them to set where the next row starts.
    double x = indent;
    double height = 0.0;
    const SXString number = outline_->GetRowNumber(i);
    if (text && !number.empty()) {
      double w = 0.0;
      double h = 0.0;
      text->Measure(w, h, number, area_.right - x);
      text->DrawText(g, SXRectD(x, y, x + w, y + h), number, nullptr);
      x += w;
      height = std::max(height, h);
    }
    // Room for the symbols is taken off the text's wrapping width, because they are drawn after
    // the text on the same row.
    const double strip = SymbolStripWidth(i);
    if (text) {
      double w = 0.0;
      double h = 0.0;
      const SXString content = outline_->GetRowText(i);
      text->Measure(w, h, content, area_.right - x - strip);
      text->DrawText(g, SXRectD(x, y, x + w, y + h), content, nullptr);
      x += w;
      height = std::max(height, h);
    }
    for (const TKBMContext* symbol : outline_->GetRowSymbols(i)) {
      if (!symbol) continue;
      g.DrawImage(x, y, *symbol, nullptr);
      x += symbol->GetWidth();
      height = std::max(height, static_cast<double>(symbol->GetHeight()));
    }
    y += height;
  }
}

// Takes the job's page number, unlike the map and outline versions, because notes_ stores pages in
// that form. Texts are measured at the same width as in LayOutNotes, so they stack by the heights
// that the page breaks were based on.
void CLMDocumentPrinting::PrintNotesPage(int32_t page, ITKGraphics& g) {
  ISXRichTextService* text = outline_ ? outline_->GetTextService() : nullptr;
  if (!text) return;
  double y = area_.top;
  for (const SLMNotesPrintLine& line : notes_) {
    if (line.page != page) continue;
    for (const SXString* part : {&line.title, &line.note}) {
      double w = 0.0;
      double h = 0.0;
      text->Measure(w, h, *part, area_.Width());
      text->DrawText(g, SXRectD(area_.left, y, area_.right, y + h), *part, nullptr);
      y += h;
    }
  }
}
