/*
 * Checks the storing side of CNewXmlArch by comparing whole output files with literal text. Most
 * tests hand a lambda to Written, which opens an archive on a new temporary file, runs the lambda,
 * closes the archive and returns what follows the XML declaration. The last two tests handle their
 * files themselves: one follows what is on disk before and after Close, the other loads the stored
 * file through a RecordingTable and compares the values.
 */
#include "framework/xml/CNewXmlArch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/xml/CBase64.h"
#include "tests/framework/xml/XmlTestSupport.h"
#include "tests/support/TestSupport.h"

using ideora::test::ReadWholeFile;
using ideora::test::TempDir;
using ideora::test::WriteWholeFile;

namespace {

std::string FileText(const std::filesystem::path& p) {
  const auto bytes = ReadWholeFile(p);
  return std::string(bytes.begin(), bytes.end());
}

SXString Wide(const std::filesystem::path& p) {
  return SXFromUtf8(p.string());
}

// Writes through `write` into a fresh file and answers the text after the XML declaration.
template <typename F>
std::string Written(F write) {
  TempDir dir;
  CNewXmlArch arch;
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function returning a string.
  EXPECT_TRUE(arch.Open(Wide(dir.file("out.xml")), CNewXmlArch::kStoring));
  write(arch);
  // Close has to come before the file is read, since the text appears under its final name only
  // then.
  EXPECT_TRUE(arch.Close());
  const std::string text = FileText(dir.file("out.xml"));
  const std::string head = "<?xml version='1.0' encoding='utf-8'?>\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  return text.substr(head.size());
}

}  // namespace

TEST(CNewXmlArchWrite, ElementsAttributesAndIndentation) {
  const std::string text = Written([](CNewXmlArch& a) {
    a.BeginElement("map");
    a.WriteAttribute("flag", true);
    a.WriteAttribute("off", false);
    // Floating-point values come out with six decimals, in attributes as in elements: 2.5 gives
    // 2.500000 and 1.0 / 3 below gives 0.333333.
    a.WriteAttribute("d", 2.5);
    a.WriteAttribute("f", 0.25f);
    a.WriteAttribute("l", -7L);
    a.WriteAttribute("s", short(3));
    a.WriteAttribute("c", 'x');
    a.WriteAttribute("rgb", SXColorRGB{255, 0, 16});
    // A null pointer writes no attribute at all, even with a length of 3 beside it, so "none" is
    // absent from the expected text.
    a.WriteAttribute("none", static_cast<const char16_t*>(nullptr));
    a.WriteAttribute("none", static_cast<const char*>(nullptr));
    a.WriteAttribute("none", nullptr, 3);
    a.EndStartTag();
    a.NewLine();
    a.WriteElement("a", 5);
    a.BeginElement("topic");
    a.WriteAttribute("name", SXString(u"Main Idea"));
    a.EndStartTag();
    a.NewLine();
    a.WriteElement("text", SXString(u"x < y & z"));
    // The two bytes are UTF-8 for U+00E9; the file holds a character reference instead of the
    // bytes.
    a.WriteElement("narrow", "caf\xC3\xA9");
    a.WriteElement("when", 1.0 / 3);
    a.BeginElement("empty");
    a.EndEmptyElement();
    a.EndElement("topic");
    a.EndElement("map");
  });
  EXPECT_EQ(text,
            "<map flag='TRUE' off='FALSE' d='2.500000' f='0.250000' l='-7' s='3' c='x' "
            "rgb='RGB(255,0,16)'>\n"
            "\t<a>5</a>\n"
            "\t<topic name='Main Idea'>\n"
            "\t\t<text>x &lt; y &amp; z</text>\n"
            "\t\t<narrow>caf&#xE9;</narrow>\n"
            "\t\t<when>0.333333</when>\n"
            "\t\t<empty/>\n"
            "\t</topic>\n"
            "</map>\n");
}

TEST(CNewXmlArchWrite, AttributeValuesAreEscapedForTheirQuote) {
  const std::string text = Written([](CNewXmlArch& a) {
    a.BeginElement("a");
    // Values stand between single quotes, so the apostrophe is escaped and the double quotes stay.
    // Tab, line feed and carriage return become references because an XML parser turns the bare
    // characters into spaces. XML 1.0 has no way to write U+0001, so it is moved up by 0xE000 and
    // appears as &#xE001;.
    a.WriteAttribute("v", SXString(u"it's \"x\" <&>\ttab\nline\rcr\u0001"));
    a.EndEmptyElement();
  });
  EXPECT_EQ(text, "<a v='it&apos;s \"x\" &lt;&amp;&gt;&#9;tab&#10;line&#13;cr&#xE001;'/>\n");
}

