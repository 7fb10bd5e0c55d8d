/*
 * Declares a polymorphic entry with a name, its text and picture forms, and the container item
 * that owns a list of them. Each derived entry adds its payload after the name, and GetKind
 * supplies the number that lets a load recreate the class. Callers edit entries through the
 * pointers the container hands out, which it keeps owning.
 */
#pragma once
// File item 1: the document information, a list of named text and picture entries (title,
// author, comments, a custom image, the path the file was saved to).

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "framework/values/CSXImageStore.h"

class CSXDocInfoCustomItem {
 public:
  // These numbers are written to the file, so changing one makes existing entries load as the
  // wrong class or be refused.
  enum Kind : int32_t { kString = 0, kPicture = 1 };
  explicit CSXDocInfoCustomItem(SXString name = SXString()) : name_(std::move(name)) {}
  virtual ~CSXDocInfoCustomItem() = default;
  virtual bool Serialize(CSXArch& ar);
  virtual Kind GetKind() const = 0;
  const SXString& GetName() const { return name_; }
  void SetName(const SXString& name) { name_ = name; }

 private:
  SXString name_;
};

class CSXDocInfoStringItem : public CSXDocInfoCustomItem {
 public:
  CSXDocInfoStringItem() = default;
  CSXDocInfoStringItem(SXString name, SXString value)
      : CSXDocInfoCustomItem(std::move(name)), value_(std::move(value)) {}
  bool Serialize(CSXArch& ar) override;
  Kind GetKind() const override { return kString; }
  const SXString& GetValue() const { return value_; }
  void SetValue(const SXString& value) { value_ = value; }

 private:
  SXString value_;
};

class CSXDocInfoPictureItem : public CSXDocInfoCustomItem {
 public:
  // A load builds the entry empty and lets Serialize fill in name and picture.
  CSXDocInfoPictureItem() = default;
  explicit CSXDocInfoPictureItem(SXString name) : CSXDocInfoCustomItem(std::move(name)) {}
  bool Serialize(CSXArch& ar) override;
  Kind GetKind() const override { return kPicture; }
  const ISXPicture* GetPicture() const { return picture_.get(); }
  // Keeps a 32-bit ARGB copy of the picture (none without a picture codec).
  void SetPicture(const ISXPicture* picture);
  // Takes ownership of the picture as it is, without the codec's copy that SetPicture makes.
  void TakePicture(std::unique_ptr<ISXPicture> picture) { picture_ = std::move(picture); }

 private:
  // Null is a valid state and is stored as an empty record.
  std::unique_ptr<ISXPicture> picture_;
};

class CSXDocInfoSerializationItem : public ISXSerializationItem {
 public:
  static constexpr int32_t kItemId = 1;
  // Written before the count, but not compared on load.
  static constexpr int32_t kTag = 0x445049;

  bool Serialize(CSXArch& ar) override;
  int32_t GetId() const override { return kItemId; }

  CSXDocInfoCustomItem* FindDocInfoItem(const SXString& name) const;
  CSXDocInfoStringItem* AddDocInfoString(const SXString& name, const SXString& value);
  CSXDocInfoPictureItem* AddDocInfoPicture(const SXString& name, const ISXPicture* picture);
  bool RemoveDocInfoItem(const SXString& name);
  void ClearDocInfoItems() { entries_.clear(); }
  const std::vector<std::unique_ptr<CSXDocInfoCustomItem>>& GetEntries() const { return entries_; }

 private:
  // List order is file order. Entries are heap objects, so growth of the vector leaves pointers to
  // them valid.
  std::vector<std::unique_ptr<CSXDocInfoCustomItem>> entries_;
};
