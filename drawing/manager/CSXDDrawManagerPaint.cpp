// Painting on screen, on the printer and into bitmaps.
#include <algorithm>
#include <cmath>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDStateManager.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/views/ISXViewService.h"

namespace {

// Page colour used when the view has no service to give the system colour.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The differences are tested rather than the edges, so one check also refuses NaN and infinite
// edges: infinity minus infinity is NaN.
bool HasArea(const SXRectD& r) {
  const double w = r.right - r.left;
  const double h = r.bottom - r.top;
  return std::isfinite(w) && std::isfinite(h) && w != 0.0 && h != 0.0;
}

// Height of one line of the font on the view's current graphics; 0 without graphics.
double LineHeight(ITKGraphics* g, const CTKFont& font) {
  if (!g) return 0.0;
  TK_FONTMETRICS m;
  g->GetFontMetrics(font, m);
  return static_cast<double>(m.ascent) + static_cast<double>(m.descent);
}

}  // namespace

// The result tells whether a clip was set here, which happens only with a background and off the
// printer. It does not tell whether anything was drawn.
bool CSXDDrawManager::Paint(ITKGraphics& g, const SXRectD* rect) {
  SXRectD area = rect ? *rect : GetVisibleArea();
  ToPageRect(GetClientRect(), area, area);
  const bool printing = g.IsPrinting();
  bool clipped = false;
  if (background_) {
    const SXRectD visible = GetVisibleArea();
    background_->DrawBackground(&g, area, visible);
    // The clip stays on through the drawings, the preview and the rubber band, and is popped at
    // the end. On paper PrintPage has set its own clip already.
    if (!printing) {
      g.PushClipRect(visible.left, visible.top, visible.Width(), visible.Height());
      clipped = true;
    }
  } else if (!printing) {
    ISXViewService* service = GetService();
    const uint32_t colour = service ? service->GetSystemColor(0) : kOpaqueWhite;
    g.BeginPath();
    g.AddRectangle(area.left, area.top, area.Width(), area.Height());
    g.NewFigure(true);
    g.FillPath(CTKBrush(TKBrushSolid, TK_COLOR(colour), TK_COLOR(colour)));
  }
  g.SetAntialias(true);
  // On screen only what lies near the area is asked: a large page holds far more drawings
  // than a window shows. A printed page is painted whole.
  if (std::vector<CSXDDrawing*> near; !printing && CollectNear(area, near)) {
    for (CSXDDrawing* d : near) d->Paint(g, &area);
  } else {
    // Reached when printing, where no look-up is tried, and when CollectNear answers false. An
    // empty answer with true does not come here: nothing lies near, so no drawing is painted.
    const SXDRefList<CSXDLayer> layers = Layers();
    for (const auto& layerRef : layers) {
      CSXDLayer* layer = layerRef.Get();
      if (!layer || !layer->IsVisible()) continue;
      for (const auto& ref : SXDRefList<CSXDDrawing>(layer->Children())) {
        if (CSXDDrawing* d = ref.Get()) d->Paint(g, &area);
      }
    }
  }
  if (preview_) preview_->PaintAll(g, area);
  const SXRectD band = GetRubberBand();
  if (GetSelection() && band.Width() != 0.0 && band.Height() != 0.0 && !printing &&
      !IsRenderingToBitmap()) {
    if (ISXViewService* service = GetService()) {
      const SXZoomRecord* zoom = GetZoomRecord();
      // Drawn in view pixels, so the band keeps its one-pixel look at every zoom.
      g.PushTransform();
      // At a scale of 2 the graphics is shrunk by 0.5 and a band edge at 10 is passed as 20, so it
      // still lands on 10 while a line one unit wide covers one view pixel.
      g.Scale(1.0 / zoom->scaleX, 1.0 / zoom->scaleY);
      service->DrawFrame(&g,
                         SXRectD(band.left * zoom->scaleX, band.top * zoom->scaleY,
                                 band.right * zoom->scaleX, band.bottom * zoom->scaleY),
                         nullptr, nullptr);
      g.PopTransform();
    }
  }
  if (clipped) {
    g.PopClip();
    return true;
  }
  return false;
}

