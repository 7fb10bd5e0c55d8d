/*
 * Tests the OPML reader by writing small files to a temporary directory or loading fixtures,
 * importing them into a record tree and comparing that tree, flattened to text, with an expected
 * string. Two tests go further and hand the records to the converter, which builds document pages
 * that are dumped and compared in the same way. Reading fills a record first and the converter
 * then works from that record, so each import is asserted before its result is used. Malformed or
 * oversized input must end in a false return with an error text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "interchange/opml/CLMOpmlConverter.h"
#include "interchange/opml/COPMLTags.h"
#include "interchange/opml/COPMLXmlSerializer.h"
#include "tests/interchange/InterchangeFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

SXString Path(const std::filesystem::path& p) {
  return SXFromUtf8(p.string());
}

// The temporary stream is destroyed at the end of its statement, so the bytes are flushed and the
// file closed before the path is returned. Binary mode keeps line ends and invalid UTF-8 exactly
// as given. An existing file of that name is truncated.
SXString WriteFile(const TempDir& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir.file(name), std::ios::binary) << bytes;
  return Path(dir.file(name));
}

// Records as lines: two blanks per level, text, then "(title)", "[note]" and "<kind:link>".
void Dump(std::string& out, const OPMLOutlineRecord& r, int level) {
  // Only the children are printed, so the record passed in adds no line itself.
  for (const auto& child : r.children) {
    out += std::string(static_cast<size_t>(level) * 2, ' ') + child->text;
    if (!child->title.empty()) out += " (" + child->title + ")";
    if (!child->note.empty()) out += " [" + child->note + "]";
    // The noLink flag decides, not an empty link string, so a record wrongly flagged as linked
    // shows up as "<kind:>".
    if (!child->noLink) out += " <" + std::to_string(child->linkKind) + ":" + child->link + ">";
    out += "\n";
    Dump(out, *child, level + 1);
  }
}

std::string Dump(const OPMLDocumentRecord& root) {
  std::string out = "title=" + root.headTitle + " owner=" + root.ownerName + "\n";
  Dump(out, root, 0);
  return out;
}

TEST(OpmlReader, AttributesNotesLinksAndNesting) {
  TempDir dir;
  const SXString path = WriteFile(
      dir, "a.opml",
      "<?xml version='1.0'?>\n<opml version='2.0'><head><title>T</title>"
      "<ownerName>O</ownerName><dateCreated>x</dateCreated></head><body>"
      "<outline text='A &amp; &#38;#38;' note='n&#10;two' type='link' "
      "url='http://Example.org/CaseKept?a=1&amp;b'>"
      "<outline text='B' created='today' Text='capital'/></outline>"
      "<outline title='only title'/>"
      "<outline text='C' url='C:\\Docs\\x.doc'/><outline text='D' url='someone@example.org'/>"
      "<outline text='E' url='plain-word'/><outline text='F' type='rss' url='./Rel/File.txt'/>"
      "</body></opml>");
  OPMLDocumentRecord root;
  SXString error;
  ASSERT_TRUE(ImportOPMLFile(path, root, error)) << SXToUtf8(error);
  // "&#38;#38;" must come out as "&#38;", since a decoded ampersand is not scanned again.
  // Attributes without a field of their own, such as "created" and the capitalised "Text", go to
  // the note as "name: value" lines. The type "rss" is noted too, but "link" is not. Kind 0 is a
  // web address, 1 a file path and 2 a mail address, while "plain-word" gives no link at all.
  EXPECT_EQ(Dump(root),
            "title=T owner=O\n"
            "A & &#38; [n\ntwo] <0:http://Example.org/CaseKept?a=1&b>\n"
            "  B [created: today\nText: capital]\n"
            " (only title)\n"
            "C <1:C:\\Docs\\x.doc>\n"
            "D <2:someone@example.org>\n"
            "E\n"
            "F [type: rss] <1:./Rel/File.txt>\n");
}

TEST(OpmlReader, FixturesGiveTheirOutlines) {
  OPMLDocumentRecord states;
  SXString error;
  ASSERT_TRUE(
      ImportOPMLFile(SXFromUtf8(IDEORA_TEST_DATA "/opml/opmlpackage-states.opml"), states, error))
      << SXToUtf8(error);
  EXPECT_EQ(states.headTitle, "States");
  EXPECT_EQ(states.ownerName, "Dave Winer");
  // Stops the test before children[0] is read from an empty list.
  ASSERT_EQ(states.children.size(), 1u);
  const OPMLOutlineRecord& us = *states.children[0];
  EXPECT_EQ(us.text, "United States");
  EXPECT_EQ(us.note, "created: Tue, 15 Mar 2005 16:35:45 GMT");
  ASSERT_EQ(us.children.size(), 8u);
  EXPECT_EQ(us.children[0]->text, "Far West");
  EXPECT_EQ(us.children[0]->children.size(), 6u);
  EXPECT_EQ(us.children[7]->text, "Southwest");
  EXPECT_EQ(us.children[7]->children[2]->text, "Texas");

  // ISO-8859-1 with markup escaped inside the texts.
  OPMLDocumentRecord escaped;
  ASSERT_TRUE(ImportOPMLFile(
      SXFromUtf8(IDEORA_TEST_DATA "/opml/opmlorg-encoding-escaped-markup.opml"), escaped, error))
      << SXToUtf8(error);
  EXPECT_EQ(escaped.headTitle, "test/encoding.txt");
  ASSERT_EQ(escaped.children.size(), 2u);
  ASSERT_EQ(escaped.children[1]->children.size(), 3u);
  EXPECT_EQ(escaped.children[0]->text, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
  const OPMLOutlineRecord& body = *escaped.children[1]->children[1];
  EXPECT_EQ(body.text, "<body>");
  // One level of escaping is undone and no more, so "&quot;" and "&gt;" remain in the expected
  // text.
  EXPECT_EQ(body.children[0]->text,
            "<outline text=\"Hey <a href=&quot;http://scripting.com/2016/10/01/"
            "donaldTrumpAsCaptainQueeg.html&quot;&gt;this&lt;/a&gt; is a link.\"></outline>");

  // Through the document: one new page under a main topic named after the head title.
  auto doc = OnePageDocument();
  CLMOpmlConverter converter(doc.get(), &states);
  ASSERT_TRUE(converter.ImportToDocument());
  ASSERT_EQ(PageCount(*doc), 2);
  const std::string page = DumpPage(*doc, 1);
  // The inner find locates the first line end and the outer one the second, so the substring is
  // the first two lines of the page.
  EXPECT_EQ(page.substr(0, page.find('\n', page.find('\n') + 1)),
            "States\n  United States [created: Tue, 15 Mar 2005 16:35:45 GMT]");
  // Six blanks after the line break pin the depth as well as the name: States is level 0, United
  // States 1, Southwest 2 and Texas 3.
  EXPECT_NE(page.find("\n      Texas [created"), std::string::npos);
}

TEST(OpmlReader, WrittenFileReadsBackToTheSameMap) {
  auto doc = OnePageDocument();
  // The ampersand, angle brackets and quotes need escaping in the file. The line break needs a
  // character reference, because XML turns a raw one inside an attribute into a blank.
  ILMBranchPos* a = Add(*doc, MainTopic(*doc, 0), u"Alpha & <b>", u"note 'one'\nand two");
  // These characters take two, three and four bytes in UTF-8, and the last is a surrogate pair in
  // UTF-16.
  Add(*doc, Add(*doc, a, u"Alpha one"), u"Deep \u00e9\u4e2d\U0001F600");
  Add(*doc, MainTopic(*doc, 0), u"Beta");
  OPMLDocumentRecord out;
  ASSERT_TRUE(CLMOpmlConverter(doc.get(), &out).ExportFromDocument());
  TempDir dir;
  SXString error;
  ASSERT_TRUE(ExportOPMLFile(Path(dir.file("x.opml")), out, error));
  OPMLDocumentRecord in;
  ASSERT_TRUE(ImportOPMLFile(Path(dir.file("x.opml")), in, error)) << SXToUtf8(error);
  // Starts without pages, so the imported page is at index 0, the same index as the source page.
  auto back = EmptyDocument();
  ASSERT_TRUE(CLMOpmlConverter(back.get(), &in).ImportToDocument());
  EXPECT_EQ(DumpPage(*back, 0), DumpPage(*doc, 0));
}

TEST(OpmlReader, HostileFilesFailOrReadHarmlessly) {
  TempDir dir;
  std::ofstream(dir.file("secret.txt")) << "SECRET";
  const std::string secret = "file://" + dir.file("secret.txt").string();
  std::string deep = "<opml><body>";
  // The outlines are opened but never closed, so this text is malformed as well as 5000 levels
  // deep.
  for (int i = 0; i < 5000; ++i) deep += "<outline text='x'>";
  struct Case {
    const char* name;
    std::string bytes;
    bool reads;
  };
  // The nested entities grow tenfold per step: "a" is 10 characters, "g" is 10 million, and ten
  // uses of "g" would make 100 million. An external DTD may be named as long as its content stays
  // out of the result, whereas using an external entity must fail the import.
  const Case cases[] = {
      {"external entity",
       "<?xml version='1.0'?><!DOCTYPE opml [<!ENTITY e SYSTEM '" + secret +
           "'>]><opml><body><outline text='&e;'/></body></opml>",
       false},
      {"external DTD",
       "<?xml version='1.0'?><!DOCTYPE opml SYSTEM '" + secret +
           "'><opml><body><outline text='a'/></body></opml>",
       true},
      {"billion laughs",
       "<?xml version='1.0'?><!DOCTYPE opml [<!ENTITY a 'aaaaaaaaaa'>"
       "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
       "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
       "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>"
       "]><opml><body><outline text='&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'/></body></opml>",
       false},
      {"deep nesting", deep, false},
      {"truncated", "<opml><body><outline text='a'><outline", false},
      {"not opml", "<rss><body><outline text='a'/></body></rss>", false},
      {"empty", "", false},
      {"wrong encoding", "<?xml version='1.0' encoding='UTF-16'?><opml/>", false},
      {"bad UTF-8", "<opml><body><outline text='\xff\xfe'/></body></opml>", false},
      {"misplaced outline skipped", "<opml><head><outline text='no'/></head><body/></opml>", true},
  };
  for (const Case& c : cases) {
    // A fresh record and error for each case keep one result from satisfying the checks of the
    // next, though the file name is reused.
    OPMLDocumentRecord root;
    SXString error;
    const bool ok = ImportOPMLFile(WriteFile(dir, "h.opml", c.bytes), root, error);
    EXPECT_EQ(ok, c.reads) << c.name << ": " << SXToUtf8(error);
    if (!ok) {
      EXPECT_FALSE(error.empty()) << c.name;
    } else {
      EXPECT_EQ(Dump(root).find("SECRET"), std::string::npos) << c.name;
      // "no" is the text of the outline placed in the head, and the fixed words of the dump do not
      // contain it.
      EXPECT_EQ(Dump(root).find("no"), std::string::npos) << c.name;
    }
  }
  OPMLDocumentRecord root;
  SXString error;
  EXPECT_FALSE(ImportOPMLFile(Path(dir.file("missing.opml")), root, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace ideora::test
