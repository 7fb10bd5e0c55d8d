// Shape drawings: hit-testing and rubber-banding a freehand drawing of 500 curves, and storing
// and loading a page of 1,000 shape drawings of every kind; time per operation and bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {

std::unique_ptr<CSXDrawKernel> NewKernel() {
  auto kernel = std::make_unique<CSXDrawKernel>();
  kernel->InitializeKernel();
  // Drops whatever initializing recorded, so each benchmark starts from an empty undo history.
  kernel->GetUndoManager()->ClearHistory();
  return kernel;
}

// Both callers run this between BeginChange and EndChange. They never delete the drawing, and use
// the pointer only while the kernel is alive.
CSXDShapeDrawing* NewShape(CSXDrawKernel& kernel, double x, double y, double w, double h) {
  auto* d =
      SXDCast<CSXDShapeDrawing>(kernel.GetDrawManager()->CreateDrawing(&CSXDShapeDrawing::classID));
  d->SetOrigin({x, y});
  d->SetSize({w, h});
  return d;
}

// A wavy stroke of `curves` cubic segments across a 1000 x 200 box.
CSXDShapeDrawing* Freehand(CSXDrawKernel& kernel, int curves) {
  kernel.GetContext()->BeginChange();
  CSXDShapeDrawing* d = NewShape(kernel, 0, 0, 1000, 200);
  for (int i = 0; i < curves; ++i) {
    // Coordinates are fractions of the box: with 500 curves each one is 0.002 wide, or 2 of the
    // 1000 units. The middle height y runs from 0.1 to 0.9, and the control points 0.2 above and
    // below bend a curve by less than 0.06, so the stroke stays inside the box.
    const double x0 = static_cast<double>(i) / curves;
    const double x1 = static_cast<double>(i + 1) / curves;
    const double y = 0.5 + 0.4 * std::sin(i * 0.3);
    d->AddBezier({x0, y}, {x0 + (x1 - x0) / 3, y - 0.2}, {x0 + 2 * (x1 - x0) / 3, y + 0.2},
                 {x1, y});
  }
  kernel.GetContext()->EndChange();
  return d;
}

void BM_HitTestFreehand(benchmark::State& state) {
  auto kernel = NewKernel();
  CSXDShapeDrawing* d = Freehand(*kernel, static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    // A fixed sequence of points spread over the box, the same in every run: i = 30 gives (110,
    // 130). It repeats after 1000 points.
    const SXPointD p((i * 37) % 1000, (i * 11) % 200);
    benchmark::DoNotOptimize(d->HitTest(p));
    ++i;
  }
}
BENCHMARK(BM_HitTestFreehand)->Arg(500);

void BM_RubberBandFreehand(benchmark::State& state) {
  auto kernel = NewKernel();
  CSXDShapeDrawing* d = Freehand(*kernel, static_cast<int>(state.range(0)));
  SXDZoneList out;
  int i = 0;
  for (auto _ : state) {
    // Modulo 990 keeps the right edge, x + 10, inside the 1000-wide box. The band spans about five
    // curves across but only 0 to 5 in height, while the curves keep to about 8 to 192, so this
    // times bands that pass beside the stroke.
    const double x = (i * 37) % 990;
    out.clear();
    d->CollectInRect(out, SXRectD(x, 0, x + 10, 5));
    benchmark::DoNotOptimize(out.data());
    ++i;
  }
}
BENCHMARK(BM_RubberBandFreehand)->Arg(500);

std::vector<uint8_t> Store(CSXDrawKernel& kernel) {
  return SXStoreToBytes([&](CSXArch& ar) { kernel.GetObjectManager()->Serialize(ar); }, 1 << 20);
}

std::unique_ptr<CSXDrawKernel> ShapePage(int count) {
  auto kernel = NewKernel();
  kernel->GetContext()->BeginChange();
  for (int i = 0; i < count; ++i) {
    // Forty drawings to a row, 60 apart, which leaves gaps of 10 between the 50-wide boxes; i = 41
    // lands at (60, 60). The row number relies on integer division.
    CSXDShapeDrawing* d = NewShape(*kernel, (i % 40) * 60.0, (i / 40) * 60.0, 50, 50);
    d->AddLine(0, 0, 1, 0.5);
    d->AddBezier({1, 0.5}, {0.8, 1}, {0.2, 1}, {0, 0.5});
    d->AddRectangle(0.1, 0.1, 0.3, 0.3);
    d->AddEllipse(0.5, 0.5, 0.4, 0.4);
    d->AddArc(0, 0, 1, 1, 0.5, 2.0);
  }
  kernel->GetContext()->EndChange();
  return kernel;
}

void BM_StoreShapePage(benchmark::State& state) {
  auto kernel = ShapePage(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) bytes = Store(*kernel).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StoreShapePage)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadShapePage(benchmark::State& state) {
  // The page's kernel is gone once this line ends; only the bytes remain, and they must outlive
  // every archive reading them.
  std::vector<uint8_t> bytes = Store(*ShapePage(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    // A new kernel each time, so no pass loads over the shapes of the one before. Making and
    // destroying it counts in the measured time.
    auto kernel = NewKernel();
    CSXArch ar(bytes.data(), bytes.size(), true);
    benchmark::DoNotOptimize(kernel->GetObjectManager()->Serialize(ar));
  }
}
BENCHMARK(BM_LoadShapePage)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
