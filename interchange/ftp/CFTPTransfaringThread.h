#pragma once
// One FTP run: connects, works through the queued (remote, local) pairs on a worker thread of
// its own and reports to an observer. Drawn with libcurl (FTP with explicit TLS, or plain FTP on
// request). A file on either side is never written in place: the transfer goes to a temporary
// name beside it, which then replaces the target.

#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "interchange/ftp/LMFtpPlan.h"

enum class EFTPSecurity {
  kTls,    // AUTH TLS is required; a server without it is refused.
  kPlain,  // login and data cross the network unencrypted: only on the user's explicit choice.
};

struct SFTPConnection {
  bool download = true;
  std::string host;
  int port = 21;
  std::string login;
  std::string password;
  EFTPSecurity security = EFTPSecurity::kTls;
  // Certificates to trust besides the system's; empty: the system's only.
  std::string caFile;
  long connectTimeoutSeconds = 30;
  // A server that sends or accepts nothing for this long is given up.
  long idleTimeoutSeconds = 60;
  // The longest folder listing taken from a server.
  size_t listingLimit = size_t{8} << 20;
};

// Announced for every downloaded file. Holds no password.
struct SFTPDownloadInfo {
  std::string localPath;
  std::string host;
  std::string login;
  std::string remotePath;
};

// Called on the worker. Ask's answer may come later from another thread; the worker waits for
// it unless the run is cancelled meanwhile (which answers No).
class IFTPTransferObserver {
 public:
  virtual ~IFTPTransferObserver() = default;
  virtual void SetFileCount(int count) = 0;
  virtual void SetOperation(bool download, const std::string& fileName,
                            const std::string& host) = 0;
  virtual void UpdateProgress(const std::string& text, int64_t done, int64_t total) = 0;
  virtual void FileDone() = 0;
  virtual std::future<bool> Ask(const std::string& question) = 0;
  virtual void ShowError(const std::string& message) = 0;
  virtual void Downloaded(const SFTPDownloadInfo& info) = 0;
  // The last call of a run; `completed` is false after an error, a refusal or a cancel.
  virtual void Finished(bool completed) = 0;
};

class CFTPTransfaringThread {
 public:
  CFTPTransfaringThread() = default;
  // Cancels a running transfer and waits for the worker.
  ~CFTPTransfaringThread();
  CFTPTransfaringThread(const CFTPTransfaringThread&) = delete;
  CFTPTransfaringThread& operator=(const CFTPTransfaringThread&) = delete;

  void SetConnection(const SFTPConnection& connection) { connection_ = connection; }
  const SFTPConnection& Connection() const { return connection_; }
  // False, adding nothing, when either path is empty or the remote path cannot be sent safely.
  bool AddTransfer(const std::string& remote, const std::string& local);
  bool HasTransfers() const { return !pairs_.empty(); }

  // Starts the worker; the observer must outlive it (until Finished, or until Wait returns).
  bool Start(IFTPTransferObserver* observer);
  // Read by the worker between blocks and while it waits for an answer.
  void Cancel() { cancel_ = true; }
  bool IsCancelled() const { return cancel_; }
  void Wait();

  // The run itself, on the calling thread (the worker calls it).
  bool Run(IFTPTransferObserver& observer);

 private:
  SFTPConnection connection_;
  std::vector<LMFtpPair> pairs_;
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};
