/*
 * Runs a Python FTP server as a child process for as long as the object lives. The constructor
 * starts it on an empty root folder and polls a file until the server has written its port there;
 * the destructor ends the process. A pid_ of -1 means that no server is running.
 */
#include "tests/interchange/FtpTestServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace {
const std::string kData = IDEORA_TEST_DATA "/ftp/";
}

std::string FtpTestServer::CertificateFile() {
  return kData + "cert.pem";
}

std::string FtpTestServer::ServerPemFile() {
  return kData + "server.pem";
}

FtpTestServer::FtpTestServer(std::vector<std::string> switches) : root_(dir_.path() / "root") {
  std::filesystem::create_directories(root_);
  const std::string portFile = (dir_.path() / "port").string();
  std::vector<std::string> args = {"/usr/bin/python3", kData + "ftp_test_server.py",
                                   "--root",           root_.string(),
                                   "--port-file",      portFile};
  // A bare --tls is completed with the path of the server's PEM file; other switches pass
  // unchanged.
  for (std::string& s : switches) args.push_back(s == "--tls" ? "--tls=" + ServerPemFile() : s);
  std::vector<char*> argv;
  // The pointers lead into args, so it must not change from here until the spawn.
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The server never holds the test's output open: a runner waiting for it would hang.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  // Generous: beside sanitized test programs at the lowest priority, Python's start took 19 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // If the time runs out, pid_ stays set and the destructor still stops the child.
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(portFile);
    // A file that is missing or still empty fails to give a number, and the next round opens it
    // afresh.
    if (in >> port_) return;
    int status = 0;
    // The server ended early and is reaped here; clearing pid_ keeps the destructor from
    // signalling a pid that may be reused.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

FtpTestServer::~FtpTestServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Reached after about five seconds without a normal end; the last waitpid reaps the killed
  // child.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}
