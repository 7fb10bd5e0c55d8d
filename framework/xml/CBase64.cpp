/*
 * Turns bytes into Base64 text and back, three bytes to four characters. Encode writes into the
 * caller's buffer, while Decode builds its own vector and checks each group as it completes.
 */
#include "framework/xml/CBase64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

size_t CBase64::Encode(const uint8_t* source, char* destination, size_t length) {
  if (source == nullptr || destination == nullptr || length < 1) return 0;
  char* out = destination;
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit indexes: 4D 61 6E gives 19, 22, 5, 46, which
    // is "TWFu".
    const uint32_t v = uint32_t(source[i]) << 16 | uint32_t(source[i + 1]) << 8 | source[i + 2];
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = kAlphabet[v & 63];
  }
  if (i < length) {
    // Two bytes left over give three characters and "=", one gives two characters and "==".
    const bool two = i + 1 < length;
    const uint32_t v = uint32_t(source[i]) << 16 | (two ? uint32_t(source[i + 1]) << 8 : 0);
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = two ? kAlphabet[(v >> 6) & 63] : '=';
    *out++ = '=';
  }
  return static_cast<size_t>(out - destination);
}

bool CBase64::Decode(std::string_view text, std::vector<uint8_t>& out) {
  // Collected apart from `out`, which changes only after the whole text has passed.
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  char group[4];
  int n = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (n != 0) return false;  // white space only between groups
      continue;
    }
    group[n++] = c;
    if (n < 4) continue;
    n = 0;
    const int a = Value(group[0]), b = Value(group[1]);
    if (a < 0 || b < 0) return false;
    bytes.push_back(static_cast<uint8_t>(a << 2 | b >> 4));
    if (group[2] == '=') {
      // The low four bits of b belong to no byte and must be zero: "TQ==" gives 4D, "TR==" is
      // refused.
      if (group[3] != '=' || (b & 15) != 0) return false;
      continue;
    }
    const int c3 = Value(group[2]);
    if (c3 < 0) return false;
    bytes.push_back(static_cast<uint8_t>((b & 15) << 4 | c3 >> 2));
    if (group[3] == '=') {
      if ((c3 & 3) != 0) return false;
      continue;
    }
    const int d = Value(group[3]);
    if (d < 0) return false;
    bytes.push_back(static_cast<uint8_t>((c3 & 3) << 6 | d));
  }
  if (n != 0) return false;
  out = std::move(bytes);
  return true;
}
