/*
 * Checks the preferences archive, which uses one exchange routine for loading and storing, with
 * the direction fixed when the archive is created. Values are written inside nested groups and
 * read back by a second archive, and the registry file is also compared as text. The archives work
 * on the process-wide registry, so the tests use different group names to keep their values apart.
 * Reads that fail must leave the caller's variable as it was.
 */
#include "framework/app/CSXPreferencesArch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/platform/CSXRegistry.h"
#include "tests/support/TestSupport.h"

namespace {

// One exchange routine for both directions, as components write theirs.
struct Preferences {
  int startupAction = 0;
  double zoom = 1.0;
  SXString author;
  uint8_t placement[12] = {};

  bool Exchange(CSXPreferencesArch& arch) {
    bool ok = arch.OpenGroup(u"Preferences");
    // The call stands before "&& ok" so that it runs even after an earlier failure. The other way
    // round, the first failure would skip the remaining values and also the CloseGroup calls.
    ok = arch.ExchangeInt(u"StartupAction", startupAction) && ok;
    ok = arch.ExchangeDouble(u"Zoom", zoom) && ok;
    ok = arch.ExchangeString(u"Author", author) && ok;
    ok = arch.OpenGroup(u"Window") && ok;
    ok = arch.ExchangeBinary(u"Placement", placement, sizeof placement) && ok;
    ok = arch.CloseGroup() && ok;
    ok = arch.CloseGroup() && ok;
    return ok;
  }
};

class PreferencesArchTest : public testing::Test {
 protected:
  void SetUp() override { SetAppInfo(1, u"Quorvane Ideora 5"); }
};

std::string RegistryText() {
  // Changes may still be only in memory, so they are written out before the file is read.
  SXGetRegistry().Flush();
  const auto bytes = ideora::test::ReadWholeFile(SXGetRegistry().File());
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST_F(PreferencesArchTest, RoundTripsAllFourKinds) {
  Preferences out;
  out.startupAction = 3;
  out.zoom = 2.5;
  out.author = u"Ren\u00e9e \u20ac";
  // Gives twelve different bytes from 0 to 121, which appear in the file as the hexadecimal pairs
  // 00, 0b, 16 up to 79. A swapped or missing byte would show.
  for (uint8_t i = 0; i < 12; ++i) out.placement[i] = static_cast<uint8_t>(i * 11);
  {
    CSXPreferencesArch storing(false);
    EXPECT_TRUE(out.Exchange(storing));
  }
  const std::string text = RegistryText();
  EXPECT_NE(text.find("[Software\\Tolvarik\\Quorvane Ideora 5\\Preferences]\n"
                      "dword:StartupAction=3\n"
                      "sz:Zoom=2.500000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[Software\\Tolvarik\\Quorvane Ideora 5\\Preferences\\Window]\n"
                      "binary:Placement=000b16212c37424d58636e79\n"),
            std::string::npos)
      << text;

  // Starts from the defaults, so the values compared below can only have come from the registry.
  Preferences in;
  CSXPreferencesArch loading(true);
  EXPECT_TRUE(in.Exchange(loading));
  EXPECT_EQ(in.startupAction, 3);
  EXPECT_EQ(in.zoom, 2.5);
  EXPECT_EQ(in.author, out.author);
  EXPECT_EQ(std::memcmp(in.placement, out.placement, 12), 0);
}

TEST_F(PreferencesArchTest, DirectionAndTypeChecks) {
  {
    CSXPreferencesArch storing(false);
    EXPECT_FALSE(storing.CloseGroup()) << "only the root group is open";
    ASSERT_TRUE(storing.OpenGroup(u"Checks"));
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const uint8_t twelve[12] = {};
    EXPECT_TRUE(storing.WriteBinary(u"Ten", ten, 10));
    EXPECT_TRUE(storing.WriteBinary(u"Twelve", twelve, 12));
    EXPECT_TRUE(storing.WriteBinary(u"Four", ten, 4));
    EXPECT_TRUE(storing.WriteString(u"Text", u"abc"));
    int i = 5;
    SXString s = u"kept";
    EXPECT_FALSE(storing.ReadInt(u"Four", i)) << "no reads while storing";
    EXPECT_FALSE(storing.ReadString(u"Text", s));
    EXPECT_EQ(s, u"kept");
  }
  CSXPreferencesArch loading(true);
  EXPECT_FALSE(loading.OpenGroup(u"Missing"));
  // A depth of 1 means that just the root group is open. A failed OpenGroup must not add a level.
  EXPECT_EQ(loading.GetGroupDepth(), 1u) << "the current group stays";
  ASSERT_TRUE(loading.OpenGroup(u"checks"));
  EXPECT_FALSE(loading.WriteInt(u"Four", 1)) << "no writes while loading";

  int i = 42;
  EXPECT_FALSE(loading.ReadInt(u"Four", i)) << "a 4-byte block is not an integer";
  EXPECT_EQ(i, 42);
  uint8_t buffer[16];
  // A pattern that the stored data does not contain, so any byte written by a failed read is
  // noticed.
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(loading.ReadBinary(u"Ten", buffer, 8), 0u);
  EXPECT_EQ(buffer[0], 0xEE);
  // ReadBinary accepts a buffer larger than the data and returns the stored size, 10.
  // ExchangeBinary below is stricter and needs the sizes to be equal, because a fixed structure
  // filled only in part would be useless.
  EXPECT_EQ(loading.ReadBinary(u"Ten", buffer, 16), 10u);
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_FALSE(loading.ExchangeBinary(u"Twelve", buffer, 16)) << "12 bytes stored, 16 asked";
  EXPECT_EQ(buffer[0], 0xEE);
  double d = 7;
  EXPECT_FALSE(loading.ReadDouble(u"Text", d)) << "text that is not a number";
  EXPECT_EQ(d, 7);
  EXPECT_FALSE(loading.ReadDouble(u"Ten", d));
}

TEST_F(PreferencesArchTest, ReadsEveryValueOfAGroupAsPairs) {
  {
    CSXPreferencesArch storing(false);
    ASSERT_TRUE(storing.OpenGroup(u"Bookmarks"));
    EXPECT_TRUE(storing.WriteStringPair({u"home", u"ftp.example.org"}));
    EXPECT_TRUE(storing.WriteInt(u"count", 2));
    EXPECT_TRUE(storing.WriteStringPair({u"work", u"files.example.org"}));
  }
  CSXPreferencesArch loading(true);
  ASSERT_TRUE(loading.OpenGroup(u"Bookmarks"));
  std::vector<std::pair<SXString, SXString>> read;
  // Refilled by each call in the loop below while the archive keeps its own position in the group.
  // A value that is not text is not skipped: the integer "count" comes back with its name and an
  // empty string. At the end the call returns false and leaves the last pair in place.
  SXStringPair pair;
  while (loading.ReadNextStringPair(pair)) read.emplace_back(pair.name, pair.value);
  EXPECT_EQ(read,
            (std::vector<std::pair<SXString, SXString>>{
                {u"home", u"ftp.example.org"}, {u"count", u""}, {u"work", u"files.example.org"}}));
  EXPECT_EQ(pair.name, u"work") << "unchanged after the last";
  EXPECT_TRUE(SXIsKindOf<CSXArch>(&loading));
}
