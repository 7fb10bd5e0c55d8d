/*
 * Pins down the archive's stored form and its reading rules by writing values to memory or a
 * temporary file and reading them back. Early tests compare exact bytes, then feed short or
 * oversized input and expect an error that stays set. The read window tests run one reading
 * routine over the same disk file with and without read-ahead and compare the traces, which record
 * values, positions and errors. Since both sides share the routine, a step added there is compared
 * automatically, but a state left out of the trace is not compared at all.
 */
#include "framework/io/CSXArch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "framework/io/CSXFile.h"
#include "framework/io/CSXMemoryFile.h"
#include "tests/framework/io/ArchTestSupport.h"
#include "tests/framework/io/PlainFileStream.h"
#include "tests/support/TestSupport.h"

using ideora::test::Bytes;
using ideora::test::HexDump;
using ideora::test::StoreBytes;

namespace {

// The writer runs on a fresh storing archive, so `bytes` is its complete output, counts included.
struct WireCase {
  const char* name;
  std::function<void(CSXArch&)> write;
  std::vector<uint8_t> bytes;
};

// Numbers are stored lowest byte first, so 0x1234 becomes 34 12. String counts are in bytes, not
// characters: wide "ab" has count 4, and the non-ASCII row has 6, two bytes for the first
// character and four for the surrogate pair of the second. The C string rows have neither a count
// nor a terminator.
TEST(CSXArchWireForm, EveryPrimitiveByteForByte) {
  const WireCase cases[] = {
      {"byte", [](CSXArch& a) { a.WriteByte(0xAB); }, Bytes().u8(0xAB)},
      {"int8", [](CSXArch& a) { a.WriteInt8(-2); }, Bytes().u8(0xFE)},
      {"bool true", [](CSXArch& a) { a.WriteBool(true); }, Bytes().u8(1)},
      {"bool false", [](CSXArch& a) { a.WriteBool(false); }, Bytes().u8(0)},
      {"short", [](CSXArch& a) { a.WriteShort(-2); }, Bytes().u8(0xFE).u8(0xFF)},
      {"word", [](CSXArch& a) { a.WriteWord(0x1234); }, Bytes().u8(0x34).u8(0x12)},
      {"wide char", [](CSXArch& a) { a.WriteWideChar(u'\u20AC'); }, Bytes().u8(0xAC).u8(0x20)},
      {"long", [](CSXArch& a) { a.WriteLong(-1); }, Bytes().u32(0xFFFFFFFF)},
      {"int", [](CSXArch& a) { a.WriteInt(0x01020304); }, Bytes().u8(4).u8(3).u8(2).u8(1)},
      {"uint32", [](CSXArch& a) { a.WriteUInt32(0x80000000u); },
       Bytes().u8(0).u8(0).u8(0).u8(0x80)},
      {"ulong", [](CSXArch& a) { a.WriteULong(7); }, Bytes().u8(7).u8(0).u8(0).u8(0)},
      {"float", [](CSXArch& a) { a.WriteFloat(1.0f); }, Bytes().u8(0).u8(0).u8(0x80).u8(0x3F)},
      {"double", [](CSXArch& a) { a.WriteDouble(1.0); },
       Bytes().u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xF0).u8(0x3F)},
      {"empty wide string", [](CSXArch& a) { a.WriteWString(u""); }, Bytes().u32(0)},
      {"wide string ab", [](CSXArch& a) { a.WriteWString(u"ab"); },
       Bytes().u8(4).u8(0).u8(0).u8(0).u8(0x61).u8(0).u8(0x62).u8(0)},
      {"wide string non-ASCII", [](CSXArch& a) { a.WriteWString(u"\u00e9\U0001F600"); },
       Bytes().u32(6).u8(0xE9).u8(0).u8(0x3D).u8(0xD8).u8(0x00).u8(0xDE)},
      {"empty narrow string", [](CSXArch& a) { a.WriteString(""); }, Bytes().u32(0)},
      {"narrow string", [](CSXArch& a) { a.WriteString("Node"); }, Bytes().u32(4).raw("Node")},
      {"wide C string", [](CSXArch& a) { a.WriteWideCString(u"ab"); }, Bytes().utf16(u"ab")},
      {"narrow C string", [](CSXArch& a) { a.WriteCString("QVID"); }, Bytes().raw("QVID")},
      {"null reference", [](CSXArch& a) { a.WriteObjectRef(nullptr, 12); }, Bytes().i32(-1)},
      {"reference",
       [](CSXArch& a) {
         // No resolver is set, so the given id is stored as it stands, and the object serves only
         // as an address that is not null. The row before shows that a null object stores -1
         // whatever its id.
         static int object;
         a.WriteObjectRef(&object, 0x105);
       },
       Bytes().i32(0x105)},
      {"empty reference list",
       [](CSXArch& a) { a.WriteObjectRefVector(std::span<const SXObjectRef>{}); }, Bytes().i32(0)},
      {"reference list",
       [](CSXArch& a) {
         // The list is a count of entries followed by one id for each; the null entry keeps its
         // place as -1, so later entries do not move up.
         static int x, y;
         const SXObjectRef refs[] = {{&x, 3}, {nullptr, -1}, {&y, 9}};
         a.WriteObjectRefVector(refs);
       },
       Bytes().i32(3).i32(3).i32(-1).i32(9)},
      {"chained primitives", [](CSXArch& a) { a << int32_t{2} << true << 0.5f; },
       Bytes().i32(2).u8(1).f32(0.5f)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexDump(StoreBytes(c.write)), HexDump(c.bytes)) << c.name;
  }
}

