/*
 * Parses XML from memory and from files and checks what the handlers of a tag table receive,
 * together with warnings, error codes and the log. An archive is first opened for loading, then
 * given a table with a serializer, and only then parsed; each further parse begins with a new
 * open. Many tests use a helper that feeds the input in chunks of a chosen size, because the
 * result must not depend on where the input is cut. The helper records start and end calls as
 * strings, which are compared as a whole, including their order.
 */
#include "framework/xml/CNewXmlArch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/framework/xml/XmlTestSupport.h"
#include "tests/support/TestSupport.h"

using ideora::test::ParseBytes;
using ideora::test::ParseResult;
using ideora::test::ReadWholeFile;
using ideora::test::RecordingTable;
using ideora::test::TempDir;
using ideora::test::WriteWholeFile;

namespace {

// The directory comes from the IDEORA_TEST_DATA macro, which the build has to define. The bytes
// are taken over by range, so zero bytes in a file survive.
std::string Fixture(const std::string& name) {
  const auto bytes = ReadWholeFile(std::filesystem::path(IDEORA_TEST_DATA) / "xml" / name);
  return std::string(bytes.begin(), bytes.end());
}

std::string FileText(const std::filesystem::path& p) {
  const auto bytes = ReadWholeFile(p);
  return std::string(bytes.begin(), bytes.end());
}

SXString Wide(const std::filesystem::path& p) {
  return SXFromUtf8(p.string());
}

// Small sizes put chunk borders inside tags, entities and multi-byte characters; size 1 does so at
// every possible place.
constexpr size_t kChunkSizes[] = {1, 2, 3, 5, 8, 13, 64, 4096, 1 << 20};

}  // namespace

TEST(CNewXmlArchRead, SkipsUnregisteredAndMisplacedElements) {
  const ParseResult r = ParseBytes(Fixture("sample.xml"), 3);
  EXPECT_EQ(r.code, 0);
  // A start call is recorded as < with the tag name and attributes, an end call as > with the name
  // and the collected content. An element's end call comes after those of its children, so the
  // topic Second closes before First does.
  const std::vector<std::string> expected = {
      "<map version=5 title=Plan & more",
      "<topic name=under unknown",  // its unknown parent is passed over
      ">topic",
      "<topic name=First F=1;2;3",
      "<text",
      ">text text=Hello bold world \x01",
      "<topic name=Second",
      "<text",
      ">text cdata=raw <b> & C:\\reports",
      ">topic",
      ">topic",
      "<note",
      ">note text=A note",
      ">map",
  };
  EXPECT_EQ(r.calls, expected);
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"Misplaced tag note is ignored.",
                                                  "Misplaced tag text is ignored."}));
}

TEST(CNewXmlArchRead, AnyChunkSizeGivesTheSameResult) {
  struct Input {
    // stopAt and skipAt name the element whose handler ends the parse or leaves out its own
    // subtree.
    std::string name, bytes, stopAt, skipAt;
  };
  const Input inputs[] = {
      {"sample", Fixture("sample.xml"), "", ""},
      {"stop", Fixture("sample.xml"), "note", ""},
      {"skip", Fixture("sample.xml"), "", "topic"},
      {"malformed", "<map><topic name='a'><text>x</topic></map>", "", ""},
      {"truncated", "<map><topic name='a'>", "", ""},
      {"entities", Fixture("entity-expansion.xml"), "", ""},
      {"bom", "\xEF\xBB\xBF<map><note>\xC3\xA4</note></map>", "", ""},
  };
  for (const Input& in : inputs) {
    // The run with the largest chunk is the reference, so the rows need no expected results. This
    // test proves only that the results agree; other tests check what they should be.
    const ParseResult reference = ParseBytes(in.bytes, 1 << 20, in.stopAt, in.skipAt);
    for (size_t chunk : kChunkSizes) {
      const ParseResult r = ParseBytes(in.bytes, chunk, in.stopAt, in.skipAt);
      EXPECT_EQ(r.code, reference.code) << in.name << " chunk " << chunk;
      // For malformed and truncated input this also demands that the calls made before the error
      // do not vary with the chunk size.
      EXPECT_EQ(r.calls, reference.calls) << in.name << " chunk " << chunk;
    }
  }
}

