/*
 * Draws and lays out an outline as a tree grid: it fits row heights and column widths to the
 * measured topics, paints cells with optional row numbers, and passes grid events on to listeners
 * as sync messages. RecalcRowLayout and DrawCell share the measuring and numbering helpers, so the
 * room a fit reserves follows what painting puts there. Text goes through a text service that
 * measures, formats and batches it, with sizes kept in measured_. The kernel's constructor runs
 * LMInstallOutline, which sets the strategy factory and then installs the grid control class.
 * Notifications can destroy the control, hence the alive watches around them.
 */
#include "outline/page/CLMGridControl.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "outline/grid/CSXGridControlPaint.h"
#include "outline/grid/CSXGridControlStyleAttrib.h"
#include "outline/page/LMCursorTable.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/text/CSXRichTextNotificationMessage.h"
#include "view/text/CSXRichTextService.h"
#include "view/views/ISXViewService.h"

SX_IMPLEMENT_RTTI(CLMGridControl, CSXGridControl)
SX_IMPLEMENT_RTTI(CLMGridSyncNotificationMessage, CSXNotificationMessage)

namespace {
// The layout width handed to the text service, wide enough that a topic is measured without being
// wrapped to its column.
constexpr double kMeasureWidth = 10000.0;
// Keys into the draw manager's marker images, used by GetExpandPicture.
constexpr int32_t kExpandedPicture = 4;
constexpr int32_t kCollapsedPicture = 3;

// An empty or inverted rectangle paints nothing, so callers may pass one without checking it.
void FillRect(ITKGraphics& g, const SXRectD& r, const CTKBrush& brush) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  g.BeginPath();
  g.AddRectangle(r.left, r.top, r.Width(), r.Height());
  g.FillPath(brush);
}

// The outline's own expand and collapse pictures, until the map's are there: an 11-pixel box
// with a minus (expanded) or a plus (collapsed).
const TKBMContext* StandInPicture(bool expanded) {
  // One picture per state, made at the first request and shared by every grid; they are kept until
  // the program ends, so callers must not delete them.
  static TKBMContext* pictures[2] = {nullptr, nullptr};
  TKBMContext*& picture = pictures[expanded ? 1 : 0];
  if (!picture) {
    picture = new TKBMContext;
    picture->Create(11, 11);
    picture->Image().fill(Qt::transparent);
    QPainter p(&picture->Image());
    p.setPen(QColor(120, 120, 120));
    p.setBrush(Qt::white);
    // The one-pixel outline of a 10 by 10 rectangle covers pixels 0 to 10, which fills the
    // 11-pixel picture exactly.
    p.drawRect(0, 0, 10, 10);
    p.setPen(Qt::black);
    p.drawLine(2, 5, 8, 5);
    if (!expanded) p.drawLine(5, 2, 5, 8);
  }
  return picture;
}

// The grid's margin: attribute 3 (the line width) of the default style, as an integer.
int32_t Margin(CSXGridControlStyleManager* manager) {
  // A missing manager, style or attribute, or an attribute of another kind, gives a margin of 0.
  CSXGridControlStyle* style = manager ? manager->GetDefaultStyle() : nullptr;
  auto* attrib =
      style ? dynamic_cast<CSXGridControlStyleAttribVariant*>(style->GetAttrib(kGridLineWidth))
            : nullptr;
  if (!attrib) return 0;
  // A width no grid draws (a damaged file's 1e300, NaN) converts to none out of range.
  constexpr double kWidest = 1000.0;
  const double width = attrib->GetValue().GetDouble();
  // NaN is tested by itself because clamp would let it through, and converting it to an integer is
  // undefined. Other widths lose their fraction: 1.9 gives 1, and 1e300 gives 1000.
  return std::isnan(width) ? 0 : static_cast<int32_t>(std::clamp(width, -kWidest, kWidest));
}
}  // namespace

// plainFont_ draws the cells that do not go through the rich text service, the header captions
// among them.
CLMGridControl::CLMGridControl(CSXGridContextBase* context)
    : CSXGridControl(context), plainFont_(u"Arial", 12.0, 0, TKUnitPoint) {}

void CLMGridControl::SetNumbering(bool on) {
  // Setting the value it already has costs no redraw.
  if (numbering_ == on) return;
  numbering_ = on;
  Redraw();
}