// Brings the extent up to date and tells whether its look-ups can stand in for a walk of the
// layers. On false the caller has to walk the lists itself. Numbers are compared, not the drawings
// themselves.
bool CSXDDrawManager::ReadyToLookUp(bool wholePage) {
  GetKeptContentBounds();
  // A flat extent holds only a running union and its look-ups find nothing. The trees are made
  // first, then Update measures their nodes, whose bounds the look-ups read.
  if (extent_.IsFlat()) {
    extentNoted_.clear();
    MakeExtentTrees();
    extent_.Update();
  }
  extentLookedUp_ = true;
  // Every drawing a layer paints must be one the extent counts; a layer that holds more is
  // walked whole.
  size_t inLayers = 0;
  for (const auto& layerRef : Layers()) {
    const CSXDLayer* layer = layerRef.Get();
    if (!layer) continue;
    // CollectAtDetail never asks the layers, so it could not leave out the drawings of a hidden
    // one.
    if (wholePage && !layer->IsVisible()) return false;
    inLayers += layer->Children().size();
  }
  // The whole page needs equal numbers, since nothing filters that answer later. With 10 drawings
  // counted and 9 in layers it is refused, while a look-up near an area goes on: CollectNear drops
  // whatever no visible layer lists.
  if (wholePage)
    return inLayers == extent_.GetCount() && inLayers == static_cast<size_t>(GetCount());
  return inLayers <= extent_.GetCount();
}

// A subtree comes back as one entry when its shorter side is under `cell` and its longer side
// under `span` times `cell`. With 2 and 10, bounds of 1.5 by 15 are one entry, while 1.5 by 25 is
// opened into its drawings. The entries are in no painting order.
bool CSXDDrawManager::CollectAtDetail(double cell, double span, std::vector<SXDPlacedDetail>& out) {
  out.clear();
  if (!ReadyToLookUp(true)) return false;
  extent_.CollectAtDetail(cell, span, out);
  return true;
}

bool CSXDDrawManager::FindNear(const SXRectD& area, std::vector<CSXDDrawing*>& found) {
  found.clear();
  if (!ReadyToLookUp(false)) return false;
  extent_.CollectNear(area, found);
  // What is selected may be dragged about unheard, and the hot drawing shows what it shows under
  // the pointer: they are always asked.
  if (ISXDDrawingSelection* selection = GetSelection()) {
    for (CSXDDrawing* d : selection->GetSelected()) {
      // The extent counts only direct children of the manager, so a selected drawing that lies
      // inside another one is left out.
      if (d && d->GetParent() == this) found.push_back(d);
    }
  }
  if (CSXDDrawing* hot = hotDrawing_.Get(); hot && hot->GetParent() == this) found.push_back(hot);
  // One drawing can be near, selected and hot at once, and must be painted once. The order by
  // address is also what the binary search in CollectNear relies on.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return true;
}

// The extent reads these where they stand now instead of trusting what it measured.
std::vector<CSXDDrawing*> CSXDDrawManager::MayMoveUnheard() {
  // As FindNear asks them: what may be dragged about unheard.
  std::vector<CSXDDrawing*> also;
  if (ISXDDrawingSelection* selection = GetSelection()) {
    for (CSXDDrawing* d : selection->GetSelected()) {
      if (d && d->GetParent() == this) also.push_back(d);
    }
  }
  if (CSXDDrawing* hot = hotDrawing_.Get(); hot && hot->GetParent() == this) also.push_back(hot);
  std::sort(also.begin(), also.end());
  also.erase(std::unique(also.begin(), also.end()), also.end());
  return also;
}

// On false `visit` has not been called, so the caller can start its own walk without meeting a
// drawing twice. A `visit` that answers false ends the walk early, and the result is still true.
bool CSXDDrawManager::WalkInStorageOrder(bool (*walked)(const CSXDDrawing*),
                                         const std::function<bool(const SXRectD&)>& mayHold,
                                         const std::function<bool(CSXDDrawing*)>& visit,
                                         bool byCentres) {
  // The look-up must be ready before Order is asked, as Order refuses a flat extent.
  if (!ReadyToLookUp(false) || !extent_.Order(Children(), walked)) return false;
  return extent_.WalkInOrder(mayHold, visit, MayMoveUnheard(), byCentres);
}

// Finds the earliest drawing in the list, not the nearest one, whose centre lies strictly beyond
// `x`. With centres at 5 (third in the list) and 9 (first), asking right of 4 gives the one at 9.
// True with a null `first` means there is none.
bool CSXDDrawManager::FirstInStorageOrderBeyond(bool (*walked)(const CSXDDrawing*), double x,
                                                bool right, CSXDDrawing*& first) {
  first = nullptr;
  if (!ReadyToLookUp(false) || !extent_.Order(Children(), walked)) return false;
  return extent_.FirstBeyond(x, right, MayMoveUnheard(), first);
}

