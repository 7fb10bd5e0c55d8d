/*
 * Checks ReplaceAll, which changes a string in place, and the printf-like SXFormat.
 */
#include "framework/xml/SXXmlText.h"

#include <gtest/gtest.h>

TEST(SXXmlText, ReplaceAllGoesOnAfterEachReplacement) {
  struct Case {
    std::string text, from, to, expected;
  };
  const Case cases[] = {
      {"a,b,,c", ",", ";", "a;b;;c"},
      {"aaa", "a", "aa", "aaaaaa"},  // the replacement is not searched again
      {"]]>]]>", "]]>", "]]]]><![CDATA[>", "]]]]><![CDATA[>]]]]><![CDATA[>"},
      {"abc", "", "x", "abc"},
      {"abc", "abc", "", ""},
  };
  // Each row runs on narrow and wide strings, which must agree. An empty search text leaves the
  // string as it was.
  for (const Case& c : cases) {
    std::string narrow = c.text;
    ReplaceAll(narrow, c.from, c.to);
    EXPECT_EQ(narrow, c.expected);
    SXString wide = SXFromUtf8(c.text);
    ReplaceAll(wide, SXFromUtf8(c.from), SXFromUtf8(c.to));
    EXPECT_EQ(wide, SXFromUtf8(c.expected));
  }
}

TEST(SXXmlText, FormatsToTheNeededLength) {
  EXPECT_EQ(SXFormat("Misplaced tag %s is ignored.", "note"), "Misplaced tag note is ignored.");
  const std::string longText(5000, 'x');
  // 5000 characters plus two brackets make 5002, so a result cut at a fixed buffer would be
  // noticed.
  EXPECT_EQ(SXFormat("[%s]", longText.c_str()).size(), 5002u);
  EXPECT_EQ(SXFormat("%d_%d", 7, -1), "7_-1");
}
