// Painting through the drawing interface: a frame of 10,000 mixed shapes with text into a
// 2000 x 2000 picture, reported as frames per second and time per shape.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <random>
#include <vector>

#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"

namespace {

// Also scales the per-shape counters below, so the figures stay per shape if the count changes.
constexpr int kShapes = 10000;
constexpr int kSide = 2000;

struct Shape {
  // 0 to 5, picking the branch in PaintFrame; 5 is text and falls to the default.
  int kind;
  double x, y, w, h;
  int fillStyle;
  int lineStyle;
  uint32_t color;
};

std::vector<Shape> MakeShapes() {
  std::mt19937 rng(42);
  // Positions stop 120 short of the edge, the largest size, so each unrotated box stays inside the
  // picture.
  std::uniform_real_distribution<double> pos(0, kSide - 120);
  std::uniform_real_distribution<double> size(8, 120);
  std::vector<Shape> shapes;
  shapes.reserve(kShapes);
  // Braces evaluate left to right, so the fixed seed gives each field the same draw in every run.
  // Kinds take turns: 0 to 3 get 1667 shapes, 4 and 5 get 1666.
  for (int i = 0; i < kShapes; ++i)
    shapes.push_back({i % 6, pos(rng), pos(rng), size(rng), size(rng), static_cast<int>(rng() % 43),
                      static_cast<int>(rng() % 17),
                      static_cast<uint32_t>(0xFF000000u | (rng() & 0xFFFFFFu))});
  return shapes;
}

void PaintFrame(ITKGraphics& g, const std::vector<Shape>& shapes, const CTKFont& font) {
  const CTKBrush text(TKBrushSolid, TK_COLOR(0xFF202020u), TK_COLOR());
  for (const Shape& s : shapes) {
    // Brush and pen are made anew for each shape, even where its kind uses neither, so their cost
    // is part of the frame time.
    CTKBrush brush;
    const SXRectD r(s.x, s.y, s.x + s.w, s.y + s.h);
    MakeHatchOrGradientBrush(brush, s.fillStyle, TK_COLOR(s.color), TK_COLOR(0xFFFFFFFFu), &r);
    TK_PEN pen;
    // The XOR inverts red, green and blue but keeps alpha: 0xFF204060 gives 0xFFDFBF9F.
    MakeDashedPen(pen, s.lineStyle, TK_COLOR(s.color ^ 0x00FFFFFFu), 1.5);
    g.BeginPath();
    switch (s.kind) {
      case 0:
        g.AddRectangle(s.x, s.y, s.w, s.h);
        g.FillStrokePath(pen, brush);
        break;
      case 1:
        g.AddEllipse(s.x, s.y, s.w, s.h);
        g.FillStrokePath(pen, brush);
        break;
      case 2:
        g.AddBezier(s.x, s.y + s.h, s.x, s.y, s.x + s.w, s.y, s.x + s.w, s.y + s.h);
        g.StrokePath(pen);
        break;
      case 3:
        g.AddArc(s.x, s.y, s.w, s.h, 0.3, 2.5);
        g.AddLine(s.x + s.w, s.y + s.h, s.x, s.y + s.h);
        g.NewFigure(true);
        g.FillStrokePath(pen, brush);
        break;
      case 4:
        // Without the matching pop, the rotation would carry over to every later shape.
        g.PushTransform();
        g.RotateAt(30, s.x, s.y);
        g.AddRectangle(s.x, s.y, s.w, s.h / 2);
        g.FillPath(brush);
        g.PopTransform();
        break;
      default:
        g.DrawText(s.x, s.y, s.w, s.h, u"Topic text that wraps", -1, font, text, 0);
        break;
    }
  }
}

void BM_PaintMixedShapes(benchmark::State& state) {
  const std::vector<Shape> shapes = MakeShapes();
  const CTKFont font(u"DejaVu Sans", 10, 0, TKUnitPoint);
  TKBMContext target;
  target.Create(kSide, kSide);
  for (auto _ : state) {
    // Wiping the last frame is timed too.
    target.Image().fill(Qt::white);
    CTKGdiPlusDraw g(target);
    g.SetAntialias(true);
    PaintFrame(g, shapes, font);
  }
  // One frame per iteration: 50 iterations in 2 s give 25 fps, and 4 microseconds for shape_time.
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  // Seconds per shape.
  state.counters["shape_time"] = benchmark::Counter(
      kShapes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_PaintMixedShapes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform when constructed; the 0 keeps a
  // value already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Takes Qt's own options out of argv before the benchmark library rejects unknown ones.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
