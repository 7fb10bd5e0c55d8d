/*
 * Turns window notifications into calls on a view's delegate operations, and the view's own
 * requests into calls on a platform controller. HandleNotification picks a handler by notification
 * type, the handler converts window coordinates to document coordinates where needed, and the base
 * responder then carries the notification on. The conversions combine the scales in the zoom
 * record with the scroll position asked of the controller. Child views added as listeners borrow
 * their parent's controller, so it should be bound before they are added. Requests pass through
 * Forward, and a view without a usable controller answers with a default or does nothing.
 */
#include "view/views/CSXView.h"

#include "view/graphics/ITKGraphics.h"

SX_IMPLEMENT_RTTI(CSXView, CSXResponder, ISXView)

CSXView::CSXView()
    : m_pZoom(std::make_unique<SXZoomRecord>()), m_pPrinting(this), m_pDragNDrop(this) {}

// Delegates to the default constructor first, so the zoom record and both delegate pointers are
// set before the controller is stored; no attach hook runs here.
CSXView::CSXView(ISXViewController* controller) : CSXView() {
  m_pController = controller;
}

CSXView::~CSXView() {
  // Child views must not keep a controller that goes away with this view.
  const ListenerSet listeners = GetListeners();
  // Runs over the copy taken above, because RemoveListener changes the registration while the loop
  // is under way. Inside a destructor the call resolves to CSXView's version, not to an override
  // in a derived class.
  for (CSXListener* listener : listeners) RemoveListener(listener);
}

ISXViewController* CSXView::Forward() const {
  const ISXViewController* self = this;
  // A view acting as its own controller would otherwise call the same virtual method on itself
  // without end. Null also covers a view with no controller, so callers test once for both.
  return m_pController == self ? nullptr : m_pController;
}

// ---- coordinates

void CSXView::ViewToDocPoint(SXPointD& p) {
  // Scroll positions are in view units, so the scroll is added before dividing by the scale. With
  // scale 2 and scroll 30, window x 50 becomes (50 + 30) / 2 = 40. The scales must not be zero.
  const SXPointD scroll = GetScrollPos();
  p.x = (p.x + scroll.x) / m_pZoom->scaleX;
  p.y = (p.y + scroll.y) / m_pZoom->scaleY;
}

// Undoes ViewToDocPoint by reversing its steps: at scale 2 and scroll 30, document x 40 becomes 40
// * 2 - 30 = 50.
void CSXView::DocToViewPoint(SXPointD& p) {
  const SXPointD scroll = GetScrollPos();
  p.x = p.x * m_pZoom->scaleX - scroll.x;
  p.y = p.y * m_pZoom->scaleY - scroll.y;
}

void CSXView::ViewToDocRect(SXRectD& r) {
  // Read once, so that all four edges shift by the same amount.
  const SXPointD scroll = GetScrollPos();
  r.left = (r.left + scroll.x) / m_pZoom->scaleX;
  r.right = (r.right + scroll.x) / m_pZoom->scaleX;
  r.top = (r.top + scroll.y) / m_pZoom->scaleY;
  r.bottom = (r.bottom + scroll.y) / m_pZoom->scaleY;
}

void CSXView::DocToViewRect(SXRectD& r) {
  const SXPointD scroll = GetScrollPos();
  r.left = r.left * m_pZoom->scaleX - scroll.x;
  r.right = r.right * m_pZoom->scaleX - scroll.x;
  r.top = r.top * m_pZoom->scaleY - scroll.y;
  r.bottom = r.bottom * m_pZoom->scaleY - scroll.y;
}

// Applies the scale alone, without the scroll position, which suits sizes and offsets rather than
// positions. At scale 2 a length of 10 becomes 20, or 5 with inverse set.
void CSXView::ScalePoint(SXPointD& p, bool inverse) {
  if (inverse) {
    p.x /= m_pZoom->scaleX;
    p.y /= m_pZoom->scaleY;
  } else {
    p.x *= m_pZoom->scaleX;
    p.y *= m_pZoom->scaleY;
  }
}

