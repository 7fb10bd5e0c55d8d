#pragma once
// Between the first page's topics and an OPML record tree: export copies the topics' plain
// texts, notes and links with the document's title and author; import builds one new page.

#include <string>

#include "framework/core/SXString.h"
#include "interchange/opml/OPMLRecords.h"

class CLMDocument;
class ILMBranchPos;

class CLMOpmlConverter {
 public:
  CLMOpmlConverter(CLMDocument* document, OPMLDocumentRecord* root)
      : document_(document), root_(root) {}

  // Fills the root from the document's first page; false without a page.
  bool ExportFromDocument();
  // Adds a page built from the root: its main topic named after the head title (unless the
  // root has a text), one topic per outline below it.
  bool ImportToDocument();

 private:
  void CollectOutline(OPMLOutlineRecord& record, ILMBranchPos* pos);
  // The link's target; `kind` 0 web address, 1 file or folder, 2 e-mail address.
  std::string LinkUrl(const SXString& stored, int32_t& kind) const;

  CLMDocument* document_;
  OPMLDocumentRecord* root_;
};
