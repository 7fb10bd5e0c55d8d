// The outline exchange formats at 100,000 topics: a text outline and an OPML file read into a
// new page of a map document, alone and as the opening step of a document with page views, as
// the program opens them, and the first page written as a text outline, an RTF outline and an OPML
// file. Targets: imports under 1 s, exports under 0.5 s.
//   bench_outlineformats --open <file.txt|file.opml> [--numbered] [--stepwise] [--model]
//                        [--save <file>]
//       imports one file into a document with page views, as the program opens it (the import
//       as the document's opening step; --stepwise: as its own undo steps; --model: into the
//       map model alone, without page views), and prints its CPU time and the heap it leaves;
//       --save writes the imported map as a native file

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchMaps.h"
#include "bench/BenchOpen.h"
#include "bench/BenchQt.h"
#include "document/CLMDocument.h"
#include "document/import/LMImportEntryPoints.h"
#include "document/startup/LMStartup.h"
#include "framework/kernel/CSXKernel.h"
#include "interchange/opml/CLMOpmlConverter.h"
#include "interchange/opml/COPMLTags.h"
#include "interchange/opml/COPMLXmlSerializer.h"
#include "interchange/textoutline/CLMTextOutline.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/task/CLPTask.h"

namespace {

// IDEORA_BENCH_TOPICS overrides the size, to see how a cost grows.
int Topics() {
  const char* n = std::getenv("IDEORA_BENCH_TOPICS");
  return n ? std::max(1000, std::atoi(n)) : 100000;
}

// 100 main topics of sub-topics of 99 leaves each, with a note on every tenth.
std::unique_ptr<CLMDocument> BigMap() {
  LMDocumentStartup();
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  ILPProject* page = doc->AddPage();
  auto* branches =
      GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
  ILMBranchPos* central = branches->GetRootBranchPos(page);
  branches->SetSuspendOverlaps(true);
  doc->GetKernel()->BeginChange();
  const int kTopics = Topics();
  const int subs = kTopics / 1000;
  int n = 0;
  auto add = [&](ILMBranchPos* parent) {
    ILMBranchPos* pos = branches->AddBranchPos(parent, 0, 0, false, nullptr);
    ILPTask* task = pos->GetBranch()->GetTask();
    task->SetName(u"Topic number " + SXFromUtf8(std::to_string(n)));
    if (n % 10 == 0) task->SetNote(u"A note of the topic");
    ++n;
    return pos;
  };
  for (int m = 0; m < 100; ++m) {
    ILMBranchPos* main = add(central);
    for (int s = 0; s < subs; ++s) {
      ILMBranchPos* sub = add(main);
      for (int l = 0; l < 99 && n < kTopics; ++l) add(sub);
    }
  }
  doc->GetKernel()->EndChange();
  branches->SetSuspendOverlaps(false);
  return doc;
}

CLMDocument& Map() {
  static std::unique_ptr<CLMDocument> doc = BigMap();
  return *doc;
}

std::string TempPath(const char* ext) {
  return "/tmp/ideora-bench-outline-" + std::to_string(getpid()) + ext;
}

void BM_ExportTextOutline100k(benchmark::State& state) {
  CLMDocument& doc = Map();
  const SXString path = SXFromUtf8(TempPath(".txt"));
  for (auto _ : state) {
    CLMTextOutline writer(&doc);
    if (!writer.Export(path)) state.SkipWithError("export failed");
  }
  std::remove(TempPath(".txt").c_str());
}
BENCHMARK(BM_ExportTextOutline100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportRtfOutline100k(benchmark::State& state) {
  CLMDocument& doc = Map();
  const SXString path = SXFromUtf8(TempPath(".rtf"));
  for (auto _ : state) {
    CLMTextOutline writer(&doc);
    writer.SetRtfMode(true);
    if (!writer.Export(path)) state.SkipWithError("export failed");
  }
  std::remove(TempPath(".rtf").c_str());
}
BENCHMARK(BM_ExportRtfOutline100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportOpml100k(benchmark::State& state) {
  CLMDocument& doc = Map();
  const SXString path = SXFromUtf8(TempPath(".opml"));
  for (auto _ : state) {
    OPMLDocumentRecord root;
    SXString error;
    if (!CLMOpmlConverter(&doc, &root).ExportFromDocument() || !ExportOPMLFile(path, root, error))
      state.SkipWithError("export failed");
  }
  std::remove(TempPath(".opml").c_str());
}
BENCHMARK(BM_ExportOpml100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// A new document for an import, with page views as the program has them (views true) or the
// map model alone.
std::unique_ptr<CLMDocument> ImportTarget(bool views) {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  if (views) CLMViewManager::Install(*doc);
  return doc;
}

// Each import reports the heap the imported page leaves in use. With page views the import is
// the new document's opening step, as File > Open makes it.
void ImportTextOutline(benchmark::State& state, bool views) {
  CLMTextOutline writer(&Map());
  const std::string bytes = writer.ExportToString();
  double heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = ImportTarget(views);
    const double before = HeapMB();
    state.ResumeTiming();
    CLMTextOutline reader(doc.get());
    const auto import = [&] { return reader.ImportBytes(bytes, 0); };
    if (!(views ? LMImportAsOpening(*doc, import) : import())) state.SkipWithError("import failed");
    state.PauseTiming();
    heap = HeapMB() - before;
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["heap_MB"] = heap;
}

void BM_ImportTextOutline100k(benchmark::State& state) {
  ImportTextOutline(state, false);
}
BENCHMARK(BM_ImportTextOutline100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportTextOutlineWithViews100k(benchmark::State& state) {
  ImportTextOutline(state, true);
}
BENCHMARK(BM_ImportTextOutlineWithViews100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void ImportOpml(benchmark::State& state, bool views) {
  const std::string file = TempPath("-in.opml");
  {
    OPMLDocumentRecord root;
    SXString error;
    CLMOpmlConverter(&Map(), &root).ExportFromDocument();
    ExportOPMLFile(SXFromUtf8(file), root, error);
  }
  double heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = ImportTarget(views);
    const double before = HeapMB();
    state.ResumeTiming();
    const auto import = [&] {
      OPMLDocumentRecord root;
      SXString error;
      return ImportOPMLFile(SXFromUtf8(file), root, error) &&
             CLMOpmlConverter(doc.get(), &root).ImportToDocument();
    };
    if (!(views ? LMImportAsOpening(*doc, import) : import())) state.SkipWithError("import failed");
    state.PauseTiming();
    heap = HeapMB() - before;
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["heap_MB"] = heap;
  std::remove(file.c_str());
}

void BM_ImportOpml100k(benchmark::State& state) {
  ImportOpml(state, false);
}
BENCHMARK(BM_ImportOpml100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportOpmlWithViews100k(benchmark::State& state) {
  ImportOpml(state, true);
}
BENCHMARK(BM_ImportOpmlWithViews100k)->Unit(benchmark::kMillisecond)->Iterations(3);

int OpenOnce(const std::string& path, bool numbered, bool stepwise, bool views,
             const char* saveTo) {
  LMDocumentStartup();
  auto doc = ImportTarget(views);
  const double heapBefore = HeapMB();
  const double cpuBefore = ThreadCpuSeconds();
  const bool opml = path.size() > 5 && path.compare(path.size() - 5, 5, ".opml") == 0;
  SXString error;
  const auto import = [&] {
    if (!opml) {
      CLMTextOutline reader(doc.get());
      if (reader.Import(SXFromUtf8(path), numbered ? 1 : 0)) return true;
      error = reader.GetError();
      return false;
    }
    OPMLDocumentRecord root;
    return ImportOPMLFile(SXFromUtf8(path), root, error) &&
           CLMOpmlConverter(doc.get(), &root).ImportToDocument();
  };
  const bool ok = stepwise ? import() : LMImportAsOpening(*doc, import);
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), SXToUtf8(error).c_str());
    return 1;
  }
  std::printf("imported in %.3f s of this thread's CPU, %.0f MB of heap, peak RSS %.0f MB\n",
              ThreadCpuSeconds() - cpuBefore, HeapMB() - heapBefore, PeakRssMB());
  return SaveImported(*doc, saveTo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--open") == 0) {
    bool numbered = false;
    bool stepwise = false;
    bool model = false;
    return RunOpenDriver(
        argc, argv, {{"--numbered", &numbered}, {"--stepwise", &stepwise}, {"--model", &model}},
        [&](const char* path, const char* saveTo) {
          return OpenOnce(path, numbered, stepwise, !model, saveTo);
        });
  }
  return RunOffscreenBenchmarks(argc, argv, false);
}
