#include "document/startup/LMHeapPages.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

void LMUseLargeHeapPages(char** argv) {
  constexpr const char* kSetting = "glibc.malloc.hugetlb";
  const char* off = std::getenv("IDEORA_SMALL_HEAP_PAGES");
  if (off && *off && std::string(off) != "0") return;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::string value = tunables ? tunables : "";
  // Whatever value is there (the user's own included) stands; this also ends the restart.
  if (value.find(kSetting) != std::string::npos) return;
  if (!value.empty()) value += ':';
  value += kSetting;
  value += "=1";
  if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // The restart failed: run on without it, and keep the environment as it was.
  if (tunables) {
    setenv("GLIBC_TUNABLES", tunables, 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
}
