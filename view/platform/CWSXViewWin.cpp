/*
 * Turns what Qt reports to a scroll area into calls on the host view returned by GetHostView,
 * which does the real work. Input, paint and resize events pass straight through, while scroll bar
 * actions are first translated into the view's scroll codes. After such an action the bar takes
 * its position back from the view. Print and PrintPreview put the stored orientation on a fresh
 * printer and let the same view draw the pages.
 */
#include "view/platform/CWSXViewWin.h"

#include <QEnterEvent>
#include <QPaintEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>

CWSXViewWin::CWSXViewWin(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without tracking, Qt reports mouse moves only while a button is held, and the view would miss
  // plain hovering.
  viewport()->setMouseTracking(true);
  viewport()->setAcceptDrops(true);
  viewport()->setAttribute(Qt::WA_Hover, false);
  // The event handlers use the host view without a null test, so it has to be in place before the
  // first event arrives.
  GetHostView();
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { OnBarAction(CWSXView::kHorizontal, action); });
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { OnBarAction(CWSXView::kVertical, action); });
  // Letting go of the thumb is a separate signal from the slider actions, so the end of a drag is
  // reported here, with 0 as its position.
  connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
    GetHostView()->OnScrollAction(CWSXView::kHorizontal, CWSXView::kEndScroll, 0);
  });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
          [this] { GetHostView()->OnScrollAction(CWSXView::kVertical, CWSXView::kEndScroll, 0); });
}

CWSXViewWin::~CWSXViewWin() {
  // The view is told while this object is still whole; the Qt base classes are torn down only
  // after this body ends.
  if (CWSXView* view = GetHostView()) view->OnWindowDestroy();
  // The view talks to this window until it goes, so it goes first.
  DestroyHostView();
}

void CWSXViewWin::OnBarAction(int32_t bar, int action) {
  QScrollBar* sb = bar == CWSXView::kVertical ? verticalScrollBar() : horizontalScrollBar();
  int32_t code = -1;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      code = CWSXView::kLineDown;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      code = CWSXView::kLineUp;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      code = CWSXView::kPageDown;
      break;
    case QAbstractSlider::SliderPageStepSub:
      code = CWSXView::kPageUp;
      break;
    case QAbstractSlider::SliderToMinimum:
      code = CWSXView::kTop;
      break;
    case QAbstractSlider::SliderToMaximum:
      code = CWSXView::kBottom;
      break;
    case QAbstractSlider::SliderMove:
      code = CWSXView::kThumbTrack;
      break;
    // Other actions leave here, so the initial -1 never reaches the view.
    default:
      return;
  }
  CWSXView* view = GetHostView();
  // Qt emits actionTriggered after moving sliderPosition but before copying it to the bar's value.
  // Correcting the position inside this call therefore decides the final value: if Qt steps from
  // 10 to 11 and the view settles on 13, the bar ends at 13.
  view->OnScrollAction(bar, code, sb->sliderPosition());
  // The bar shows what the host and its views settled on, not Qt's own step.
  sb->setSliderPosition(view->GetScrollInfo(bar).pos);
}

// Enter and Leave are taken before the base class sees them. The rest goes to the base, which
// hands the viewport's paint, mouse, wheel and drag events to the handlers below.
bool CWSXViewWin::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      GetHostView()->OnWindowMouseEnter(static_cast<QEnterEvent*>(event)->position());
      return true;
    case QEvent::Leave:
      GetHostView()->OnWindowMouseLeave();
      return true;
    default:
      return QAbstractScrollArea::viewportEvent(event);
  }
}

void CWSXViewWin::resizeEvent(QResizeEvent* event) {
  // In a scroll area this event carries the size of the viewport, not of the outer widget.
  GetHostView()->OnWindowResize(event->size().width(), event->size().height());
}

void CWSXViewWin::paintEvent(QPaintEvent* event) {
  GetHostView()->OnWindowPaint(event->region());
}

void CWSXViewWin::keyPressEvent(QKeyEvent* event) {
  // The base handler is not called, so arrow keys do not move the bars behind the view's back.
  GetHostView()->OnWindowKeyPress(event);
}

void CWSXViewWin::keyReleaseEvent(QKeyEvent* event) {
  GetHostView()->OnWindowKeyRelease(event);
}

void CWSXViewWin::mousePressEvent(QMouseEvent* event) {
  GetHostView()->OnWindowMousePress(event);
}

void CWSXViewWin::mouseReleaseEvent(QMouseEvent* event) {
  GetHostView()->OnWindowMouseRelease(event);
}

void CWSXViewWin::mouseDoubleClickEvent(QMouseEvent* event) {
  GetHostView()->OnWindowMouseDoubleClick(event);
}

void CWSXViewWin::mouseMoveEvent(QMouseEvent* event) {
  GetHostView()->OnWindowMouseMove(event);
}

void CWSXViewWin::wheelEvent(QWheelEvent* event) {
  // As with keys, skipping the base keeps Qt from scrolling the bars itself.
  GetHostView()->OnWindowWheel(event);
}

void CWSXViewWin::dragEnterEvent(QDragEnterEvent* event) {
  GetHostView()->OnWindowDragEnter(event);
}

void CWSXViewWin::dragMoveEvent(QDragMoveEvent* event) {
  GetHostView()->OnWindowDragMove(event);
}

void CWSXViewWin::dragLeaveEvent(QDragLeaveEvent* event) {
  GetHostView()->OnWindowDragLeave(event);
}

void CWSXViewWin::dropEvent(QDropEvent* event) {
  GetHostView()->OnWindowDrop(event);
}

void CWSXViewWin::PreparePrinter(QPrinter& printer) const {
  printer.setPageOrientation(printLandscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void CWSXViewWin::Print() {
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer);
  CWSXView* view = GetHostView();
  int32_t count = 0;
  // This runs before the dialog because it supplies the page count: a count of 12 makes the dialog
  // offer pages 1 to 12. A false result ends the job with no dialog shown.
  if (!view->PreparePrinting(printer, false, &count)) return;
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, count);
  if (dialog.exec() != QDialog::Accepted) return;
  view->PrintTo(printer);
}

void CWSXViewWin::PrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer);
  QPrintPreviewDialog dialog(&printer, this);
  // The preview emits this signal whenever it needs the pages again, for instance after a change
  // of orientation in the dialog, so PrintTo can run several times for one preview.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* p) { GetHostView()->PrintTo(*p, true); });
  dialog.exec();
}
