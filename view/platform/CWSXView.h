#pragma once
// The platform side of the framework view, over a Qt scroll area: turns the window's events into
// view notifications for the views bound to it, keeps the scroll bars and the content extent,
// auto-scrolls near the edges, paints double-buffered, prints, and runs drag and drop.

#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "view/views/CSXView.h"
#include "view/views/ISXViewService.h"

class CWSXViewPlane;
class QAbstractScrollArea;
class QDrag;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QPrinter;
class QWheelEvent;
class QWidget;

// A scroll bar's state as the host keeps it: positions run from min to max - page + 1.
struct SXScrollInfo {
  int32_t min = 0;
  int32_t max = 1;
  int32_t page = 1;
  int32_t pos = 0;
  int32_t trackPos = 0;
  int32_t MaxPos() const { return std::max(min, max - page + 1); }
};

class CWSXView : public CSXView, public ISXViewService {
  SX_DECLARE_RTTI(CWSXView)

 public:
  enum Bar : int32_t { kHorizontal = 0, kVertical = 1 };
  // Scroll-bar actions by their Windows codes.
  enum ScrollCode : int32_t {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kTop = 6,
    kBottom = 7,
    kEndScroll = 8,
  };
  enum AutoScroll : int32_t {
    kNoAutoScroll = 0,
    kScrollLeft,
    kScrollRight,
    kScrollUp,
    kScrollDown
  };
  static constexpr int kAutoScrollBand = 20;
  static constexpr int kAutoScrollMs = 100;
  static constexpr int kLineStep = 10;

  // Runs the platform's drag loop for a drag the host prepared; tests put in one that sends
  // drag events to windows of their choice.
  using DragRunner = std::function<void(QDrag& drag)>;
  static void SetDragRunner(DragRunner runner);

  explicit CWSXView(CWSXViewPlane* plane);
  ~CWSXView() override;

  virtual void OnCreate() {}
  virtual QAbstractScrollArea* GetHostWnd();

  // ---- platform controller
  ISXDocument* GetDocument() override;
  ISXViewService* GetService() override { return this; }
  ITKGraphics* GetGraphics() override { return graphics_; }
  virtual void SetGraphics(ITKGraphics* graphics) { graphics_ = graphics; }
  bool IsVisible() override;
  void Show(bool show) override;
  void* SetViewFocus() override;
  SXRectD GetClientRect() override;
  void SetViewRect(const SXRectD&) override {}
  SXRectD GetExtent() override { return extent_; }
  void SetExtent(const SXRectD& extent) override;
  void SetScrollFlags(bool vertical, bool horizontal) override;
  void ScrollTo(double x, double y) override;
  SXPointD GetScrollPos() override;
  void ControllerReserved15(int32_t, int32_t) override {}
  void ControllerReserved16(int32_t, int32_t) override {}
  void ControllerReserved17(int32_t) override {}
  void ControllerReserved18(int32_t) override {}
  void SetCursorPosition(double x, double y) override;
  int32_t GetCursor() override { return cursorType_; }
  void SetCursor(int32_t cursorType) override;
  void InvalidateViewRect(const SXRectD& rect) override;
  void InvalidateView() override;
  void RedrawViewRect(const SXRectD& rect) override;
  void UpdateView() override;
  bool IsDrawing() override { return graphics_ != nullptr; }
  bool IsPointInUpdateRegion(double x, double y) override;
  bool IsRectInUpdateRegion(const SXRectD& rect) override;
  int32_t StartDragDrop(const int32_t* formats, int32_t count, SXPointD* cameBackAt) override;
  void HideDragImage() override {}
  void ShowDragImage() override {}

  // ---- drawing services
  uint32_t GetSystemColor(int32_t role) override;
  void DrawFrame(ITKGraphics* graphics, const SXRectD& rect, const TK_PEN* pen,
                 const CTKBrush* brush) override;
  void DrawGreyFrame(ITKGraphics* graphics, const SXRectD& rect) override;
  void DrawCheckBox(ITKGraphics* unused, const SXRectD& rect, bool checked) override;
  void DrawExpandButton(ITKGraphics* graphics, const SXRectD& rect, bool expanded) override;
  void DrawRaisedFrame(ITKGraphics* graphics, const SXRectD& rect, void* unused) override;