void CSXView::ScaleRect(SXRectD& r, bool inverse) {
  // The inverse multiplies by the reciprocal: scale 4 gives the factor 0.25, so an edge at 100
  // moves to 25.
  const double sx = inverse ? 1.0 / m_pZoom->scaleX : m_pZoom->scaleX;
  const double sy = inverse ? 1.0 / m_pZoom->scaleY : m_pZoom->scaleY;
  r.left *= sx;
  r.right *= sx;
  r.top *= sy;
  r.bottom *= sy;
}

void CSXView::InvalidateDocRect(const SXRectD& r) {
  // Converts a copy, since the caller's rectangle stays in document coordinates while the
  // controller expects window coordinates.
  SXRectD v = r;
  DocToViewRect(v);
  InvalidateViewRect(v);
}

// The pointer is kept without ownership, so the delegate must outlive its use here. Null switches
// print handling off, and passing the view itself restores the initial state.
void CSXView::SetPrintingDelegate(ISXPrintingDelegate* delegate) {
  m_pPrinting = delegate;
}

// Borrowed as well; after null, drag notifications leave with their result fields as the sender
// set them.
void CSXView::SetDragNDropDelegate(ISXDragNDropDelegate* delegate) {
  m_pDragNDrop = delegate;
}

// ---- routing

bool CSXView::HandleNotification(CSXBroadcaster* sender, CSXNotification* n) {
  // A delegate or command handler may destroy this view (closing its window) or the sender;
  // then neither is touched again and the notification goes no further down.
  const CSXAliveWatch self = WatchAlive();
  // A notification may come without a sender; survived then looks at this view alone.
  const CSXAliveWatch senderAlive = sender != nullptr ? sender->WatchAlive() : CSXAliveWatch();
  auto survived = [&] { return self.IsAlive() && (sender == nullptr || senderAlive.IsAlive()); };
  if (n != nullptr) {
    bool routed = true;
    // The first cast that succeeds takes the notification, so if one of these types derived from
    // another, the derived one would have to be tested earlier.
    if (auto* d = SXCastTo<CSXNotificationDraw>(n))
      OnDrawNotification(d);
    else if (auto* p = SXCastTo<CSXNotificationPrint>(n))
      OnPrintNotification(p);
    else if (auto* k = SXCastTo<CSXNotificationKey>(n))
      OnKeyNotification(k);
    else if (auto* km = SXCastTo<CSXNotificationKeyMove>(n))
      OnKeyMoveNotification(km);
    else if (auto* m = SXCastTo<CSXNotificationMouse>(n))
      OnMouseNotification(m);
    else if (auto* s = SXCastTo<CSXNotificationScroll>(n))
      OnScrollNotification(s);
    else if (auto* vd = SXCastTo<CSXNotificationViewDelegate>(n))
      OnViewDelegateNotification(vd);
    else if (auto* dd = SXCastTo<CSXNotificationDragNDrop>(n))
      OnDragNDropNotification(dd);
    else
      routed = false;
    // A routed notification counts as handled whatever the delegate answered. The check comes
    // first because the base call works on this view and the sender, either of which the handler
    // may have destroyed.
    if (routed) return survived() ? CSXResponder::HandleNotification(sender, n, true) : true;
  }
  // Null and notifications of other types come here. The result sits in a local so that it can
  // still be returned when this view is gone.
  const bool handled = DispatchCommand(n);
  if (!survived()) return handled;
  return CSXResponder::HandleNotification(sender, n, handled);
}

void CSXView::OnDrawNotification(CSXNotificationDraw* n) {
  if (n->m_nKind != CSXNotificationDraw::kPaint) return;
  ITKGraphics* g = GetGraphics();
  if (g == nullptr) return;
  // With the graphics scaled, Draw can work in document units. At scale 2 and scroll 100, an
  // update span from 0 to 200 reaches Draw as 50 to 150.
  g->Scale(m_pZoom->scaleX, m_pZoom->scaleY);
  SXRectD r(n->m_rUpdate[0], n->m_rUpdate[1], n->m_rUpdate[2], n->m_rUpdate[3]);
  ViewToDocRect(r);
  Draw(g, r);
}

