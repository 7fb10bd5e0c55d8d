/*
 * Turns Qt window events into notifications for the views and gives them scrolling, repainting,
 * drag and drop, printing and stock drawing. h_ and v_ hold bar positions counted from the
 * extent's edge, while scroll notifications and GetScrollPos use view coordinates with that edge
 * added; Qt's bars are filled from these copies. Painting goes through a back buffer that is then
 * copied to the window. A notification may destroy this object, so code that needs a member
 * afterwards first looks at the answer of Broadcast or SendDrag.
 */
#include "view/platform/CWSXView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "framework/app/CSXApplication.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKPen.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/QtStrings.h"
#include "view/platform/SXCursors.h"
#include "view/platform/SXVirtualKeys.h"

SX_IMPLEMENT_RTTI(CWSXView, CSXView)

namespace {

// An empty runner means the real drag loop; StartDragDrop tests for that before it calls.
CWSXView::DragRunner& Runner() {
  static CWSXView::DragRunner runner;
  return runner;
}

// The view whose own drag is under way, so that its drop target sees the drag come back.
CWSXView* g_activeDragSource = nullptr;

constexpr double kScreenDpi = 96.0;

// Rectangles of a repaint still to come kept apart before they are joined into the one around
// them: a batch that moves many drawings asks for as many rectangles, and each one more would
// cost a walk over those kept, as would each drawing's test against them when the repaint comes.
constexpr int kMaxPendingRects = 16;

TK_COLOR Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return TK_COLOR::FromARGB(255, r, g, b, TKColorRGB);
}

// Red goes into the lowest byte and blue into the third, so (13, 33, 50) gives 0x0032210D; alpha
// is dropped.
uint32_t ColorRef(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

// A window pixel held well inside int, so that neither it nor a difference of two overflows
// (a drawing may lie at 1e300); not a number gives 0.
int ToPixel(double v) {
  // Two limited values differ by at most 2^30, which an int still holds. The test for NaN is
  // needed because casting it to int has no defined result.
  constexpr double kLimit = 1 << 29;
  return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// A side that is not a number gives no rectangle.
QRect ToIntRect(const SXRectD& r) {
  if (std::isnan(r.left) || std::isnan(r.top) || std::isnan(r.right) || std::isnan(r.bottom))
    return QRect();
  // Edges are cut to pixels first and subtracted afterwards, so neighbours stay neighbours: 0 to
  // 10.6 and 10.6 to 20.4 become pixels 0 to 9 and 10 to 19.
  const int left = ToPixel(r.left);
  const int top = ToPixel(r.top);
  return QRect(left, top, ToPixel(r.right) - left, ToPixel(r.bottom) - top);
}

// Three 11-pixel boxes side by side: empty, checked, checked in grey.
const TKBMContext& CheckBoxImage() {
  // Painted on the first call and kept until the process ends; DrawCheckBox picks a box by
  // shifting the strip under a clip.
  static TKBMContext* image = [] {
    auto* context = new TKBMContext;
    context->Create(33, 11);
    QPainter p(&context->Image());
    for (int i = 0; i < 3; ++i) {
      const int x = i * 11;
      p.fillRect(QRect(x, 0, 11, 11), QColor(128, 128, 128));
      p.fillRect(QRect(x + 1, 1, 9, 9), Qt::white);
      if (i == 0) continue;
      p.setPen(QPen(i == 1 ? QColor(0, 0, 0) : QColor(128, 128, 128), 1.6));
      p.setRenderHint(QPainter::Antialiasing);
      p.drawPolyline(
          QPolygonF({QPointF(x + 2.5, 5.5), QPointF(x + 4.5, 7.5), QPointF(x + 8.5, 3)}));
    }
    return context;
  }();
  return *image;
}

}  // namespace

void CWSXView::SetDragRunner(DragRunner runner) {
  Runner() = std::move(runner);
}

CWSXView::CWSXView(CWSXViewPlane* plane) : plane_(plane) {
  SetPlatformController(this);
  autoScrollTimer_.setInterval(kAutoScrollMs);
  // The lambda holds a bare this. The timer is a member, so the connection ends together with the
  // view.
  QObject::connect(&autoScrollTimer_, &QTimer::timeout, [this] { AutoScrollStep(); });
}

CWSXView::~CWSXView() {
  // A view can die inside its own drag loop. Left in place, its address could later match a new
  // view, which would then take a foreign drag for its own.
  if (g_activeDragSource == this) g_activeDragSource = nullptr;
  autoScrollTimer_.stop();
}

// Null without a plane. Viewport passes the null on, and callers take it to mean that there is no
// window to act on.
QAbstractScrollArea* CWSXView::GetHostWnd() {
  return plane_ ? plane_->GetHostWnd() : nullptr;
}

QWidget* CWSXView::Viewport() {
  QAbstractScrollArea* w = GetHostWnd();
  return w ? w->viewport() : nullptr;
}

// ---- controller

ISXDocument* CWSXView::GetDocument() {
  return plane_ ? plane_->GetHostDocument() : nullptr;
}

bool CWSXView::IsVisible() {
  QAbstractScrollArea* w = GetHostWnd();
  return w && w->isVisible();
}

void CWSXView::Show(bool show) {
  if (QAbstractScrollArea* w = GetHostWnd()) w->setVisible(show);
}

void* CWSXView::SetViewFocus() {
  // Read before setFocus changes it; null when no widget of the application had the focus.
  QWidget* previous = QApplication::focusWidget();
  if (QAbstractScrollArea* w = GetHostWnd()) w->setFocus(Qt::OtherFocusReason);
  return previous;
}

SXRectD CWSXView::GetClientRect() {
  QWidget* v = Viewport();
  if (!v) return SXRectD();
  return SXRectD(0, 0, v->width(), v->height());
}

bool CWSXView::BarFlag(int32_t bar) const {
  return bar == kVertical ? GetVerticalScrollFlag() : GetHorizontalScrollFlag();
}

void CWSXView::SetScrollFlags(bool vertical, bool horizontal) {
  CSXView::SetScrollFlags(vertical, horizontal);
}

// Copies the kept scroll state into Qt's bar. The range is set before the value, because a
// QScrollBar limits a value to the range it has at that moment.
void CWSXView::PushBar(int32_t bar, bool show) {
  QAbstractScrollArea* w = GetHostWnd();
  if (!w) return;
  const SXScrollInfo& si = GetScrollInfo(bar);
  QScrollBar* sb = bar == kVertical ? w->verticalScrollBar() : w->horizontalScrollBar();
  sb->setRange(si.min, si.MaxPos());
  sb->setPageStep(si.page);
  sb->setSingleStep(kLineStep);
  sb->setValue(si.pos);
  bool& shown = bar == kVertical ? vShown_ : hShown_;
  // The policy is touched only on a change, since a scroll area lays itself out again for it,
  // which can resize the viewport.
  if (shown != show) {
    shown = show;
    const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (bar == kVertical)
      w->setVerticalScrollBarPolicy(policy);
    else
      w->setHorizontalScrollBarPolicy(policy);
  }
}

void CWSXView::SetExtent(const SXRectD& extent) {
  QWidget* v = Viewport();
  if (!v) return;
  // Keeps the same content in the window while the extent's edge moves. When the left edge goes
  // from 0 to -100 the shift is -100, so position 40 becomes 140, and -100 + 140 is view
  // coordinate 40 as before.
  const int shiftLeft = ToPixel(extent.left) - ToPixel(extent_.left);
  const int shiftTop = ToPixel(extent.top) - ToPixel(extent_.top);
  extent_ = extent;
  bool clamped = false;
  for (int32_t bar : {kHorizontal, kVertical}) {
    SXScrollInfo& si = bar == kVertical ? v_ : h_;
    const int32_t max = std::max(0, ToPixel(bar == kVertical ? extent.Height() : extent.Width()));
    const int32_t page = bar == kVertical ? v->height() : v->width();
    int32_t pos = si.pos - (bar == kVertical ? shiftTop : shiftLeft);
    if (pos < 0) {
      pos = 0;
      clamped = true;
    } else if (pos > max - page && page < max) {
      // The far end of the range: an extent of 1000 with a page of 300 stops at 700. When the page
      // covers the whole extent this branch is not taken and the position stays as computed.
      pos = max - page;
      clamped = true;
    }
    si.min = 0;
    si.max = max;
    si.page = page;
    si.pos = pos;
    si.trackPos = pos;
    // The one call that can bring a hidden bar back: the content must be larger than the page and
    // the view's flag must allow the bar.
    PushBar(bar, page < max && BarFlag(bar));
  }
  // A limited position means that the content moved under the window, so what is on screen no
  // longer fits.
  if (clamped) InvalidateView();
  scrollCacheValid_ = false;
}

SXPointD CWSXView::GetScrollPos() {
  // The cache holds the bare bar positions and the extent's edge is added on each call. Code that
  // changes a position must clear scrollCacheValid_, or the views go on drawing at the old place.
  if (!scrollCacheValid_) {
    scrollCache_ = SXPointD(h_.pos, v_.pos);
    scrollCacheValid_ = true;
  }
  return SXPointD(scrollCache_.x + extent_.left, scrollCache_.y + extent_.top);
}

void CWSXView::ScrollWindowBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  // Qt moves the pixels already on screen, child widgets included, and asks for a repaint of the
  // strip laid bare. A positive dy moves the picture down.
  if (QWidget* v = Viewport()) v->scroll(dx, dy);
}

