/*
 * Feeds RTF to the reader and compares the paragraphs, runs and formats that come out, then checks
 * that the writer's output reads back as the same data. Parse drives the reader through a
 * paragraph sink and moves the sink's paragraphs into a Parsed together with the success flag and
 * the error, and TextOf joins them into one string. Other tests cover the prefix test and the
 * plain-text conversion, both of which take wide strings, the latter narrow ones as well.
 */
#include "view/text/CSXRtfReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "view/text/CSXRtfWriter.h"

namespace {

// Paragraphs are taken from the sink even when reading fails, so ok has to be checked before they
// are used.
struct Parsed {
  bool ok = false;
  SXRtfError error;
  std::vector<SXRtfParagraph> paragraphs;
};

Parsed Parse(std::string_view rtf) {
  Parsed p;
  CSXRtfParagraphSink sink;
  p.ok = CSXRtfReader::Read(rtf, sink, &p.error);
  p.paragraphs = std::move(sink.paragraphs);
  return p;
}

// The newline goes between paragraphs and not after the last one, so "one\par two\par" gives
// "one\ntwo". A \line stays inside its run as U+2028.
SXString TextOf(const Parsed& p) {
  SXString out;
  for (size_t i = 0; i < p.paragraphs.size(); ++i) {
    if (i) out += u'\n';
    for (const auto& run : p.paragraphs[i].runs) out += run.text;
  }
  return out;
}

TEST(CSXRtfReader, DecodesTextEscapesAndCodePages) {
  struct Case {
    const char* rtf;
    std::u16string text;
  };
  const Case cases[] = {
      {R"({\rtf1 Hello})", u"Hello"},
      {R"({\rtf1 a\tab b\line c})", u"a\tb\u2028c"},
      {R"({\rtf1 \{x\}\\})", u"{x}\\"},
      {R"({\rtf1 a\~b\emdash c})", u"a\u00A0b\u2014c"},
      // \u with its fallback skipped; \uc changes the fallback length; negative values wrap
      {R"({\rtf1 \u1055?\u1088?})", u"\u041F\u0440"},
      {R"({\rtf1\uc2 \u1055\'cf\'cfx})", u"\u041Fx"},
      {R"({\rtf1\uc0 \u-3913 z})", u"\uF0B7z"},
      {R"({\rtf1 {\uc3 \u8364 abc}d})", u"\u20ACd"},
      // \'hh under the font's charset: Windows-1252 and Windows-1251
      {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}}\f0 \'e9\'80})", u"\u00E9\u20AC"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fcharset204 Arial;}}\f0 \'cf\'f0\'e8})", u"\u041F\u0440\u0438"},
      // no charset: the document's code page decides
      {R"({\rtf1\ansi\ansicpg1251 \'cf})", u"\u041F"},
      {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}}\f0 \'cf})", u"\u041F"},
      // charset 0 is Windows-1252 whatever \ansicpg says; charset 1 is the document's page
      {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset0 Arial;}}\f0 \'e9\'cf})", u"\u00E9\u00CF"},
      {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset1 Arial;}}\f0 \'cf})", u"\u041F"},
      // double-byte code page with an ASCII trail byte
      {R"({\rtf1{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \'82\'a0\'83e})", u"\u3042\u30C6"},
      // unknown words and destinations are skipped
      {R"({\rtf1 {\*\unknowndest secret}\unknownword a{\*\generator x;}b})", u"ab"},
      {R"({\rtf1 {\info{\title T}}{\stylesheet{\s0 Normal;}}x})", u"x"},
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK "u"}{\fldrslt link}}})", u"link"},
      {R"({\rtf1 a{\pict\bin3 }}}}b})", u"ab"},
      {R"({\rtf1 a{\v hidden}b})", u"ab"},
      {"{\\rtf1 a\r\nb}", u"ab"},
      {R"({\rtf1 one\par two\par})", u"one\ntwo"},
      {R"({\rtf1 one\par\par})", u"one\n"},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.rtf);
    ASSERT_TRUE(p.ok) << c.rtf << ": " << p.error.message;
    // Both sides are turned into UTF-8 so that a failure prints readable text.
    EXPECT_EQ(SXToUtf8(TextOf(p)), SXToUtf8(c.text)) << c.rtf;
  }
}

