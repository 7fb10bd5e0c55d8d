#pragma once
// The outline pane's widget: the outline of one page of a map document, hosted in a scroll area.
// Give it the document's kernel and a page (the document's GetKernel() and one of its projects);
// it makes the page's grid kernel and outline, binds them to the page's topics and shows them.
// Another binding (the page's map controller) can be given instead of the topic binding.

#include <memory>

#include "outline/page/CLMGridControl.h"
#include "outline/page/CLMOutlinePage.h"
#include "view/platform/CWSXViewWin.h"

class CSXKernel;
class ILPProject;

class CLMOutlineWidget : public CWSXViewWin {
  Q_OBJECT

 public:
  CLMOutlineWidget(CSXKernel& documentKernel, ILPProject* page, QWidget* parent = nullptr);
  explicit CLMOutlineWidget(std::unique_ptr<ILMOutlineBinding> binding, QWidget* parent = nullptr);
  ~CLMOutlineWidget() override;

  CLMGridKernel& GetGridKernel() { return *kernel_; }
  CLMGridControl& GetOutline() { return *outline_; }
  ILMOutlineBinding& GetBinding() { return *binding_; }
  // The topic binding when the widget made one, else null.
  CLMOutlineTopicBinding* GetTopicBinding() const { return topicBinding_; }

 private:
  void Build();

  std::unique_ptr<CLMGridKernel> kernel_;
  CLMGridControl* outline_ = nullptr;
  std::unique_ptr<ILMOutlineBinding> binding_;
  CLMOutlineTopicBinding* topicBinding_ = nullptr;
};
