// Base64 decoding of hostile text: it decodes or refuses, and what it decodes encodes back to
// the same groups once the white space between them is gone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/xml/CBase64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> out{0x5A};
  if (!CBase64::Decode(text, out)) {
    if (out != std::vector<uint8_t>{0x5A}) __builtin_trap();  // refused: left as it was
    return 0;
  }
  // Several padded groups may follow each other, so compare group by group.
  std::string groups;
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') groups += c;
  if (groups.size() % 4 != 0) __builtin_trap();
  size_t produced = 0;
  for (size_t g = 0; g < groups.size(); g += 4) {
    const size_t bytes = groups[g + 2] == '=' ? 1 : groups[g + 3] == '=' ? 2 : 3;
    if (produced + bytes > out.size()) __builtin_trap();
    char encoded[4];
    if (CBase64::Encode(out.data() + produced, encoded, bytes) != 4) __builtin_trap();
    if (std::string_view(encoded, 4) != std::string_view(groups).substr(g, 4)) __builtin_trap();
    produced += bytes;
  }
  if (produced != out.size()) __builtin_trap();
  return 0;
}
