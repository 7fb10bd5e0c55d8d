/*
 * Maps RTF charsets to code pages and converts between bytes and characters. Decode and EncodeChar
 * share the 256-entry tables that Table builds on first use and keeps for the life of the program.
 * Double-byte pages have no table here: Decode converts their text as a whole, and EncodeChar
 * handles only their ASCII part.
 */
#include "view/text/CSXRtfCodePages.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct CharsetEntry {
  int charset;
  int codePage;
};

// Windows charsets and the code pages Rich Edit decodes them with.
constexpr CharsetEntry kCharsets[] = {
    {0, 1252},   {2, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361},
    {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},
    {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 437},
};

// Most names are just the number with a prefix, such as CP1251; the cases above the default need a
// name of their own.
std::string IconvName(int codePage) {
  switch (codePage) {
    case 10000:
      return "MACINTOSH";
    case 437:
      return "IBM437";
    case 874:
      return "CP874";
    default:
      return "CP" + std::to_string(codePage);
  }
}

}  // namespace

int CSXRtfCodePages::CodePageOfCharset(int charset) {
  // 1 (the default charset) names no code page: the document's decides.
  for (const auto& e : kCharsets) {
    if (e.charset == charset) return e.codePage;
  }
  return 0;
}

int CSXRtfCodePages::CharsetOfCodePage(int codePage) {
  for (const auto& e : kCharsets) {
    // Charsets 0 and 2 both map to 1252. Skipping 2 makes 1252 give 0 whatever the order of the
    // table.
    if (e.codePage == codePage && e.charset != 2) return e.charset;
  }
  return 0;
}

// Any page not listed counts as single-byte, including unknown ones, which then fail in Table.
bool CSXRtfCodePages::IsSingleByte(int codePage) {
  switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
      return false;
    default:
      return true;
  }
}

// The lock covers search and building, so each page is built once. Entries are never removed, so a
// returned pointer stays valid.
const std::array<char16_t, 256>* CSXRtfCodePages::Table(int codePage) {
  static std::mutex lock;
  static std::map<int, std::unique_ptr<std::array<char16_t, 256>>> tables;
  std::lock_guard<std::mutex> guard(lock);
  auto it = tables.find(codePage);
  if (it != tables.end()) return it->second.get();
  // Code pages named by outside RTF are few in practice; the fallback page always gets a table.
  if (tables.size() > 64 && codePage != 1252) return nullptr;
  auto table = std::make_unique<std::array<char16_t, 256>>();
  const std::string name = IconvName(codePage);
  bool known = true;
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80) {
      (*table)[b] = static_cast<char16_t>(b);
      continue;
    }
    const char byte = static_cast<char>(b);
    auto decoded = SXFromCodePage(std::string_view(&byte, 1), name.c_str());
    // No result at all means the page cannot be converted, whereas a result that is not exactly
    // one unit only marks that byte as U+FFFD.
    if (!decoded) {
      known = false;
      break;
    }
    (*table)[b] = decoded->size() == 1 ? (*decoded)[0] : u'\uFFFD';
  }
  if (!known) {
    // Remembering the failure as a null entry spares later calls the attempt.
    tables.emplace(codePage, nullptr);
    return nullptr;
  }
  return tables.emplace(codePage, std::move(table)).first->second.get();
}

// Byte 0xE9 becomes U+00E9 under 1252 and U+0439 under 1251. A double-byte text that fails to
// convert is decoded as 1252 instead.
SXString CSXRtfCodePages::Decode(std::string_view bytes, int codePage) {
  if (!IsSingleByte(codePage)) {
    if (auto wide = SXFromCodePage(bytes, IconvName(codePage).c_str())) return *wide;
    codePage = 1252;
  }
  const auto* table = Table(codePage);
  if (!table) table = Table(1252);
  SXString out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // If even the 1252 table is missing, each byte becomes the character of the same number.
    out += table ? (*table)[b] : static_cast<char16_t>(b);
  }
  return out;
}

std::optional<char> CSXRtfCodePages::EncodeChar(char16_t c, int codePage) {
  if (c < 0x80) return static_cast<char>(c);
  if (!IsSingleByte(codePage)) return std::nullopt;
  const auto* table = Table(codePage);
  if (!table) return std::nullopt;
  for (int b = 0x80; b < 256; ++b) {
    // U+FFFD marks undecodable bytes in the table, so it must not be matched as a real character.
    // The euro sign U+20AC, for example, gives 0x80 in 1252.
    if ((*table)[b] == c && c != u'\uFFFD') return static_cast<char>(b);
  }
  return std::nullopt;
}
