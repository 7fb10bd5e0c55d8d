/*
 * Runs a queue of FTP downloads or uploads through libcurl on a worker thread and reports
 * progress, questions and errors to an observer. Run connects once and hands the pairs one by one
 * to FtpRun, which works out paths and asks the user, while FtpSession turns each step into a
 * request on one curl handle. The first pair that fails or is declined ends the run. Both
 * directions write to a temporary name and rename at the end, so a broken transfer leaves an
 * existing target alone. The callbacks and the steps between requests poll a shared cancel flag.
 */
#include "interchange/ftp/CFTPTransfaringThread.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {
using Clock = std::chrono::steady_clock;

// The texts the user sees; kept as the program has always worded them.
constexpr const char* kNoConnection = "An FTP connection has not been established.";
constexpr const char* kDownloadError =
    "Some error occurred when attempting to download file \r\n%s.";
constexpr const char* kUploadError = "Some error occurred when attempting to upload file \r\n%s.";
constexpr const char* kFileError = "Some error ocured during file operation.";
constexpr const char* kReplaceError = "Can't replace temporaly file on target file.";
constexpr const char* kDeleteError = "Some error occured when attempting to delete file \r\n%s.";
constexpr const char* kRemoteFolderError = "An error occurred during creation remote directory %s.";
constexpr const char* kAskRemoteFolder =
    "The directory %s doesn't exist on the remote server. Do you want to create it?";
constexpr const char* kAskOverwrite =
    "The file %s exists on the remote server. Do you want to overwrite it?";
constexpr const char* kLocalFolderError = "An error occurred during creation local directory %s.";
constexpr const char* kAskLocalFolder =
    "The direstory %s doesn't exist on your system. Do you want to create it?";

