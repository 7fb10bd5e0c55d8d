/*
 * Checks conversions between UTF-16 text and UTF-8 or named code pages, broken input included.
 * UTF-8 conversion always yields text, with U+FFFD for what cannot be read, whereas code page
 * conversion can yield nullopt.
 */
#include "framework/core/SXString.h"

#include <gtest/gtest.h>

TEST(SXString, Utf8RoundTripsAllPlanes) {
  // The last but one character lies above U+FFFF: a surrogate pair here, four bytes in UTF-8.
  const SXString text = u"A\u00e9\u0416\u20ac\U0001F600z";
  const std::string utf8 = SXToUtf8(text);
  EXPECT_EQ(utf8, "A\xC3\xA9\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(SXFromUtf8(utf8), text);
}

TEST(SXString, AsciiRunsAroundOtherTextKeepTheirPlaces) {
  struct Case {
    std::string utf8;
    SXString expected;
  };
  // The explicit length 3 keeps the text after the embedded null.
  const Case cases[] = {
      {"", u""},
      {"plain topic", u"plain topic"},
      {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {"caf\xC3\xA9 au lait", u"caf\u00e9 au lait"},
      {"ab\xFF", u"ab\uFFFD"},
      {std::string("a\0b", 3), SXString(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(SXFromUtf8(c.utf8), c.expected) << c.utf8;
}

TEST(SXString, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    SXString expected;
  };
  // Overlong and surrogate sequences give one U+FFFD per byte, so three bytes become three
  // characters.
  const Case cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},                            // invalid lead byte
      {"a\xC3", u"a\uFFFD"},                    // truncated sequence at the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong encoding
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(SXFromUtf8(c.utf8), c.expected) << c.utf8;
  // A lone surrogate has no UTF-8 form and is written as U+FFFD.
  EXPECT_EQ(SXToUtf8(SXString(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(SXString, LegacyCodePages) {
  EXPECT_EQ(SXFromCodePage("\x80\xE9", "WINDOWS-1252"), SXString(u"\u20ac\u00e9"));
  EXPECT_EQ(SXFromCodePage("\xC0\xFF", "WINDOWS-1251"), SXString(u"\u0410\u044f"));
  EXPECT_EQ(SXToCodePage(u"\u0410\u044f", "WINDOWS-1251"), std::string("\xC0\xFF"));
  EXPECT_EQ(SXToCodePage(u"a\u0416b", "ISO-8859-1"), std::string("a?b"));
  // With 0 as the substitute, an unmappable character fails the whole conversion instead of
  // becoming '?'.
  EXPECT_EQ(SXToCodePage(u"a\u0416b", "ISO-8859-1", 0), std::nullopt);
  EXPECT_EQ(SXFromCodePage("x", "NO-SUCH-CODEPAGE"), std::nullopt);
}