TEST(CSXArchWireForm, PrimitivesReadBackBySlotPartner) {
  auto bytes = StoreBytes([](CSXArch& a) {
    a.WriteDouble(-2.5).WriteFloat(3.25f).WriteUInt32(0xDEADBEEF).WriteLong(-7).WriteInt(42);
    a.WriteShort(-300).WriteULong(9).WriteWord(65535).WriteByte(200).WriteWideChar(u'x');
    a.WriteInt8(-100).WriteBool(true);
    a.WriteWString(u"Topic");
    a.WriteString("narrow");
  });
  CSXArch ar(bytes.data(), bytes.size(), true);
  double d;
  float f;
  uint32_t u, ul;
  int32_t l, i;
  int16_t s;
  uint16_t w;
  uint8_t b;
  char16_t c;
  int8_t i8;
  bool flag;
  // The stored form has no type marks, so the reads must follow the order of the writes. Reading a
  // short where a long was written would shift everything behind it by two bytes.
  ar.ReadDouble(d).ReadFloat(f).ReadUInt32(u).ReadLong(l).ReadInt(i).ReadShort(s).ReadULong(ul);
  ar.ReadWord(w).ReadByte(b).ReadWideChar(c).ReadInt8(i8).ReadBool(flag);
  SXString text;
  std::string narrow;
  ar.ReadWString(text);
  ar.ReadString(narrow);
  EXPECT_FALSE(ar.HasError());
  EXPECT_EQ(d, -2.5);
  EXPECT_EQ(f, 3.25f);
  EXPECT_EQ(u, 0xDEADBEEF);
  EXPECT_EQ(l, -7);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(s, -300);
  EXPECT_EQ(ul, 9u);
  EXPECT_EQ(w, 65535);
  EXPECT_EQ(b, 200);
  EXPECT_EQ(c, u'x');
  EXPECT_EQ(i8, -100);
  EXPECT_TRUE(flag);
  EXPECT_EQ(text, u"Topic");
  EXPECT_EQ(narrow, "narrow");
}

TEST(CSXArchWireForm, AnyNonZeroByteReadsAsTrue) {
  std::vector<uint8_t> bytes = {0x02, 0x00, 0xFF};
  CSXArch ar(bytes.data(), bytes.size(), true);
  // Each flag starts as the opposite of what must be read, so a read that left its argument
  // untouched would be noticed.
  bool a = false, b = true, c = false;
  ar.ReadBool(a).ReadBool(b).ReadBool(c);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(c);
}

// Reading stored strings: count of 0, odd counts, embedded NULs.
TEST(CSXArchStrings, ReadEdgeCases) {
  // `before` is the text in the string when the read starts. It matters for a count of 0, which
  // leaves that text in place instead of clearing it.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    SXString before, after;
  };
  const Case cases[] = {
      {"count 0 keeps the text", Bytes().u32(0), u"kept", u"kept"},
      {"embedded NUL cuts", Bytes().u32(6).utf16(std::u16string(u"a\0b", 3)), u"", u"a"},
      {"odd count drops the last byte", Bytes().u32(5).utf16(u"ab").u8(0x63), u"", u"ab"},
  };
  for (const auto& c : cases) {
    auto bytes = c.bytes;
    CSXArch ar(bytes.data(), bytes.size(), true);
    SXString s = c.before;
    ar.ReadWString(s);
    EXPECT_EQ(s, c.after) << c.name;
    EXPECT_FALSE(ar.HasError()) << c.name;
    // The whole counted run is consumed even when the text comes out shorter. With the embedded
    // NUL, the count of 6 covers three units and only "a" is kept, yet the position is 4 + 6 = 10,
    // so the next value is read from the right place.
    EXPECT_EQ(ar.GetPosition(), static_cast<int64_t>(bytes.size())) << c.name;
  }
  // Two strings in a row: a bare count of 0, then a count of 4 with a NUL as its third byte. The
  // second read must cut the text to "ab".
  std::vector<uint8_t> narrow = Bytes().u32(0).u32(4).raw(std::string("ab\0c", 4));
  CSXArch ar(narrow.data(), narrow.size(), true);
  std::string s = "kept";
  ar.ReadString(s);
  EXPECT_EQ(s, "kept");
  ar.ReadString(s);
  EXPECT_EQ(s, "ab");
  // The view reads the same: empty for count 0, cut at the NUL, the position after the count.
  CSXArch viewed(narrow.data(), narrow.size(), true);
  std::string scratch;
  EXPECT_EQ(viewed.ReadStringView(scratch), "");
  EXPECT_EQ(viewed.ReadStringView(scratch), "ab");
  EXPECT_FALSE(viewed.HasError());
  EXPECT_EQ(viewed.GetPosition(), static_cast<int64_t>(narrow.size()));
}

