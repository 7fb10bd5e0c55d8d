#pragma once
// What the import targets share: a Qt application for text measuring, the document's managers,
// the input as a file where the reader takes a path, and the page count the checks compare.
#include <unistd.h>

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/startup/LMStartup.h"
#include "framework/kernel/CSXKernel.h"
#include "planning/project/CLPProjectManager.h"

inline void FuzzCheck(bool ok) {
  if (!ok) __builtin_trap();
}

inline int32_t FuzzPages(CSXKernel& kernel) {
  return GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager)
      ->GetListCount();
}

// Fontconfig keeps its caches for the process's lifetime.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  LMDocumentStartup();
  return 0;
}

// Writes the input to a file of this process named after the target; empty when it cannot.
inline std::string FuzzInputFile(const char* target, const char* extension, const uint8_t* data,
                                 size_t size) {
  const std::string path =
      "/tmp/ideora-fuzz-" + std::string(target) + "-" + std::to_string(getpid()) + extension;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written ? path : std::string();
}
