/*
 * Restarts the program with a glibc setting that asks malloc for huge pages. glibc reads its
 * tunables at process start, so changing the environment alone would come too late. The restarted
 * process finds the setting already present and goes on, which prevents an endless loop.
 */
#include "document/startup/LMHeapPages.h"

#include <unistd.h>

#include <cstdlib>

namespace {
constexpr const char* kSetting = "glibc.malloc.hugetlb";
}  // namespace

std::optional<std::string> LMLargeHeapPagesSettings(const char* current, const char* off,
                                                    const char* preload) {
  if (off && *off && std::string(off) != "0") return std::nullopt;
  if (preload && std::string(preload).find("vgpreload") != std::string::npos) return std::nullopt;
  std::string value = current ? current : "";
  if (value.find(kSetting) != std::string::npos) return std::nullopt;
  // Tunables are separated by colons, so "a=1" becomes "a=1:glibc.malloc.hugetlb=1".
  if (!value.empty()) value += ':';
  return value + kSetting + "=1";
}

void LMUseLargeHeapPages(char** argv) {
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::optional<std::string> settings = LMLargeHeapPagesSettings(
      current, std::getenv("IDEORA_SMALL_HEAP_PAGES"), std::getenv("LD_PRELOAD"));
  if (!settings) return;
  // Kept before setenv may free the string it points into.
  const std::optional<std::string> before =
      current ? std::optional<std::string>(current) : std::nullopt;
  if (setenv("GLIBC_TUNABLES", settings->c_str(), 1) != 0) return;
  // On success this never returns and the program begins again from the start, so nothing done
  // before the call survives in memory.
  execv("/proc/self/exe", argv);
  // The restart failed: run on without it, and keep the environment as it was.
  if (before) {
    setenv("GLIBC_TUNABLES", before->c_str(), 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
}
