/*
 * Lays out captioned pictures in a scrolling grid, paints them and turns mouse and keyboard input
 * into selection changes, reorder feedback and drags. An item holds a picture id that is looked up
 * in store_ at paint time, so drawing and dragging both go through the store. UpdateExtent derives
 * the grid from the client size and item count, and item rectangles, hit tests and arrow keys rely
 * on its last result. Handlers report to listeners through Send and in two places act on the
 * answer that comes back. A single selection lives in current_, a multiple one in selected_, with
 * current_ tracking the latest entry.
 */
#include "shell/panes/CLLImageListControl.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKColor.h"
#include "view/graphics/TKPen.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/SXVirtualKeys.h"
#include "view/views/ISXViewService.h"

SX_IMPLEMENT_RTTI(CSXImageListNotificationMessage, CSXNotificationMessage)
SX_IMPLEMENT_RTTI(CLLImageListControl, CSXView)

namespace {
constexpr uint32_t kSelectionGrey = 0x00A6A6A6;  // RGB(166,166,166)
constexpr uint32_t kBlue = 0x00FF0000;           // RGB(0,0,255) as 0x00BBGGRR
constexpr uint32_t kBlack = 0x00000000;

// The constants keep red in the low byte, so the value goes through MakeColorFromRGB before it
// reaches the pen.
TK_PEN Pen(uint32_t windowsColor) {
  TK_PEN pen;
  pen.InitWith(MakeColorFromRGB(windowsColor), 1.0, TKPenSolid);
  return pen;
}
}  // namespace

CLLImageListControl::CLLImageListControl()
    : selectionBrush(TKBrushSolid, kSelectionGrey | 0xFF000000u, kSelectionGrey | 0xFF000000u),
      captionFont(u"Arial", 10, 0, TKUnitPoint) {
  // A machine without the face still shows captions.
  if (!captionFont.IsValid()) captionFont.SetFont(u"DejaVu Sans", 10, 0, TKUnitPoint);
}

// Items are taken out through RemoveItem, which calls into store_, so a store that is set has to
// be alive still when the control goes.
CLLImageListControl::~CLLImageListControl() {
  RemoveAllItems();
}

// The broadcast gets the address of a local message, which is then returned by value. That is how
// OnLButtonDown and StartDrag read what listeners wrote into it.
CSXImageListNotificationMessage CLLImageListControl::Send(int32_t kind, int32_t value,
                                                          intptr_t payload) {
  CSXImageListNotificationMessage message(kind, value, payload, this);
  BroadcastNotification(&message);
  return message;
}

// An index that is negative or past the end appends. The returned pointer stays owned by items_
// and is valid until the item is removed. Without a store the picture id is -1.
CLLImageListItem* CLLImageListControl::AddItem(int32_t index, ISXPicture* picture,
                                               const SXString& caption) {
  auto item = std::make_unique<CLLImageListItem>();
  item->SetPictureId(store_ != nullptr ? store_->GetOrAddId(picture) : -1);
  item->SetText(caption);
  CLLImageListItem* raw = item.get();
  if (index < 0 || index > GetItemCount()) index = GetItemCount();
  items_.insert(items_.begin() + index, std::move(item));
  UpdateExtent();
  return raw;
}

// Old items go first, so a null store just empties the list. The new items carry no caption.
void CLLImageListControl::SetItems(CSXImageStore* store) {
  RemoveAllItems();
  if (store == nullptr) return;
  for (const auto& [id, picture] : store->GetPictures()) {
    auto item = std::make_unique<CLLImageListItem>();
    // Ids from the control's own store are used as they are, which also keeps the map from
    // changing while it is being walked. Pictures of another store are registered in store_ and
    // get its ids.
    item->SetPictureId(store_ == store ? id : (store_ ? store_->GetOrAddId(picture) : -1));
    items_.push_back(std::move(item));
  }
  UpdateExtent();
  InvalidateView();
}