// Puts the node's number in front of the label and returns the width it takes. The walk stops
// before depth 1: a node at depth 3 that is the second child of a first child gets "1.2", and a
// label "a" passed in would make it "1.2.a". A null node, or one at depth 1 or above, adds no
// number; with an empty label the result is then 0 and the label stays empty.
int32_t CLMGridControl::BuildRowNumber(CSXGridControlNode* node, SXString& label) {
  // The numbers are gathered from the node up and written once from the top down, so a label
  // costs its length: prepending level by level made a deep outline's labels cost their square.
  std::vector<int32_t> numbers;
  int32_t depth = node ? node->GetDepth() : 0;
  for (CSXGridControlNode* n = node; n && depth > 1; n = n->GetParent(), --depth)
    numbers.push_back(n->GetIndexInParent() + 1);
  if (!numbers.empty()) {
    SXString built;
    // Room for a digit and a dot per level with one to spare, plus the two characters appended at
    // the end; longer numbers merely make the string grow.
    built.reserve(numbers.size() * 3 + label.size() + 2);
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
      if (!built.empty()) built += u'.';
      char digits[16];
      // to_chars writes no terminator, so the end it returns bounds the append. An int32_t needs
      // at most 11 characters, so the 16 here cannot run out.
      const auto written = std::to_chars(digits, digits + sizeof digits, *it);
      built.append(digits, written.ptr);
    }
    if (!label.empty()) {
      built += u'.';
      built += label;
    }
    label = std::move(built);
  }
  if (label.empty()) return 0;
  // The width is taken with two dots where the finished label has two spaces, so the gap after the
  // number counts whatever the measurer does with trailing spaces.
  label += u"..";
  const double width = MeasureLabel(label);
  label.resize(label.size() - 2);
  label += u"  ";
  // The fraction is dropped: 17.8 is returned as 17. DrawCell shows a number only when this is at
  // least 1.
  return static_cast<int32_t>(width);
}

double CLMGridControl::MeasureLabel(const SXString& label) {
  // The limit is the one MeasureText uses for keeping a size, so each piece cut below is short
  // enough to be kept. Raising it in one place alone would lose that.
  if (label.size() <= kLongLabel) return MeasureText(label).x;
  // A deep outline's labels are as long as their depth, one per row: measured whole, fitting its
  // columns would cost the square of the depth. Such a label is measured in pieces of a fixed
  // length from its start; a row's pieces are its parent's but the last, so they are measured
  // once and kept.
  double width = 0.0;
  for (size_t at = 0; at < label.size(); at += kLongLabel)
    width += MeasureText(label.substr(at, kLongLabel)).x;
  return width;
}

const TKBMContext* CLMGridControl::GetExpandPicture(bool expanded) const {
  const int32_t key = expanded ? kExpandedPicture : kCollapsedPicture;
  if (drawManager_) {
    auto& markers = drawManager_->MarkerImages();
    auto it = markers.find(key);
    if (it != markers.end() && it->second) return it->second;
  }
  return StandInPicture(expanded);
}

// Null for a column without a marker, or while the marker's picture is absent; DrawCell then draws
// the header's caption instead.
const TKBMContext* CLMGridControl::GetHeaderPicture(int32_t column) const {
  int32_t key = -1;
  if (column == kNarrowColumn2) key = CLMIdeoraDrawManager::kMarkerTaskNote;
  if (column == kNarrowColumn3) key = CLMIdeoraDrawManager::kMarkerHyperlink;
  if (column == kNarrowColumn4) key = CLMIdeoraDrawManager::kMarkerTaskInfo;
  if (key < 0 || !drawManager_) return nullptr;
  const auto& markers = drawManager_->MarkerImages();
  auto it = markers.find(key);
  return it != markers.end() ? it->second : nullptr;
}

// With numbering on, the content starts to the right of the number, by the same width that
// RecalcRowLayout adds to the row's text.
bool CLMGridControl::GetCellContentRect(int32_t position, int32_t column, SXRectD& rect) {
  if (!CSXGridControl::GetCellContentRect(position, column, rect)) return false;
  if (!numbering_) return true;
  CSXGridControlNode* node = GetNodeAtVisibleRow(position);
  // Without a node there is no number to make room for, and the call fails although the base class
  // has already filled in the rectangle.
  if (!node) return false;
  SXString label;
  const int32_t width = BuildRowNumber(node, label);
  if (width > 0) rect.left += width;
  return true;
}