// Hostile or truncated input: every failure is sticky and visible, nothing is over-allocated.
TEST(CSXArchErrors, ShortReadsAndHugeCountsSetTheStickyError) {
  // `read` makes its own checks on the value it gets; the loop below adds the checks on the error
  // state that hold for every row.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<void(CSXArch&)> read;
  };
  // Failed reads treat their argument in two ways. A number is set to zero, while a string or an
  // id list keeps what it held, such as "x" or {4}. The counts must be rejected against the bytes
  // that remain: 1000 ids would need 4000 bytes and only 4 follow. An id below -1 reads as -1 and
  // also sets the error.
  const Case cases[] = {
      {"long from 3 bytes",
       {1, 2, 3},
       [](CSXArch& a) {
         int32_t v = 5;
         a.ReadLong(v);
         EXPECT_EQ(v, 0);
       }},
      {"double from 7 bytes", std::vector<uint8_t>(7, 0x11),
       [](CSXArch& a) {
         double v = 1;
         a.ReadDouble(v);
         EXPECT_EQ(v, 0.0);
       }},
      {"byte from nothing",
       {},
       [](CSXArch& a) {
         uint8_t v = 9;
         a.ReadByte(v);
         EXPECT_EQ(v, 0);
       }},
      {"wide string count 0xFFFFFFFF", Bytes().u32(0xFFFFFFFF).utf16(u"ab"),
       [](CSXArch& a) {
         SXString s = u"x";
         a.ReadWString(s);
         EXPECT_EQ(s, u"x");
       }},
      {"wide string count past the end", Bytes().u32(10).utf16(u"abcd"),
       [](CSXArch& a) {
         SXString s;
         a.ReadWString(s);
         EXPECT_TRUE(s.empty());
       }},
      {"narrow string count 0xFFFFFFFE", Bytes().u32(0xFFFFFFFE).raw("ab"),
       [](CSXArch& a) {
         std::string s = "x";
         a.ReadString(s);
         EXPECT_EQ(s, "x");
       }},
      {"narrow string view count past the end", Bytes().u32(5).raw("ab"),
       [](CSXArch& a) {
         std::string scratch;
         EXPECT_EQ(a.ReadStringView(scratch), "");
       }},
      {"reference list count past the end", Bytes().i32(1000).i32(1),
       [](CSXArch& a) {
         std::vector<int32_t> ids = {4};
         EXPECT_FALSE(a.ReadObjectRefVector(ids));
         EXPECT_EQ(ids, std::vector<int32_t>{4});
       }},
      {"negative reference list count", Bytes().i32(-1),
       [](CSXArch& a) {
         std::vector<int32_t> ids;
         EXPECT_FALSE(a.ReadObjectRefVector(ids));
       }},
      {"reference below -1", Bytes().i32(-5), [](CSXArch& a) { EXPECT_EQ(a.ReadObjectRef(), -1); }},
  };
  for (const auto& c : cases) {
    auto bytes = c.bytes;
    // One row has no bytes, and data() of an empty vector may be null. Reserving gives it storage
    // while its size stays 0.
    bytes.reserve(1);
    CSXArch ar(bytes.data(), bytes.size(), true);  // reserved: never null
    c.read(ar);
    EXPECT_TRUE(ar.HasError()) << c.name;
    // Sticky: a later read that would fit reads nothing.
    ar.Seek(0, kSXSeekBegin);
    // Starts at a value other than zero, so the zero expected below proves that the refused read
    // still clears its argument. After the seek to the start, a byte would be there to read in all
    // rows but the empty one.
    uint8_t later = 7;
    ar.ReadByte(later);
    EXPECT_TRUE(ar.HasError()) << c.name;
    EXPECT_EQ(later, 0) << c.name;
  }
}

