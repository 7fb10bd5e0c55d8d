#include "mapedit/platform/CLMMapView.h"

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"

CLMMapView::CLMMapView(QWidget* parent) : CWSXViewWin(parent) {
  setObjectName(QString::fromLatin1(kClassName));
  setAcceptDrops(true);
}

CLMMapView::~CLMMapView() {
  BindDrawManager(nullptr);
}

CWSXViewWin* CLMMapView::CreateByName(const QString& className, QWidget* parent) {
  return className == QLatin1String(kClassName) ? new CLMMapView(parent) : nullptr;
}

void CLMMapView::BindDrawManager(CLMIdeoraDrawManager* drawManager) {
  if (drawManager == drawManager_) return;
  CWSXView* host = GetHostView();
  if (drawManager_ && host) host->RemoveListener(static_cast<CSXView*>(drawManager_));
  drawManager_ = drawManager;
  if (!drawManager_ || !host) return;
  host->AddListener(static_cast<CSXView*>(drawManager_));
  OnInitialUpdate();
}

void CLMMapView::OnInitialUpdate() {
  if (!drawManager_) return;
  drawManager_->UpdateContentExtent();
  drawManager_->ScrollRectIntoView(drawManager_->GetKeptContentBounds(), true);
  viewport()->update();
}
