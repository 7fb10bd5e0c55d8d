/*
 * Turns bytes into base64 through the framework's encoder, and reads base64 back with a decoder of
 * its own that gathers 6 bits per letter until four letters give three bytes.
 */
#include "interchange/xml/IX5Base64.h"

#include "framework/xml/CBase64.h"

namespace {

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

size_t CIX5Base64::Encode(const uint8_t* bytes, char* output, long count) {
  if (!bytes || !output || count < 1) return 0;
  return CBase64::Encode(bytes, output, static_cast<size_t>(count));
}

size_t CIX5Base64::Decode(const char* text, uint8_t* output, long length) {
  if (!text || !output || length <= 0) return 0;
  size_t written = 0;
  unsigned group = 0;
  int held = 0;
  for (long i = 0; i < length; ++i) {
    if (text[i] == '=') break;
    const int v = Value(text[i]);
    if (v < 0) continue;
    group = (group << 6) | static_cast<unsigned>(v);
    if (++held == 4) {
      output[written++] = static_cast<uint8_t>(group >> 16);
      output[written++] = static_cast<uint8_t>(group >> 8);
      output[written++] = static_cast<uint8_t>(group);
      group = 0;
      held = 0;
    }
  }
  // Two letters left over hold 12 bits, of which the low 4 are padding: "QQ" is 16 * 64 + 16 =
  // 1040, and 1040 >> 4 is 65. Three letters hold 18 bits and give two bytes; a single one is
  // dropped.
  if (held == 2) {
    output[written++] = static_cast<uint8_t>(group >> 4);
  } else if (held == 3) {
    output[written++] = static_cast<uint8_t>(group >> 10);
    output[written++] = static_cast<uint8_t>(group >> 2);
  }
  return written;
}

std::vector<uint8_t> CIX5Base64::Decode(std::string_view text) {
  // Room for the whole groups plus 3 bytes for a rest; the count written then trims it.
  std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
  out.resize(Decode(text.data(), out.data(), static_cast<long>(text.size())));
  return out;
}
