// Reading, writing and measuring topic-sized and note-sized rich text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfReader.h"
#include "view/text/CSXRtfWriter.h"

namespace {

std::string Note(int paragraphs) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman"
      "\\fcharset204 Times New Roman;}}{\\colortbl ;\\red255\\green0\\blue0;}";
  for (int i = 0; i < paragraphs; ++i) {
    rtf +=
        "\\pard\\qc\\f0\\fs20 Topic {\\b bold} and {\\i\\cf1 red} text \\f1\\'cf\\'f0\\'e8"
        "\\u8364?\\tab more words here\\par\r\n";
  }
  return rtf + "}";
}

void BM_ReadRtfToPlainText(benchmark::State& state) {
  const std::string rtf = Note(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(RtfToPlainText(std::string_view(rtf)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadRtfToPlainText)->Arg(1)->Arg(100);

void BM_WriteRtf(benchmark::State& state) {
  CSXRtfParagraphSink sink;
  CSXRtfReader::Read(std::string_view(Note(static_cast<int>(state.range(0)))), sink);
  for (auto _ : state) benchmark::DoNotOptimize(CSXRtfWriter::Write(sink.paragraphs));
}
BENCHMARK(BM_WriteRtf)->Arg(1)->Arg(100);

void BM_ServiceSetTextAndMeasure(benchmark::State& state) {
  const std::string bytes = Note(static_cast<int>(state.range(0)));
  const SXString rtf(bytes.begin(), bytes.end());
  CSXRichTextService service;
  double w = 0, h = 0;
  for (auto _ : state) {
    service.Measure(w, h, rtf, 227);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_ServiceSetTextAndMeasure)->Arg(1)->Arg(20);

// One paragraph of many short format runs ("\b x \b0 y" over and over), read into the text
// engine and laid out: the cost grows with the number of runs, not with its square.
void BM_ReadAndMeasureManyRuns(benchmark::State& state) {
  const auto runs = static_cast<size_t>(state.range(0));
  std::u16string rtf = u"{\\rtf1 ";
  rtf.reserve(runs * 12 + 16);
  for (size_t i = 0; i < runs; ++i) rtf += u"\\b x \\b0 y";
  rtf += u"}";
  CSXRichTextService service;
  double w = 0, h = 0;
  for (auto _ : state) {
    service.Measure(w, h, rtf, 227);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * runs));
}
BENCHMARK(BM_ReadAndMeasureManyRuns)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
