#pragma once
// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) for pictures inside XML.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CBase64 {
 public:
  // Encodes `length` bytes into `destination`, which must hold 4 x ceil(length / 3) characters
  // (no terminator is written). Answers the number of characters written; 0 for a null source
  // or destination or a length below 1.
  static size_t Encode(const uint8_t* source, char* destination, size_t length);
  static size_t EncodedSize(size_t length) { return (length + 2) / 3 * 4; }
  // Decodes text made of 4-character groups (white space between them is skipped); several
  // padded groups may follow each other, as the XML writer writes a block in pieces. False for
  // any other character or a malformed group; `out` is then left as it was.
  static bool Decode(std::string_view text, std::vector<uint8_t>& out);
};
