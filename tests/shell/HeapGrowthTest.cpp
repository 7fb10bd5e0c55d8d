/*
 * Checks the estimate of how much heap opening a file will take, first as a number of topics and
 * then as bytes. LMExpectedTopics is fed raw bytes and a type code, including truncated and
 * damaged input, which must end in a count and not in a failure. LMExpectedHeapGrowth gets real
 * files in a temporary folder and picks the type by extension. Zip builds just enough of an
 * archive for the sizes in its central directory to be read, so no member needs valid compressed
 * data.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/platform/LMHeapGrowth.h"

namespace {

// Writes the low byte first, as zip fields are stored, whatever the machine's byte order.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  // Low half first: 0x04034b50 comes out as the bytes 50 4B 03 04, which begin with "PK".
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct SMember {
  std::string name;
  // May be any number, since no data has to match it; this is how a tiny archive can claim a
  // document of two million bytes.
  uint32_t inflated;    // the size the central directory gives
  uint32_t stored = 0;  // bytes of the member in the archive
};

// A zip archive whose members hold nothing but whose central directory gives their inflated
// sizes, as the archive a MindManager map is stored in; a comment after it when given.
std::string Zip(const std::vector<SMember>& members, const std::string& comment = {}) {
  std::string out;
  std::vector<uint32_t> offsets;
  for (const SMember& m : members) {
    // Taken before the header is written, because the directory entry must point at the header's
    // first byte.
    offsets.push_back(static_cast<uint32_t>(out.size()));
    Put32(out, 0x04034b50);
    out.append(10, '\0');  // version, flags, method, time, date
    Put32(out, 0);         // crc
    Put32(out, m.stored);
    Put32(out, m.inflated);
    Put16(out, static_cast<uint32_t>(m.name.size()));
    Put16(out, 0);
    out += m.name;
    // Filler that is not compressed data; it only gives the archive its length.
    out.append(m.stored, 'z');
  }
  const auto directory = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < members.size(); ++i) {
    Put32(out, 0x02014b50);
    out.append(12, '\0');  // versions, flags, method, time, date
    Put32(out, 0);         // crc
    Put32(out, members[i].stored);
    Put32(out, members[i].inflated);
    Put16(out, static_cast<uint32_t>(members[i].name.size()));
    out.append(12, '\0');  // extra and comment lengths, disk, attributes
    Put32(out, offsets[i]);
    out += members[i].name;
  }
  // Must be worked out before the end record is appended, or the record would count as part of the
  // directory.
  const auto directorySize = static_cast<uint32_t>(out.size()) - directory;
  Put32(out, 0x06054b50);
  Put32(out, 0);
  // The count appears twice, for this disk and for the whole archive.
  Put16(out, static_cast<uint32_t>(members.size()));
  Put16(out, static_cast<uint32_t>(members.size()));
  Put32(out, directorySize);
  Put32(out, directory);
  Put16(out, static_cast<uint32_t>(comment.size()));
  // The comment follows the 22-byte end record, so a reader has to search backwards for the
  // record's signature.
  return out + comment;
}

}  // namespace

TEST(HeapGrowth, TopicsAreCountedFromTheFileBytes) {
  // The expected counts follow from 200 inflated bytes a topic: 2000000 give 10000. The preview's
  // 900000 bytes must not be added, as only Document.xml counts.
  const std::string zipped = Zip({{"bin/Preview.png", 900000}, {"Document.xml", 2000000}});
  const struct {
    const char* what;
    ELMFileTypeCode code;
    std::string bytes;
    // Markup is counted by opening tags with the exact name: closing tags, longer names such as
    // ap:Topics and a name cut off by the end of the data add nothing.
    size_t topics;
  } cases[] = {
      {"outline lines", ELMFileTypeCode::kTextOutline, "Root\r\n\tA\r\n\t\tB\r\n\tC", 4},
      {"blank lines hold no topic", ELMFileTypeCode::kTextOutline, "Root\n\n \t\r\n\tA\n\n", 2},
      {"empty outline", ELMFileTypeCode::kTextOutline, "", 0},
      {"OPML outlines", ELMFileTypeCode::kOpml,
       "<opml><body><outline text=\"a\"><outline text=\"b\"/></outline>\n<outline\ttext=\"c\">"
       "</outline><outline/><outline>x</outline></body></opml>",
       5},
      {"OPML names that start alike", ELMFileTypeCode::kOpml,
       "<opml><body><outlines/><outlineX a=\"1\"/><outline text=\"a\"/></body></opml>", 1},
      {"OPML cut inside a name", ELMFileTypeCode::kOpml, "<outline/><outli", 1},
      {"OPML cut after a name", ELMFileTypeCode::kOpml, "<outline/><outline", 1},
      {"bare map topics", ELMFileTypeCode::kMindManager,
       "<ap:Map><ap:OneTopic><ap:Topic OId=\"t0\"><ap:SubTopics><ap:Topic>"
       "</ap:Topic><ap:Topic/></ap:SubTopics></ap:Topic></ap:OneTopic>"
       "<ap:TopicViewGroup/><ap:Topics/></ap:Map>",
       3},
      {"zipped map by its document's size", ELMFileTypeCode::kMindManager, zipped, 10000},
      {"zipped map in a folder, with a comment", ELMFileTypeCode::kMindManager,
       Zip({{"x/Document.xml", 400000}}, std::string(300, 'c')), 2000},
      {"zipped map without a document", ELMFileTypeCode::kMindManager,
       Zip({{"Document.xml.bak", 400000}, {"MyDocument.xml", 400000}}), 0},
      {"zipped map cut before its directory's end", ELMFileTypeCode::kMindManager,
       zipped.substr(0, zipped.size() - 30), 0},
      {"zip header alone", ELMFileTypeCode::kMindManager, std::string("PK\x03\x04", 4), 0},
      {"Project tasks", ELMFileTypeCode::kProjectXml,
       "<Project><Tasks><Task><UID>1</UID></Task><Task>\n<UID>2</UID></Task></Tasks>"
       "<Assignments><Assignment><TaskUID>1</TaskUID></Assignment></Assignments></Project>",
       2},
      {"a map of our own is not counted", ELMFileTypeCode::kNative, "<outline/>\nA\n", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LMExpectedTopics(c.code, c.bytes), c.topics) << c.what;
  }
}

TEST(HeapGrowth, ZipDirectoriesThatDoNotReadCountNothing) {
  const std::string good = Zip({{"Document.xml", 800000}});
  // The end record is 22 bytes long without a comment. The single directory entry lies just before
  // it: 46 fixed bytes and the 12 characters of "Document.xml".
  const size_t end = good.size() - 22;
  // Each case spoils the end record's or the directory entry's fields.
  const struct {
    const char* what;
    // Offset of the field to overwrite: 16 into the end record is the directory's position, 28
    // into the entry is the name's length.
    size_t at;
    std::string bytes;
  } cases[] = {
      {"directory past the end record", end + 16, std::string("\xFF\xFF\x00\x00", 4)},
      {"name running past the end record", end - 46 - 12 + 28, std::string("\xFF\x7F", 2)},
      {"entry without its signature", end - 46 - 12, std::string("PK\x01\x01", 4)},
  };
  // The intact archive must count 4000, that is 800000 / 200, or the zeros below would prove
  // nothing.
  ASSERT_EQ(LMExpectedTopics(ELMFileTypeCode::kMindManager, good), 4000u);
  for (const auto& c : cases) {
    std::string bad = good;
    // Replaces as many bytes as it inserts, so the other offsets stay valid and only one field is
    // wrong.
    bad.replace(c.at, c.bytes.size(), c.bytes);
    EXPECT_EQ(LMExpectedTopics(ELMFileTypeCode::kMindManager, bad), 0u) << c.what;
  }
}

TEST(HeapGrowth, GrowthFollowsTheTopicsOfTheFileNamed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&dir](const char* name, const std::string& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // The file is closed as the lambda returns, so its bytes are on disk before the caller
    // measures it.
    return path.toLocal8Bit();
  };
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "\tTopic\n";
  const QByteArray thousand = write("a.txt", lines);
  // Twice the lines, and an upper-case extension that must be recognised like the lower-case one.
  const QByteArray twoThousand = write("b.TXT", lines + lines);
  const size_t one = LMExpectedHeapGrowth(thousand.constData(), false);
  EXPECT_GT(one, 1000u * 1024) << "a topic takes kilobytes once opened";
  EXPECT_EQ(LMExpectedHeapGrowth(twoThousand.constData(), false), 2 * one);

  // A large file is counted in parts; as many topics in a zipped map's document.
  std::string many;
  for (int i = 0; i < 100; ++i) many += lines;
  // The path returned by write is a temporary that lives to the end of this statement, long enough
  // for the call.
  const size_t hundred = LMExpectedHeapGrowth(write("large.txt", many).constData(), false);
  // A hundred times the lines may be off by two per cent, since the count of a large file is an
  // estimate.
  EXPECT_GE(hundred, 98 * one);
  EXPECT_LE(hundred, 102 * one);
  // 200 * 1000 inflated bytes stand for 1000 topics, the same as a.txt. The 3 MiB stored put the
  // directory far from the start of the file and must not affect the result.
  const std::string zipped = Zip({{"Document.xml", 200 * 1000, 3u << 20}, {"p.png", 9, 9}});
  EXPECT_EQ(LMExpectedHeapGrowth(write("h.mmap", zipped).constData(), false), one);

  // The same bytes read as what the extension names.
  EXPECT_EQ(LMExpectedHeapGrowth(write("c.opml", lines).constData(), false), 0u);
  EXPECT_EQ(LMExpectedHeapGrowth(write("d.unknown", lines).constData(), false), 0u);
  EXPECT_EQ(LMExpectedHeapGrowth(write("e.txt", "").constData(), false), 0u);
  EXPECT_EQ(LMExpectedHeapGrowth(dir.filePath(QStringLiteral("missing.txt")).toLocal8Bit(), false),
            0u);
  EXPECT_EQ(LMExpectedHeapGrowth(dir.path().toLocal8Bit().constData(), false), 0u) << "a folder";
  // .xml is a Project file unless MindManager maps are asked for.
  const std::string tasks = "<Project><Tasks><Task/><Task/></Tasks></Project>";
  // Holds two tasks and one map topic: read as a Project file it counts two, read as a MindManager
  // map one, so the flag must lower the result but not to zero.
  const QByteArray xml = write("f.xml", tasks + "<ap:Topic/>");
  EXPECT_GT(LMExpectedHeapGrowth(xml.constData(), false),
            LMExpectedHeapGrowth(xml.constData(), true));
  EXPECT_GT(LMExpectedHeapGrowth(xml.constData(), true), 0u);
  // A map of our own, and a store of the other types, grows the heap by about its size.
  for (const char* name : {"g.qvid", "h.lpr", "i.qvp"}) {
    const QByteArray store = write(name, std::string(100000, 'x'));
    // For 100000 bytes the growth must lie between the size itself and a fifth more.
    EXPECT_GE(LMExpectedHeapGrowth(store.constData(), false), 100000u) << name;
    EXPECT_LE(LMExpectedHeapGrowth(store.constData(), false), 120000u) << name;
  }
}
