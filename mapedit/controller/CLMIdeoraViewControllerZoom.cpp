// Zoom, fit and centring of the page's map.
#include <cmath>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"

namespace {

// The whole map's bounds are the kept ones: a zoom by the wheel centres the map at every step,
// and a walk over a large map's drawings would cost more than the step's repaint.
SXRectD RegionBounds(CLMIdeoraDrawManager& dm, bool selectedOnly) {
  return selectedOnly ? dm.GetContentBounds(true) : dm.GetKeptContentBounds();
}

}  // namespace

void CLMIdeoraViewController::SetZoom(double factor) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm) return;
  SXZoomRecord* zoom = dm->GetZoomRecord();
  const SXRectD client = dm->GetClientRect();
  const SXPointD scroll = dm->GetScrollPos();
  const double cx = (client.Width() / 2 + scroll.x) / zoom->scaleX;
  const double cy = (client.Height() / 2 + scroll.y) / zoom->scaleY;
  zoom->ClampScalePair(factor, factor);
  dm->UpdateContentExtent();
  // The centre is kept with the factor asked for, also when the clamp stored another one.
  const SXRectD again = dm->GetClientRect();
  dm->ScrollTo(cx * factor - again.Width() / 2, cy * factor - again.Height() / 2);
  dm->InvalidateDrawingArea(nullptr, false);
}

int32_t CLMIdeoraViewController::ComputeFitZoom(bool selectedOnly) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm) return -1;
  const SXRectD bounds = RegionBounds(*dm, selectedOnly);
  // An empty map or selection has no fit (the ratio would divide by zero).
  if (bounds.Width() <= 0.0 || bounds.Height() <= 0.0) return -1;
  const SXRectD client = dm->GetClientRect();
  const double w = client.Width() * 100.0 / bounds.Width();
  const double h = client.Height() * 100.0 / bounds.Height();
  return static_cast<int32_t>(h < w ? h : w);
}

void CLMIdeoraViewController::ScrollRegionIntoView(bool selectedOnly) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm) return;
  const SXRectD bounds = RegionBounds(*dm, selectedOnly);
  if (bounds.Width() <= 0.0 && bounds.Height() <= 0.0) return;
  dm->ScrollRectIntoView(bounds, true);
}