// The watch is taken before sending, since a handler may delete this view. False means the object
// is gone, and the caller must leave without touching a member.
bool CWSXView::Broadcast(CSXNotification* n) {
  const CSXAliveWatch alive = WatchAlive();
  BroadcastNotification(n);
  return alive.IsAlive();
}

bool CWSXView::SendDrag(CSXNotificationDragNDrop* n) {
  const CSXAliveWatch alive = WatchAlive();
  SendDragNotification(n);
  return alive.IsAlive();
}

// Asks the views about a move before making it: newView goes out with the question, and the answer
// read from m_dResult is what gets applied, so a handler can alter the move or, by answering
// oldView, prevent it. Returns the applied view coordinate, or nothing when a handler destroyed
// this view.
std::optional<int32_t> CWSXView::ApplyBarPosition(int32_t bar, int32_t how, int32_t oldView,
                                                  int32_t newView, bool broadcastScrolled) {
  const bool vertical = bar == kVertical;
  CSXNotificationScroll ask(
      vertical ? CSXNotificationScroll::kAdjustY : CSXNotificationScroll::kAdjustX, how, newView);
  if (!Broadcast(&ask)) return std::nullopt;
  const auto result = static_cast<int32_t>(ask.m_dResult);
  if (result == oldView) return oldView;
  SXScrollInfo& si = vertical ? v_ : h_;
  // The answer is a view coordinate, while the bar counts from the extent's edge: with the edge at
  // 50, an answer of 250 is stored as 200.
  si.pos = result - static_cast<int32_t>(vertical ? extent_.top : extent_.left);
  // This can hide a bar but not show a hidden one.
  PushBar(bar, (vertical ? vShown_ : hShown_) && BarFlag(bar));
  scrollCacheValid_ = false;
  if (broadcastScrolled) {
    CSXNotificationScroll done(
        vertical ? CSXNotificationScroll::kScrolledY : CSXNotificationScroll::kScrolledX, how,
        result);
    if (!Broadcast(&done)) return std::nullopt;
  }
  return result;
}