// m_nFirst serves both ways: it carries the page to print in, and for the count and preview kinds
// it takes the answer out. A delegate that writes nothing leaves the sender's value in place.
void CSXView::OnPrintNotification(CSXNotificationPrint* n) {
  ISXPrintingDelegate* d = m_pPrinting;
  if (d == nullptr) return;
  switch (n->m_nKind) {
    case CSXNotificationPrint::kBeginPrinting:
      d->OnBeginPrinting();
      break;
    case CSXNotificationPrint::kEndPrinting:
      d->OnEndPrinting();
      break;
    // The kind names run one ahead of the delegate's: kReserved2 goes to PrintReserved1 and
    // kReserved3 to PrintReserved2. The second argument is fixed at 0.
    case CSXNotificationPrint::kReserved2:
      d->PrintReserved1(n->m_nFirst, 0);
      break;
    case CSXNotificationPrint::kReserved3:
      d->PrintReserved2(n->m_nFirst, 0);
      break;
    case CSXNotificationPrint::kPrintPage:
      d->PrintPage(n->m_nFirst, n->m_pGraphics);
      break;
    case CSXNotificationPrint::kPageCount:
      d->GetPageCount(&n->m_nFirst);
      break;
    case CSXNotificationPrint::kPreviewPage:
      d->GetPreviewPage(&n->m_nFirst);
      break;
    default:
      break;
  }
}

// The bool answers of the key operations are dropped, so they do not change what
// HandleNotification passes on.
void CSXView::OnKeyNotification(CSXNotificationKey* n) {
  switch (n->m_nKind) {
    case CSXNotificationKey::kKeyDown:
      OnKeyDown(n->m_nKeyCode, n->m_nModifiers);
      break;
    case CSXNotificationKey::kKeyUp:
      OnKeyUp(n->m_nKeyCode, n->m_nModifiers);
      break;
    case CSXNotificationKey::kChar:
      OnChar(n->m_nKeyCode, n->m_nModifiers);
      break;
    default:
      break;
  }
}

void CSXView::OnKeyMoveNotification(CSXNotificationKeyMove* n) {
  switch (n->m_nKind) {
    case CSXNotificationKeyMove::kLeft:
      OnMoveLeft(n->m_nModifiers);
      break;
    case CSXNotificationKeyMove::kRight:
      OnMoveRight(n->m_nModifiers);
      break;
    case CSXNotificationKeyMove::kUp:
      OnMoveUp(n->m_nModifiers);
      break;
    case CSXNotificationKeyMove::kDown:
      OnMoveDown(n->m_nModifiers);
      break;
    default:
      break;
  }
}

void CSXView::OnMouseNotification(CSXNotificationMouse* n) {
  using Op = bool (ISXMouseDelegate::*)(double, double, int32_t, int32_t);
  // Indexed by m_nKind, so the order must match the kind values of CSXNotificationMouse: kind 2
  // calls OnMouseMove and kind 13, the last, OnMouseWheel. The pointers name virtual functions, so
  // overrides in derived views are reached.
  static constexpr Op kOps[] = {
      &ISXMouseDelegate::OnMouseEnter,     &ISXMouseDelegate::OnMouseLeave,
      &ISXMouseDelegate::OnMouseMove,      &ISXMouseDelegate::OnLButtonDblClk,
      &ISXMouseDelegate::OnLButtonDown,    &ISXMouseDelegate::OnMouseReserved5,
      &ISXMouseDelegate::OnLButtonUp,      &ISXMouseDelegate::OnRButtonDown,
      &ISXMouseDelegate::OnMouseReserved8, &ISXMouseDelegate::OnRButtonUp,
      &ISXMouseDelegate::OnMButtonDown,    &ISXMouseDelegate::OnMouseReserved11,
      &ISXMouseDelegate::OnMButtonUp,      &ISXMouseDelegate::OnMouseWheel,
  };
  // Guards the table: with 14 entries, kind 14 or a negative kind is ignored.
  if (n->m_nKind < 0 || n->m_nKind >= static_cast<int32_t>(std::size(kOps))) return;
  // Each view converts from the window point, so that views further down the listener tree
  // see the same window point and apply their own scroll position and scale.
  SXPointD p(n->m_dX, n->m_dY);
  ViewToDocPoint(p);
  ISXMouseDelegate* self = this;
  (self->*kOps[n->m_nKind])(p.x, p.y, n->m_nModifiers, n->m_nExtra);
}

