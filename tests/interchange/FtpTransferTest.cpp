/*
 * Runs the FTP transfer worker against a real local server and checks what it leaves on both
 * sides. The networked tests put files under the server's root and in a temporary folder, build a
 * connection with PlainTo and hand it to RunTransfer, which blocks until the worker is done.
 * Recorder is the worker's observer: it feeds back scripted answers and collects the reports that
 * a test reads afterwards. Contents, folder listings and message texts are compared as well as the
 * result, so a refused or cancelled run has to show that it changed nothing.
 */
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "interchange/ftp/CFTPTransfaringThread.h"
#include "interchange/ftp/LMFtpPlan.h"
#include "tests/interchange/FtpTestServer.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using ideora::test::TempDir;

namespace {
// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// comparing with a non-empty text also catches a missing file.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so the file is closed at the end of the statement and the worker or
// the server finds the whole text. The parent folder must exist already.
void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Sorted, as directory_iterator gives its entries in no fixed order. Tests compare the whole list,
// so a temporary file left behind makes them fail.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Records what the worker reports; answers questions from a script (No when it runs out).
class Recorder : public IFTPTransferObserver {
 public:
  // Used up from the front, one per question: {true} says yes to the first question and No to the
  // second.
  std::deque<bool> answers;
  bool cancelOnProgress = false;
  CFTPTransfaringThread* worker = nullptr;

  void SetFileCount(int count) override { fileCount = count; }
  void SetOperation(bool, const std::string& name, const std::string&) override {
    operations.push_back(name);
  }
  // Cancels from inside the callback, so the request arrives while the transfer is still running.
  // Cancel may be called again with a later report.
  void UpdateProgress(const std::string&, int64_t, int64_t) override {
    ++progressCalls;
    if (cancelOnProgress && worker != nullptr) worker->Cancel();
  }
  void FileDone() override { ++filesDone; }
  // The promise is fulfilled before its future is returned, so a worker waiting on the answer goes
  // on at once.
  std::future<bool> Ask(const std::string& question) override {
    questions.push_back(question);
    std::promise<bool> p;
    const bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    p.set_value(yes);
    return p.get_future();
  }
  void ShowError(const std::string& message) override { errors.push_back(message); }
  void Downloaded(const SFTPDownloadInfo& info) override { downloads.push_back(info); }
  void Finished(bool ok) override {
    finished = true;
    completed = ok;
  }

