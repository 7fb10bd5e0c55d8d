#pragma once
// The main of a benchmark of the Qt-backed layers.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

// Runs the benchmarks named on the command line under an offscreen application; with
// refuseUnknown an argument the benchmark library does not know fails the run.
inline int RunOffscreenBenchmarks(int argc, char** argv, bool refuseUnknown) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (refuseUnknown && benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
