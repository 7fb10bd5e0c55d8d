#pragma once
// The `--open <file> [options] [--save <file>]` driver the import benchmarks share: one file
// imported once, as the program opens it, with its CPU time printed and the result optionally
// saved as a native file to compare with another build's.

#include <sys/resource.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "document/CLMDocument.h"
#include "document/startup/LMHeapPages.h"
#include "framework/core/SXString.h"

struct SBenchOpenFlag {
  const char* name;
  bool* set;
};

inline double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// argv is <program> --open <file> [options]: each flag named sets its bool, an option not named
// fails with 2. open(path, saveTo) then runs on the program's own heap settings, with Qt there
// for the drawings' text.
inline int RunOpenDriver(int argc, char** argv, std::initializer_list<SBenchOpenFlag> flags,
                         const std::function<int(const char* path, const char* saveTo)>& open) {
  const char* saveTo = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
      saveTo = argv[++i];
      continue;
    }
    const SBenchOpenFlag* flag = nullptr;
    for (const SBenchOpenFlag& f : flags)
      if (std::strcmp(argv[i], f.name) == 0) flag = &f;
    if (!flag) {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
    *flag->set = true;
  }
  LMUseLargeHeapPages(argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return open(argv[2], saveTo);
}

// 0, or 1 with the reason on stderr when the imported document cannot be saved where asked.
inline int SaveImported(CLMDocument& doc, const char* saveTo) {
  if (!saveTo || doc.SaveToFile(SXFromUtf8(saveTo))) return 0;
  std::fprintf(stderr, "%s: cannot be written\n", saveTo);
  return 1;
}
