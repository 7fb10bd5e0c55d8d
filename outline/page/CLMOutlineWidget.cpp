#include "outline/page/CLMOutlineWidget.h"

#include "outline/page/LMCursorTable.h"

CLMOutlineWidget::CLMOutlineWidget(CSXKernel& documentKernel, ILPProject* page, QWidget* parent)
    : CWSXViewWin(parent) {
  auto binding = std::make_unique<CLMOutlineTopicBinding>(documentKernel, page);
  topicBinding_ = binding.get();
  binding_ = std::move(binding);
  Build();
}

CLMOutlineWidget::CLMOutlineWidget(std::unique_ptr<ILMOutlineBinding> binding, QWidget* parent)
    : CWSXViewWin(parent), binding_(std::move(binding)) {
  Build();
}

void CLMOutlineWidget::Build() {
  LMInstallOutline();
  LMInstallCursorTable();
  kernel_ = std::make_unique<CLMGridKernel>();
  kernel_->InitializeKernel();
  outline_ = kernel_->GetGridControl();
  if (!outline_) return;
  GetHostView()->AddListener(&outline_->GetView());
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  if (binding_) binding_->Attach(*outline_);
}

CLMOutlineWidget::~CLMOutlineWidget() {
  if (binding_) binding_->Detach();
  if (outline_) GetHostView()->RemoveListener(&outline_->GetView());
  binding_.reset();
  kernel_.reset();
}