  // These fields have no lock; tests read them after RunTransfer has returned, when the worker has
  // been waited for.
  int fileCount = 0;
  int filesDone = 0;
  int progressCalls = 0;
  std::vector<std::string> operations;
  std::vector<std::string> questions;
  std::vector<std::string> errors;
  std::vector<SFTPDownloadInfo> downloads;
  // Kept apart from `completed`: a run that ends without success still has to report its end.
  bool finished = false;
  bool completed = false;
};

// The TLS tests start from this connection too and change its security. Both timeouts are 10
// seconds, well under the 30 seconds that the test of misbehaving servers allows for a run.
SFTPConnection PlainTo(const FtpTestServer& server, bool download) {
  SFTPConnection c;
  c.download = download;
  c.host = "127.0.0.1";
  c.port = server.Port();
  c.login = "user";
  c.password = "secret";
  c.security = EFTPSecurity::kPlain;
  c.connectTimeoutSeconds = 10;
  c.idleTimeoutSeconds = 10;
  return c;
}

// Returns what the worker passed to Finished, so false covers a refusal, a cancel and an error
// alike; the recorder's errors and questions tell them apart.
bool RunTransfer(const SFTPConnection& c, const std::vector<LMFtpPair>& pairs, Recorder& r) {
  CFTPTransfaringThread worker;
  worker.SetConnection(c);
  for (const LMFtpPair& p : pairs) EXPECT_TRUE(worker.AddTransfer(p.remote, p.local));
  // Set before Start, because the first progress report may already call Cancel through it. The
  // worker is a local, so the pointer holds only during this call.
  r.worker = &worker;
  EXPECT_TRUE(worker.Start(&r));
  worker.Wait();
  EXPECT_TRUE(r.finished);
  return r.completed;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// A payload large enough that the transfer reports progress before it ends.
std::string BigPayload() {
  // 400,000 bytes of the repeated alphabet: index 25 is 'z' and index 26 is 'a' again. Every call
  // builds the same text, so a file can be compared with a fresh payload.
  std::string s;
  for (int i = 0; i < 400000; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}
}  // namespace

// The inode number tells the two ways of replacing a file apart: writing into the old file keeps
// it, while a new file renamed over the old one brings its own.
TEST(FtpTransferTest, DownloadOntoAnExistingFileSwapsInOneRenameAndAnnouncesIt) {
  FtpTestServer server;
  ASSERT_TRUE(server.IsRunning());
  fs::create_directories(server.Root() / "pub");
  WriteText(server.Root() / "pub" / "plan.qvid", "new content");
  TempDir local;
  const fs::path target = local.file("plan.qvid");
  WriteText(target, "old content");
  // With a umask of 022 a new file would get 0644, so finding 0600 afterwards shows that the old
  // file's mode was carried over.
  chmod(target.c_str(), 0600);
  struct stat before {};
  stat(target.c_str(), &before);

  Recorder r;
  ASSERT_TRUE(RunTransfer(PlainTo(server, true), {{"/pub/plan.qvid", target.string()}}, r))
      << Joined(r.errors);
  EXPECT_EQ(ReadText(target), "new content");
  struct stat after {};
  stat(target.c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino) << "replaced by rename, not rewritten in place";
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  EXPECT_EQ(Names(local.path()), std::vector<std::string>{"plan.qvid"});
  ASSERT_EQ(r.downloads.size(), 1u);
  EXPECT_EQ(r.downloads[0].localPath, target.string());
  EXPECT_EQ(r.downloads[0].remotePath, "/pub/plan.qvid");
  EXPECT_EQ(r.filesDone, 1);
  EXPECT_TRUE(r.errors.empty());
}

TEST(FtpTransferTest, TwoDownloadsFromTheLoginFolderAndARelativePath) {
  FtpTestServer server;
  ASSERT_TRUE(server.IsRunning());
  fs::create_directories(server.Root() / "maps");
  WriteText(server.Root() / "a.qvid", "A");
  WriteText(server.Root() / "maps" / "b.qvid", "B");
  TempDir local;
  Recorder r;
  // The comma expression sets the script and then passes `r` itself. Its one yes is for the folder
  // "new", which is missing locally.
  ASSERT_TRUE(RunTransfer(PlainTo(server, true),
                          {{"a.qvid", local.file("a.qvid").string()},
                           {"maps/b.qvid", local.file("new/b.qvid").string()}},
                          (r.answers = {true}, r)))
      << Joined(r.errors);
  EXPECT_EQ(r.fileCount, 2);
  EXPECT_EQ(ReadText(local.file("a.qvid")), "A");
  EXPECT_EQ(ReadText(local.file("new/b.qvid")), "B");
  ASSERT_EQ(r.questions.size(), 1u) << "the missing local folder is asked for once";
  EXPECT_NE(r.questions[0].find("doesn't exist on your system"), std::string::npos);
  EXPECT_EQ(r.downloads.size(), 2u);
}

// Both runs share one local folder that is checked at the end, so neither a partial file nor a
// folder made too early may remain from either.
TEST(FtpTransferTest, MissingRemoteFileOrRefusedLocalFolderChangesNothing) {
  FtpTestServer server;
  ASSERT_TRUE(server.IsRunning());
  TempDir local;
  {
    Recorder r;
    EXPECT_FALSE(
        RunTransfer(PlainTo(server, true), {{"/nothing.qvid", local.file("x").string()}}, r));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("download file \r\n/nothing.qvid"), std::string::npos)
        << r.errors[0];
  }
  {
    WriteText(server.Root() / "a.qvid", "A");
    Recorder r;  // answers No to "create the folder?"
    EXPECT_FALSE(
        RunTransfer(PlainTo(server, true), {{"/a.qvid", local.file("d/a.qvid").string()}}, r));
    EXPECT_EQ(r.questions.size(), 1u);
    EXPECT_TRUE(r.errors.empty()) << "No ends the run without a further message";
  }
  EXPECT_TRUE(Names(local.path()).empty());
}

// The payload is large enough for a report to cancel the run midway. The old text and the single
// name in the folder show that the swap was never reached; a cancel is no error, so no message is
// expected either.
TEST(FtpTransferTest, CancelDuringDownloadKeepsTheOldFileAndRemovesTheTemporary) {
  FtpTestServer server;
  ASSERT_TRUE(server.IsRunning());
  WriteText(server.Root() / "big.qvid", BigPayload());
  TempDir local;
  const fs::path target = local.file("big.qvid");
  WriteText(target, "keep me");
  Recorder r;
  r.cancelOnProgress = true;
  EXPECT_FALSE(RunTransfer(PlainTo(server, true), {{"/big.qvid", target.string()}}, r));
  EXPECT_EQ(ReadText(target), "keep me");
  EXPECT_EQ(Names(local.path()), std::vector<std::string>{"big.qvid"});
  EXPECT_TRUE(r.downloads.empty()) << "a cancelled file is not announced";
  EXPECT_TRUE(r.errors.empty());
}

TEST(FtpTransferTest, UploadOntoAnExistingFileGoesThroughATemporaryName) {
  for (const bool serverRenamesOver : {true, false}) {
    SCOPED_TRACE(serverRenamesOver ? "RNTO over the target" : "old file steps aside");
    FtpTestServer server(serverRenamesOver ? std::vector<std::string>{}
                                           : std::vector<std::string>{"--no-rename-over"});
    ASSERT_TRUE(server.IsRunning());
    fs::create_directories(server.Root() / "pub");
    WriteText(server.Root() / "pub" / "plan.qvid", "old");
    // A neighbour whose name looks like one the upload could choose for its temporary file. It has
    // to survive, so a name already taken on the server must be passed over.
    WriteText(server.Root() / "pub" / "plan_tmp0.qvid", "someone else's");
    TempDir local;
    WriteText(local.file("plan.qvid"), "new");
    Recorder r;
    r.answers = {true};
    ASSERT_TRUE(
        RunTransfer(PlainTo(server, false), {{"/pub/plan.qvid", local.file("plan.qvid")}}, r))
        << Joined(r.errors);
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_NE(r.questions[0].find("exists on the remote server"), std::string::npos);
    EXPECT_EQ(ReadText(server.Root() / "pub" / "plan.qvid"), "new");
    EXPECT_EQ(ReadText(server.Root() / "pub" / "plan_tmp0.qvid"), "someone else's");
    EXPECT_EQ(Names(server.Root() / "pub"),
              (std::vector<std::string>{"plan.qvid", "plan_tmp0.qvid"}));
  }
}

// The three runs share one server and build on each other: the refusal in the second must leave no
// /www behind, or the third would not be asked about the folder.
TEST(FtpTransferTest, UploadAsksBeforeOverwritingAndCreatingFolders) {
  FtpTestServer server;
  ASSERT_TRUE(server.IsRunning());
  WriteText(server.Root() / "plan.qvid", "old");
  TempDir local;
  WriteText(local.file("plan.qvid"), "new");
  {
    Recorder r;  // No to overwriting
    EXPECT_FALSE(RunTransfer(PlainTo(server, false), {{"/plan.qvid", local.file("plan.qvid")}}, r));
    EXPECT_EQ(ReadText(server.Root() / "plan.qvid"), "old");
    EXPECT_TRUE(r.errors.empty());
  }
  {
    Recorder r;  // No to creating /www/site
    EXPECT_FALSE(
        RunTransfer(PlainTo(server, false), {{"/www/site/plan.qvid", local.file("plan.qvid")}}, r));
    // Looks at /www and not at /www/site, so a parent folder made before the question would be
    // noticed too.
    EXPECT_FALSE(fs::exists(server.Root() / "www"));
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_NE(r.questions[0].find("/www/site doesn't exist"), std::string::npos) << r.questions[0];
  }
  {
    Recorder r;
    r.answers = {true};
    ASSERT_TRUE(RunTransfer(PlainTo(server, false),
                            {{"/www/site/plan.qvid", local.file("plan.qvid")},
                             {"/www/site/b.qvid", local.file("plan.qvid")}},
                            r))
        << Joined(r.errors);
    // One yes covers two missing levels and two files: the second upload finds the folder already
    // made.
    EXPECT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(ReadText(server.Root() / "www" / "site" / "plan.qvid"), "new");
    EXPECT_EQ(ReadText(server.Root() / "www" / "site" / "b.qvid"), "new");
  }
}

TEST(FtpTransferTest, CancelDuringUploadLeavesTheServerAsItWas) {
  FtpTestServer server;
  ASSERT_TRUE(server.IsRunning());
  WriteText(server.Root() / "big.qvid", "old");
  TempDir local;
  WriteText(local.file("big.qvid"), BigPayload());
  Recorder r;
  // The target exists, so the upload asks first. Without this yes the run would end at the
  // question and the cancel would never be tried.
  r.answers = {true};
  r.cancelOnProgress = true;
  EXPECT_FALSE(RunTransfer(PlainTo(server, false), {{"/big.qvid", local.file("big.qvid")}}, r));
  EXPECT_EQ(ReadText(server.Root() / "big.qvid"), "old");
  EXPECT_EQ(Names(server.Root()), std::vector<std::string>{"big.qvid"});
  EXPECT_TRUE(r.errors.empty()) << Joined(r.errors);
}

// Both sides hold a plan.qvid with different contents, so the same checks serve uploads and
// downloads: whichever way a row goes, neither file may have changed.
TEST(FtpTransferTest, MisbehavingServersGiveAClearErrorAndLeaveFilesWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    bool download;
    // Null keeps the password from PlainTo.
    const char* wrongPassword;
    const char* expected;
  };
  const Case cases[] = {
      {"refused login", {}, true, "wrong", "refused the login of user \"user\""},
      {"drops mid-download", {"--drop-retr"}, true, nullptr, "download file"},
      {"drops at upload", {"--drop-stor"}, false, nullptr, "upload file"},
      {"endless listing", {"--endless-nlst"}, true, nullptr, "listing longer than 1 MB"},
      {"endless listing, upload", {"--endless-nlst"}, false, nullptr, "listing longer than 1 MB"},
      {"plain server, TLS required", {}, true, nullptr, "does not offer an encrypted connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpTestServer server(c.switches);
    ASSERT_TRUE(server.IsRunning());
    WriteText(server.Root() / "plan.qvid", BigPayload());
    TempDir local;
    const fs::path file = local.file("plan.qvid");
    WriteText(file, "mine");
    SFTPConnection connection = PlainTo(server, c.download);
    connection.listingLimit = size_t{1} << 20;
    if (c.wrongPassword != nullptr) connection.password = c.wrongPassword;
    // The row's name decides here: a name containing "TLS" asks for an encrypted connection, so
    // renaming a row can change what it tests.
    if (std::string(c.name).find("TLS") != std::string::npos) {
      connection.security = EFTPSecurity::kTls;
    }
    Recorder r;
    // Enough yes answers that an upload row gets past the overwrite question and reaches its
    // failure.
    r.answers = {true, true};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunTransfer(connection, {{"/plan.qvid", file.string()}}, r));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_EQ(r.errors.size(), 1u) << Joined(r.errors);
    EXPECT_NE(r.errors[0].find(c.expected), std::string::npos) << r.errors[0];
    EXPECT_EQ(r.errors[0].find("secret"), std::string::npos) << "no password in a message";
    EXPECT_EQ(ReadText(file), "mine");
    EXPECT_EQ(Names(local.path()), std::vector<std::string>{"plan.qvid"});
    EXPECT_EQ(ReadText(server.Root() / "plan.qvid"), BigPayload());
    EXPECT_TRUE(r.downloads.empty());
  }
}

