/*
 * Checks the nested block format of CSXArch from both sides. The storing tests compare exact
 * bytes, some of which stay placeholders until a later call patches them; the loading tests read
 * such bytes back through BeginBlock and EndBlock or search them with a block cursor. A linked
 * block (types 1 to 8 here) starts with 13 bytes: the type byte and three 32-bit offsets for its
 * end, first child and next sibling. A plain block (100 and 150 here) starts with 5 bytes, the
 * type and the end. Offsets count from the start of the data, and -1 means no link.
 */
#include "framework/io/CSXBlockSerializer.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/io/CSXArch.h"
#include "tests/framework/io/ArchTestSupport.h"
#include "tests/support/TestSupport.h"

using ideora::test::Bytes;
using ideora::test::HexDump;
using ideora::test::StoreBytes;

namespace {

// A(1) { B(2) {long}, C(3) {long} }: the example of linked siblings inside a parent.
std::vector<uint8_t> LinkedExample() {
  return StoreBytes([](CSXArch& ar) {
    ar.BeginBlock(1);
    ar.BeginBlock(2);
    ar.WriteLong(0x22);
    ar.EndBlock();
    ar.BeginBlock(3);
    ar.WriteLong(0x33);
    ar.EndBlock();
    ar.EndBlock();
  });
}

// The expected offsets add up from header and payload sizes. In the first case B starts at 13,
// right after A's header, and ends at 13 + 13 + 4 = 30, where C starts; C ends at 30 + 17 = 47,
// which is A's end too.
TEST(CSXBlockSerializerStoring, HeadersAndTheirLinkingByteForByte) {
  struct Case {
    const char* name;
    std::function<void(CSXArch&)> write;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"linked parent with two children", [](CSXArch&) {},
       Bytes()
           .u8(1)
           .i32(47)
           .i32(13)
           .i32(-1)  // A: first child B
           .u8(2)
           .i32(30)
           .i32(-1)
           .i32(30)  // B: next sibling C
           .i32(0x22)
           .u8(3)
           .i32(47)
           .i32(-1)
           .i32(-1)  // C: last
           .i32(0x33)},
      {"plain block has a 5-byte header with its end patched",
       [](CSXArch& ar) {
         ar.BeginBlock(100);
         ar.WriteByte(0xEE);
         ar.EndBlock();
       },
       Bytes().u8(100).i32(6).u8(0xEE)},
      {"plain blocks are transparent to the links",
       [](CSXArch& ar) {
         ar.BeginBlock(1);    // A at 0
         ar.BeginBlock(150);  // P at 13
         ar.BeginBlock(2);    // B at 18, child of A through P
         ar.EndBlock();       // B end 31
         ar.EndBlock();       // P end 31
         ar.BeginBlock(3);    // C at 31, sibling of B across P's end
         ar.EndBlock();       // C end 44
         ar.EndBlock();       // A end 44
       },
       Bytes()
           .u8(1)
           .i32(44)
           .i32(18)
           .i32(-1)
           .u8(150)
           .i32(31)
           .u8(2)
           .i32(31)
           .i32(-1)
           .i32(31)
           .u8(3)
           .i32(44)
           .i32(-1)
           .i32(-1)},
      {"top-level siblings",
       [](CSXArch& ar) {
         ar.BeginBlock(5);
         ar.EndBlock();
         ar.BeginBlock(6);
         ar.EndBlock();
       },
       Bytes().u8(5).i32(13).i32(-1).i32(13).u8(6).i32(26).i32(-1).i32(-1)},
  };
  // The first case has an empty write function because its bytes come from LinkedExample(), so it
  // is compared here and the loop starts at 1.
  EXPECT_EQ(HexDump(LinkedExample()), HexDump(cases[0].bytes)) << cases[0].name;
  for (size_t i = 1; i < std::size(cases); ++i) {
    EXPECT_EQ(HexDump(StoreBytes(cases[i].write)), HexDump(cases[i].bytes)) << cases[i].name;
  }
}

