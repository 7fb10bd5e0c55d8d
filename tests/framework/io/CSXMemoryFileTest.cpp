#include "framework/io/CSXMemoryFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(CSXMemoryFile, GrowsByStepsPlusTheWriteWhenRoomRunsShort) {
  CSXMemoryFile file(5120, 4096);
  ASSERT_TRUE(file.Seek(5118, kSXSeekBegin));
  const uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(file.Write(data, 4, kSXElementBytes), 4u);
  EXPECT_EQ(file.GetLength(), 5120 + 4096 * 1 + 4);  // 9220
  EXPECT_EQ(file.GetPosition(), 5122);
  // Exactly as much room as the write still grows (room <= count).
  CSXMemoryFile exact(8, 16);
  exact.Seek(4, kSXSeekBegin);
  exact.Write(data, 4, kSXElementBytes);
  EXPECT_EQ(exact.GetLength(), 8 + 16 + 4);
  // A large write grows by as many steps as it needs.
  CSXMemoryFile big(10, 4);
  std::vector<uint8_t> block(10, 0xAA);
  big.Write(block.data(), block.size(), kSXElementBytes);
  EXPECT_EQ(big.GetLength(), 10 + 4 * (10 / 4 + 1) + 10);
  // What was written survives the growth, and the new bytes are zero.
  const auto* p = static_cast<const uint8_t*>(file.GetBuffer());
  EXPECT_EQ(std::memcmp(p + 5118, data, 4), 0);
  EXPECT_EQ(p[9219], 0);
}

TEST(CSXMemoryFile, AttachedBufferIsNeitherOwnedNorGrown) {
  uint8_t buffer[10] = {};
  CSXMemoryFile file(buffer, sizeof buffer);
  const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(file.Write(data, 12, kSXElementBytes), 10u);  // cut to the buffer
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.Write(data, 1, kSXElementBytes), 0u);
  EXPECT_EQ(buffer[9], 10);
  // The character operations never touch the last two bytes.
  file.Seek(8, kSXSeekBegin);
  EXPECT_FALSE(file.WriteWChar(u'x'));
  file.Seek(6, kSXSeekBegin);
  EXPECT_TRUE(file.WriteWChar(u'x'));
  EXPECT_EQ(buffer[6], 'x');
  EXPECT_EQ(file.Detach(), buffer);
  EXPECT_FALSE(file.IsOpen());
}

TEST(CSXMemoryFile, SeekIsCutToTheSizeAndRefusesBeforeTheStart) {
  CSXMemoryFile file(40, 4096);
  EXPECT_TRUE(file.Seek(100, kSXSeekBegin));
  EXPECT_EQ(file.GetPosition(), 40);
  EXPECT_TRUE(file.Seek(-10, kSXSeekEnd));
  EXPECT_EQ(file.GetPosition(), 30);
  EXPECT_TRUE(file.Seek(5, kSXSeekCurrent));
  EXPECT_EQ(file.GetPosition(), 35);
  EXPECT_FALSE(file.Seek(-36, kSXSeekCurrent));
  EXPECT_FALSE(file.Seek(INT64_MIN, kSXSeekCurrent))
      << "the most negative offset cannot be negated";
  EXPECT_FALSE(file.Seek(INT64_MIN, kSXSeekEnd));
  EXPECT_FALSE(file.Seek(0, 3));
  EXPECT_EQ(file.GetPosition(), 35);
  CSXMemoryFile closed;
  EXPECT_FALSE(closed.Seek(0, kSXSeekBegin));
}

TEST(CSXMemoryFile, LengthIsTheBufferAndPositionTheDataWritten) {
  CSXMemoryFile file(5120, 4096);
  const uint8_t data[3] = {7, 8, 9};
  file.Write(data, 3, kSXElementBytes);
  EXPECT_EQ(file.GetLength(), 5120);
  EXPECT_EQ(file.GetPosition(), 3);
}

