#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/core/SXString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SXString wide = SXFromUtf8(bytes);
  // Whatever came in, a round trip of the decoded text must be stable.
  if (SXFromUtf8(SXToUtf8(wide)) != wide) __builtin_trap();
  return 0;
}
