/*
 * Tests CSXFile on real files in a temporary folder: opening by mode flags, reading, writing, text
 * lines, temporary files, renaming and deleting. Where written bytes are checked, the writing
 * object lives in an inner scope, so it is destroyed and its data is on disk before the file is
 * read by other means. One helper drives a disk file, a memory file and an archive over each
 * through the ISXBaseFileStream interface, and the results must be equal byte for byte.
 */
#include "framework/io/CSXFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "tests/support/TestSupport.h"

using ideora::test::HexDump;
using ideora::test::ReadWholeFile;
using ideora::test::TempDir;
using ideora::test::WriteWholeFile;

namespace {

SXString PathOf(const std::filesystem::path& p) {
  return SXFromUtf8(p.string());
}

// The result is a C fopen mode. Going from 1 to 5 adds the "b", and going from 7 to 15 turns "r+b"
// into "w+b", which creates or truncates. Mode 2 becomes "r+" because C has no write-only mode
// that keeps the old contents.
TEST(CSXFile, ModeTextFollowsTheFlags) {
  EXPECT_EQ(CSXFile::ModeText(5), "rb");
  EXPECT_EQ(CSXFile::ModeText(14), "wb");
  EXPECT_EQ(CSXFile::ModeText(15), "w+b");
  EXPECT_EQ(CSXFile::ModeText(7), "r+b");
  EXPECT_EQ(CSXFile::ModeText(1), "r");
  EXPECT_EQ(CSXFile::ModeText(2), "r+");
}

// Every kind of write lands as the same bytes in a disk file and in a memory file.
void WriteEverything(ISXBaseFileStream& f) {
  // Mixes fixed-size values, strings, raw bytes and text, so a difference in width, byte order or
  // string prefix between two streams shows up in the comparison.
  f.WriteDouble(3.5).WriteFloat(-1.25f).WriteLong(-9).WriteInt(36526).WriteShort(-2);
  f.WriteWord(0xBEEF).WriteByte(0x7F).WriteWideChar(u'\u00e9').WriteInt8(-1).WriteBool(true);
  f.WriteUInt32(0xFFFFFFFF).WriteULong(1).WriteWideCString(u"cs");
  f.WriteWString(u"Main Topic");
  f.WriteString("class");
  f.WriteCString("QVID");
  const uint8_t raw[3] = {1, 2, 3};
  f.Write(raw, 3, kSXElementBytes);
  f.WriteWChar(u'Z');
  f.WriteText(u"line\r\n");
}

TEST(CSXFile, SameBytesAsAMemoryFileForTheSameWrites) {
  TempDir dir;
  {
    CSXFile disk(PathOf(dir.file("same.bin")), kSXFileModeSave);
    ASSERT_TRUE(disk.IsOpen());
    WriteEverything(disk);
    EXPECT_FALSE(disk.HasError());
  }
  CSXMemoryFile memory(16, 16);
  WriteEverything(memory);
  const auto* p = static_cast<const uint8_t*>(memory.GetBuffer());
  // The position is the count of bytes written. GetLength() would give the whole buffer, which
  // grows in steps and is larger.
  const std::vector<uint8_t> fromMemory(p, p + memory.GetPosition());
  EXPECT_EQ(HexDump(ReadWholeFile(dir.file("same.bin"))), HexDump(fromMemory));
  // And through archives over each.
  {
    CSXFile disk(PathOf(dir.file("arch.bin")), kSXFileModeSave);
    // Declared after the file, so it is destroyed first, while the file it writes to is still
    // open.
    CSXArch ar(disk, false);
    WriteEverything(ar);
  }
  CSXArch memArch(nullptr, 0, false);
  WriteEverything(memArch);
  auto* mf = static_cast<ISXMemoryFile*>(memArch.GetFile());
  const auto* q = static_cast<const uint8_t*>(mf->GetBuffer());
  EXPECT_EQ(HexDump(ReadWholeFile(dir.file("arch.bin"))),
            HexDump(std::vector<uint8_t>(q, q + mf->GetPosition())));
}

TEST(CSXFile, CreateTruncatesAndLoadingAMissingFileStaysClosed) {
  TempDir dir;
  WriteWholeFile(dir.file("old.bin"), std::vector<uint8_t>(100, 0x55));
  {
    // Mode 14 is "wb", which drops the 100 old bytes on opening; the single byte written then
    // makes the size 1.
    CSXFile f(PathOf(dir.file("old.bin")), 14);
    ASSERT_TRUE(f.IsOpen());
    f.WriteByte(1);
  }
  EXPECT_EQ(ReadWholeFile(dir.file("old.bin")).size(), 1u);
  // After a failed open the mode is kept but the path is empty, the position is -1 and reads
  // return 0 bytes, so IsOpen() is the check to make before use.
  CSXFile missing(PathOf(dir.file("missing.bin")), 5);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.GetPosition(), -1);
  EXPECT_EQ(missing.GetLength(), 0);
  EXPECT_EQ(missing.GetMode(), 5u);
  EXPECT_TRUE(missing.GetPath().empty());
  uint8_t b;
  EXPECT_EQ(missing.Read(&b, 1, kSXElementBytes), 0u);
}

