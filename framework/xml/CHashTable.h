#pragma once
// A table of named items, looked up by their exact wide name.

#include <functional>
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
  // Looked up by a view, without making a string of the name first.
  struct Hash {
    using is_transparent = void;
    size_t operator()(SXStringView name) const { return std::hash<SXStringView>{}(name); }
  };
  std::unordered_map<SXString, std::unique_ptr<CHashItem>, Hash, std::equal_to<>> items_;
};