// The four runs share `c` and change it step by step: download, upload, no trusted certificate, no
// encryption. The last two still upload, using the b.qvid written for the second.
TEST(FtpTransferTest, ExplicitTlsWithTheServersCertificate) {
  FtpTestServer server({"--tls"});
  ASSERT_TRUE(server.IsRunning());
  WriteText(server.Root() / "a.qvid", "secure");
  TempDir local;
  SFTPConnection c = PlainTo(server, true);
  c.security = EFTPSecurity::kTls;
  c.caFile = FtpTestServer::CertificateFile();
  {
    Recorder r;
    ASSERT_TRUE(RunTransfer(c, {{"/a.qvid", local.file("a.qvid")}}, r)) << Joined(r.errors);
    EXPECT_EQ(ReadText(local.file("a.qvid")), "secure");
  }
  {
    c.download = false;
    WriteText(local.file("b.qvid"), "up");
    Recorder r;
    ASSERT_TRUE(RunTransfer(c, {{"/b.qvid", local.file("b.qvid")}}, r)) << Joined(r.errors);
    EXPECT_EQ(ReadText(server.Root() / "b.qvid"), "up");
  }
  {
    // The certificate is checked: without trusting it there is no connection.
    c.caFile.clear();
    Recorder r;
    EXPECT_FALSE(RunTransfer(c, {{"/c.qvid", local.file("b.qvid")}}, r));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("certificate could not be verified"), std::string::npos)
        << r.errors[0];
    EXPECT_FALSE(fs::exists(server.Root() / "c.qvid"));
  }
  {
    // A server that insists on TLS refuses a plain login.
    c.security = EFTPSecurity::kPlain;
    Recorder r;
    EXPECT_FALSE(RunTransfer(c, {{"/c.qvid", local.file("b.qvid")}}, r));
    EXPECT_EQ(r.errors.size(), 1u);
  }
}

// A command on the control connection ends at CR LF, so a line break in a path would start a
// second command, here DELE /b. AddTransfer refuses it before anything is queued, which is why no
// server is needed.
TEST(FtpTransferTest, RemotePathsThatWouldSmuggleCommandsAreRefused) {
  CFTPTransfaringThread worker;
  EXPECT_FALSE(worker.AddTransfer("/a.qvid\r\nDELE /b", "/tmp/a"));
  EXPECT_FALSE(worker.AddTransfer("", "/tmp/a"));
  EXPECT_FALSE(worker.AddTransfer("/a", ""));
  EXPECT_FALSE(worker.HasTransfers());
}
