#pragma once
// The main of a benchmark of the program's windows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchMaps.h"
#include "document/startup/LMStartup.h"
#include "shell/app/CLMShellSettings.h"

// Runs the benchmarks under an offscreen application that knows the program's documents; the
// settings go to a folder of the run's own, never the user's, removed afterwards.
inline int RunShellBenchmarks(int argc, char** argv) {
  const std::string home = BenchTempPath("ideora-bench-home");
  std::filesystem::create_directories(home);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qapp(argc, argv);
  LMDocumentStartup();
  CLMShellSettings::SetApplicationName(QStringLiteral("Quorvane Ideora 5 bench"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(home);
  return 0;
}
