/*
 * Measures UTF-8 conversion of one 140,000-unit string mixing one-, two- and three-byte
 * characters; throughput counts the UTF-16 input, two bytes a unit.
 */
#include <benchmark/benchmark.h>

#include "framework/core/SXString.h"

static void BM_Utf16ToUtf8(benchmark::State& state) {
  SXString text;
  for (int i = 0; i < 10000; ++i) text += u"Main Topic \u00e9\u20ac ";
  for (auto _ : state) benchmark::DoNotOptimize(SXToUtf8(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_Utf16ToUtf8);

BENCHMARK_MAIN();
