#pragma once
// Writes an OPML record tree as a file: UTF-8, every attribute value escaped (line breaks as
// character references), tab indentation capped at 256 levels.

#include <string>
#include <string_view>

#include "framework/core/SXString.h"
#include "interchange/opml/OPMLRecords.h"

class COPMLXmlSerializer {
 public:
  static constexpr int32_t kMaxDepth = 256;

  // The file's bytes.
  static std::string WriteToString(const OPMLDocumentRecord& root);
  // Writes beside the file and renames over it; false with the reason.
  static bool Write(const SXString& path, const OPMLDocumentRecord& root, SXString& error);
  // An attribute value or element text as XML 1.0 holds it.
  static std::string Escape(std::string_view text);
};

bool ExportOPMLFile(const SXString& path, const OPMLDocumentRecord& root, SXString& error);
