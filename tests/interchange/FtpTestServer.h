#pragma once
// A real FTP server (pyftpdlib) on 127.0.0.1 for one test: started by the constructor, stopped
// by the destructor; it also stops itself after two minutes should a test never stop it.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

class FtpTestServer {
 public:
  // `switches`: the script's options besides the root and the port file (e.g. "--tls").
  explicit FtpTestServer(std::vector<std::string> switches = {});
  ~FtpTestServer();
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  bool IsRunning() const { return port_ > 0; }
  int Port() const { return port_; }
  const std::filesystem::path& Root() const { return root_; }
  static std::string CertificateFile();
  static std::string ServerPemFile();

 private:
  ideora::test::TempDir dir_;
  std::filesystem::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
};
