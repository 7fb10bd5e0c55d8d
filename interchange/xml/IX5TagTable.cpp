#include "interchange/xml/IX5TagTable.h"

#include <algorithm>

#include "framework/core/SXString.h"

const std::string* CIX5Attributes::Find(std::string_view name) const {
  for (const auto& [n, v] : Items())
    if (n == name) return &v;
  return nullptr;
}

CIX5NewParamCell::CIX5NewParamCell(const char* text, const char* const* attributes, int count,
                                   int flags)
    : flags_(flags) {
  if ((flags & kKeepText) && text) text_ = text;
  if (!(flags & kKeepAttributes) || !attributes) return;
  std::vector<const char*> strings;
  for (int i = 0; count > 0 ? i < count : attributes[i] != nullptr; ++i)
    strings.push_back(attributes[i]);
  for (size_t i = 0; i + 1 < strings.size(); i += 2)
    if (strings[i] && strings[i + 1]) SetAttribute(strings[i], strings[i + 1]);
}

std::unique_ptr<CIX5NewParamCell> CIX5NewParamCell::FromPairs(const char* const* pairs, int flags) {
  auto cell = std::make_unique<CIX5NewParamCell>(flags);
  if (pairs)
    for (size_t i = 0; pairs[i] != nullptr; i += 2)
      cell->SetAttribute(pairs[i], pairs[i + 1] ? pairs[i + 1] : "");
  return cell;
}

bool CIX5NewParamCell::SetAttribute(std::string_view name, std::string_view value) {
  if (!(flags_ & kKeepAttributes)) return false;
  std::vector<CIX5Attributes::Pair>& items = attributes_.items_;
  size_t& count = attributes_.count_;
  CIX5Attributes::Pair* pair = nullptr;
  for (size_t i = 0; i < count && !pair; ++i)
    if (items[i].first == name) pair = &items[i];
  if (!pair) {
    if (count == items.size()) items.emplace_back();
    pair = &items[count++];
    // Most elements carry the same attributes in the same order each time.
    if (pair->first != name) pair->first.assign(name);
  }
  pair->second.assign(value);
  if (name == "F") std::replace(pair->second.begin(), pair->second.end(), ',', ';');
  return true;
}

void CIX5NewParamCell::AppendText(std::string_view text) {
  if (flags_ & kKeepText) text_.append(text);
}

bool CIX5NewParamCell::HasDefaults() const {
  return attributes_.count_ > 0 || !text_.empty();
}

void CIX5NewParamCell::Overlay(const CIX5NewParamCell& other) {
  if ((flags_ & kKeepText) && !other.text_.empty()) text_ = other.text_;
  if (flags_ & kKeepAttributes)
    for (const auto& [n, v] : other.attributes_.Items()) SetAttribute(n, v);
}

void CIX5NewParamCell::Reset(int flags) {
  flags_ = flags;
  text_.clear();
  attributes_.count_ = 0;
}

bool CIX5TagItem::IsAllowedUnder(const CIX5TagItem* parent) const {
  if (!parent) return parents_.empty();
  return std::find(parents_.begin(), parents_.end(), parent) != parents_.end();
}

void CIX5TagItem::AddAllowedParent(CIX5TagItem* parent) {
  if (parent && std::find(parents_.begin(), parents_.end(), parent) == parents_.end())
    parents_.push_back(parent);
}

void CIX5TagItem::SetDefaultCell(const CIX5NewParamCell& cell) {
  default_ = std::make_unique<CIX5NewParamCell>(cell);
}

void CIX5TagItem::SetCurrentCell(const CIX5NewParamCell& cell) {
  if (default_) {
    current_ = std::make_unique<CIX5NewParamCell>(*default_);
    current_->Overlay(cell);
  } else {
    current_ = std::make_unique<CIX5NewParamCell>(cell);
  }
}

CIX5NewParamCell& CIX5TagItem::StartCurrentCell(int flags) {
  if (!current_) current_ = std::make_unique<CIX5NewParamCell>(flags);
  current_->Reset(flags);
  if (default_) current_->Overlay(*default_);
  return *current_;
}

bool CIX5TagTable::AddTag(std::string_view name, std::string_view parent,
                          std::unique_ptr<CIX5TagDelegateVoid> delegate, int flags,
                          const char* defaultText, const char* const* defaultAttributes,
                          int count) {
  const CIX5NewParamCell cell(defaultText, defaultAttributes, count, flags);
  return RegisterTag(name, parent, std::move(delegate), &cell);
}

bool CIX5TagTable::AddTagV(std::string_view name, std::string_view parent,
                           std::unique_ptr<CIX5TagDelegateVoid> delegate, int flags,
                           const char* defaultText,
                           std::initializer_list<const char*> defaultAttributes) {
  std::vector<const char*> list(defaultAttributes);
  list.push_back(nullptr);
  return AddTag(name, parent, std::move(delegate), flags, defaultText, list.data(), 0);
}

bool CIX5TagTable::RegisterTag(std::string_view name, std::string_view parent,
                               std::unique_ptr<CIX5TagDelegateVoid> delegate,
                               const CIX5NewParamCell* cell) {
  if (CIX5TagItem* existing = Lookup(name)) {
    existing->AddAllowedParent(Lookup(parent));
    return true;
  }
  auto item = std::make_unique<CIX5TagItem>(name, std::move(delegate));
  if (cell && cell->HasDefaults()) item->SetDefaultCell(*cell);
  item->AddAllowedParent(Lookup(parent));
  return Insert(std::move(item));
}

CIX5TagItem* CIX5TagTable::Lookup(std::string_view name) {
  if (recentGeneration_ != GetGeneration()) {
    for (SRecent& r : recent_) r.at = nullptr;
    recentGeneration_ = GetGeneration();
  }
  SRecent& recent = recent_[(reinterpret_cast<uintptr_t>(name.data()) >> 3) % kRecent];
  if (recent.at && recent.at == name.data() && recent.name == name) {
    if (recent.item) lastFound_ = recent.item;
    return recent.item;
  }
  CIX5TagItem* item = static_cast<CIX5TagItem*>(Find(name));
  recent.at = name.data();
  recent.name.assign(name);
  recent.item = item;
  return item;
}

CIX5HashItem* CIX5TagTable::Find(std::string_view name) {
  if (lastFound_ && lastFound_->GetName() == name) return lastFound_;
  CIX5HashItem* found = CIX5HashTable::Find(name);
  if (found) lastFound_ = static_cast<CIX5TagItem*>(found);
  return found;
}

bool CIX5TagTable::Remove(std::string_view name) {
  lastFound_ = nullptr;
  return CIX5HashTable::Remove(name);
}

void CIX5TagTable::DeleteAll() {
  lastFound_ = nullptr;
  CIX5HashTable::DeleteAll();
}

CIX5TagItem* CIX5TagTable::FindWide(std::u16string_view name) {
  return Lookup(SXToUtf8(name));
}

CIX5NewParamCell* CIX5TagTable::GetCell(std::string_view name) {
  CIX5TagItem* item = Lookup(name);
  return item ? item->GetCurrentCell() : nullptr;
}

CIX5NewParamCell* CIX5TagTable::GetCellWide(std::u16string_view name) {
  CIX5TagItem* item = FindWide(name);
  return item ? item->GetCurrentCell() : nullptr;
}
