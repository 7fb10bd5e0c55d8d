// The program's window: making the main window with a new map and showing it, and opening a map
// of 10,000 and 100,000 topics into a document window, under the offscreen platform.
// `bench_shell --write-map <path> <topics>` writes such a map for bench/startup.sh.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchMaps.h"
#include "bench/BenchShell.h"
#include "document/startup/LMStartup.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/CWLMDocumentManager.h"
#include "shell/platform/CMainFrame.h"
#include "shell/platform/CQtShellPrompts.h"

namespace {

// One page: the central topic, 20 main topics and the rest five to a topic below them.
bool WriteMap(const std::string& path, int topics) {
  return BuildBenchMap(topics)->SaveToFile(SXFromUtf8(path));
}

const std::string& MapFile(int topics) {
  return SavedBenchMap("ideora-bench-shell", topics);
}

// Messages would wait for a click; a benchmark only counts them.
class CountingPrompts : public CQtShellPrompts {
 public:
  int shown = 0;
  void ShowError(const QString&) override { ++shown; }
  void ShowInfo(const QString&) override { ++shown; }
};

void BM_ShowMainWindowWithNewMap(benchmark::State& state) {
  CountingPrompts prompts;
  for (auto _ : state) {
    CWLMDocumentManager manager(&prompts);
    CQVIdeoraApp app(&manager, &prompts, LMShellPreferences{});
    CMainFrame frame(&manager, &app);
    app.NewDocument();
    frame.show();
    QApplication::processEvents();
    manager.CloseAll();
  }
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_ShowMainWindowWithNewMap)->Unit(benchmark::kMillisecond);

void BM_OpenMapInWindow(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  const QString path = QString::fromStdString(MapFile(topics));
  CountingPrompts prompts;
  CWLMDocumentManager manager(&prompts);
  CQVIdeoraApp app(&manager, &prompts, LMShellPreferences{});
  CMainFrame frame(&manager, &app);
  frame.show();
  for (auto _ : state) {
    if (manager.OpenDocumentFile(path) == nullptr) state.SkipWithError("open failed");
    QApplication::processEvents();
    state.PauseTiming();
    manager.CloseAll();
    state.ResumeTiming();
  }
  state.counters["file_MB"] =
      static_cast<double>(std::filesystem::file_size(path.toStdString())) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_OpenMapInWindow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-map") == 0) {
    LMDocumentStartup();
    return WriteMap(argv[2], std::atoi(argv[3])) ? 0 : 1;
  }
  return RunShellBenchmarks(argc, argv);
}
