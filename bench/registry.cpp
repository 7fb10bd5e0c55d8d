// Reading a settings file with many keys and values side by side: the parser's time per key
// must not grow with the number of keys already read.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/platform/CSXRegistry.h"

namespace {

std::string WideStore(int64_t keys) {
  std::string text = "Ideora registry 1\n[]\n";
  for (int64_t i = 0; i < keys; ++i) text += "[Key " + std::to_string(i) + "]\n";
  text += "[Values]\n";
  for (int64_t i = 0; i < keys; ++i) text += "dword:Value " + std::to_string(i) + "=1\n";
  return text + "end\n";
}

void BM_ParseSideBySide(benchmark::State& state) {
  const std::string text = WideStore(state.range(0));
  for (auto _ : state) {
    SXRegKey root(u"");
    std::string error;
    if (!CSXRegistry::Parse(text, root, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(root.SubKeys().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSideBySide)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 14)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
