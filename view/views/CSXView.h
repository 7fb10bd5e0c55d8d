/*
 * Declares a view that is at once a notification responder, its own default delegate and a
 * forwarding front for the platform controller. Derived views override just the operations they
 * need, since the delegate methods have inert or simple defaults here. The notification handlers
 * call those methods, while calls in the controller group travel the other way, out to the bound
 * controller. Child views share that controller but keep their own zoom record and scroll flags.
 */
#pragma once
// The platform-neutral view: a responder fed by view notifications, which routes each to one
// delegate operation (window points become document points on the way) and reaches the window
// system only through the platform controller it is bound to.

#include <memory>

#include "framework/notify/CSXResponder.h"
#include "view/views/ISXView.h"
#include "view/views/SXViewNotifications.h"

// Owns only its zoom record; the controller and both delegates are borrowed pointers that must
// stay valid while in use. The unique_ptr member rules out copying, which also keeps a copy's
// delegate pointers from referring to another view.
class CSXView : public CSXResponder, public ISXView, public ISXViewTool {
  SX_DECLARE_RTTI(CSXView)

 public:
  // Starts without a controller, with both scales at 1.0, both scroll flags on and the view as its
  // own printing and drag delegate.
  CSXView();
  explicit CSXView(ISXViewController* controller);
  ~CSXView() override;

  ISXViewController* GetPlatformController() const { return m_pController; }
  // Only stores the pointer: no hook runs, no scroll flags are sent, and children already added
  // keep the controller they were given. ApplyScrollFlags does the attaching.
  void SetPlatformController(ISXViewController* controller) { m_pController = controller; }

  // ---- own operations
  virtual void ViewToDocPoint(SXPointD& p);
  virtual void DocToViewPoint(SXPointD& p);
  virtual void ViewToDocRect(SXRectD& r);
  virtual void DocToViewRect(SXRectD& r);
  virtual void ScalePoint(SXPointD& p, bool inverse);
  virtual void ScaleRect(SXRectD& r, bool inverse);
  virtual void InvalidateDocRect(const SXRectD& r);
  virtual void SetPrintingDelegate(ISXPrintingDelegate* delegate);
  virtual void SetDragNDropDelegate(ISXDragNDropDelegate* delegate);
  // Overriding one of these handlers replaces the conversion and dispatch for its whole
  // notification type.
  virtual void OnDrawNotification(CSXNotificationDraw* n);
  virtual void OnPrintNotification(CSXNotificationPrint* n);
  virtual void OnKeyNotification(CSXNotificationKey* n);
  virtual void OnKeyMoveNotification(CSXNotificationKeyMove* n);
  virtual void OnMouseNotification(CSXNotificationMouse* n);
  virtual void OnScrollNotification(CSXNotificationScroll* n);
  virtual void OnDragNDropNotification(CSXNotificationDragNDrop* n);
  virtual void OnViewDelegateNotification(CSXNotificationViewDelegate* n);

  // ---- listener and broadcaster entries
  using CSXResponder::HandleNotification;
  // May return after a handler has destroyed this view, so a caller should check that it is alive
  // before using it again.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  // A view added as a listener shares this view's platform controller.
  void AddListener(CSXListener* listener) override;
  // Detaches and unbinds a child view; the destructor also runs it for each remaining listener.
  void RemoveListener(CSXListener* listener) override;

  // ---- ISXViewTool
  SXZoomRecord* GetZoomRecord() override { return m_pZoom.get(); }