TEST(CSXArchErrors, CountCheckIsOverflowSafe) {
  std::vector<uint8_t> bytes(16);
  CSXArch ar(bytes.data(), bytes.size(), true);
  EXPECT_TRUE(ar.CheckCount(4, 4));
  // The count is 2^63, and times 2 it wraps round to 0 in 64 bits, which would seem to fit into
  // the 16 bytes. The check before it, 4 times 4, fills them exactly and must pass.
  EXPECT_FALSE(ar.CheckCount(std::numeric_limits<uint64_t>::max() / 2 + 1, 2));
  EXPECT_TRUE(ar.HasError());
}

// A fake of the object manager: maps ids to objects and marks some dead.
class FakeResolver : public ISXObjectResolver {
 public:
  std::map<int32_t, void*> objects;
  std::map<int32_t, int32_t> loadIds;  // stored id -> current id
  // An id is confirmed only if it is known and belongs to this very object. Checking the id alone
  // would let a reference be stored to whatever other object holds it.
  int32_t GetStoredId(const void* object, int32_t id) const override {
    auto it = objects.find(id);
    return it != objects.end() && it->second == object ? id : -1;
  }
  // Goes through `loadIds` first, as objects may have new ids after loading. A stored id without
  // an entry there is looked up as it stands, and null comes back if no object has it.
  void* FindLoadedObject(int32_t storedId) const override {
    auto lid = loadIds.find(storedId);
    auto it = objects.find(lid != loadIds.end() ? lid->second : storedId);
    return it != objects.end() ? it->second : nullptr;
  }
};

TEST(CSXArchObjectRefs, ResolverDecidesTheStoredIdAndBindsLoadedIds) {
  int a = 0, b = 0, stranger = 0;
  FakeResolver resolver;
  resolver.objects = {{1, &a}, {2, &b}};
  auto bytes = StoreBytes([&](CSXArch& ar) {
    ar.SetObjectResolver(&resolver);
    ar.WriteObjectRef(&a, 1);
    ar.WriteObjectRef(&stranger, 2);  // id 2 maps to another object
    ar.WriteObjectRef(&a, 7);         // id unknown to the manager
    ar.WriteObjectRef(nullptr, -1);
    const SXObjectRef refs[] = {{&b, 2}, {&stranger, 1}};
    ar.WriteObjectRefVector(refs);
  });
  // The first four ids come from the single references: 1 is confirmed, id 2 belongs to `b` and
  // not to the stranger, 7 is unknown, and the last is null. Then follows the list: its count 2,
  // the confirmed id 2, and -1 for the stranger.
  EXPECT_EQ(HexDump(bytes), HexDump(Bytes().i32(1).i32(-1).i32(-1).i32(-1).i32(2).i32(2).i32(-1)));

  // The loading side has its own objects under new ids, so stored id 1 has to lead through 10 to
  // `a2`, and 2 through 20 to `b2`.
  FakeResolver loaded;
  int a2 = 0, b2 = 0;
  loaded.objects = {{10, &a2}, {20, &b2}};
  loaded.loadIds = {{1, 10}, {2, 20}};
  CSXArch ar(bytes.data(), bytes.size(), true);
  ar.SetObjectResolver(&loaded);
  EXPECT_EQ(ar.ResolveObjectRef(ar.ReadObjectRef()), &a2);
  EXPECT_EQ(ar.ResolveObjectRef(ar.ReadObjectRef()), nullptr);
  // Two more references of -1 stand before the list. They must be read, or the next -1 would be
  // taken for the list's count.
  ar.ReadObjectRef();
  ar.ReadObjectRef();
  std::vector<int32_t> ids;
  ASSERT_TRUE(ar.ReadObjectRefVector(ids));
  EXPECT_EQ(ids, (std::vector<int32_t>{2, -1}));
  EXPECT_EQ(ar.ResolveObjectRef(ids[0]), &b2);
  EXPECT_FALSE(ar.HasError());
}

TEST(CSXArchConstruction, OverPathOwnsTheFileAndReportsAMissingOne) {
  ideora::test::TempDir dir;
  const SXString path = SXFromUtf8(dir.file("a.bin").string());
  {
    // The scope ends the archive, which owns the file, before the bytes are read back from disk.
    CSXArch ar(path, false);
    ASSERT_TRUE(ar.IsOpen());
    ar.WriteLong(36526);
    ar.WriteWString(u"map");
  }
  EXPECT_EQ(HexDump(ideora::test::ReadWholeFile(dir.file("a.bin"))),
            HexDump(Bytes().i32(36526).u32(6).utf16(u"map")));
  CSXArch in(path, true);
  int32_t v = 0;
  SXString s;
  in.ReadLong(v);
  in.ReadWString(s);
  EXPECT_EQ(v, 36526);
  EXPECT_EQ(s, u"map");
  // Construction over a missing path does not fail by itself. The caller learns of it from IsOpen,
  // or from the error that the first read sets.
  CSXArch missing(SXFromUtf8(dir.file("none.bin").string()), true);
  EXPECT_FALSE(missing.IsOpen());
  int32_t x = 3;
  missing.ReadLong(x);
  EXPECT_TRUE(missing.HasError());
}

