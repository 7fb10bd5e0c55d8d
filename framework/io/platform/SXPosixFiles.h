#pragma once
// POSIX pieces under the file classes: private temporary files and folder listings.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Makes a new folder only the user can enter, under $TMPDIR (or /tmp), and in it a new empty
// file created exclusively (mkstemp); returns the stream opened with `modeText` or null.
FILE* SXCreatePrivateTempFile(const char* modeText, std::string& folder, std::string& path);

std::optional<std::string> SXCurrentDirectory();

struct SXDirEntry {
  std::string name;
  bool isDirectory = false;
};

// Whether `name` matches the wildcard `pattern` by the Windows rules: '*' any run, '?' one
// character, ASCII letters in either case, every other character itself ('[' and ']' too), and
// a final ".*" also matches a name without a dot.
bool SXWildcardMatch(std::string_view pattern, std::string_view name);

// Entries of `folder` whose names match the wildcard `pattern` (SXWildcardMatch), sorted by
// name. Nothing when the folder cannot be read.
std::vector<SXDirEntry> SXListFolder(const std::string& folder, const std::string& pattern);
