/*
 * Exports a small document as a single outline page and searches the written HTML for the expected
 * pieces. The fixture builds a tree of four topics; a test then changes names, tasks, notes, links
 * or symbols, exports with chosen options and reads Plan.html back. Task IDs and dates are taken
 * from the document at run time, so the expectations hold whatever their values. Symbol pictures
 * come from callbacks set outside the document, which are cleared after each test. The last test
 * leaves the export out and checks the outline numbers directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interchange/web/CLMWebExport.h"
#include "mapmodel/branch/CLMBranch.h"
#include "tests/interchange/web/WebExportFixture.h"
#include "framework/values/CSXDateTime.h"
#include "framework/values/SXLocaleService.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

class OutlineWebExport : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphicsStartup();
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    central = m.Central(page);
    m.Rename(central, u"Ideas");
    // The order of these calls fixes the numbers expected later: Alpha is 1, Beta is 2 and Beta
    // one, being below Beta, is 2.1.
    a = m.AddTopic(central, u"Alpha");
    b = m.AddTopic(central, u"Beta");
    b1 = m.AddTopic(b, u"Beta one");
    m.SetProperty(kPropAuthor, u"Ann");
    m.SetProperty(kPropEmail, u"ann@example.com");
  }
  // The callbacks may refer to local variables of the test that set them, so they must not stay in
  // place for the next one.
  void TearDown() override { LMSetWebSymbols({}); }

  SLMWebExportResult Export(const SLMWebOutlineOptions& options) {
    return LMExportWebPagesAsOutline(*m.doc, options, Target());
  }
  SXString Target() const { return SXFromUtf8(dir.file("Plan.html").string()); }
  std::string Page() const { return Lines(ReadAll(dir.file("Plan.html"))); }
  // The ID belongs to the topic's task, reached through the common object base. Anchors and topic
  // links both use it.
  int32_t Id(ILMBranchPos* p) { return dynamic_cast<CSXObject*>(m.Task(p))->GetID(); }
  // The anchor that comes before a topic's text; a task with ID 7 is named Task-7.
  std::string Anchor(ILMBranchPos* p) {
    return "<A NAME=\"Task-" + std::to_string(Id(p)) + "\"></A>\n";
  }

  WebDoc m;
  TempDir dir;
  CLPProject* page = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* b = nullptr;
  ILMBranchPos* b1 = nullptr;
};

// Formats a date with the library's own long style, so the expectations do not fix how a long date
// is written.
std::string LongDate(double day) {
  SXString text;
  CSXDateTime::FormatDate(text, kSXDateLong, day);
  return SXToUtf8(text);
}

TEST_F(OutlineWebExport, PageMatchesTheLinesWithNumbersAndTaskInformation) {
  m.Command([&] { m.Task(b1)->SetDurationInUnits(1.5, 1); });
  m.Command([&] { m.Task(a)->SetComplete(0.333); });
  m.Command([&] {
    // Flag 4 on Beta one goes with the duration in the output and flag 16 on Alpha with the
    // completion. Beta has no flag set here and gets no task information at all.
    b1->GetBranch()->SetFlags(4, true);
    a->GetBranch()->SetFlags(16, true);
  });
  SLMWebOutlineOptions options;
  options.useNumeration = true;
  options.includeFormatting = false;
  options.includeSymbols = false;
  const SLMWebExportResult result = Export(options);
  ASSERT_TRUE(result.ok) << SXToUtf8(result.error);
  EXPECT_EQ(result.files, Target() + u"\r\n");
  // The folder beside the page is needed only for symbol pictures, which are turned off here, so
  // it must not be created.
  EXPECT_FALSE(fs::exists(dir.file("Plan")));

  // Stops just before the indentation, because that value depends on the measured width of the
  // number and is checked separately at the end.
  const std::string info = "<BR>\n<SPAN STYLE=\"position: relative; left: ";
  // The label carries its own two trailing spaces, and the main idea has an empty label but still
  // gets the surrounding span.
  auto number = [](const std::string& label) {
    return "<SPAN STYLE=\"font-size:10pt; font-family:Arial\">" + label + "&nbsp;&nbsp;</SPAN>";
  };
  const std::string page = Page();
  // The parts that do not depend on the measured width of a number.
  const std::string head =
      "<HTML>\n\t<HEAD>\n"
      "\t\t<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">\n"
      "\t\t<TITLE>Ideas</TITLE>\n"
      "\t\t<META NAME=\"GENERATOR\" CONTENT=\"Quorvane IDEORA 5\">\n"
      "\t</HEAD>\n<BODY>\n\n"
      "<A NAME=\"TOP\"></A><H1>\n<CENTER>\nIdeas\n</CENTER>\n</H1>\n<P><BR>\n"
      "<DIV STYLE=\"FONT-FAMILY: Arial; FONT-SIZE: 10pt; TEXT-ALIGN: RIGHT;\">"
      "Ann&nbsp;&nbsp;&nbsp;&nbsp;<A HREF=\"mailto: ann@example.com\">ann@example.com</A></DIV>\n"
      "<OL>\n" +
      Anchor(central) + number("") + "Ideas<BR><UL>\n" + Anchor(a) + number("1  ") + "Alpha";
  ASSERT_EQ(page.substr(0, head.size()), head);
  // A completion of 0.333 is not a whole percentage, so it is written with two decimals as 33.30%.
  const std::string alphaInfo =
      " px; font-size:10pt; font-family:Arial\">{Start: " + LongDate(m.Task(a)->GetStartDate()) +
      "; Complete: 33.30%}</SPAN><BR>";
  EXPECT_NE(page.find(alphaInfo), std::string::npos) << page;
  const std::string beta = Anchor(b) + number("2  ") + "Beta<BR><UL>\n" + Anchor(b1) +
                           number("2.1  ") + "Beta one" + info;
  EXPECT_NE(page.find(beta), std::string::npos) << page;
  // Beta one is the last topic, so its information is followed by the ends of the lists still
  // open: Beta's, then that of Ideas, then the outer one.
  const std::string betaInfo =
      " px; font-size:10pt; font-family:Arial\">{Start: " + LongDate(m.Task(b1)->GetStartDate()) +
      "; Duration: 1.50 hour(s)}</SPAN><BR></UL>\n</UL>\n<BR>\n</OL>";
  EXPECT_NE(page.find(betaInfo), std::string::npos) << page;
  const std::string tail =
      "</OL><HR>\n<A HREF=\"#TOP\"><CENTER>Back To Top</CENTER></A>\n</BODY>\n</HTML>";
  EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
  // The indentation is 20 pixels past the measured number.
  const size_t left = page.find(info);
  // The first match belongs to Alpha, since the main idea before it has no task information.
  ASSERT_NE(left, std::string::npos);
  // std::stoi reads the digits and stops at the space before the unit. Any number of visible width
  // pushes the result above the plain 20.
  EXPECT_GT(std::stoi(page.substr(left + info.size())), 20);
}

// Without numbers there is no width to measure, so the indentation is exactly 20. A completion of
// 0.5 is a whole percentage and is written without decimals, as 50%. Flag 2 adds the finish date.
TEST_F(OutlineWebExport, WithoutNumbersTheTopicsAreIndentedBy20AndCompletionIsWhole) {
  m.Command([&] { m.Task(a)->SetComplete(0.5); });
  m.Command([&] { a->GetBranch()->SetFlags(16 | 2, true); });
  m.SetNote(b, u"Line one\nsecond <line>\tend");
  SLMWebOutlineOptions options;
  options.includeFormatting = false;
  options.includeSymbols = false;
  // Takes the author out of the line at the top only; the note further down still begins with the
  // name.
  options.exportAuthor = false;
  ASSERT_TRUE(Export(options).ok);
  const std::string page = Page();
  EXPECT_NE(page.find("<DIV STYLE=\"FONT-FAMILY: Arial; FONT-SIZE: 10pt; TEXT-ALIGN: RIGHT;\">"
                      "<A HREF=\"mailto: ann@example.com\">ann@example.com</A></DIV>\n"),
            std::string::npos);
  EXPECT_NE(page.find(Anchor(a) +
                      "Alpha<BR>\n<SPAN STYLE=\"position: relative; left: 20 px; "
                      "font-size:10pt; font-family:Arial\">{Start: " +
                      LongDate(m.Task(a)->GetStartDate()) + "; Finish: " +
                      LongDate(m.Task(a)->GetFinishDate()) + "; Complete: 50%}</SPAN><BR>"),
            std::string::npos)
      << page;
  // The note carries the author's name only when the document has one; it has here.
  EXPECT_NE(page.find(Anchor(b) + "Beta<BR>\n<SPAN STYLE=\"position: relative; left: 20 px; "
                                  "font-size:10pt; font-family:Arial\">Ann: Line one<BR>second "
                                  "&lt;line&gt;&nbsp;&nbsp;&nbsp;&nbsp;end</SPAN>\n<BR><UL>\n"),
            std::string::npos)
      << page;
  // Notes and task information are what is placed in relatively positioned spans, so with both off
  // none may be left.
  options.includeNotes = false;
  options.includeTaskInfo = false;
  ASSERT_TRUE(Export(options).ok);
  EXPECT_EQ(Page().find("position: relative"), std::string::npos);
}

// A link to a topic must lead to the same Task name that the anchor of its target carries. The
// script link on Beta is dropped, but the topic's text stays, without a link around it.
TEST_F(OutlineWebExport, TopicLinksMeetTheirAnchorsAndUnsafeLinksAreDropped) {
  m.SetLink(a, {MakeTopicLinkTarget(Id(b1)), kLinkTopic, 0});
  m.SetLink(b, {u"javascript:alert(1)", kLinkUrl, 0});
  m.SetLink(b1, {u"https://example.com/?a=1&b=\"2\"", kLinkUrl, 0});
  SLMWebOutlineOptions options;
  options.includeFormatting = false;
  options.includeSymbols = false;
  ASSERT_TRUE(Export(options).ok);
  const std::string page = Page();
  EXPECT_NE(page.find("<A HREF=\"#Task-" + std::to_string(Id(b1)) + "\">\tAlpha</A>\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(Anchor(b1)), std::string::npos);
  EXPECT_NE(page.find(Anchor(b) + "Beta<BR>"), std::string::npos) << page;
  EXPECT_EQ(page.find("javascript"), std::string::npos);
  EXPECT_NE(page.find("<A HREF=\"https://example.com/?a=1&amp;b=&quot;2&quot;\">\tBeta one</A>"),
            std::string::npos)
      << page;
  options.includeHyperlinks = false;
  ASSERT_TRUE(Export(options).ok);
  // Searches for the Task prefix rather than for any link, because the Back To Top link remains.
  EXPECT_EQ(Page().find("HREF=\"#Task-"), std::string::npos);
}

TEST_F(OutlineWebExport, TextIsEscapedWithAndWithoutFormatting) {
  m.Rename(a, u"\"><script>alert(1)</script> 50%");
  // The size 24 is in half-points and so gives 12pt. The space right after a control word only
  // ends that word, so of the two spaces after \b0 the second is text, and the unformatted result
  // reads "plain bold <end>".
  m.Rename(b, u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 plain \\b bold\\b0  <end>}");
  SLMWebOutlineOptions options;
  options.includeSymbols = false;
  options.includeFormatting = false;
  ASSERT_TRUE(Export(options).ok);
  std::string page = Page();
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt; 50%<BR>"),
            std::string::npos);
  EXPECT_NE(page.find("plain bold &lt;end&gt;<BR>"), std::string::npos) << page;

  options.includeFormatting = true;
  ASSERT_TRUE(Export(options).ok);
  page = Page();
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  // The property name without its final t would be ignored by a browser, so the full spelling is
  // what has to be written.
  EXPECT_EQ(page.find("font-weigh:"), std::string::npos);
  const std::string bold =
      "\n<SPAN STYLE=\"background-color: rgb(255,255,255); color:rgb(0,0,0); font-size:12pt; "
      "font-family:Arial; font-style:normal; font-weight:bold; text-decoration:none;\">bold"
      "</SPAN>";
  EXPECT_NE(page.find(bold), std::string::npos) << page;
  // The run after the bold word is back to normal weight and keeps its leading space inside the
  // span.
  EXPECT_NE(page.find("font-weight:normal; text-decoration:none;\"> &lt;end&gt;</SPAN>"),
            std::string::npos)
      << page;
}

// Compares the bytes in the file, so the characters must be written directly and not as character
// references.
TEST_F(OutlineWebExport, NonAsciiTextIsWrittenAsUtf8) {
  m.Rename(a, u"Café – 東京");
  SLMWebOutlineOptions options;
  options.includeSymbols = false;
  options.includeFormatting = false;
  ASSERT_TRUE(Export(options).ok);
  EXPECT_NE(Page().find("Café – 東京<BR>"), std::string::npos);
}

TEST_F(OutlineWebExport, SymbolPicturesGoIntoTheFolderBesideThePage) {
  TKBMContext star;
  ASSERT_TRUE(star.Create(16, 16));
  star.Image().fill(0xFFFF8800u);
  // The first callback supplies a picture for numbers below 50 and none above, the second a name
  // for symbol 3 only. The first holds star by reference, so star has to live through the exports.
  LMSetWebSymbols(
      {[&](int32_t symbol) -> ISXPicture* { return symbol < 50 ? &star : nullptr; },
       [](int32_t symbol) { return symbol == 3 ? SXString(u"A \"star\"") : SXString(); }});
  m.Command([&] {
    a->GetBranch()->AddQuickSymbol(3, -1);
    a->GetBranch()->AddQuickSymbol(70, -1);
    b1->GetBranch()->AddQuickSymbol(3, -1);
  });
  SLMWebOutlineOptions options;
  options.includeFormatting = false;
  const SLMWebExportResult result = Export(options);
  ASSERT_TRUE(result.ok);
  const SXString png = SXFromUtf8(dir.file("Plan/3.png").string());
  // A symbol used twice is written and listed twice; one without a picture not at all.
  EXPECT_EQ(result.files, Target() + u"\r\n" + png + u"\r\n" + png + u"\r\n");
  EXPECT_TRUE(fs::exists(dir.file("Plan/3.png")));
  EXPECT_FALSE(fs::exists(dir.file("Plan/70.png")));
  const std::string page = Page();
  // The picture's path is relative to the page, and the quotes in the symbol's name are escaped in
  // both attributes.
  EXPECT_NE(page.find("Alpha<IMG SRC=\"Plan/3.png\" TITLE=\"A &quot;star&quot;\" ALT=\"A "
                      "&quot;star&quot;\" HSPACE=2>\n<BR>"),
            std::string::npos)
      << page;

  // The picture from the first export has to go first; otherwise the check for the folder below
  // would find the old one.
  fs::remove_all(dir.file("Plan"));
  options.includeSymbols = false;
  ASSERT_EQ(Export(options).files, Target() + u"\r\n");
  EXPECT_FALSE(fs::exists(dir.file("Plan")));
  EXPECT_EQ(Page().find("<IMG"), std::string::npos);
}

// The folder of the target does not exist and is not created. The error names the path, and
// nothing is listed as written.
TEST_F(OutlineWebExport, APageThatCannotBeWrittenIsReported) {
  const SLMWebExportResult result = LMExportWebPagesAsOutline(
      *m.doc, SLMWebOutlineOptions(), SXFromUtf8(dir.file("missing/Plan.html").string()));
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.files.empty());
  EXPECT_NE(result.error.find(u"missing/Plan.html"), SXString::npos) << SXToUtf8(result.error);
}

TEST(OutlineNumber, MainIdeaIsUnnumberedAndSubtopicsCountFromOne) {
  WebDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ILMBranchPos* central = m.Central(page);
  ILMBranchPos* first = m.AddTopic(central, u"1");
  ILMBranchPos* second = m.AddTopic(central, u"2");
  ILMBranchPos* deep = second;
  for (int i = 0; i < 40; ++i) deep = m.AddTopic(deep, u"d");
  EXPECT_EQ(BuildOutlineNumber(central->GetTreeItem()), u"");
  EXPECT_EQ(BuildOutlineNumber(first->GetTreeItem()), u"1");
  EXPECT_EQ(BuildOutlineNumber(second->GetTreeItem()), u"2");
  SXString expected = u"2";
  for (int i = 0; i < 40; ++i) expected += u".1";
  EXPECT_EQ(BuildOutlineNumber(deep->GetTreeItem()), expected);
}

}  // namespace
}  // namespace ideora::test
