/*
 * Checks the base64 codec in both directions, first with known pairs and then with irregular text.
 * Encode fills a buffer the caller has sized and returns the number of characters written. Null
 * pointers and zero lengths must give a count of 0.
 */
#include "interchange/xml/IX5Base64.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(IX5Base64Test, AgreesWithTheRfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    // The buffer has no room for a terminator, and any position Encode leaves unwritten would
    // still show '?' in the comparison.
    std::string out(encoded.size(), '?');
    EXPECT_EQ(CIX5Base64::Encode(reinterpret_cast<const uint8_t*>(plain.data()), out.data(),
                                 static_cast<long>(plain.size())),
              encoded.size());
    EXPECT_EQ(out, encoded);
    const auto decoded = CIX5Base64::Decode(encoded);
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), plain);
  }
  // Five bytes make one full group and a rest of two: 00 FF FE gives "AP/+", which covers both
  // symbols of the alphabet, and 80 7F gives "gH8" plus one fill.
  const uint8_t all[] = {0x00, 0xFF, 0xFE, 0x80, 0x7F};
  char out[8];
  EXPECT_EQ(CIX5Base64::Encode(all, out, 5), 8u);
  EXPECT_EQ(std::string(out, 8), "AP/+gH8=");
}

TEST(IX5Base64Test, DecodingPassesOverBreaksAndStopsAtTheFill) {
  const std::pair<std::string, std::string> cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},
      {" Zm 9v\tYm Fy ", "foobar"},
      {"Zm9vYg==Zm9v", "foob"},  // everything after the first "=" is ignored
      {"Zm9vYmE", "fooba"},      // an unfilled last group of three
      {"Zm9vY", "foo"},          // a single leftover character gives nothing
      {"", ""},
      {"!!!*", ""},
  };
  for (const auto& [text, plain] : cases) {
    const auto decoded = CIX5Base64::Decode(text);
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), plain) << text;
  }
  uint8_t out[4] = {};
  EXPECT_EQ(CIX5Base64::Decode(nullptr, out, 4), 0u);
  EXPECT_EQ(CIX5Base64::Decode("Zg==", nullptr, 4), 0u);
  EXPECT_EQ(CIX5Base64::Decode("Zg==", out, 0), 0u);
  EXPECT_EQ(CIX5Base64::Encode(nullptr, reinterpret_cast<char*>(out), 1), 0u);
  EXPECT_EQ(CIX5Base64::Encode(out, reinterpret_cast<char*>(out), 0), 0u);
}

}  // namespace
