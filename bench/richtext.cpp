// Reading, writing and measuring topic-sized and note-sized rich text, and a paragraph of many
// format runs next to what the text engine alone needs for it.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "bench/BenchQt.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfDocument.h"
#include "view/text/CSXRtfReader.h"
#include "view/text/CSXRtfWriter.h"
#include "view/text/CSXRunLineLayout.h"
#include "view/text/CSXRunText.h"
#include "view/text/IVTextHost.h"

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

// One paragraph of many short format runs ("\b x \b0 y" over and over), read and laid out by
// the rich-text service: the cost grows with the number of runs, not with its square.
std::u16string ManyRuns(size_t runs) {
  std::u16string rtf = u"{\\rtf1 ";
  rtf.reserve(runs * 12 + 16);
  for (size_t i = 0; i < runs; ++i) rtf += u"\\b x \\b0 y";
  return rtf + u"}";
}

// Milliseconds per read and layout at each number of runs, wall clock and processor time, for
// the growth table (the processor time is the steadier on a busy machine).
struct Spent {
  double wall = 0;
  double cpu = 0;
};
std::map<int64_t, Spent>& ReadAndLayoutMs() {
  static std::map<int64_t, Spent> table;
  return table;
}

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_ReadAndMeasureManyRuns(benchmark::State& state) {
  const auto runs = static_cast<size_t>(state.range(0));
  const std::u16string rtf = ManyRuns(runs);
  CSXRichTextService service;
  double w = 0, h = 0;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuMs();
  for (auto _ : state) {
    service.Measure(w, h, rtf, 227);
    benchmark::DoNotOptimize(h);
  }
  const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
  const auto n = static_cast<double>(state.iterations());
  ReadAndLayoutMs()[state.range(0)] = {wall.count() / n, (CpuMs() - cpuStart) / n};
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * runs));
}
BENCHMARK(BM_ReadAndMeasureManyRuns)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

// The reading half of the above alone: the RTF parsed into runs.
void BM_ReadManyRuns(benchmark::State& state) {
  const std::u16string rtf = ManyRuns(static_cast<size_t>(state.range(0)));
  CSXRunText runs;
  for (auto _ : state) benchmark::DoNotOptimize(CSXRtfDocument::ReadRuns(SXStringView(rtf), runs));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_ReadManyRuns)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Reading, laying out for drawing and drawing the first 300 pixels of the text, as when a topic
// of such a text is drawn for the first time.
void BM_ReadAndDrawManyRuns(benchmark::State& state) {
  const std::u16string rtf = ManyRuns(static_cast<size_t>(state.range(0)));
  IVTextHost host;
  host.Init();
  QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    host.StreamInRtf(SXStringView(rtf));
    QPainter painter(&image);
    host.Draw(painter, QRectF(0, 0, 227, 300));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_ReadAndDrawManyRuns)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The layout half alone: the runs laid out at the same width for measuring.
void BM_LayOutManyRuns(benchmark::State& state) {
  const std::u16string rtf = ManyRuns(static_cast<size_t>(state.range(0)));
  CSXRunText runs;
  CSXRtfDocument::ReadRuns(SXStringView(rtf), runs);
  QTextDocument doc;
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(12.0);
  CSXRunLineLayout layout;
  for (auto _ : state) {
    layout.Layout(runs, font, doc.defaultTextOption(), 227, false);
    benchmark::DoNotOptimize(layout.GetHeight());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_LayOutManyRuns)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The runs put into a text document, as when such a text is edited: the text engine's cost per
// run, paid once per edited text.
void BM_ReadManyRunsIntoDocument(benchmark::State& state) {
  const std::u16string rtf = ManyRuns(static_cast<size_t>(state.range(0)));
  QTextDocument doc;
  for (auto _ : state) benchmark::DoNotOptimize(CSXRtfDocument::Read(SXStringView(rtf), doc));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_ReadManyRunsIntoDocument)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void PrintGrowth() {
  const auto& ms = ReadAndLayoutMs();
  if (ms.empty()) return;
  std::printf(
      "\nread and laid out, one paragraph of many runs (ms; x: factor per ten times the runs)\n");
  std::printf("  %8s %10s %10s %8s %8s\n", "runs", "wall", "cpu", "x wall", "x cpu");
  Spent previous;
  for (const auto& [runs, value] : ms) {
    std::printf("  %8lld %10.2f %10.2f", static_cast<long long>(runs), value.wall, value.cpu);
    if (previous.wall > 0 && previous.cpu > 0) {
      std::printf(" %8.1f %8.1f", value.wall / previous.wall, value.cpu / previous.cpu);
    }
    std::printf("\n");
    previous = value;
  }
}

// What the text engine alone costs for the same runs: one insertion per run through a cursor
// and a layout at the same width, without any reading. The rich-text service cannot be
// faster than this.
void BM_EngineFloorManyRuns(benchmark::State& state) {
  const auto runs = static_cast<int>(state.range(0));
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  QTextCharFormat regular;
  regular.setFontWeight(QFont::Normal);
  for (auto _ : state) {
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setUndoRedoEnabled(false);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (int i = 0; i < runs; ++i) {
      cursor.insertText(QStringLiteral("x "), bold);
      cursor.insertText(QStringLiteral("y"), regular);
    }
    cursor.endEditBlock();
    doc.setTextWidth(227);
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize().height());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * runs));
}
BENCHMARK(BM_EngineFloorManyRuns)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = RunOffscreenBenchmarks(argc, argv, false);
  PrintGrowth();
  return result;
}