TEST(CNewXmlArchRead, HandlersCanStopOrSkip) {
  const ParseResult stopped = ParseBytes(Fixture("sample.xml"), 7, "topic");
  EXPECT_EQ(stopped.code, CNewXmlArch::kErrTerminated);
  // The start call of the stopping handler is still recorded, but no end call follows, not even
  // for the map that is already open.
  EXPECT_EQ(stopped.calls, (std::vector<std::string>{"<map version=5 title=Plan & more",
                                                     "<topic name=under unknown"}));
  EXPECT_EQ(stopped.warnings, std::vector<std::string>{"The parser is terminated."});

  // A handler that skips its own element gets no calls for the subtree and no end call.
  const ParseResult skipped = ParseBytes(Fixture("sample.xml"), 7, "", "topic");
  EXPECT_EQ(skipped.code, 0);
  EXPECT_EQ(skipped.calls, (std::vector<std::string>{
                               "<map version=5 title=Plan & more", "<topic name=under unknown",
                               "<topic name=First F=1;2;3", "<note", ">note text=A note", ">map"}));
}

TEST(CNewXmlArchRead, MalformedInputFailsWithParseError) {
  // The last row passes its length because a string built from a plain pointer would end at the
  // zero byte: five characters for the start tag, the zero and six for the end tag make 12.
  const std::string cases[] = {
      "",
      "<",
      "<map>",
      "<map></note>",
      "<map><topic></map>",
      "<map>&undefined;</map>",
      "<map a='1' a='2'/>",
      "\xFF\xFE<\0m\0",
      std::string("<map>\0</map>", 12),
  };
  for (const std::string& bytes : cases) {
    // One size feeds single bytes and the other takes each of these inputs whole, so the error has
    // to be found both in the middle of feeding and at the end of the data.
    for (size_t chunk : {size_t(1), size_t(4096)}) {
      const ParseResult r = ParseBytes(bytes, chunk);
      EXPECT_EQ(r.code, CNewXmlArch::kErrParse) << bytes << " chunk " << chunk;
    }
  }
}

TEST(CNewXmlArchRead, DefaultCellsTakeTheParsedValuesOver) {
  RecordingTable t;
  // Parsed attributes are laid over the defaults: name keeps Topic, color changes from blue to
  // red, and F is added, which makes three in all.
  auto defaults = std::make_unique<CNewParamCell>();
  defaults->attributes.Set(u"name", u"Topic");
  defaults->attributes.Set(u"color", u"blue");
  t.topic->SetDefaultCell(std::move(defaults));
  CNewXmlArch arch;
  const std::string xml = "<map><topic color='red' F='a,b'>x</topic></map>";
  arch.OpenMemory(xml.data(), xml.size());
  ASSERT_TRUE(arch.SetTagTable(&t.table));
  ASSERT_EQ(arch.Parse(), 0);
  const CNewParamCell* cell = t.topic->GetCurrentCell();
  EXPECT_EQ(*cell->attributes.Find(u"name"), u"Topic");
  EXPECT_EQ(*cell->attributes.Find(u"color"), u"red");
  // The comma in the source arrives as a semicolon in this attribute.
  EXPECT_EQ(*cell->attributes.Find(u"F"), u"a;b");
  EXPECT_EQ(cell->attributes.GetCount(), 3u);
  EXPECT_EQ(cell->text, u"x");
  EXPECT_EQ(t.table.GetTagId(u"note"), 4);
  // 0 stands for a name the table does not hold.
  EXPECT_EQ(t.table.GetTagId(u"nothing"), 0);
}

