#pragma once
// The contract of a framework view: the delegate facets a view answers, the platform controller
// it reaches the window system through, and the zoom record of its tool facet.

#include <cstdint>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"
#include "framework/rtti/RTTIObject.h"

class ITKGraphics;
class TKBMContext;
class ISXDocument;
class ISXViewService;
class ISXView;

// Scales of a view and the range the draw manager keeps them in.
struct SXZoomRecord {
  double scaleX = 1.0;
  double scaleY = 1.0;
  double minZoom = 0.05;
  double maxZoom = 4.0;
  // Stores each scale kept inside [minZoom, maxZoom].
  void ClampScalePair(double x, double y) {
    scaleX = x >= maxZoom ? maxZoom : (x <= minZoom ? minZoom : x);
    scaleY = y >= maxZoom ? maxZoom : (y <= minZoom ? minZoom : y);
  }
};

class ISXDrawingDelegate {
 public:
  virtual ~ISXDrawingDelegate() = default;
  // The rectangle is in document coordinates.
  virtual void Draw(ITKGraphics* graphics, const SXRectD& rect) = 0;
};

class ISXPrintingDelegate {
 public:
  virtual ~ISXPrintingDelegate() = default;
  virtual void GetPageCount(int32_t* count) = 0;
  virtual void GetPreviewPage(int32_t* page) = 0;
  virtual void OnBeginPrinting() = 0;
  virtual void OnEndPrinting() = 0;
  virtual void PrintReserved1(int32_t, int32_t) = 0;
  virtual void PrintReserved2(int32_t, int32_t) = 0;
  virtual void PrintPage(int32_t page, ITKGraphics* graphics) = 0;
};

class ISXScrollDelegate {
 public:
  virtual ~ISXScrollDelegate() = default;
  virtual bool CanAutoScroll() = 0;
  virtual double AdjustScrollX(int32_t how, double requested) = 0;
  virtual double AdjustScrollY(int32_t how, double requested) = 0;
  virtual void OnScrolledX(int32_t how, double position) = 0;
  virtual void OnScrolledY(int32_t how, double position) = 0;
};