  // ---- window events, from the host window
  void OnWindowResize(int width, int height);
  void OnWindowPaint(const QRegion& region);
  void OnWindowKeyPress(QKeyEvent* event);
  void OnWindowKeyRelease(QKeyEvent* event);
  void OnWindowMousePress(QMouseEvent* event);
  void OnWindowMouseRelease(QMouseEvent* event);
  void OnWindowMouseDoubleClick(QMouseEvent* event);
  void OnWindowMouseMove(QMouseEvent* event);
  void OnWindowMouseEnter(const QPointF& position);
  void OnWindowMouseLeave();
  void OnWindowWheel(QWheelEvent* event);
  void OnScrollAction(int32_t bar, int32_t code, int32_t thumb);
  void OnWindowDragEnter(QDragEnterEvent* event);
  void OnWindowDragMove(QDragMoveEvent* event);
  void OnWindowDragLeave(QDragLeaveEvent* event);
  void OnWindowDrop(QDropEvent* event);
  void OnWindowDestroy();

  // One auto-scroll step, as the timer runs it.
  void AutoScrollStep();
  int32_t GetAutoScrollDirection() const { return autoScroll_; }
  const QTimer& GetAutoScrollTimer() const { return autoScrollTimer_; }

  // Printing: false when the views answer fewer than one page (nothing is printed). Pages outside
  // the printer's from-to range (when one is set) are skipped. Document units are 96-dpi pixels.
  bool PreparePrinting(QPrinter& printer, bool preview, int32_t* pageCount = nullptr);
  bool PrintTo(QPrinter& printer, bool preview = false);

  const SXScrollInfo& GetScrollInfo(int32_t bar) const { return bar == kVertical ? v_ : h_; }
  const TKBMContext* GetBackBuffer() const { return backBuffer_.get(); }
  void EnsureBackBuffer(int width, int height);

  using CSXView::BroadcastNotification;
  // Drag-and-drop notifications go to the listeners, the first that handles one ends it.
  bool SendDragNotification(CSXNotificationDragNDrop* n);

 private:
  QWidget* Viewport();
  void StopAutoScroll();
  void CheckAutoScroll(const QPointF& p, bool leftHeld);
  bool SendMouse(int32_t kind, const QPointF& p, Qt::KeyboardModifiers mods, int32_t extra = 0);
  void PushBar(int32_t bar, bool show);
  bool BarFlag(int32_t bar) const;
  // Returns the position the views chose (view units), or the old one.
  // Nothing when a view destroyed the host meanwhile.
  std::optional<int32_t> ApplyBarPosition(int32_t bar, int32_t how, int32_t oldView,
                                          int32_t newView, bool broadcastScrolled);
  // Every call-out to the views may destroy the host: these answer whether it is still there.
  bool Broadcast(CSXNotification* n);
  bool SendDrag(CSXNotificationDragNDrop* n);
  void ScrollWindowBy(int dx, int dy);
  static Qt::DropAction ChooseEffect(Qt::KeyboardModifiers keys, Qt::DropActions allowed);
  bool DeliverDrop(int32_t format, const QMimeData& data, const SXPointD& at);
  bool RunPrintPage(QPainter& painter, QPrinter& printer, int32_t page, bool preview);

  CWSXViewPlane* plane_;
  int32_t cursorType_ = 1;
  bool pointerInside_ = false;
  ITKGraphics* graphics_ = nullptr;
  // Shared with a paint under way, which draws on to its end even when a view ends the host.
  std::shared_ptr<TKBMContext> backBuffer_;
  std::optional<QRegion> updateRegion_;
  QRegion pending_;
  bool scrollCacheValid_ = false;
  SXPointD scrollCache_;
  int32_t autoScroll_ = kNoAutoScroll;
  QTimer autoScrollTimer_;
  SXRectD extent_;
  SXScrollInfo h_;
  SXScrollInfo v_;
  bool hShown_ = false;
  bool vShown_ = false;
  // Drag and drop.
  bool dropAccepted_ = false;
  SXPointD cameBackAt_;
  bool cameBack_ = false;
  bool cancelDrag_ = false;
};

// The mix-in of host windows: creates and owns the host view.
class CWSXViewPlane {
 public:
  CWSXViewPlane() = default;
  virtual ~CWSXViewPlane();
  CWSXViewPlane(const CWSXViewPlane&) = delete;
  CWSXViewPlane& operator=(const CWSXViewPlane&) = delete;

  virtual std::unique_ptr<CWSXView> CreateView();
  // Creates the view on the first call, then runs its creation hook.
  CWSXView* GetHostView();
  virtual bool OnMiddleButtonDown(int32_t, const QPointF&) { return false; }
  virtual QAbstractScrollArea* GetHostWnd() = 0;
  virtual ISXDocument* GetHostDocument() { return nullptr; }

 protected:
  void DestroyHostView() { view_.reset(); }

 private:
  std::unique_ptr<CWSXView> view_;
};
