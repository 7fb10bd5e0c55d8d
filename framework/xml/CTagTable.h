#pragma once
// The element vocabulary of one XML format: which elements exist, where each may stand, who
// handles it, and the value cell its attributes, text and CDATA are collected into.

#include <memory>
#include <utility>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/xml/CHashTable.h"

class CNewXmlArch;

// Attributes of one element, in document order.
class CAttributes {
 public:
  // Replaces the value of an attribute of the same name or appends the pair. The value of an
  // attribute named "F" has every "," turned into ";".
  void Set(const SXString& name, const SXString& value);
  const SXString* Find(SXStringView name) const;
  const std::vector<std::pair<SXString, SXString>>& Items() const { return items_; }
  size_t GetCount() const { return items_.size(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<SXString, SXString>> items_;
};

// The CDATA content of one element.
struct CXMLCdataBlock {
  bool present = false;
  SXString text;
};

// The value cell of one element.
class CNewParamCell {
 public:
  enum : int { kKeepAttributes = 1, kKeepText = 2 };
  explicit CNewParamCell(int flags = kKeepAttributes | kKeepText) : flags(flags) {}
  int flags;
  CXMLCdataBlock cdata;
  SXString text;
  CAttributes attributes;
};

// What a format does at an element's start and end.
class ISXTagHandler {
 public:
  virtual ~ISXTagHandler() = default;
  virtual void OnTagStart(const SXString& name) = 0;
  virtual void OnTagEnd(const SXString& name) = 0;
};

class CTagItem : public CHashItem {
 public:
  CTagItem(SXString name, int id, ISXTagHandler* handler)
      : CHashItem(std::move(name)), id_(id), handler_(handler) {}

  int GetId() const { return id_; }
  ISXTagHandler* GetHandler() const { return handler_; }
  void AddAllowedParent(CTagItem* parent) { parents_.push_back(parent); }
  // Without a parent (the root): allowed when the item lists no parents; otherwise the parent
  // must be listed.
  bool IsAllowedUnder(const CTagItem* parent) const;

  void SetDefaultCell(std::unique_ptr<CNewParamCell> cell) { default_ = std::move(cell); }
  const CNewParamCell* GetDefaultCell() const { return default_.get(); }
  CNewParamCell* GetCurrentCell() const { return current_.get(); }
  void SetCurrentCell(std::unique_ptr<CNewParamCell> cell) { current_ = std::move(cell); }
  void ClearCurrentCell() { current_.reset(); }

 private:
  int id_;
  ISXTagHandler* handler_;  // not owned
  std::vector<CTagItem*> parents_;
  std::unique_ptr<CNewParamCell> default_;
  std::unique_ptr<CNewParamCell> current_;
};

class CTagTable : public CHashTable {
 public:
  // Adds an element; answers it (null when the name is taken). Parents are added to the item.
  CTagItem* AddTag(const SXString& name, int id, ISXTagHandler* handler,
                   std::initializer_list<CTagItem*> parents = {});

  void SetArchive(CNewXmlArch* archive) { archive_ = archive; }
  CNewXmlArch* GetArchive() const { return archive_; }
  // The format's serializer binds itself here; the archive parses only with one bound.
  void SetSerializer(void* serializer) { serializer_ = serializer; }
  void* GetSerializer() const { return serializer_; }

  CTagItem* FindWide(SXStringView name) const;
  // The archive found the item by other means; its handler's lookup of the name finds it first.
  void NoteFound(CTagItem* item) const { lastFound_ = item; }
  // The element's numeric id, 0 for a name the table does not hold.
  int GetTagId(SXStringView name) const;

 private:
  CNewXmlArch* archive_ = nullptr;
  void* serializer_ = nullptr;
  // The item found last: an element's name is looked up by the archive and then again by its
  // handler.
  mutable CTagItem* lastFound_ = nullptr;
};
