/*
 * Tests file searches by wildcard pattern in a small folder tree. FindFirst starts a search and
 * returns the first name, FindNext goes on from there, and an empty name means both no match and
 * the end. The getters describe the current hit, so they turn empty once the search is over. The
 * fixture moves the whole process into its temporary folder, because relative patterns start from
 * the current folder.
 */
#include "framework/io/CSXFindFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "tests/support/TestSupport.h"

using ideora::test::TempDir;
using ideora::test::WriteWholeFile;

namespace {

// Runs the usual loop: FindFirst, then FindNext until the name is empty.
std::vector<SXString> FindAll(CSXFindFile& finder, const SXString& pattern) {
  std::vector<SXString> names;
  // FindFirst begins anew each time, so one finder can run several patterns in turn.
  for (SXString n = finder.FindFirst(pattern); !n.empty(); n = finder.FindNext()) {
    names.push_back(n);
  }
  return names;
}

class CSXFindFileTest : public ::testing::Test {
 protected:
  // The tree holds a subfolder whose name matches *.x like a file, a name in capitals, and one
  // with another extension.
  void SetUp() override {
    std::filesystem::create_directory(dir_.file("Themes"));
    std::filesystem::create_directory(dir_.file("Themes") / "sub.x");
    for (const char* n : {"b.x", "A.X", "c.y", "ab.x"}) {
      WriteWholeFile(dir_.file("Themes") / n, {1});
    }
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // Runs before dir_ is destroyed, so the process is no longer inside that folder when it goes.
  void TearDown() override { std::filesystem::current_path(old_); }

  TempDir dir_;
  std::filesystem::path old_;
};

TEST_F(CSXFindFileTest, RelativePatternSearchesUnderTheCurrentFolder) {
  CSXFindFile finder;
  // Taken from the system after the change of folder, since it may report the path with symbolic
  // links resolved and so differ from dir_.path().
  const SXString here = SXFromUtf8(std::filesystem::current_path().string());
  ASSERT_EQ(finder.FindFirst(u"Themes\\*.x"), u"A.X");  // stored Windows separators work
  EXPECT_EQ(finder.GetFolder(), here + u"/Themes/");
  EXPECT_EQ(finder.GetFilePath(), here + u"/Themes/A.X");
  EXPECT_FALSE(finder.IsDirectory());
  // Case is ignored, so A.X matches, and folders are listed along with files. In the next pattern
  // "?" stands for exactly one character, which leaves out ab.x and sub.x.
  EXPECT_EQ(FindAll(finder, u"Themes/*.x"),
            (std::vector<SXString>{u"A.X", u"ab.x", u"b.x", u"sub.x"}));
  EXPECT_EQ(FindAll(finder, u"Themes/?.x"), (std::vector<SXString>{u"A.X", u"b.x"}));
  ASSERT_EQ(finder.FindFirst(u"Themes/sub*"), u"sub.x");
  EXPECT_TRUE(finder.IsDirectory());
}

TEST_F(CSXFindFileTest, AbsolutePatternAndTheEndOfTheSearch) {
  CSXFindFile finder;
  const SXString folder = SXFromUtf8(dir_.file("Themes").string());
  ASSERT_EQ(finder.FindFirst(folder + u"/c.*"), u"c.y");
  EXPECT_EQ(finder.GetFilePath(), folder + u"/c.y");
  // Running off the end clears the name, path and folder flag of the last hit, and calling again
  // stays at the end.
  EXPECT_EQ(finder.FindNext(), u"");
  EXPECT_EQ(finder.GetFileName(), u"");
  EXPECT_EQ(finder.GetFilePath(), u"");
  EXPECT_FALSE(finder.IsDirectory());
  EXPECT_EQ(finder.FindNext(), u"");
}

// The Windows wildcard rules: a final ".*" also matches a name without a dot, and brackets
// are ordinary characters.
TEST_F(CSXFindFileTest, PatternsFollowTheWindowsWildcardRules) {
  for (const char* n : {"README", "[x].x", "x.x", "x.y.z"}) {
    WriteWholeFile(dir_.file("Themes") / n, {1});
  }
  CSXFindFile finder;
  // In "?x?.x" the question marks stand for the two brackets of "[x].x", and in "*.z" the star
  // runs across the first dot of "x.y.z".
  const struct {
    const char16_t* pattern;
    std::vector<SXString> names;
  } cases[] = {
      {u"Themes/R*.*", {u"README"}},       {u"Themes/readme.*", {u"README"}},
      {u"Themes/x.*", {u"x.x", u"x.y.z"}}, {u"Themes/[x].x", {u"[x].x"}},
      {u"Themes/*[*", {u"[x].x"}},         {u"Themes/?x?.x", {u"[x].x"}},
      {u"Themes/*.z", {u"x.y.z"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindAll(finder, c.pattern), c.names) << SXToUtf8(c.pattern);
  }
  // Only the presence of these names is checked, among them one without a dot and a folder; order
  // and other names are left open.
  const std::vector<SXString> all = FindAll(finder, u"Themes/*.*");
  for (const char16_t* n : {u"README", u"A.X", u"[x].x", u"sub.x"}) {
    EXPECT_NE(std::find(all.begin(), all.end(), SXString(n)), all.end()) << SXToUtf8(n);
  }
}

TEST_F(CSXFindFileTest, NothingFoundLeavesNoSearch) {
  CSXFindFile finder;
  EXPECT_EQ(finder.FindFirst(u""), u"");
  EXPECT_EQ(finder.FindFirst(u"Themes/*.none"), u"");
  EXPECT_EQ(finder.GetFolder(), u"");
  EXPECT_EQ(finder.FindFirst(u"Missing/*"), u"");
  ASSERT_EQ(finder.FindFirst(u"Themes/b.x"), u"b.x");
  // Close ends a search that still has a current hit, so the name is empty and FindNext has
  // nothing to continue.
  finder.Close();
  EXPECT_EQ(finder.GetFileName(), u"");
  EXPECT_EQ(finder.FindNext(), u"");
}

}  // namespace
