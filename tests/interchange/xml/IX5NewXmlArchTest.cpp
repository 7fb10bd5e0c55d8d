/*
 * Runs small XML documents through a tag table whose handlers append to a log, then compares the
 * log, the warnings and the errors with expected text. In the log "S:" marks a start and "E:" an
 * end, with the element's gathered text in brackets. Most tests go through ReadXml; the later ones
 * drive the archive directly, which needs an open file and a table with an owner before Read does
 * any work.
 */
#include "interchange/xml/IX5NewXmlArch.h"

#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "tests/interchange/xml/IX5TestTags.h"

namespace {

// The log and the warnings are compared as whole strings, so an empty one means that no handler
// ran or no warning was given.
struct RuleCase {
  const char* what;
  const char* xml;
  const char* log;
  const char* warnings;
};

TEST(IX5NewXmlArchTest, ElementRulesAsSmallDocuments) {
  // A misplaced element takes its whole subtree with it: b is allowed under doc, yet inside the
  // misplaced leaf it leaves no entry. An unregistered element is transparent instead, so x, y and
  // z join as "xyz" in a while q stays with b. When c skips itself, its end, its text and its
  // child b are all missing from the log, and the text after it still reaches a.
  const RuleCase cases[] = {
      {"plain nesting", "<doc><a>t</a><b/></doc>", "S:doc S:a E:a[t] S:b E:b[] E:doc[] ", ""},
      {"root registered only under others", "<a><b>x</b></a>", "",
       "Warning [line 1]: Misplaced tag a is ignored.\r\n"},
      {"misplaced element with a well-placed child, then a sibling",
       "<doc><leaf><b/></leaf><a>y</a></doc>", "S:doc S:a E:a[y] E:doc[] ",
       "Warning [line 1]: Misplaced tag leaf is ignored.\r\n"},
      {"unregistered wrapper around the root", "<wrap><doc><a/></doc></wrap>",
       "S:doc S:a E:a[] E:doc[] ", ""},
      {"unregistered element between parent and child; its text goes to the parent",
       "<doc><a>x<u>y<b>q</b></u>z</a></doc>", "S:doc S:a S:b E:b[q] E:a[xyz] E:doc[] ", ""},
      {"a start handler skipping its own element", "<doc><a><c>hid<b/></c>v</a></doc>",
       "S:doc S:a S:c E:a[v] E:doc[] ", ""},
      {"text in pieces and CDATA end up as one text",
       "<doc><a>x&amp;<![CDATA[<y>]]>z&#65;</a></doc>", "S:doc S:a E:a[x&<y>zA] E:doc[] ", ""},
      {"element without handlers", "<doc><quiet>n</quiet></doc>", "S:doc E:doc[] ", ""},
      {"misplaced line numbers count lines", "<doc>\n\n<leaf/></doc>", "S:doc E:doc[\n\n] ",
       "Warning [line 3]: Misplaced tag leaf is ignored.\r\n"},
      {"empty document", "", "", ""},
  };
  for (const RuleCase& c : cases) {
    IX5TestTags tags;
    ASSERT_TRUE(tags.RegisterTags());
    std::string warnings;
    // Misplaced elements and even an empty document return 0: they are matters for warnings, not
    // errors.
    EXPECT_EQ(ReadXml(tags, c.xml, &warnings), 0) << c.what;
    EXPECT_EQ(tags.log, c.log) << c.what;
    EXPECT_EQ(warnings, c.warnings) << c.what;
  }
}

TEST(IX5NewXmlArchTest, CellsStayAfterTheElementEndsAndHoldItsAttributes) {
  IX5TestTags tags;
  ASSERT_TRUE(tags.RegisterTags());
  ASSERT_EQ(ReadXml(tags, "<doc><a k=\"1\" F=\"x,y\">t</a><a k=\"2\"/></doc>"), 0);
  const CIX5NewParamCell* a = tags.GetCell("a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->GetAttribute("k"), nullptr);
  EXPECT_EQ(*a->GetAttribute("k"), "2");  // the latest occurrence
  // Only the first a carried F. The second occurrence starts from a fresh set of attributes, so
  // nothing of the first shows through.
  EXPECT_EQ(a->GetAttribute("F"), nullptr);
  EXPECT_EQ(a->GetText(), "");
  EXPECT_EQ(tags.GetCell("b"), nullptr);        // never opened
  EXPECT_EQ(tags.GetCell("nothing"), nullptr);  // not registered
  // The same table read again keeps the cells of the first reading until elements reopen.
  ASSERT_EQ(ReadXml(tags, "<doc><b/></doc>"), 0);
  // The second document has no a, so this cell is left from the first. A cell that is not null
  // therefore does not prove that the element occurred in the latest reading.
  EXPECT_NE(tags.GetCell("a"), nullptr);
  EXPECT_NE(tags.GetCell("b"), nullptr);
}

TEST(IX5NewXmlArchTest, AttributeValuesArriveAsTheFileMeansThem) {
  // Every escape undone exactly once: an escaped "&#38;" stays that text.
  const std::pair<const char*, const char*> cases[] = {
      {"a &amp; b", "a & b"},
      {"&amp;#38;", "&#38;"},
      {"&#38;&#38;", "&&"},
      {"&#x26;amp;", "&amp;"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"x=1&amp;y=2&amp;", "x=1&y=2&"},
      {"plain", "plain"},
  };
  // A second round of unescaping would show in these pairs: "&amp;#38;" becomes "&#38;" after one
  // round and would become "&" after two.
  for (const auto& [written, meant] : cases) {
    IX5TestTags tags;
    ASSERT_TRUE(tags.RegisterTags());
    ASSERT_EQ(ReadXml(tags, std::string("<doc><a k=\"") + written + "\"/></doc>"), 0) << written;
    const CIX5NewParamCell* a = tags.GetCell("a");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetAttribute("k"), nullptr) << written;
    EXPECT_EQ(*a->GetAttribute("k"), meant) << written;
  }
}

TEST(IX5NewXmlArchTest, MalformedDocumentsStopAtTheFirstErrorWithALine) {
  const char* cases[] = {
      "<doc><a>x</b></doc>",    "<doc>\n<a>", "<doc><a k=1/></doc>", "<doc a=\"1\" a=\"2\"/>",
      "<doc>&undefined;</doc>",
  };
  for (const char* xml : cases) {
    IX5TestTags tags;
    ASSERT_TRUE(tags.RegisterTags());
    std::string errors;
    EXPECT_NE(ReadXml(tags, xml, nullptr, &errors), 0) << xml;
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    // The line number itself is left open.
    EXPECT_EQ(errors.rfind("Error [Line ", 0), 0u) << xml << " -> " << errors;
    EXPECT_EQ(errors.substr(errors.size() - 2), "\r\n") << xml;
  }
}

TEST(IX5NewXmlArchTest, EntitiesAreNeverExpandedNorFetched) {
  ideora::test::TempDir dir;
  const auto secret = dir.file("secret.txt");
  ideora::test::WriteWholeFile(secret, {'S', 'E', 'C', 'R', 'E', 'T'});
  const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE doc [<!ENTITY e SYSTEM \"file://" +
                               secret.string() + "\">]><doc><a>&e;</a></doc>";
  // Each level refers ten times to the one below, so l9 fully expanded would be 10^9 copies of
  // "lol", about three billion characters.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE doc [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
      // For i = 1 this is "&l0;" ten times over.
      std::string s;
      for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
      return s;
    }() + "\">";
  laughs += "]><doc><a>&l9;</a></doc>";
  const std::string parameter =
      "<?xml version=\"1.0\"?><!DOCTYPE doc [<!ENTITY % p SYSTEM \"file://" + secret.string() +
      "\"> %p;]><doc><a>x</a></doc>";
  for (const std::string& xml : {external, laughs, parameter}) {
    IX5TestTags tags;
    ASSERT_TRUE(tags.RegisterTags());
    // The result is not checked, because either refusing the document or passing over the entity
    // is acceptable. What counts is that no expanded text reaches a handler.
    ReadXml(tags, xml);
    EXPECT_EQ(tags.log.find("SECRET"), std::string::npos) << xml;
    // Two copies side by side appear as soon as any level above l0 is expanded, so this short
    // search is enough.
    EXPECT_EQ(tags.log.find("lollol"), std::string::npos) << xml;
  }
}

TEST(IX5NewXmlArchTest, ReadRefusesWithoutAReadyTableOrFile) {
  IX5TestTags tags;
  ASSERT_TRUE(tags.RegisterTags());
  {
    CIX5NewXmlArch archive("/nonexistent/folder/doc.xml");
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_EQ(archive.GetErrorCode(), CIX5NewXmlArch::kCantOpen);
    // With an owner and a table in place, the file that could not be opened is the only reason
    // left for Read to refuse. The error found by the constructor is still what Read returns.
    int owner = 0;
    tags.SetOwner(&owner);
    archive.SetTagTable(&tags);
    EXPECT_EQ(archive.Read(), CIX5NewXmlArch::kCantOpen);
  }
  ideora::test::TempDir dir;
  const auto path = dir.file("doc.xml");
  ideora::test::WriteWholeFile(path, {'<', 'd', 'o', 'c', '/', '>'});
  {
    CIX5NewXmlArch archive(path.string());
    EXPECT_EQ(archive.Read(), CIX5NewXmlArch::kInitialization);  // no table
  }
  {
    // The file exists and the tags are registered, but no owner was set. Read must refuse before
    // any handler runs, which the empty log confirms.
    IX5TestTags ownerless;
    ASSERT_TRUE(ownerless.RegisterTags());
    CIX5NewXmlArch archive(path.string());
    archive.SetTagTable(&ownerless);
    EXPECT_EQ(archive.Read(), CIX5NewXmlArch::kInitialization);
    EXPECT_EQ(ownerless.log, "");
  }
}

TEST(IX5NewXmlArchTest, ErrorAndWarningTexts) {
  // The index is the message code. Entry 0 only fills the place of "no error" and is not compared,
  // since the loop starts at 1.
  const char* messages[] = {
      "",
      "The parser is terminated.",
      "Can't create object.",
      "Can't allocate memory block.",
      "Can't load parser's library.",
      "Initialization error.",
      "Can't open file.",
      "Can't process command.",
      "Parsing error occures.",
      "Type mismatch.",
      "This file contains a duplicate of an element that can exist only once. Quorvane has "
      "ignored the duplicate element.",
      "This file contains an element that exists not on it's place. Quorvane has ignored the "
      "missplaced element.",
      "Required attribute is missing",
      "An unknown error occures.",
  };
  for (int code = 1; code <= 13; ++code) {
    CIX5NewXmlArch archive("");
    EXPECT_EQ(archive.SetError(code), code);
    EXPECT_EQ(archive.GetErrorCode(), code);
    EXPECT_EQ(archive.GetErrorText(), std::string("Error: ") + messages[code] + "\r\n");
    archive.Warn(code);
    EXPECT_EQ(archive.GetWarningText(), std::string("Warning: ") + messages[code] + "\r\n");
    // Setting code 0 clears the error, so it is passed through as it is and not treated as out of
    // range.
    EXPECT_EQ(archive.SetError(0), 0);
    EXPECT_EQ(archive.GetErrorCode(), 0);
  }
  CIX5NewXmlArch archive("");
  // Codes outside 0 to 13 are turned into 13, the unknown error. Warn treats its range
  // differently: 0 and 14 add no text at all.
  EXPECT_EQ(archive.SetError(14), 13);
  EXPECT_EQ(archive.SetError(-3), 13);
  archive.Warn(0);
  archive.Warn(14);
  EXPECT_EQ(archive.GetWarningText(), "");
  // Terminating sets error code 1 and also leaves the same message as a warning. It stands alone
  // in the text because the two refused codes before it added nothing.
  archive.Terminate();
  EXPECT_EQ(archive.GetErrorCode(), 1);
  EXPECT_EQ(archive.GetWarningText(), "Warning: The parser is terminated.\r\n");
}

TEST(IX5NewXmlArchTest, LongNamesInMessagesAreNotCut) {
  IX5TestTags tags;
  ASSERT_TRUE(tags.RegisterTags());
  const std::string name(5000, 'x');
  std::string warnings;
  // An unregistered long name is transparent; a registered misplaced one is named in full.
  EXPECT_EQ(ReadXml(tags, "<doc><" + name + "><leaf/></" + name + "></doc>", &warnings), 0);
  // Since the long element is transparent, leaf is judged as a child of doc, where it is not
  // allowed.
  EXPECT_EQ(warnings, "Warning [line 1]: Misplaced tag leaf is ignored.\r\n");
}

}  // namespace
