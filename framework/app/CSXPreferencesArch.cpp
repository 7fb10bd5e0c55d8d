/*
 * Maps an archive onto a tree of settings keys in a shared store. A stack of open keys starts with
 * the root, and named reads and writes go to the key on top, so groups nest and close in reverse
 * order. The direction given to the constructor decides which half works: writes fail while
 * loading, reads fail while storing, and the Exchange calls pick the half that fits.
 */
#include "framework/app/CSXPreferencesArch.h"

#include <algorithm>

SX_IMPLEMENT_RTTI(CSXPreferencesArch, CSXArch)

CSXPreferencesArch::CSXPreferencesArch(bool loading)
    : CSXArch(loading), store_(CreateAppProperty(1)) {
  if (SXHKEY root = store_->OpenRootKey()) groups_.push_back({root, 0});
}

CSXPreferencesArch::~CSXPreferencesArch() {
  // Subgroups left open close before their parents, the root last, and the flush follows once no
  // key is held.
  while (!groups_.empty()) {
    store_->CloseKey(groups_.back().key);
    groups_.pop_back();
  }
  if (IsStoring()) store_->Flush();
}

bool CSXPreferencesArch::OpenGroup(SXStringView name) {
  if (groups_.empty()) return false;
  SXHKEY key = IsStoring() ? store_->CreateKey(Current(), name) : store_->OpenKey(Current(), name);
  // Nothing is pushed on failure, so a caller must not answer a failed open with CloseGroup: that
  // would close the enclosing group.
  if (key == nullptr) return false;
  groups_.push_back({key, 0});
  return true;
}

bool CSXPreferencesArch::CloseGroup() {
  // The root stays for the destructor to close.
  if (groups_.size() <= 1) return false;
  store_->CloseKey(groups_.back().key);
  groups_.pop_back();
  return true;
}

bool CSXPreferencesArch::WriteBinary(SXStringView name, const void* data, uint32_t size) {
  return IsStoring() && !groups_.empty() && store_->WriteBinaryValue(Current(), name, data, size);
}

bool CSXPreferencesArch::WriteDouble(SXStringView name, double value) {
  return IsStoring() && !groups_.empty() && store_->WriteDoubleValue(Current(), name, value);
}

bool CSXPreferencesArch::WriteInt(SXStringView name, int value) {
  return IsStoring() && !groups_.empty() && store_->WriteDWordValue(Current(), name, value);
}

bool CSXPreferencesArch::WriteString(SXStringView name, SXStringView value) {
  return IsStoring() && !groups_.empty() && store_->WriteStringValue(Current(), name, value);
}

uint32_t CSXPreferencesArch::ReadBinary(SXStringView name, void* buffer, uint32_t capacity) {
  if (!IsLoading() || groups_.empty()) return 0;
  return store_->ReadBinaryValue(Current(), name, buffer, capacity);
}

bool CSXPreferencesArch::ReadDouble(SXStringView name, double& value) {
  return IsLoading() && !groups_.empty() && store_->ReadDoubleValue(Current(), name, value);
}

bool CSXPreferencesArch::ReadInt(SXStringView name, int& value) {
  return IsLoading() && !groups_.empty() && store_->ReadDWordValue(Current(), name, value);
}

bool CSXPreferencesArch::ReadString(SXStringView name, SXString& value) {
  return IsLoading() && !groups_.empty() && store_->ReadStringValue(Current(), name, value);
}

bool CSXPreferencesArch::ExchangeBinary(SXStringView name, void* buffer, uint32_t size) {
  if (IsStoring()) return WriteBinary(name, buffer, size);
  // Read into a copy, so that a block of the wrong size leaves the caller's buffer as it was.
  std::vector<uint8_t> read(size);
  // For size 8, a stored block of 4 bytes answers 4 and one of 12 exceeds the capacity and answers
  // 0; both are refused.
  if (ReadBinary(name, read.data(), size) != size) return false;
  if (size != 0) std::copy(read.begin(), read.end(), static_cast<uint8_t*>(buffer));
  return true;
}

bool CSXPreferencesArch::ExchangeDouble(SXStringView name, double& value) {
  return IsStoring() ? WriteDouble(name, value) : ReadDouble(name, value);
}

bool CSXPreferencesArch::ExchangeInt(SXStringView name, int& value) {
  return IsStoring() ? WriteInt(name, value) : ReadInt(name, value);
}

bool CSXPreferencesArch::ExchangeString(SXStringView name, SXString& value) {
  return IsStoring() ? WriteString(name, value) : ReadString(name, value);
}

bool CSXPreferencesArch::WriteStringPair(const SXStringPair& pair) {
  return WriteString(pair.name, pair.value);
}

bool CSXPreferencesArch::ReadNextStringPair(SXStringPair& pair) {
  if (!IsLoading() || groups_.empty()) return false;
  // The position lives in the stack entry, so enumeration of a group resumes after a subgroup is
  // opened and closed, while reopening a group starts again at 0.
  Group& group = groups_.back();
  std::vector<SXString> names;
  // The names are listed anew on each call and indexed by position: with three values, positions 0
  // to 2 give pairs and the fourth call stops at 3.
  if (!store_->EnumValues(group.key, names) || group.position >= names.size()) return false;
  const SXString& name = names[group.position];
  SXString value;
  // A value that is not a string still counts as a pair, so it does not end the caller's loop
  // early.
  if (!store_->ReadStringValue(group.key, name, value)) value.clear();
  ++group.position;
  pair.name = name;
  pair.value = std::move(value);
  return true;
}
