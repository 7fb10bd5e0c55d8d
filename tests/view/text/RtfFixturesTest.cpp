// RTF as other programs write it: each file reads, gives its text and formats, and survives our
// writer with identical format runs.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <functional>

#include "tests/support/TestSupport.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfReader.h"

namespace {

// One RTF file with the plain text it must give; check runs twice, on the document as read and on
// the one rebuilt from our own output, so it may only expect what survives writing.
struct Fixture {
  const char* file;
  std::u16string text;
  std::function<void(const std::vector<RichTextFormatRun>&, const QTextDocument&)> check;
};

std::string Load(const char* name) {
  const auto bytes = ideora::test::ReadWholeFile(std::string(IDEORA_TEST_DATA) + "/rtf/" + name);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<RichTextFormatRun> Runs(const CSXRichTextService& s) {
  std::vector<RichTextFormatRun> runs;
  s.GetFormatRuns(runs);
  return runs;
}

// Runs must match in order, format and length: six characters split as 3 and 3 differ from a
// single run of 6, even with equal formats.
bool SameRuns(const std::vector<RichTextFormatRun>& a, const std::vector<RichTextFormatRun>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].SameFormat(b[i]) || a[i].count != b[i].count) return false;
  }
  return true;
}

TEST(RtfFixtures, ReadAndRoundTrip) {
  using Runs_ = std::vector<RichTextFormatRun>;
  const Fixture fixtures[] = {
      {"richedit.rtf", u"Main idea\n\u041F\u0440\u0438\u0432\u0435\u0442 \u20AC\tend",
       [](const Runs_& r, const QTextDocument& d) {
         EXPECT_EQ(r[0].bold, 1);
         EXPECT_EQ(r[0].size, 16);
         EXPECT_EQ(r[0].textColor, TK_COLOR(0x0000FF));
         EXPECT_EQ(d.begin().blockFormat().alignment(), Qt::AlignHCenter);
         EXPECT_DOUBLE_EQ(d.lastBlock().blockFormat().leftMargin(), 24.0);
       }},
      {"word.rtf", u"\u041F\u0440\u0438\u0432\u0435\u0442, link",
       [](const Runs_& r, const QTextDocument& d) {
         // Guards the r[2] below; a failure here leaves only this lambda, and the loop goes on.
         ASSERT_GE(r.size(), 3u);
         EXPECT_EQ(r[0].faceName, u"Times New Roman");
         EXPECT_EQ(r[0].charSet, 204);
         EXPECT_EQ(r[0].bold, 1);
         // The six Cyrillic letters alone; the comma after them falls outside the first run.
         EXPECT_EQ(r[0].count, 6);
         // Effects read back as separate bits rather than as 1: bold 1, italic 2, underline 4,
         // strikeOut 8.
         EXPECT_EQ(r[2].underline, 4);
         EXPECT_EQ(r[2].textColor, TK_COLOR(0xFF0000));
         EXPECT_EQ(d.blockCount(), 1);
         EXPECT_EQ(d.begin().blockFormat().alignment(), Qt::AlignJustify);
       }},
      {"writer.rtf", u"Struck caf\u00E9 big blue\nSecond line\nsoft break",
       [](const Runs_& r, const QTextDocument& d) {
         EXPECT_EQ(r[0].faceName, u"Liberation Serif");
         EXPECT_EQ(r[0].italic, 2);
         EXPECT_EQ(r[0].strikeOut, 8);
         EXPECT_EQ(r[2].size, 18);
         EXPECT_EQ(d.begin().blockFormat().alignment(), Qt::AlignRight);
         // The text has two newlines but only two blocks, since a line break inside a paragraph
         // starts no new block.
         EXPECT_EQ(d.blockCount(), 2);
       }},
  };
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.file);
    const std::string bytes = Load(f.file);
    ASSERT_FALSE(bytes.empty());
    SXRtfError error;
    const auto plain = RtfToPlainText(std::string_view(bytes), &error);
    ASSERT_TRUE(plain.has_value()) << error.message << " at " << error.offset;
    EXPECT_EQ(SXToUtf8(*plain), SXToUtf8(f.text));

    CSXRichTextService service;
    // Each byte is widened to one UTF-16 unit without decoding, which is right only while every
    // byte is below 0x80.
    ASSERT_TRUE(service.SetText(SXString(bytes.begin(), bytes.end())));  // seven-bit files
    EXPECT_EQ(service.GetText(false), *plain);
    const auto runs = Runs(service);
    f.check(runs, service.GetDocument());

    // A fresh service, so that nothing of the first load can stand in for what the written RTF
    // lacks.
    CSXRichTextService again;
    ASSERT_TRUE(again.SetText(service.GetText(true)));
    EXPECT_EQ(again.GetText(false), *plain);
    EXPECT_TRUE(SameRuns(Runs(again), runs));
    // Equal runs say nothing about alignment, margins or block count, so the document is checked
    // again.
    f.check(Runs(again), again.GetDocument());
  }
}

}  // namespace
