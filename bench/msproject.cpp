// A Microsoft Project XML file of 10,000 tasks (100 summary tasks of 99 tasks each, every task
// linked to the one before it, 50 resources with one assignment per task) imported into a new
// map document (also into one with page views, as the program imports), and into a planning
// kernel, which makes the links too; and the file read alone. Target: imports under 1 s.
//   bench_msproject --write-file <file.xml>
//       writes the file the benchmarks import
//   bench_msproject --open <file.xml> [--save <file.qvid>]
//       imports one file into a document with page views, as the program opens it, and prints
//       its CPU time; --save writes the imported map as a native file

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchOpen.h"
#include "bench/BenchQt.h"
#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "framework/format/CLLFormatManager.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelSetup.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "interchange/msproject/CMSProjectTags.h"
#include "interchange/msproject/MSProjectImport.h"
#include "mapedit/views/CLMViewManager.h"

namespace {

// IDEORA_BENCH_TASKS overrides the size, to see how a cost grows.
int Tasks() {
  const char* n = std::getenv("IDEORA_BENCH_TASKS");
  return n ? std::max(1000, std::atoi(n)) : 10000;
}

bool WriteProjectFile(const std::string& p) {
  {
    std::ofstream out(p, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<Project xmlns=\"http://schemas.microsoft.com/project\">"
           "<Title>Bench</Title><StartDate>2024-01-01T08:00:00</StartDate>"
           "<CalendarUID>1</CalendarUID><Calendars><Calendar><UID>1</UID><Name>Standard</Name>"
           "<IsBaseCalendar>1</IsBaseCalendar><WeekDays>";
    for (int d = 1; d <= 7; ++d) {
      const bool working = d != 1 && d != 7;
      out << "<WeekDay><DayType>" << d << "</DayType><DayWorking>" << working << "</DayWorking>";
      if (working)
        out << "<WorkingTimes><WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00"
               "</ToTime></WorkingTime><WorkingTime><FromTime>13:00:00</FromTime><ToTime>"
               "17:00:00</ToTime></WorkingTime></WorkingTimes>";
      out << "</WeekDay>";
    }
    out << "</WeekDays></Calendar></Calendars><Tasks>";
    out << "<Task><UID>0</UID><ID>0</ID><Name>Bench</Name><OutlineNumber>0</OutlineNumber>"
           "<OutlineLevel>0</OutlineLevel></Task>";
    const int tasks = Tasks();
    int uid = 1;
    for (int s = 1; uid <= tasks; ++s) {
      out << "<Task><UID>" << uid << "</UID><Name>Phase " << s << "</Name><OutlineNumber>" << s
          << "</OutlineNumber><OutlineLevel>1</OutlineLevel><Start>2024-01-01T08:00:00</Start>"
             "<Duration>PT8H0M0S</Duration><DurationFormat>7</DurationFormat></Task>";
      ++uid;
      for (int c = 1; c <= 99 && uid <= tasks; ++c, ++uid) {
        out << "<Task><UID>" << uid << "</UID><Name>Task " << uid << "</Name><OutlineNumber>" << s
            << "." << c << "</OutlineNumber><OutlineLevel>2</OutlineLevel>"
            << "<Start>2024-01-01T08:00:00</Start><Duration>PT16H0M0S</Duration>"
               "<DurationFormat>7</DurationFormat><PercentComplete>"
            << (uid % 100) << "</PercentComplete><Milestone>" << (uid % 50 == 0)
            << "</Milestone><Notes>Note of task " << uid << "</Notes>";
        if (c > 1)
          out << "<PredecessorLink><PredecessorUID>" << uid - 1
              << "</PredecessorUID><Type>1</Type><LinkLag>4800</LinkLag><LagFormat>7</LagFormat>"
                 "</PredecessorLink>";
        out << "</Task>";
      }
    }
    out << "</Tasks><Resources>";
    for (int r = 1; r <= 50; ++r)
      out << "<Resource><UID>" << r << "</UID><Name>Person " << r << "</Name><Type>1</Type>"
          << "<StandardRate>40</StandardRate><StandardRateFormat>2</StandardRateFormat>"
             "<CalendarUID>1</CalendarUID></Resource>";
    out << "</Resources><Assignments>";
    // IDEORA_BENCH_ASSIGNMENTS=0 leaves them out, to see what they cost.
    const char* withAssignments = std::getenv("IDEORA_BENCH_ASSIGNMENTS");
    for (int t = 1; t <= tasks && !(withAssignments && std::atoi(withAssignments) == 0); ++t)
      out << "<Assignment><UID>" << t << "</UID><TaskUID>" << t << "</TaskUID><ResourceUID>"
          << (t % 50) + 1 << "</ResourceUID><Units>1</Units><Work>PT16H0M0S</Work></Assignment>";
    out << "</Assignments></Project>\n";
    if (!out) return false;
  }
  return true;
}

const std::string& ProjectFile() {
  static const std::string path = [] {
    const std::string p = "/tmp/ideora-bench-msproject-" + std::to_string(getpid()) + ".xml";
    WriteProjectFile(p);
    return p;
  }();
  return path;
}

// The file read into its records alone, the reader's own share of an import.
void BM_ReadProjectFile10k(benchmark::State& state) {
  const SXString path = SXFromUtf8(ProjectFile());
  for (auto _ : state) {
    MSProjectRecords records;
    CMSProjectXmlSerializer reader;
    SXString error;
    if (!reader.Read(path, records, error)) state.SkipWithError("read failed");
  }
}
BENCHMARK(BM_ReadProjectFile10k)->Unit(benchmark::kMillisecond)->Iterations(5);

// A new document for an import, with page views as the program has them (views true) or the
// map model alone.
std::unique_ptr<CLMDocument> ImportTarget(bool views) {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  if (views) CLMViewManager::Install(*doc);
  return doc;
}

void ImportProjectIntoMap(benchmark::State& state, bool views) {
  LMDocumentStartup();
  const SXString path = SXFromUtf8(ProjectFile());
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = ImportTarget(views);
    state.ResumeTiming();
    SXString error;
    if (!ImportMSProjectXml(*doc, path, error)) state.SkipWithError("import failed");
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}

void BM_ImportProjectIntoMap10k(benchmark::State& state) {
  ImportProjectIntoMap(state, false);
}
BENCHMARK(BM_ImportProjectIntoMap10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportProjectWithViews10k(benchmark::State& state) {
  ImportProjectIntoMap(state, true);
}
BENCHMARK(BM_ImportProjectWithViews10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportProjectWithLinks10k(benchmark::State& state) {
  LMDocumentStartup();
  const SXString path = SXFromUtf8(ProjectFile());
  for (auto _ : state) {
    state.PauseTiming();
    auto undo = std::make_unique<CSXStateUndoManager>();
    std::unique_ptr<CSXKernel> plan = CreatePlanningKernel(undo.get());
    CLLFormatManager formats;
    state.ResumeTiming();
    SXString error;
    if (!ImportMSProjectXmlFile(path, *plan, &formats, error)) state.SkipWithError("import failed");
    state.PauseTiming();
    plan.reset();
    undo.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportProjectWithLinks10k)->Unit(benchmark::kMillisecond)->Iterations(3);

int OpenOnce(const std::string& path, const char* saveTo) {
  LMDocumentStartup();
  auto doc = ImportTarget(true);
  const double cpuBefore = ThreadCpuSeconds();
  SXString error;
  if (!ImportMSProjectXml(*doc, SXFromUtf8(path), error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), SXToUtf8(error).c_str());
    return 1;
  }
  std::printf("imported in %.3f s of this thread's CPU\n", ThreadCpuSeconds() - cpuBefore);
  return SaveImported(*doc, saveTo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-file") == 0)
    return WriteProjectFile(argv[2]) ? 0 : 1;
  if (argc >= 3 && std::strcmp(argv[1], "--open") == 0) {
    return RunOpenDriver(argc, argv, {}, OpenOnce);
  }
  const int rc = RunOffscreenBenchmarks(argc, argv, false);
  std::remove(ProjectFile().c_str());
  return rc;
}