// Replaces the first %s by plain search, so a percent sign inside the value stays as it is.
std::string Format(const char* pattern, const std::string& value) {
  std::string out(pattern);
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// "/a/b" gives "/a", and "/a" gives "/" because its only slash is at index 0.
std::string ParentOf(const std::string& absolute) {
  const size_t slash = absolute.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : absolute.substr(0, slash);
}

std::string Join(const std::string& folder, std::string_view name) {
  return (folder.empty() || folder.back() != '/' ? folder + "/" : folder) + std::string(name);
}

// name.ext -> base and ".ext"; a dot inside a folder name does not count.
std::pair<std::string, std::string> SplitExtension(std::string_view name) {
  // The last dot counts: "a.tar.gz" splits into "a.tar" and ".gz". With its only dot in front,
  // ".profile" stays whole.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

// The user pointer of OnProgress. cancel must be set before a request runs, as it is read without
// a null check; observer may stay null for requests that show no progress.
struct ProgressContext {
  IFTPTransferObserver* observer = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  bool download = true;
  int64_t uploadSize = 0;
  Clock::time_point lastReport{};
};

int OnProgress(void* data, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* ctx = static_cast<ProgressContext*>(data);
  // A nonzero return makes libcurl abort the request. This check comes before the throttling
  // below, so a cancel doesn't wait for the next report.
  if (*ctx->cancel) return 1;
  if (ctx->observer == nullptr) return 0;
  const Clock::time_point now = Clock::now();
  if (now - ctx->lastReport < std::chrono::milliseconds(200)) return 0;
  ctx->lastReport = now;
  char line[128];
  if (ctx->download) {
    std::snprintf(line, sizeof line, "Receiving response: %lldKb",
                  static_cast<long long>(dlnow / 1024));
    // dltotal is 0 as long as libcurl doesn't know the size of the file.
    ctx->observer->UpdateProgress(line, dlnow, dltotal);
  } else {
    std::snprintf(line, sizeof line, "Sending request: %lldKb of %lldKb",
                  static_cast<long long>(ulnow / 1024),
                  static_cast<long long>(ctx->uploadSize / 1024));
    ctx->observer->UpdateProgress(line, ulnow, ctx->uploadSize);
  }
  return 0;
}

struct ListContext {
  std::string text;
  size_t limit = 0;
  bool tooLong = false;
  const std::atomic<bool>* cancel = nullptr;
};

// Collects the folder listing in memory. Returning fewer bytes than were offered makes libcurl
// stop with an error, and tooLong then tells Listing that the limit was the cause.
size_t OnListData(char* data, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<ListContext*>(user);
  const size_t n = size * count;
  if (*ctx->cancel) return 0;
  // A chunk that would pass the limit is refused whole: with a limit of 10 and 8 bytes held, 3
  // more are not taken.
  if (ctx->text.size() + n > ctx->limit) {
    ctx->tooLong = true;
    return 0;
  }
  ctx->text.append(data, n);
  return n;
}

// Downloads use fd and uploads use in. localError marks a failure on this machine's side, so that
// the user is not shown a server message for it.
struct FileContext {
  int fd = -1;
  FILE* in = nullptr;
  bool localError = false;
  const std::atomic<bool>* cancel = nullptr;
};

size_t OnDownloadData(char* data, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<FileContext*>(user);
  const size_t n = size * count;
  if (*ctx->cancel) return 0;
  size_t written = 0;
  // write(2) may take only part of the buffer, so the rest is offered again, and a call
  // interrupted by a signal is repeated.
  while (written < n) {
    const ssize_t w = ::write(ctx->fd, data + written, n - written);
    if (w < 0) {
      if (errno == EINTR) continue;
      ctx->localError = true;
      return 0;
    }
    written += static_cast<size_t>(w);
  }
  return n;
}

size_t OnUploadData(char* buffer, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<FileContext*>(user);
  if (*ctx->cancel) return CURL_READFUNC_ABORT;
  const size_t n = std::fread(buffer, 1, size * count, ctx->in);
  // fread returns 0 at the end of the file and on an error alike. Returning 0 would tell libcurl
  // that the data has ended, so an error has to abort instead.
  if (n == 0 && std::ferror(ctx->in)) {
    ctx->localError = true;
    return CURL_READFUNC_ABORT;
  }
  return n;
}

// One control connection, kept open by libcurl between the requests of a run.
class FtpSession {
 public:
  // Keeps references to both arguments, so they must outlive the session. The handle may be null
  // after this, which Connect checks through IsValid before the first request.
  FtpSession(const SFTPConnection& c, const std::atomic<bool>& cancel) : c_(c), cancel_(cancel) {
    curl_ = curl_easy_init();
    base_ = "ftp://" + c.host + ":" + std::to_string(c.port);
  }
  ~FtpSession() {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
  }
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  bool IsValid() const { return curl_ != nullptr; }
  const std::string& Detail() const { return detail_; }

  // Logs in without transferring anything and fetches the folder the server starts the user in.
  // FtpRun resolves relative remote paths against it; a missing or relative answer becomes "/".
  CURLcode Login(std::string* entryPath) {
    Prepare(base_ + "/");
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    const CURLcode rc = Perform();
    if (rc == CURLE_OK) {
      char* entry = nullptr;
      curl_easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &entry);
      *entryPath = entry != nullptr && entry[0] == '/' ? entry : "/";
    }
    return rc;
  }

  CURLcode ChangeTo(const std::string& folder) {
    Prepare(Url(folder, true));
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    return Perform();
  }

  // `cleanup`: also after a cancel (removing a temporary file).
  CURLcode Quote(const std::vector<std::string>& commands, bool cleanup = false) {
    curl_slist* list = nullptr;
    for (const std::string& command : commands) list = curl_slist_append(list, command.c_str());
    Prepare(base_ + "/", nullptr, cleanup);
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    // The commands run in order, and a refused one ends the request with an error, so RNTO is not
    // sent after a refused RNFR.
    curl_easy_setopt(curl_, CURLOPT_QUOTE, list);
    const CURLcode rc = Perform();
    // libcurl keeps a pointer to the list rather than a copy, so the handle must let go of it
    // before it is freed.
    curl_easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(list);
    return rc;
  }

  CURLcode List(const std::string& folder, std::vector<std::string>* names, bool* tooLong,
                bool cleanup = false) {
    // Takes the place of the real flag during cleanup, as a request made after a cancel would
    // otherwise abort in its first callback.
    static const std::atomic<bool> kNever{false};
    ListContext ctx;
    ctx.limit = c_.listingLimit;
    ctx.cancel = cleanup ? &kNever : &cancel_;
    Prepare(Url(folder, true), nullptr, cleanup);
    curl_easy_setopt(curl_, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &OnListData);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &ctx);
    const CURLcode rc = Perform();
    *tooLong = ctx.tooLong;
    names->clear();
    size_t start = 0;
    while (start < ctx.text.size()) {
      // Either character ends a line. In "a\r\nb" the empty piece between \r and \n is passed over
      // by the test below, and a last line without an ending runs to the end of the text.
      size_t end = ctx.text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = ctx.text.size();
      if (end > start) {
        names->emplace_back(LMFtpFileName(std::string_view(ctx.text).substr(start, end - start)));
      }
      start = end + 1;
    }
    return rc;
  }

  CURLcode Download(const std::string& remote, int fd, IFTPTransferObserver* observer,
                    bool* localError) {
    FileContext file;
    file.fd = fd;
    file.cancel = &cancel_;
    ProgressContext progress;
    progress.observer = observer;
    progress.cancel = &cancel_;
    // Must come before the other options because it resets the handle. The handle keeps pointers
    // to these two locals after the return, until the next Prepare drops them.
    Prepare(Url(remote, false), &progress);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &OnDownloadData);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &file);
    const CURLcode rc = Perform();
    *localError = file.localError;
    return rc;
  }

  CURLcode Upload(const std::string& remote, FILE* in, int64_t size, IFTPTransferObserver* observer,
                  bool* localError) {
    FileContext file;
    file.in = in;
    file.cancel = &cancel_;
    ProgressContext progress;
    progress.observer = observer;
    progress.cancel = &cancel_;
    progress.download = false;
    progress.uploadSize = size;
    Prepare(Url(remote, false), &progress);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    // libcurl compares this size with what the callback delivers, so a file that shrinks during
    // the upload ends in an error.
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &OnUploadData);
    curl_easy_setopt(curl_, CURLOPT_READDATA, &file);
    const CURLcode rc = Perform();
    *localError = file.localError;
    return rc;
  }

 private:
  // An absolute path as a URL: the leading "/" travels as %2F so that libcurl sends one CWD to
  // the absolute folder.
  std::string Url(const std::string& path, bool folder) const {
    // Each segment is escaped by itself so that the separators survive: the file "/a b/c.txt"
    // becomes base_ + "/%2Fa%20b/c.txt". Empty segments are left out.
    std::string url = base_ + "/%2F";
    size_t start = 1;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      if (end > start) {
        char* escaped = curl_easy_escape(curl_, path.data() + start, static_cast<int>(end - start));
        if (escaped != nullptr) {
          url += escaped;
          curl_free(escaped);
        }
        if (end < path.size() || folder) url += '/';
      }
      start = end + 1;
    }
    // The root has no segments and ends in "%2F" here. Without the closing slash libcurl would
    // take the last part for a file name.
    if (folder && url.back() != '/') url += '/';
    return url;
  }

  // Each request starts here. The reset clears the options of the previous request but keeps the
  // connection open, so login, TLS and timeouts are set anew, and callers add their own options
  // afterwards.
  void Prepare(const std::string& url, ProgressContext* progress = nullptr, bool cleanup = false) {
    curl_easy_reset(curl_);
    detail_.clear();
    errorBuffer_[0] = '\0';
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl_, CURLOPT_USERNAME, c_.login.empty() ? "anonymous" : c_.login.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, c_.password.c_str());
    // CURLUSESSL_ALL requires TLS for both control and data connections. If the server has none,
    // the request fails with CURLE_USE_SSL_FAILED, which ConnectionProblem explains, and does not
    // go on in plain text.
    curl_easy_setopt(
        curl_, CURLOPT_USE_SSL,
        c_.security == EFTPSecurity::kTls ? long{CURLUSESSL_ALL} : long{CURLUSESSL_NONE});
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!c_.caFile.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, c_.caFile.c_str());
    curl_easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, long{CURLFTPMETHOD_SINGLECWD});
    // Keeps libcurl from using signals for its timeouts, which don't suit a worker thread.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, c_.connectTimeoutSeconds);
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, c_.idleTimeoutSeconds);
    // A transfer slower than one byte per second for the whole idle time is given up. A slow one
    // that keeps moving has no overall time limit.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, c_.idleTimeoutSeconds);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
    // The cancel flag is read at least here, also while a call waits for the server.
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, progress != nullptr ? progress : &quiet_);
    // quiet_ is a member because the handle keeps its address after this method returns. It has no
    // observer, so requests without progress only watch the flag chosen here.
    static const std::atomic<bool> kNever{false};
    quiet_.cancel = cleanup ? &kNever : &cancel_;
  }

  CURLcode Perform() {
    const CURLcode rc = curl_easy_perform(curl_);
    // Some failures leave the buffer empty; the general text for the code is used then.
    if (rc != CURLE_OK) detail_ = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(rc);
    return rc;
  }

  const SFTPConnection& c_;
  const std::atomic<bool>& cancel_;
  CURL* curl_ = nullptr;
  std::string base_;
  std::string detail_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  ProgressContext quiet_;
};