// Carries out one bar action: works out the position wanted, limits it to the range, lets
// ApplyBarPosition settle it with the views and then shifts the window's pixels by the distance
// really granted.
void CWSXView::OnScrollAction(int32_t bar, int32_t code, int32_t thumb) {
  SXScrollInfo& si = bar == kVertical ? v_ : h_;
  const auto edge = static_cast<int32_t>(bar == kVertical ? extent_.top : extent_.left);
  if (code == kEndScroll) {
    const auto size = static_cast<int32_t>(bar == kVertical ? extent_.Height() : extent_.Width());
    if (size < si.max) {
      // The range shrinks back to the extent, but not below what the window shows now. With an
      // extent of 600, position 500 and page 300 the maximum becomes 800, so the current position
      // stays valid.
      si.max = std::max(size, si.pos + si.page);
      si.min = 0;
      PushBar(bar, (bar == kVertical ? vShown_ : hShown_));
    }
    return;
  }
  int32_t pos = si.pos;
  int32_t how = CSXNotificationScroll::kDirect;
  switch (code) {
    case kLineUp:
      pos -= kLineStep;
      how = CSXNotificationScroll::kByLine;
      break;
    case kLineDown:
      pos += kLineStep;
      how = CSXNotificationScroll::kByLine;
      break;
    case kPageUp:
      pos -= si.page;
      how = CSXNotificationScroll::kByPage;
      break;
    case kPageDown:
      pos += si.page;
      how = CSXNotificationScroll::kByPage;
      break;
    case kTop:
      pos = si.min;
      break;
    case kBottom:
      // Past the last position on purpose of the range's end; the clamp below brings it back to
      // MaxPos, as it does for a page step that runs over.
      pos = si.max;
      break;
    case kThumbPosition:
    case kThumbTrack:
      pos = thumb;
      break;
    default:
      return;
  }
  pos = std::clamp(pos, si.min, si.MaxPos());
  const int32_t oldView = edge + si.pos;
  const int32_t newView = edge + pos;
  if (newView == oldView) return;
  const std::optional<int32_t> applied = ApplyBarPosition(bar, how, oldView, newView, true);
  if (!applied || *applied == oldView) return;
  const int32_t result = *applied;
  // Scrolling forward moves the pixels back: going from 100 to 120 shifts them by -20. The applied
  // result is used because the views may have changed the distance asked for.
  if (bar == kVertical)
    ScrollWindowBy(0, oldView - result);
  else
    ScrollWindowBy(oldView - result, 0);
}

// Scrolls both directions to a point in view coordinates. The views are asked to adjust each
// direction but get no scrolled notification, and the pixels move once at the end, so a diagonal
// scroll is a single shift.
void CWSXView::ScrollTo(double x, double y) {
  int32_t delta[2] = {0, 0};
  for (int32_t bar : {kHorizontal, kVertical}) {
    SXScrollInfo& si = bar == kVertical ? v_ : h_;
    const auto edge = static_cast<int32_t>(bar == kVertical ? extent_.top : extent_.left);
    const auto wanted = static_cast<int32_t>((bar == kVertical ? y : x) - edge);
    // The inner max keeps the bounds in order, as clamp requires, when the page is larger than the
    // range: with a maximum of 200 and a page of 300 the upper bound is 0, not -99.
    const int32_t clamped = std::clamp(wanted, si.min, std::max(si.min, si.max + 1 - si.page));
    const int32_t oldView = edge + si.pos;
    const std::optional<int32_t> result =
        ApplyBarPosition(bar, CSXNotificationScroll::kDirect, oldView, clamped + edge, false);
    if (!result) return;
    // The bar number serves as the index, horizontal first, which the ScrollWindowBy call below
    // relies on.
    delta[bar] = *result - oldView;
    if (!BarFlag(bar)) PushBar(bar, false);
  }
  ScrollWindowBy(-delta[0], -delta[1]);
}

void CWSXView::SetCursorPosition(double x, double y) {
  if (QWidget* v = Viewport())
    QCursor::setPos(v->mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y))));
}

// The type is remembered only once the cursor has been set, so a request made without a window, or
// for a type that has no cursor, does not block a later one.
void CWSXView::SetCursor(int32_t type) {
  if (type == cursorType_) return;
  QWidget* v = Viewport();
  if (!v) return;
  const std::optional<QCursor> cursor = SXCursorForType(type);
  if (!cursor) return;
  v->setCursor(*cursor);
  cursorType_ = type;
}

void CWSXView::InvalidateViewRect(const SXRectD& rect) {
  QWidget* v = Viewport();
  if (!v) return;
  // What the window does not show is never painted: it takes no place in the region.
  const QRect r = ToIntRect(rect) & v->rect();
  if (r.isEmpty()) return;
  if (pending_.rectCount() < kMaxPendingRects) {
    pending_ += r;
    v->update(r);
    return;
  }
  // At the cap the pieces are joined into one rectangle, so the next call starts from a count of
  // one and can keep pieces apart again. Qt is given the joined area too, to match pending_.
  const QRect bounds = pending_.boundingRect();
  if (pending_.rectCount() == 1 && bounds.contains(r)) return;
  pending_ = QRegion(bounds | r);
  v->update(pending_.boundingRect());
}

void CWSXView::InvalidateView() {
  InvalidateViewRect(GetClientRect());
}

void CWSXView::RedrawViewRect(const SXRectD& rect) {
  // Paints a visible window before returning, whereas InvalidateViewRect leaves the painting to
  // the event loop.
  if (QWidget* v = Viewport()) v->repaint(ToIntRect(rect));
}

void CWSXView::UpdateView() {
  QWidget* v = Viewport();
  if (!v || pending_.isEmpty()) return;
  // Emptied before the repaint, which runs at once: a handler may invalidate more while it draws,
  // and clearing afterwards would lose those rectangles.
  const QRegion region = pending_;
  pending_ = QRegion();
  v->repaint(region);
}

bool CWSXView::IsPointInUpdateRegion(double x, double y) {
  // With no region set the answer is yes, so a view that asks before drawing leaves nothing out.
  if (!updateRegion_) return true;
  return updateRegion_->contains(QPoint(ToPixel(x), ToPixel(y)));
}

bool CWSXView::IsRectInUpdateRegion(const SXRectD& rect) {
  if (!updateRegion_) return true;
  return updateRegion_->intersects(ToIntRect(rect));
}

// ---- events

void CWSXView::OnWindowResize(int width, int height) {
  EnsureBackBuffer(width, height);
  for (int32_t bar : {kHorizontal, kVertical}) {
    SXScrollInfo& si = bar == kVertical ? v_ : h_;
    si.page = bar == kVertical ? height : width;
    // The bar cannot show a position past its end, so neither may the copy the views scroll by.
    const int32_t pos = std::clamp(si.pos, si.min, si.MaxPos());
    if (pos != si.pos) {
      si.pos = pos;
      InvalidateView();
    }
    PushBar(bar, (bar == kVertical ? vShown_ : hShown_) && BarFlag(bar));
  }
  scrollCacheValid_ = false;
  // Sent last, when the positions and bars already fit the new size. The view may be gone
  // afterwards, and nothing here follows.
  CSXNotificationViewDelegate n(CSXNotificationViewDelegate::kViewSize, width, height);
  Broadcast(&n);
}