// Returns width in x and height in y. The result is a copy, so clearing the cache later leaves
// sizes already handed out intact.
SXPointD CLMGridControl::MeasureText(const SXString& content) {
  auto cached = measured_.find(content);
  if (cached != measured_.end()) return cached->second;
  double w = kMeasureWidth;
  double h = 0.0;
  CSXRichTextService* text = GetTextService();
  // w and h may hold anything after a failed measurement, so both are reset to 0.
  if (!text || !text->Measure(w, h, SXStringView(content), kMeasureWidth)) w = h = 0.0;
  // Long texts (the labels of a deep outline) are measured each time rather than kept: keeping
  // them costs the square of the depth in memory.
  if (content.size() > kLongLabel) return SXPointD(w, h);
  // The cache is emptied whole once it has passed 200000 entries, which bounds its memory; texts
  // still in use are simply measured again.
  if (measured_.size() > 200000) measured_.clear();
  measured_.emplace(content, SXPointD(w, h));
  return SXPointD(w, h);
}

// Fits the grid to its content in order: end the edit, measure the visible rows, set their
// heights, size the symbol column, then give the topic column the width that is left or the width
// it needs. AfterNotify and OnViewSizeChanged also lead here, so fitting_ turns away a call that
// arrives while a fit is running.
void CLMGridControl::RecalcRowLayout() {
  CSXRichTextService* text = GetTextService();
  const SXRectD client = GetView().GetClientRect();
  if (client.Width() <= 0.0 || !text || fitting_) return;
  fitting_ = true;
  const CSXAliveWatch self = WatchAlive();
  {
    // The scope closes at the end of the inner block, while fitting_ is still set, so whatever its
    // end sets off cannot start another fit.
    SXGridUpdateScope scope(*this);
    // The edit ends before anything is measured, so the texts read below are those it leaves
    // behind. Ending it can destroy the control, which the next line checks before touching a
    // member.
    if (IsEditing() || GetCurrentEditor()) EndInplaceEdit();
    if (!self.IsAlive()) return;
    int32_t maxPictures = 0;
    double pictureWidth = 0.0;
    double maxText = 0.0;
    const int32_t count = GetVisibleRowCount();
    // Heights are gathered here and set after the loop, so rows are not resized while they are
    // being walked.
    std::vector<std::pair<CSXGridControlRow*, double>> heights;
    heights.reserve(static_cast<size_t>(count));
    // The count was taken before the loop, so the total is asked again on each pass in case there
    // are fewer rows by then.
    for (int32_t position = 0; position < count && position < GetAllRowCount(); ++position) {
      CSXGridControlRow* row = GetVisibleRow(position);
      if (!row || row->IsDeleted()) continue;
      if (CSXGridControlCell* symbols = row->PeekCell(kSymbolColumn)) {
        const auto& icons = symbols->GetIcons();
        if (!icons.empty()) {
          // The first icon found sets the width assumed for the icons of all rows.
          if (pictureWidth == 0.0 && icons.front()) pictureWidth = icons.front()->GetWidth();
          maxPictures = std::max(maxPictures, static_cast<int32_t>(icons.size()));
        }
      }
      double w = 0.0;
      double h = 0.0;
      // The text is asked of the row rather than through GetCell, which would make an object of a
      // cell kept at rest; for a large outline that would be one per row.
      if (row->HasCell(kTopicColumn)) {
        const SXPointD size = MeasureText(row->GetCellText(kTopicColumn));
        w = size.x;
        h = size.y;
      }
      CSXGridControlNode* node = GetNodeOfRow(row);
      // The indent and the number take width in the topic column too, so they count toward the
      // widest row.
      if (node) w += IndentOf(node->GetDepth());
      if (numbering_ && node) {
        SXString label;
        w += BuildRowNumber(node, label);
      }
      maxText = std::max(maxText, w);
      // The header row at position 0 takes part in the widest text but keeps its height. Other
      // rows get 9 more than their text: a text 15 high asks for 24.
      if (position > 0) heights.emplace_back(row, h + 9.0);
    }
    for (auto& [row, height] : heights) {
      // The minimum is set first; a row without a topic cell asks for a height of just 9, below
      // it.
      row->SetMinHeight(20.0);
      row->SetHeight(height);
    }
    double captionWidth = 0.0;
    if (CSXGridControlColumnHeader* symbols = GetColumnHeader(kSymbolColumn)) {
      double h = 0.0;
      captionWidth = kMeasureWidth;
      const SXString caption = symbols->GetTitle();
      if (!text->Measure(captionWidth, h, SXStringView(caption), kMeasureWidth)) captionWidth = 0.0;
      // Each icon takes its width and a gap of 1, with 1 more at the end: three icons 16 wide need
      // (16 + 1) * 3 + 1 = 52. DrawCellImages ends the third at 51 and leaves out an icon that
      // reaches the right edge, so the last 1 is needed.
      if (maxPictures > 0)
        captionWidth = std::max(captionWidth, (pictureWidth + 1.0) * maxPictures + 1.0);
    }
    const int32_t p = Margin(GetStyleManager());
    if (CSXGridControlColumnHeader* symbols = GetColumnHeader(kSymbolColumn))
      symbols->SetWidth(captionWidth + p);
    // The columns are laid out with the new symbol width before their widths are summed for the
    // topic column.
    LayoutColumns(true);
    double s = 0.0;
    for (int32_t column :
         {kNarrowColumn2, kNarrowColumn3, kNarrowColumn4, kSymbolColumn, kNumberColumn}) {
      if (CSXGridControlColumnHeader* header = GetColumnHeader(column)) s += header->GetWidth();
    }
    const double needed = maxText + 3.0 * p;
    const double total = needed + s;
    const double clientWidth = client.Width();
    CSXGridControlColumnHeader* topics = GetColumnHeader(kTopicColumn);
    const SXPointD scroll = GetView().GetScrollPos();
    // Everything fits, so the topic column takes the rest of the view: a client width of 800,
    // other columns of 200 and a margin of 1 give it 599. A sideways scroll position has no use
    // then and goes back to 0.
    if (total <= clientWidth) {
      if (scroll.x != 0.0) GetView().ScrollTo(0.0, scroll.y);
      if (topics) topics->SetWidth(clientWidth - s - p);
    } else {
      if (topics) topics->SetWidth(needed);
      // The right end of the content stays inside the view, the position inside the content.
      if (scroll.x > 0.0 && total <= scroll.x + clientWidth)
        GetView().ScrollTo(std::max(0.0, total - clientWidth), scroll.y);
    }
    LayoutColumns(true);
    RecalcLayout(true);
  }
  // When the control is gone, so is the flag, and writing it would touch freed memory.
  if (self.IsAlive()) fitting_ = false;
}