// Why a connection or login failed, in the user's words.
std::string ConnectionProblem(CURLcode rc, const SFTPConnection& c, const std::string& detail) {
  switch (rc) {
    case CURLE_LOGIN_DENIED:
      return "The server refused the login" +
             (c.login.empty() ? std::string(".") : " of user \"" + c.login + "\".");
    case CURLE_USE_SSL_FAILED:
      return "The server does not offer an encrypted connection (TLS). Choose plain FTP only if "
             "you trust the network: the password would cross it unencrypted.";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "The server's certificate could not be verified, so the connection was not made.\r\n" +
             detail;
    case CURLE_OPERATION_TIMEDOUT:
      return std::string(kNoConnection) + "\r\nThe server did not answer in time.";
    default:
      return std::string(kNoConnection) + "\r\n" + detail;
  }
}

// libcurl reports a folder it can't enter as access denied, so for UploadPair these codes may mean
// that the folder doesn't exist yet.
bool IsAccessDenied(CURLcode rc) {
  return rc == CURLE_REMOTE_ACCESS_DENIED || rc == CURLE_REMOTE_FILE_NOT_FOUND;
}

// Holds what the pairs of one run share: the session, the login folder and which folder questions
// were asked. Connect has to succeed first, as it fills entry_. A false result ends the run: after
// ShowError for a failure, silently for a cancel or a declined question.
class FtpRun {
 public:
  FtpRun(const SFTPConnection& c, const std::atomic<bool>& cancel, IFTPTransferObserver& observer)
      : c_(c), cancel_(cancel), observer_(observer), session_(c, cancel) {}

