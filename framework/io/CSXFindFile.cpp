/*
 * Lists a folder once in FindFirst and then walks the stored entries by index, so FindNext and the
 * getters never go back to the disk. The search counts as running while the index is below the
 * entry count; past that, or after Close, the getters return empty or false.
 */
#include "framework/io/CSXFindFile.h"

#include <algorithm>
#include <string>

SXString CSXFindFile::FindFirst(const SXString& pattern) {
  Close();
  if (pattern.empty()) return {};
  std::string text = SXToUtf8(pattern);
  std::replace(text.begin(), text.end(), '\\', '/');
  const size_t slash = text.rfind('/');
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  std::string folder;
  if (text.front() == '/') {
    // With a working folder of /home, "a\*.txt" lists /home/a for "*.txt". For "/x*" the folder
    // text is empty here, and the listing below uses "/".
    folder = text.substr(0, slash);
  } else {
    const auto cwd = SXCurrentDirectory();
    if (!cwd) return {};
    folder = *cwd;
    if (slash != std::string::npos) folder += "/" + text.substr(0, slash);
  }
  m_entries = SXListFolder(folder.empty() ? "/" : folder, name);
  m_nCurrent = 0;
  if (m_entries.empty()) return {};
  m_sFolder = SXFromUtf8(folder + "/");
  return GetFileName();
}

SXString CSXFindFile::FindNext() {
  // Checked before the step, so the index stops at the entry count and further calls keep
  // returning empty.
  if (!IsRunning()) return {};
  ++m_nCurrent;
  return GetFileName();
}

void CSXFindFile::Close() {
  m_entries.clear();
  m_nCurrent = 0;
  m_sFolder.clear();
}

SXString CSXFindFile::GetFileName() const {
  return IsRunning() ? SXFromUtf8(m_entries[m_nCurrent].name) : SXString();
}

SXString CSXFindFile::GetFilePath() const {
  return IsRunning() ? m_sFolder + GetFileName() : SXString();
}

bool CSXFindFile::IsDirectory() const {
  return IsRunning() && m_entries[m_nCurrent].isDirectory;
}
