// What the program's window itself costs on a large map, under the offscreen platform: the time
// from opening a map until its canvas is first painted (the window shows nothing before), the
// page thumbnail the Pages pane shows, and the window's side of a batch that moved many drawings.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchMaps.h"
#include "bench/BenchShell.h"
#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/CWLMDocumentManager.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CMainFrame.h"
#include "shell/platform/CQtShellPrompts.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CWSXView.h"
#include "view/platform/CWSXViewWin.h"

namespace {

const std::string& MapFile(int topics) {
  return SavedBenchMap("ideora-bench-window", topics, true);
}

// A generated map whose topics were laid out by Map > Arrange (radial), as a user's map is: the
// generated maps leave every topic but the central one at the page's origin.
std::unique_ptr<CLMDocument> ArrangedMap(int topics, CLMIdeoraViewController** controllerOut) {
  auto doc = BuildBenchMap(topics, true);
  auto* pages =
      GetManagerAs<CLPProjectManager>(*doc->GetKernel()->GetObjectManager(), ll_LPProjectManager);
  CLMViewManager* views = CLMViewManager::Of(*doc);
  CLMIdeoraViewController* controller =
      views ? views->GetController(CLMViewManager::PageIdOf(pages->GetListItem(0))) : nullptr;
  if (controller == nullptr) return nullptr;
  constexpr int32_t kArrangeRadial = 32875;
  controller->ArrangeMap(kArrangeRadial);
  doc->GetUndoManager()->ClearHistory();
  if (controllerOut) *controllerOut = controller;
  return doc;
}

class CountingPrompts : public CQtShellPrompts {
 public:
  int shown = 0;
  void ShowError(const QString&) override { ++shown; }
  void ShowInfo(const QString&) override { ++shown; }
};

// Counts the paints a widget has finished: the filter sees a paint before the widget does, so
// it counts the one before when the next event arrives, and the caller waits for the count.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintCounter() override {
    if (widget_) widget_->removeEventFilter(this);
  }
  int started = 0;

  // Runs the event loop until a paint that began after `before` was handled; false after 60 s.
  bool WaitForPaint(int before) {
    QElapsedTimer limit;
    limit.start();
    while (started <= before) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
      if (limit.elapsed() > 60000) return false;
    }
    // The paint itself runs inside the processEvents that saw it start.
    QApplication::processEvents();
    return true;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++started;
    return false;
  }

 private:
  QPointer<QWidget> widget_;
};

// From the call that opens the map until its canvas has been painted once: the main window,
// Pages pane included, is blank or black until then.
void BM_OpenUntilMapPainted(benchmark::State& state) {
  const QString path = QString::fromStdString(MapFile(static_cast<int>(state.range(0))));
  CountingPrompts prompts;
  CWLMDocumentManager manager(&prompts);
  CQVIdeoraApp app(&manager, &prompts, LMShellPreferences{});
  CMainFrame frame(&manager, &app);
  frame.resize(1280, 900);
  frame.show();
  QApplication::processEvents();
  for (auto _ : state) {
    if (manager.OpenDocumentFile(path) == nullptr) {
      state.SkipWithError("open failed");
      break;
    }
    CChildFrame* child = frame.ActiveChild();
    if (child == nullptr || child->GetMapView() == nullptr) {
      state.SkipWithError("no map window");
      break;
    }
    PaintCounter painted(child->GetMapView()->viewport());
    if (!painted.WaitForPaint(0)) state.SkipWithError("the map was never painted");
    state.PauseTiming();
    manager.CloseAll();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_OpenUntilMapPainted)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The page thumbnail alone, rendered afresh, of a generated map (topics at the origin) and of
// the same map arranged.
void BM_PageThumbnail(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  CLMIdeoraViewController* controller = nullptr;
  std::unique_ptr<CLMDocument> doc;
  if (state.range(1) != 0) {
    doc = ArrangedMap(topics, &controller);
  } else {
    doc = BuildBenchMap(topics, true);
    auto* pages =
        GetManagerAs<CLPProjectManager>(*doc->GetKernel()->GetObjectManager(), ll_LPProjectManager);
    CLMViewManager* views = CLMViewManager::Of(*doc);
    controller =
        views ? views->GetController(CLMViewManager::PageIdOf(pages->GetListItem(0))) : nullptr;
  }
  if (controller == nullptr) {
    state.SkipWithError("no page view");
    return;
  }
  for (auto _ : state) {
    controller->UpdatePagePreview();
    benchmark::DoNotOptimize(controller->GetPagePreview());
  }
}
BENCHMARK(BM_PageThumbnail)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"topics", "arranged"})
    ->Unit(benchmark::kMillisecond);

// The window's side of a batch that moved many drawings: one rectangle per drawing asked to be
// repainted, then the repaint, on a bare view host of 1280 x 800.
void BM_InvalidateManyRects(benchmark::State& state) {
  CWSXViewWin window;
  window.resize(1280, 800);
  window.show();
  QApplication::processEvents();
  CWSXView* host = window.GetHostView();
  PaintCounter painted(window.viewport());
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const int before = painted.started;
    for (int i = 0; i < count; ++i) {
      const double x = (i * 37) % 1240;
      const double y = (i * 53) % 780;
      host->InvalidateViewRect(SXRectD(x, y, x + 30, y + 12));
    }
    if (!painted.WaitForPaint(before)) state.SkipWithError("no repaint");
  }
}
BENCHMARK(BM_InvalidateManyRects)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// `bench_windowcosts --thumbnail <topics> <png>` writes the page thumbnail of an arranged map of
// that size, `--write-map <path> <topics>` the map.
int main(int argc, char** argv) {
  if (argc == 4 &&
      (std::strcmp(argv[1], "--thumbnail") == 0 || std::strcmp(argv[1], "--write-map") == 0)) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    LMDocumentStartup();
    const bool thumbnail = std::strcmp(argv[1], "--thumbnail") == 0;
    CLMIdeoraViewController* controller = nullptr;
    auto doc = ArrangedMap(std::atoi(argv[thumbnail ? 2 : 3]), &controller);
    if (!doc) return 1;
    if (!thumbnail) return doc->SaveToFile(SXFromUtf8(argv[2])) ? 0 : 1;
    const TKBMContext* preview = controller->GetPagePreview();
    return preview && preview->Image().save(QString::fromUtf8(argv[3]), "PNG") ? 0 : 1;
  }
  return RunShellBenchmarks(argc, argv);
}
