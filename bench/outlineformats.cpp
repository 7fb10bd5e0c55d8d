// The outline exchange formats at 100,000 topics: a text outline and an OPML file read into a
// new page of a map document (the text outline also into a document with page views, as the
// program imports), and the first page written as a text outline, an RTF outline and an OPML
// file. Targets: imports under 1 s, exports under 0.5 s.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchMaps.h"
#include "bench/BenchQt.h"
#include "document/CLMDocument.h"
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

// Each import reports the heap the imported page leaves in use.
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
    if (!reader.ImportBytes(bytes, 0)) state.SkipWithError("import failed");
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

void BM_ImportOpml100k(benchmark::State& state) {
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
    auto doc = ImportTarget(false);
    const double before = HeapMB();
    state.ResumeTiming();
    OPMLDocumentRecord root;
    SXString error;
    if (!ImportOPMLFile(SXFromUtf8(file), root, error) ||
        !CLMOpmlConverter(doc.get(), &root).ImportToDocument())
      state.SkipWithError("import failed");
    state.PauseTiming();
    heap = HeapMB() - before;
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["heap_MB"] = heap;
  std::remove(file.c_str());
}
BENCHMARK(BM_ImportOpml100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv, false);
}
