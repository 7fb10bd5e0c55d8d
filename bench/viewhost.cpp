// The view host: a full repaint of a 1280 x 800 window through the back buffer with 500 boxes,
// a scroll step with its repaint, and typing into the edit window at zoom 2 over a long text.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstdlib>

#include "bench/BenchQt.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKPen.h"
#include "view/platform/CSXRichEditWnd.h"
#include "view/platform/CWSXViewWin.h"
#include "view/text/CSXRichTextService.h"

namespace {

// Issues the same 501 fills on every call: r sizes only the paper, so a small repaint still walks
// all the boxes.
class BoxesView : public CSXView {
 public:
  void Draw(ITKGraphics* g, const SXRectD& r) override {
    const TK_COLOR paper = TK_COLOR::FromARGB(255, 250, 248, 240, TKColorRGB);
    g->BeginPath();
    SXRectD all = r;
    g->AddRectangle(all);
    g->FillPath(CTKBrush(TKBrushSolid, paper, paper));
    TK_PEN pen;
    pen.InitWith(TK_COLOR::FromARGB(255, 20, 40, 90, TKColorRGB), 1.5, TKPenSolid);
    const TK_COLOR fill = TK_COLOR::FromARGB(255, 180, 200, 238, TKColorRGB);
    // 25 boxes to a row, 20 rows: box 499 is in column 24, row 19, at (1930, 1150), and ends at
    // (1994, 1190), within the host's extent.
    for (int i = 0; i < 500; ++i) {
      g->BeginPath();
      g->AddRectangle((i % 25) * 80 + 10, (i / 25) * 60 + 10, 64, 40);
      g->FillStrokePath(pen, CTKBrush(TKBrushSolid, fill, fill));
    }
  }
};

// Members are destroyed in reverse order, view before win, so the destructor unregisters the
// listener while both still exist.
struct Host {
  Host() {
    win.resize(1280, 800);
    win.GetHostView()->AddListener(&view);
    win.show();
    // Taller than the window by 500, which leaves room for the scroll benchmark's largest offset,
    // 390.
    win.GetHostView()->SetExtent(SXRectD(0, 0, 2100, 1300));
  }
  ~Host() { win.GetHostView()->RemoveListener(&view); }
  CWSXViewWin win;
  BoxesView view;
};

void BM_HostFullRepaint(benchmark::State& state) {
  Host host;
  // grab() renders the widget synchronously, so an iteration holds a whole paint without running
  // the event loop.
  for (auto _ : state) benchmark::DoNotOptimize(host.win.viewport()->grab());
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostFullRepaint)->Unit(benchmark::kMillisecond);

void BM_HostScrollStep(benchmark::State& state) {
  Host host;
  CWSXView* view = host.win.GetHostView();
  int y = 0;
  for (auto _ : state) {
    // Offsets run 10, 20 up to 390, then 0: one step in 40 jumps back 390 instead of moving 10.
    y = (y + 10) % 400;
    view->ScrollTo(0, y);
    benchmark::DoNotOptimize(host.win.viewport()->grab());
  }
}
BENCHMARK(BM_HostScrollStep)->Unit(benchmark::kMillisecond);

void BM_EditWindowTypingAtZoomTwo(benchmark::State& state) {
  Host host;
  host.view.GetZoomRecord()->scaleX = 2.0;
  host.view.GetZoomRecord()->scaleY = 2.0;
  auto service = CreateRichTextService();
  SXString text;
  for (int i = 0; i < 200; ++i) text += u"lorem ipsum ";
  service->SetText(text);
  service->BeginEdit(10, 10, 600, 400, &host.view);
  CSXRichEditWnd* window = service->GetEditWindow();
  // Each key is meant to add to the 2,400 starting characters, so later iterations work on a
  // slightly longer text.
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack.
    QApplication::sendEvent(window, &press);
    benchmark::DoNotOptimize(window->grab());
  }
  // Ends the edit while host.view, which BeginEdit was given, is still alive.
  service->EndEdit();
}
BENCHMARK(BM_EditWindowTypingAtZoomTwo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv, true);
}
