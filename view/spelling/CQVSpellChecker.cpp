/*
 * Opens a Hunspell dictionary and two iconv converters, one for each direction between UTF-16 and
 * the dictionary's encoding. A word is converted, handed to Hunspell, and any suggestions are
 * converted back. If a step of opening the converters fails, no dictionary is kept, and checks
 * then return false and suggestions add nothing.
 */
#include "view/spelling/CQVSpellChecker.h"

#include <hunspell/hunspell.hxx>
#include <iconv.h>

#include "view/spelling/CSpellLanguage.h"

namespace {

// "UTF-16LE" rather than "UNICODELITTLE": glibc refuses surrogate pairs under the latter.
constexpr const char* kWide = "UTF-16LE";
// iconv_open reports failure with this same value, so a failed handle and one never opened look
// alike to the destructor.
void* const kClosed = reinterpret_cast<void*>(-1);

// Succeeds only if the whole input converts and fits; `written` is left alone on failure.
bool Convert(void* handle, const char* in, size_t inBytes, char* out, size_t outCapacity,
             size_t& written) {
  iconv(static_cast<iconv_t>(handle), nullptr, nullptr, nullptr, nullptr);  // reset the state
  char* src = const_cast<char*>(in);
  char* dst = out;
  size_t left = outCapacity;
  if (iconv(static_cast<iconv_t>(handle), &src, &inBytes, &dst, &left) == static_cast<size_t>(-1))
    return false;
  // A call without input writes out whatever closing sequence a stateful encoding needs.
  if (iconv(static_cast<iconv_t>(handle), nullptr, nullptr, &dst, &left) == static_cast<size_t>(-1))
    return false;
  written = outCapacity - left;
  return true;
}

}  // namespace

CQVSpellChecker::CQVSpellChecker(const std::string& folder, const CSpellLanguage* language)
    : toDictionary_(kClosed), fromDictionary_(kClosed) {
  if (!language) return;
  language_ = *language;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  base += SXToUtf8(language->GetDictionaryName());
  const std::string aff = base + ".aff";
  const std::string dic = base + ".dic";
  dictionary_ = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  const std::string encoding = dictionary_->get_dict_encoding();
  iconv_t to = iconv_open(encoding.c_str(), kWide);
  iconv_t from = iconv_open(kWide, encoding.c_str());
  toDictionary_ = to;
  fromDictionary_ = from;
  // One of the two may have opened; its handle stays stored, and the destructor closes it.
  if (to == reinterpret_cast<iconv_t>(-1) || from == reinterpret_cast<iconv_t>(-1)) {
    // A dictionary in an encoding we cannot convert to knows no word.
    dictionary_.reset();
  }
}

CQVSpellChecker::~CQVSpellChecker() {
  if (toDictionary_ != kClosed) iconv_close(static_cast<iconv_t>(toDictionary_));
  if (fromDictionary_ != kClosed) iconv_close(static_cast<iconv_t>(fromDictionary_));
}

bool CQVSpellChecker::ToDictionary(SXStringView word, std::string& out) {
  char buffer[kMaxWordBytes + 1];
  size_t written = 0;
  // Lengths are in bytes, two for each UTF-16 unit.
  if (!Convert(toDictionary_, reinterpret_cast<const char*>(word.data()), word.size() * 2, buffer,
               kMaxWordBytes, written)) {
    return false;
  }
  out.assign(buffer, written);
  return true;
}

bool CQVSpellChecker::CheckWord(SXStringView word) {
  if (!dictionary_) return false;
  std::string bytes;
  if (!ToDictionary(word, bytes)) return false;
  return dictionary_->spell(bytes);
}

void CQVSpellChecker::Suggest(SXStringView word, std::vector<SXString>& out) {
  if (!dictionary_) return;
  std::string bytes;
  if (!ToDictionary(word, bytes)) return;
  for (const std::string& suggestion : dictionary_->suggest(bytes)) {
    char16_t buffer[kMaxSuggestionUnits];
    size_t written = 0;
    if (!Convert(fromDictionary_, suggestion.data(), suggestion.size(),
                 reinterpret_cast<char*>(buffer), sizeof(buffer), written)) {
      // A suggestion that does not convert or needs more than 100 units is skipped, and the rest
      // are still offered.
      continue;
    }
    out.emplace_back(buffer, written / 2);
  }
}
