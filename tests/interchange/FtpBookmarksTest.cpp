/*
 * Checks how FTP bookmarks are stored and where their passwords go. CFTPBookmarks writes bookmarks
 * into a registry tree without the password, while IXSecretStore keeps passwords in a keyring
 * reached over D-Bus. For the second part KeyringSession starts a private bus and a keyring
 * daemon, points DBUS_SESSION_BUS_ADDRESS at that bus and stops both processes in its destructor.
 * The test then repeats the calls with no bus there and puts the variable back.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "framework/platform/CSXRegistry.h"
#include "gtest/gtest.h"
#include "interchange/ftp/CFTPBookmarks.h"
#include "interchange/platform/IXSecretStore.h"
#include "tests/support/TestSupport.h"

extern char** environ;

TEST(FtpBookmarksTest, RoundTripWithoutPasswordsAndWithoutSeparatorsInNames) {
  CSXRegistry registry("");
  const std::vector<CBookmark> in = {
      {"Work", "ftp://files.example:2121", "ann", "hunter2", "/pub/maps", false},
      {"Old box", "oldbox", "bob", "letmein", "", true},
      {"a\\b", "evil", "x", "", "/", false},
      {"a/b", "evil", "x", "", "/", false},
  };
  CFTPBookmarks::Save(registry.Root(), in);
  const std::string text = CSXRegistry::Serialize(registry.Root());
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_EQ(text.find("letmein"), std::string::npos);
  // Not even an empty password entry may be written.
  EXPECT_EQ(text.find("Password"), std::string::npos);
  EXPECT_EQ(text.find("evil"), std::string::npos) << "names with separators are not stored";

  const std::vector<CBookmark> out = CFTPBookmarks::Load(registry.Root());
  // Four go in and two come out, in the order saved; both names with a separator are dropped.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "Work");
  EXPECT_EQ(out[0].host, "ftp://files.example:2121");
  EXPECT_EQ(out[0].login, "ann");
  EXPECT_EQ(out[0].path, "/pub/maps");
  EXPECT_TRUE(out[0].password.empty());
  EXPECT_FALSE(out[0].plainFtp);
  EXPECT_EQ(out[1].name, "Old box");
  EXPECT_TRUE(out[1].plainFtp);

  // Saving again replaces: a deleted bookmark leaves the store.
  CFTPBookmarks::Save(registry.Root(), {out[1]});
  ASSERT_EQ(CFTPBookmarks::Load(registry.Root()).size(), 1u);
  EXPECT_EQ(CFTPBookmarks::Load(registry.Root())[0].name, "Old box");
}

TEST(FtpBookmarksTest, NameRules) {
  for (const char* good : {"Work", "my server (2)", "ä"})
    EXPECT_TRUE(CFTPBookmarks::IsValidName(good));
  for (const char* bad : {"", "a/b", "a\\b", "a\nb", "..\\x"}) {
    EXPECT_FALSE(CFTPBookmarks::IsValidName(bad)) << bad;
  }
  // Length is limited too: 256 bytes are refused.
  EXPECT_FALSE(CFTPBookmarks::IsValidName(std::string(256, 'x')));
}

namespace {
// Starts args[0], which must be a full path because posix_spawn does not search PATH. Input and
// output are file names, and an empty input means /dev/null. Returns the child's pid, or -1 if it
// could not be started; the caller has to wait for the child.
pid_t Spawn(std::vector<std::string> args, const std::string& input,
            const std::string& output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The children never hold the test's output open: a runner waiting for it would hang.
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                   O_RDONLY, 0);
  // Truncating matters to WaitUntilServing, which reuses one answer file: no text of an earlier
  // round is left in it.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  // The pointers lead into args, which is this function's own copy and lives until the spawn is
  // done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  // A pid of -1 must not reach kill, which would take it as every process the user may signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Allows 100 times 50 ms, about five seconds, for a normal end before killing. The waitpid calls
  // also reap the child, so no zombie stays behind.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A private D-Bus session bus with an unlocked keyring on it, for one test.
class KeyringSession {
 public:
  KeyringSession() {
    const std::string socket = (dir_.path() / "bus").string();
    address_ = "unix:path=" + socket;
    bus_ = Spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + address_}, "");
    // The keyring needs a bus to connect to, so this waits up to 200 times 25 ms, five seconds,
    // for the socket to appear.
    for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Has to precede the keyring's start, as Spawn hands the current environment to the child. The
    // secret store calls in this process run under it too.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    const std::string password = (dir_.path() / "password").string();
    // The temporary stream is closed at the end of this statement, so the password is on disk
    // before the daemon reads it as its standard input.
    std::ofstream(password) << "pw";
    keyring_ =
        Spawn({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
              password);
  }
  // Whether the keyring has taken its name on the bus (within ten seconds).
  bool WaitUntilServing() const {
    const std::string answer = (dir_.path() / "answer").string();
    for (int i = 0; i < 40; ++i) {
      const pid_t pid =
          Spawn({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                 "string:org.freedesktop.secrets"},
                "", answer);
      // The answer is complete only once dbus-send has ended.
      if (pid > 0) waitpid(pid, nullptr, 0);
      std::ifstream in(answer);
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      if (text.find("boolean true") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
  }
  ~KeyringSession() {
    // The keyring goes first, as it is a client of the bus. The temporary directory with the
    // socket is removed after both, when the members are destroyed.
    Stop(keyring_);
    Stop(bus_);
  }
  // Tells only that both programs could be started; WaitUntilServing tells whether the keyring can
  // be reached.
  bool IsRunning() const { return bus_ > 0 && keyring_ > 0; }

 private:
  ideora::test::TempDir dir_;
  std::string address_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
};
}  // namespace
TEST(FtpSecretStoreTest, KeptInTheKeyringWhenOneAnswersElseNowhere) {
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied because the later setenv calls may invalidate the pointer from getenv; after that, old
  // is only compared with null.
  const std::string saved = old != nullptr ? old : "";
  {
    KeyringSession session;
    ASSERT_TRUE(session.IsRunning()) << "dbus-daemon and gnome-keyring-daemon are needed";
    ASSERT_TRUE(session.WaitUntilServing());
    ASSERT_TRUE(IXSecretStore::Store("ftp://files.example:2121", "ann", "hunter2"));
    EXPECT_EQ(IXSecretStore::Lookup("ftp://files.example:2121", "ann").value_or(""), "hunter2");
    EXPECT_FALSE(IXSecretStore::Lookup("ftp://files.example:2121", "bob").has_value());
    IXSecretStore::Clear("ftp://files.example:2121", "ann");
    EXPECT_FALSE(IXSecretStore::Lookup("ftp://files.example:2121", "ann").has_value());
    // Stored once more so that the failing Lookup below proves the password was kept in the
    // keyring and nowhere else.
    IXSecretStore::Store("ftp://files.example:2121", "ann", "hunter2");
  }
  // The bus is gone: nothing answers, nothing is kept, and the calls come back.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  // Both calls together must return within 15 seconds: a missing bus may not hang the caller.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(IXSecretStore::Lookup("ftp://files.example:2121", "ann").has_value());
  EXPECT_FALSE(IXSecretStore::Store("x", "y", "z"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  // A variable that was not set is removed again and not left behind as an empty one.
  if (old != nullptr) {
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}