// Listeners are told that rows are wanted before the fit, so rows they add in answer are measured
// with the others. A zero size sends no message.
void CLMGridControl::OnViewSizeChanged(double width, double height) {
  sized_ = width > 0.0 && height > 0.0;
  if (sized_) {
    CLMGridSyncNotificationMessage wanted(kLMSyncRowsWanted, 0, 0, this);
    BroadcastNotification(&wanted);
  }
  RecalcRowLayout();
}

void CLMGridControl::OnDraw(ITKGraphics& graphics, const SXRectD& update) {
  CSXRichTextService* text = GetTextService();
  // The batch is cleared before the base class draws and flushed after it, so texts that DrawCell
  // hands over during this pass come out together and nothing left from an earlier pass is drawn
  // again.
  if (text) text->ClearBatch();
  CSXGridControl::OnDraw(graphics, update);
  if (text) text->FlushBatch(graphics);
}

// Paints the background, the images, the text and, under the last row, the closing line.
// DrawCellImages moves the left edge of rect past the tree indent, so text is placed by rect,
// while rectIn keeps the full cell for clipping and the line.
void CLMGridControl::DrawCell(ITKGraphics& graphics, const SXRectD& rectIn, int32_t rowIndex,
                              int32_t modelColumn, CSXGridControlCell* cell, bool fixed) {
  SXRectD rect = rectIn;
  CSXGridControlRow* row = GetRow(rowIndex);
  if (fixed) {
    const SXRectD band(rect.left, rect.top - 3.0, rect.right, rect.bottom);
    FillRect(
        graphics, band,
        CTKBrush(SXPointD(band.left, band.top), SXPointD(band.left, band.bottom),
                 TK_COLOR::FromARGB(255, 255, 255, 255), TK_COLOR::FromARGB(255, 220, 220, 220)));
  } else {
    // Stripes go by the visible index, not the row's own, so they still alternate when rows
    // between are collapsed. A missing row is painted white.
    const bool even = row && row->GetVisibleIndex() % 2 == 0;
    const TK_COLOR color =
        even ? TK_COLOR::FromARGB(255, 232, 237, 255) : TK_COLOR::FromARGB(255, 255, 255, 255);
    FillRect(graphics, SXRectD(rect.left, rect.top, rect.right + 1.0, rect.bottom + 1.0),
             CTKBrush(TKBrushSolid, color, color));
  }
  // A place without a cell gets its background and nothing more.
  if (!cell) return;
  DrawCellImages(graphics, *cell, rect);
  SXGridGraphicsRecord record{rowIndex, modelColumn, &graphics};
  const CSXAliveWatch self = WatchAlive();
  // A listener that answers 0 takes over the text, and this method then draws none. The record
  // lives on this stack frame, so its address is good only during the call.
  const bool drawText = Notify(kGridCellDrawText, reinterpret_cast<intptr_t>(&record), 1) != 0;
  if (!self.IsAlive()) return;
  // The cell under edit is left without text here, since its editor shows it.
  const bool edited = IsEditing() && GetEditedCell() == cell;
  if (drawText && !edited) {
    int32_t kind = cell->GetContentKind();
    CSXGridControlColumnHeader* header = GetColumnHeader(modelColumn);
    // Kind 0 on a cell defers to its column: a cell of kind 0 in a column of kind 1 is drawn as
    // rich text. The header row is drawn plain whatever the kind.
    if (kind == 0 && header) kind = header->GetContentKind();
    const bool headerRow = rowIndex == 0;
    const TKBMContext* headerPicture = headerRow ? GetHeaderPicture(modelColumn) : nullptr;
    if (headerPicture) {
      // The narrow columns are named by the marker their rows show, not by a caption.
      graphics.PushClipRect(rect.left, rect.top, rect.Width(), rect.Height());
      // The picture is centred and cut to whole coordinates: 11 wide in a cell of 24 that starts
      // at 0, it goes to 6 rather than 6.5.
      graphics.DrawImage(std::trunc(rect.left + (rect.Width() - headerPicture->GetWidth()) / 2.0),
                         std::trunc(rect.top + (rect.Height() - headerPicture->GetHeight()) / 2.0),
                         *headerPicture, nullptr);
      graphics.PopClip();
    } else if (kind != 1 || headerRow) {
      const TK_COLOR color = TextColorOf(*cell, modelColumn);
      // The four bits of the cell's own horizontal alignment are cleared; only the header row sets
      // a value there again.
      int32_t flags = SXGridTextFlags(*cell) & ~(0xF << kTKTextAlignShift);
      flags |= 1 << kTKTextLineAlignShift;
      if (headerRow) flags |= 1 << kTKTextAlignShift;
      graphics.PushClipRect(rect.left, rect.top, rect.Width(), rect.Height());
      graphics.DrawText(rect.left, rect.top, rect.Width(), rect.Height(), cell->GetText().c_str(),
                        -1, plainFont_, CTKBrush(TKBrushSolid, color, TK_COLOR()), flags);
      graphics.PopClip();
    } else if (CSXRichTextService* text = GetTextService()) {
      if (IsPrinting()) {
        // Printing draws directly into the content rectangle, not through the batch. It starts as
        // the whole cell, and the position is -1 when there is no row.
        SXRectD content = rectIn;
        GetCellContentRect(row ? row->GetVisibleIndex() : -1, GetDisplayPosition(modelColumn),
                           content);
        text->DrawText(graphics, content, SXStringView(cell->GetText()), &rectIn);
      } else {
        SXString content = cell->GetText();
        SXString label;
        CSXGridControlNode* node = GetNodeOfRow(row);
        // The text service serves as a scratch pad: the cell's text is loaded, the label inserted
        // at its start, and just the label's range given plain formatting, so the topic keeps its
        // own. The cell is not changed, as content is a copy; if loading fails, the topic is drawn
        // without its number.
        if (numbering_ && node && BuildRowNumber(node, label) >= 1) {
          if (text->SetText(SXStringView(content))) {
            text->SetSelection(0, 0);
            text->ReplaceSelection(SXStringView(label));
            text->SelectRange(0, static_cast<int32_t>(label.size()));
            text->SetFaceName(u"Arial");
            text->SetFontSize(200);
            text->SetEffects(0);
            text->SetTextColor(0);
            content = text->GetText(true);
          }
        }
        double w = kMeasureWidth;
        double h = 0.0;
        if (!text->Measure(w, h, SXStringView(content), kMeasureWidth)) w = h = 0.0;
        // The text is centred in the row: 15 high in a row of 24, it starts 4.5 below the top.
        const double top = rect.top + (rect.Height() - h) / 2.0;
        SXRectD clip = rectIn;
        const SXPointD scroll = GetView().GetScrollPos();
        // Once scrolled, a row partly under the header must not draw over it. With a scroll of
        // 100, a header of 24 and a margin of 1, the body starts at 123, so a row from 110 to 134
        // shows its text from 123 down.
        if (scroll.y > 0.0) {
          CSXGridControlRow* headerRow0 = GetVisibleRow(0);
          const double bodyTop =
              scroll.y + (headerRow0 ? headerRow0->GetHeight() : 0.0) - Margin(GetStyleManager());
          clip.top = std::max(clip.top, bodyTop);
        }
        // A row wholly behind the header has nothing left to clip to and adds no item.
        if (clip.bottom > clip.top)
          text->DrawBatchItem(graphics, SXRectD(rect.left, top, rect.left + w + 5.0, top + h),
                              SXStringView(content), static_cast<int32_t>(kMeasureWidth), &clip);
      }
    }
  }
  if (row && row->GetVisibleIndex() == GetVisibleRowCount() - 1) {
    graphics.BeginPath();
    graphics.AddLine(rectIn.left, rectIn.bottom + 2.0, rectIn.right, rectIn.bottom + 2.0);
    graphics.StrokePath(GridPen());
  }
}

