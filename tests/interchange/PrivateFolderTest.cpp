/*
 * Exercises IXPrivateFolder on the real file system: the permissions of the folder and its files,
 * its removal when the object goes out of scope, and the names CreateFile refuses.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "interchange/platform/IXPrivateFolder.h"

TEST(PrivateFolderTest, FolderIsPrivateAndGoesWithEverythingInIt) {
  std::string folder;
  {
    // The inner scope ends the object's life before the final check, while the path is kept
    // outside it.
    IXPrivateFolder temp;
    ASSERT_TRUE(temp.IsValid());
    folder = temp.GetPath();
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits. 0700 and, below, 0600 leave access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string file;
    FILE* f = temp.CreateFile("Document.xml", &file);
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // With a file and a subfolder still inside, removal has to be recursive.
    std::filesystem::create_directory(folder + "/sub");
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(PrivateFolderTest, RefusesNamesThatLeaveTheFolderOrReuseAFile) {
  IXPrivateFolder temp;
  ASSERT_TRUE(temp.IsValid());
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", "a\nb"}) {
    EXPECT_FALSE(IXPrivateFolder::IsPlainName(bad)) << bad;
    EXPECT_EQ(temp.CreateFile(bad), nullptr) << bad;
  }
  FILE* f = temp.CreateFile("a.png");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // Creation is exclusive: an existing name yields null instead of a truncated file.
  EXPECT_EQ(temp.CreateFile("a.png"), nullptr);
  // A link planted under a member's name is never written through.
  const std::string target = temp.GetPath() + "/target";
  ASSERT_EQ(symlink(target.c_str(), (temp.GetPath() + "/link.png").c_str()), 0);
  EXPECT_EQ(temp.CreateFile("link.png"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(target));
}