  bool Connect() {
    if (!session_.IsValid()) return Fail(kNoConnection);
    const CURLcode rc = session_.Login(&entry_);
    if (rc == CURLE_OK) return true;
    // A cancel also surfaces as a failed request, so it is tested before an error is shown. The
    // later steps keep the same order.
    if (cancel_) return false;
    return Fail(ConnectionProblem(rc, c_, session_.Detail()));
  }

  bool DownloadPair(const LMFtpPair& pair);
  bool UploadPair(const LMFtpPair& pair);

 private:
  bool Fail(const std::string& message) {
    observer_.ShowError(message);
    return false;
  }

  // Waits in slices of 50 ms so that a cancel is noticed while the question is open. A yes that
  // arrives together with a cancel counts as no.
  bool AskUser(const std::string& question) {
    std::future<bool> answer = observer_.Ask(question);
    while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      if (cancel_) return false;
    }
    try {
      return answer.get() && !cancel_;
    } catch (const std::future_error&) {
      return false;  // nobody is left to answer
    }
  }

  // With entry_ "/home", "pub//a.txt" becomes "/home/pub/a.txt". Collapsing repeated slashes keeps
  // ParentOf and the folder walk in UploadPair from meeting empty levels.
  std::string Absolute(const std::string& remote) const {
    std::string path = remote.empty() || remote[0] != '/' ? Join(entry_, remote) : remote;
    std::string out;
    for (const char ch : path) {
      if (ch == '/' && !out.empty() && out.back() == '/') continue;
      out += ch;
    }
    return out;
  }

  bool Listing(const std::string& folder, std::vector<std::string>* names, const char* pattern,
               const std::string& subject) {
    bool tooLong = false;
    const CURLcode rc = session_.List(folder, names, &tooLong);
    if (rc == CURLE_OK) return true;
    if (cancel_) return false;
    // A cut listing is treated as a failure, since a file missing from it might still be on the
    // server. The shift turns bytes into megabytes: 8388608 gives 8.
    if (tooLong) {
      return Fail(Format(pattern, subject) + "\r\nThe server sent a folder listing longer than " +
                  std::to_string(c_.listingLimit >> 20) + " MB; it was not read further.");
    }
    return Fail(Format(pattern, subject) + "\r\n" + session_.Detail());
  }

  bool Quote(const std::vector<std::string>& commands, bool cleanup = false) {
    return session_.Quote(commands, cleanup) == CURLE_OK;
  }

  // Whether the server lists the file (unknown counts as there).
  bool Exists(const std::string& path) {
    std::vector<std::string> names;
    bool tooLong = false;
    if (session_.List(ParentOf(path), &names, &tooLong, true) != CURLE_OK) return true;
    return std::find(names.begin(), names.end(), std::string(LMFtpFileName(path))) != names.end();
  }

  const SFTPConnection& c_;
  const std::atomic<bool>& cancel_;
  IFTPTransferObserver& observer_;
  FtpSession session_;
  std::string entry_ = "/";
  // The folder questions are put once per run: a yes covers the remaining pairs, and a no ends the
  // run.
  bool askedRemoteFolder_ = false;
  bool askedLocalFolder_ = false;
};