TEST(CNewXmlArchRead, RefusesCommandsOutOfOrder) {
  RecordingTable t;
  CNewXmlArch arch;
  EXPECT_FALSE(arch.SetTagTable(&t.table)) << "only while loading";
  // Without an open the archive refuses to parse with a command error; once it is open, a missing
  // table or serializer is an initialization error instead.
  EXPECT_EQ(arch.Parse(), CNewXmlArch::kErrCommand);

  const std::string xml = "<map/>";
  arch.OpenMemory(xml.data(), xml.size());
  EXPECT_EQ(arch.Parse(), CNewXmlArch::kErrInit) << "no table";
  arch.OpenMemory(xml.data(), xml.size());
  RecordingTable unbound;
  unbound.table.SetSerializer(nullptr);
  arch.SetTagTable(&unbound.table);
  EXPECT_EQ(arch.Parse(), CNewXmlArch::kErrInit) << "no serializer bound to the table";
  // The message is searched for and not compared whole, because the text can also hold lines from
  // the earlier failures.
  EXPECT_NE(SXToUtf8(arch.GetErrorText()).find("Error: Initialization error.\r\n"),
            std::string::npos);
}

TEST(CNewXmlArchRead, UntrustedDocumentsResolveNothing) {
  for (const char* name : {"external-entity.xml", "entity-expansion.xml", "external-dtd.xml"}) {
    const std::string bytes = Fixture(name);
    const auto start = std::chrono::steady_clock::now();
    const ParseResult r = ParseBytes(bytes, 4096);
    const auto took = std::chrono::steady_clock::now() - start;
    // Three separate signs are checked: time and volume reveal entities that were expanded, and
    // the text root:, as found in a Unix account file, would suggest that an external file was
    // read.
    EXPECT_LT(took, std::chrono::seconds(5)) << name;
    size_t total = 0;
    for (const std::string& call : r.calls) {
      total += call.size();
      EXPECT_EQ(call.find("root:"), std::string::npos) << name << ": " << call;
    }
    EXPECT_LT(total, 1000u) << name << ": entities were expanded";
    if (std::string(name) == "external-dtd.xml") {
      // The declared DTD is neither fetched nor needed.
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.calls, (std::vector<std::string>{"<map", "<topic name=one", "<text",
                                                   ">text text=kept", ">topic", ">map"}));
    } else {
      // Declared entities are not recorded: their use is an error, and nothing is read.
      EXPECT_EQ(r.code, CNewXmlArch::kErrParse) << name;
    }
  }
}

TEST(CNewXmlArchRead, ErrorCodesAndTexts) {
  CNewXmlArch arch;
  // Codes outside the known range become 13, as 20 does here and -1 does further down.
  arch.SetError(20);
  EXPECT_EQ(arch.GetError(), 13);
  EXPECT_EQ(arch.GetErrorText(), u"Error: An unknown error occures.\r\n");
  arch.SetError(0);
  EXPECT_EQ(arch.GetError(), 0);
  EXPECT_EQ(arch.GetErrorText(), u"Error: An unknown error occures.\r\n") << "0 logs nothing";
  arch.SetError(-1);
  EXPECT_EQ(arch.GetError(), 13);
  // Logging a message adds a line to the text but leaves the error code alone.
  arch.LogError(u"custom");
  EXPECT_EQ(arch.GetError(), 13);
  EXPECT_STREQ(CNewXmlArch::ErrorText(8), "Parsing error occures.");
  EXPECT_STREQ(CNewXmlArch::ErrorText(11),
               "This file contains an element that exists not on it's place. Quorvane has "
               "ignored the missplaced element.");
  arch.LogError(SXString(3000, u'x'));
  const SXString& all = arch.GetErrorText();
  // The prefix directly followed by x occurs only in the long line, so the search finds its start.
  // The limit of 1024 therefore includes the prefix and whatever ends the line.
  const size_t lastLine = all.rfind(u"Error: x");
  EXPECT_EQ(all.size() - lastLine, 1024u) << "a line is at most 1024 characters";
}

