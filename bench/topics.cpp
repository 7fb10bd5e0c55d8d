// Sizing and painting topic drawings: the first measurement of a text, a text measured again
// (every relayout measures; so does every opened file), and 10,000 topics sized and painted
// into an image. Times are per topic.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/BenchQt.h"
#include "document/CLMDocument.h"
#include "document/file/CLMTopicDataManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"
#include "view/text/CSXRichTextService.h"

namespace {

SXString TopicText(int64_t i) {
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 Topic " +
                          std::to_string(i) + " with {\\b a few} words}";
  return SXString(rtf.begin(), rtf.end());
}

// A document whose draw manager sizes through the document's topic data.
struct Map {
  Map() {
    GraphicsStartup();
    doc.InitDocument();
    topics = doc.GetTopicDataManager();
    dm = doc.GetDrawKernel()->GetMapDrawManager();
  }
  CLMTopicDrawing* NewTopic() {
    auto* t = SXDCast<CLMTopicDrawing>(dm->CreateDrawing(&CLMTopicDrawing::classID));
    t->SetTopicData(topics);
    return t;
  }
  CLMDocument doc;
  CLMTopicDataManager* topics = nullptr;
  CLMIdeoraDrawManager* dm = nullptr;
};

// The floor: one short text laid out by a text document that is reused.
void BM_LayOutAShortTextDocument(benchmark::State& state) {
  CSXRichTextService service;
  const SXString text = TopicText(1);
  double w = 0, h = 0;
  service.Measure(w, h, text, 227);
  QTextDocument& document = service.GetDocument();
  for (auto _ : state) {
    document.setTextWidth(-1);
    document.setTextWidth(227);
    benchmark::DoNotOptimize(document.size());
  }
}
BENCHMARK(BM_LayOutAShortTextDocument)->Unit(benchmark::kMicrosecond);

// A text sized for the first time: measured through the rich-text service.
void BM_SizeANewTopicText(benchmark::State& state) {
  Map map;
  int64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.topics->CalculateTopicSize(TopicText(++i), nullptr, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SizeANewTopicText)->Unit(benchmark::kMicrosecond);

// A text sized again, as every relayout and every opened file does.
void BM_SizeAKnownTopicText(benchmark::State& state) {
  Map map;
  constexpr int64_t kTexts = 1000;
  for (int64_t i = 0; i < kTexts; ++i)
    map.topics->CalculateTopicSize(TopicText(i), nullptr, nullptr);
  std::vector<SXString> texts;
  for (int64_t i = 0; i < kTexts; ++i) texts.push_back(TopicText(i));
  int64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        map.topics->CalculateTopicSize(texts[static_cast<size_t>(++i % kTexts)], nullptr, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SizeAKnownTopicText)->Unit(benchmark::kMicrosecond);

// 10,000 topic drawings: text set (measure and layout), then every one painted into an image.
void BM_SizeAndPaint10000Topics(benchmark::State& state) {
  constexpr int kTopics = 10000;
  const bool repeat = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto map = std::make_unique<Map>();
    if (repeat) {
      // The texts are known already (a file opened a second time, topics re-laid out).
      for (int i = 0; i < kTopics; ++i) map->topics->MeasureTopicText(TopicText(i), 227);
    }
    TKBMContext image;
    image.Create(2000, 2000);
    state.ResumeTiming();
    std::vector<CLMTopicDrawing*> topics;
    topics.reserve(kTopics);
    const auto t0 = std::chrono::steady_clock::now();
    map->doc.GetDrawKernel()->GetContext()->BeginChange();
    for (int i = 0; i < kTopics; ++i) topics.push_back(map->NewTopic());
    const auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kTopics; ++i) {
      CLMTopicDrawing* t = topics[static_cast<size_t>(i)];
      t->SetOriginXY((i % 10) * 190.0, (i / 10 % 40) * 48.0);
      t->SetText(TopicText(i));
    }
    const auto t2 = std::chrono::steady_clock::now();
    map->doc.GetDrawKernel()->GetContext()->EndChange();
    const auto t3 = std::chrono::steady_clock::now();
    auto us = [](auto a, auto b) {
      return std::chrono::duration<double, std::micro>(b - a).count() / kTopics;
    };
    state.counters["create_us"] = us(t0, t1);
    state.counters["text_us"] = us(t1, t2);
    state.counters["commit_us"] = us(t2, t3);
    {
      CTKGdiPlusDraw g(image);
      for (CLMTopicDrawing* t : topics) {
        g.PushTransform();
        g.Translate(t->GetOrigin().x, t->GetOrigin().y);
        t->DrawContent(g);
        g.PopTransform();
      }
    }
    state.counters["paint_us"] = us(t3, std::chrono::steady_clock::now());
    state.PauseTiming();
    topics.clear();
    map.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kTopics);
}
BENCHMARK(BM_SizeAndPaint10000Topics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv, false);
}