// The next sibling of a linked block is not known when it closes, so EndBlock only marks it
// closed. Its entry stays in GetBlocks() until a sibling begins or a flush settles that there is
// none.
TEST(CSXBlockSerializerStoring, ClosedLinkedBlockWaitsForASiblingOrTheClose) {
  CSXArch ar(nullptr, 0, false);
  ar.BeginBlock(1);
  ar.EndBlock();
  auto* file = static_cast<ISXMemoryFile*>(ar.GetFile());
  // FlushBlocks patches the header in place, so this pointer shows the result as well. A write
  // that grew the buffer in between could move it.
  const auto* p = static_cast<const uint8_t*>(file->GetBuffer());
  // Still the placeholder: end = start, links -1.
  EXPECT_EQ(HexDump({p, p + 13}), HexDump(Bytes().u8(1).i32(0).i32(-1).i32(-1)));
  ASSERT_EQ(ar.GetBlocks().size(), 1u);
  EXPECT_TRUE(ar.GetBlocks()[0].closed);
  ar.FlushBlocks();
  EXPECT_EQ(HexDump({p, p + 13}), HexDump(Bytes().u8(1).i32(13).i32(-1).i32(-1)));
  EXPECT_TRUE(ar.GetBlocks().empty());
}

TEST(CSXBlockSerializerStoring, ClosingTheArchiveWritesThePendingHeader) {
  ideora::test::TempDir dir;
  const SXString path = SXFromUtf8(dir.file("blocks.bin").string());
  CSXArch ar(path, false);
  ar.BeginBlock(4);
  ar.WriteByte(1);
  ar.EndBlock();
  // The file is read while the archive object still exists, so Close itself has to patch the
  // header and bring the bytes to disk. The end is 13 header bytes + 1 payload byte = 14.
  ar.Close();
  EXPECT_EQ(HexDump(ideora::test::ReadWholeFile(dir.file("blocks.bin"))),
            HexDump(Bytes().u8(4).i32(14).i32(-1).i32(-1).u8(1)));
}

// A type mismatch is an answer and not an error: the position stays on the header, so the caller
// can try another type there.
TEST(CSXBlockSerializerLoading, BeginOfTheWrongTypeStaysOnTheHeader) {
  auto bytes = StoreBytes([](CSXArch& ar) {
    ar.BeginBlock(8);
    ar.EndBlock();
  });
  CSXArch ar(bytes.data(), bytes.size(), true);
  EXPECT_FALSE(ar.BeginBlock(7));
  EXPECT_EQ(ar.GetPosition(), 0);
  EXPECT_FALSE(ar.HasError());
  EXPECT_TRUE(ar.BeginBlock(8));
  EXPECT_EQ(ar.GetPosition(), 13);
}

TEST(CSXBlockSerializerLoading, EndBlockSkipsWhatTheReaderLeftUnread) {
  auto bytes = LinkedExample();
  CSXArch ar(bytes.data(), bytes.size(), true);
  ASSERT_TRUE(ar.BeginBlock(1));
  ASSERT_TRUE(ar.BeginBlock(2));
  // Moves from 26, where B's payload starts, to B's stored end at 30, so the next BeginBlock finds
  // C's header.
  ar.EndBlock();  // payload 0x22 not read
  ASSERT_TRUE(ar.BeginBlock(3));
  int32_t v = 0;
  ar.ReadLong(v);
  EXPECT_EQ(v, 0x33);
  ar.EndBlock();
  ar.EndBlock();
  EXPECT_EQ(ar.GetPosition(), 47);
  EXPECT_FALSE(ar.HasError());
  // SkipBlockRest keeps the block open.
  CSXArch again(bytes.data(), bytes.size(), true);
  ASSERT_TRUE(again.BeginBlock(1));
  again.SkipBlockRest();
  EXPECT_EQ(again.GetPosition(), 47);
  EXPECT_EQ(again.GetBlocks().size(), 1u);
}

TEST(CSXBlockSerializerLoading, OptionalChildrenAreReadUntilTheParentEnds) {
  auto bytes = StoreBytes([](CSXArch& ar) {
    ar.BeginBlock(1);
    for (int32_t i = 0; i < 3; ++i) {
      ar.BeginBlock(2);
      ar.WriteLong(i);
      ar.EndBlock();
    }
    ar.EndBlock();
  });
  CSXArch ar(bytes.data(), bytes.size(), true);
  ASSERT_TRUE(ar.BeginBlock(1));
  int32_t count = 0;
  // Each child takes 13 + 4 = 17 bytes, so after three the position is 13 + 51 = 64, the parent's
  // end. There BeginBlock returns false without an error, which ends the loop without a stored
  // count.
  while (ar.BeginBlock(2)) {
    int32_t v = -1;
    ar.ReadLong(v);
    EXPECT_EQ(v, count++);
    ar.EndBlock();
  }
  ar.EndBlock();
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(ar.HasError());
  EXPECT_FALSE(ar.BeginBlock(1));  // at the end of the data
  EXPECT_FALSE(ar.HasError());
}