TEST(CNewXmlArchRead, LogNameReplacesOnlyTheFileNameExtension) {
  // The extension is looked for only after the last separator, slash or backslash, so the dot in
  // maps.d stays untouched. A leading dot does not begin an extension, so .hidden gets .xlog
  // appended, and of plan.mmap.xml only the last part is replaced.
  const std::pair<SXString, SXString> cases[] = {
      {u"C:\\maps\\plan.xml", u"C:\\maps\\plan.xlog"},
      {u"/home/u/maps.d/plan", u"/home/u/maps.d/plan.xlog"},
      {u"/home/u/maps.d/plan.mmap.xml", u"/home/u/maps.d/plan.mmap.xlog"},
      {u"/home/u/.hidden", u"/home/u/.hidden.xlog"},
      {u"C:\\maps.old\\plan", u"C:\\maps.old\\plan.xlog"},
      {u"plan.xml", u"plan.xlog"},
  };
  for (const auto& [path, log] : cases) EXPECT_EQ(CNewXmlArch::LogPathFor(path), log);
}

TEST(CNewXmlArchRead, LogBesideTheFileRead) {
  TempDir dir;
  // The directory has a dot in its name on purpose: a log path cut at the wrong dot would create
  // maps.xlog, which is checked for below.
  std::filesystem::create_directories(dir.file("maps.d"));
  const auto good = dir.file("maps.d/good.xml");
  const auto bad = dir.file("maps.d/bad.xml");
  WriteWholeFile(good, {'<', 'm', 'a', 'p', '/', '>'});
  const std::string broken = "<map>\n<topic>\n</map>\n";
  WriteWholeFile(bad, std::vector<uint8_t>(broken.begin(), broken.end()));

  for (const auto& file : {good, bad}) {
    RecordingTable t;
    CNewXmlArch arch;
    // The last argument asks for a log beside the file that is read.
    ASSERT_TRUE(arch.Open(Wide(file), CNewXmlArch::kLoading, true));
    EXPECT_TRUE(arch.IsLogOpen());
    arch.SetTagTable(&t.table);
    arch.Parse();
    // The log is closed before the checks below, which expect an empty one to have been removed
    // and the other to be complete.
    arch.CloseLog();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("maps.d/good.xlog"))) << "empty logs go";
  // Lines in the log file end in a plain line feed, while those returned by GetErrorText end in a
  // carriage return and a line feed.
  EXPECT_EQ(FileText(dir.file("maps.d/bad.xlog")), "Error [Line 3]: Parsing error occures.\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("maps.xlog")));

  // A file that cannot be opened: code 6, logged without a line number.
  CNewXmlArch arch;
  EXPECT_FALSE(arch.Open(Wide(dir.file("missing.xml")), CNewXmlArch::kLoading));
  // The failed Open is remembered: Parse reports it although a table is set, and writes it to this
  // log, which is opened by hand because Open was not asked for one.
  ASSERT_TRUE(arch.OpenLog(Wide(dir.file("missing.xml"))));
  RecordingTable t;
  arch.SetTagTable(&t.table);
  EXPECT_EQ(arch.Parse(), CNewXmlArch::kErrOpenFile);
  arch.CloseLog();
  EXPECT_EQ(FileText(dir.file("missing.xlog")), "Error: Can't open file.\n");
}

TEST(CNewXmlArchRead, ReadsDeclaredEncodings) {
  const std::string latin1 =
      "<?xml version='1.0' encoding='ISO-8859-1'?><map><note>\xE4\xFC</note></map>";
  std::string utf16 = "\xFF\xFE";  // UTF-16LE with its byte order mark
  for (const char16_t u : SXString(u"<map><note>\u00e4</note></map>")) {
    // Writes each unit low byte first, the order that the FF FE mark announces: U+00E4 becomes E4
    // 00.
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  }
  for (const std::string& bytes : {latin1, utf16}) {
    for (size_t chunk : kChunkSizes) {
      const ParseResult r = ParseBytes(bytes, chunk);
      EXPECT_EQ(r.code, 0) << chunk;
      ASSERT_EQ(r.calls.size(), 4u) << chunk;
      // Only 13 bytes are compared: 11 for the text up to the equals sign and two for the UTF-8
      // form of the first letter. The Latin-1 input has a second letter after it, the UTF-16 input
      // has not.
      EXPECT_EQ(r.calls[2].substr(0, 13), ">note text=\xC3\xA4") << chunk;
    }
  }
}