TEST(CSXArchConstruction, OverCallersFileLeavesItOpen) {
  CSXMemoryFile file(16, 16);
  {
    CSXArch ar(file, false);
    ar.WriteInt(5);
  }
  // The archive is gone here. The caller's file must still be open and stand at 4, just past the
  // one int, so the written bytes have reached it.
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetPosition(), 4);
}

// ---- loading a disk file through the archive's read-ahead window

// Nested blocks, strings and a run of `values` longs, then a string half the run's size: when
// large, past a few window refills and a read larger than the window.
std::vector<uint8_t> WindowSample(int32_t values) {
  // Block 1 encloses everything: the string, then blocks 2, 101 and 3 in turn. With 40 values the
  // longs take 160 bytes and the narrow string 80. Each long is its index times 7, so a read from
  // the wrong place gives a wrong number. ReadTrace depends on this layout and has to change along
  // with it.
  return StoreBytes([&](CSXArch& a) {
    a.BeginBlock(1);
    a.WriteWString(u"first");
    a.BeginBlock(2);
    for (int32_t i = 0; i < values; ++i) a.WriteLong(i * 7);
    a.EndBlock();
    a.BeginBlock(101);
    a.WriteString(std::string(static_cast<size_t>(values) * 2, 'x'));
    a.WriteDouble(0.25);
    a.EndBlock();
    a.BeginBlock(3);
    a.WriteLong(9);
    a.EndBlock();
    a.EndBlock();
  });
}

// Reads the sample as loaders do (a block of another type stepped back over, unread payload
// skipped, seeks back and forth, a search by type) and notes what each step saw.
std::string ReadTrace(CSXArch& a, int32_t values) {
  std::string trace;
  // Notes a value with the position after the step, and "!" once the error is set, as in "91@120 "
  // or "91@120! ". Two readers that get equal values but stand at different positions therefore
  // give different traces.
  auto note = [&](const auto& v) {
    std::ostringstream s;
    s << v << '@' << a.GetPosition() << (a.HasError() ? "! " : " ");
    trace += s.str();
  };
  int32_t v = -1;
  note(a.BeginBlock(1));
  SXString s;
  a.ReadWString(s);
  note(SXToUtf8(s));
  // Block 2 is next, not 7. The reader must be back at the start of that block afterwards, or the
  // next call would not find it.
  note(a.BeginBlock(7));
  note(a.BeginBlock(2));
  const int64_t run = a.GetPosition();
  // For 40 values the steps are 1, 13, 20, 39 and 0: forward through the run, then back to its
  // start. For 50000 values these jumps span far more than 64 KB.
  for (int32_t step : {1, values / 3, values / 2, values - 1, 0}) {
    a.Seek(run + int64_t{4} * step, kSXSeekBegin);
    a.ReadLong(v);
    note(v);
    // The read moved on by 4, so going back 8 lands on the long before it: step 13 notes 91, then
    // 84. At step 0 the target lies four bytes before the run, and whatever comes of that must be
    // the same for all readers.
    a.Seek(-8, kSXSeekCurrent);
    a.ReadLong(v);
    note(v);
  }
  // After the last step the reader is near the start of the run again, so ending the block has to
  // pass over nearly all the longs to reach block 101.
  a.EndBlock();
  note(a.BeginBlock(101));
  std::string big;
  const int64_t atBig = a.GetPosition();
  a.ReadString(big);
  note(big.size());
  // Held ahead or not, the view reads what the copy read.
  a.Seek(atBig, kSXSeekBegin);
  std::string scratch;
  note(a.ReadStringView(scratch) == big);
  double d = -1;
  a.ReadDouble(d);
  note(d);
  a.EndBlock();
  note(a.BeginBlock(3));
  a.ReadLong(v);
  note(v);
  a.EndBlock();
  a.EndBlock();
  // The search starts from the beginning of the data, with the reader having just been at its end.
  a.Seek(0, kSXSeekBegin);
  SXBlockCursor cursor{3, {}};
  note(a.FindBlock(cursor));
  return trace;
}

struct WindowRead {
  std::string trace;
  bool error = false;
};