// The buffer is kept while it is large enough: going from 800x600 to 400x300 keeps it, and going
// on to 900x200 replaces it because the width no longer fits. It stays null when creation fails,
// and OnWindowPaint then draws nothing.
void CWSXView::EnsureBackBuffer(int width, int height) {
  if (backBuffer_ && (backBuffer_->GetWidth() < width || backBuffer_->GetHeight() < height))
    backBuffer_.reset();
  if (!backBuffer_ && width > 0 && height > 0) {
    backBuffer_ = std::make_shared<TKBMContext>();
    if (!backBuffer_->Create(width, height, kTKPixelFormat32bppPARGB)) backBuffer_.reset();
  }
}

void CWSXView::OnWindowPaint(const QRegion& region) {
  QWidget* v = Viewport();
  if (!v || region.isEmpty()) return;
  // Taken off before the views draw, so that what they invalidate during the drawing stays pending
  // for the next repaint.
  pending_ -= region;
  const SXRectD client = GetClientRect();
  EnsureBackBuffer(static_cast<int>(client.Width()), static_cast<int>(client.Height()));
  if (!backBuffer_) return;
  updateRegion_ = region;
  ITKGraphics* previous = graphics_;
  // A second reference keeps the bitmap alive while graphics draws into it, even if a handler
  // destroys the view or a nested call replaces backBuffer_.
  const std::shared_ptr<TKBMContext> buffer = backBuffer_;
  {
    // The block ends before the buffer is copied out, so that graphics is finished with the image
    // by then.
    CTKGdiPlusDraw graphics(*buffer);
    graphics.SetAntialias(true);
    SetGraphics(&graphics);
    CSXNotificationDraw n;
    // The notification names the whole client area. The part that really needs paint is in
    // updateRegion_, which views query through IsRectInUpdateRegion and IsPointInUpdateRegion.
    n.m_rUpdate[0] = client.left;
    n.m_rUpdate[1] = client.top;
    n.m_rUpdate[2] = client.right;
    n.m_rUpdate[3] = client.bottom;
    const SXPointD scroll = GetScrollPos();
    n.m_dScrollX = scroll.x;
    n.m_dScrollY = scroll.y;
    graphics.PushTransform();
    // Views draw in view coordinates: at scroll position 100 a shape at x 120 lands on window
    // pixel 20.
    graphics.Translate(-scroll.x, -scroll.y);
    if (!Broadcast(&n)) return;
    graphics.PopTransform();
    SetGraphics(previous);
  }
  // Without a graphics set before this pass the result goes to the window. Otherwise the finished
  // picture is drawn into that earlier graphics, which was put back above.
  if (previous == nullptr) {
    QPainter painter(v);
    painter.drawImage(QPointF(client.left, client.top), backBuffer_->Image());
  } else {
    previous->DrawImage(client.left, client.top, *backBuffer_, nullptr);
  }
  updateRegion_.reset();
}

namespace {
// The first character a key typed, as a code point: a letter beyond the 16-bit range arrives as
// two surrogates, and half of it is no character.
int32_t TypedCharacter(const QString& text) {
  if (text.isEmpty()) return 0;
  const QChar first = text.at(0);
  // The pair D83D DE00 gives 0x1F600. A surrogate without its partner falls through and is
  // returned as the 16-bit value it is.
  if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
    return static_cast<int32_t>(QChar::surrogateToUcs4(first, text.at(1)));
  return first.unicode();
}
}  // namespace

// One press can send up to three notifications in a fixed order: the arrow move, the typed
// character and the key down. A handler that destroys the view ends the sequence.
void CWSXView::OnWindowKeyPress(QKeyEvent* event) {
  const int32_t mods = SXModifierBits(event->modifiers());
  const int32_t vk = SXVirtualKeyFromQt(event->key(), event->modifiers());
  int32_t move = -1;
  switch (vk) {
    case kVkLeft:
      move = CSXNotificationKeyMove::kLeft;
      break;
    case kVkRight:
      move = CSXNotificationKeyMove::kRight;
      break;
    case kVkUp:
      move = CSXNotificationKeyMove::kUp;
      break;
    case kVkDown:
      move = CSXNotificationKeyMove::kDown;
      break;
    default:
      break;
  }
  if (move >= 0) {
    CSXNotificationKeyMove n(move, mods);
    if (!Broadcast(&n)) return;
  }
  // The typed character and the key code travel apart: the character notification carries
  // what the key typed, key down the key's code, so that F2 and "q" never look alike.
  // Alt with a key is a menu or button key and types nothing (Ctrl+Alt is AltGr on some
  // keyboards and does type).
  const int32_t typed = TypedCharacter(event->text());
  const bool menuKey =
      (event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier);
  const int32_t character = menuKey ? 0 : typed;
  if (character != 0) {
    CSXNotificationKey n(CSXNotificationKey::kChar, character, mods);
    if (!Broadcast(&n)) return;
  }
  // A key without a virtual code is named by its upper-case character, so a "q" would go out as
  // 81, the code of "Q". This reads typed rather than character, so that Alt with a letter, which
  // sends no character, can still send a key down.
  const int32_t code = vk != 0 ? vk : static_cast<int32_t>(QChar::toUpper(char32_t(typed)));
  if (code == 0) return;
  CSXNotificationKey n(CSXNotificationKey::kKeyDown, code, mods);
  Broadcast(&n);
}

void CWSXView::OnWindowKeyRelease(QKeyEvent* event) {
  const int32_t vk = SXVirtualKeyFromQt(event->key(), event->modifiers());
  // Formed by the same rule as the key down code, so that views can pair a release with its press.
  const int32_t code =
      vk != 0 ? vk : static_cast<int32_t>(QChar::toUpper(char32_t(TypedCharacter(event->text()))));
  if (code == 0) return;
  CSXNotificationKey n(CSXNotificationKey::kKeyUp, code, SXModifierBits(event->modifiers()));
  Broadcast(&n);
}

// Points go out in window pixels, without the scroll position. False means the view was destroyed
// by a handler.
bool CWSXView::SendMouse(int32_t kind, const QPointF& p, Qt::KeyboardModifiers mods,
                         int32_t extra) {
  CSXNotificationMouse n(kind, p.x(), p.y(), SXModifierBits(mods), extra);
  return Broadcast(&n);
}

