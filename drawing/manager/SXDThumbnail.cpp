#include "drawing/manager/SXDThumbnail.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/layers/CSXDLayer.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/manager/CSXDPlacedExtent.h"
#include "drawing/styles/CSXDStyle.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"

namespace {

// Per pixel, the colours of the drawings covering it weighted by how much of it each covers
// (red, green, blue premultiplied, then the coverage).
class CCoverage {
 public:
  CCoverage(int width, int height, std::vector<float>& sums)
      : width_(width), height_(height), sums_(sums) {
    sums_.assign(static_cast<size_t>(width) * height * 4, 0.0f);
  }

  // The rectangle in pixels, grown about its centre to one pixel where it is narrower.
  void Add(double left, double top, double right, double bottom, const TK_COLOR& colour) {
    Widen(left, right);
    Widen(top, bottom);
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, static_cast<double>(width_));
    bottom = std::min(bottom, static_cast<double>(height_));
    if (!(left < right && top < bottom)) return;  // outside, or not a number
    const float alpha = colour.kind == TKColorARGB ? colour.Alpha() / 255.0f : 1.0f;
    if (alpha <= 0.0f) return;
    const float red = colour.Red() / 255.0f * alpha;
    const float green = colour.Green() / 255.0f * alpha;
    const float blue = colour.Blue() / 255.0f * alpha;
    for (int y = static_cast<int>(top); y < bottom; ++y) {
      const double rows = std::min(bottom, y + 1.0) - std::max(top, static_cast<double>(y));
      for (int x = static_cast<int>(left); x < right; ++x) {
        const auto cover = static_cast<float>(
            (std::min(right, x + 1.0) - std::max(left, static_cast<double>(x))) * rows);
        float* sum = &sums_[(static_cast<size_t>(y) * width_ + x) * 4];
        sum[0] += cover * red;
        sum[1] += cover * green;
        sum[2] += cover * blue;
        sum[3] += cover * alpha;
      }
    }
    any_ = true;
  }

  bool IsEmpty() const { return !any_; }

