#pragma once
// The OPML element table and its handlers: the head's title and owner name, and one record per
// outline under the one it stands in. Reading an OPML file into a record tree.

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/SXString.h"
#include "interchange/opml/OPMLRecords.h"
#include "interchange/xml/IX5TagTable.h"

class COPMLTags : public CIX5TagTable {
 public:
  explicit COPMLTags(OPMLDocumentRecord& root) : root_(root) {}

  bool RegisterTags() override;
  bool IsValid() const override { return true; }
  bool OpmlSeen() const { return opmlSeen_; }

  // A link's kind (0 web address, 1 file, 2 e-mail address) from its text alone, the case kept;
  // false when it is none of these.
  static bool ClassifyLink(const std::string& url, int32_t& kind);

 private:
  using Handler = void (COPMLTags::*)(std::string_view);
  void OnOpmlStart(std::string_view);
  void OnTitleEnd(std::string_view);
  void OnOwnerNameEnd(std::string_view);
  void OnOutlineStart(std::string_view);
  void OnOutlineEnd(std::string_view);

  OPMLDocumentRecord& root_;
  std::vector<OPMLOutlineRecord*> open_;
  bool opmlSeen_ = false;
};

// Reads the file into the root; false with the reason when it cannot be read, is not XML or
// has no opml element. Nothing outside the file is ever loaded.
bool ImportOPMLFile(const SXString& path, OPMLDocumentRecord& root, SXString& error);
