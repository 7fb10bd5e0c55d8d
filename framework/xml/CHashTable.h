#pragma once
// A table of named items, looked up by their exact wide name.

#include <memory>
#include <unordered_map>

#include "framework/core/SXString.h"

class CHashItem {
 public:
  explicit CHashItem(SXString name) : name_(std::move(name)) {}
  virtual ~CHashItem() = default;
  const SXString& GetName() const { return name_; }

 private:
  SXString name_;
};

class CHashTable {
 public:
  virtual ~CHashTable() = default;
  // Takes the item; false (and the item is deleted) when the name is already taken.
  bool Add(std::unique_ptr<CHashItem> item);
  CHashItem* Find(SXStringView name) const;
  size_t GetCount() const { return items_.size(); }

 private:
  std::unordered_map<SXString, std::unique_ptr<CHashItem>> items_;
};