bool FtpRun::DownloadPair(const LMFtpPair& pair) {
  observer_.SetOperation(true, std::string(LMFtpFileName(pair.remote)), c_.host);
  const std::string remote = Absolute(pair.remote);
  const std::string folder = ParentOf(remote);
  const std::string name(LMFtpFileName(remote));
  const CURLcode cd = session_.ChangeTo(folder);
  if (cd != CURLE_OK) {
    if (cancel_) return false;
    return Fail(Format(kDownloadError, pair.remote) + "\r\n" + session_.Detail());
  }
  std::vector<std::string> names;
  if (!Listing(folder, &names, kDownloadError, pair.remote)) return false;
  // Checked before anything local is created, so a missing remote file leaves no new folder or
  // temporary file behind.
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    return Fail(Format(kDownloadError, pair.remote) + "\r\nThe file is not on the server.");
  }

  const std::filesystem::path local(pair.local);
  const std::filesystem::path localFolder =
      local.has_parent_path() ? local.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  // With ec passed in, a failing check doesn't throw but counts as no folder.
  if (!std::filesystem::is_directory(localFolder, ec)) {
    if (!askedLocalFolder_) {
      askedLocalFolder_ = true;
      if (!AskUser(Format(kAskLocalFolder, localFolder.string()))) return false;
    }
    std::filesystem::create_directories(localFolder, ec);
    if (ec) return Fail(Format(kLocalFolderError, localFolder.string()));
  }
  // The download always lands beside the target under a name of its own, so that an existing
  // file stays whole until rename(2) replaces it in one step.
  struct stat existing {};
  const bool exists = ::stat(pair.local.c_str(), &existing) == 0;
  const auto [base, extension] = SplitExtension(local.filename().string());
  std::string temp;
  int fd = -1;
  // For "report.txt" this tries "report0.txt" to "report99.txt". O_EXCL makes open fail on a name
  // in use, so no other file is overwritten. Any error but EEXIST would not go away with another
  // number and ends the search.
  for (int k = 0; k < 100 && fd < 0; ++k) {
    temp = (localFolder / (base + std::to_string(k) + extension)).string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail(kFileError);
  // The rename puts the new file with its own mode in place of the old one, so the old permission
  // bits are copied over first.
  if (exists) ::fchmod(fd, existing.st_mode & 07777);

  bool localError = false;
  const CURLcode rc = session_.Download(remote, fd, &observer_, &localError);
  // The data is flushed to disk before the rename makes it the target, and a failed flush counts
  // as a failed download.
  const bool synced = rc == CURLE_OK && ::fsync(fd) == 0;
  ::close(fd);
  if (rc != CURLE_OK || !synced || cancel_) {
    ::unlink(temp.c_str());
    if (cancel_) return false;
    // A transfer that went well can only have got here through a failed fsync, so that too is
    // reported as a local file error.
    if (localError || rc == CURLE_OK) return Fail(kFileError);
    return Fail(Format(kDownloadError, pair.remote) + "\r\n" + session_.Detail());
  }
  if (::rename(temp.c_str(), pair.local.c_str()) != 0) {
    ::unlink(temp.c_str());
    return Fail(kReplaceError);
  }
  observer_.FileDone();
  observer_.Downloaded({pair.local, c_.host, c_.login, pair.remote});
  return true;
}

