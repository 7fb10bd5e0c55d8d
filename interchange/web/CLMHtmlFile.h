#pragma once
// One page of a web export: the text is gathered in memory, every "\n" written as CR LF, and
// the file is written beside its target and renamed into place when closed, so a failed export
// never leaves a half-written page over an older one.

#include <QSaveFile>
#include <filesystem>
#include <string>
#include <string_view>

#include "framework/core/SXString.h"

class CLMHtmlFile {
 public:
  explicit CLMHtmlFile(const std::filesystem::path& path);
  bool IsOpen() const { return open_; }
  // Literal text (ASCII) and texts already escaped for their place.
  CLMHtmlFile& operator<<(std::string_view text);
  CLMHtmlFile& operator<<(SXStringView text);
  CLMHtmlFile& operator<<(long long number);
  // Writes and renames into place; false (with the system's reason) when anything failed.
  bool Close();
  const SXString& GetError() const { return error_; }

 private:
  QSaveFile file_;
  std::string text_;
  bool open_ = false;
  SXString error_;
};

// The full path in the form the exports list ("/site/Plan.html").
SXString LMPathText(const std::filesystem::path& path);
std::filesystem::path LMPathOf(const SXString& text);
// A file or folder name as a part of a relative URL: percent-encoded where a URL needs it, then
// escaped for an attribute.
SXString LMUrlPart(const SXString& name);