// `length` bytes of `bytes` on disk, read through the window (over a path and over the
// caller's file) and straight through the same file; each must see what the last sees.
void ExpectWindowedReadsLikeUnwindowed(const std::vector<uint8_t>& bytes, size_t length,
                                       int32_t values, const ideora::test::TempDir& dir) {
  const auto file = dir.file("sample.bin");
  ideora::test::WriteWholeFile(file, {bytes.begin(), bytes.begin() + length});
  const SXString path = SXFromUtf8(file.string());
  // The reference reading: its trace is what both archives below must reproduce, including where
  // it fails.
  CSXFile plainFile(path, kSXFileModeLoad);
  CPlainFileStream plain(plainFile);
  CSXArch unwindowed(plain, true);
  const std::string expected = ReadTrace(unwindowed, values);
  CSXArch overPath(path, true);
  EXPECT_EQ(ReadTrace(overPath, values), expected) << length << " bytes, over the path";
  // A second file object, as the first one's position has been moved by the reference reading.
  CSXFile callers(path, kSXFileModeLoad);
  CSXArch overFile(callers, true);
  EXPECT_EQ(ReadTrace(overFile, values), expected) << length << " bytes, over the file";
  // The error must be set exactly when bytes were cut off. The trace reads as far as the long in
  // the last block, so even one missing byte has to show.
  EXPECT_EQ(overPath.HasError(), length < bytes.size()) << length;
}

// A string compared as stored takes it only when count and bytes are the same, to the last
// byte; otherwise the reader stands where it stood and reads the string the general way.
TEST(CSXArchReadWindow, AStringAsStoredIsTakenOnlyWhenEveryByteIsTheSame) {
  struct Case {
    const char* name;
    std::string inFile;
    std::string expected;
    bool taken;
  };
  // The row names fit words of eight bytes that include the four-byte count: "Abcd" makes 4 + 4 =
  // 8, the twelve letters make 16, and "Abc" stays under with 7. The 15-letter name makes 19, so
  // its last byte lies beyond the whole words and has to be compared separately.
  const Case cases[] = {
      {"the same", "CLMTopicDrawing", "CLMTopicDrawing", true},
      {"the last byte differs", "CLMTopicDrawing", "CLMTopicDrawinh", false},
      {"the first byte differs", "CLMTopicDrawing", "DLMTopicDrawing", false},
      {"a byte past the first word differs", "CLMTopicDrawing", "CLMTopjcDrawing", false},
      {"the file's is longer", "CLMTopicDrawingX", "CLMTopicDrawing", false},
      {"the file's is shorter", "CLMTopicDrawin", "CLMTopicDrawing", false},
      {"a word exactly", "Abcd", "Abcd", true},
      {"two words exactly", "AbcdefghIjkl", "AbcdefghIjkl", true},
      {"two words, the second differs", "AbcdefghIjkl", "AbcdefghIjkm", false},
      {"under a word is never taken", "Abc", "Abc", false},
  };
  ideora::test::TempDir dir;
  for (const Case& c : cases) {
    const auto file = dir.file("names.bin");
    // The 7 behind the string shows whether the reader ended exactly after it, whichever way the
    // string was read.
    ideora::test::WriteWholeFile(file, StoreBytes([&](CSXArch& a) {
                                   a.WriteLong(3);
                                   a.WriteString(c.inFile);
                                   a.WriteLong(7);
                                 }));
    CSXArch ar(SXFromUtf8(file.string()), true);
    // A first read brings the file's bytes ahead of the reader.
    int32_t before = 0;
    ar.ReadLong(before);
    EXPECT_EQ(ar.TakeStoredIf(SXStoredString(c.expected)), c.taken) << c.name;
    if (!c.taken) {
      // 4 is the position just after the first long, so a refused string has lost neither its
      // count nor any text.
      EXPECT_EQ(ar.GetPosition(), 4) << c.name;
      std::string read;
      ar.ReadString(read);
      EXPECT_EQ(read, c.inFile) << c.name;
    }
    int32_t after = 0;
    ar.ReadLong(after);
    EXPECT_EQ(after, 7) << c.name;
    EXPECT_FALSE(ar.HasError()) << c.name;
  }
}

TEST(CSXArchReadWindow, TruncatedSmallFileFailsAtEveryLengthAsWithoutTheWindow) {
  ideora::test::TempDir dir;
  const std::vector<uint8_t> bytes = WindowSample(40);
  // Cuts at every byte, so they fall inside block headers, counts, text and numbers alike. The
  // last round is the whole file and is the one that must end without an error.
  for (size_t length = 0; length <= bytes.size(); ++length)
    ExpectWindowedReadsLikeUnwindowed(bytes, length, 40, dir);
}