TEST(CSXRtfReader, ReadsFormats) {
  const Parsed p = Parse(
      R"({\rtf1\ansi\deff1{\fonttbl{\f0\froman\fprq2\fcharset204 Times New Roman;}{\f1\fswiss Arial;}})"
      R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
      R"(\pard\qc\li720\ri360\fi-180 plain {\b\i\ul\strike\fs32\cf1\highlight2\f0 all}\par)"
      R"(\pard\qr right\ulnone\b0 x})");
  ASSERT_TRUE(p.ok) << p.error.message;
  ASSERT_EQ(p.paragraphs.size(), 2u);
  const auto& first = p.paragraphs[0];
  EXPECT_EQ(first.format.align, SXRtfAlign::Centre);
  EXPECT_EQ(first.format.leftIndent, 720);
  EXPECT_EQ(first.format.rightIndent, 360);
  EXPECT_EQ(first.format.firstIndent, -180);
  ASSERT_EQ(first.runs.size(), 2u);
  EXPECT_EQ(first.runs[0].format.face, u"Arial");  // \deff1
  // \f1 gives a family but no pitch, so the low bits stay 0; \f0 with \froman and \fprq2 gives
  // 0x12 below.
  EXPECT_EQ(first.runs[0].format.pitchFamily, 0x20);
  const SXRtfCharFormat& all = first.runs[1].format;
  EXPECT_TRUE(all.bold && all.italic && all.underline && all.strike);
  EXPECT_EQ(all.halfPoints, 32);
  // Colours are held as 0xRRGGBB: entry 1, red 255, is 0xFF0000 and entry 2, blue 255, is
  // 0x0000FF.
  EXPECT_EQ(all.color, 0xFF0000u);
  EXPECT_EQ(all.background, 0x0000FFu);
  EXPECT_EQ(all.face, u"Times New Roman");
  EXPECT_EQ(all.charset, 204);
  EXPECT_EQ(all.pitchFamily, 0x12);
  EXPECT_EQ(p.paragraphs[1].format.align, SXRtfAlign::Right);
  // \pard resets the paragraph format, so the 720 twips of the first paragraph do not carry over.
  EXPECT_EQ(p.paragraphs[1].format.leftIndent, 0);
}

