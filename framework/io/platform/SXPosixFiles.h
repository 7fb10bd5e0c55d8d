#pragma once
// POSIX pieces under the file classes: private temporary files and folder listings.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Makes a new folder only the user can enter, under $TMPDIR (or /tmp), and in it a new empty
// file created exclusively (mkstemp); returns the stream opened with `modeText` or null.
FILE* SXCreatePrivateTempFile(const char* modeText, std::string& folder, std::string& path);

std::optional<std::string> SXCurrentDirectory();

struct SXDirEntry {
  std::string name;
  bool isDirectory = false;
};

// Entries of `folder` whose names match the wildcard `pattern` (* and ?, letters in either
// case), sorted by name. Nothing when the folder cannot be read.
std::vector<SXDirEntry> SXListFolder(const std::string& folder, const std::string& pattern);
