/*
 * Checks LMParseFtpServer, which splits a typed server text into host and port, and
 * LMBuildFtpPlan, which pairs local files with remote paths. The first two tests go through tables
 * of plain texts. The folder tests create real files in a temporary directory, because the plan
 * depends on what is on disk, such as links.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gtest/gtest.h"
#include "interchange/ftp/LMFtpPlan.h"
#include "tests/support/TestSupport.h"

TEST(FtpPlanTest, ServerTextAsHostAndPort) {
  struct Row {
    const char* text;
    const char* host;  // null: nothing starts
    int port;
  };
  // The scheme is matched in any case and may be left out; backslashes count as slashes and outer
  // blanks are dropped. A missing or empty port means 21, and otherwise it must be a whole number
  // from 1 to 65535. An IPv6 address keeps its brackets.
  const Row rows[] = {
      {"ftp://example:2121", "example", 2121},
      {"FTP://example", "example", 21},
      {"fTp://example/", nullptr, 0},
      {"example:", "example", 21},
      {"example", "example", 21},
      {"  ftp://files.example.org:21  ", "files.example.org", 21},
      {"ftp:\\\\example:990", "example", 990},
      {"ftp://[::1]:2121", "[::1]", 2121},
      {"http://example", nullptr, 0},
      {"sftp://example", nullptr, 0},
      {"ftp://", nullptr, 0},
      {":21", nullptr, 0},
      {"", nullptr, 0},
      {"example:0", nullptr, 0},
      {"example:65536", nullptr, 0},
      {"example:21x", nullptr, 0},
      {"user@example", nullptr, 0},
      {"exa mple", nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto address = LMParseFtpServer(row.text);
    // Refused rows end here, before the address is dereferenced.
    if (row.host == nullptr) {
      EXPECT_FALSE(address.has_value());
      continue;
    }
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->host, row.host);
    EXPECT_EQ(address->port, row.port);
  }
}

TEST(FtpPlanTest, SingleFilePairs) {
  struct Row {
    bool download;
    const char* path;
    const char* local;
    const char* remote;  // null: no pair
    bool notUnderstood;
  };
  const Row rows[] = {
      {false, "/pub", "/home/u/maps/plan.qvid", "/pub/plan.qvid", false},
      {false, "/pub/", "/home/u/maps/plan.qvid", "/pub/plan.qvid", false},
      {false, " \\pub\\ ", "/home/u/maps/plan.qvid", "/pub/plan.qvid", false},
      {false, "", "/home/u/maps/plan.qvid", "plan.qvid", false},
      {false, "/pub", "/home/u/maps/", nullptr, true},
      {false, "/pub", "", nullptr, false},
      {true, "/pub/plan.qvid", "/tmp/plan.qvid", "/pub/plan.qvid", false},
      {true, "plan.qvid", "/tmp/plan.qvid", "plan.qvid", false},
      {true, "/pub/", "/tmp/plan.qvid", nullptr, true},
      {true, "", "/tmp/plan.qvid", nullptr, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " | " + row.local);
    const LMFtpPlan plan = LMBuildFtpPlan(row.download, false, row.path, row.local, "");
    EXPECT_EQ(plan.nameNotUnderstood, row.notUnderstood);
    if (row.remote == nullptr) {
      EXPECT_TRUE(plan.pairs.empty());
      continue;
    }
    ASSERT_EQ(plan.pairs.size(), 1u);
    EXPECT_EQ(plan.pairs[0].remote, row.remote);
  }
}

TEST(FtpPlanTest, FolderModeSkipsShortcutsAndLinks) {
  ideora::test::TempDir dir;
  const auto a = dir.file("a.html").string();
  const auto b = dir.file("b.png").string();
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  const auto link = dir.file("link.html").string();
  // The target exists, so the entry is left out for being a link and not for being missing.
  ASSERT_EQ(symlink("/etc/passwd", link.c_str()), 0);
  // Lines may end in CR LF, LF or CR alone, and the blank line must not produce a pair.
  const std::string lines = a + "\r\n" + b + "\n\n" + dir.file("c.LNK").string() + "\r" + link;
  const LMFtpPlan plan = LMBuildFtpPlan(false, true, "/www", lines, "site");
  EXPECT_EQ(plan.pairs, (std::vector<LMFtpPair>{{"/www/site/a.html", a}, {"/www/site/b.png", b}}));
  // The same lines give nothing for a download, as folder mode only uploads.
  EXPECT_TRUE(LMBuildFtpPlan(true, true, "/www", lines, "site").pairs.empty());
}

TEST(FtpPlanTest, FolderModeKeepsPlacesBelowTheSharedFolder) {
  ideora::test::TempDir dir;
  std::filesystem::create_directories(dir.file("Plan/Plain"));
  // "Planned" begins with "Plan", so comparing paths as bare text would take one for the other.
  std::filesystem::create_directories(dir.file("Planned"));
  const auto page = dir.file("Plan.html").string();
  const auto header = dir.file("Plan/Ideas-hdr.html").string();
  const auto deep = dir.file("Plan/Plain/x.png").string();
  const auto twin = dir.file("Planned/y.png").string();
  for (const auto& p : {page, header, deep, twin}) std::ofstream(p) << "x";
  // The picture folder first, the frameset last: the shared folder is still the top one; a
  // folder whose name only starts like another is not taken for it.
  const std::string lines = deep + "\r\n" + header + "\r\n" + twin + "\r\n" + page + "\r\n";
  // The folder shared by all four files is the temporary directory. What follows it is kept below
  // /www/Plan, so Plan/Plain/x.png ends up as /www/Plan/Plan/Plain/x.png.
  EXPECT_EQ(LMBuildFtpPlan(false, true, "/www", lines, "Plan").pairs,
            (std::vector<LMFtpPair>{{"/www/Plan/Plan/Plain/x.png", deep},
                                    {"/www/Plan/Plan/Ideas-hdr.html", header},
                                    {"/www/Plan/Planned/y.png", twin},
                                    {"/www/Plan/Plan.html", page}}));
  // Files of one folder go side by side.
  EXPECT_EQ(LMBuildFtpPlan(false, true, "", deep, "").pairs,
            (std::vector<LMFtpPair>{{"x.png", deep}}));
}
