// Saves that must never lose the file they replace: past the file-size limit, through symbolic
// links, under the longest names, and in the order that survives a power cut.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "planning/task/CLPTask.h"
#include "tests/document/DocumentFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// The calls that put a save on disk, as the tests see them: fsync and rename are taken over
// here and passed on to the C library.
struct DiskCall {
  enum Kind { kSyncFile, kSyncFolder, kRename } kind;
  ino_t inode = 0;  // of what was synced
  std::string from, to;
};
bool gRecording = false;
std::vector<DiskCall> gCalls;

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  if (gRecording) {
    struct stat st {};
    if (fstat(fd, &st) == 0) {
      gCalls.push_back(
          {S_ISDIR(st.st_mode) ? DiskCall::kSyncFolder : DiskCall::kSyncFile, st.st_ino, {}, {}});
    }
  }
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (gRecording) gCalls.push_back({DiskCall::kRename, 0, from, to});
  return real(from, to);
}

namespace {

namespace fs = std::filesystem;
using namespace ideora::test;

SXString U(const fs::path& p) {
  return SXFromUtf8(p.string());
}

size_t Entries(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class SafeSaveTest : public ::testing::Test {
 protected:
  std::unique_ptr<CLMDocument> Map(int topics) {
    auto doc = NewDocument();
    doc->AddPage();
    ILMBranchPos* central = Central(*doc, Pages(*doc)[0]);
    for (int i = 0; i < topics; ++i) {
      AddTopic(*doc, central,
               u"topic with a name long enough to fill the file " + SXFromUtf8(std::to_string(i)));
    }
    return doc;
  }

  TempDir dir_;
};

TEST_F(SafeSaveTest, PastTheFileSizeLimitTheSaveFailsAndTheOldFileStays) {
  auto doc = Map(1);
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(doc->SaveToFile(U(path)));
  const std::vector<uint8_t> old = ReadWholeFile(path);
  for (int i = 0; i < 300; ++i) AddTopic(*doc, Central(*doc, Pages(*doc)[0]), u"more");
  doc->SetModified(true);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As a shell's "ulimit -f" leaves it: the signal's default action ends the process.
    signal(SIGXFSZ, SIG_DFL);
    const rlim_t limit = static_cast<rlim_t>(old.size()) + 512;
    const struct rlimit r { limit, limit };
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
    const bool saved = doc->SaveToFile(U(path));
    // 0: refused, the document still modified and still named as before.
    _exit(saved ? 1 : (doc->IsModified() && doc->GetDocumentPath() == U(path) ? 0 : 2));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadWholeFile(path), old);
  EXPECT_EQ(Entries(dir_.path()), 1u) << "a temporary file stayed";
  // Without the limit the same save goes through.
  ASSERT_TRUE(doc->SaveToFile(U(path)));
  EXPECT_GT(ReadWholeFile(path).size(), old.size() + 512);
}

TEST_F(SafeSaveTest, ThroughASymbolicLinkTheLinkedFileIsWrittenAndTheLinkStays) {
  auto doc = Map(2);
  fs::create_directories(dir_.file("real"));
  const fs::path real = dir_.file("real") / "map.qvid";
  ASSERT_TRUE(doc->SaveToFile(U(real)));
  const std::vector<uint8_t> first = ReadWholeFile(real);

  struct Case {
    const char* link;
    const char* points;  // relative to the link's folder
    fs::path written;
  };
  const Case cases[] = {
      {"link.qvid", "real/map.qvid", real},
      // A link to a link, and one whose file does not exist yet.
      {"second.qvid", "link.qvid", real},
      {"dangling.qvid", "real/new.qvid", dir_.file("real") / "new.qvid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const fs::path link = dir_.file(c.link);
    fs::create_symlink(c.points, link);
    AddTopic(*doc, Central(*doc, Pages(*doc)[0]), u"added");
    ASSERT_TRUE(doc->SaveToFile(U(link)));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path(c.points));
    EXPECT_NE(ReadWholeFile(c.written), first);
    auto loaded = NewDocument();
    EXPECT_TRUE(loaded->LoadFromFile(U(link)));
    EXPECT_EQ(Dump(*loaded), Dump(*doc));
  }
  EXPECT_EQ(Entries(dir_.file("real")), 2u);
  EXPECT_EQ(Entries(dir_.path()), 4u);
  // Links that never end refuse the save and leave nothing behind.
  fs::create_symlink("loop-b.qvid", dir_.file("loop-a.qvid"));
  fs::create_symlink("loop-a.qvid", dir_.file("loop-b.qvid"));
  EXPECT_FALSE(doc->SaveToFile(U(dir_.file("loop-a.qvid"))));
  EXPECT_EQ(Entries(dir_.path()), 6u);
}

TEST_F(SafeSaveTest, TheLongestFileNameSaves) {
  auto doc = Map(2);
  const long limit = pathconf(dir_.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 16);
  const size_t max = static_cast<size_t>(limit);
  std::string accented;
  while (accented.size() + 2 + 5 <= max) accented += "\xc3\xa9";  // U+00E9, two bytes
  const std::string names[] = {std::string(max - 5, 'n') + ".qvid", accented + ".qvid"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const fs::path path = dir_.file(name);
    ASSERT_TRUE(doc->SaveToFile(U(path)));
    auto loaded = NewDocument();
    EXPECT_TRUE(loaded->LoadFromFile(U(path)));
    EXPECT_EQ(Dump(*loaded), Dump(*doc));
    // Saved again over itself.
    ASSERT_TRUE(doc->SaveToFile(U(path)));
  }
  EXPECT_EQ(Entries(dir_.path()), 2u);
}

TEST_F(SafeSaveTest, TheDataReachesTheDiskBeforeTheRenameAndTheFolderAfterIt) {
  auto doc = Map(3);
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(doc->SaveToFile(U(path)));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    AddTopic(*doc, Central(*doc, Pages(*doc)[0]), u"again");
    gCalls.clear();
    gRecording = true;
    const bool saved = doc->SaveToFile(U(path));
    gRecording = false;
    ASSERT_TRUE(saved);
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    ASSERT_EQ(stat(dir_.path().c_str(), &folder), 0);
    int renamed = -1, dataSynced = -1, folderSynced = -1;
    for (size_t i = 0; i < gCalls.size(); ++i) {
      const DiskCall& c = gCalls[i];
      const int at = static_cast<int>(i);
      if (c.kind == DiskCall::kRename && c.to == path.string()) renamed = at;
      if (c.kind == DiskCall::kSyncFile && c.inode == file.st_ino && dataSynced < 0)
        dataSynced = at;
      if (c.kind == DiskCall::kSyncFolder && c.inode == folder.st_ino) folderSynced = at;
    }
    ASSERT_GE(renamed, 0);
    EXPECT_GE(dataSynced, 0) << "the new file's data was never flushed";
    EXPECT_LT(dataSynced, renamed);
    EXPECT_GT(folderSynced, renamed) << "the folder was not flushed after the rename";
  }
}

}  // namespace
