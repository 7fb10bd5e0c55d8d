// The program's window: making the main window with a new map and showing it, and opening a map
// of 10,000 and 100,000 topics into a document window, under the offscreen platform.
// `bench_shell --write-map <path> <topics>` writes such a map for bench/startup.sh.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "framework/undo/CSXUndoManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/CWLMDocumentManager.h"
#include "shell/platform/CMainFrame.h"
#include "shell/platform/CQtShellPrompts.h"

namespace {

double PeakRssMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One page: the central topic, 20 main topics and the rest five to a topic below them.
bool WriteMap(const std::string& path, int topics) {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  doc->AddPage();
  CSXKernel& kernel = *doc->GetKernel();
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel.GetObjectManager(), ll_LMBranchManager);
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager);
  std::vector<ILPTask*> parents{
      branches->GetRootBranchPos(pages->GetListItem(0))->GetBranch()->GetTask()};
  kernel.BeginChange();
  for (int i = 1; i < topics; ++i) {
    ILPTask* task = parents[static_cast<size_t>(i < 21 ? 0 : (i - 1) / 5)]->AddSubtask(-1);
    task->SetName(u"Topic " + SXFromUtf8(std::to_string(i)));
    parents.push_back(task);
  }
  kernel.EndChange();
  doc->GetUndoManager()->ClearHistory();
  return doc->SaveToFile(SXFromUtf8(path));
}

const std::string& MapFile(int topics) {
  struct Files : std::map<int, std::string> {
    ~Files() {
      for (const auto& entry : *this) std::filesystem::remove(entry.second);
    }
  };
  static Files files;
  auto it = files.find(topics);
  if (it == files.end()) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ideora-bench-shell-" + std::to_string(getpid()) + "-" +
                               std::to_string(topics) + ".qvid"))
                                 .string();
    WriteMap(path, topics);
    it = files.emplace(topics, path).first;
  }
  return it->second;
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
  // The benchmark's settings go to a folder of its own, never the user's.
  const std::string home =
      (std::filesystem::temp_directory_path() / ("ideora-bench-home-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(home);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qapp(argc, argv);
  LMDocumentStartup();
  CLMShellSettings::SetApplicationName(QStringLiteral("Quorvane Ideora 5 bench"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(home);
  return 0;
}