void CSXView::OnScrollNotification(CSXNotificationScroll* n) {
  switch (n->m_nKind) {
    case CSXNotificationScroll::kCanAutoScroll:
      // Views that receive the same notification are combined with a logical or: one yes is
      // enough, and CanAutoScroll is not asked once the flag is set.
      n->m_bAutoScrollAllowed = n->m_bAutoScrollAllowed || CanAutoScroll();
      break;
    case CSXNotificationScroll::kAdjustX:
      // Computed from m_dRequested rather than from an earlier m_dResult, so with several views
      // the last one to answer decides.
      n->m_dResult = AdjustScrollX(n->m_nHow, n->m_dRequested);
      break;
    case CSXNotificationScroll::kAdjustY:
      n->m_dResult = AdjustScrollY(n->m_nHow, n->m_dRequested);
      break;
    case CSXNotificationScroll::kScrolledX:
      OnScrolledX(n->m_nHow, n->m_dRequested);
      break;
    case CSXNotificationScroll::kScrolledY:
      OnScrolledY(n->m_nHow, n->m_dRequested);
      break;
    default:
      break;
  }
}

void CSXView::OnDragNDropNotification(CSXNotificationDragNDrop* n) {
  ISXDragNDropDelegate* d = m_pDragNDrop;
  if (d == nullptr) return;
  // Converted up front for every kind, although kDragLeave and the kinds that fetch drag content
  // do not use the point.
  SXPointD p(n->m_dX, n->m_dY);
  ViewToDocPoint(p);
  ISXView* view = this;
  switch (n->m_nKind) {
    case CSXNotificationDragNDrop::kChooseFormat:
      n->m_nResult = d->GetDropFormat(n->m_pFormats, n->m_nFormatCount, view);
      break;
    case CSXNotificationDragNDrop::kDragEnter:
      n->m_bAccepted = d->OnDragEnter(n->m_pFormats, n->m_nFormatCount, p.x, p.y, view);
      break;
    case CSXNotificationDragNDrop::kDragOver:
      n->m_bAccepted = d->OnDragOver(p.x, p.y, view);
      break;
    case CSXNotificationDragNDrop::kDragLeave:
      d->OnDragLeave();
      break;
    case CSXNotificationDragNDrop::kDropBegin:
      n->m_bAccepted = d->OnDropBegin(n->m_pFormats, n->m_nFormatCount, p.x, p.y, view);
      break;
    case CSXNotificationDragNDrop::kDropText:
      d->OnDropText(n->m_sText, p.x, p.y, view);
      break;
    case CSXNotificationDragNDrop::kDropImage:
      d->OnDropImage(n->m_pDroppedImage, p.x, p.y, view);
      break;
    case CSXNotificationDragNDrop::kDropData:
      // m_nResult is an input here: it is passed as the format id, the same field in which
      // kChooseFormat stores its answer.
      d->OnDropData(n->m_pDroppedData, n->m_nSize, n->m_nResult, p.x, p.y, view);
      break;
    case CSXNotificationDragNDrop::kDragText:
      n->m_bAccepted = d->GetDragText(n->m_sText);
      break;
    case CSXNotificationDragNDrop::kDragImage:
      // Accepts only when there is an image; with none, the fields keep what they held, unlike
      // kDragText, which overwrites m_bAccepted either way.
      if (TKBMContext* image = d->GetDragImage()) {
        n->m_pDragImage = image;
        n->m_bAccepted = true;
      }
      break;
    case CSXNotificationDragNDrop::kDragData: {
      int32_t size = 0;
      // The size goes to a local first, so a delegate without data leaves the notification
      // unchanged. Only the pointer is stored, so the data must stay valid until the sender has
      // read it.
      if (const void* data = d->GetDragData(&size)) {
        n->m_pDragData = data;
        n->m_nSize = size;
        n->m_bAccepted = true;
      }
      break;
    }
    case CSXNotificationDragNDrop::kDragReenter:
      n->m_bAccepted = d->OnDragReenter();
      break;
    default:
      break;
  }
}

