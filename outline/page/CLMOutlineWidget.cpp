#include "outline/page/CLMOutlineWidget.h"

#include "outline/page/LMCursorTable.h"

CLMOutlineWidget::CLMOutlineWidget(CLMGridKernel& pageKernel, QWidget* parent)
    : CWSXViewWin(parent) {
  LMInstallOutline();
  LMInstallCursorTable();
  outline_ = pageKernel.GetGridControl();
  if (!outline_) return;
  outlineAlive_ = outline_->WatchAlive();
  GetHostView()->AddListener(&outline_->GetView());
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // The rows are measured when the widget is given its size: measuring every row of a large
  // page costs seconds, and a window that shows the map alone never shows the outline.
}

CLMOutlineWidget::~CLMOutlineWidget() {
  if (CLMGridControl* outline = GetOutline()) {
    if (outline->GetCurrentEditor()) outline->CancelInplaceEdit();
    GetHostView()->RemoveListener(&outline->GetView());
  }
}

CLMGridControl* CLMOutlineWidget::GetOutline() const {
  return outlineAlive_.IsAlive() ? outline_ : nullptr;
}