  // ---- delegate facets, harmless defaults
  void Draw(ITKGraphics*, const SXRectD&) override {}
  // Print notifications reach this only while the view is its own printing delegate.
  void GetPageCount(int32_t* count) override;
  void GetPreviewPage(int32_t* page) override;
  void OnBeginPrinting() override {}
  void OnEndPrinting() override {}
  void PrintReserved1(int32_t, int32_t) override {}
  void PrintReserved2(int32_t, int32_t) override {}
  void PrintPage(int32_t, ITKGraphics*) override {}
  // One view answering true is enough to allow auto scrolling, so refusing it takes a false from
  // each view asked.
  bool CanAutoScroll() override { return true; }
  // The returned position goes back to the sender in m_dResult. The default grants the request, so
  // 120 stays 120.
  double AdjustScrollX(int32_t, double requested) override { return requested; }
  double AdjustScrollY(int32_t, double requested) override { return requested; }
  void OnScrolledX(int32_t, double) override {}
  void OnScrolledY(int32_t, double) override {}
  // OnMouseNotification ignores the bool results of this group.
  bool OnMouseEnter(double, double, int32_t, int32_t) override { return false; }
  bool OnMouseLeave(double, double, int32_t, int32_t) override { return false; }
  bool OnMouseMove(double, double, int32_t, int32_t) override { return false; }
  bool OnLButtonDblClk(double, double, int32_t, int32_t) override { return false; }
  bool OnLButtonDown(double, double, int32_t, int32_t) override { return false; }
  bool OnMouseReserved5(double, double, int32_t, int32_t) override { return false; }
  bool OnLButtonUp(double, double, int32_t, int32_t) override { return false; }
  bool OnRButtonDown(double, double, int32_t, int32_t) override { return false; }
  bool OnMouseReserved8(double, double, int32_t, int32_t) override { return false; }
  bool OnRButtonUp(double, double, int32_t, int32_t) override { return false; }
  bool OnMButtonDown(double, double, int32_t, int32_t) override { return false; }
  bool OnMouseReserved11(double, double, int32_t, int32_t) override { return false; }
  bool OnMButtonUp(double, double, int32_t, int32_t) override { return false; }
  bool OnMouseWheel(double, double, int32_t, int32_t) override { return false; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }
  bool OnKeyUp(int32_t, int32_t) override { return false; }
  bool OnChar(int32_t, int32_t) override { return false; }
  void OnMoveLeft(int32_t) override {}
  void OnMoveRight(int32_t) override {}
  void OnMoveUp(int32_t) override {}
  void OnMoveDown(int32_t) override {}
  int32_t GetDropFormat(const int32_t*, int32_t, ISXView*) override { return 0; }
  bool OnDragEnter(const int32_t*, int32_t, double, double, ISXView*) override { return false; }
  bool OnDragOver(double, double, ISXView*) override { return false; }
  void OnDragLeave() override {}
  bool OnDropBegin(const int32_t*, int32_t, double, double, ISXView*) override { return false; }
  void OnDragReserved6(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void OnDropText(const SXString&, double, double, ISXView*) override {}
  void OnDropImage(TKBMContext*, double, double, ISXView*) override {}
  void OnDropData(const void*, int32_t, int32_t, double, double, ISXView*) override {}
  bool OnDragReserved10() override { return false; }
  // Writes into the notification's own string, and the result becomes its accepted flag.
  bool GetDragText(SXString&) override { return false; }
  TKBMContext* GetDragImage() override { return nullptr; }
  // The size is read only when the returned pointer is not null, so an override that returns data
  // must set it too.
  const void* GetDragData(int32_t*) override { return nullptr; }
  bool OnDragReenter() override { return false; }

  // One override serves both bases, since ISXViewDelegate and ISXViewController each declare
  // GetView.
  ISXView* GetView() override { return this; }
  // Doubles as the attach step: it calls OnAttachView before sending the flags.
  void ApplyScrollFlags() override;
  void DetachView() override;
  bool OnViewRequest(int32_t) override { return true; }
  void OnViewSize(double, double) override {}
  void ViewHook1() override {}
  void ViewHook2() override {}
  void ViewHook3() override {}
  void ViewHook4() override {}
  void ViewHook5() override {}
  void ViewHook6() override {}
  // Runs on each ApplyScrollFlags, so an override must cope with being called again for the same
  // controller.
  void OnAttachView() override {}
  void OnDetachView() override {}
  // Goes to the bound controller, so for a child view it acts on the controller shared with the
  // parent.
  void ShowView() override { Show(true); }
  void HideView() override { Show(false); }

  // ---- platform controller: each forwards to the bound controller, or answers the default
  ISXDocument* GetDocument() override;
  ISXViewService* GetService() override;
  ITKGraphics* GetGraphics() override;
  bool IsVisible() override;
  void Show(bool show) override;
  void* SetViewFocus() override;
  SXRectD GetClientRect() override;
  void SetViewRect(const SXRectD& rect) override;
  SXRectD GetExtent() override;
  void SetExtent(const SXRectD& extent) override;
  void SetScrollFlags(bool vertical, bool horizontal) override;
  void ScrollTo(double x, double y) override;
  SXPointD GetScrollPos() override;
  void ControllerReserved15(int32_t, int32_t) override;
  void ControllerReserved16(int32_t, int32_t) override;
  void ControllerReserved17(int32_t) override;
  void ControllerReserved18(int32_t) override;
  void SetCursorPosition(double x, double y) override;
  int32_t GetCursor() override;
  void SetCursor(int32_t cursorType) override;
  void InvalidateViewRect(const SXRectD& rect) override;
  void InvalidateView() override;
  void RedrawViewRect(const SXRectD& rect) override;
  void UpdateView() override;
  bool IsDrawing() override;
  // Document coordinates, converted to view coordinates before forwarding.
  bool IsPointInUpdateRegion(double x, double y) override;
  bool IsRectInUpdateRegion(const SXRectD& rect) override;
  int32_t StartDragDrop(const int32_t* formats, int32_t count, SXPointD* cameBackAt) override;
  void HideDragImage() override;
  void ShowDragImage() override;

  // Answers this view's stored flag, which can differ from the controller's once another view
  // sharing it has sent its own.
  bool GetVerticalScrollFlag() const { return m_bVScroll; }
  bool GetHorizontalScrollFlag() const { return m_bHScroll; }

 private:
  // The bound controller unless it is this view itself (a host answers its own slots).
  ISXViewController* Forward() const;

  // Created in the constructor and read by each conversion, so a scale changed through
  // GetZoomRecord counts from the next one. The pointer handed out dies with the view.
  std::unique_ptr<SXZoomRecord> m_pZoom;
  // Null until bound, and possibly this view itself, so calls should go through Forward.
  ISXViewController* m_pController = nullptr;
  // Remembered per view so that they can be sent again whenever the view is attached.
  bool m_bVScroll = true;
  bool m_bHScroll = true;
  // This view at first; may be null, which OnPrintNotification checks.
  ISXPrintingDelegate* m_pPrinting;
  ISXDragNDropDelegate* m_pDragNDrop;
};