void CWSXView::OnWindowMousePress(QMouseEvent* event) {
  switch (event->button()) {
    case Qt::LeftButton:
      SendMouse(CSXNotificationMouse::kLButtonDown, event->position(), event->modifiers());
      break;
    case Qt::RightButton:
      SendMouse(CSXNotificationMouse::kRButtonDown, event->position(), event->modifiers());
      break;
    case Qt::MiddleButton:
      // The plane gets its turn after the views, and plane_ is a member, so it must not be read
      // once the view is gone.
      if (!SendMouse(CSXNotificationMouse::kMButtonDown, event->position(), event->modifiers()))
        return;
      if (plane_) plane_->OnMiddleButtonDown(SXModifierBits(event->modifiers()), event->position());
      break;
    default:
      break;
  }
}

void CWSXView::OnWindowMouseRelease(QMouseEvent* event) {
  switch (event->button()) {
    case Qt::LeftButton:
      // Stopped before the notification, after which this view may no longer exist.
      StopAutoScroll();
      SendMouse(CSXNotificationMouse::kLButtonUp, event->position(), event->modifiers());
      break;
    case Qt::RightButton:
      SendMouse(CSXNotificationMouse::kRButtonUp, event->position(), event->modifiers());
      break;
    case Qt::MiddleButton:
      SendMouse(CSXNotificationMouse::kMButtonUp, event->position(), event->modifiers());
      break;
    default:
      break;
  }
}

void CWSXView::OnWindowMouseDoubleClick(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    SendMouse(CSXNotificationMouse::kLButtonDblClk, event->position(), event->modifiers());
}

void CWSXView::OnWindowMouseEnter(const QPointF& position) {
  // Views get one enter until the next leave. Moves come through here too, so a pointer that shows
  // up with a move alone is still announced.
  if (pointerInside_) return;
  pointerInside_ = true;
  SendMouse(CSXNotificationMouse::kEnter, position, QGuiApplication::keyboardModifiers());
}

void CWSXView::OnWindowMouseMove(QMouseEvent* event) {
  // The two helpers below return nothing and each may send a notification that destroys the view,
  // so a watch of its own is checked after each.
  const CSXAliveWatch alive = WatchAlive();
  OnWindowMouseEnter(event->position());
  if (!alive.IsAlive()) return;
  CheckAutoScroll(event->position(), (event->buttons() & Qt::LeftButton) != 0);
  if (!alive.IsAlive()) return;
  SendMouse(CSXNotificationMouse::kMove, event->position(), event->modifiers());
}

void CWSXView::OnWindowMouseLeave() {
  StopAutoScroll();
  pointerInside_ = false;
  // A leave comes without a position, so 0, 0 only fills the field and says nothing about the
  // pointer.
  SendMouse(CSXNotificationMouse::kLeave, QPointF(0, 0), QGuiApplication::keyboardModifiers());
}

void CWSXView::OnWindowWheel(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  const int32_t delta = angle.y() != 0 ? angle.y() : angle.x();
  CSXNotificationMouse n(CSXNotificationMouse::kWheel, event->position().x(), event->position().y(),
                         SXModifierBits(event->modifiers()), delta);
  // Accepted before the views are asked, so that Qt does not pass the wheel on to a parent widget,
  // whatever the handlers do.
  event->accept();
  if (!Broadcast(&n)) return;
  if (!n.IsActive()) return;  // a view consumed the wheel
  const int32_t bar = (event->modifiers() & Qt::ShiftModifier) ? kHorizontal : kVertical;
  // The views get the full delta, but this fallback moves one line for each event, however large
  // the delta is. On the horizontal bar "up" means left.
  OnScrollAction(bar, delta >= 0 ? kLineUp : kLineDown, 0);
}

void CWSXView::StopAutoScroll() {
  if (autoScroll_ == kNoAutoScroll) return;
  autoScroll_ = kNoAutoScroll;
  autoScrollTimer_.stop();
}

void CWSXView::CheckAutoScroll(const QPointF& p, bool leftHeld) {
  int32_t direction = kNoAutoScroll;
  if (leftHeld) {
    const SXRectD c = GetClientRect();
    const double x = p.x();
    const double y = p.y();
    // The side bands are tested first, so in a corner the horizontal direction wins. The
    // comparisons are strict: a pointer on the border or outside the window gives no direction and
    // ends the scrolling.
    if (c.left < x && x < c.left + kAutoScrollBand)
      direction = kScrollLeft;
    else if (c.right - kAutoScrollBand < x && x < c.right)
      direction = kScrollRight;
    else if (c.top < y && y < c.top + kAutoScrollBand)
      direction = kScrollUp;
    else if (c.bottom - kAutoScrollBand < y && y < c.bottom)
      direction = kScrollDown;
  }
  if (direction == kNoAutoScroll) {
    StopAutoScroll();
    return;
  }
  CSXNotificationScroll n(CSXNotificationScroll::kCanAutoScroll);
  if (!Broadcast(&n)) return;
  if (!n.m_bAutoScrollAllowed) return;
  // Starting a running timer begins its interval anew, so while the pointer keeps moving in the
  // band the next step waits until kAutoScrollMs after the last move.
  autoScrollTimer_.start(kAutoScrollMs);
  autoScroll_ = direction;
}

void CWSXView::AutoScrollStep() {
  int32_t bar = kHorizontal;
  int32_t step = 0;
  switch (autoScroll_) {
    case kScrollLeft:
      step = -kLineStep;
      break;
    case kScrollRight:
      step = kLineStep;
      break;
    case kScrollUp:
      bar = kVertical;
      step = -kLineStep;
      break;
    case kScrollDown:
      bar = kVertical;
      step = kLineStep;
      break;
    default:
      return;
  }
  const SXScrollInfo& si = GetScrollInfo(bar);
  // The step is cut short at the ends of the range: at si.min a step back becomes 0. It is then
  // added to GetScrollPos, because ScrollTo expects view coordinates and not a bar position.
  const int32_t moved = std::clamp(si.pos + step, si.min, si.MaxPos()) - si.pos;
  SXPointD p = GetScrollPos();
  if (bar == kVertical)
    p.y += moved;
  else
    p.x += moved;
  ScrollTo(p.x, p.y);
}

void CWSXView::OnWindowDestroy() {
  StopAutoScroll();
}

