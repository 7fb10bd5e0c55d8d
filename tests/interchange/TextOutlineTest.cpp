/*
 * Checks the text outline reader and writer against literal bytes and against each other. Reader
 * tests import bytes into a document and compare the dump of its pages, where children are
 * indented by two more blanks and notes stand in brackets. Writer tests build a map, export it and
 * compare the bytes, or read them back with the matching dialect. RTF output is parsed again with
 * CSXRtfReader, so that text and run formats are compared rather than the exact markup.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "interchange/textoutline/CLMTextOutline.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/interchange/InterchangeFixture.h"
#include "tests/support/TestSupport.h"
#include "view/text/CSXRtfWriter.h"

namespace ideora::test {
namespace {

// Imports into a document without pages, so each page in the dump comes from the import. A failed
// import is reported with the reader's error but does not stop the caller. `pages` may be null.
std::string ImportDump(const std::string& bytes, int32_t dialect, int32_t* pages = nullptr) {
  auto doc = EmptyDocument();
  CLMTextOutline reader(doc.get());
  EXPECT_TRUE(reader.ImportBytes(bytes, dialect)) << SXToUtf8(reader.GetError());
  std::string out;
  for (int32_t i = 0; i < PageCount(*doc); ++i) out += DumpPage(*doc, i);
  if (pages) *pages = PageCount(*doc);
  return out;
}

// Gives the string form of a single link, which Add takes as its last argument.
std::u16string Link(const std::u16string& target, int32_t kind) {
  CLMSingleHyperLink link;
  link.AddLink(HyperLinkRecord{target, kind, 0});
  return link.ToString();
}

struct ReadCase {
  const char* name;
  int32_t dialect;
  std::string bytes;
  std::string tree;
};

TEST(TextOutlineReader, BuildsPagesAsTheExamplesSay) {
  // Each level of indentation is one tab or one blank, and a topic lies at most one level below
  // the topic before it. In "blank per level", a has two blanks but Top is at level 0, so a lands
  // at level 1; b then reaches level 2 below it, and c stands beside b. An unindented line after
  // indented ones is joined to the last topic with a blank, as Delta is to Gamma. Without any
  // indentation, the first line becomes the parent of the rest.
  const ReadCase cases[] = {
      {"empty file", 0, "", "\n"},
      {"tab indented, level-0 line continues", 0, "Alpha\r\n\tBeta\r\n\t\tGamma\r\nDelta\r\n",
       "Page1\n  Alpha\n    Beta\n      Gamma Delta\n"},
      {"blank per level, one level deeper at most", 0, "Top\n  a\n  b\n  c\n",
       "Page1\n  Top\n    a\n      b\n      c\n"},
      {"jump from 1 to 4", 0, "A\n\tB\n\t\t\t\tC\n", "Page1\n  A\n    B\n      C\n"},
      {"note and its continuation", 0, "A\r\n\tB\r\n>>Note: first\r\nsecond\r\n\tC\r\n",
       "Page1\n  A\n    B [first|second]\n    C\n"},
      {"link after note is appended", 0, "A\n>>Note: n\n>>Link: http://x\n",
       "Page1\n  A [n|Hyperlink: http://x]\n"},
      {"note after link replaces it", 0, "A\n>>Link: http://x\n>>Note: n\n", "Page1\n  A [n]\n"},
      {"new map pages", 0, "A\n>>New Map 2\nB\n>>New Map 3\nC\n",
       "Page1\n  A\nPage2\n  B\nPage3\n  C\n"},
      {"numbered dialect", 1, "Main\n1 Alpha\n1.1 Beta\n2 Gamma\nmore\n",
       "Page1\n  Main\n    Alpha\n      Beta\n    Gamma more\n"},
      {"no indentation at all", 0, "First\nSecond\nThird\n",
       "Page1\n  First\n    Second\n    Third\n"},
      {"blanks after a tab unit continue the text", 0, "A\n\tB\n  kept\n\n",
       "Page1\n  A\n    B   kept \n"},
      {"last line without line feed", 0, "A\n\tB", "Page1\n  A\n    B\n"},
      {"numbered lines indented by tabs", 1, "\tA\n\t\t1 A1\n\t\t2 A2\n\tB\n",
       "Page1\n  A\n    A1\n    A2\n  B\n"},
  };
  for (const ReadCase& c : cases) {
    int32_t pages = 0;
    // An empty file: one new page whose main topic keeps its default text.
    const std::string tree = ImportDump(c.bytes, c.dialect, &pages);
    // The dump then shows the main topic's default text, which is not spelled out here; it is
    // enough that it is not a page name.
    if (c.bytes.empty()) {
      EXPECT_EQ(pages, 1) << c.name;
      EXPECT_EQ(tree.find("Page1"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(tree, c.tree) << c.name;
    }
  }
}

TEST(TextOutlineReader, DialectSwitchesTheDocumentNumbering) {
  for (int32_t dialect : {1, 0}) {
    auto doc = EmptyDocument();
    doc->GetKernel()->BeginChange();
    // The property starts as the opposite of what the import must leave, so a reader that did not
    // touch it would fail for either dialect.
    doc->GetProperties()->SetBool(kPropAutoNumbering, dialect == 0);
    doc->GetKernel()->EndChange();
    CLMTextOutline reader(doc.get());
    ASSERT_TRUE(reader.ImportBytes("A\n", dialect));
    EXPECT_EQ(doc->GetProperties()->GetBool(kPropAutoNumbering, false), dialect == 1);
  }
}

TEST(TextOutlineReader, OverlongLineIsAnErrorAndChangesNothing) {
  auto doc = OnePageDocument();
  Add(*doc, MainTopic(*doc, 0), u"Kept");
  const std::string before = DumpPage(*doc, 0);
  // The two lines before the overlong one are valid. That the page count and the dump stay the
  // same shows that nothing is built before the whole input has been accepted.
  std::string bytes =
      "A\r\n\tB\r\n" + std::string(CLMTextOutline::kMaxLineLength + 1, 'x') + "\r\nC\r\n";
  CLMTextOutline reader(doc.get());
  EXPECT_FALSE(reader.ImportBytes(bytes, 0));
  EXPECT_NE(SXToUtf8(reader.GetError()).find("Line 3"), std::string::npos);
  EXPECT_EQ(PageCount(*doc), 1);
  EXPECT_EQ(DumpPage(*doc, 0), before);
  // A line of exactly the limit still reads.
  bytes = std::string(CLMTextOutline::kMaxLineLength, 'y') + "\n";
  // The same reader works again after its failure, and the import adds a page beside the existing
  // one.
  EXPECT_TRUE(reader.ImportBytes(bytes, 0));
  EXPECT_EQ(PageCount(*doc), 2);
}

TEST(TextOutlineReader, BinaryDataIsNoOutline) {
  auto doc = OnePageDocument();
  CLMTextOutline reader(doc.get());
  // The lengths are given because the literals hold zero bytes. In the second input the bytes
  // decode as UTF-16 to "A" and then a zero character. Zero bytes alone are no error, since every
  // plain letter in UTF-16 has one.
  for (const std::string& bytes : {std::string("A\0B\n\t\0\n", 7), std::string("\xff\xfe"
                                                                               "A\0\0\0",
                                                                               6)}) {
    EXPECT_FALSE(reader.ImportBytes(bytes, 0));
    EXPECT_EQ(reader.GetError(), u"The file holds binary data, not a text outline.");
  }
  EXPECT_EQ(PageCount(*doc), 1);
}

TEST(TextOutlineReader, HostileBytesReadWithoutHarm) {
  // The literals are split after a mark because a hex escape takes in all hex digits that follow,
  // and "A" is one.
  const std::string inputs[] = {
      std::string("\xff\xfe"
                  "A\0\n\0\t\0B\0",
                  10),  // UTF-16 with its mark
      "\xef\xbb\xbf"
      "A\n\tB\n",                                 // UTF-8 mark
      "Caf\xe9\n\tna\xefve\n",                    // Latin-1
      "Caf\xc3\xa9\n\t\xe2\x82\xac 5\n",          // UTF-8 without its mark
      "99999999999999999999.1 x\n1.1.1.1.1 y\n",  // huge numbers
      "\r\r\r\n\n\n>>Note: \n>>Link: \n>>New Map \n",
  };
  // Only the first four inputs have an expected tree, and only in dialect 0. For the others it is
  // enough that ImportDump sees the import succeed.
  const std::string expected[] = {"Page1\n  A\n    B\n", "Page1\n  A\n    B\n",
                                  "Page1\n  Caf\xc3\xa9\n    na\xc3\xafve\n",
                                  "Page1\n  Caf\xc3\xa9\n    \xe2\x82\xac 5\n"};
  for (size_t i = 0; i < std::size(inputs); ++i) {
    for (int32_t dialect : {0, 1}) {
      const std::string tree = ImportDump(inputs[i], dialect);
      if (i < std::size(expected) && dialect == 0) {
        EXPECT_EQ(tree, expected[i]) << i;
      }
    }
  }
}

// Main topics A and B; A has A1 and A2.
std::unique_ptr<CLMDocument> SmallMap() {
  auto doc = OnePageDocument();
  ILMBranchPos* a = Add(*doc, MainTopic(*doc, 0), u"A");
  Add(*doc, a, u"A1");
  Add(*doc, a, u"A2");
  Add(*doc, MainTopic(*doc, 0), u"B");
  return doc;
}

TEST(TextOutlineWriter, WritesTheExampleBytes) {
  auto doc = SmallMap();
  CLMTextOutline writer(doc.get());
  writer.SetWriteNumbering(true);
  writer.SetWriteNotes(false);
  // Top topics are indented one unit, so that B does not read back as part of A2.
  EXPECT_EQ(writer.ExportToString(), "\tA\r\n\t\t1 A1\r\n\t\t2 A2\r\n\tB\r\n");

  CLMTextOutline blanks(doc.get());
  blanks.SetIndentMode(1);
  // Mode 1 indents by one blank a level instead of one tab. Numbering is off unless asked for.
  EXPECT_EQ(blanks.ExportToString(), " A\r\n  A1\r\n  A2\r\n B\r\n");

  CLMTextOutline flat(doc.get());
  flat.SetWriteIndentation(false);
  EXPECT_EQ(flat.ExportToString(), "A\r\nA1\r\nA2\r\nB\r\n");
}

TEST(TextOutlineWriter, NotesLinksAndOnlyTheFirstPage) {
  auto doc = OnePageDocument();
  ILMBranchPos* target = Add(*doc, MainTopic(*doc, 0), u"Target");
  // A topic link points to the ID of the target's task object, not to the topic's text. The writer
  // looks the topic up and writes its text, "Target".
  const auto id = dynamic_cast<CSXObject*>(target->GetBranch()->GetTask())->GetID();
  Add(*doc, MainTopic(*doc, 0), u"Ref", u"line one\nline two",
      Link(SXFromUtf8(std::to_string(id)), kLinkTopic));
  Add(*doc, MainTopic(*doc, 0), u"Web", u"", Link(u"https://example.org/a?b=1&c", kLinkUrl));
  doc->AddPage();
  Add(*doc, MainTopic(*doc, 1), u"Second page");
  CLMTextOutline writer(doc.get());
  // The second line of the note is written without indentation or mark, which the reader takes as
  // a continuation of the note. The second page is left out.
  EXPECT_EQ(writer.ExportToString(),
            "\tTarget\r\n\tRef\r\n>>Note: line one\r\nline two\r\n>>Link: Target\r\n"
            "\tWeb\r\n>>Link: https://example.org/a?b=1&c\r\n");
  CLMTextOutline bare(doc.get());
  bare.SetWriteLinks(false);
  bare.SetWriteNotes(false);
  EXPECT_EQ(bare.ExportToString(), "\tTarget\r\n\tRef\r\n\tWeb\r\n");
}

TEST(TextOutlineWriter, WrittenOutlineReadsBackToTheSameTree) {
  auto doc = OnePageDocument();
  ILMBranchPos* a = Add(*doc, MainTopic(*doc, 0), u"Alpha", u"a note\nover two lines");
  ILMBranchPos* a1 = Add(*doc, a, u"Alpha one");
  Add(*doc, a1, u"Deep", u"deep note");
  Add(*doc, a, u"Alpha two \u00e9\u4e2d");
  ILMBranchPos* b = Add(*doc, MainTopic(*doc, 0), u"Beta");
  Add(*doc, b, u"Beta one");
  Add(*doc, MainTopic(*doc, 0), u"Gamma");
  const std::string original = DumpPage(*doc, 0);
  // The first line of the dump is the main topic's text, which the outline does not carry. Reading
  // back names the main topic "Page1", so only the rest can be compared.
  const std::string body = original.substr(original.find('\n') + 1);
  struct Mode {
    int32_t indent;
    bool numbering;
    int32_t dialect;
  };
  // Numbering and dialect must go together: numbers written for dialect 1 would be read as part of
  // the topic text in dialect 0.
  for (const Mode mode : {Mode{0, false, 0}, Mode{1, false, 0}, Mode{0, true, 1}}) {
    CLMTextOutline writer(doc.get());
    writer.SetIndentMode(mode.indent);
    writer.SetWriteNumbering(mode.numbering);
    const std::string bytes = writer.ExportToString();
    const std::string back = ImportDump(bytes, mode.dialect);
    EXPECT_EQ(back, "Page1\n" + body) << bytes;
  }
}

TEST(TextOutlineWriter, FailedWriteSaysSoAndKeepsTheOldFile) {
  auto doc = SmallMap();
  TempDir dir;
  CLMTextOutline writer(doc.get());
  // The directory does not exist, so the file cannot be created.
  EXPECT_FALSE(writer.Export(SXFromUtf8((dir.path() / "missing" / "a.txt").string())));
  EXPECT_FALSE(writer.GetError().empty());
  const auto path = dir.file("a.txt");
  std::ofstream(path) << "old";
  // The same writer then succeeds, and the new outline replaces the whole of "old".
  ASSERT_TRUE(writer.Export(SXFromUtf8(path.string())));
  const auto bytes = ReadWholeFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\tA\r\n\t\tA1\r\n\t\tA2\r\n\tB\r\n");
}

// ---- RTF

std::vector<SXRtfParagraph> ReadRtf(const std::string& rtf) {
  // The sink collects the paragraphs while the reader parses. A parse failure is reported with the
  // RTF text, and whatever was collected up to then is returned.
  CSXRtfParagraphSink sink;
  EXPECT_TRUE(CSXRtfReader::Read(std::string_view(rtf), sink)) << rtf;
  return sink.paragraphs;
}

// Formatting splits a paragraph into runs, so its text is the runs joined in order.
std::string ParagraphText(const SXRtfParagraph& p) {
  SXString text;
  for (const auto& run : p.runs) text += run.text;
  return SXToUtf8(text);
}

TEST(RtfOutlineWriter, EscapesEveryCharacterAndKeepsTheRuns) {
  auto doc = OnePageDocument();
  // A topic whose text is RTF with a bold red run and a face of its own.
  Add(*doc, MainTopic(*doc, 0),
      u"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Courier New;}}"
      u"{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs28 plain {\\b\\cf1 bold red}\\par}",
      u"note {with} braces \\ and \u00fc");
  ILMBranchPos* b = Add(*doc, MainTopic(*doc, 0), u"a {b} c\\d \u00e9\u20ac\U0001F600");
  Add(*doc, b, u"child", u"", Link(u"http://x.org/{y}", kLinkUrl));
  doc->AddPage();
  Add(*doc, MainTopic(*doc, 1),
      u"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset238 Garamond;}}\\f0 other page\\par}");

  CLMTextOutline writer(doc.get());
  writer.SetRtfMode(true);
  writer.SetWriteNumbering(true);
  const std::string rtf = writer.ExportToString();
  // Lines end in CR LF; the header names Arial for each character set, the last found first.
  EXPECT_EQ(rtf.rfind("{\\rtf1 \\ansi\r\n{\\fonttbl{\\f0\\fnil\\fcharset238 Arial;}"
                      "{\\f1\\fnil\\fcharset0 Arial;}",
                      0),
            0u)
      << rtf;
  EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue255;"
                     "\\red255\\green0\\blue0;}"),
            std::string::npos);
  EXPECT_NE(rtf.find("Courier New"), std::string::npos);
  // The fonts of the second page are in the table although its text is not written.
  EXPECT_NE(rtf.find("Garamond"), std::string::npos);
  EXPECT_EQ(rtf.find("other page"), std::string::npos);
  // Entry 0 of the colour table is the empty one before the first semicolon; black and white
  // follow, so the topic's red is number 3.
  EXPECT_NE(rtf.find("\\cf3\\b "), std::string::npos);
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");

  const std::vector<SXRtfParagraph> paragraphs = ReadRtf(rtf);
  std::vector<std::string> texts;
  for (const auto& p : paragraphs) texts.push_back(ParagraphText(p));
  // In RTF the top topics have no leading tab, unlike in the text outline, so child has one tab
  // where text would have two. The emoji, a surrogate pair in UTF-16, must come back as one
  // character of four UTF-8 bytes.
  const std::vector<std::string> expected = {
      "plain bold red",
      ">>Note: note {with} braces \\ and \xc3\xbc",
      "a {b} c\\d \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
      "\t1 child",
      ">>Link: http://x.org/{y}",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    // Ends the test on a short list, so paragraphs[0] exists in the check of the runs below.
    ASSERT_LT(i, texts.size());
    EXPECT_EQ(texts[i], expected[i]) << i;
  }
  // The bold red run keeps its face, size, weight and colour.
  bool found = false;
  for (const auto& run : paragraphs[0].runs) {
    if (run.text == u"bold red") {
      found = true;
      EXPECT_TRUE(run.format.bold);
      EXPECT_EQ(run.format.color.value_or(0), 0xFF0000u);
      EXPECT_EQ(run.format.face, u"Courier New");
      // Sizes are in half points, as in the \fs28 of the topic: 14 points.
      EXPECT_EQ(run.format.halfPoints, 28);
    }
  }
  EXPECT_TRUE(found);

  // Without the formatting, the same texts in the plain style.
  CLMTextOutline plain(doc.get());
  plain.SetRtfMode(true);
  plain.SetWriteFormatting(false);
  const std::string plainRtf = plain.ExportToString();
  EXPECT_EQ(plainRtf.find("\\b "), std::string::npos);
  EXPECT_EQ(plainRtf.find("\\cf3"), std::string::npos);
  const std::vector<SXRtfParagraph> plainParagraphs = ReadRtf(plainRtf);
  ASSERT_GE(plainParagraphs.size(), 3u);
  EXPECT_EQ(ParagraphText(plainParagraphs[0]), "plain bold red");
  // Index 2 is the second top topic, since the first topic's note is paragraph 1.
  EXPECT_EQ(ParagraphText(plainParagraphs[2]), expected[2]);
}

}  // namespace
}  // namespace ideora::test
