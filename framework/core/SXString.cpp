/*
 * Converts text between UTF-16 and UTF-8 by hand, and between UTF-16 and legacy code pages through
 * iconv. Past a leading ASCII run, both UTF-8 directions decode one code point at a time and hand
 * it to an append helper that encodes it for the target. Malformed input does not stop them: it
 * yields U+FFFD and reading resumes at the next unit or byte. The code page functions open their
 * own converter per call, so calls share no conversion state.
 */
#include "framework/core/SXString.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

// Does not check cp: callers must have replaced surrogates and values above 0x10FFFF. U+20AC takes
// the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// U+1F600 less 0x10000 is 0xF600: its top ten bits give D83D, its low ten DE00.
void appendUtf16(SXString& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : h_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (ok()) iconv_close(h_);
  }
  // A copy would close the same descriptor twice.
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  // iconv_open reports failure as -1, not null; the destructor relies on this test too.
  bool ok() const { return h_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return h_; }

 private:
  iconv_t h_;
};

}  // namespace

std::string SXToUtf8(SXStringView text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step then skips the low
      // surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

SXString SXFromUtf8(std::string_view text) {
  // Most texts an import reads are ASCII, at least at their start: that run is widened in one
  // pass instead of a byte at a time.
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  SXString out(i, u'\0');
  for (size_t k = 0; k < i; ++k) out[k] = static_cast<char16_t>(text[k]);
  if (i == text.size()) return out;
  out.reserve(text.size());
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      // The minimum exposes overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
      extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= text.size()) {
        valid = false;
        break;
      }
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!valid || (extra > 0 && cp < minimum) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\uFFFD';
      // Only the lead byte is skipped, so a valid character after a broken sequence survives: E2
      // 82 41 gives two U+FFFD and then 'A'.
      ++i;
      continue;
    }
    appendUtf16(out, cp);
    i += extra + 1;
  }
  return out;
}

std::optional<SXString> SXFromCodePage(std::string_view bytes, const char* codePage) {
  // Naming the byte order keeps iconv from writing a byte order mark and fits the low-byte-first
  // reassembly below.
  IconvHandle cd("UTF-16LE", codePage);
  if (!cd.ok()) return std::nullopt;
  SXString out;
  out.reserve(bytes.size());
  std::vector<char> buf(4096);
  auto* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buf.data();
    size_t outLeft = buf.size();
    const size_t r = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
    const size_t produced = buf.size() - outLeft;
    // Runs before the error test, since a failed call may still have converted the bytes ahead of
    // the failure.
    for (size_t k = 0; k + 1 < produced; k += 2) {
      out += static_cast<char16_t>(static_cast<unsigned char>(buf[k]) |
                                   (static_cast<unsigned char>(buf[k + 1]) << 8));
    }
    if (r == static_cast<size_t>(-1)) {
      // The buffer was merely full: iconv has advanced in and inLeft, so the next round carries on
      // with an emptied buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an unmappable or truncated byte
      out += u'\uFFFD';
      ++in;
      --inLeft;
    }
  }
  return out;
}

std::optional<std::string> SXToCodePage(SXStringView text, const char* codePage, char fallback) {
  IconvHandle cd(codePage, "UTF-16LE");
  if (!cd.ok()) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  std::vector<char> buf(4096);
  for (size_t i = 0; i < text.size(); ++i) {
    // one character (one or two units) at a time so that unmappable ones can be replaced
    size_t units = 1;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      units = 2;
    char le[4];
    for (size_t k = 0; k < units; ++k) {
      // Low byte first on any host, to match the converter's UTF-16LE.
      le[2 * k] = static_cast<char>(text[i + k] & 0xFF);
      le[2 * k + 1] = static_cast<char>(text[i + k] >> 8);
    }
    char* in = le;
    size_t inLeft = units * 2;
    char* outPtr = buf.data();
    size_t outLeft = buf.size();
    if (iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      if (fallback == 0) return std::nullopt;
      // Returns the converter to its initial state, so the failed character cannot affect the
      // next.
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
      out += fallback;
    } else {
      out.append(buf.data(), buf.size() - outLeft);
    }
    // The loop adds the other one, so a surrogate pair advances by two.
    i += units - 1;
  }
  return out;
}