// Draws the icons, the three pictures and the expand box. In the tree column it also moves the
// left edge of rect to where the text begins, which the caller relies on.
void CLMGridControl::DrawCellImages(ITKGraphics& graphics, CSXGridControlCell& cell,
                                    SXRectD& rect) {
  const double cellHeight = rect.Height();
  const auto& icons = cell.GetIcons();
  if (!icons.empty() && icons.front()) {
    const double step = icons.front()->GetWidth();
    const double first = std::min<double>(icons.front()->GetHeight(), cellHeight);
    for (size_t i = 0; i < icons.size(); ++i) {
      TKBMContext* icon = icons[i];
      // Icons stand one unit apart, stepped by the first one's width: at a width of 16 they start
      // at 1, 18 and 35.
      const double x = rect.left + static_cast<double>(i) * step + static_cast<double>(i + 1);
      // A null icon leaves its place empty, and one that would reach the right edge is left out
      // whole instead of being cut.
      if (!icon || x + step >= rect.right) continue;
      graphics.DrawImage(x, rect.top + (cellHeight - first) / 2.0, *icon, nullptr);
    }
  }
  for (int slot = 0; slot < 3; ++slot) {
    TKBMContext* picture = cell.GetPicture(slot);
    if (!picture) continue;
    // All slots share the same spot, centred and moved 2 to the left, so a later picture is drawn
    // over an earlier one.
    graphics.DrawImage(rect.left + (rect.Width() - picture->GetWidth()) / 2.0 - 2.0,
                       rect.top + (cellHeight - picture->GetHeight()) / 2.0, *picture, nullptr);
  }
  CSXGridControlNode* node = GetNodeOfRow(cell.GetRow());
  // Outside the tree column, and for the root or a row without a node, rect stays as it came.
  if (!IsTreeModeActive() || cell.GetColumnIndex() != GetTreeColumn() || !node || node == GetRoot())
    return;
  const int32_t step = GetIndentStep();
  rect.left += node->GetDepth() * step;
  const TKBMContext* picture = GetExpandPicture(node->IsExpanded());
  // The width tested is what remains after the indent, so a narrow column drops the box before it
  // would crowd the text. Printed pages leave it out.
  if (!IsPrinting() && node->GetChildCount() > 0 && rect.Width() >= 15.0 && picture) {
    // The box takes the last step of the indent: at depth 2 with a step of 16, the text edge is at
    // 32 and the box at 16.
    const double x = std::trunc(rect.left - step);
    const double y = std::trunc(rect.top + cellHeight / 2.0 - step / 2);
    graphics.DrawImage(x, y, *picture, nullptr);
  }
  rect.left += 3.0;
}