// ---- drag and drop

bool CWSXView::SendDragNotification(CSXNotificationDragNDrop* n) {
  return CSXResponder::HandleNotification(this, n, false);
}

// Ctrl asks for a copy and Shift for a move. A wish that the source does not allow falls back to a
// move, then to a copy, so Shift over a source that offers only copying still copies.
Qt::DropAction CWSXView::ChooseEffect(Qt::KeyboardModifiers keys, Qt::DropActions allowed) {
  if ((keys & Qt::ControlModifier) && (allowed & Qt::CopyAction)) return Qt::CopyAction;
  if ((keys & Qt::ShiftModifier) && (allowed & Qt::MoveAction)) return Qt::MoveAction;
  if (allowed & Qt::MoveAction) return Qt::MoveAction;
  if (allowed & Qt::CopyAction) return Qt::CopyAction;
  return Qt::IgnoreAction;
}

void CWSXView::OnWindowDragEnter(QDragEnterEvent* event) {
  const std::vector<int32_t> formats =
      GetClipboardFormatManager()->CollectFormats(*event->mimeData());
  const QPointF p = event->position();
  if (g_activeDragSource == this) {
    // Our own drag came back over us: the views learn where, and may end the drag.
    SXPointD at(p.x(), p.y());
    ViewToDocPoint(at);
    // StartDragDrop, still waiting in its drag loop, reads the flag and the point once the loop
    // ends and hands them to its caller.
    cameBack_ = true;
    cameBackAt_ = at;
    CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDragReenter);
    if (!SendDrag(&n)) {
      event->ignore();
      return;
    }
    if (n.m_bAccepted) {
      cancelDrag_ = true;
      // Ends the loop in which StartDragDrop is waiting.
      QDrag::cancel();
    }
    // With this false, OnWindowDragMove refuses the later moves of the drag.
    dropAccepted_ = false;
    event->ignore();
    return;
  }
  dropAccepted_ = !formats.empty();
  if (!dropAccepted_) {
    event->ignore();
    return;
  }
  CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDragEnter, formats.data(),
                             static_cast<int32_t>(formats.size()), p.x(), p.y());
  const bool alive = SendDrag(&n);
  // The enter is taken whenever the data is ours to read, so that later moves can still accept.
  event->accept();
  const Qt::DropAction action =
      n.m_bAccepted ? ChooseEffect(event->modifiers(), event->possibleActions()) : Qt::IgnoreAction;
  event->setDropAction(action);
  if (alive && action != Qt::IgnoreAction) {
    if (QAbstractScrollArea* w = GetHostWnd()) w->setFocus(Qt::OtherFocusReason);
  }
}

void CWSXView::OnWindowDragMove(QDragMoveEvent* event) {
  if (!dropAccepted_) {
    event->ignore();
    return;
  }
  const QPointF p = event->position();
  CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDragOver, p.x(), p.y());
  // The answer is not looked at, because what follows works on n and the event alone.
  SendDrag(&n);
  const Qt::DropAction action =
      n.m_bAccepted ? ChooseEffect(event->modifiers(), event->possibleActions()) : Qt::IgnoreAction;
  if (action == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  event->setDropAction(action);
  event->accept();
}

void CWSXView::OnWindowDragLeave(QDragLeaveEvent*) {
  CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDragLeave);
  SendDrag(&n);
}

void CWSXView::OnWindowDrop(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  const std::vector<int32_t> formats =
      data ? GetClipboardFormatManager()->CollectFormats(*data) : std::vector<int32_t>();
  if (formats.empty()) {
    event->ignore();
    return;
  }
  // The views pick one of the formats on offer; a result of 0 means that they want none, and the
  // drop is refused before any data is read.
  CSXNotificationDragNDrop choose(CSXNotificationDragNDrop::kChooseFormat, formats.data(),
                                  static_cast<int32_t>(formats.size()));
  if (!SendDrag(&choose) || choose.m_nResult == 0) {
    event->ignore();
    return;
  }
  const QPointF p = event->position();
  DeliverDrop(choose.m_nResult, *data, SXPointD(p.x(), p.y()));
  event->setDropAction(ChooseEffect(event->modifiers(), event->possibleActions()));
  event->accept();
}

// Announces the drop with its one chosen format, then sends the data in the form that fits the
// format's kind. False means only that the view was destroyed; absent, unreadable or oversized
// data gives true, with nothing delivered after the announcement.
bool CWSXView::DeliverDrop(int32_t format, const QMimeData& data, const SXPointD& at) {
  CSXClpBrdFormatManager* formats = GetClipboardFormatManager();
  CSXNotificationDragNDrop begin(CSXNotificationDragNDrop::kDropBegin, &format, 1, at.x, at.y);
  if (!SendDrag(&begin)) return false;
  switch (formats->GetKind(format)) {
    case CSXClpBrdFormatManager::kText: {
      if (!data.hasText()) return true;
      const QString text = data.text();
      // A QString holds two bytes for each unit, so half the byte limit is the limit on its size.
      if (text.size() > kSXMaxClipboardBytes / 2) return true;
      CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDropText, FromQString(text), at.x,
                                 at.y);
      return SendDrag(&n);
    }
    case CSXClpBrdFormatManager::kImage: {
      // The picture lives for the delivery; a view that keeps it makes its own copy.
      std::unique_ptr<TKBMContext> image = SXImageFromMimeData(data);
      if (!image) return true;
      CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDropImage, image.get(), at.x, at.y);
      return SendDrag(&n);
    }
    default: {
      const QStringList natives = formats->GetNativeFormats(format);
      if (natives.isEmpty() || !data.hasFormat(natives.front())) return true;
      const QByteArray bytes = data.data(natives.front());
      if (bytes.size() > kSXMaxClipboardBytes) return true;
      // The bytes belong to this block, so a view that wants them after the notification has to
      // copy them.
      CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDropData, bytes.constData(),
                                 static_cast<int32_t>(bytes.size()), format, at.x, at.y);
      return SendDrag(&n);
    }
  }
}

