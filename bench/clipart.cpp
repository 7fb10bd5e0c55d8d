// The clipart pane over a category of 1,000 pictures, under the offscreen platform: the time to
// the pane's first paint, the time until every picture is loaded and shown, and the longest
// time the user-interface thread went without running its event loop meanwhile (the worker
// decodes; the thread that paints must not wait for it).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <filesystem>
#include <string>

#include "bench/BenchShell.h"
#include "document/startup/LMStartup.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/LMQtPoster.h"
#include "shell/panes/CLLImageListControl.h"
#include "shell/panes/CLMClipartView.h"
#include "view/platform/CWSXViewWin.h"

namespace {

namespace fs = std::filesystem;

fs::path g_made;

// 1,000 pictures of 64 x 64, each a little different, in one category.
const fs::path& Folder() {
  static const fs::path root = [] {
    const fs::path dir =
        fs::temp_directory_path() / ("ideora-bench-cliparts-" + std::to_string(getpid()));
    fs::create_directories(dir / "Cliparts" / "Many");
    for (int i = 0; i < 1000; ++i) {
      QImage image(64, 64, QImage::Format_ARGB32);
      image.fill(Qt::white);
      QPainter p(&image);
      p.setBrush(QColor::fromHsv(i % 360, 200, 220));
      p.drawEllipse(4 + i % 8, 4, 48, 40 + i % 16);
      p.end();
      char name[32];
      std::snprintf(name, sizeof name, "p%04d.png", i);
      image.save(QString::fromStdString((dir / "Cliparts" / "Many" / name).string()), "PNG");
    }
    g_made = dir;
    return dir;
  }();
  return root;
}

void BM_ClipartCategoryOf1000(benchmark::State& state) {
  const fs::path& root = Folder();
  double firstPaint = 0;
  double allLoaded = 0;
  double longestStall = 0;
  for (auto _ : state) {
    CLMApplication::Folders folders;
    folders.cliparts = SXFromUtf8((root / "Cliparts").string());
    CLMApplication application(LMQtPoster(), folders);
    application.LoadThemes();

    QElapsedTimer clock;
    clock.start();
    CLMClipartView pane(&application, [] { return nullptr; });
    pane.resize(260, 600);
    pane.show();
    // First paint: the pane as it stands right after the load was asked for.
    QImage shot(pane.size(), QImage::Format_ARGB32);
    pane.render(&shot);
    firstPaint += clock.nsecsElapsed() / 1e6;

    // The event loop keeps turning while the worker decodes; the longest gap between turns is
    // how long the user-interface thread was kept from its work.
    qint64 last = clock.nsecsElapsed();
    qint64 stall = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      stall = std::max(stall, now - last);
      last = now;
    });
    tick.start();
    while (pane.List()->GetItemCount() < 1000 && clock.elapsed() < 60000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    tick.stop();
    pane.render(&shot);
    allLoaded += clock.nsecsElapsed() / 1e6;
    longestStall = std::max(longestStall, stall / 1e6);
    if (pane.List()->GetItemCount() != 1000) state.SkipWithError("not every picture loaded");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_paint_ms"] = firstPaint / n;
  state.counters["all_loaded_ms"] = allLoaded / n;
  state.counters["longest_ui_stall_ms"] = longestStall;
}
BENCHMARK(BM_ClipartCategoryOf1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  const int result = RunShellBenchmarks(argc, argv);
  if (!g_made.empty()) fs::remove_all(g_made);
  return result;
}