// Turns the grid's notifications into sync messages. What first holds depends on the kind: a
// pointer to a record, which may be null, or a row index. The payloads are locals, so a receiver
// must copy what it wants to keep past the broadcast.
void CLMGridControl::AfterNotify(int32_t kind, intptr_t first, intptr_t second) {
  auto sync = [&](int32_t code, intptr_t value, intptr_t extra) {
    CLMGridSyncNotificationMessage message(code, value, extra, this);
    BroadcastNotification(&message);
  };
  switch (kind) {
    case kGridSelectionChanged:
      sync(kLMSyncSelection, 0, 0);
      break;
    case kGridRightButtonUp: {
      const auto* cell = reinterpret_cast<const SXGridCellRecord*>(first);
      // The record's row is a position among the visible rows, whereas kGridNodeExpanded below
      // passes an index for GetRow; mixing the two picks the wrong row once a branch is collapsed.
      CSXGridControlRow* row = cell ? GetVisibleRow(cell->row) : nullptr;
      SLMGridSyncObjectPoint payload{row ? row->GetDataObject() : nullptr, SXGridMouse().last.x,
                                     SXGridMouse().last.y};
      sync(kLMSyncRightClick, reinterpret_cast<intptr_t>(&payload), 0);
      break;
    }
    case kGridClicked: {
      const auto* click = reinterpret_cast<const SXGridClickRecord*>(first);
      SLMGridSyncCellPoint payload{0, click ? GetCellAt(click->row, click->column) : nullptr,
                                   click ? click->x : 0.0, click ? click->y : 0.0};
      sync(kLMSyncClick, reinterpret_cast<intptr_t>(&payload), 0);
      break;
    }
    case kGridNodeExpanded: {
      CSXGridControlRow* row = GetRow(static_cast<int32_t>(first));
      sync(kLMSyncExpanded, reinterpret_cast<intptr_t>(row ? row->GetDataObject() : nullptr),
           second);
      break;
    }
    case kGridHoverCell: {
      const auto* cell = reinterpret_cast<const SXGridCellRecord*>(first);
      // The record's column is a display position, turned here into the column itself; -1 stands
      // for no cell.
      SLMGridSyncTipRequest payload{cell ? GetVisibleRow(cell->row) : nullptr,
                                    cell ? GetColumnAtPosition(cell->column) : -1};
      sync(kLMSyncTip, reinterpret_cast<intptr_t>(&payload), 0);
      break;
    }
    case kGridHoverNone:
      sync(kLMSyncNoTip, 0, 0);
      break;
    case kGridColumnSized:
      OnObjectChanged();
      // A changed column alters what is left for the topic column, so the whole fit runs again.
      RecalcRowLayout();
      break;
    default:
      break;
  }
}