// The picture leaves the store together with its item, and its id has to be read before the erase
// destroys the item.
void CLLImageListControl::RemoveItem(int32_t index) {
  if (index < 0 || index >= GetItemCount()) return;
  if (store_ != nullptr && !store_->GetPictures().empty()) {
    store_->Remove(items_[static_cast<size_t>(index)]->GetPictureId());
  }
  items_.erase(items_.begin() + index);
  // The selection follows the items that moved up.
  std::erase(selected_, index);
  // Indices behind the removed one drop by one. With selected_ {1, 3} and current_ 3, removing
  // item 1 leaves selected_ {2} and current_ 2.
  for (int32_t& s : selected_) {
    if (s > index) --s;
  }
  if (current_ == index) {
    current_ = -1;
  } else if (current_ > index) {
    --current_;
  }
  if (pressed_ >= GetItemCount()) pressed_ = -1;
  // The pointer may now be over a different item, so the highlight waits for the next mouse move.
  hover_ = -1;
}

void CLLImageListControl::RemoveAllItems() {
  // The selection is cleared while its indices still name existing items, because InvalidateItem
  // needs their rectangles.
  ClearSelection();
  while (!items_.empty()) RemoveItem(0);
  current_ = -1;
  pressed_ = -1;
}

CLLImageListItem* CLLImageListControl::GetItem(int32_t index) const {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

// The target is the item's final position, counted after it has been taken out. Moving 0 to 2 in A
// B C D erases A, inserts it at 2 of B C D and gives B C A D.
void CLLImageListControl::MoveItem(int32_t from, int32_t to) {
  if (from < 0 || from >= GetItemCount() || to < 0 || to >= GetItemCount() || from == to) return;
  auto item = std::move(items_[static_cast<size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
  UpdateExtent();
  InvalidateView();
}

bool CLLImageListControl::IsSelected(int32_t index) const {
  if (multipleSelection)
    return std::find(selected_.begin(), selected_.end(), index) != selected_.end();
  return index == current_;
}

// In multiple selection this toggles the item instead of replacing the selection. Otherwise a
// negative index clears the current item and one past the end is ignored. The old item is
// invalidated before current_ changes, since its index is lost afterwards.
void CLLImageListControl::SetCurrent(int32_t index) {
  if (multipleSelection) {
    ToggleSelection(index);
    return;
  }
  if (index == current_ || index >= GetItemCount()) return;
  if (current_ >= 0) InvalidateItem(current_);
  current_ = index < 0 ? -1 : index;
  if (current_ >= 0) {
    InvalidateItem(current_);
    EnsureVisible(GetItemRect(current_));
  }
}

// selected_ keeps the order in which items were picked, so after a deselection current_ falls back
// to the latest one left. With {2, 5, 7}, toggling 7 makes 5 current, while toggling 2 leaves 7
// current.
void CLLImageListControl::ToggleSelection(int32_t index) {
  if (index < 0 || index >= GetItemCount()) return;
  auto it = std::find(selected_.begin(), selected_.end(), index);
  if (it != selected_.end()) {
    selected_.erase(it);
    InvalidateItem(index);
    current_ = selected_.empty() ? -1 : selected_.back();
  } else {
    selected_.push_back(index);
    current_ = index;
    InvalidateItem(index);
    EnsureVisible(GetItemRect(index));
  }
}

void CLLImageListControl::ClearSelection() {
  // ToggleSelection erases from selected_, so the loop walks a copy. Each toggle also repaints its
  // item; indices out of range are skipped there and dropped by the clear below.
  const std::vector<int32_t> was = selected_;
  for (int32_t index : was) ToggleSelection(index);
  selected_.clear();
  if (current_ >= 0) InvalidateItem(current_);
  current_ = -1;
}

// Orientation 1 fits columns to the client width and grows downwards; any other value fits rows to
// the height and grows sideways. Has to run after a change to the item count, the client size or
// the metrics, because the other geometry methods only read the stored results.
void CLLImageListControl::UpdateExtent() {
  const double caption = showCaptions ? kCaptionHeight : 0.0;
  const double minWidth = 2 * horizontalInset + horizontalSpacing + pictureWidth;
  const double minHeight = 2 * verticalInset + verticalSpacing + pictureHeight + caption;
  const SXRectD client = GetClientRect();
  const double clientWidth = client.right - client.left;
  const double clientHeight = client.bottom - client.top;
  const int64_t availWidth = static_cast<int64_t>(clientWidth - 2 * leftMargin);
  const int64_t availHeight = static_cast<int64_t>(clientHeight - 2 * topMargin);
  // Cell sizes of at least 1 keep the divisions and remainders below from dividing by zero.
  const int64_t cellW = std::max<int64_t>(1, static_cast<int64_t>(minWidth));
  const int64_t cellH = std::max<int64_t>(1, static_cast<int64_t>(minHeight));
  const int64_t count = GetItemCount();
  extraWidth_ = 0.0;
  extraHeight_ = 0.0;
  if (orientation == 1) {
    columns_ = static_cast<int32_t>(std::max<int64_t>(1, availWidth / cellW));
    // Rounds up so that a partly filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3
    // rows, and no items give 0.
    rows_ = static_cast<int32_t>((count + columns_ - 1) / columns_);
    // Width left over is shared among the columns in whole units: 350 available with cells of 100
    // gives 3 columns, a remainder of 50 and 16 extra each. When not even one cell fits, the
    // remainder would be the whole available width, so nothing is added.
    if (availWidth >= cellW) extraWidth_ = static_cast<double>((availWidth % cellW) / columns_);
    cellWidth_ = minWidth + extraWidth_;
    cellHeight_ = minHeight;
  } else {
    rows_ = static_cast<int32_t>(std::max<int64_t>(1, availHeight / cellH));
    columns_ = static_cast<int32_t>((count + rows_ - 1) / rows_);
    if (availHeight >= cellH) extraHeight_ = static_cast<double>((availHeight % cellH) / rows_);
    cellHeight_ = minHeight + extraHeight_;
    cellWidth_ = minWidth;
  }
  // A width of -1 marks the caption as not fitted, and Draw measures it again with the new
  // metrics.
  for (auto& item : items_) item->SetFittedCaption(SXString(), -1.0);
  double width = columns_ * cellWidth_ + 2 * leftMargin;
  double height = rows_ * cellHeight_ + 2 * topMargin;
  // A grid that fits exactly shows no scroll bar.
  if (width == clientWidth) width -= 1;
  if (height == clientHeight) height -= 1;
  SetExtent(SXRectD(0, 0, width, height));
}

// Fills row by row for orientation 1 and column by column otherwise. With 3 columns index 5
// becomes column 2, row 1, and CellToIndex returns 2 + 1 * 3 = 5. The lower bound of 1 avoids a
// division by zero when no grid has been computed.
void CLLImageListControl::IndexToCell(int32_t index, int32_t& column, int32_t& row) const {
  if (orientation == 1) {
    const int32_t cols = std::max(1, columns_);
    column = index % cols;
    row = index / cols;
  } else {
    const int32_t rows = std::max(1, rows_);
    column = index / rows;
    row = index % rows;
  }
}

// Does no range check. A cell in the unfilled part of the last row or column yields an index past
// the end, which callers compare with GetItemCount().
int32_t CLLImageListControl::CellToIndex(int32_t column, int32_t row) const {
  return orientation == 1 ? column + row * columns_ : column * rows_ + row;
}

SXRectD CLLImageListControl::CellRect(int32_t column, int32_t row) const {
  const double left = leftMargin + column * cellWidth_;
  const double top = topMargin + row * cellHeight_;
  return SXRectD(left, top, left + cellWidth_, top + cellHeight_);
}

// Takes the spacing and the extra cell size off both sides equally. A cell 116 wide with inset 5
// and picture width 80 has 116 - 90 = 26 to spare, so the item starts 13 in from the cell's left
// edge.
SXRectD CLLImageListControl::GetItemRect(int32_t index) const {
  if (index < 0 || index >= GetItemCount()) return SXRectD();
  int32_t column = 0;
  int32_t row = 0;
  IndexToCell(index, column, row);
  // columns_ and rows_ date from the last UpdateExtent, so an item that lies outside that grid has
  // no place and gets an empty rectangle.
  if (column >= columns_ || row >= rows_) return SXRectD();
  const SXRectD cell = CellRect(column, row);
  const double c = showCaptions ? kCaptionHeight : 0.0;
  const double h = ((cell.right - cell.left) - (2 * horizontalInset + pictureWidth)) / 2;
  const double v = ((cell.bottom - cell.top) - (2 * verticalInset + pictureHeight + c)) / 2;
  return SXRectD(cell.left + h, cell.top + v, cell.right - h, cell.bottom - v + c);
}

SXRectD CLLImageListControl::GetCaptionRect(int32_t index) const {
  SXRectD r = GetItemRect(index);
  if (showCaptions) r.top += 2 * verticalInset + pictureHeight;
  return r;
}

// Tests whole cells, so the spacing around an item counts as a hit on it. Cells without an item
// give -1.
int32_t CLLImageListControl::HitTest(const SXPointD& p) const {
  if (cellWidth_ <= 0 || cellHeight_ <= 0) return -1;
  const double cx = (p.x - leftMargin) / cellWidth_;
  const double cy = (p.y - topMargin) / cellHeight_;
  // Truncated toward zero: the margins fall into the first column and row.
  const int64_t column = static_cast<int64_t>(cx);
  const int64_t row = static_cast<int64_t>(cy);
  // Points a full cell or more before the margin are rejected here, because a negative column
  // could still yield a valid index: column -1 in row 1 of 3 columns would be item 2.
  if (cx <= -1.0 || cy <= -1.0 || column >= columns_ || row >= rows_) return -1;
  const int32_t index = CellToIndex(static_cast<int32_t>(column), static_cast<int32_t>(row));
  return index >= 0 && index < GetItemCount() ? index : -1;
}

void CLLImageListControl::InvalidateItem(int32_t index) {
  SXRectD r = GetItemRect(index);
  if (r == SXRectD()) return;
  // The border covers strokes that reach past the item, such as the reorder marker with its ends 2
  // to 3 units beyond the edge.
  r.left -= 10;
  r.top -= 10;
  r.right += 10;
  r.bottom += 10;
  InvalidateDocRect(r);
}

// Scrolls each axis by the least amount needed, and only if the rectangle is smaller than the
// visible size less both margins; a larger one stays where it is. With 300 visible and a right
// edge at 340 the view moves by 41, one unit past flush.
void CLLImageListControl::EnsureVisible(const SXRectD& rect) {
  if (GetPlatformController() == nullptr) return;
  SXRectD r = rect;
  DocToViewRect(r);
  const SXRectD client = GetClientRect();
  const double visibleW = client.right - client.left;
  const double visibleH = client.bottom - client.top;
  SXPointD scroll = GetScrollPos();
  bool moved = false;
  if (r.left < 0 && visibleW - 2 * leftMargin > r.right - r.left) {
    scroll.x += r.left;
    moved = true;
  } else if (r.right > visibleW && visibleW - 2 * leftMargin > r.right - r.left) {
    scroll.x += r.right - visibleW + 1;
    moved = true;
  }
  if (r.top < 0 && visibleH - 2 * topMargin > r.bottom - r.top) {
    scroll.y += r.top;
    moved = true;
  } else if (r.bottom > visibleH && visibleH - 2 * topMargin > r.bottom - r.top) {
    scroll.y += r.bottom - visibleH + 1;
    moved = true;
  }
  if (moved) {
    ScrollTo(scroll.x, scroll.y);
    InvalidateView();
  }
}

// Returns the caption unchanged if it fits, otherwise a shortened one ending in dots. The reported
// width then covers only the kept characters, and FitItemCaption adds the dots.
SXString CLLImageListControl::FitCaption(const SXString& caption, const std::vector<double>& widths,
                                         double available, double* width) {
  double sum = 0.0;
  size_t taken = 0;
  while (taken < caption.size() && taken < widths.size() && sum < available) {
    sum += widths[taken];
    ++taken;
  }
  double all = 0.0;
  for (size_t i = 0; i < widths.size() && i < caption.size(); ++i) all += widths[i];
  // The loop also takes the character that crosses the limit, so four are dropped: that one and
  // three to make room for the dots. Ten characters of width 10 in 55 take 6 and keep 2. The
  // second test catches a last character that crosses the limit, where taken equals the caption
  // length.
  if (taken < caption.size() || all > available) {
    // Fewer than four characters fit: only the ellipsis remains.
    const size_t keep = taken > 4 ? taken - 4 : 0;
    double w = 0.0;
    for (size_t i = 0; i < keep; ++i) w += widths[i];
    if (width != nullptr) *width = w;
    return caption.substr(0, keep) + u"...";
  }
  if (width != nullptr) *width = all;
  return caption;
}

// Stores the fitted text and its width in the item, so measuring happens once per layout rather
// than at each paint.
void CLLImageListControl::FitItemCaption(ITKGraphics* graphics, CLLImageListItem& item) {
  const SXString& caption = item.GetText();
  std::vector<double> widths(caption.size(), 0.0);
  if (!caption.empty()) {
    graphics->GetCharWidths(caption.data(), static_cast<int>(caption.size()), captionFont,
                            widths.data(), static_cast<int>(widths.size()));
  }
  double width = 0.0;
  SXString fitted = FitCaption(caption, widths, 2 * horizontalInset + pictureWidth, &width);
  if (fitted.size() > caption.size() || fitted != caption) {
    // The ellipsis has a width of its own.
    double dots[3] = {0, 0, 0};
    graphics->GetCharWidths(u"...", 3, captionFont, dots, 3);
    width += dots[0] + dots[1] + dots[2];
  }
  item.SetFittedCaption(fitted, width);
}

void CLLImageListControl::DrawMarker(ITKGraphics* g, const SXRectD& r) {
  // The marker stands on the side where MoveItem would put the item: before the target when moving
  // back, as from 5 to 2, and after it when moving forward, as from 0 to 2.
  const double x = std::trunc(pressed_ > drop_ ? r.left : r.right);
  const double top = std::trunc(r.top);
  const double bottom = std::trunc(r.bottom);
  const TK_PEN pen = Pen(kBlack);
  g->BeginPath();
  g->AddLine(x - 2, top, x + 3, top);
  g->NewFigure(false);
  g->AddLine(x - 1, top + 1, x + 2, top + 1);
  g->NewFigure(false);
  g->AddLine(x, top, x, bottom);
  g->NewFigure(false);
  g->AddLine(x + 1, top, x + 1, bottom);
  g->NewFigure(false);
  g->AddLine(x - 1, bottom - 1, x + 2, bottom - 1);
  g->NewFigure(false);
  g->AddLine(x - 2, bottom, x + 3, bottom);
  g->StrokePath(pen);
}

void CLLImageListControl::Draw(ITKGraphics* g, const SXRectD& update) {
  if (g == nullptr) return;
  ISXViewService* service = GetService();
  const uint32_t window =
      service != nullptr ? service->GetSystemColor(ISXViewService::kWindowColor) : 0x00FFFFFFu;
  g->BeginPath();
  g->AddRectangle(update.left, update.top, update.right - update.left, update.bottom - update.top);
  g->FillPath(CTKBrush(TKBrushSolid, window | 0xFF000000u, window | 0xFF000000u));
  const TK_COLOR& grey = selectionBrush.background;
  // The outline is the selection colour at 70 percent per channel, packed with red in the low byte
  // as Pen expects. The default 166 becomes 116.
  const TK_PEN outline = Pen((static_cast<uint32_t>(grey.Red() * 0.7)) |
                             (static_cast<uint32_t>(grey.Green() * 0.7) << 8) |
                             (static_cast<uint32_t>(grey.Blue() * 0.7) << 16));
  for (int32_t i = 0; i < GetItemCount(); ++i) {
    CLLImageListItem& item = *items_[static_cast<size_t>(i)];
    const SXRectD r = GetItemRect(i);
    if (reorderMarker && reordering_ && i == drop_ && pressed_ >= 0 && pressed_ < GetItemCount() &&
        pressed_ != drop_) {
      DrawMarker(g, r);
    }
    const bool selected = IsSelected(i);
    const bool meets = r.left < update.right && r.right > update.left && r.top < update.bottom &&
                       r.bottom > update.top;
    if (!selected && !meets) continue;
    if (selected) {
      g->BeginPath();
      g->AddRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
      g->FillStrokePath(outline, selectionBrush);
    }
    ISXPicture* picture = store_ != nullptr ? store_->GetPicture(item.GetPictureId()) : nullptr;
    // A missing store or picture, or one of another type, ends up as null here, and the item is
    // drawn without an image.
    auto* bitmap = dynamic_cast<TKBMContext*>(picture);
    if (bitmap != nullptr && !bitmap->IsEmpty()) {
      double x = r.left + horizontalInset;
      double y = r.top + verticalInset;
      double w = pictureWidth;
      double h = pictureHeight;
      if (fitPictures) {
        const double pw = bitmap->GetWidth();
        const double ph = bitmap->GetHeight();
        // The side that differs more from the frame is set to the frame size, and the other
        // follows in proportion, capped at the frame. A 200 x 100 picture in 80 x 80 differs by
        // 120 and 20, so it becomes 80 x 40 and is moved down by 20 to the centre.
        if (std::abs(ph - pictureHeight) < std::abs(pw - pictureWidth)) {
          w = pictureWidth;
          h = std::min(ph * pictureWidth / pw, pictureHeight);
        } else {
          h = pictureHeight;
          w = std::min(pw * pictureHeight / ph, pictureWidth);
        }
        x += (pictureWidth - w) / 2;
        y += (pictureHeight - h) / 2;
      }
      g->DrawImage(x, y, w, h, bitmap, nullptr);
    }
    const bool hovered = hoverHighlight && i == hover_;
    if (showCaptions) {
      // Captions are fitted at the first paint after a layout, since measuring needs the graphics
      // object.
      if (item.GetFittedWidth() < 0) FitItemCaption(g, item);
      const SXString& fitted = item.GetFittedCaption();
      const double x = r.left + (2 * horizontalInset + pictureWidth - item.GetFittedWidth()) / 2;
      const double y = r.top + 2 * verticalInset + pictureHeight;
      const uint32_t colour = hovered ? kBlue : kBlack;
      const CTKBrush text(TKBrushSolid, colour | 0xFF000000u, colour | 0xFF000000u);
      if (!fitted.empty()) {
        g->DrawTextAt(x, y, fitted.data(), static_cast<int>(fitted.size()), captionFont, &text,
                      nullptr);
      }
    }
    // Drawn last so that the highlight lies over the selection fill and the picture.
    if (hovered) {
      g->BeginPath();
      g->AddRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
      g->StrokePath(Pen(kBlue));
    }
  }
}

// Listeners are asked for leave to drag before they hear of the press. The payload of the second
// message points at a local variable, so it must not be kept after the call. The selection changes
// only on release.
bool CLLImageListControl::OnLButtonDown(double x, double y, int32_t, int32_t) {
  const int32_t hit = HitTest({x, y});
  buttonDown_ = true;
  pressed_ = hit;
  const auto answer = Send(CSXImageListNotificationMessage::kMayDrag, 1, hit);
  dragAllowed_ = answer.GetParam() == 1;
  SXPointD point(x, y);
  Send(CSXImageListNotificationMessage::kButtonDown, pressed_, reinterpret_cast<intptr_t>(&point));
  return true;
}

bool CLLImageListControl::OnMouseMove(double x, double y, int32_t, int32_t) {
  const int32_t hit = HitTest({x, y});
  // Leaving the client with the button held starts the drag out of the list.
  if (buttonDown_ && pressed_ >= 0 && dragAllowed_ && GetPlatformController() != nullptr) {
    // Mouse positions arrive in document coordinates, while the client rectangle is in view
    // coordinates.
    SXPointD w(x, y);
    DocToViewPoint(w);
    const SXRectD client = GetClientRect();
    if (w.x < client.left || w.y < client.top || w.x >= client.right || w.y >= client.bottom) {
      StartDrag();
      return true;
    }
  }
  drop_ = hit;
  // While an item is highlighted, moves within it end here, so a slight shift during a press does
  // not start a reorder. With no highlight hover_ is -1 and only moves over empty space end here.
  if (hit == hover_) return true;
  if (reorderMarker && reordering_) InvalidateView();
  SXPointD point(x, y);
  if (hit >= 0) {
    Send(CSXImageListNotificationMessage::kHoverItem, hit, reinterpret_cast<intptr_t>(&point));
  } else {
    Send(CSXImageListNotificationMessage::kHoverNone, -1, reinterpret_cast<intptr_t>(&point));
  }
  if (buttonDown_ && pressed_ >= 0 && pressed_ < GetItemCount()) reordering_ = true;
  hover_ = -1;
  if (!buttonDown_ && hoverHighlight) {
    hover_ = hit;
    InvalidateView();
  }
  return true;
}

// buttonDown_ is already false if a drag, Escape or the pointer leaving ended the press; the
// release then only sends kButtonUp. With ignoreEmptyClicks a release over empty space sends
// nothing.
bool CLLImageListControl::OnLButtonUp(double x, double y, int32_t, int32_t) {
  const int32_t hit = HitTest({x, y});
  if (ignoreEmptyClicks && hit < 0) {
    buttonDown_ = false;
    reordering_ = false;
    return true;
  }
  if (buttonDown_) {
    // The selection is updated before the message goes out, so listeners that query the control
    // see the new state. A release over no item clears a single selection and leaves a multiple
    // one alone.
    SetCurrent(hit);
    Send(CSXImageListNotificationMessage::kCurrentChanged, hit, reinterpret_cast<intptr_t>(this));
    buttonDown_ = false;
    reordering_ = false;
  }
  SXPointD point(x, y);
  Send(CSXImageListNotificationMessage::kButtonUp, hit, reinterpret_cast<intptr_t>(&point));
  return true;
}

bool CLLImageListControl::OnLButtonDblClk(double x, double y, int32_t, int32_t) {
  SXPointD point(x, y);
  Send(CSXImageListNotificationMessage::kDoubleClick, HitTest(point),
       reinterpret_cast<intptr_t>(&point));
  return true;
}

bool CLLImageListControl::OnRButtonDown(double x, double y, int32_t, int32_t) {
  Send(CSXImageListNotificationMessage::kRightDown, HitTest({x, y}),
       reinterpret_cast<intptr_t>(this));
  return true;
}

bool CLLImageListControl::OnRButtonUp(double x, double y, int32_t, int32_t) {
  Send(CSXImageListNotificationMessage::kRightUp, HitTest({x, y}),
       reinterpret_cast<intptr_t>(this));
  return true;
}

bool CLLImageListControl::OnMouseLeave(double, double, int32_t, int32_t) {
  if (buttonDown_ && pressed_ >= 0 && pressed_ < GetItemCount() && dragAllowed_) StartDrag();
  buttonDown_ = false;
  pressed_ = -1;
  hover_ = -1;
  InvalidateView();
  return true;
}

bool CLLImageListControl::OnKeyDown(int32_t key, int32_t modifiers) {
  // Arrow keys move only a single selection, as SetCurrent would toggle items in the other mode.
  // The range holds the four arrow codes, which leaves Down for the default branch. The key is
  // reported to listeners in either case.
  if (!multipleSelection && key >= kVkLeft && key <= kVkDown && GetItemCount() > 0) {
    int32_t column = 0;
    int32_t row = 0;
    // Without a current item column and row stay 0, so Right tries the second column. If no item
    // is there, next remains -1 and is raised to 0 below.
    if (current_ >= 0) IndexToCell(current_, column, row);
    int32_t next = current_;
    switch (key) {
      case kVkLeft:
        next = CellToIndex(std::max(0, column - 1), row);
        break;
      case kVkUp:
        next = CellToIndex(column, std::max(0, row - 1));
        break;
      case kVkRight: {
        // The target cell may be unfilled: with 7 items in 3 columns, Right from item 6 gives 7,
        // which does not exist, so the current item stays.
        const int32_t moved = CellToIndex(std::min(columns_ - 1, column + 1), row);
        next = moved < GetItemCount() ? moved : current_;
        break;
      }
      default: {
        const int32_t moved = CellToIndex(column, std::min(rows_ - 1, row + 1));
        next = moved < GetItemCount() ? moved : current_;
        break;
      }
    }
    // Without a current item the move starts from the first cell.
    if (next < 0) next = 0;
    SetCurrent(next);
  }
  Send(CSXImageListNotificationMessage::kKeyDown, key, modifiers);
  return true;
}

bool CLLImageListControl::OnKeyUp(int32_t key, int32_t modifiers) {
  if (key == kVkEscape && reorderMarker && reordering_) {
    // Ending the press here keeps the later button release from changing the selection.
    buttonDown_ = false;
    reordering_ = false;
    InvalidateView();
  }
  Send(CSXImageListNotificationMessage::kKeyUp, key, modifiers);
  return true;
}

// Needs a valid pressed_ and does nothing while a drag is running. The press and reorder states
// are reset first, so a later button release does not count as a click.
void CLLImageListControl::StartDrag() {
  if (dragging_ || pressed_ < 0 || pressed_ >= GetItemCount()) return;
  const int32_t pressed = pressed_;
  buttonDown_ = false;
  reordering_ = false;
  const auto answer = Send(CSXImageListNotificationMessage::kDragRequest,
                           items_[static_cast<size_t>(pressed)]->GetPictureId(), 0);
  const int32_t image = GetClipboardFormatManager()->GetImageId();
  lastDragFormats_.clear();
  // A listener offers its own data with a param of 0 or more and a value of at least 1. An answer
  // of param 7 and value 200 puts format 200 ahead of the image format and makes 7 the value
  // behind GetDragData. Any other answer offers the image alone.
  if (answer.GetParam() < 0 || answer.GetValue() < 1) {
    lastDragFormats_.push_back(image);
  } else {
    dragValue_ = answer.GetParam();
    lastDragFormats_.push_back(static_cast<int32_t>(answer.GetValue()));
    lastDragFormats_.push_back(image);
  }
  // The picture shown while dragging: the pressed item's on white.
  dragPicture_ = std::make_unique<TKBMContext>();
  ISXPicture* picture =
      store_ != nullptr ? store_->GetPicture(items_[static_cast<size_t>(pressed)]->GetPictureId())
                        : nullptr;
  auto* bitmap = dynamic_cast<TKBMContext*>(picture);
  // If there is no bitmap or Create fails, dragPicture_ stays empty and GetDragImage returns null.
  if (bitmap != nullptr && !bitmap->IsEmpty() &&
      dragPicture_->Create(bitmap->GetWidth(), bitmap->GetHeight())) {
    dragPicture_->Image().fill(Qt::white);
    // The painter lives only in this block, so painting on the image has ended before the drag
    // starts using it.
    QPainter painter(&dragPicture_->Image());
    painter.drawImage(0, 0, bitmap->Image());
  }
  dragging_ = true;
  // The control may be destroyed while the drag runs. The watch is taken beforehand and checked
  // before any member is touched again.
  const CSXAliveWatch alive = WatchAlive();
  SXPointD back;
  StartDragDrop(lastDragFormats_.data(), static_cast<int32_t>(lastDragFormats_.size()), &back);
  if (!alive.IsAlive()) return;
  dragging_ = false;
  dragPicture_.reset();
  dragValue_ = -1;
  pressed_ = -1;
}

// The control keeps ownership, and the picture is destroyed when StartDrag finishes.
TKBMContext* CLLImageListControl::GetDragImage() {
  return dragPicture_ && !dragPicture_->IsEmpty() ? dragPicture_.get() : nullptr;
}

// Gives data only during a drag for which a listener supplied a value. The pointer refers to the
// member itself, and size is left untouched when null is returned.
const void* CLLImageListControl::GetDragData(int32_t* size) {
  if (!dragging_ || dragValue_ < 0) return nullptr;
  if (size != nullptr) *size = static_cast<int32_t>(sizeof dragValue_);
  return &dragValue_;
}