bool CSXDDrawManager::CollectNear(const SXRectD& area, std::vector<CSXDDrawing*>& out) {
  out.clear();
  std::vector<CSXDDrawing*> found;
  if (!FindNear(area, found)) return false;
  if (found.empty()) return true;
  out.reserve(found.size());
  const SXDRefList<CSXDLayer>& layers = Layers();
  size_t listed = 0;
  for (const auto& layerRef : layers) {
    if (const CSXDLayer* layer = layerRef.Get(); layer && layer->IsVisible())
      listed += layer->Children().size();
  }
  // Painted as the layers order them. A few drawings of long lists are put in that order by
  // their places in the layers: each layer keeps a look-up table of places across edits (made
  // again here after many edits dropped it, which a large page needs about once in a thousand
  // edits). Many are met by one pass over the lists.
  bool indexed = found.size() * kFewOfLayers < listed;
  // One visible layer without an index is enough to give up the look-up by places for all of them.
  for (const auto& layerRef : layers) {
    const CSXDLayer* layer = layerRef.Get();
    if (!indexed || !layer || !layer->IsVisible()) continue;
    const SXDStorageFields* storage = layer->ReadStorageState();
    if (storage) storage->MakeIndex();
    indexed = storage && storage->IsIndexed();
  }
  if (indexed) {
    struct SPlaced {
      size_t layer;
      int32_t at;
      CSXDDrawing* drawing;
    };
    std::vector<SPlaced> placed;
    placed.reserve(found.size());
    size_t layerAt = 0;
    for (const auto& layerRef : layers) {
      const CSXDLayer* layer = layerRef.Get();
      // Counted before the skip, so hidden layers take a number too; only the relative order
      // matters.
      ++layerAt;
      if (!layer || !layer->IsVisible()) continue;
      for (CSXDDrawing* d : found) {
        // A negative place means the drawing is not in this layer. One found only in a hidden
        // layer is never placed and so drops out.
        if (const int32_t at = layer->IndexOf(d); at >= 0) placed.push_back({layerAt, at, d});
      }
    }
    // Layer first, then place within it: (1,40), (2,3), (1,7) become (1,7), (1,40), (2,3).
    std::sort(placed.begin(), placed.end(), [](const SPlaced& a, const SPlaced& b) {
      return a.layer != b.layer ? a.layer < b.layer : a.at < b.at;
    });
    for (const SPlaced& p : placed) out.push_back(p.drawing);
    return true;
  }
  // The lists are met in painting order already, so the result needs no sorting.
  for (const auto& layerRef : layers) {
    CSXDLayer* layer = layerRef.Get();
    if (!layer || !layer->IsVisible()) continue;
    for (const auto& ref : layer->Children()) {
      CSXDDrawing* d = ref.Get();
      if (d && std::binary_search(found.begin(), found.end(), d)) out.push_back(d);
    }
  }
  return true;
}

// Feedback goes on after the page so that it lies over the drawings, that of the current state
// last.
void CSXDDrawManager::Draw(ITKGraphics* graphics, const SXRectD& rect) {
  if (!graphics) return;
  Paint(*graphics, &rect);
  if (feedback_) feedback_->DrawFeedback(graphics);
  if (states_) {
    if (CSXDState* state = states_->GetState()) state->DrawFeedback(graphics);
  }
}

// Sets the areas PrintPage draws into, so it has to run first. On a page 1000 high with margins of
// 50, a header line of 20 and a footer line of 10, the header takes 50 to 70, the footer 940 to
// 950, and the drawings get 70 to 940.
void CSXDDrawManager::OnBeginPrinting() {
  const SXDPageSetup& s = pageSetup_;
  printable_ = SXRectD(s.margins.left, s.margins.top, s.pageWidth - s.margins.right,
                       s.pageHeight - s.margins.bottom);
  // Cleared each time, so a header or footer taken away since the last printing reserves no room.
  headerArea_ = SXRectD();
  footerArea_ = SXRectD();
  ITKGraphics* g = GetGraphics();
  if (!s.header.empty()) {
    headerArea_ = SXRectD(printable_.left, printable_.top, printable_.right,
                          printable_.top + LineHeight(g, s.headerFont));
  }
  if (!s.footer.empty()) {
    footerArea_ = SXRectD(printable_.left, printable_.bottom - LineHeight(g, s.footerFont),
                          printable_.right, printable_.bottom);
  }
  // Trimmed only now, because both areas above are measured from the untrimmed rectangle.
  printable_.top += headerArea_.Height();
  printable_.bottom -= footerArea_.Height();
}