// \cfN and \cbN index the colour table from 0: an entry 0 with a colour gives that colour,
// the usual empty entry 0 and an index past the table give automatic.
TEST(CSXRtfReader, ColourIndexZeroTakesAnExplicitEntry) {
  // In the third case \cf has no number and counts as 0, which picks the explicit entry 0x010203,
  // while \cb5 lies past the one-entry table.
  const struct {
    const char* rtf;
    std::optional<uint32_t> color, background;
  } cases[] = {
      {R"({\rtf1{\colortbl\red0\green128\blue0;\red255\green0\blue0;}\cf0\cb1 x})", 0x008000u,
       0xFF0000u},
      {R"({\rtf1{\colortbl;\red255\green0\blue0;}\cf0\cb0 x})", std::nullopt, std::nullopt},
      {R"({\rtf1{\colortbl\red1\green2\blue3;}\cf\cb5 x})", 0x010203u, std::nullopt},
      {R"({\rtf1\cf0 x})", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.rtf);
    ASSERT_TRUE(p.ok) << c.rtf;
    ASSERT_EQ(p.paragraphs.size(), 1u);
    ASSERT_EQ(p.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(p.paragraphs[0].runs[0].format.color, c.color) << c.rtf;
    EXPECT_EQ(p.paragraphs[0].runs[0].format.background, c.background) << c.rtf;
  }
}

TEST(CSXRtfReader, RefusesMalformedInputWithAnError) {
  // The braces are balanced, so only the depth can be the reason for the refusal; the error text
  // is searched for "nested" to confirm it.
  const std::string deep = "{\\rtf1 " + std::string(100000, '{') + std::string(100000, '}') + "}";
  // Covers a wrong start, an unclosed group, a number of eleven digits, bad or cut-off hex digits,
  // a \bin length that is negative or longer than the data, a lone backslash at the end and a
  // 36-letter control word.
  const char* const bad[] = {
      "plain text",           " {\\rtf1 x}",
      "{\\rtf1 unterminated", "{\\rtf1 \\fs99999999999 x}",
      "{\\rtf1 \\'zz}",       "{\\rtf1 \\'a",
      "{\\rtf1 \\bin99 ab}",  "{\\rtf1 \\bin-1 ab}",
      "{\\rtf1 \\",           "{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghij x}",
  };
  for (const char* rtf : bad) {
    const Parsed p = Parse(rtf);
    EXPECT_FALSE(p.ok) << rtf;
    EXPECT_FALSE(p.error.message.empty()) << rtf;
  }
  const Parsed nested = Parse(deep);
  EXPECT_FALSE(nested.ok);
  EXPECT_NE(nested.error.message.find("nested"), std::string::npos);
}

TEST(CSXRtfReader, ClampsLargeNumbers) {
  const Parsed p = Parse(
      R"({\rtf1{\colortbl;\red9999\green-5\blue0;}\fs2000000000\li-2147483648\uc2000000000\cf2000000000 a\u99999999 b})");
  ASSERT_TRUE(p.ok) << p.error.message;
  ASSERT_FALSE(p.paragraphs[0].runs.empty());
  const auto& f = p.paragraphs[0].runs[0].format;
  // The limit is 3276 half points, or 1638 points.
  EXPECT_EQ(f.halfPoints, 3276);
  EXPECT_FALSE(f.color.has_value());  // index outside the table: automatic
  // -31680 twips are 22 inches at 1440 to the inch.
  EXPECT_EQ(p.paragraphs[0].format.leftIndent, -31680);
  EXPECT_EQ(SXToUtf8(TextOf(p)), "a");  // the out-of-range \u is dropped, its fallback skipped
}

TEST(CSXRtfReader, IsRtfOnlyForTheExactPrefix) {
  EXPECT_TRUE(CSXRtfReader::IsRtf(SXStringView(u"{\\rtf1 x}")));
  // The bare prefix is enough; no version digit or closing brace is needed.
  EXPECT_TRUE(CSXRtfReader::IsRtf(SXStringView(u"{\\rtf")));
  EXPECT_FALSE(CSXRtfReader::IsRtf(SXStringView(u" {\\rtf1 x}")));
  EXPECT_FALSE(CSXRtfReader::IsRtf(SXStringView(u"{\\RTF1 x}")));
  EXPECT_FALSE(CSXRtfReader::IsRtf(SXStringView(u"{\\rt")));
}

TEST(RtfToPlainText, GivesTheTextOfRtfAndPassesPlainTextThrough) {
  // Here \line becomes a newline like \par, not the U+2028 that the reader itself delivers.
  EXPECT_EQ(RtfToPlainText(SXStringView(u"{\\rtf1 {\\b Zeta}\\par a\\line b}")), u"Zeta\na\nb");
  EXPECT_EQ(RtfToPlainText(SXStringView(u"plain {\\b not rtf}")), u"plain {\\b not rtf}");
  EXPECT_EQ(RtfToPlainText(SXStringView(u"{\\rtf1 broken")), u"");
  // characters above 0x7F in a wide string are themselves, not code-page bytes
  EXPECT_EQ(RtfToPlainText(SXStringView(u"{\\rtf1 \u00E9\u041F}")), u"\u00E9\u041F");
  // A narrow string is read as raw bytes, so 0xCF is decoded through code page 1251 and becomes
  // U+041F.
  EXPECT_EQ(RtfToPlainText(std::string_view("{\\rtf1\\ansicpg1251 \xcf}")), u"\u041F");
  SXRtfError error;
  // This overload returns no value for unreadable RTF and fills in the error, while the wide one
  // above gives an empty string.
  EXPECT_FALSE(RtfToPlainText(std::string_view("{\\rtf1"), &error).has_value());
  EXPECT_FALSE(error.message.empty());
}

TEST(CSXRtfWriter, WritesWhatTheReaderReadsBack) {
  SXRtfCharFormat bold;
  bold.bold = true;
  bold.face = u"Times New Roman";
  bold.charset = 204;
  bold.pitchFamily = 0x12;
  bold.color = 0x112233;
  SXRtfCharFormat plain;
  plain.face = u"Arial";
  // 21 half points are 10.5 points, an odd value that rounding to whole points would lose.
  plain.halfPoints = 21;
  plain.background = 0xFFFF00;
  std::vector<SXRtfParagraph> paras(3);
  paras[0].format.align = SXRtfAlign::Justify;
  paras[0].format.firstIndent = 360;
  // The first run holds braces, a backslash and a semicolon, which the writer must keep from being
  // read as syntax; the second has a tab, a line separator and a character outside the 16-bit
  // range.
  paras[0].runs = {{u"\u041F\u0440 {x}\\;", bold}, {u"a\tb\u2028c\u00A0\u20AC\U0001F600", plain}};
  paras[1].mark = bold;  // an empty paragraph keeps its format
  paras[2].format.spaceBefore = 120;
  paras[2].runs = {{u"end", plain}};
  const std::string rtf = CSXRtfWriter::Write(paras);
  // The loop variable is unsigned because a byte of 0x80 or more in a signed char would be
  // negative and pass the comparison.
  for (unsigned char c : rtf) ASSERT_LT(c, 0x80) << rtf;          // seven-bit output
  EXPECT_NE(rtf.find("\\u1055\\'cf"), std::string::npos) << rtf;  // Windows-1251 fallback

  const Parsed back = Parse(rtf);
  ASSERT_TRUE(back.ok) << back.error.message << "\n" << rtf;
  ASSERT_EQ(back.paragraphs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.paragraphs[i].format, paras[i].format) << i;
    ASSERT_EQ(back.paragraphs[i].runs.size(), paras[i].runs.size()) << i;
    for (size_t r = 0; r < paras[i].runs.size(); ++r) {
      EXPECT_EQ(SXToUtf8(back.paragraphs[i].runs[r].text), SXToUtf8(paras[i].runs[r].text));
      EXPECT_EQ(back.paragraphs[i].runs[r].format, paras[i].runs[r].format) << i << "/" << r;
    }
  }
  // An empty paragraph has no run to carry a format, so its mark is compared separately from the
  // loop.
  EXPECT_EQ(back.paragraphs[1].mark, bold);
}

}  // namespace