  // A pixel covered whole, or by several drawings that add up to it, is opaque, in the mean of
  // their colours.
  void ToImage(QImage& image) const {
    if (image.width() != width_ || image.height() != height_ ||
        image.format() != QImage::Format_ARGB32)
      image = QImage(width_, height_, QImage::Format_ARGB32);
    for (int y = 0; y < height_; ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < width_; ++x) {
        const float* sum = &sums_[(static_cast<size_t>(y) * width_ + x) * 4];
        if (sum[3] <= 0.0f) {
          row[x] = 0;
          continue;
        }
        const auto channel = [&](float v) {
          return static_cast<int>(std::clamp(v / sum[3], 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        const int alpha = static_cast<int>(std::min(sum[3], 1.0f) * 255.0f + 0.5f);
        row[x] = qRgba(channel(sum[0]), channel(sum[1]), channel(sum[2]), alpha);
      }
    }
  }

 private:
  static void Widen(double& low, double& high) {
    if (high - low >= 1.0) return;
    const double middle = (low + high) / 2.0;
    low = middle - 0.5;
    high = middle + 0.5;
  }

  int width_;
  int height_;
  std::vector<float>& sums_;
  bool any_ = false;
};

struct SPlaced {
  CSXDDrawing* drawing;
  SXRectD at;
  bool paint;
  bool whole;
};

// The blocks one render needs, kept on the thread for the next: a page is rendered again after
// each edit, and blocks this size come back fresh from the system, each of their pages faulted
// in and zeroed at its first touch, which cost more than the render. A render started inside
// another (none is known) takes blocks of its own.
struct SScratch {
  std::vector<float> sums;
  std::vector<SPlaced> placed;
  std::vector<SXDPlacedDetail> details;
  TKBMContext picture;  // the coverage, each of its pixels written anew
  bool busy = false;
};

class CScratchUse {
 public:
  CScratchUse() : kept_(Kept()), scratch_(kept_.busy ? own_ : kept_) {
    if (&scratch_ == &kept_) kept_.busy = true;
  }
  ~CScratchUse() {
    if (&scratch_ == &kept_) kept_.busy = false;
  }
  CScratchUse(const CScratchUse&) = delete;
  CScratchUse& operator=(const CScratchUse&) = delete;
  SScratch* operator->() { return &scratch_; }

 private:
  static SScratch& Kept() {
    thread_local SScratch kept;
    return kept;
  }
  SScratch own_;
  SScratch& kept_;
  SScratch& scratch_;
};

// A subtree of placement below a pixel one way and shorter than this many pixels the other is
// summed as one rectangle: at this scale its branch lines join its drawings into one stroke.
constexpr double kThumbnailWholeSpan = 8.0;

bool HasArea(const SXRectD& r) {
  const double w = r.right - r.left;
  const double h = r.bottom - r.top;
  return std::isfinite(w) && std::isfinite(h) && w > 0.0 && h > 0.0;
}

}  // namespace

bool SXDLineColourOf(CSXDDrawing& drawing, TK_COLOR& colour) {
  CSXDStyle* style = drawing.GetStyle(false);
  if (!style) return false;
  colour = style->ReadColor(SXDLineColor);
  return true;
}

bool SXDRenderThumbnail(CSXDDrawManager& manager, ITKGraphics& g, const SXRectD& target,
                        const SXRectD& margins, double detail, const SXDThumbnailColour& colourOf,
                        SXDThumbnailCounts* counts) {
  const SXRectD s = manager.GetKeptContentBounds();
  const int width = static_cast<int>(target.Width());
  const int height = static_cast<int>(target.Height());
  if (!HasArea(s) || width <= 0 || height <= 0) return false;
  // The fit of CSXDDrawManager::FitToTarget, in pixels of the target.
  const double aw = width - margins.right - margins.left;
  const double ah = height - margins.bottom - margins.top;
  const double k = std::min(ah / s.Height(), aw / s.Width());
  const double ox = std::abs(aw - k * s.Width()) / 2.0 + margins.left - k * s.left;
  const double oy = std::abs(ah - k * s.Height()) / 2.0 + margins.top - k * s.top;
  if (!std::isfinite(k) || k <= 0.0) return false;

  // The drawings, with their bounds in pixels: looked up by place where the page allows it, a
  // subtree of placement below a pixel handed whole; else every drawing in paint order.
  const auto toPixels = [&](const SXRectD& b) {
    return SXRectD(ox + k * b.left, oy + k * b.top, ox + k * b.right, oy + k * b.bottom);
  };
  CScratchUse scratch;
  std::vector<SPlaced>& placed = scratch->placed;
  placed.clear();
  size_t big = 0;
  bool byPlace = false;
  if (std::vector<SXDPlacedDetail>& details = scratch->details;
      manager.CollectAtDetail(1.0 / k, kThumbnailWholeSpan, details)) {
    byPlace = true;
    placed.reserve(details.size());
    for (const SXDPlacedDetail& found : details) {
      CSXDDrawing* d = found.drawing;
      if (found.whole) {
        placed.push_back({d, toPixels(found.rect), false, true});
        continue;
      }
      if (!d->IsVisible()) continue;
      const SXRectD at = toPixels(d->GetBounds());
      const bool paint = at.Width() >= detail && at.Height() >= detail;
      big += paint ? 1 : 0;
      placed.push_back({d, at, paint, false});
    }
  } else {
    for (const auto& layerRef : manager.Layers()) {
      CSXDLayer* layer = layerRef.Get();
      if (!layer || !layer->IsVisible()) continue;
      for (const auto& ref : layer->Children()) {
        CSXDDrawing* d = ref.Get();
        if (!d || !d->IsVisible()) continue;
        const SXRectD at = toPixels(d->GetBounds());
        const bool paint = at.Width() >= detail && at.Height() >= detail;
        big += paint ? 1 : 0;
        placed.push_back({d, at, paint, false});
      }
    }
  }
  // The picture holds so many drawings of the detail's size side by side, a quarter of it
  // covered: past that, drawings piled on each other (a page whose topics all lie on one spot)
  // would be painted unseen. The biggest are painted, the others summed.
  const auto budget =
      static_cast<size_t>(static_cast<double>(width) * height / (detail * detail) / 4.0);
  if (big > budget) {
    std::vector<double> areas;
    areas.reserve(big);
    for (const SPlaced& p : placed) {
      if (p.paint) areas.push_back(p.at.Width() * p.at.Height());
    }
    auto nth = areas.begin() + static_cast<std::ptrdiff_t>(areas.size() - budget);
    std::nth_element(areas.begin(), nth, areas.end());
    const double least = budget == 0 ? std::numeric_limits<double>::infinity() : *nth;
    // Those bigger than the least kept all fit; those as big as it fill what is left.
    size_t left = budget;
    for (const SPlaced& p : placed) {
      if (p.paint && p.at.Width() * p.at.Height() > least) --left;
    }
    for (SPlaced& p : placed) {
      if (!p.paint) continue;
      const double area = p.at.Width() * p.at.Height();
      p.paint = area > least || (area == least && left > 0);
      if (p.paint && area == least) --left;
    }
  }

  CCoverage coverage(width, height, scratch->sums);
  std::vector<CSXDDrawing*> painted;
  SXDThumbnailCounts seen;
  TK_COLOR colour;
  for (const SPlaced& p : placed) {
    if (p.paint) {
      painted.push_back(p.drawing);
      ++seen.painted;
    } else if (colourOf && colourOf(*p.drawing, colour)) {
      coverage.Add(p.at.left, p.at.top, p.at.right, p.at.bottom, colour);
      ++(p.whole ? seen.subtrees : seen.summed);
    }
  }
  if (byPlace && painted.size() > 1) {
    // Painted as the layers order them: one pass over the lists, asking nothing of a drawing.
    std::vector<CSXDDrawing*> chosen = std::move(painted);
    std::sort(chosen.begin(), chosen.end());
    painted.clear();
    painted.reserve(chosen.size());
    for (const auto& layerRef : manager.Layers()) {
      const CSXDLayer* layer = layerRef.Get();
      if (!layer) continue;
      for (const auto& ref : layer->Children()) {
        CSXDDrawing* d = ref.Get();
        if (d && std::binary_search(chosen.begin(), chosen.end(), d)) painted.push_back(d);
      }
    }
  }
  if (!coverage.IsEmpty()) {
    TKBMContext& picture = scratch->picture;
    coverage.ToImage(picture.Image());
    g.DrawImage(target.left, target.top, width, height, &picture, nullptr);
  }
  if (!painted.empty()) {
    const bool wasRendering = manager.IsRenderingToBitmap();
    manager.SetRenderingToBitmap(true);
    g.PushTransform();
    g.Translate(target.left + ox, target.top + oy);
    g.Scale(k, k);
    g.SetAntialias(true);
    for (CSXDDrawing* d : painted) d->Paint(g, &s);
    g.PopTransform();
    manager.SetRenderingToBitmap(wasRendering);
  }
  if (counts) *counts = seen;
  return true;
}