// Takes two kinds of message for itself and leaves the rest to the base class. The sender tells
// them apart: sync messages count when they come from a grid object, the Enter message when it
// does not.
bool CLMGridControl::HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  const bool fromGrid = dynamic_cast<CSXGridControlObject*>(sender) != nullptr;
  if (fromGrid && dynamic_cast<CLMGridSyncNotificationMessage*>(notification)) {
    // A sync message from a grid object is a command for the outline's view to route.
    GetView().HandleNotification(this, notification);
    return true;
  }
  auto* text = dynamic_cast<CSXRichTextNotificationMessage*>(notification);
  if (!fromGrid && text && text->GetId() == CSXRichTextNotificationMessage::kEnter) {
    // The text being edited in place was confirmed: the edit ends and its text is kept.
    if (IsEditing() || GetCurrentEditor()) EndInplaceEdit();
    return true;
  }
  return CSXGridControl::HandleNotification(sender, notification);
}

// ---- kernel

CLMGridKernel::CLMGridKernel(CSXStateUndoManager* undo) : CSXGridKernel(undo) {
  // Installing here means the strategies and the control class are in place once a kernel exists;
  // further kernels find it done.
  LMInstallOutline();
}

bool CLMGridKernel::RegisterGridControl() {
  return RegisterGridControlClass(&CLMGridControl::classID, &CLMGridControl::Create);
}

