#pragma once
// The in-memory OPML tree: one record per outline element, the root standing for the document.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Texts are UTF-8.
struct OPMLOutlineRecord {
  explicit OPMLOutlineRecord(OPMLOutlineRecord* parentRecord = nullptr) : parent(parentRecord) {}
  virtual ~OPMLOutlineRecord() = default;
  OPMLOutlineRecord(const OPMLOutlineRecord&) = delete;
  OPMLOutlineRecord& operator=(const OPMLOutlineRecord&) = delete;

  // A new last child.
  OPMLOutlineRecord* AddChild() {
    children.push_back(std::make_unique<OPMLOutlineRecord>(this));
    return children.back().get();
  }

  std::string text;
  OPMLOutlineRecord* parent = nullptr;
  std::vector<std::unique_ptr<OPMLOutlineRecord>> children;
  int32_t linkKind = 0;  // 0 web address, 1 file, 2 e-mail address
  std::string link;
  bool noLink = true;
  std::string title;
  std::string note;
};

struct OPMLDocumentRecord : OPMLOutlineRecord {
  std::string ownerName;
  std::string headTitle;
};
