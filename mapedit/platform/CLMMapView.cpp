#include "mapedit/platform/CLMMapView.h"

#include <vector>

#include "framework/core/SXPhaseTrace.h"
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
  SXPhaseTrace::Mark("map view bound");
  drawManager_->UpdateContentExtent();
  drawManager_->ScrollRectIntoView(drawManager_->GetKeptContentBounds(), true);
  // The first paint looks up what the view shows by place, and its order in the layers: the
  // look-ups are made now, before the window shows, rather than in the paint that shows it (and
  // the page's picture in the Pages pane, drawn in the next pass, finds them made too). Made
  // after the load has settled, as here, they cost a later edit nothing.
  std::vector<CSXDDrawing*> shown;
  drawManager_->CollectNear(drawManager_->GetVisibleArea(), shown);
  SXPhaseTrace::Mark("map view's look-ups made");
  viewport()->update();
}
