#include "document/services/LMPaths.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char16_t* base;
  const char16_t* absolute;
  const char16_t* relative;
};

// Each row goes both ways: absolute -> relative -> the same absolute again.
const PathCase kRoundTrips[] = {
    {u"C:\\Maps\\Plan.qvid", u"C:\\Maps\\Pics\\a.png", u"..\\Pics\\a.png"},
    {u"C:\\Maps\\Plan.qvid", u"C:\\Docs\\b.txt", u"..\\..\\Docs\\b.txt"},
    {u"C:\\Maps\\Plan.qvid", u"C:\\Maps\\Plan.qvid", u"..\\Plan.qvid"},
    // A sibling folder whose name starts like the document's folder is no common folder.
    {u"C:\\Maps\\Plan.qvid", u"C:\\MapsOld\\a.png", u"..\\..\\MapsOld\\a.png"},
    {u"C:\\Maps\\Sub\\Plan.qvid", u"C:\\Maps\\Subway\\x.doc", u"..\\..\\Subway\\x.doc"},
    {u"/home/ann/maps/plan.qvid", u"/home/ann/maps/pics/a.png", u"..\\pics\\a.png"},
    {u"/home/ann/maps/plan.qvid", u"/home/bob/b.txt", u"..\\..\\..\\bob\\b.txt"},
    {u"/home/ann/maps/plan.qvid", u"/etc/hosts", u"..\\..\\..\\..\\etc\\hosts"},
    {u"/home/ann/maps/plan.qvid", u"/home/ann/maps/folder/", u"..\\folder\\"},
};

TEST(LMPaths, RelativeAndBackAgain) {
  for (const PathCase& c : kRoundTrips) {
    SCOPED_TRACE(SXToUtf8(c.absolute));
    EXPECT_EQ(LMMakeRelativePath(c.absolute, c.base), c.relative);
    SXString back;
    ASSERT_TRUE(LMMakeAbsolutePath(back, c.relative, c.base));
    EXPECT_EQ(back, c.absolute);
  }
}

TEST(LMPaths, PathsThatStayAsTheyAre) {
  const SXString base = u"C:\\Maps\\Plan.qvid";
  // Already relative, also after blanks; another drive; a bare name; an empty base.
  EXPECT_EQ(LMMakeRelativePath(u"..\\x.png", base), u"..\\x.png");
  EXPECT_EQ(LMMakeRelativePath(u"  ..\\x.png", base), u"  ..\\x.png");
  EXPECT_EQ(LMMakeRelativePath(u"D:\\Maps\\x.png", base), u"D:\\Maps\\x.png");
  EXPECT_EQ(LMMakeRelativePath(u"x.png", base), u"x.png");
  EXPECT_EQ(LMMakeRelativePath(u"C:\\Maps\\x.png", u""), u"C:\\Maps\\x.png");
  EXPECT_EQ(LMMakeRelativePath(u"", base), u"");
  // Case counts: another spelling is another folder.
  EXPECT_EQ(LMMakeRelativePath(u"c:\\maps\\x.png", base), u"c:\\maps\\x.png");

  SXString out = u"unchanged";
  EXPECT_TRUE(LMMakeAbsolutePath(out, u"C:\\abs\\x.png", base));
  EXPECT_EQ(out, u"C:\\abs\\x.png");
  EXPECT_TRUE(LMMakeAbsolutePath(out, u"a\\..\\x.png", base));
  EXPECT_EQ(out, u"a\\..\\x.png");
}

TEST(LMPaths, ClimbingAboveTheRootFails) {
  SXString out = u"kept";
  // Two separators in the base: two steps reach the drive, a third has nowhere to go.
  ASSERT_TRUE(LMMakeAbsolutePath(out, u"..\\..\\x", u"C:\\Maps\\Plan.qvid"));
  EXPECT_EQ(out, u"C:\\x");
  out = u"kept";
  EXPECT_FALSE(LMMakeAbsolutePath(out, u"..\\..\\..\\x", u"C:\\Maps\\Plan.qvid"));
  EXPECT_EQ(out, u"kept");
  EXPECT_FALSE(LMMakeAbsolutePath(out, u"..\\..\\..\\..\\..\\x", u"/home/ann/plan.qvid"));
  EXPECT_FALSE(LMMakeAbsolutePath(out, u"..\\x", u""));
  EXPECT_FALSE(LMMakeAbsolutePath(out, u"..\\x", u"plan.qvid"));
  ASSERT_TRUE(LMMakeAbsolutePath(out, u" ..\\..\\..\\x", u"/home/ann/plan.qvid"));
  EXPECT_EQ(out, u"/x");
}

TEST(LMPaths, StoredFormBecomesLocal) {
  EXPECT_EQ(LMStoredPathToLocal(u"..\\pics\\a.png"), u"../pics/a.png");
  EXPECT_TRUE(LMIsDocumentRelativePath(u"../a.png"));
  EXPECT_TRUE(LMIsDocumentRelativePath(u" \t..\\a.png"));
  EXPECT_FALSE(LMIsDocumentRelativePath(u"x..\\a.png"));
  EXPECT_FALSE(LMIsDocumentRelativePath(u".."));
}

}  // namespace