TEST(CSXArchReadWindow, LargeFileReadsAsWithoutTheWindowWholeAndCutAtEdges) {
  ideora::test::TempDir dir;
  constexpr int32_t kValues = 50000;  // 200,000 bytes of longs, then a string of 100,000
  const std::vector<uint8_t> bytes = WindowSample(kValues);
  std::vector<size_t> lengths = {bytes.size()};
  // Cuts just before, at and just after each multiple of 65,536. The sample is a little over
  // 300,000 bytes, which gives four such edges and twenty lengths.
  for (size_t edge = 1 << 16; edge < bytes.size(); edge += 1 << 16)
    for (size_t near : {edge - 3, edge - 1, edge, edge + 1, edge + 5}) lengths.push_back(near);
  // The step is odd, so the cuts fall at changing offsets within a four-byte value: 7, 9980 and
  // 19953 leave remainders 3, 0 and 1.
  for (size_t length = 7; length < bytes.size(); length += 9973) lengths.push_back(length);
  for (size_t length : lengths) ExpectWindowedReadsLikeUnwindowed(bytes, length, kValues, dir);
}

// Block 2 holds two bytes inside block 1, which goes on with 32 bytes of longs.
void WriteTwoByteBlockInLongs(const std::filesystem::path& file) {
  ideora::test::WriteWholeFile(file, StoreBytes([](CSXArch& a) {
                                 a.BeginBlock(1);
                                 a.BeginBlock(2);
                                 a.WriteByte(5);
                                 a.WriteByte(6);
                                 a.EndBlock();
                                 // Every byte of these longs is 1, so a read that strays past the
                                 // end of block 2 gives a value other than the zero of a failed
                                 // read.
                                 for (int32_t i = 0; i < 8; ++i) a.WriteLong(0x01010101);
                                 a.EndBlock();
                               }));
}

// The window holds the bytes after a block, so a value that would cross the block's end must
// still fail there: zero, the sticky error and the block's error, as read straight.
TEST(CSXArchReadWindow, AValueCrossingItsBlocksEndFailsAsWithoutTheWindow) {
  struct Case {
    const char* name;
    std::function<std::string(CSXArch&)> read;
  };
  // The unary plus promotes byte and character types to int, so they print as numbers. "!" stands
  // for the archive's error and "#" for the block's, as a reader could set one without the other.
  auto trace = [](auto v, CSXArch& a) {
    std::ostringstream s;
    s << +v << '@' << a.GetPosition() << (a.HasError() ? "!" : "")
      << (a.HasBlockError() ? "#" : "");
    return s.str();
  };
  // One case per typed read: `start` is what the value holds before the read.
  auto typed = [&](auto start, auto read) {
    // Captured by value, since the returned function runs after the parameters `start` and `read`
    // are gone.
    return [=](CSXArch& a) {
      // A fresh copy for each call, so the second read too has a value to clear that is not zero.
      auto v = start;
      (a.*read)(v);
      return trace(v, a);
    };
  };
  const std::vector<Case> cases = {
      {"double", typed(-1.0, &CSXArch::ReadDouble)},
      {"long", typed(int32_t{-1}, &CSXArch::ReadLong)},
      {"uint32", typed(uint32_t{7}, &CSXArch::ReadUInt32)},
      {"byte", typed(uint8_t{7}, &CSXArch::ReadByte)},
      {"bool", typed(true, &CSXArch::ReadBool)},
      {"int8", typed(int8_t{7}, &CSXArch::ReadInt8)},
      {"word", typed(uint16_t{7}, &CSXArch::ReadWord)},
      {"short", typed(int16_t{7}, &CSXArch::ReadShort)},
      {"wide char", typed(u'z', &CSXArch::ReadWideChar)},
      {"float", typed(-1.0f, &CSXArch::ReadFloat)},
      {"string",
       [&](CSXArch& a) {
         // With one byte left in the block, the four-byte count itself already crosses the end.
         // The size is traced, so 4 would mean that "kept" survived and 0 that it was cleared.
         std::string v = "kept";
         a.ReadString(v);
         return trace(v.size(), a);
       }},
      {"string view",
       [&](CSXArch& a) {
         std::string scratch;
         return trace(a.ReadStringView(scratch).size(), a);
       }},
      {"wide string",
       [&](CSXArch& a) {
         SXString v = u"kept";
         a.ReadWString(v);
         return trace(v.size(), a);
       }},
  };
  ideora::test::TempDir dir;
  const auto file = dir.file("blocks.bin");
  // Block 2 holds two bytes, so even the second one-byte read crosses its end.
  WriteTwoByteBlockInLongs(file);
  const SXString path = SXFromUtf8(file.string());
  auto readAll = [&](CSXArch& a, const Case& c) {
    const bool outer = a.BeginBlock(1);
    const bool inner = a.BeginBlock(2);
    std::string seen = std::to_string(outer) + std::to_string(inner) + " ";
    uint8_t first = 0;
    a.ReadByte(first);
    seen += trace(first, a);
    // One byte of block 2 is left at this point. A wider read crosses the end at the first
    // attempt, but a one-byte read still succeeds there and fails only at the second.
    for (int i = 0; i < 2; ++i) seen += " " + c.read(a);
    return seen;
  };
  for (const Case& c : cases) {
    CSXFile plainFile(path, kSXFileModeLoad);
    CPlainFileStream plain(plainFile);
    CSXArch unwindowed(plain, true);
    const std::string expected = readAll(unwindowed, c);
    // Makes sure the reference reading really ran into the block's end; otherwise two readings
    // that both missed it would agree and the case would prove nothing.
    EXPECT_NE(expected.find('#'), std::string::npos) << c.name << ": " << expected;
    CSXArch windowed(path, true);
    EXPECT_EQ(readAll(windowed, c), expected) << c.name;
  }
}