bool FtpRun::UploadPair(const LMFtpPair& pair) {
  observer_.SetOperation(false, std::string(LMFtpFileName(pair.local)), c_.host);
  struct stat info {};
  // Anything but a regular file is refused, since st_size is later announced as the length of the
  // upload.
  if (::stat(pair.local.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return Fail(Format(kUploadError, pair.local));
  }
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(pair.local.c_str(), "rbe"), &std::fclose);
  if (!in) return Fail(Format(kUploadError, pair.local));

  const std::string remote = Absolute(pair.remote);
  const std::string folder = ParentOf(remote);
  const std::string name(LMFtpFileName(remote));
  CURLcode cd = session_.ChangeTo(folder);
  if (cd != CURLE_OK && !cancel_ && IsAccessDenied(cd)) {
    // Walks down from the top and creates each level that can't be entered. For "/a/b/c.txt" the
    // folder has 4 characters and the slashes at 2 and 4 give "/a" and "/a/b".
    for (size_t slash = remote.find('/', 1); slash != std::string::npos && slash <= folder.size();
         slash = remote.find('/', slash + 1)) {
      const std::string prefix = remote.substr(0, slash);
      if (session_.ChangeTo(prefix) == CURLE_OK) continue;
      if (cancel_) return false;
      if (!askedRemoteFolder_) {
        askedRemoteFolder_ = true;
        if (!AskUser(Format(kAskRemoteFolder, folder))) return false;
      }
      if (!Quote({"MKD " + prefix})) return Fail(Format(kRemoteFolderError, folder));
    }
    // cd still holds the first failure, so the folder is entered again to learn whether it is
    // there now.
    cd = session_.ChangeTo(folder);
  }
  if (cd != CURLE_OK) {
    if (cancel_) return false;
    return Fail(Format(kUploadError, pair.local) + "\r\n" + session_.Detail());
  }
  std::vector<std::string> names;
  if (!Listing(folder, &names, kUploadError, pair.local)) return false;
  const auto taken = [&](const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  const bool exists = taken(name);
  // Asked for each existing target, unlike the folder question. A no ends the whole run, not only
  // this pair.
  if (exists && !AskUser(Format(kAskOverwrite, pair.remote))) return false;

  // Named copies: clang 14 lets no lambda capture a structured binding.
  const auto split = SplitExtension(name);
  const std::string base = split.first, extension = split.second;
  // For "report.txt" and "_tmp" this gives "report_tmp0.txt", or the next number up to 99 that the
  // listing lacks. It returns an empty string when all are taken. It searches the listing already
  // read and sends no request.
  const auto freeName = [&](const char* tag) {
    for (int k = 0; k < 100; ++k) {
      std::string candidate = base + tag + std::to_string(k) + extension;
      if (!taken(candidate)) return Join(folder, candidate);
    }
    return std::string();
  };
  // The upload goes to a name of its own; the target is replaced only once it is all there.
  const std::string temp = freeName("_tmp");
  if (temp.empty()) return Fail(Format(kUploadError, pair.local));

  bool localError = false;
  const CURLcode rc = session_.Upload(temp, in.get(), info.st_size, &observer_, &localError);
  if (rc != CURLE_OK || cancel_) {
    // A refused DELE may only mean that the file was not created, so the listing decides whether
    // something is left. Both requests run in cleanup mode to work after a cancel as well.
    const bool removed = Quote({"DELE " + temp}, true) || !Exists(temp);
    // After a cancel the user hears only of a partial file that could not be removed.
    if (cancel_) return removed ? false : Fail(Format(kDeleteError, temp));
    std::string message = localError
                              ? std::string(kFileError)
                              : Format(kUploadError, pair.local) + "\r\n" + session_.Detail();
    if (!removed) message += "\r\nThe partial file " + temp + " remains on the server.";
    return Fail(message);
  }
  if (!Quote({"RNFR " + temp, "RNTO " + remote})) {
    // A server that will not rename onto an existing name: the old file steps aside first and
    // comes back when the new one cannot take its place.
    const std::string backup = exists ? freeName("_old") : std::string();
    bool replaced = false;
    // backup is empty when there was no old file or no free name for it. Nothing can step aside
    // then, and the failed rename is reported below.
    if (!backup.empty() && Quote({"RNFR " + remote, "RNTO " + backup})) {
      replaced = Quote({"RNFR " + temp, "RNTO " + remote});
      if (!replaced) Quote({"RNFR " + backup, "RNTO " + remote});
      // The new file is already in place here, so it counts as done, but the leftover backup still
      // ends the run with an error.
      if (replaced && !Quote({"DELE " + backup})) {
        observer_.FileDone();
        return Fail(Format(kDeleteError, backup));
      }
    }
    if (!replaced) {
      Quote({"DELE " + temp});
      return Fail(kReplaceError);
    }
  }
  observer_.FileDone();
  return true;
}
}  // namespace

