// The settings file parser over hostile text: it accepts or refuses, never crashes, and what it
// accepts writes back to a text that reads to the same store.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/platform/CSXRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SXRegKey root(u"");
  std::string error;
  if (!CSXRegistry::Parse(text, root, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const std::string written = CSXRegistry::Serialize(root);
  SXRegKey again(u"");
  if (!CSXRegistry::Parse(written, again, error)) __builtin_trap();
  if (CSXRegistry::Serialize(again) != written) __builtin_trap();
  return 0;
}