TEST(CSXBlockSerializerLoading, ReadingPastTheBlockEndFails) {
  auto bytes = LinkedExample();
  CSXArch ar(bytes.data(), bytes.size(), true);
  ASSERT_TRUE(ar.BeginBlock(1));
  ASSERT_TRUE(ar.BeginBlock(2));
  // Starts at 1, so the 0.0 checked below must come from the failed read.
  double d = 1;
  ar.ReadDouble(d);  // 8 bytes, the block holds 4
  EXPECT_EQ(d, 0.0);
  EXPECT_TRUE(ar.HasBlockError());
  EXPECT_TRUE(ar.HasError());
  EXPECT_TRUE(ar.CheckBlockRoom(4));  // nothing was consumed by the failed read
  EXPECT_FALSE(ar.CheckBlockRoom(5));
}

TEST(CSXBlockSerializerLoading, FindWalksTheTreeDepthFirstByType) {
  // R(1) { X(2) { Y(3) }, Z(3) }, then top-level W(3).
  auto bytes = StoreBytes([](CSXArch& ar) {
    ar.BeginBlock(1);
    ar.BeginBlock(2);
    ar.BeginBlock(3);
    ar.WriteLong(1);
    ar.EndBlock();
    ar.EndBlock();
    ar.BeginBlock(3);
    ar.WriteLong(2);
    ar.EndBlock();
    ar.EndBlock();
    ar.BeginBlock(3);
    ar.WriteLong(3);
    ar.EndBlock();
  });
  CSXArch ar(bytes.data(), bytes.size(), true);
  SXBlockCursor cursor;
  cursor.type = 3;
  std::vector<int32_t> payloads;
  // A hit leaves the position just past the block's header, ready to read the payload, and that
  // read does not disturb the search. The end is -1 because 0 is a valid offset, that of a block
  // at the very start.
  for (int32_t at = ar.FindBlock(cursor); at != -1; at = ar.FindNextBlock(cursor)) {
    int32_t v = 0;
    ar.ReadLong(v);
    payloads.push_back(v);
  }
  EXPECT_EQ(payloads, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(ar.HasError());
  ar.Seek(0, kSXSeekBegin);
  SXBlockCursor root;
  root.type = 1;
  EXPECT_EQ(ar.FindBlock(root), 0);
  EXPECT_EQ(ar.GetPosition(), 13);
}

// Each header breaks one rule: the end lies within the data and not inside the header, a sibling
// lies further on, a child lies inside its block, and all 13 bytes are there. A sibling of 0 leads
// back to the same block, so following it unchecked would never end.
TEST(CSXBlockSerializerLoading, MalformedHeadersFailInsteadOfLoopingOrEscaping) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"end past the data", Bytes().u8(1).i32(500).i32(-1).i32(-1)},
      {"end inside its own header", Bytes().u8(1).i32(4).i32(-1).i32(-1)},
      {"sibling pointing back", Bytes().u8(1).i32(13).i32(-1).i32(0)},
      {"child outside its block", Bytes().u8(1).i32(13).i32(20).i32(-1).u32(0).u32(0)},
      {"truncated header", Bytes().u8(1).i32(13).i32(-1)},
  };
  for (const auto& c : cases) {
    auto bytes = c.bytes;
    CSXArch ar(bytes.data(), bytes.size(), true);
    SXBlockCursor cursor;
    // No case holds a block of type 9. A search of sound data would return -1 as well, so the
    // error flag is what tells the two apart.
    cursor.type = 9;
    EXPECT_EQ(ar.FindBlock(cursor), -1) << c.name;
    EXPECT_TRUE(ar.HasError()) << c.name;
    CSXArch begin(bytes.data(), bytes.size(), true);
    // The type matches here, so the refusal comes from the header's offsets or its length.
    EXPECT_FALSE(begin.BeginBlock(1)) << c.name;
    EXPECT_TRUE(begin.HasBlockError()) << c.name;
  }
}

}  // namespace