TEST(CNewXmlArchRead, ElementNamesFindTheirOwnItems) {
  // Names a letter or a case away from the table's, names beyond ASCII, and more distinct
  // unknown names than the archive keeps at hand, among and around the known ones. An unknown
  // element is passed through: its text is its known parent's.
  std::string many = "<map>";
  // The second round repeats all 300 unknown names, so a name that is no longer held has to be
  // treated as it was the first time.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 300; ++i) many += "<u" + std::to_string(i) + "/>";
    many += "<topic name='r" + std::to_string(round) + "'><text>t</text></topic>";
  }
  many += "</map>";
  struct Case {
    const char* name;
    std::string xml;
    std::vector<std::string> calls;
  };
  // In the first row x belongs to the unknown Text and so ends up in topic, while y goes to the
  // real text element. In the third row text is accepted as a child of topic despite the unknown x
  // between them, and the end of x must not close topic.
  const Case cases[] = {
      {"near names",
       "<map><topics/><topic name='a'><Text>x</Text><tex/><textt/><text>y</text></topic></map>",
       {"<map", "<topic name=a", "<text", ">text text=y", ">topic text=x", ">map"}},
      {"beyond ASCII",
       "<map><t\xC3\xB3pic name='no'/><topic name='b'><t\xC3\xA9xt>z</t\xC3\xA9xt></topic></map>",
       {"<map", "<topic name=b", ">topic text=z", ">map"}},
      {"unknown end inside a known element",
       "<map><topic name='c'><x><text>w</text></x></topic><note>n</note></map>",
       {"<map", "<topic name=c", "<text", ">text text=w", ">topic", "<note", ">note text=n",
        ">map"}},
      {"many names",
       many,
       {"<map", "<topic name=r0", "<text", ">text text=t", ">topic", "<topic name=r1", "<text",
        ">text text=t", ">topic", ">map"}},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t(1), size_t(7), size_t(1) << 20}) {
      const ParseResult r = ParseBytes(c.xml, chunk);
      EXPECT_EQ(r.code, 0) << c.name << " chunk " << chunk;
      EXPECT_EQ(r.calls, c.calls) << c.name << " chunk " << chunk;
    }
  }
}

TEST(CNewXmlArchRead, OneArchiveReadsWithEachTableItIsGiven) {
  // The same names, parsed again by the same archive against another table, reach only that
  // table's handlers.
  const std::string xml = "<map><topic name='a'><text>x</text></topic><zzz/></map>";
  RecordingTable first;
  RecordingTable second;
  // Only the second table knows zzz, registered here as a child of map.
  second.table.AddTag(u"zzz", 9, &second, {second.map});
  CNewXmlArch arch;
  // The order matters: the archive first meets zzz as an unknown name and must then look it up
  // afresh in the second table.
  for (RecordingTable* t : {&first, &second}) {
    ASSERT_TRUE(arch.OpenMemory(xml.data(), xml.size()));
    ASSERT_TRUE(arch.SetTagTable(&t->table));
    EXPECT_EQ(arch.Parse(), 0);
  }
  const std::vector<std::string> known = {"<map", "<topic name=a", "<text", ">text text=x",
                                          ">topic"};
  // The two expected lists differ only in the start and end of zzz, just before map closes.
  std::vector<std::string> withZzz = known;
  withZzz.insert(withZzz.end(), {"<zzz", ">zzz", ">map"});
  std::vector<std::string> withoutZzz = known;
  withoutZzz.push_back(">map");
  EXPECT_EQ(first.calls, withoutZzz);
  EXPECT_EQ(second.calls, withZzz);
}