void CSXView::OnViewDelegateNotification(CSXNotificationViewDelegate* n) {
  switch (n->m_nKind) {
    // The hook names count from one and the kinds from zero, so kind 0 runs ViewHook1 and kind 5
    // runs ViewHook6.
    case 0:
      ViewHook1();
      break;
    case 1:
      ViewHook2();
      break;
    case 2:
      ViewHook3();
      break;
    case 3:
      ViewHook4();
      break;
    case 4:
      ViewHook5();
      break;
    case 5:
      ViewHook6();
      break;
    case CSXNotificationViewDelegate::kApplyScrollFlags:
      ApplyScrollFlags();
      break;
    case CSXNotificationViewDelegate::kDetachView:
      DetachView();
      break;
    case CSXNotificationViewDelegate::kViewRequest:
      OnViewRequest(n->m_nValue);
      break;
    case CSXNotificationViewDelegate::kViewSize:
      OnViewSize(n->m_dFirst, n->m_dSecond);
      break;
    default:
      break;
  }
}

// ---- child views

void CSXView::AddListener(CSXListener* listener) {
  CSXResponder::AddListener(listener);
  if (listener == nullptr) return;
  if (CSXView* child = SXCastTo<CSXView>(static_cast<RTTIObject*>(listener))) {
    if (child == this) return;
    // The pointer is copied once, so binding another controller to this view later does not reach
    // the child.
    child->m_pController = m_pController;
    // Runs the child's attach hook and sends its scroll flags to the shared controller, replacing
    // those sent before by this view or an earlier child.
    child->ApplyScrollFlags();
  }
}

// A view handed in is detached and unbound before the base is asked to remove it, so pass only one
// that was added here.
void CSXView::RemoveListener(CSXListener* listener) {
  if (listener != nullptr) {
    CSXView* child = SXCastTo<CSXView>(static_cast<RTTIObject*>(listener));
    if (child != nullptr && child != this) {
      // Must come before the pointer is cleared, so that OnDetachView can still reach the
      // controller.
      child->DetachView();
      child->m_pController = nullptr;
    }
  }
  CSXResponder::RemoveListener(listener);
}

void CSXView::ApplyScrollFlags() {
  // The hook runs first, so an override that calls SetScrollFlags settles the values sent on the
  // next line.
  OnAttachView();
  if (ISXViewController* c = Forward()) c->SetScrollFlags(m_bVScroll, m_bHScroll);
}

// Only notifies; the controller pointer stays until RemoveListener clears it.
void CSXView::DetachView() {
  OnDetachView();
}

void CSXView::GetPageCount(int32_t* count) {
  if (count) *count = 1;
}

void CSXView::GetPreviewPage(int32_t* page) {
  if (page) *page = 1;
}

// ---- platform controller forwarding

ISXDocument* CSXView::GetDocument() {
  ISXViewController* c = Forward();
  return c ? c->GetDocument() : nullptr;
}

ISXViewService* CSXView::GetService() {
  ISXViewController* c = Forward();
  return c ? c->GetService() : nullptr;
}

ITKGraphics* CSXView::GetGraphics() {
  ISXViewController* c = Forward();
  return c ? c->GetGraphics() : nullptr;
}

bool CSXView::IsVisible() {
  ISXViewController* c = Forward();
  return c ? c->IsVisible() : false;
}

void CSXView::Show(bool show) {
  if (ISXViewController* c = Forward()) c->Show(show);
}

void* CSXView::SetViewFocus() {
  ISXViewController* c = Forward();
  return c ? c->SetViewFocus() : nullptr;
}

SXRectD CSXView::GetClientRect() {
  ISXViewController* c = Forward();
  return c ? c->GetClientRect() : SXRectD();
}

void CSXView::SetViewRect(const SXRectD& rect) {
  if (ISXViewController* c = Forward()) c->SetViewRect(rect);
}

