#pragma once
// Enumerates the entries of a folder that match a wildcard pattern (* and ?, letters in either
// case). Both '/' and '\' separate folders in a pattern, so stored Windows-style relative
// patterns still work.

#include <cstddef>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/io/platform/SXPosixFiles.h"

class ISXFindFile {
 public:
  virtual ~ISXFindFile() = default;
  // Closes a running search and starts one; the first name, or empty when nothing matches.
  virtual SXString FindFirst(const SXString& pattern) = 0;
  // The next name; empty when the search is over or not running.
  virtual SXString FindNext() = 0;
  virtual void Close() = 0;
  virtual SXString GetFileName() const = 0;
  // The folder of the pattern (with a trailing '/') and the current name; empty without a
  // search.
  virtual SXString GetFilePath() const = 0;
  virtual bool IsDirectory() const = 0;
};

class CSXFindFile : public ISXFindFile {
 public:
  SXString FindFirst(const SXString& pattern) override;
  SXString FindNext() override;
  void Close() override;
  SXString GetFileName() const override;
  SXString GetFilePath() const override;
  bool IsDirectory() const override;

  // The folder the last search runs in, with a trailing '/'; empty without a search.
  const SXString& GetFolder() const { return m_sFolder; }

 private:
  bool IsRunning() const { return m_nCurrent < m_entries.size(); }

  std::vector<SXDirEntry> m_entries;
  size_t m_nCurrent = 0;
  SXString m_sFolder;
};
