/*
 * Table-driven tests pin the exact text that two HTML escapers, a link filter and a
 * hyperlink-record converter return for UTF-16 input. Each test loops over its own table and
 * shares no state with the others. A mismatch prints the row's input as UTF-8, which identifies
 * the failing row.
 */
#include <gtest/gtest.h>

#include "interchange/web/LMHtmlText.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"

namespace {

struct Case {
  const char16_t* in;
  const char16_t* out;
};

TEST(HtmlText, EscapeTurnsLineEndsAndTabsIntoMarkupAndEscapesTheRest) {
  // A CRLF pair must give one <BR>, not two, while a lone CR passes through unchanged.
  const Case cases[] = {
      {u"a\r\nb", u"a<BR>b"},
      {u"a\nb", u"a<BR>b"},
      {u"a\rb", u"a\rb"},
      {u"x\ty", u"x&nbsp;&nbsp;&nbsp;&nbsp;y"},
      {u"<b>&\"'", u"&lt;b&gt;&amp;&quot;&#39;"},
      {u"\"><script>alert(1)</script>", u"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {u"50% über", u"50% über"},
      {u"", u""},
  };
  // EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(HtmlEscape(c.in), SXString(c.out)) << SXToUtf8(c.in);
}

TEST(HtmlText, AttributeValuesKeepTheirLinesAsReferences) {
  // Unlike in HtmlEscape, a lone CR counts as a line end here, so the first row yields three
  // references, with CRLF giving just one.
  const Case cases[] = {
      {u"a\r\nb\nc\rd", u"a&#10;b&#10;c&#10;d"},
      {u"\" onmouseover='x' <", u"&quot; onmouseover=&#39;x&#39; &lt;"},
      {u"a&b", u"a&amp;b"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlAttribute(c.in), SXString(c.out)) << SXToUtf8(c.in);
}

TEST(HtmlText, OnlyWebMailFragmentAndRelativeLinksAreKept) {
  // An empty result means the link is dropped. Schemes match in any case but keep their spelling,
  // outer spaces are trimmed, and a tab or newline inside "javascript:" must not get it accepted.
  // The drive prefix "c:" is refused too.
  const Case cases[] = {
      {u"http://example.com/a?b#c", u"http://example.com/a?b#c"},
      {u"HTTPS://example.com", u"HTTPS://example.com"},
      {u"ftp://host/file", u"ftp://host/file"},
      {u"mailto:a@b.c", u"mailto:a@b.c"},
      {u"#Task-7", u"#Task-7"},
      {u"docs/plan.html", u"docs/plan.html"},
      {u"../up.html", u"../up.html"},
      {u"/abs/path.pdf", u"/abs/path.pdf"},
      {u"  http://x.y  ", u"http://x.y"},
      {u"javascript:alert(1)", u""},
      {u" JavaScript:alert(1)", u""},
      {u"java\tscript:alert(1)", u""},
      {u"java\nscript:alert(1)", u""},
      {u"\x01javascript:alert(1)", u""},
      {u"vbscript:x", u""},
      {u"data:text/html,<script>alert(1)</script>", u""},
      {u"file:///etc/passwd", u""},
      {u"c:\\docs\\a.pdf", u""},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(LMSafeHref(c.in), SXString(c.out)) << SXToUtf8(c.in);
}

TEST(HtmlText, TopicLinksBecomeHrefsByTheirKind) {
  struct LinkCase {
    HyperLinkRecord record;
    const char16_t* out;
  };
  const LinkCase cases[] = {
      {{u"www.example.com", kLinkUrl, 0}, u"http://www.example.com"},
      {{u"https://example.com", kLinkUrl, 0}, u"https://example.com"},
      {{u"javascript:alert(1)", kLinkUrl, 0}, u""},
      {{u"someone@example.com", kLinkEmail, 0}, u"mailto:someone@example.com"},
      {{u"mailto:someone@example.com", kLinkEmail, 0}, u"mailto:someone@example.com"},
      {{u"..\\docs\\a.pdf", kLinkFile, 1}, u"../docs/a.pdf"},
      {{u"12", kLinkTopic, 0}, u""},
      {{u"", kLinkNone, 0}, u""},
  };
  for (const LinkCase& c : cases)
    EXPECT_EQ(LMWebLinkOf(c.record), SXString(c.out)) << SXToUtf8(c.record.target);
}

}  // namespace