// A list's count is checked against its block, not against the bytes the window holds after it.
TEST(CSXArchReadWindow, ACountCheckStopsAtItsBlocksEndAsWithoutTheWindow) {
  struct Case {
    uint64_t count;
    uint64_t size;
    bool fits;
  };
  // One byte of block 2 is left when the count is checked.
  const Case cases[] = {{1, 1, true}, {0, 4, true}, {2, 1, false}, {1, 2, false}, {8, 4, false}};
  ideora::test::TempDir dir;
  const auto file = dir.file("counts.bin");
  WriteTwoByteBlockInLongs(file);
  const SXString path = SXFromUtf8(file.string());
  auto check = [](CSXArch& a, const Case& c) {
    a.BeginBlock(1);
    a.BeginBlock(2);
    uint8_t first = 0;
    a.ReadByte(first);
    // Eight items of four bytes need 32, which is just what the longs after the block hold. The
    // bytes exist in the file and perhaps in the window, so only the end of block 2 can make this
    // row fail. A count of 0 needs nothing and fits whatever the item size.
    const bool fits = a.CheckCount(c.count, c.size);
    return std::to_string(fits) + (a.HasError() ? "!" : "");
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.count) + " of " + std::to_string(c.size);
    CSXFile plainFile(path, kSXFileModeLoad);
    CPlainFileStream plain(plainFile);
    CSXArch unwindowed(plain, true);
    const std::string expected = check(unwindowed, c);
    EXPECT_EQ(expected, c.fits ? "1" : "0!") << name;
    CSXArch windowed(path, true);
    EXPECT_EQ(check(windowed, c), expected) << name;
  }
}

TEST(CSXArchReadWindow, CallersFileIsLeftWhereTheArchiveStoodAndDirectReadsFollowIt) {
  ideora::test::TempDir dir;
  const auto file = dir.file("units.bin");
  ideora::test::WriteWholeFile(file, Bytes().i32(5).utf16(u"ab\ncd").i32(6));
  CSXFile callers(SXFromUtf8(file.string()), kSXFileModeLoad);
  {
    CSXArch ar(callers, true);
    int32_t v = 0;
    ar.ReadLong(v);
    EXPECT_EQ(v, 5);
    char16_t line[8] = {};
    // The line break is consumed but not put into the text, so the next unit is "c". The position
    // is then 4 + 4 * 2 = 12: the long, then "a", "b", the break and "c".
    EXPECT_GT(ar.ReadLine(line, 8), 0);
    EXPECT_EQ(SXString(line), u"ab");
    EXPECT_EQ(ar.ReadWChar(), u'c');
    EXPECT_EQ(ar.GetPosition(), 12);
    // Passes over "d", so that the long at 14 comes next.
    ar.ReadWChar();
    ar.ReadLong(v);
    EXPECT_EQ(v, 6);
    ar.Seek(4, kSXSeekBegin);
    char16_t unit = 0;
    ar.ReadWideChar(unit);
    EXPECT_EQ(unit, u'a');
  }
  // The last unit was read from 4, so the file must stand at 6. The whole file is only 18 bytes,
  // and reading ahead may have moved it further; the archive has to set it back when it ends.
  EXPECT_EQ(callers.GetPosition(), 6);
}

}  // namespace

namespace {

TEST(CSXArchConstruction, ClassRecordNamesTheArchive) {
  CSXArch ar(nullptr, 0, false);
  EXPECT_STREQ(ar.GetClassID()->GetName(), "CSXArch");
  // Looking up the name must give the very same record, not an equal one, because the addresses
  // are compared.
  EXPECT_EQ(FindClassID("CSXArch"), &CSXArch::classID);
  EXPECT_TRUE(SXIsKindOf<RTTIObject>(&ar));
  // Starts from the base pointer, so the cast has to find the archive's type at run time and give
  // back the same object.
  RTTIObject* base = &ar;
  EXPECT_EQ(SXCastTo<CSXArch>(base), &ar);
}

}  // namespace
