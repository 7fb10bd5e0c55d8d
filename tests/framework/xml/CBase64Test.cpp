/*
 * Encodes short byte strings to Base64 and back, then gives the decoder joined pieces and
 * malformed text, which must leave the output vector as it was.
 */
#include "framework/xml/CBase64.h"

#include <gtest/gtest.h>

#include <string>

TEST(CBase64, EncodesTheStandardVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},          {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& [plain, encoded] : cases) {
    char out[16] = {};
    const size_t n =
        CBase64::Encode(reinterpret_cast<const uint8_t*>(plain.data()), out, plain.size());
    EXPECT_EQ(std::string(out, n), encoded);
    EXPECT_EQ(n, CBase64::EncodedSize(plain.size()));
    std::vector<uint8_t> back;
    ASSERT_TRUE(CBase64::Decode(encoded, back));
    EXPECT_EQ(std::string(back.begin(), back.end()), plain);
  }
  char out[8];
  const uint8_t byte = 1;
  EXPECT_EQ(CBase64::Encode(nullptr, out, 1), 0u);
  EXPECT_EQ(CBase64::Encode(&byte, nullptr, 1), 0u);
  EXPECT_EQ(CBase64::Encode(&byte, out, 0), 0u);
}

TEST(CBase64, DecodesPiecesAndRefusesMalformedText) {
  // The 9 must be gone afterwards: decoding replaces the contents and does not append.
  std::vector<uint8_t> out{9};
  ASSERT_TRUE(CBase64::Decode("Zg==Zm8=\n Zm9v", out)) << "padded pieces follow each other";
  EXPECT_EQ(std::string(out.begin(), out.end()), "ffofoo");
  // Whitespace may stand between groups of four but not inside one. Zh== and Zm9= are refused
  // because the bits left over after the last byte are not zero: h is 100001, and only its top two
  // bits are used.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zm!v", "Zg==Z", "Zm 9v", "=Zg="}) {
    std::vector<uint8_t> kept{7};
    EXPECT_FALSE(CBase64::Decode(bad, kept)) << bad;
    EXPECT_EQ(kept, std::vector<uint8_t>{7}) << bad;
  }
  ASSERT_TRUE(CBase64::Decode("", out));
  EXPECT_TRUE(out.empty());
}
