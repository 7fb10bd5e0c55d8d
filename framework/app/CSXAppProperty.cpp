/*
 * Gives typed access to a tree of registry keys through handles. Opening or creating a key
 * allocates a handle that open_ records, and each read, write or enumeration looks its handle up
 * there before using it. Writes change the tree in memory and mark the registry dirty; closing a
 * key, calling Flush or destroying the store asks the registry to write. The root key's path ends
 * with a text from a mutex-guarded map, so that text has to be set before the root is opened.
 */
#include "framework/app/CSXAppProperty.h"

#include <cstring>
#include <map>
#include <mutex>

#include "framework/platform/CSXRegistry.h"
#include "framework/platform/SXCNumbers.h"

namespace {

// Only the address of this object matters: its key is null, and OpenKey puts the registry's root
// in its place.
SXAppKey gCurrentUser{nullptr};

// A name this long stops an enumeration, as the registry's name buffer would.
constexpr size_t kMaxEnumName = 256;

std::mutex& InfoMutex() {
  static std::mutex m;
  return m;
}
// Callers hold InfoMutex for as long as they use the map or an iterator into it.
std::map<int, SXString>& Info() {
  static std::map<int, SXString> info;
  return info;
}

// Empty parts are dropped, so doubled, leading and trailing separators do no harm: a path of "a",
// two separators, "b" and a final separator gives "a" and "b".
std::vector<SXString> SplitPath(SXStringView path) {
  std::vector<SXString> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t sep = path.find(u'\\', start);
    if (sep == SXStringView::npos) sep = path.size();
    if (sep > start) parts.emplace_back(path.substr(start, sep - start));
    start = sep + 1;
  }
  return parts;
}

// The sub-key of that name, made (and the registry marked for writing) when there is none.
SXRegKey* SubKeyOrNew(CSXRegistry& registry, SXRegKey& key, const SXString& name) {
  if (SXRegKey* sub = key.FindSubKey(name)) return sub;
  SXRegKey* made = key.CreateSubKey(name);
  registry.MarkDirty();
  return made;
}

}  // namespace

const SXHKEY SX_HKEY_CURRENT_USER = &gCurrentUser;

void SetAppInfo(int id, const SXString& text) {
  std::lock_guard guard(InfoMutex());
  Info()[id] = text;
}

SXString GetAppInfo(int id) {
  std::lock_guard guard(InfoMutex());
  // A lookup with find adds no entry for a missing id, and the text is copied out while the lock
  // is still held.
  const auto it = Info().find(id);
  return it == Info().end() ? SXString() : it->second;
}

SXString CSXAppProperty::RootKeyPath(int id) {
  // With no text set for the id, the path ends in a separator, which SplitPath ignores, so the
  // root becomes the key above.
  return u"Software\\Tolvarik\\" + GetAppInfo(id);
}

CSXAppProperty::CSXAppProperty(int id, CSXRegistry* registry)
    : id_(id), registry_(registry != nullptr ? registry : &SXGetRegistry()) {}

CSXAppProperty::~CSXAppProperty() {
  // This frees the handles only; the SXRegKey objects they point to stay in the registry, which
  // must outlive this store.
  for (SXHKEY key : open_) delete key;
  open_.clear();
  Flush();
}

bool CSXAppProperty::Flush() {
  return registry_->Flush();
}

SXRegKey* CSXAppProperty::Known(SXHKEY key) const {
  // The pointer is looked up by value before it is dereferenced, so a handle that was closed or
  // came from another store gives null instead of a read of freed memory.
  return open_.count(key) != 0 ? key->key : nullptr;
}

SXHKEY CSXAppProperty::Hand(SXRegKey* key) {
  if (key == nullptr) return nullptr;
  // Each call makes a new handle, so a key opened twice has to be closed twice.
  SXHKEY handle = new SXAppKey{key};
  open_.insert(handle);
  return handle;
}

SXHKEY CSXAppProperty::OpenRootKey() {
  SXRegKey* key = &registry_->Root();
  const SXString path = RootKeyPath(id_);
  // Missing keys on the way are created, so opening the root can itself mark the registry dirty.
  for (const SXString& part : SplitPath(path)) key = SubKeyOrNew(*registry_, *key, part);
  return Hand(key);
}

SXHKEY CSXAppProperty::OpenKey(SXHKEY parent, SXStringView name) {
  SXRegKey* key = parent == SX_HKEY_CURRENT_USER ? &registry_->Root() : Known(parent);
  if (key == nullptr) return nullptr;
  // Nothing is created here: the first missing part ends the search. An empty name has no parts
  // and gives another handle to the parent itself.
  for (const SXString& part : SplitPath(name)) {
    key = key->FindSubKey(part);
    if (key == nullptr) return nullptr;
  }
  return Hand(key);
}

SXHKEY CSXAppProperty::CreateKey(SXHKEY parent, SXStringView name) {
  SXRegKey* key = Known(parent);
  if (key == nullptr) return nullptr;
  const std::vector<SXString> parts = SplitPath(name);
  if (parts.empty()) return nullptr;
  for (const SXString& part : parts) {
    // EnumSubKeys fails on a name of 256 units or more, so none is created here.
    if (part.size() >= kMaxEnumName) return nullptr;
    key = SubKeyOrNew(*registry_, *key, part);
  }
  return Hand(key);
}

void CSXAppProperty::CloseKey(SXHKEY key) {
  // Erasing first makes a second close, or a close of an unknown handle, return before the delete.
  if (open_.erase(key) == 0) return;
  delete key;
  Flush();
}