TEST(CSXFile, LengthLeavesThePositionAlone) {
  TempDir dir;
  WriteWholeFile(dir.file("a.bin"), std::vector<uint8_t>(10, 1));
  CSXFile f(PathOf(dir.file("a.bin")), 5);
  ASSERT_TRUE(f.Seek(3, kSXSeekBegin));
  EXPECT_EQ(f.GetLength(), 10);
  EXPECT_EQ(f.GetPosition(), 3);
  // An origin that is none of the known ones is refused.
  EXPECT_FALSE(f.Seek(0, 7));
  // Two before the end of 10 bytes is offset 8, so a request for 3 bytes gets 2 and sets the
  // end-of-file state.
  ASSERT_TRUE(f.Seek(-2, kSXSeekEnd));
  uint8_t two[3];
  EXPECT_EQ(f.Read(two, 3, kSXElementBytes), 2u);
  EXPECT_TRUE(f.IsEOF());
}

TEST(CSXFile, UnicodePathsReachTheDiskAsUtf8) {
  TempDir dir;
  const SXString path = PathOf(dir.path()) + u"/Karte \u00e9\u4e2d.qvid";
  {
    CSXFile f(path, 14);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetPath(), path);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / SXToUtf8(u"Karte \u00e9\u4e2d.qvid")));
  // The length is passed because a plain literal would stop at the NUL. Handed to the system as a
  // C string, this path would be cut to "a" and name a different file, so the open has to fail.
  CSXFile nul(std::u16string(u"a\0b", 3), 14);
  EXPECT_FALSE(nul.IsOpen());
}

// Without a path the object makes a file in a folder of its own, both open to the owner alone, and
// adds the create and temporary flags that the caller did not pass. Destroying the object removes
// file and folder.
TEST(CSXFile, TemporaryFileIsPrivateAndGoesWithTheObject) {
  std::string systemPath;
  {
    CSXFile f(std::nullopt, kSXFileRead | kSXFileWrite | kSXFileBinary);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetMode() & (kSXFileCreate | kSXFileTemporary),
              uint32_t{kSXFileCreate | kSXFileTemporary});
    systemPath = SXToUtf8(f.GetPath());
    struct stat st {};
    ASSERT_EQ(stat(systemPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto folder = std::filesystem::path(systemPath).parent_path();
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    f.WriteLong(7);
    // C streams opened for update need a reposition between a write and a read; this one also
    // returns to the start of the value just written.
    f.Seek(0, kSXSeekBegin);
    int32_t v = 0;
    f.ReadLong(v);
    EXPECT_EQ(v, 7);
  }
  EXPECT_FALSE(std::filesystem::exists(systemPath));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(systemPath).parent_path()));
}

// Rename closes the file and clears the create and temporary flags. Without that, the destructor
// would still treat it as temporary and delete the renamed file.
TEST(CSXFile, RenameReplacesTheTargetAndKeepsATemporaryFile) {
  TempDir dir;
  WriteWholeFile(dir.file("target.bin"), {9, 9, 9});
  {
    CSXFile f(std::nullopt, 15);
    f.WriteByte(1);
    ASSERT_TRUE(f.Rename(PathOf(dir.file("target.bin"))));
    EXPECT_EQ(f.GetMode() & (kSXFileCreate | kSXFileTemporary), 0u);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Rename(u""));
  }
  EXPECT_EQ(ReadWholeFile(dir.file("target.bin")), std::vector<uint8_t>{1});
  // An object that never had a path has nothing to rename or delete, so both calls report failure.
  CSXFile unnamed;
  EXPECT_FALSE(unnamed.Rename(PathOf(dir.file("x"))));
  EXPECT_FALSE(unnamed.Delete());
  CSXFile f(PathOf(dir.file("target.bin")), 5);
  EXPECT_TRUE(f.Delete());
  EXPECT_FALSE(std::filesystem::exists(dir.file("target.bin")));
}

// The result is the units of the line plus one for its end, with CR LF counted once: "ab" gives 3.
// "last" gives 4 + 1 = 5 although no line end follows it, and 0 is left to mean that nothing more
// can be read.
TEST(CSXFile, ReadLineCountsUnitsAndHandlesEveryLineEnd) {
  TempDir dir;
  {
    CSXFile f(PathOf(dir.file("t.txt")), 14);
    f.WriteText(u"ab\r\ncd\rxy\nlast");
  }
  CSXFile f(PathOf(dir.file("t.txt")), 5);
  EXPECT_EQ(f.ReadLine(nullptr, 0), 3);  // measuring does not move
  EXPECT_EQ(f.GetPosition(), 0);
  char16_t line[16];
  EXPECT_EQ(f.ReadLine(line, 16), 3);
  EXPECT_EQ(std::u16string(line), u"ab");
  EXPECT_EQ(f.ReadLine(line, 16), 3);  // a lone CR ends the line; the next unit stays
  EXPECT_EQ(std::u16string(line), u"cd");
  EXPECT_EQ(f.ReadLine(line, 16), 3);
  EXPECT_EQ(std::u16string(line), u"xy");
  EXPECT_EQ(f.ReadLine(line, 16), 5);
  EXPECT_EQ(std::u16string(line), u"last");
  EXPECT_EQ(f.ReadLine(line, 16), 0);
  CSXFile closed;
  EXPECT_EQ(closed.ReadLine(line, 16), 0);
}

// A stream that fails to read (here a folder opened as a file) reports no end of file: reading a
// line must stop at the error instead of counting zero units for ever.
TEST(CSXFile, ReadLineStopsAtAReadError) {
  TempDir dir;
  // On Linux a folder can be opened for reading as a C stream; it is the first read that fails.
  CSXFile f(PathOf(dir.path()), kSXFileModeLoad);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.ReadLine(nullptr, 0), 0);
  // Filled beforehand, so the check below proves that the terminator is written even when the read
  // fails.
  char16_t line[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(f.ReadLine(line, 4), 0);
  EXPECT_EQ(line[0], u'\0');
}

}  // namespace
