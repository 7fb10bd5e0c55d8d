#include "framework/io/platform/SXReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions the replaced file had, or those a new file gets.
mode_t TargetMode(const std::string& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::string SXReplaceFile::FollowLinks(const std::string& path) {
  std::string at = path;
  // As many steps as the system itself follows before it reports a loop.
  for (int step = 0; step < 40; ++step) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = readlink(at.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) return std::string();
    link.resize(static_cast<size_t>(n));
    at = link.front() == '/' ? link : FolderOf(at) + "/" + link;
  }
  return std::string();
}

std::string SXReplaceFile::TempTemplate(const std::string& target) {
  const std::string folder = FolderOf(target);
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  const size_t nameMax = limit > 16 ? static_cast<size_t>(limit) : NAME_MAX;
  constexpr size_t kExtra = 8;  // the leading dot and ".XXXXXX"
  std::string name = NameOf(target);
  if (name.size() + kExtra > nameMax) {
    size_t keep = nameMax - kExtra;
    // Cut before a UTF-8 continuation byte's lead, so the name stays whole characters.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  return folder + "/." + name + ".XXXXXX";
}

SXReplaceFile::SXReplaceFile(const std::string& path) {
  target_ = FollowLinks(path);
  if (target_.empty()) return;
  // Past the file-size limit a write then fails with EFBIG, which the writer reports.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  signalSet_ = sigaction(SIGXFSZ, &ignore, &previous_) == 0;
  temp_ = TempTemplate(target_);
  const mode_t mode = TargetMode(target_);
  fd_ = mkstemp(temp_.data());
  if (fd_ < 0) {
    temp_.clear();
    return;
  }
  if (fchmod(fd_, mode) != 0) {
    close(fd_);
    fd_ = -1;
    unlink(temp_.c_str());
    temp_.clear();
  }
}

SXReplaceFile::~SXReplaceFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
  if (signalSet_) sigaction(SIGXFSZ, &previous_, nullptr);
}

bool SXReplaceFile::Commit() {
  if (fd_ < 0 || committed_) return false;
  // The data reaches the disk before the name does: a power cut leaves the old file or the
  // new one, never an empty one.
  bool ok = fsync(fd_) == 0;
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok || std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  committed_ = true;
  // The rename itself is kept once the folder is on disk; the file is already in place.
  SyncFolder(FolderOf(target_));
  return true;
}
