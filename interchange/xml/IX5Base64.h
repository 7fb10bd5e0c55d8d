#pragma once
// Base64 of pictures inside MindManager XML. Decoding is forgiving, as such documents break
// their base64 over lines: characters outside the alphabet are passed over and the first "="
// ends the text.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CIX5Base64 {
 public:
  // Writes 4 characters per 3 bytes (rounded up), no terminator, no line breaks; answers the
  // number written, 0 for a null pointer or a count below 1.
  static size_t Encode(const uint8_t* bytes, char* output, long count);
  // Needs room for 3 bytes per 4 characters; answers the number of bytes written, 0 for a null
  // pointer or a length that is not positive.
  static size_t Decode(const char* text, uint8_t* output, long length);
  static std::vector<uint8_t> Decode(std::string_view text);
};
