// Web export of a 10,000-topic page: the map view's pages with the whole map as a PNG picture
// and an image map of every topic with a link or a note, and the outline view's page.
// Run with GLIBC_TUNABLES=glibc.malloc.hugetlb=1, the setting the program starts itself with.
// BM_WebExportOpenedMap10k exports the map saved and opened again, as the running program does.
// `bench_webexport --compare` exports the map once and compares its picture, pixel by pixel, with
// the map drawn whole into one bitmap; `bench_webexport --write-map <path>` saves the map, to
// export it from the running program.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "interchange/web/CLMWebExport.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace {

namespace fs = std::filesystem;

// A central topic with 100 branches of 99 sub-topics each, laid out on a grid of blocks as the
// graphic export's benchmark lays it out; every tenth topic has a note, every twentieth a link.
struct BigMap {
  BigMap() {
    doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    page = dynamic_cast<CLPProject*>(doc->AddPage());
    auto* branches =
        GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
    ILMBranchPos* central = branches->GetRootBranchPos(page);
    branches->SetSuspendOverlaps(true);
    CLMSingleHyperLink link;
    link.AddLink({u"https://example.com/topic", kLinkUrl, 0});
    const SXString linkText = link.ToString();
    doc->GetKernel()->BeginChange();
    int made = 1;
    for (int b = 0; made < 10000; ++b) {
      const double bx = 1300.0 * (b % 10);
      const double by = 1000.0 * (b / 10);
      ILMBranchPos* branch = branches->AddBranchPos(central, bx, by, false, nullptr);
      branch->GetBranch()->GetTask()->SetName(u"Branch");
      ++made;
      for (int t = 0; t < 99 && made < 10000; ++t, ++made) {
        ILMBranchPos* topic = branches->AddBranchPos(branch, bx + 150.0 * (t % 8),
                                                     by + 60 + 40.0 * (t / 8), false, nullptr);
        ILPTask* task = topic->GetBranch()->GetTask();
        task->SetName(u"A topic of the map");
        if (made % 10 == 0) task->SetNote(u"A note <with> \"quotes\"\nand a second line");
        if (made % 20 == 0) task->SetHyperlink(linkText, -1);
      }
    }
    doc->GetKernel()->EndChange();
    branches->SetSuspendOverlaps(false);
    CLMViewManager::Install(*doc);
    folder = fs::temp_directory_path() / ("ideora-bench-web-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The pictures the export copies stand in an empty folder: the copy is measured too.
    fs::create_directories(folder / "images");
    for (const char* name : {"IXLogo.gif", "Home.gif", "Next.gif", "Next_grey.gif", "Previous.gif",
                             "Previous_grey.gif"})
      std::ofstream(folder / "images" / name) << "GIF89a";
    LMSetWebExportImagesFolder(folder / "images");
  }
  ~BigMap() { fs::remove_all(folder); }

  std::unique_ptr<CLMDocument> doc;
  CLPProject* page = nullptr;
  fs::path folder;
};

BigMap& Map() {
  static BigMap map;
  return map;
}

void BM_WebExportMap10k(benchmark::State& state) {
  BigMap& m = Map();
  SLMWebMapOptions options;
  const SXString target = SXFromUtf8((m.folder / "Plan.html").string());
  for (auto _ : state) {
    const SLMWebExportResult result = LMExportWebPagesAsMap(*m.doc, options, target);
    if (!result.ok) state.SkipWithError(SXToUtf8(result.error).c_str());
  }
  std::error_code error;
  state.counters["pngBytes"] =
      static_cast<double>(fs::file_size(m.folder / "Plan" / "Main Idea.png", error));
  const SXRectD b = CLMViewManager::Of(*m.doc)
                        ->GetController(CLMViewManager::PageIdOf(m.page))
                        ->GetDrawManager()
                        ->GetContentBounds(false);
  state.counters["mapWidth"] = b.Width();
  state.counters["mapHeight"] = b.Height();
}
BENCHMARK(BM_WebExportMap10k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same map saved and opened again, as the program exports it: its topics are at rest and
// their texts come back from the file.
struct OpenedMap {
  OpenedMap() {
    const fs::path file = Map().folder / "Opened.qvid";
    if (!Map().doc->SaveToFile(SXFromUtf8(file.string()))) return;
    doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    CLMViewManager::Install(*doc);
    if (!doc->OpenFromFile(SXFromUtf8(file.string()))) doc.reset();
  }
  std::unique_ptr<CLMDocument> doc;
};

void BM_WebExportOpenedMap10k(benchmark::State& state) {
  static OpenedMap opened;
  if (!opened.doc) {
    state.SkipWithError("the saved map did not open");
    return;
  }
  SLMWebMapOptions options;
  const SXString target = SXFromUtf8((Map().folder / "Opened.html").string());
  for (auto _ : state) {
    const SLMWebExportResult result = LMExportWebPagesAsMap(*opened.doc, options, target);
    if (!result.ok) state.SkipWithError(SXToUtf8(result.error).c_str());
  }
}
BENCHMARK(BM_WebExportOpenedMap10k)->Unit(benchmark::kMillisecond)->Iterations(3);

// With --compare: the exported picture against the map drawn whole into one bitmap, as the
// export drew it before it drew bands; prints how many pixels differ.
int ComparePicture() {
  BigMap& m = Map();
  SLMWebMapOptions options;
  if (!LMExportWebPagesAsMap(*m.doc, options, SXFromUtf8((m.folder / "Plan.html").string())).ok)
    return 2;
  const QImage exported =
      QImage(QString::fromStdString((m.folder / "Plan" / "Main Idea.png").string()), "png")
          .convertToFormat(QImage::Format_RGB32);
  CLMIdeoraViewController* controller =
      CLMViewManager::Of(*m.doc)->GetController(CLMViewManager::PageIdOf(m.page));
  const SXRectD bounds = controller->GetDrawManager()->GetContentBounds(false);
  TKBMContext bitmap;
  if (exported.isNull() || !bitmap.Create(1, 1)) return 2;
  bitmap.Image() = QImage(exported.size(), QImage::Format_RGB32);
  bitmap.Image().fill(qRgb(255, 255, 255));
  controller->DrawBackgroundToBitmap(bitmap);
  controller->GetDrawManager()->DrawToBitmap(bitmap, SXRectD(20, 20, 20, 20), false, &bounds,
                                             nullptr, nullptr, 0);
  long long differ = 0;
  for (int y = 0; y < exported.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(exported.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(bitmap.Image().constScanLine(y));
    for (int x = 0; x < exported.width(); ++x) differ += a[x] != b[x];
  }
  std::printf("%dx%d picture: %lld pixels differ from the map drawn whole\n", exported.width(),
              exported.height(), differ);
  return differ == 0 ? 0 : 1;
}

void BM_WebExportOutline10k(benchmark::State& state) {
  BigMap& m = Map();
  SLMWebOutlineOptions options;
  options.useNumeration = true;
  const SXString target = SXFromUtf8((m.folder / "Outline.html").string());
  for (auto _ : state) {
    const SLMWebExportResult result = LMExportWebPagesAsOutline(*m.doc, options, target);
    if (!result.ok) state.SkipWithError(SXToUtf8(result.error).c_str());
  }
  std::error_code error;
  state.counters["bytes"] = static_cast<double>(fs::file_size(m.folder / "Outline.html", error));
}
BENCHMARK(BM_WebExportOutline10k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  GraphicsStartup();
  if (argc > 1 && std::string(argv[1]) == "--compare") {
    QImageReader::setAllocationLimit(0);
    return ComparePicture();
  }
  if (argc > 2 && std::string(argv[1]) == "--write-map")
    return Map().doc->SaveToFile(SXFromUtf8(argv[2])) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