// Asks the views for the data of each format first, then runs the drag and returns when it is
// over. Answers kDragCameBack, with the point in document coordinates, when the drag re-entered
// this view, and kDragEnded for other finished drags. kNothingDragged covers missing ids or
// window, a format without a native name, and a view destroyed while the data was gathered.
int32_t CWSXView::StartDragDrop(const int32_t* ids, int32_t count, SXPointD* cameBackAt) {
  if (!ids || count <= 0) return kNothingDragged;
  QWidget* v = Viewport();
  if (!v) return kNothingDragged;
  CSXClpBrdFormatManager* formats = GetClipboardFormatManager();
  auto data = std::make_unique<QMimeData>();
  QImage picture;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = ids[i];
    switch (formats->GetKind(id)) {
      case CSXClpBrdFormatManager::kText: {
        CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDragText);
        if (!SendDrag(&n)) return kNothingDragged;
        if (n.m_bAccepted) data->setText(ToQString(n.m_sText));
        break;
      }
      case CSXClpBrdFormatManager::kImage: {
        CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDragImage);
        if (!SendDrag(&n)) return kNothingDragged;
        if (n.m_bAccepted && n.m_pDragImage && !n.m_pDragImage->IsEmpty()) {
          // A deep copy, because the drag outlasts the notification that lent the picture.
          picture = n.m_pDragImage->Image().copy();
          data->setImageData(picture);
        }
        break;
      }
      case CSXClpBrdFormatManager::kRichText:
        // Rich text adds nothing to the data, and the views are not asked for it.
        break;
      default: {
        CSXNotificationDragNDrop n(CSXNotificationDragNDrop::kDragData);
        if (!SendDrag(&n)) return kNothingDragged;
        if (!n.m_bAccepted) break;
        const QStringList natives = formats->GetNativeFormats(id);
        if (natives.isEmpty()) return kNothingDragged;
        if (n.m_pDragData && n.m_nSize > 0)
          data->setData(natives.front(),
                        QByteArray(static_cast<const char*>(n.m_pDragData), n.m_nSize));
        break;
      }
    }
  }
  int32_t answer = kDragEnded;
  // The viewport is the parent, so the drag can be deleted with the window while the loop runs;
  // the guarded pointer then turns null. The drag in turn takes over the mime data, hence the
  // release.
  QPointer<QDrag> drag = new QDrag(v);
  drag->setMimeData(data.release());
  if (!picture.isNull()) {
    const QPixmap pixmap = QPixmap::fromImage(picture);
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
  }
  // A drag may begin inside the loop of another, so the outer source is remembered and put back
  // afterwards.
  CWSXView* outer = g_activeDragSource;
  g_activeDragSource = this;
  cancelDrag_ = false;
  cameBack_ = false;
  const CSXAliveWatch alive = WatchAlive();
  if (Runner())
    Runner()(*drag);
  else
    drag->exec(Qt::CopyAction);
  // Done before the check for life, since the global must be restored even when this view is gone.
  // After that check only live members are read.
  g_activeDragSource = outer;
  if (drag) drag->deleteLater();
  if (!alive.IsAlive()) return answer;
  if (cameBack_) {
    cameBack_ = false;
    if (cameBackAt) *cameBackAt = cameBackAt_;
    answer = kDragCameBack;
  }
  return answer;
}

// ---- printing

bool CWSXView::PreparePrinting(QPrinter& printer, bool preview, int32_t* pageCount) {
  // The application's printer data is filled before the views are asked for anything, so that they
  // can count pages by the printer's real measures.
  CSXPrinterInfo& info = GetSXApplication()->GetPrinterInfo();
  const double dpi = printer.resolution();
  info.printerDpiX = dpi;
  info.printerDpiY = dpi;
  info.screenDpiX = kScreenDpi;
  info.screenDpiY = kScreenDpi;
  const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
  info.offsetX = paint.left();
  info.offsetY = paint.top();
  info.printableWidthDots = paint.width();
  info.printableHeightDots = paint.height();
  // Dots over resolution: 4800 dots at 600 dpi are 8 inches. A printer that reports no resolution
  // gives 0 rather than a division by zero.
  info.printableWidthInches = dpi > 0 ? paint.width() / dpi : 0;
  info.printableHeightInches = dpi > 0 ? paint.height() / dpi : 0;

  // The question goes out with 1, and the page count is read back from the same field. A count
  // below 1 ends the printing before it begins.
  CSXNotificationPrint count(CSXNotificationPrint::kPageCount, 1);
  if (!Broadcast(&count)) return false;
  if (pageCount) *pageCount = count.m_nFirst;
  if (count.m_nFirst < 1) return false;
  if (preview) {
    CSXNotificationPrint first(CSXNotificationPrint::kPreviewPage, 1);
    if (!Broadcast(&first)) return false;
  }
  return true;
}

bool CWSXView::RunPrintPage(QPainter& painter, QPrinter& printer, int32_t page, bool) {
  ITKGraphics* previous = graphics_;
  CTKGdiPlusDraw graphics(&painter, true);
  // Document units are 96-dpi pixels on screen, in print and in preview alike.
  const double k = printer.resolution() / kScreenDpi;
  // At 600 dpi k is 6.25, so a line of 96 units takes 600 dots, which is one inch on paper.
  graphics.Scale(k, k);
  graphics.SetPrinting(true);
  updateRegion_ = QRegion(ToIntRect(GetClientRect()));
  SetGraphics(&graphics);
  CSXNotificationPrint n(CSXNotificationPrint::kPrintPage, page, &graphics);
  if (!Broadcast(&n)) return false;
  SetGraphics(previous);
  return true;
}

bool CWSXView::PrintTo(QPrinter& printer, bool preview) {
  int32_t count = 0;
  if (!PreparePrinting(printer, preview, &count)) return false;
  CSXNotificationPrint begin(CSXNotificationPrint::kBeginPrinting);
  if (!Broadcast(&begin)) return false;
  QPainter painter;
  bool ok = painter.begin(&printer);
  if (ok) {
    // A from or to page of 0 means that no range was set. For a document of 12 pages, a range of 3
    // to 20 prints 3 to 12.
    const int32_t from = printer.fromPage() > 0 ? std::max(1, printer.fromPage()) : 1;
    const int32_t to = printer.toPage() > 0 ? std::min(count, printer.toPage()) : count;
    for (int32_t page = from; page <= to; ++page) {
      // Beginning the painter has already opened the first sheet, so a new one is asked for only
      // between pages.
      if (page > from) printer.newPage();
      if (!RunPrintPage(painter, printer, page, preview)) return false;
    }
    painter.end();
  }
  // Sent even when the painter could not begin, so that the views' kBeginPrinting is matched; ok
  // then carries the failure to the caller.
  CSXNotificationPrint end(CSXNotificationPrint::kEndPrinting);
  Broadcast(&end);
  return ok;
}

