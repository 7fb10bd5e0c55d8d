// Painting a page of 10,000 drawings into a 1920 x 1080 picture, whole and only the area that
// one moved drawing changed, and hit-testing 10,000 points on it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "drawing/drawings/CSXDConnector.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"
#include "view/views/SXViewNotifications.h"

namespace {

constexpr int kDrawings = 10000;

struct Page {
  Page() {
    kernel = std::make_unique<CSXDrawKernel>();
    kernel->InitializeKernel();
    dm = kernel->GetDrawManager();
    host.client = {0, 0, 1920, 1080};
    dm->SetPlatformController(&host);
    CSXDContext* context = kernel->GetContext();
    context->BeginChange();
    // 100 columns of 100 rows, 19.2 x 10.8 apart: the whole page fills the picture.
    for (int i = 0; i < kDrawings; ++i) {
      CSXDDrawing* d = dm->CreateDrawing(&CSXDConnector::classID);
      d->SetOrigin({(i % 100) * 19.2, (i / 100) * 10.8});
      d->SetSize({16.0, 8.0});
      drawings.push_back(d);
    }
    context->EndChange();
    kernel->GetUndoManager()->ClearHistory();
    bitmap.Create(1920, 1080);
  }
  ~Page() { dm->SetPlatformController(nullptr); }
  ideora::test::FakeHost host;
  std::unique_ptr<CSXDrawKernel> kernel;
  CSXDDrawManager* dm = nullptr;
  std::vector<CSXDDrawing*> drawings;
  TKBMContext bitmap;
};

void BM_PaintWholePage(benchmark::State& state) {
  Page page;
  const SXRectD all(0, 0, 1920, 1080);
  for (auto _ : state) {
    CTKGdiPlusDraw g(page.bitmap);
    page.dm->Paint(g, &all);
  }
  state.counters["drawings"] = kDrawings;
}
BENCHMARK(BM_PaintWholePage)->Unit(benchmark::kMillisecond);

// One drawing moves by a few units; only the union of its old and new bounds is repainted.
void BM_PaintAfterOneMove(benchmark::State& state) {
  Page page;
  CSXDDrawing* d = page.drawings[5050];
  double step = 2.0;
  for (auto _ : state) {
    const SXRectD before = d->GetBounds();
    page.kernel->GetContext()->BeginChange();
    d->SetOrigin({d->GetOrigin().x + step, d->GetOrigin().y});
    page.kernel->GetContext()->EndChange();
    step = -step;
    const SXRectD after = d->GetBounds();
    const SXRectD changed(std::min(before.left, after.left), std::min(before.top, after.top),
                          std::max(before.right, after.right),
                          std::max(before.bottom, after.bottom));
    CTKGdiPlusDraw g(page.bitmap);
    g.PushClipRect(changed.left, changed.top, changed.Width(), changed.Height());
    page.dm->Paint(g, &changed);
    g.PopClip();
  }
}
BENCHMARK(BM_PaintAfterOneMove)->Unit(benchmark::kMicrosecond);

void BM_HitTest10000Points(benchmark::State& state) {
  Page page;
  std::vector<SXPointD> points;
  for (int i = 0; i < 10000; ++i)
    points.push_back({(i * 7919) % 1920 * 1.0, (i * 104729) % 1080 * 1.0});
  int64_t hits = 0;
  for (auto _ : state) {
    for (const SXPointD& p : points) hits += page.dm->HitTest(p) != nullptr;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["points"] = 10000;
}
BENCHMARK(BM_HitTest10000Points)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same points as mouse moves through the view: routing, the mouse-over state's hit test and
// the cursor of each move.
void BM_MouseMoves10000Points(benchmark::State& state) {
  Page page;
  std::vector<SXPointD> points;
  for (int i = 0; i < 10000; ++i)
    points.push_back({(i * 7919) % 1920 * 1.0, (i * 104729) % 1080 * 1.0});
  CSXView* view = page.dm;
  for (auto _ : state) {
    for (const SXPointD& p : points) {
      CSXNotificationMouse move(CSXNotificationMouse::kMove, p.x, p.y, 0);
      view->HandleNotification(nullptr, &move);
    }
  }
  state.counters["points"] = 10000;
}
BENCHMARK(BM_MouseMoves10000Points)->Unit(benchmark::kMillisecond)->Iterations(1);

// A live drag of 100 selected drawings: the working copies are made, moved 50 times and freed,
// and the drawings move at the release.
void BM_LiveDragOf100Drawings(benchmark::State& state) {
  Page page;
  for (int i = 0; i < 100; ++i) page.dm->Select(page.drawings[static_cast<size_t>(i)]);
  CSXView* view = page.dm;
  auto mouse = [&](int32_t kind, double x, double y) {
    CSXNotificationMouse n(kind, x, y, 0);
    view->HandleNotification(nullptr, &n);
  };
  double shift = 0.0;
  for (auto _ : state) {
    const double x = 4.0 + shift;
    mouse(CSXNotificationMouse::kMove, x, 4.0);
    mouse(CSXNotificationMouse::kMove, x, 4.0);
    mouse(CSXNotificationMouse::kLButtonDown, x, 4.0);
    for (int step = 1; step <= 50; ++step) mouse(CSXNotificationMouse::kMove, x + step * 0.2, 4.0);
    mouse(CSXNotificationMouse::kLButtonUp, x + 10.0, 4.0);
    shift += 10.0;
  }
  state.counters["drawings"] = 100;
}
BENCHMARK(BM_LiveDragOf100Drawings)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
