#pragma once
// The outline pane's widget: the outline of one page of a map document, hosted in a scroll area.
// It shows the grid control of the page's grid kernel, whose rows the page's controller keeps in
// step with the topics; the widget owns neither the kernel nor the rows. The kernel may go
// before the widget (a page view dropped from the history): the widget then shows nothing.

#include "framework/core/CSXAlive.h"
#include "outline/page/CLMGridControl.h"
#include "view/platform/CWSXViewWin.h"

class CLMOutlineWidget : public CWSXViewWin {
  Q_OBJECT

 public:
  explicit CLMOutlineWidget(CLMGridKernel& pageKernel, QWidget* parent = nullptr);
  ~CLMOutlineWidget() override;
  CLMOutlineWidget(const CLMOutlineWidget&) = delete;
  CLMOutlineWidget& operator=(const CLMOutlineWidget&) = delete;

  // Null once the page's grid kernel is gone.
  CLMGridControl* GetOutline() const;

 private:
  CLMGridControl* outline_ = nullptr;
  CSXAliveWatch outlineAlive_;
};
