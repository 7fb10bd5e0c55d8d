#include "framework/io/platform/SXPosixFiles.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

FILE* SXCreatePrivateTempFile(const char* modeText, std::string& folder, std::string& path) {
  const char* base = std::getenv("TMPDIR");
  std::string dirTemplate = std::string(base && *base ? base : "/tmp") + "/ideora-XXXXXX";
  if (!mkdtemp(dirTemplate.data())) return nullptr;  // mode 0700
  std::string fileTemplate = dirTemplate + "/file-XXXXXX";
  const int fd = mkstemp(fileTemplate.data());  // O_CREAT | O_EXCL, mode 0600
  if (fd < 0) {
    rmdir(dirTemplate.c_str());
    return nullptr;
  }
  FILE* stream = fdopen(fd, modeText);
  if (!stream) {
    close(fd);
    unlink(fileTemplate.c_str());
    rmdir(dirTemplate.c_str());
    return nullptr;
  }
  folder = dirTemplate;
  path = fileTemplate;
  return stream;
}

std::optional<std::string> SXCurrentDirectory() {
  std::string buffer(4096, '\0');
  if (!getcwd(buffer.data(), buffer.size())) return std::nullopt;
  buffer.resize(buffer.find('\0'));
  return buffer;
}

std::vector<SXDirEntry> SXListFolder(const std::string& folder, const std::string& pattern) {
  std::vector<SXDirEntry> entries;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return entries;
  while (const dirent* e = readdir(dir)) {
    if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    SXDirEntry entry{e->d_name, false};
    struct stat st {};
    const std::string full = folder + "/" + entry.name;
    if (stat(full.c_str(), &st) == 0) entry.isDirectory = S_ISDIR(st.st_mode);
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const SXDirEntry& a, const SXDirEntry& b) { return a.name < b.name; });
  return entries;
}