TEST(CNewXmlArchWrite, BinaryBlocksInPiecesOf100Bytes) {
  std::vector<uint8_t> block(250);
  // Wraps at 256, so i = 37 gives 259 - 256 = 3. As 7 is odd, no two of the 250 bytes are equal,
  // and a shifted or repeated piece would show.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  const std::string text =
      Written([&](CNewXmlArch& a) { a.WriteElement("pic", block.data(), block.size()); });
  std::string expected = "<pic>";
  for (size_t at : {0, 100, 200}) {
    char piece[200];
    // The pieces hold 100, 100 and 50 bytes; the longest needs 136 characters, which fits into the
    // buffer of 200.
    const size_t n = CBase64::Encode(block.data() + at, piece, std::min<size_t>(100, 250 - at));
    expected.append(piece, n);
  }
  expected += "</pic>\n";
  EXPECT_EQ(text, expected);
  // 100 bytes do not divide by 3: every piece carries its own padding.
  EXPECT_EQ(expected.substr(5 + 134, 2), "==");
  std::vector<uint8_t> decoded;
  // Drops the 5 characters of the start tag and the 7 of the end tag with its line feed. Decode
  // has to read on after padding in the middle of the text.
  ASSERT_TRUE(CBase64::Decode(expected.substr(5, expected.size() - 5 - 7), decoded));
  EXPECT_EQ(decoded, block);
}

TEST(CNewXmlArchWrite, CDataKeepsTextAndSplitsTheEndMarker) {
  // A CDATA section cannot contain its own end marker, so the marker is cut after "]]" and a
  // second section starts with ">". Backslashes, "<" and "&" need no escaping there.
  const std::string text = Written(
      [](CNewXmlArch& a) { a.WriteCDataElement("note", u"C:\\reports\\r1 a]]>b <raw> &"); });
  EXPECT_EQ(text, "<note><![CDATA[C:\\reports\\r1 a]]]]><![CDATA[>b <raw> &]]></note>\n");
}

TEST(CNewXmlArchWrite, ReplacesTheFileOnlyWhenClosed) {
  TempDir dir;
  const auto file = dir.file("plan.opml");
  WriteWholeFile(file, {'o', 'l', 'd'});
  {
    CNewXmlArch arch;
    ASSERT_TRUE(arch.Open(Wide(file), CNewXmlArch::kStoring));
    arch.WriteElement("a", 1);
    EXPECT_EQ(FileText(file), "old") << "written beside until closed";
  }  // never closed: abandoned
  EXPECT_EQ(FileText(file), "old");
  // Counts the directory entries: the abandoned archive must have removed its partly written file,
  // leaving just the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  CNewXmlArch arch;
  ASSERT_TRUE(arch.Open(Wide(file), CNewXmlArch::kStoring));
  arch.WriteElement("unfinished", 1);
  ASSERT_TRUE(arch.Open(Wide(file), CNewXmlArch::kStoring)) << "starting again drops the first";
  EXPECT_EQ(FileText(file), "old");
  arch.WriteElement("a", 1);
  ASSERT_TRUE(arch.Close());
  EXPECT_EQ(FileText(file), "<?xml version='1.0' encoding='utf-8'?>\n<a>1</a>\n");

  CNewXmlArch nowhere;
  EXPECT_FALSE(nowhere.Open(Wide(dir.file("missing/dir/x.xml")), CNewXmlArch::kStoring));
  EXPECT_EQ(nowhere.GetError(), CNewXmlArch::kErrOpenFile);
  EXPECT_TRUE(nowhere.GetErrorText().empty()) << "no log entry for a file that cannot be made";
}

TEST(CNewXmlArchWrite, WhatIsWrittenReadsBack) {
  TempDir dir;
  const auto file = dir.file("round.xml");
  // Mixes quotes, white space, markup characters, a character outside the 16-bit range and two
  // control characters, so each kind of escaping has to be undone on loading.
  const SXString name = u"it's \"quoted\"\ttab\nline <&> \u00e4\u20ac\U0001F600 \u0001\u001F";
  const SXString cdata = u"C:\\reports\\r ]]> end\n\u0416";
  {
    CNewXmlArch arch;
    ASSERT_TRUE(arch.Open(Wide(file), CNewXmlArch::kStoring));
    arch.BeginElement("map");
    arch.EndStartTag();
    arch.BeginElement("topic");
    arch.WriteAttribute("name", name);
    arch.EndStartTag();
    arch.WriteCDataElement("text", cdata);
    arch.EndElement("topic");
    arch.EndElement("map");
    ASSERT_TRUE(arch.Close());
  }
  ideora::test::RecordingTable t;
  CNewXmlArch arch;
  ASSERT_TRUE(arch.Open(Wide(file), CNewXmlArch::kLoading));
  ASSERT_TRUE(arch.SetTagTable(&t.table));
  ASSERT_EQ(arch.Parse(), 0) << SXToUtf8(arch.GetErrorText());
  // The cells still hold the values of the last element of their tag after Parse, so they can be
  // examined here.
  const SXString* read = t.topic->GetCurrentCell()->attributes.Find(u"name");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(*read, name);
  ASSERT_TRUE(t.text->GetCurrentCell()->cdata.present);
  EXPECT_EQ(t.text->GetCurrentCell()->cdata.text, cdata);
}