// Null when the header manager is missing or is a control of another class.
CLMGridControl* CLMGridKernel::GetGridControl() const {
  return dynamic_cast<CLMGridControl*>(GetHeaderManager());
}

// ---- strategies

namespace {
// Adds nothing but a cursor to a framework strategy: the behaviour and the constructors are
// inherited, and the cursor is fixed at compile time.
template <class TFramework, uint32_t Cursor>
class TLMStrategy : public TFramework {
 public:
  using TFramework::TFramework;
  int32_t GetCursor() override { return static_cast<int32_t>(Cursor); }
};
}  // namespace

using CLMGridControlStateStrategyNothing =
    TLMStrategy<CSXGridControlStateStrategyNothing, kLMCursorMain>;
using CLMGridControlStateStrategyRowDivide =
    TLMStrategy<CSXGridControlStateStrategyRowDivide, kLMCursorRowSize>;
using CLMGridControlStateStrategyRowSizing =
    TLMStrategy<CSXGridControlStateStrategyRowSizing, kLMCursorRowSize>;
using CLMGridControlStateStrategyColDivide =
    TLMStrategy<CSXGridControlStateStrategyColDivide, kLMCursorColumnSize>;
using CLMGridControlStateStrategyColSizing =
    TLMStrategy<CSXGridControlStateStrategyColSizing, kLMCursorColumnSize>;
using CLMGridControlStateStrategyMouseDown =
    TLMStrategy<CSXGridControlStateStrategyMouseDown, kLMCursorMain>;
using CLMGridControlStateStrategySelectCell =
    TLMStrategy<CSXGridControlStateStrategySelectCell, kLMCursorMain>;
using CLMGridControlStateStrategyDragColumn =
    TLMStrategy<CSXGridControlStateStrategyDragColumn, kLMCursorMain>;
using CLMGridControlStateStrategyDragRow =
    TLMStrategy<CSXGridControlStateStrategyDragRow, kLMCursorMain>;
using CLMGridControlStateStrategyDragUser =
    TLMStrategy<CSXGridControlStateStrategyDragUser, kLMCursorMain>;
using CLMGridControlStateStrategyOverText = TLMStrategy<CSXGridControlStateStrategyOverText, 6>;

CLMGridControlStateStrategyFactory& CLMGridControlStateStrategyFactory::Instance() {
  // Made at the first call and kept until the program ends, so the address given to the grid in
  // LMInstallOutline stays good.
  static CLMGridControlStateStrategyFactory factory;
  return factory;
}

// Each call makes a new strategy bound to the given state, and nothing here keeps or deletes it.
// An id without a case gives null.
ISXGridControlStateStrategy* CLMGridControlStateStrategyFactory::Create(
    int32_t id, CSXGridControlState* state) {
  switch (id) {
    case kGridStateNothing:
      return new CLMGridControlStateStrategyNothing(state);
    case kGridStateRowDivide:
      return new CLMGridControlStateStrategyRowDivide(state);
    case kGridStateRowSizing:
      return new CLMGridControlStateStrategyRowSizing(state);
    case kGridStateColDivide:
      return new CLMGridControlStateStrategyColDivide(state);
    case kGridStateColSizing:
      return new CLMGridControlStateStrategyColSizing(state);
    case kGridStateMouseDown:
      return new CLMGridControlStateStrategyMouseDown(state);
    case kGridStateSelectCell:
      return new CLMGridControlStateStrategySelectCell(state);
    case kGridStateDragColumn:
      return new CLMGridControlStateStrategyDragColumn(state);
    case kGridStateDragRow:
      return new CLMGridControlStateStrategyDragRow(state);
    case kGridStateDragUser:
      return new CLMGridControlStateStrategyDragUser(state);
    case kGridStateOverText:
      return new CLMGridControlStateStrategyOverText(state);
    default:
      return nullptr;
  }
}

void LMInstallOutline() {
  // The initializer of a local static runs once, even if several threads arrive together, so
  // repeated calls cost nothing. The factory is set before the control class is installed.
  static const bool installed = [] {
    SXSetGridStrategyFactory(&CLMGridControlStateStrategyFactory::Instance());
    CSXGridControl::Install();
    return true;
  }();
  (void)installed;
}
