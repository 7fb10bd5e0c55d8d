/*
 * Converts bookmarks between CBookmark values and registry keys, with one subkey per bookmark
 * below a fixed four-level path. Load walks that path without creating anything and passes over
 * entries it can't read in full, while Save creates the path, empties the folder and writes the
 * list afresh. Strings are UTF-16 bytes in the store and UTF-8 in memory.
 */
#include "interchange/ftp/CFTPBookmarks.h"

#include <optional>

#include "framework/core/SXString.h"
#include "framework/platform/CSXRegistry.h"

namespace {
constexpr std::u16string_view kPath[] = {u"Software", u"Tolvarik", u"Quorvane", u"FTP"};

const SXRegKey* FindFolder(const SXRegKey& root) {
  const SXRegKey* key = &root;
  for (const std::u16string_view part : kPath) {
    key = key->FindSubKey(part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

std::optional<std::string> ReadString(const SXRegKey& key, std::u16string_view name) {
  const SXRegValue* value = key.FindValue(name);
  // An odd byte count can't be whole UTF-16 units, so the value counts as missing and Load drops
  // the bookmark.
  if (value == nullptr || value->type != kSXRegSz || value->data.size() % 2 != 0) {
    return std::nullopt;
  }
  SXString text;
  for (size_t i = 0; i + 1 < value->data.size(); i += 2) {
    // The low byte comes first: 0x41 0x00 gives 0x0041, the letter A.
    text += static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8));
  }
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return SXToUtf8(text);
}

void WriteString(SXRegKey& key, std::u16string_view name, const std::string& utf8) {
  std::vector<uint8_t> bytes;
  for (const char16_t unit : SXFromUtf8(utf8)) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  key.SetValue(name, kSXRegSz, std::move(bytes));
}
}  // namespace

bool CFTPBookmarks::IsValidName(std::string_view name) {
  // size() counts UTF-8 bytes, so a name with accented letters reaches the limit with fewer
  // characters.
  if (name.empty() || name.size() > 255) return false;
  for (const char c : name) {
    if (c == '\\' || c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::vector<CBookmark> CFTPBookmarks::Load(const SXRegKey& root) {
  std::vector<CBookmark> out;
  const SXRegKey* folder = FindFolder(root);
  if (folder == nullptr) return out;
  for (const auto& sub : folder->SubKeys()) {
    CBookmark b;
    b.name = SXToUtf8(sub->Name());
    if (!IsValidName(b.name)) continue;
    const auto host = ReadString(*sub, u"HostName");
    const auto login = ReadString(*sub, u"UserName");
    const auto path = ReadString(*sub, u"PathName");
    if (!host || !login || !path) continue;
    b.host = *host;
    b.login = *login;
    b.path = *path;
    const SXRegValue* plain = sub->FindValue(u"PlainFtp");
    // A missing or malformed flag reads as false and doesn't drop the bookmark, unlike the three
    // strings.
    b.plainFtp = plain != nullptr && plain->type == kSXRegDWord && plain->data.size() == 4 &&
                 plain->data[0] != 0;
    out.push_back(std::move(b));
  }
  return out;
}

void CFTPBookmarks::Save(SXRegKey& root, const std::vector<CBookmark>& bookmarks) {
  SXRegKey* folder = &root;
  for (const std::u16string_view part : kPath) folder = folder->CreateSubKey(part);
  std::vector<SXString> old;
  // The names are copied first because deleting a key changes the collection being walked.
  for (const auto& sub : folder->SubKeys()) old.push_back(sub->Name());
  for (const SXString& name : old) folder->DeleteSubKey(name);
  for (const CBookmark& b : bookmarks) {
    if (!IsValidName(b.name)) continue;
    SXRegKey* key = folder->CreateSubKey(SXFromUtf8(b.name));
    WriteString(*key, u"HostName", b.host);
    WriteString(*key, u"UserName", b.login);
    WriteString(*key, u"PathName", b.path);
    key->SetValue(u"PlainFtp", kSXRegDWord, {static_cast<uint8_t>(b.plainFtp ? 1 : 0), 0, 0, 0});
  }
}
