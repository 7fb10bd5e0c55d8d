/*
 * Tests the text conversions and case changes. The buffer conversions take a capacity that
 * includes the terminator and return the buffer, or null when the text does not fit or the source
 * is null.
 */
#include "framework/io/SXTextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SXTextHelpers, ConversionsFillTheBufferOrReportNothing) {
  char narrow[16];
  const SXString text = u"T\u00e9xt";
  ASSERT_EQ(WideToUtf8(narrow, text.data(), text.size(), sizeof narrow), narrow);
  EXPECT_STREQ(narrow, "T\xC3\xA9xt");
  EXPECT_EQ(WideToUtf8(narrow, text.data(), text.size(), 5), nullptr);  // 5 bytes + NUL
  EXPECT_NE(WideToUtf8(narrow, text.data(), text.size(), 6), nullptr);
  EXPECT_EQ(WideToUtf8(narrow, nullptr, 0, sizeof narrow), nullptr);

  char16_t wide[8];
  ASSERT_EQ(Utf8ToWide(wide, "a\xE2\x82\xAC", 4, 8), wide);
  EXPECT_EQ(SXString(wide), u"a\u20ac");
  EXPECT_EQ(Utf8ToWide(wide, "abc", 3, 3), nullptr);

  char out[8];
  // The literal is split because a hex escape takes in every hex digit that follows, so "\xFFb"
  // would be read as one escape.
  ASSERT_NE(AnsiToUtf8(out,
                       "a\xFF"
                       "b",
                       3, sizeof out),
            nullptr);
  EXPECT_STREQ(out,
               "a\xEF\xBF\xBD"
               "b");  // a malformed byte becomes U+FFFD
  ASSERT_NE(Utf8ToAnsi(out, "ok", 2, sizeof out), nullptr);
  EXPECT_STREQ(out, "ok");

  const SXString alloc = Utf8ToWideAlloc("Karte", 5);
  EXPECT_EQ(alloc, u"Karte");
  EXPECT_EQ(Utf8ToCodePageAlloc("x\xC3\xA9", 3), "x\xC3\xA9");
}

TEST(SXTextHelpers, CaseChangesCoverLatinGreekAndCyrillic) {
  SXString s = u"abc \u00e9\u00ff \u0101\u017e \u03b1\u03c2 \u0430\u0451 \u00df1";
  EXPECT_EQ(MakeUpper(s), u"ABC \u00c9\u0178 \u0100\u017d \u0391\u03a3 \u0410\u0401 \u00df1");
  // The input is the result of MakeUpper, which changed the string in place. That is why the final
  // sigma U+03C2 comes back as the ordinary U+03C3: both share one capital.
  EXPECT_EQ(MakeLower(s), u"abc \u00e9\u00ff \u0101\u017e \u03b1\u03c3 \u0430\u0451 \u00df1");
  char16_t buffer[] = u"Mixed";
  EXPECT_EQ(MakeUpper(buffer), buffer);
  EXPECT_EQ(SXString(buffer), u"MIXED");
  EXPECT_EQ(SXString(MakeLower(buffer)), u"mixed");
  EXPECT_EQ(MakeUpper(static_cast<char16_t*>(nullptr)), nullptr);
  // Subtracting 0x20, as for its Latin-1 neighbours, would turn it into U+00D7, the multiplication
  // sign.
  EXPECT_EQ(SXToUpper(u'\u00f7'), u'\u00f7');  // the division sign has no case
}

}  // namespace