// ---- drawing services

uint32_t CWSXView::GetSystemColor(int32_t role) {
  QWidget* v = Viewport();
  // Without a window the application's palette answers.
  const QPalette palette = v ? v->palette() : QApplication::palette();
  switch (role) {
    case kWindowColor:
      return ColorRef(palette.color(QPalette::Base));
    case kHighlightColor:
      return ColorRef(palette.color(QPalette::Highlight));
    case kWindowTextColor:
      return ColorRef(palette.color(QPalette::Text));
    case kHighlightTextColor:
      return ColorRef(palette.color(QPalette::HighlightedText));
    default:
      // A value outside the known roles comes back unchanged and so serves as the colour itself.
      return static_cast<uint32_t>(role);
  }
}

void CWSXView::DrawFrame(ITKGraphics* g, const SXRectD& rect, const TK_PEN* pen,
                         const CTKBrush* brush) {
  if (!g) return;
  // Built on first use and shared by later calls; it stands in when the caller passes no pen, as
  // the brush below does for a missing brush.
  static const TK_PEN defaultPen = [] {
    TK_PEN p;
    p.InitWith(Rgb(13, 33, 50), 1.0, TKPenSolid);
    return p;
  }();
  static const CTKBrush defaultBrush(TKBrushSolid, Rgb(180, 200, 238), Rgb(180, 200, 238));
  SXRectD r = rect;
  g->BeginPath();
  g->AddRectangle(r);
  g->FillStrokePath(pen ? *pen : defaultPen, brush ? *brush : defaultBrush);
}

void CWSXView::DrawGreyFrame(ITKGraphics* g, const SXRectD& rect) {
  if (!g) return;
  static const TK_PEN grey = [] {
    TK_PEN p;
    p.InitWith(Rgb(200, 200, 200), 1.0, TKPenDot);
    return p;
  }();
  SXRectD r = rect;
  g->BeginPath();
  g->AddRectangle(r);
  g->StrokePath(grey);
}

void CWSXView::DrawCheckBox(ITKGraphics*, const SXRectD& rect, bool checked) {
  ITKGraphics* g = graphics_;
  if (!g) return;
  const TKBMContext& image = CheckBoxImage();
  // The boxes are square: a frame is as wide as the picture is high.
  const double frame = image.GetHeight();
  // Centres the box: a width of 31 leaves 20 over, so it starts 10 in. In a rectangle narrower
  // than the box the max gives 0, and the box starts at the left edge.
  const double x = rect.left + std::max(0.0, rect.Width() - frame) / 2;
  const double y = rect.top + std::max(0.0, rect.Height() - frame) / 2;
  const SXRectD clip(x, y, x + frame, y + frame);
  // The clip stays put and the strip moves under it. With x at 10, a checked box draws the strip
  // from -1, so its second box falls on 10 to 21.
  g->DrawImage(x - (checked ? frame : 0.0), y, image, &clip);
}

void CWSXView::DrawExpandButton(ITKGraphics* g, const SXRectD& rect, bool expanded) {
  if (!g) return;
  const int cx = ToPixel((rect.left + rect.right) / 2);
  const int cy = ToPixel((rect.top + rect.bottom) / 2);
  // The box is at most 8 pixels a side. At that size the bar reaches from 2 left to 2 right of the
  // centre, and a collapsed item gets an upright bar as well, which turns the minus into a plus.
  const double w = std::min(rect.Width(), 8.0);
  const double h = std::min(rect.Height(), 8.0);
  g->BeginPath();
  g->AddRectangle(cx - w / 2, cy - h / 2, w, h);
  g->NewFigure(true);
  g->AddLine(cx - w / 4, cy, cx + w / 4, cy);
  g->NewFigure(true);
  if (!expanded) {
    g->AddLine(cx, cy - h / 4, cx, cy + h / 4);
    g->NewFigure(true);
  }
  TK_PEN black;
  black.InitWith(Rgb(0, 0, 0), 1.0, TKPenSolid);
  g->StrokePath(black);
}

// Fills the face first and then lays the edges over it, light on the left and top, dark on the
// bottom and right, so the frame seems lit from the upper left.
void CWSXView::DrawRaisedFrame(ITKGraphics* g, const SXRectD& rect, void*) {
  if (!g) return;
  const QColor face = QApplication::palette().color(QPalette::Button);
  const CTKBrush faceBrush(TKBrushSolid, Rgb(face.red(), face.green(), face.blue()),
                           Rgb(face.red(), face.green(), face.blue()));
  TK_PEN light;
  light.InitWith(Rgb(250, 250, 250), 1.0, TKPenSolid);
  TK_PEN dark;
  dark.InitWith(Rgb(100, 100, 100), 1.0, TKPenSolid);
  SXRectD r = rect;
  g->BeginPath();
  g->AddRectangle(r);
  g->FillPath(faceBrush);
  // A fresh path, so that the stroke covers only these two edges and not the rectangle just
  // filled.
  g->BeginPath();
  g->AddLine(rect.left, rect.bottom, rect.left, rect.top);
  g->AddLine(rect.left, rect.top, rect.right, rect.top);
  g->NewFigure(false);
  g->StrokePath(light);
  g->BeginPath();
  g->AddLine(rect.left, rect.bottom, rect.right, rect.bottom);
  g->AddLine(rect.right, rect.bottom, rect.right, rect.top);
  g->NewFigure(false);
  g->StrokePath(dark);
}

// ---- plane

CWSXViewPlane::~CWSXViewPlane() = default;

// The view is given a pointer back to this plane. GetHostView keeps the result in view_, so the
// plane owns its view.
std::unique_ptr<CWSXView> CWSXViewPlane::CreateView() {
  return std::make_unique<CWSXView>(this);
}

CWSXView* CWSXViewPlane::GetHostView() {
  if (!view_) {
    view_ = CreateView();
    // Called after view_ is set, so that a call back into GetHostView from there finds this view
    // instead of making a second one.
    view_->OnCreate();
  }
  return view_.get();
}