// Cancelling first keeps the join from sitting out a long transfer. The join is needed because
// destroying a joinable std::thread terminates the program.
CFTPTransfaringThread::~CFTPTransfaringThread() {
  Cancel();
  Wait();
}

// The worker reads pairs_ without a lock, so pairs must be added before Start.
bool CFTPTransfaringThread::AddTransfer(const std::string& remote, const std::string& local) {
  if (remote.empty() || local.empty() || !LMFtpPathIsSafe(remote)) return false;
  pairs_.push_back({remote, local});
  return true;
}

// A finished worker stays joinable, so a new start is refused until Wait has been called. The
// observer is held by pointer and must live until Finished returns.
bool CFTPTransfaringThread::Start(IFTPTransferObserver* observer) {
  if (observer == nullptr || worker_.joinable()) return false;
  worker_ = std::thread([this, observer] { Run(*observer); });
  return true;
}

void CFTPTransfaringThread::Wait() {
  // A call from the worker itself, such as from an observer callback, returns at once, as a thread
  // can't join itself.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool CFTPTransfaringThread::Run(IFTPTransferObserver& observer) {
  static std::once_flag curlReady;
  // Global setup has to precede the first handle and runs once per process, even when several
  // transfers start together.
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  bool completed = false;
  if (!connection_.host.empty() && !pairs_.empty() && !cancel_) {
    observer.SetFileCount(static_cast<int>(pairs_.size()));
    FtpRun run(connection_, cancel_, observer);
    completed = run.Connect();
    for (size_t i = 0; completed && i < pairs_.size(); ++i) {
      completed = connection_.download ? run.DownloadPair(pairs_[i]) : run.UploadPair(pairs_[i]);
    }
  }
  // A cancel that arrives after the last pair still makes the run count as incomplete.
  completed = completed && !cancel_;
  // Also reached when there was no host or no pair to work on. By now FtpRun is destroyed and its
  // connection closed.
  observer.Finished(completed);
  return completed;
}