// The page number is not used: each call prints the same content.
void CSXDDrawManager::PrintPage(int32_t, ITKGraphics* graphics) {
  if (!graphics) return;
  const SXDPageSetup& s = pageSetup_;
  if (!s.header.empty()) {
    const CTKBrush brush;
    graphics->DrawTextAt(headerArea_.left, headerArea_.top, s.header.c_str(),
                         static_cast<int>(s.header.size()), s.headerFont, &brush, nullptr);
  }
  if (!s.footer.empty()) {
    const CTKBrush brush;
    graphics->DrawTextAt(footerArea_.left, footerArea_.top, s.footer.c_str(),
                         static_cast<int>(s.footer.size()), s.footerFont, &brush, nullptr);
  }
  graphics->PushClipRect(printable_.left - 1.0, printable_.top - 1.0, printable_.Width() - 2.0,
                         printable_.Height() - 2.0);
  // Moved after the clip is set, since the clip is given in paper coordinates.
  graphics->Translate(printable_.left, printable_.top);
  Paint(*graphics, nullptr);
  graphics->PopClip();
}

// Scales `s` evenly into the room the margins `m` leave in `t` and centres it. A target of 220 by
// 220 from 0,0 with margins of 10 leaves 200 by 200; a source from 20,10 to 120,60 gets k = min(4,
// 2) = 2, ox = -30 and oy = 40, so it covers 10 to 210 across and 60 to 160 down. The transform is
// changed only on success, and the caller restores it.
bool CSXDDrawManager::FitToTarget(ITKGraphics& g, const SXRectD& t, const SXRectD& s,
                                  const SXRectD& m) {
  if (!HasArea(s)) return false;
  const double aw = (t.right - m.right) - (t.left + m.left);
  const double ah = (t.bottom - m.bottom) - (t.top + m.top);
  // Margins that leave no room would give a negative scale, and a mirrored picture.
  if (!(aw > 0.0) || !(ah > 0.0)) return false;
  const double sw = s.right - s.left;
  const double sh = s.bottom - s.top;
  const double k = std::min(ah / sh, aw / sw);
  const double ox = std::abs(aw - k * sw) / 2.0 + m.left - k * s.left;
  const double oy = std::abs(ah - k * sh) / 2.0 + m.top - k * s.top;
  // The offsets are in target units, so they come before the scaling, which would otherwise
  // multiply them by k.
  g.Translate(ox, oy);
  g.Scale(k, k);
  return true;
}

// `out` is added to, not cleared, and receives what passes the area and selection tests even when
// `filter` keeps it from being painted.
void CSXDDrawManager::DrawDrawings(ITKGraphics& g, const SXRectD& area, bool selectedOnly,
                                   std::vector<CSXDDrawing*>* out,
                                   const std::vector<CSXDDrawing*>* filter) {
  g.SetAntialias(true);
  const SXDRefList<CSXDLayer> layers = Layers();
  for (const auto& layerRef : layers) {
    CSXDLayer* layer = layerRef.Get();
    if (!layer || !layer->IsVisible()) continue;
    for (const auto& ref : SXDRefList<CSXDDrawing>(layer->Children())) {
      CSXDDrawing* d = ref.Get();
      if (!d || !d->BoundsIntersect(area) || (selectedOnly && !d->IsSelected())) continue;
      if (out) out->push_back(d);
      // A null filter paints everything that passed; an empty one paints nothing, yet `out` is
      // still filled.
      if (!filter || std::find(filter->begin(), filter->end(), d) != filter->end()) {
        d->Paint(g, &area);
      }
    }
  }
}

bool CSXDDrawManager::RenderInto(ITKGraphics& g, const SXRectD& target, const SXRectD& margins,
                                 bool selectedOnly, const SXRectD* area,
                                 std::vector<CSXDDrawing*>* out,
                                 const std::vector<CSXDDrawing*>* filter) {
  const SXRectD s = area ? *area : GetContentBounds(selectedOnly);
  // An empty page (no drawings, bounds 0,0,0,0) would give an infinite scale: nothing to draw.
  if (!HasArea(s)) return false;
  // The earlier value is put back rather than false, so a rendering started inside another leaves
  // the outer one's flag set.
  const bool wasRendering = IsRenderingToBitmap();
  SetRenderingToBitmap(true);
  g.PushTransform();
  const bool fits = FitToTarget(g, target, s, margins);
  if (fits) DrawDrawings(g, s, selectedOnly, out, filter);
  // Popped whether or not the source fitted, to match the push above.
  g.PopTransform();
  SetRenderingToBitmap(wasRendering);
  return fits;
}

bool CSXDDrawManager::RenderToBitmap(TKBMContext& context, const SXRectD& margins,
                                     bool selectedOnly, const SXRectD* area,
                                     std::vector<CSXDDrawing*>* out,
                                     const std::vector<CSXDDrawing*>* filter) {
  // Checked before a graphics is made on the context.
  if (context.IsEmpty()) return false;
  CTKGdiPlusDraw g(context);
  const SXRectD target(0.0, 0.0, context.GetWidth(), context.GetHeight());
  return RenderInto(g, target, margins, selectedOnly, area, out, filter);
}
