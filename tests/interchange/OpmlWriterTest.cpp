/*
 * Checks OPML export and import from two sides: the exact text the serializer writes for a tree of
 * outline records, and the converter that moves such records into and out of a document. The
 * writer tests build records by hand, serialize them to a string and compare bytes, then parse the
 * string with libxml to see what another reader would get. The converter tests build a small
 * document or record tree, run one direction, and compare records, XML or a page dump. The last
 * test chains both directions without going through XML.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "interchange/opml/CLMOpmlConverter.h"
#include "interchange/opml/COPMLXmlSerializer.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/interchange/InterchangeFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

// Well-formed as a conforming parser sees it, with nothing loaded from outside.
::testing::AssertionResult WellFormed(const std::string& xml) {
  // The flags keep libxml from printing its own errors, so a failing test shows only the text of
  // the assertion below.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "out.opml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return ::testing::AssertionFailure() << "not well-formed:\n" << xml;
  xmlFreeDoc(doc);
  return ::testing::AssertionSuccess();
}

// The value of the first `outline` element's attribute as the parser reads it.
std::string FirstOutlineAttribute(const std::string& xml, const char* name) {
  xmlDocPtr doc =
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "out.opml", nullptr, XML_PARSE_NONET);
  // Tells a missing attribute, or no outline at all, from an attribute that is present but empty.
  std::string value = "<none>";
  for (xmlNodePtr n = doc ? xmlDocGetRootElement(doc) : nullptr; n;) {
    if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST "outline") == 0) {
      if (xmlChar* v = xmlGetProp(n, BAD_CAST name)) {
        value = reinterpret_cast<const char*>(v);
        // xmlGetProp hands out a copy that the caller must free.
        xmlFree(v);
      }
      break;
    }
    // Steps in document order: first child, else next sibling, else the parent's next sibling.
    // From the last whitespace inside head this climbs to head and goes on towards body.
    n = n->children ? n->children : n->next ? n->next : n->parent ? n->parent->next : nullptr;
  }
  xmlFreeDoc(doc);
  return value;
}

TEST(OpmlWriter, EmptyTreeBytes) {
  OPMLDocumentRecord root;
  const std::string xml = COPMLXmlSerializer::WriteToString(root);
  // Empty title and owner fields write no elements, while head and body are written even with
  // nothing in them.
  EXPECT_EQ(xml,
            "<?xml version='1.0' encoding='UTF-8' ?>\n\n<opml version='1.0'>\n\t<head>\n"
            "\t</head>\n\t<body>\n\t</body>\n</opml>\n");
  EXPECT_TRUE(WellFormed(xml));
}

// Attributes stand in single quotes, so an apostrophe in a value has to be escaped. Line breaks
// and tabs become &#10; and &#9; because an XML parser turns raw ones in attributes into spaces.
// Text beyond ASCII stays as UTF-8 bytes.
TEST(OpmlWriter, OutlinesHeadAndEscaping) {
  OPMLDocumentRecord root;
  root.headTitle = "Plans & <more>";
  root.ownerName = "O'Neil";
  OPMLOutlineRecord* plan = root.AddChild();
  plan->text = "Plan";
  OPMLOutlineRecord* step = plan->AddChild();
  step->text = "Step";
  step->note = "call";
  OPMLOutlineRecord* odd = root.AddChild();
  odd->text = "a & b < c \"q\" 'x' \xc3\xa9";
  odd->note = "line one\nline two\ttab";
  // Without this the type and url attributes are left out, as they are for the other two outlines.
  odd->noLink = false;
  odd->link = "http://example.org/?a=1&b='2'";
  const std::string xml = COPMLXmlSerializer::WriteToString(root);
  EXPECT_EQ(xml,
            "<?xml version='1.0' encoding='UTF-8' ?>\n\n<opml version='1.0'>\n\t<head>\n"
            "\t\t<title>Plans &amp; &lt;more&gt;</title>\n"
            "\t\t<ownerName>O&apos;Neil</ownerName>\n\t</head>\n\t<body>\n"
            "\t\t<outline text='Plan'>\n"
            "\t\t\t<outline text='Step' note='call'/>\n"
            "\t\t</outline>\n"
            "\t\t<outline text='a &amp; b &lt; c &quot;q&quot; &apos;x&apos; \xc3\xa9' "
            "type='link' url='http://example.org/?a=1&amp;b=&apos;2&apos;' "
            "note='line one&#10;line two&#9;tab'/>\n"
            "\t</body>\n</opml>\n");
  ASSERT_TRUE(WellFormed(xml));
  // A conforming reader gets the texts back exactly, line breaks included.
  EXPECT_EQ(FirstOutlineAttribute(xml, "text"), "Plan");
  // The helper reads only the first outline, so "Plan" is removed to bring the second one to the
  // front.
  root.children.erase(root.children.begin());
  const std::string second = COPMLXmlSerializer::WriteToString(root);
  EXPECT_EQ(FirstOutlineAttribute(second, "note"), "line one\nline two\ttab");
  EXPECT_EQ(FirstOutlineAttribute(second, "url"), "http://example.org/?a=1&b='2'");
}

// By depth alone n2999 would be indented by 3001 tabs: two for n0 and one more for each level
// below it. The ending is compared as text because libxml by default refuses elements nested this
// deep.
TEST(OpmlWriter, DeepNestingIsIndentedAt256AndStaysWellFormed) {
  OPMLDocumentRecord root;
  OPMLOutlineRecord* r = &root;
  for (int i = 0; i < 3000; ++i) {
    r = r->AddChild();
    r->text = "n" + std::to_string(i);
  }
  const std::string xml = COPMLXmlSerializer::WriteToString(root);
  const std::string deepest = "<outline text='n2999'/>";
  const size_t at = xml.find(deepest);
  ASSERT_NE(at, std::string::npos);
  // 257 characters are one line break and 256 tabs; the line break in front proves that there are
  // no further tabs.
  EXPECT_EQ(xml.substr(at - 257, 257), "\n" + std::string(256, '\t'));
  EXPECT_TRUE(xml.ends_with("\n\t\t</outline>\n\t</body>\n</opml>\n"));
}

TEST(OpmlWriter, FailedWriteIsReported) {
  TempDir dir;
  OPMLDocumentRecord root;
  SXString error;
  // The directory "no" does not exist, so the file cannot be opened; the export must return false
  // and fill in the error.
  EXPECT_FALSE(ExportOPMLFile(SXFromUtf8((dir.path() / "no" / "x.opml").string()), root, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_TRUE(ExportOPMLFile(SXFromUtf8(dir.file("x.opml").string()), root, error));
  EXPECT_TRUE(error.empty());
}

// Gives the stored string form of a single link, used both to set up topics and to build expected
// dumps.
std::u16string Link(const std::u16string& target, int32_t kind) {
  CLMSingleHyperLink link;
  link.AddLink(HyperLinkRecord{target, kind, 0});
  return link.ToString();
}

TEST(OpmlConverter, ExportsTheFirstPageAsPlainTextWithLinkTargets) {
  auto doc = OnePageDocument();
  ILMBranchPos* main = MainTopic(*doc, 0);
  ILMBranchPos* a = Add(*doc, main,
                        u"{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}"
                        u"plain {\\b\\cf1 Bold}\\par}",
                        u"a note\nsecond line", Link(u"http://Example.org/A?x=1&y", kLinkUrl));
  // A link to a topic names its target by the task's object id, written as decimal text.
  const auto id = dynamic_cast<CSXObject*>(a->GetBranch()->GetTask())->GetID();
  Add(*doc, a, u"folder", u"", Link(u"/home/Me/Docs", kLinkFolder));
  Add(*doc, main, u"to a topic", u"", Link(SXFromUtf8(std::to_string(id)), kLinkTopic));
  doc->AddPage();
  Add(*doc, MainTopic(*doc, 1), u"Second page");

  OPMLDocumentRecord root;
  CLMOpmlConverter converter(doc.get(), &root);
  ASSERT_TRUE(converter.ExportFromDocument());
  // Without a document title the main topic names the outline.
  EXPECT_EQ(root.headTitle, "Main");
  const std::string xml = COPMLXmlSerializer::WriteToString(root);
  EXPECT_TRUE(WellFormed(xml));
  // The main topic is not an outline itself; its children stand directly under body. RTF is
  // reduced to its text, the closing \par adds no line break, and the url keeps its capitals. The
  // link to a topic is dropped, so that outline has text alone.
  EXPECT_NE(xml.find("\t\t<outline text='plain Bold' type='link' "
                     "url='http://Example.org/A?x=1&amp;y' note='a note&#10;second line'>\n"
                     "\t\t\t<outline text='folder' type='link' url='/home/Me/Docs'/>\n"
                     "\t\t</outline>\n\t\t<outline text='to a topic'/>\n\t</body>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("Second page"), std::string::npos);

  doc->GetKernel()->BeginChange();
  doc->GetProperties()->SetString(kPropTitle, u"Title");
  doc->GetProperties()->SetString(kPropAuthor, u"Me");
  doc->GetKernel()->EndChange();
  // A fresh record, so nothing from the first export can pass for a result of the second.
  OPMLDocumentRecord titled;
  CLMOpmlConverter again(doc.get(), &titled);
  ASSERT_TRUE(again.ExportFromDocument());
  EXPECT_EQ(titled.headTitle, "Title");
  EXPECT_EQ(titled.ownerName, "Me");
}

TEST(OpmlConverter, ImportBuildsOnePageAndReplacesTitleAndAuthor) {
  OPMLDocumentRecord root;
  root.headTitle = "Plans";
  OPMLOutlineRecord* a = root.AddChild();
  a->text = "A";
  a->note = "n";
  // With text empty, the import takes the title as the topic's name.
  a->AddChild()->title = "B by title";
  OPMLOutlineRecord* c = root.AddChild();
  c->text = "C";
  c->noLink = false;
  c->link = "http://Example.org/Case";
  auto doc = OnePageDocument();
  doc->GetKernel()->BeginChange();
  doc->GetProperties()->SetString(kPropAuthor, u"Old author");
  doc->GetKernel()->EndChange();
  CLMOpmlConverter converter(doc.get(), &root);
  ASSERT_TRUE(converter.ImportToDocument());
  // The import adds a page after the one already there, so the result is at index 1.
  ASSERT_EQ(PageCount(*doc), 2);
  EXPECT_EQ(DumpPage(*doc, 1), "Plans\n  A [n]\n    B by title\n  C <" +
                                   SXToUtf8(Link(u"http://Example.org/Case", kLinkUrl)) + ">\n");
  EXPECT_EQ(doc->GetProperties()->GetString(kPropTitle), u"Plans");
  // The records have no owner, and the import overwrites the old author with that empty value
  // instead of keeping it.
  EXPECT_EQ(doc->GetProperties()->GetString(kPropAuthor), u"");
}

TEST(OpmlConverter, ExportedRecordsImportToTheSameTree) {
  auto doc = OnePageDocument();
  ILMBranchPos* a = Add(*doc, MainTopic(*doc, 0), u"Alpha", u"note\nlines");
  // The inner call adds "Alpha one" under "Alpha", and the outer one hangs "Deep" below it, giving
  // three levels under the main topic.
  Add(*doc, Add(*doc, a, u"Alpha one"), u"Deep", u"", Link(u"mailto:a@b.org", kLinkEmail));
  Add(*doc, MainTopic(*doc, 0), u"Beta \u00e9\u4e2d", u"", Link(u"http://x.org/A", kLinkUrl));
  OPMLDocumentRecord root;
  ASSERT_TRUE(CLMOpmlConverter(doc.get(), &root).ExportFromDocument());
  // Starts without a page, so the imported page is index 0 here.
  auto back = EmptyDocument();
  ASSERT_TRUE(CLMOpmlConverter(back.get(), &root).ImportToDocument());
  EXPECT_EQ(DumpPage(*back, 0), DumpPage(*doc, 0));
}

}  // namespace
}  // namespace ideora::test
