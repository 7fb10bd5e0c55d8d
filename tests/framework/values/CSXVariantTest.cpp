/*
 * Pins down a tagged value type: the exact bytes for each tag, the reaction to broken input, the
 * conversions made by the getters, the equality rules and copying. A helper builds a value from a
 * setter call, another one stores it through an archive, and the tests read it back. The same
 * Serialize method stores or loads depending on the archive. Several tests load into a variant
 * that already holds a value, because the old contents must not survive either a success or a
 * failure.
 */
#include "framework/values/CSXVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "framework/io/CSXArch.h"
#include "tests/framework/io/ArchTestSupport.h"
#include "tests/support/TestSupport.h"

using ideora::test::Bytes;
using ideora::test::HexDump;
using ideora::test::StoreBytes;

namespace {

// Lets a value be built inside an expression, such as a row of a const table: set fills an empty
// variant, which is then returned.
CSXVariant Make(const std::function<void(CSXVariant&)>& set) {
  CSXVariant v;
  set(v);
  return v;
}

// Works on a copy, since Serialize can also overwrite the variant and the table rows are const.
std::vector<uint8_t> Stored(CSXVariant v) {
  return StoreBytes([&](CSXArch& ar) { EXPECT_TRUE(v.Serialize(ar)); });
}

// The binary form of every tag, and that each one reads back equal.
TEST(CSXVariantBinaryForm, EveryTagByteForByteAndBack) {
  const uint8_t block[] = {0xDE, 0xAD, 0x00};
  struct Case {
    const char* name;
    CSXVariant value;
    std::vector<uint8_t> bytes;
  };
  // Each row is a 32-bit tag followed by its payload. Text is a unit count and then two bytes per
  // unit, low byte first: abc is stored as 3 and six bytes. The flag 0x1201 keeps only 0x01.
  const Case cases[] = {
      {"empty", CSXVariant(), Bytes().i32(0)},
      {"flag keeps only the low byte", Make([](auto& v) { v.SetFlag(0x1201); }),
       Bytes().i32(1).u8(0x01)},
      {"integer", Make([](auto& v) { v.SetInteger(-2); }), Bytes().i32(2).i32(-2)},
      {"float", Make([](auto& v) { v.SetFloat(0.5f); }), Bytes().i32(3).f32(0.5f)},
      {"string abc counts units", Make([](auto& v) { v.SetString(u"abc"); }),
       Bytes().i32(4).u32(3).u8(0x61).u8(0).u8(0x62).u8(0).u8(0x63).u8(0)},
      {"empty string", Make([](auto& v) { v.SetString(u""); }), Bytes().i32(4).u32(0)},
      {"long", Make([](auto& v) { v.SetLong(100000); }), Bytes().i32(5).i32(100000)},
      {"double", Make([](auto& v) { v.SetDouble(36526.5); }), Bytes().i32(6).f64(36526.5)},
      {"bool", Make([](auto& v) { v.SetBool(true); }), Bytes().i32(7).u8(1)},
      {"byte block", Make([&](auto& v) { v.SetBytes(block); }),
       Bytes().i32(8).u32(3).u8(0xDE).u8(0xAD).u8(0x00)},
      {"empty byte block", Make([](auto& v) { v.SetBytes({}); }), Bytes().i32(8).u32(0)},
  };
  for (const auto& c : cases) {
    const auto bytes = Stored(c.value);
    EXPECT_EQ(HexDump(bytes), HexDump(c.bytes)) << c.name;
    auto copy = bytes;
    CSXArch ar(copy.data(), copy.size(), true);
    CSXVariant back;
    // Text left over from here would make the comparisons below fail if loading did not replace
    // the old value.
    back.SetString(u"stale");
    ASSERT_TRUE(back.Serialize(ar)) << c.name;
    EXPECT_EQ(back.GetType(), c.value.GetType()) << c.name;
    EXPECT_TRUE(back.IsEqual(c.value)) << c.name;
    // Loading has to stop exactly at the end; a tag that consumed too little or too much would
    // shift whatever is stored after it.
    EXPECT_EQ(ar.GetPosition(), static_cast<int64_t>(bytes.size())) << c.name;
  }
}

TEST(CSXVariantBinaryForm, AbsentStringComesBackEmptyAndNoLongerEqual) {
  CSXVariant absent;
  // The cast selects the pointer overload, where null means an absent string and not an empty one.
  absent.SetString(static_cast<const char16_t*>(nullptr));
  EXPECT_TRUE(absent.IsAbsentString());
  auto bytes = Stored(absent);
  // Tag 4 with length 0 is also the form of an empty string, so the difference is lost on storing.
  EXPECT_EQ(HexDump(bytes), HexDump(Bytes().i32(4).u32(0)));
  CSXArch ar(bytes.data(), bytes.size(), true);
  CSXVariant back;
  ASSERT_TRUE(back.Serialize(ar));
  EXPECT_FALSE(back.IsAbsentString());
  EXPECT_EQ(back.GetString(), u"");
  EXPECT_FALSE(back.IsEqual(absent));
}

TEST(CSXVariantBinaryForm, MalformedInputFailsTheLoad) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Some rows promise more than they hold: the length 3 has two units behind it, the double has
  // four of its eight bytes, and the truncated tag has one byte of four.
  const Case cases[] = {
      {"unknown tag 9", Bytes().i32(9).i32(0)},
      {"negative tag", Bytes().i32(-1)},
      {"string length 0xFFFFFFFF", Bytes().i32(4).u32(0xFFFFFFFF).utf16(u"ab")},
      {"string length past the data", Bytes().i32(4).u32(3).utf16(u"ab")},
      {"block length 0xFFFFFFFF", Bytes().i32(8).u32(0xFFFFFFFF).u8(1)},
      {"truncated double", Bytes().i32(6).u32(0)},
      {"truncated tag", Bytes().u8(6)},
  };
  for (const auto& c : cases) {
    auto bytes = c.bytes;
    CSXArch ar(bytes.data(), bytes.size(), true);
    CSXVariant v;
    // Gives the variant a value first, so that the empty type checked below comes from the failed
    // load and not from construction.
    v.SetLong(5);
    EXPECT_FALSE(v.Serialize(ar)) << c.name;
    EXPECT_TRUE(ar.HasError()) << c.name;
    EXPECT_EQ(v.GetType(), kSXVariantEmpty) << c.name;
  }
}

