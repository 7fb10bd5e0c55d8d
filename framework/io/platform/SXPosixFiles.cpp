/*
 * Creates temporary files, reads the working directory and lists folders by wildcard through POSIX
 * calls. Failures come back as a null stream, an empty optional or an empty list, with no message.
 * SXListFolder filters names through SXWildcardMatch, which runs the plain matcher and, for a
 * pattern ending in ".*", may run it once more without that ending.
 */
#include "framework/io/platform/SXPosixFiles.h"

#include <dirent.h>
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
  // The descriptor is still owned here when fdopen fails. The file has to go before its folder,
  // since rmdir takes only an empty one.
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

namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The bytes of the UTF-8 character that starts at `i`.
size_t CharLength(std::string_view s, size_t i) {
  // Counts the first byte and the continuation bytes (10xxxxxx) after it: C3 A9 gives 2. The
  // result is at least 1, so the matcher moves on even over malformed text.
  size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// '*' any run, '?' one character, everything else itself; the last '*' is moved on when a
// later part fails, so the cost stays a product of the lengths.
bool PlainWildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharLength(name, n);
    } else if (p < pattern.size() && FoldAscii(pattern[p]) == FoldAscii(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last '*' take one more character and retries the part after it. For "*ab" and
      // "aab" the first try fails at the second 'a', then starName moves to 1 and "ab" fits.
      p = star;
      starName += CharLength(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool SXWildcardMatch(std::string_view pattern, std::string_view name) {
  if (PlainWildcardMatch(pattern, name)) return true;
  // As on Windows, a final ".*" also matches a name without a dot: "*.*" is every name.
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos &&
         PlainWildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

std::vector<SXDirEntry> SXListFolder(const std::string& folder, const std::string& pattern) {
  std::vector<SXDirEntry> entries;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return entries;
  while (const dirent* e = readdir(dir)) {
    if (!SXWildcardMatch(pattern, e->d_name)) continue;
    SXDirEntry entry{e->d_name, false};
    struct stat st {};
    const std::string full = folder + "/" + entry.name;
    // stat follows links, so a link to a folder counts as a folder; when it fails, the entry stays
    // in the list as no directory.
    if (stat(full.c_str(), &st) == 0) entry.isDirectory = S_ISDIR(st.st_mode);
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  // readdir promises no order, so sorting by name makes the result repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const SXDirEntry& a, const SXDirEntry& b) { return a.name < b.name; });
  return entries;
}
