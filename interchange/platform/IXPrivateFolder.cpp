/*
 * Ties a temporary folder to the life of an object: the constructor makes it, CreateFile puts new
 * files into it and the destructor deletes it with its content. path_ stays empty when the folder
 * could not be made; CreateFile then returns null and the destructor does nothing.
 */
#include "interchange/platform/IXPrivateFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

IXPrivateFolder::IXPrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/ideora-x-XXXXXX";
  // mkdtemp writes the name it chose over the X's, so pattern is the real path only after the
  // call.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

IXPrivateFolder::~IXPrivateFolder() {
  if (path_.empty()) return;
  std::error_code ignored;  // nothing to tell anyone at this point; the folder is private anyway
  std::filesystem::remove_all(path_, ignored);
}

bool IXPrivateFolder::IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

FILE* IXPrivateFolder::CreateFile(std::string_view name, std::string* pathOut) const {
  if (path_.empty() || !IsPlainName(name)) return nullptr;
  const std::string path = path_ + "/" + std::string(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    close(fd);
    // O_EXCL means this call made the file, so no older one is removed here.
    unlink(path.c_str());
    return nullptr;
  }
  if (pathOut) *pathOut = path;
  return stream;
}
