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

}  // namespace

BENCHMARK_MAIN();