TEST(CSXMemoryFile, ResizeKeepsContentsAndCutsThePosition) {
  CSXMemoryFile file(8, 8);
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  file.Write(data, 8, kSXElementBytes);  // grows: no room left after
  ASSERT_TRUE(file.Resize(4));
  EXPECT_EQ(file.GetLength(), 4);
  EXPECT_EQ(file.GetPosition(), 4);
  ASSERT_TRUE(file.Resize(6));
  const auto* p = static_cast<const uint8_t*>(file.GetBuffer());
  EXPECT_EQ(p[3], 4);
  EXPECT_EQ(p[4], 0);  // regrown bytes are fresh
  void* owned = file.Detach();
  EXPECT_FALSE(file.IsOpen());
  std::free(owned);  // an owned buffer passes to the caller
}

// Grown bytes are written only when needed: whatever path reaches them first (a read, a write
// past them, a character read, the buffer) must see zeros, also where older data lay before a
// shrink.
TEST(CSXMemoryFile, GrownBytesReadAsZeroOnEveryPath) {
  const uint8_t ones[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  auto grownFile = [&] {
    auto file = std::make_unique<CSXMemoryFile>(16, 4);
    file->Write(ones, 16, kSXElementBytes);  // grows past 16
    file->Resize(4);                         // the ones past 4 are gone
    file->Resize(40);
    return file;
  };
  {
    auto file = grownFile();
    file->Seek(0, kSXSeekBegin);
    uint8_t read[40];
    ASSERT_EQ(file->Read(read, 40, kSXElementBytes), 40u);
    for (int i = 4; i < 40; ++i) EXPECT_EQ(read[i], 0) << i;
  }
  {
    auto file = grownFile();
    file->Seek(30, kSXSeekBegin);
    file->Write(ones, 2, kSXElementBytes);  // leaves a gap from 4 to 30
    const auto* p = static_cast<const uint8_t*>(file->GetBuffer());
    for (int i = 4; i < 30; ++i) EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(p[30], 1);
  }
  {
    auto file = grownFile();
    file->Seek(10, kSXSeekBegin);
    EXPECT_EQ(file->ReadWChar(), 0);
    EXPECT_TRUE(file->WriteWChar(u'a'));
    file->Seek(4, kSXSeekBegin);
    EXPECT_EQ(file->ReadWChar(), 0);
  }
  {
    auto file = grownFile();
    auto* owned = static_cast<uint8_t*>(file->Detach());
    for (int i = 4; i < 40; ++i) EXPECT_EQ(owned[i], 0) << i;
    std::free(owned);
  }
}

// Buffers of many megabytes live in their own mappings: growing them past one mapping, cutting
// and growing again, reading, and handing them out must keep every byte as a small buffer does.
TEST(CSXMemoryFile, LargeBuffersKeepTheirBytesAcrossGrowthCutsAndDetach) {
  constexpr size_t kMB = size_t{1} << 20;
  std::vector<uint8_t> block(kMB);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
  CSXMemoryFile file(size_t{0}, size_t{4096});
  for (int i = 0; i < 10; ++i) ASSERT_EQ(file.Write(block.data(), kMB, kSXElementBytes), kMB);
  ASSERT_EQ(file.GetPosition(), static_cast<int64_t>(10 * kMB));
  const auto* p = static_cast<const uint8_t*>(file.GetBuffer());
  for (size_t at : {size_t{0}, kMB - 1, 9 * kMB + 5, 10 * kMB - 1}) {
    EXPECT_EQ(p[at], block[at % kMB]) << at;
  }
  // Cut inside the written bytes, then grow far past the old room: the cut bytes read as zero.
  ASSERT_TRUE(file.Resize(3 * kMB + 10));
  ASSERT_TRUE(file.Resize(24 * kMB));
  file.Seek(3 * kMB, kSXSeekBegin);
  std::vector<uint8_t> read(2 * kMB);
  ASSERT_EQ(file.Read(read.data(), read.size(), kSXElementBytes), read.size());
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(read[i], block[(3 * kMB + i) % kMB]) << i;
  EXPECT_EQ(std::count(read.begin() + 10, read.end(), uint8_t{0}),
            static_cast<long>(read.size() - 10));
  file.Seek(23 * kMB, kSXSeekBegin);
  ASSERT_EQ(file.Write(block.data(), 16, kSXElementBytes), 16u);
  const int64_t size = file.GetLength();
  auto* owned = static_cast<uint8_t*>(file.Detach());
  ASSERT_NE(owned, nullptr);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(owned[5], block[5]);
  EXPECT_EQ(owned[12 * kMB], 0);
  EXPECT_EQ(owned[23 * kMB + 15], block[15]);
  EXPECT_EQ(owned[size - 1], 0);
  std::free(owned);
}

TEST(CSXMemoryFile, ResizeOfACallersBufferMakesAnOwnedCopy) {
  uint8_t buffer[4] = {9, 9, 9, 9};
  CSXMemoryFile file(buffer, 4);
  ASSERT_TRUE(file.Resize(6));
  EXPECT_NE(file.GetBuffer(), buffer);
  EXPECT_EQ(static_cast<uint8_t*>(file.GetBuffer())[3], 9);
  file.Close();
  EXPECT_EQ(buffer[0], 9);  // the caller's buffer is untouched and not freed
}

TEST(CSXMemoryFile, WriteTextOfAGrowableFileIsNeverCut) {
  CSXMemoryFile file(12, 4);
  file.Seek(2, kSXSeekBegin);
  // 5 units need 10 bytes; room is 10 but the last two bytes are reserved.
  EXPECT_EQ(file.WriteText(u"hello"), 5u);
  EXPECT_EQ(file.GetPosition(), 12);
}

TEST(CSXMemoryFile, ReadLineCountsBytesAndConsumesTheLineEnd) {
  std::u16string text = u"ab\r\ncd\nxyz";
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  CSXMemoryFile file(bytes.data(), bytes.size());
  EXPECT_EQ(file.ReadLine(nullptr, 0), 2 * 2 + 2);  // measuring does not move
  EXPECT_EQ(file.GetPosition(), 0);
  char16_t line[16];
  EXPECT_EQ(file.ReadLine(line, 16), 6);
  EXPECT_EQ(std::u16string(line), u"ab");
  EXPECT_EQ(file.ReadLine(line, 16), 6);
  EXPECT_EQ(std::u16string(line), u"cd");
  EXPECT_EQ(file.ReadLine(line, 3), 6);  // capacity 3: two units and the terminator
  EXPECT_EQ(std::u16string(line), u"xy");
  EXPECT_EQ(file.ReadLine(line, 16), 4);  // the unit left over is not lost
  EXPECT_EQ(std::u16string(line), u"z");
  EXPECT_EQ(file.ReadLine(line, 16), 0);
}

TEST(CSXMemoryFile, CharacterOperationsAndUnget) {
  uint8_t buffer[8] = {'a', 0, 'b', 0, 'c', 0, 'd', 0};
  CSXMemoryFile file(buffer, sizeof buffer);
  EXPECT_FALSE(file.UngetWChar(u'x'));  // nothing before the start
  EXPECT_EQ(file.ReadWChar(), u'a');
  EXPECT_EQ(file.ReadWChar(), u'b');
  EXPECT_EQ(file.ReadWChar(), u'c');
  EXPECT_EQ(file.ReadWChar(), u'\0');  // the last unit is never read by character
  EXPECT_EQ(file.GetPosition(), 6);
  EXPECT_TRUE(file.UngetWChar(u'Z'));
  EXPECT_EQ(file.GetPosition(), 4);
  EXPECT_EQ(buffer[4], 'Z');
  // A growable file makes room for a character first.
  CSXMemoryFile growing(4, 4);
  EXPECT_TRUE(growing.WriteWChar(u'x'));
  EXPECT_TRUE(growing.WriteWChar(u'y'));
  EXPECT_GT(growing.GetLength(), 4);
}

TEST(CSXMemoryFile, CloseFreesAndEmpties) {
  auto file = CreateSXMemoryFile(size_t{64});
  EXPECT_TRUE(file->IsOpen());
  file->Close();
  EXPECT_FALSE(file->IsOpen());
  EXPECT_EQ(file->GetLength(), 0);
  uint8_t b;
  EXPECT_EQ(file->Read(&b, 1, kSXElementBytes), 0u);
  EXPECT_EQ(file->Write(&b, 1, kSXElementBytes), 0u);
}

}  // namespace