SXRectD CSXView::GetExtent() {
  ISXViewController* c = Forward();
  return c ? c->GetExtent() : SXRectD();
}

// Extents are in view units, so a document 500 wide at scale 2 needs an extent 1000 wide; no
// conversion happens here.
void CSXView::SetExtent(const SXRectD& extent) {
  if (ISXViewController* c = Forward()) c->SetExtent(extent);
}

void CSXView::SetScrollFlags(bool vertical, bool horizontal) {
  // Stored even with no controller bound, so that ApplyScrollFlags can send them later.
  m_bVScroll = vertical;
  m_bHScroll = horizontal;
  if (ISXViewController* c = Forward()) c->SetScrollFlags(vertical, horizontal);
}

void CSXView::ScrollTo(double x, double y) {
  if (ISXViewController* c = Forward()) c->ScrollTo(x, y);
}

// The position-dependent conversions ask here, so an override with another answer shifts update
// rectangles and mouse points alike.
SXPointD CSXView::GetScrollPos() {
  ISXViewController* c = Forward();
  return c ? c->GetScrollPos() : SXPointD();
}

void CSXView::ControllerReserved15(int32_t a, int32_t b) {
  if (ISXViewController* c = Forward()) c->ControllerReserved15(a, b);
}

void CSXView::ControllerReserved16(int32_t a, int32_t b) {
  if (ISXViewController* c = Forward()) c->ControllerReserved16(a, b);
}

void CSXView::ControllerReserved17(int32_t a) {
  if (ISXViewController* c = Forward()) c->ControllerReserved17(a);
}

void CSXView::ControllerReserved18(int32_t a) {
  if (ISXViewController* c = Forward()) c->ControllerReserved18(a);
}

void CSXView::SetCursorPosition(double x, double y) {
  if (ISXViewController* c = Forward()) c->SetCursorPosition(x, y);
}

int32_t CSXView::GetCursor() {
  ISXViewController* c = Forward();
  return c ? c->GetCursor() : 1;
}

void CSXView::SetCursor(int32_t cursorType) {
  if (ISXViewController* c = Forward()) c->SetCursor(cursorType);
}

// Takes window coordinates; for a document rectangle call InvalidateDocRect, which converts and
// ends up here.
void CSXView::InvalidateViewRect(const SXRectD& rect) {
  if (ISXViewController* c = Forward()) c->InvalidateViewRect(rect);
}

void CSXView::InvalidateView() {
  if (ISXViewController* c = Forward()) c->InvalidateView();
}

void CSXView::RedrawViewRect(const SXRectD& rect) {
  if (ISXViewController* c = Forward()) c->RedrawViewRect(rect);
}

void CSXView::UpdateView() {
  if (ISXViewController* c = Forward()) c->UpdateView();
}

bool CSXView::IsDrawing() {
  ISXViewController* c = Forward();
  return c ? c->IsDrawing() : false;
}

bool CSXView::IsPointInUpdateRegion(double x, double y) {
  ISXViewController* c = Forward();
  // With no controller to ask, the answer is true, so a caller that skips whatever lies outside
  // the region still draws.
  if (!c) return true;
  SXPointD p(x, y);
  DocToViewPoint(p);
  return c->IsPointInUpdateRegion(p.x, p.y);
}

bool CSXView::IsRectInUpdateRegion(const SXRectD& rect) {
  ISXViewController* c = Forward();
  if (!c) return true;
  SXRectD r = rect;
  DocToViewRect(r);
  return c->IsRectInUpdateRegion(r);
}

// cameBackAt is left unwritten when no controller is bound, so read it only after kDragCameBack.
int32_t CSXView::StartDragDrop(const int32_t* formats, int32_t count, SXPointD* cameBackAt) {
  ISXViewController* c = Forward();
  return c ? c->StartDragDrop(formats, count, cameBackAt) : kNothingDragged;
}

void CSXView::HideDragImage() {
  if (ISXViewController* c = Forward()) c->HideDragImage();
}

void CSXView::ShowDragImage() {
  if (ISXViewController* c = Forward()) c->ShowDragImage();
}