TEST(CSXVariant, GettersConvertByTag) {
  CSXVariant i = Make([](auto& v) { v.SetInteger(7); });
  CSXVariant flag = Make([](auto& v) { v.SetFlag(1); });
  CSXVariant d = Make([](auto& v) { v.SetDouble(-2.7); });
  CSXVariant f = Make([](auto& v) { v.SetFloat(2.9f); });
  CSXVariant b = Make([](auto& v) { v.SetBool(true); });
  CSXVariant s = Make([](auto& v) { v.SetString(u"x"); });
  // Flag and bool are separate tags: GetBool accepts the integer 7 but not a flag, and GetFlag
  // does not accept an integer. Fractions are cut towards zero, so -2.7 gives -2 and 2.9 gives 2.
  // A string read as a number gives 0, and an integer read as text gives an empty string.
  EXPECT_TRUE(i.GetBool());
  EXPECT_FALSE(flag.GetBool());
  EXPECT_TRUE(flag.GetFlag());
  EXPECT_FALSE(i.GetFlag());
  EXPECT_TRUE(b.GetBool());
  EXPECT_EQ(d.GetLong(), -2);
  EXPECT_EQ(d.GetInteger(), -2);
  EXPECT_EQ(f.GetLong(), 2);
  EXPECT_EQ(i.GetDouble(), 7.0);
  EXPECT_EQ(d.GetFloat(), -2.7f);
  EXPECT_EQ(s.GetLong(), 0);
  EXPECT_EQ(s.GetDouble(), 0.0);
  EXPECT_EQ(i.GetString(), u"");
  EXPECT_EQ(s.GetString(), u"x");
  // Values from a file that no 32-bit integer holds do not reach undefined conversions.
  CSXVariant nan = Make([](auto& v) { v.SetDouble(std::nan("")); });
  CSXVariant huge = Make([](auto& v) { v.SetDouble(1e300); });
  EXPECT_EQ(nan.GetLong(), 0);
  EXPECT_EQ(huge.GetLong(), std::numeric_limits<int32_t>::max());
  // A float reaches only about 3.4e38, so 1e300 turns into infinity.
  EXPECT_TRUE(std::isinf(huge.GetFloat()));
}

TEST(CSXVariant, EqualityRules) {
  auto dbl = [](double x) { return Make([x](auto& v) { v.SetDouble(x); }); };
  // Doubles are compared with a tolerance: near 1.0 a difference of 1e-6 still counts as equal,
  // while 1e-5 does not.
  EXPECT_TRUE(dbl(1.0).IsEqual(dbl(1.000001)));
  EXPECT_FALSE(dbl(1.0).IsEqual(dbl(1.00001)));
  EXPECT_TRUE(CSXVariant().IsEqual(CSXVariant()));
  // The tag takes part in the comparison, so 5 as an integer and 5 as a long differ.
  EXPECT_FALSE(Make([](auto& v) { v.SetInteger(5); }).IsEqual(Make([](auto& v) { v.SetLong(5); })));
  EXPECT_TRUE(Make([](auto& v) { v.SetFlag(0x101); }).IsEqual(Make([](auto& v) { v.SetFlag(1); })));
  CSXVariant absent;
  absent.SetString(static_cast<const char16_t*>(nullptr));
  CSXVariant absent2 = absent;
  EXPECT_TRUE(absent.IsEqual(absent2));
  EXPECT_FALSE(absent.IsEqual(Make([](auto& v) { v.SetString(u""); })));
  const uint8_t a[] = {1, 2}, b[] = {1, 3};
  EXPECT_FALSE(
      Make([&](auto& v) { v.SetBytes(a); }).IsEqual(Make([&](auto& v) { v.SetBytes(b); })));
}

TEST(CSXVariant, AssignCopiesOwnedDataAndSettersReplaceIt) {
  const uint8_t block[] = {4, 5, 6};
  CSXVariant source = Make([&](auto& v) { v.SetBytes(block); });
  CSXVariant copy;
  copy.Assign(source);
  // If the copy merely pointed at the source's block, replacing the source's value here would
  // spoil the checks on the copy.
  source.SetString(u"changed");
  ASSERT_EQ(copy.GetBytes().size(), 3u);
  EXPECT_EQ(copy.GetBytes()[2], 6);
  EXPECT_TRUE(source.GetBytes().empty());
  source.Clear();
  EXPECT_EQ(source.GetType(), kSXVariantEmpty);
}

}  // namespace
