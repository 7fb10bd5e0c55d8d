#pragma once
// The element table of the MindManager and OPML readers: for each element name the parents it
// may stand under, its start and end handlers, and the value cell that keeps its attributes
// and text after it ends, so that later handlers can read what an earlier element carried.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interchange/xml/IX5HashTable.h"

class CIX5NewXmlArch;

// Attribute names and values of one element, in document order.
class CIX5Attributes {
 public:
  using Pair = std::pair<std::string, std::string>;
  std::span<const Pair> Items() const { return {items_.data(), count_}; }
  size_t GetCount() const { return count_; }
  const std::string* Find(std::string_view name) const;

 private:
  friend class CIX5NewParamCell;
  // The pairs past the count are kept from an earlier element, so that the next one reuses
  // their strings' storage instead of making them again.
  std::vector<Pair> items_;
  size_t count_ = 0;
};

class CIX5NewParamCell {
 public:
  enum : int { kKeepAttributes = 1, kKeepText = 2 };

  explicit CIX5NewParamCell(int flags = kKeepAttributes | kKeepText) : flags_(flags) {}
  // `attributes` alternates names and values: `count` strings, or up to the first null when
  // `count` is 0. A name without its value is dropped.
  CIX5NewParamCell(const char* text, const char* const* attributes, int count, int flags);
  // Name/value pairs as libxml2 hands them over, ending at a null name; a repeated name keeps
  // its last value.
  static std::unique_ptr<CIX5NewParamCell> FromPairs(const char* const* pairs, int flags);

  int GetFlags() const { return flags_; }
  const std::string& GetText() const { return text_; }
  const CIX5Attributes& GetAttributes() const { return attributes_; }
  // The value of an attribute; null when the element did not carry it.
  const std::string* GetAttribute(std::string_view name) const { return attributes_.Find(name); }

  // Replaces the first pair of that name or appends one; the value of "F" has "," made ";".
  bool SetAttribute(std::string_view name, std::string_view value);
  void AppendText(std::string_view text);
  bool HasDefaults() const;
  // The other cell's non-empty text and its attributes, as far as this cell keeps them.
  void Overlay(const CIX5NewParamCell& other);
  // Empty again, with new flags; keeps the storage it had for the next element.
  void Reset(int flags);

 private:
  int flags_;
  std::string text_;
  CIX5Attributes attributes_;
};

// What runs when an element starts and ends.
class CIX5TagDelegateVoid {
 public:
  virtual ~CIX5TagDelegateVoid() = default;
  virtual void Start(std::string_view name) = 0;
  virtual void End(std::string_view name) = 0;
};

// Handlers that are member operations of the concrete table T; a null handler does nothing.
template <class T>
class CIX5TagDelegate : public CIX5TagDelegateVoid {
 public:
  using Handler = void (T::*)(std::string_view name);
  CIX5TagDelegate(T* table, Handler start, Handler end) : table_(table), start_(start), end_(end) {}
  void Start(std::string_view name) override {
    if (start_) (table_->*start_)(name);
  }
  void End(std::string_view name) override {
    if (end_) (table_->*end_)(name);
  }

 private:
  T* table_;
  Handler start_;
  Handler end_;
};

class CIX5TagItem : public CIX5HashItem {
 public:
  CIX5TagItem(std::string_view name, std::unique_ptr<CIX5TagDelegateVoid> delegate)
      : CIX5HashItem(name), delegate_(std::move(delegate)) {}

  // With a null parent (the root element) only an item without allowed parents passes.
  bool IsAllowedUnder(const CIX5TagItem* parent) const;
  void AddAllowedParent(CIX5TagItem* parent);
  const std::vector<CIX5TagItem*>& GetAllowedParents() const { return parents_; }

  CIX5TagDelegateVoid* GetDelegate() const { return delegate_.get(); }
  const CIX5NewParamCell* GetDefaultCell() const { return default_.get(); }
  void SetDefaultCell(const CIX5NewParamCell& cell);
  CIX5NewParamCell* GetCurrentCell() const { return current_.get(); }
  // The element's defaults overlaid with what this occurrence carries.
  void SetCurrentCell(const CIX5NewParamCell& cell);
  // The cell of a new occurrence, holding the element's defaults, for the reader to fill: the
  // previous occurrence's cell is reused, so that reading an element allocates nothing more.
  CIX5NewParamCell& StartCurrentCell(int flags);
  void ClearCurrentCell() { current_.reset(); }

 private:
  std::vector<CIX5TagItem*> parents_;  // items of the same table, not owned
  std::unique_ptr<CIX5TagDelegateVoid> delegate_;
  std::unique_ptr<CIX5NewParamCell> default_;
  std::unique_ptr<CIX5NewParamCell> current_;
};

class CIX5TagTable : public CIX5HashTable {
 public:
  static constexpr uint16_t kBuckets = 512;

  explicit CIX5TagTable(CIX5NewXmlArch* archive = nullptr, void* owner = nullptr)
      : CIX5HashTable(kBuckets), archive_(archive), owner_(owner) {}

  // Registers every element of the format; the logical and of the registrations.
  virtual bool RegisterTags() = 0;
  virtual bool IsValid() const = 0;

  void SetArchive(CIX5NewXmlArch* archive) { archive_ = archive; }
  CIX5NewXmlArch* GetArchive() const { return archive_; }
  void SetOwner(void* owner) { owner_ = owner; }
  void* GetOwner() const { return owner_; }

  bool AddTag(std::string_view name, std::string_view parent,
              std::unique_ptr<CIX5TagDelegateVoid> delegate, int flags,
              const char* defaultText = nullptr, const char* const* defaultAttributes = nullptr,
              int count = 0);
  bool AddTagV(std::string_view name, std::string_view parent,
               std::unique_ptr<CIX5TagDelegateVoid> delegate, int flags, const char* defaultText,
               std::initializer_list<const char*> defaultAttributes);
  // A second registration of a name only adds the parent; a parent name that is not
  // registered ("NULL" by convention) leaves the element allowed only as the root.
  bool RegisterTag(std::string_view name, std::string_view parent,
                   std::unique_ptr<CIX5TagDelegateVoid> delegate, const CIX5NewParamCell* cell);

  CIX5HashItem* Find(std::string_view name) override;
  bool Remove(std::string_view name) override;
  void DeleteAll() override;
  CIX5TagItem* GetLastFound() const { return lastFound_; }
  // Find, answered without it for a name whose text lies where it lay at a recent look-up and
  // reads the same: the parser hands each element name over from its own dictionary, and
  // handlers ask by literals, so that most look-ups of a reading are of a few such places.
  CIX5TagItem* Lookup(std::string_view name);
  CIX5TagItem* LookupItem(std::string_view name) { return Lookup(name); }
  CIX5TagItem* FindWide(std::u16string_view name);
  CIX5TagItem* LookupWide(std::u16string_view name) { return FindWide(name); }
  // The current cell of the element: null when it is not registered or has not been opened.
  CIX5NewParamCell* GetCell(std::string_view name);
  CIX5NewParamCell* GetCellWide(std::u16string_view name);

 private:
  struct SRecent {
    const char* at = nullptr;  // only compared, never read: the text may be gone
    std::string name;
    CIX5TagItem* item = nullptr;
  };
  static constexpr size_t kRecent = 32;
  std::array<SRecent, kRecent> recent_;
  uint32_t recentGeneration_ = 0;
  CIX5TagItem* lastFound_ = nullptr;
  CIX5NewXmlArch* archive_;
  void* owner_;
};