uint32_t CSXAppProperty::ReadBinaryValue(SXHKEY key, SXStringView name, void* buffer,
                                         uint32_t capacity) {
  SXRegKey* k = Known(key);
  const SXRegValue* v = k != nullptr ? k->FindValue(name) : nullptr;
  // The block is read whole or not at all: 12 bytes with a capacity of 8 give 0 and leave the
  // buffer untouched.
  if (v == nullptr || v->type != kSXRegBinary || v->data.size() > capacity) return 0;
  if (buffer == nullptr && !v->data.empty()) return 0;
  if (!v->data.empty()) std::memcpy(buffer, v->data.data(), v->data.size());
  return static_cast<uint32_t>(v->data.size());
}

bool CSXAppProperty::ReadStringValue(SXHKEY key, SXStringView name, SXString& value) {
  SXRegKey* k = Known(key);
  const SXRegValue* v = k != nullptr ? k->FindValue(name) : nullptr;
  if (v == nullptr || v->type != kSXRegSz) return false;
  // Up to the first zero unit, or to the end of the data when it has none.
  SXString text;
  // Units are stored low byte first: 41 00 42 00 00 00 reads as "AB". An odd last byte is ignored.
  for (size_t i = 0; i + 1 < v->data.size(); i += 2) {
    const char16_t u = static_cast<char16_t>(v->data[i] | v->data[i + 1] << 8);
    if (u == 0) break;
    text += u;
  }
  // Assigned only here, so a failed read leaves the caller's value as it was.
  value = std::move(text);
  return true;
}

bool CSXAppProperty::ReadDoubleValue(SXHKEY key, SXStringView name, double& value) {
  SXString text;
  if (!ReadStringValue(key, name, text)) return false;
  // Doubles are kept as text, so a value stored as a dword or as binary fails before this point.
  return SXParseDoubleC(SXToUtf8(text), value);
}

bool CSXAppProperty::ReadDWordValue(SXHKEY key, SXStringView name, int& value) {
  SXRegKey* k = Known(key);
  const SXRegValue* v = k != nullptr ? k->FindValue(name) : nullptr;
  if (v == nullptr || v->type != kSXRegDWord || v->data.size() != 4) return false;
  // Low byte first: 10 27 00 00 gives 0x2710, which is 10000. Widening each byte to unsigned
  // before the shift keeps the top bit out of signed overflow.
  const uint32_t n = uint32_t(v->data[0]) | uint32_t(v->data[1]) << 8 | uint32_t(v->data[2]) << 16 |
                     uint32_t(v->data[3]) << 24;
  value = static_cast<int>(n);
  return true;
}

bool CSXAppProperty::WriteBinaryValue(SXHKEY key, SXStringView name, const void* data,
                                      uint32_t size) {
  SXRegKey* k = Known(key);
  // Null data is accepted only with size 0, which stores an empty block.
  if (k == nullptr || (data == nullptr && size != 0)) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  k->SetValue(name, kSXRegBinary, std::vector<uint8_t>(bytes, bytes + size));
  registry_->MarkDirty();
  return true;
}

bool CSXAppProperty::WriteDoubleValue(SXHKEY key, SXStringView name, double value) {
  return WriteStringValue(key, name, SXFromUtf8(SXFormatDoubleC(value)));
}

bool CSXAppProperty::WriteStringValue(SXHKEY key, SXStringView name, SXStringView value) {
  SXRegKey* k = Known(key);
  if (k == nullptr) return false;
  std::vector<uint8_t> data;
  // Two bytes a unit plus a closing zero unit: "AB" takes 6 bytes.
  data.reserve(2 * (value.size() + 1));
  for (const char16_t u : value) {
    data.push_back(static_cast<uint8_t>(u & 0xFF));
    data.push_back(static_cast<uint8_t>(u >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  k->SetValue(name, kSXRegSz, std::move(data));
  registry_->MarkDirty();
  return true;
}

bool CSXAppProperty::WriteDWordValue(SXHKEY key, SXStringView name, int value) {
  SXRegKey* k = Known(key);
  if (k == nullptr) return false;
  const auto n = static_cast<uint32_t>(value);
  k->SetValue(name, kSXRegDWord, {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
  registry_->MarkDirty();
  return true;
}

bool CSXAppProperty::EnumValues(SXHKEY key, std::vector<SXString>& names) {
  SXRegKey* k = Known(key);
  if (k == nullptr) return false;
  names.clear();
  for (const SXRegValue& v : k->Values()) {
    // The names gathered before the long one stay in the list although the answer is false.
    if (v.name.size() >= kMaxEnumName) return false;
    names.push_back(v.name);
  }
  return true;
}

bool CSXAppProperty::EnumSubKeys(SXHKEY key, std::vector<SXString>& names) {
  SXRegKey* k = Known(key);
  if (k == nullptr) return false;
  names.clear();
  for (const auto& sub : k->SubKeys()) {
    if (sub->Name().size() >= kMaxEnumName) return false;
    names.push_back(sub->Name());
  }
  return true;
}

std::shared_ptr<CSXAppProperty> CreateAppProperty(int id) {
  SXGetRegistry();  // built first, so it is still there when the stores below go at exit
  static std::map<int, std::shared_ptr<CSXAppProperty>> stores;
  // The map keeps its own reference, so a store is not destroyed, nor its handles closed, when
  // callers drop theirs.
  auto& store = stores[id];
  if (!store) store = std::make_shared<CSXAppProperty>(id);
  return store;
}
