// Graphic export and printing of a 10,000-topic map: the whole page written as one PNG picture
// (fitted into 4,000 by 3,000 pixels), and the map fitted to three pages printed to a PDF file.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrinter>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "document/CLMDocument.h"
#include "document/printing/CLMDocumentPrinting.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/export/CLMPictureExport.h"
#include "mapedit/printing/LMPrintContent.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtImageService.h"

namespace {

namespace fs = std::filesystem;

// A central topic with 100 branches of 99 sub-topics each, laid out on a grid of blocks so that
// the map is as large as such a map is on screen.
struct BigMap {
  // Builds the whole map once, in a fixed order: document and page, the topics inside one kernel
  // change, then the views and their controller, and last the output folder. The views are
  // installed after the change has ended, so no page view exists yet while the 10,000 topics are
  // being added.
  BigMap() {
    doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    page = dynamic_cast<CLPProject*>(doc->AddPage());
    auto* branches =
        GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
    ILMBranchPos* central = branches->GetRootBranchPos(page);
    // Laid out by hand: no overlap resolution while the topics are made.
    branches->SetSuspendOverlaps(true);
    doc->GetKernel()->BeginChange();
    // Starts at 1 because the central topic counts. Each full branch adds 100, so branch 99 starts
    // at 9,901 and the limit cuts it to 98 sub-topics, giving exactly 10,000.
    int made = 1;
    for (int b = 0; made < 10000; ++b) {
      const double bx = 1300.0 * (b % 10);
      // The integer division makes rows of ten blocks: branch 37 lands at 9100, 3000.
      const double by = 1000.0 * (b / 10);
      ILMBranchPos* branch = branches->AddBranchPos(central, bx, by, false, nullptr);
      branch->GetBranch()->GetTask()->SetName(u"Branch");
      ++made;
      for (int t = 0; t < 99 && made < 10000; ++t, ++made) {
        // Eight columns, so the last topic of a full branch (t = 98) sits in column 2, row 12, at
        // bx + 300, by + 540. That keeps a block's positions within its 1,300 by 1,000 cell.
        ILMBranchPos* topic = branches->AddBranchPos(branch, bx + 150.0 * (t % 8),
                                                     by + 60 + 40.0 * (t / 8), false, nullptr);
        topic->GetBranch()->GetTask()->SetName(u"A topic of the map");
      }
    }
    doc->GetKernel()->EndChange();
    doc->GetUndoManager()->ClearHistory();
    branches->SetSuspendOverlaps(false);
    views = CLMViewManager::Install(*doc);
    controller = views->GetController(CLMViewManager::PageIdOf(page));
    // The process id keeps two runs started at the same time from writing into, or removing, each
    // other's folder.
    folder = fs::temp_directory_path() / ("ideora-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  ~BigMap() { fs::remove_all(folder); }

  std::unique_ptr<CLMDocument> doc;
  // Plain pointers that this struct never deletes; only the document is held by an owning pointer.
  CLPProject* page = nullptr;
  CLMViewManager* views = nullptr;
  CLMIdeoraViewController* controller = nullptr;
  fs::path folder;
};

// Built on the first call and shared by both benchmarks. They call it before their timing loops,
// so building the map is not measured.
BigMap& Map() {
  static BigMap map;
  return map;
}

void BM_ExportPng10k(benchmark::State& state) {
  BigMap& m = Map();
  SLMImageExportChoice choice;
  choice.sizeMode = 0;
  choice.width = 4000;
  choice.height = 3000;
  choice.formatIndex = 4;
  // Given without an extension, while the byte counter below reads map.png; the two names have to
  // keep matching.
  choice.path = SXFromUtf8((m.folder / "map").string());
  CLMPictureExport exporter(*m.doc);
  for (auto _ : state) {
    // SkipWithError does not return from the function, so the counters below are still filled in
    // after a failed export.
    if (!exporter.Export(*m.controller, choice)) state.SkipWithError("export failed");
  }
  std::error_code error;
  state.counters["bytes"] = static_cast<double>(fs::file_size(m.folder / "map.png", error));
  const SXRectD b = m.controller->GetDrawManager()->GetContentBounds(false);
  state.counters["mapWidth"] = b.Width();
  state.counters["mapHeight"] = b.Height();
}
BENCHMARK(BM_ExportPng10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrintPdf10k(benchmark::State& state) {
  BigMap& m = Map();
  // The page-fit settings are written once, before timing, and stay in the shared document
  // afterwards.
  m.doc->GetStateUndoManager()->BeginCommand(0);
  m.doc->GetKernel()->BeginChange();
  m.doc->GetProperties()->SetInt(kPropPrintSize, kLMPrintFit);
  m.doc->GetProperties()->SetInt(kPropPrintFit, 3);
  m.doc->GetKernel()->EndChange();
  m.doc->GetStateUndoManager()->EndCommand();
  CLMIdeoraDrawManager* dm = m.controller->GetDrawManager();
  CWSXViewWin win;
  // The draw manager outlives this local window, so it is taken off the listener list again before
  // the function ends.
  win.GetHostView()->AddListener(static_cast<CSXView*>(dm));
  const std::string file = (m.folder / "map.pdf").string();
  for (auto _ : state) {
    if (!LMSetPrintContent(*m.doc, kLMPrintMap)) state.SkipWithError("nothing to print");
    // A new printer for every pass, so its setup is part of the measured time.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    if (!win.GetHostView()->PrintTo(printer)) state.SkipWithError("printing failed");
  }
  win.GetHostView()->RemoveListener(static_cast<CSXView*>(dm));
  state.counters["pages"] = m.doc->GetPrinting().GetEntries().front().lastPage;
  std::error_code error;
  state.counters["bytes"] = static_cast<double>(fs::file_size(file, error));
}
BENCHMARK(BM_PrintPdf10k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform the caller has already set. It has to come before
  // QApplication, which picks its platform when constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  SXRegisterQtImageService();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