// Points are document points; the last argument is the wheel delta for the wheel, else 0.
class ISXMouseDelegate {
 public:
  virtual ~ISXMouseDelegate() = default;
  virtual bool OnMouseEnter(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnMouseLeave(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnMouseMove(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnLButtonDblClk(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnLButtonDown(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnMouseReserved5(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnLButtonUp(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnRButtonDown(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnMouseReserved8(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnRButtonUp(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnMButtonDown(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnMouseReserved11(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnMButtonUp(double x, double y, int32_t modifiers, int32_t extra) = 0;
  virtual bool OnMouseWheel(double x, double y, int32_t modifiers, int32_t delta) = 0;
};

class ISXKeyboardDelegate {
 public:
  virtual ~ISXKeyboardDelegate() = default;
  virtual bool OnKeyDown(int32_t keyCode, int32_t modifiers) = 0;
  virtual bool OnKeyUp(int32_t keyCode, int32_t modifiers) = 0;
  virtual bool OnChar(int32_t keyCode, int32_t modifiers) = 0;
  virtual void OnMoveLeft(int32_t modifiers) = 0;
  virtual void OnMoveRight(int32_t modifiers) = 0;
  virtual void OnMoveUp(int32_t modifiers) = 0;
  virtual void OnMoveDown(int32_t modifiers) = 0;
};

// Format ids are the clipboard's; points are document points.
class ISXDragNDropDelegate {
 public:
  virtual ~ISXDragNDropDelegate() = default;
  virtual int32_t GetDropFormat(const int32_t* formats, int32_t count, ISXView* view) = 0;
  virtual bool OnDragEnter(const int32_t* formats, int32_t count, double x, double y,
                           ISXView* view) = 0;
  virtual bool OnDragOver(double x, double y, ISXView* view) = 0;
  virtual void OnDragLeave() = 0;
  virtual bool OnDropBegin(const int32_t* formats, int32_t count, double x, double y,
                           ISXView* view) = 0;
  virtual void OnDragReserved6(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = 0;
  virtual void OnDropText(const SXString& text, double x, double y, ISXView* view) = 0;
  virtual void OnDropImage(TKBMContext* image, double x, double y, ISXView* view) = 0;
  virtual void OnDropData(const void* data, int32_t size, int32_t format, double x, double y,
                          ISXView* view) = 0;
  virtual bool OnDragReserved10() = 0;
  virtual bool GetDragText(SXString& text) = 0;
  virtual TKBMContext* GetDragImage() = 0;
  virtual const void* GetDragData(int32_t* size) = 0;
  // True cancels the view's own drag that came back over it.
  virtual bool OnDragReenter() = 0;
};

class ISXViewDelegate : public virtual RTTIObject,
                        public ISXDrawingDelegate,
                        public ISXPrintingDelegate,
                        public ISXScrollDelegate,
                        public ISXMouseDelegate,
                        public ISXKeyboardDelegate,
                        public ISXDragNDropDelegate {
  SX_DECLARE_RTTI(ISXViewDelegate)

 public:
  virtual ISXView* GetView() = 0;
  virtual void ApplyScrollFlags() = 0;
  virtual void DetachView() = 0;
  virtual bool OnViewRequest(int32_t value) = 0;
  virtual void OnViewSize(double width, double height) = 0;
  virtual void ViewHook1() = 0;
  virtual void ViewHook2() = 0;
  virtual void ViewHook3() = 0;
  virtual void ViewHook4() = 0;
  virtual void ViewHook5() = 0;
  virtual void ViewHook6() = 0;
};

// What a platform view does for the framework views bound to it. Rectangles and points are in
// window coordinates, scroll positions and extents in view units (document x scale).
class ISXViewController : public virtual RTTIObject {
  SX_DECLARE_RTTI(ISXViewController)

 public:
  enum DragResult : int32_t { kDragEnded = 1, kNothingDragged = 2, kDragCameBack = 3 };

  virtual ISXDocument* GetDocument() = 0;
  virtual ISXView* GetView() = 0;
  virtual ISXViewService* GetService() = 0;
  // The graphics of the painting or printing pass under way; null outside one.
  virtual ITKGraphics* GetGraphics() = 0;
  virtual bool IsVisible() = 0;
  virtual void Show(bool show) = 0;
  // Gives the window the keyboard focus; answers the previous focus.
  virtual void* SetViewFocus() = 0;
  virtual SXRectD GetClientRect() = 0;
  virtual void SetViewRect(const SXRectD& rect) = 0;
  virtual SXRectD GetExtent() = 0;
  virtual void SetExtent(const SXRectD& extent) = 0;
  virtual void SetScrollFlags(bool vertical, bool horizontal) = 0;
  virtual void ScrollTo(double x, double y) = 0;
  virtual SXPointD GetScrollPos() = 0;
  virtual void ControllerReserved15(int32_t, int32_t) = 0;
  virtual void ControllerReserved16(int32_t, int32_t) = 0;
  virtual void ControllerReserved17(int32_t) = 0;
  virtual void ControllerReserved18(int32_t) = 0;
  virtual void SetCursorPosition(double x, double y) = 0;
  virtual int32_t GetCursor() = 0;
  virtual void SetCursor(int32_t cursorType) = 0;
  virtual void InvalidateViewRect(const SXRectD& rect) = 0;
  virtual void InvalidateView() = 0;
  virtual void RedrawViewRect(const SXRectD& rect) = 0;
  virtual void UpdateView() = 0;
  virtual bool IsDrawing() = 0;
  virtual bool IsPointInUpdateRegion(double x, double y) = 0;
  virtual bool IsRectInUpdateRegion(const SXRectD& rect) = 0;
  // Runs a drag from the view: 1 ended, 3 came back over the view (the point in document
  // coordinates), 2 nothing dragged.
  virtual int32_t StartDragDrop(const int32_t* formats, int32_t count, SXPointD* cameBackAt) = 0;
  virtual void HideDragImage() = 0;
  virtual void ShowDragImage() = 0;
};

class ISXView : public ISXViewDelegate, public ISXViewController {
  SX_DECLARE_RTTI(ISXView)

 public:
  ISXView* GetView() override = 0;
  virtual void OnAttachView() = 0;
  virtual void OnDetachView() = 0;
  virtual void ShowView() = 0;
  virtual void HideView() = 0;
};

class ISXViewTool {
 public:
  virtual ~ISXViewTool() = default;
  virtual SXZoomRecord* GetZoomRecord() = 0;
};
