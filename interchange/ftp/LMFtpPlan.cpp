/*
 * Turns typed FTP server text and path fields into plain values, doing no more with the file
 * system than asking whether a listed file is a symbolic link. Every field first has its
 * backslashes turned into slashes, so the later steps look for "/" alone. The server parser splits
 * off scheme and port before it checks the host. The plan builder completes the remote folder
 * first, then either pairs one file or filters a list and strips the folder its files share.
 */
#include "interchange/ftp/LMFtpPlan.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace {
std::string Slashed(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string Trimmed(std::string_view text) {
  // isspace is undefined for negative values, which a plain char above 0x7F can give, hence the
  // cast.
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsLink(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined counts as no link.
  return std::filesystem::is_symlink(path, ec);
}

bool IsShortcutName(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && EqualsNoCase(name.substr(dot + 1), "lnk");
}
}  // namespace

std::string_view LMFtpFileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool LMFtpPathIsSafe(std::string_view path) {
  // The length 3 is given because a string_view built from the literal alone would stop before the
  // NUL.
  return path.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<LMFtpServerAddress> LMParseFtpServer(std::string_view text) {
  std::string rest = Trimmed(Slashed(text));
  const size_t scheme = rest.find("://");
  if (scheme != std::string::npos) {
    if (!EqualsNoCase(std::string_view(rest).substr(0, scheme), "ftp")) return std::nullopt;
    rest.erase(0, scheme + 3);
  }
  LMFtpServerAddress address;
  // The last colon starts a port only if no "]" follows: "[::1]:2121" splits into "[::1]" and
  // 2121, while "[::1]" stays whole. An empty port, as in "host:", leaves the default 21.
  const size_t colon = rest.rfind(':');
  // A bracketed IPv6 literal keeps its own colons.
  if (colon != std::string::npos && rest.find(']', colon) == std::string::npos) {
    const std::string_view port = std::string_view(rest).substr(colon + 1);
    address.host = rest.substr(0, colon);
    if (!port.empty()) {
      int value = 0;
      const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
      // The whole text must be digits, so "21x" fails on the end pointer, and a number too large
      // for int fails through ec.
      if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
        return std::nullopt;
      }
      address.port = value;
    }
  } else {
    address.host = rest;
  }
  if (address.host.empty()) return std::nullopt;
  for (const char c : address.host) {
    if (std::isspace(static_cast<unsigned char>(c)) ||
        std::iscntrl(static_cast<unsigned char>(c)) || c == '/' || c == '@' || c == '?' ||
        c == '#') {
      return std::nullopt;
    }
  }
  return address;
}

LMFtpPlan LMBuildFtpPlan(bool download, bool folderMode, std::string_view remotePath,
                         std::string_view local, std::string_view subFolder) {
  LMFtpPlan plan;
  std::string remote = Trimmed(Slashed(remotePath));
  // An empty path gets no slash, since "/" would name the root instead of the login folder.
  if (!download && !remote.empty() && remote.back() != '/') remote += '/';
  if (!folderMode) {
    const std::string file = Trimmed(Slashed(local));
    if (file.empty()) return plan;
    if (remote.empty() || remote.back() == '/') {
      const std::string_view name = LMFtpFileName(file);
      if (download || name.empty()) {
        plan.nameNotUnderstood = true;
        return plan;
      }
      remote += name;
    }
    plan.pairs.push_back({remote, file});
    return plan;
  }
  if (download) return plan;
  const std::string sub = Trimmed(Slashed(subFolder));
  if (!sub.empty()) remote += sub + "/";
  const std::string lines = Slashed(local);
  std::vector<std::string> files;
  size_t start = 0;
  while (start < lines.size()) {
    // A CR LF pair yields an empty line between its two characters, which is skipped below.
    size_t end = lines.find_first_of("\r\n", start);
    if (end == std::string::npos) end = lines.size();
    std::string line = Trimmed(std::string_view(lines).substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    const std::string_view name = LMFtpFileName(line);
    if (name.empty() || IsShortcutName(name) || IsLink(line)) continue;
    files.push_back(std::move(line));
  }
  // The files keep their places below the folder they share, so that a page still finds the
  // pictures and frames it names by relative paths.
  std::string base;
  for (const std::string& file : files) {
    // The folder keeps its trailing slash, so base also ends in one or is empty.
    const std::string_view folder(file.data(), file.size() - LMFtpFileName(file).size());
    if (&file == &files.front()) {
      base = std::string(folder);
      continue;
    }
    size_t same = 0;
    while (same < base.size() && same < folder.size() && base[same] == folder[same]) ++same;
    // Cuts the match back to a whole folder: "/w/pics/" and "/w/page/" agree up to "/w/p", which
    // becomes "/w/".
    base.resize(base.rfind('/', same == 0 ? 0 : same - 1) + 1);
  }
  for (std::string& file : files) {
    // Braced initializers run left to right, so substr reads the path before it is moved away.
    plan.pairs.push_back({remote + file.substr(base.size()), std::move(file)});
  }
  return plan;
}
