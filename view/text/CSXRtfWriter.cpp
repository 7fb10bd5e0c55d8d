/*
 * Turns a list of formatted paragraphs into one RTF string, and gathers a reader's callbacks into
 * such a list. The body is built before the header: formatting a run registers its font and
 * colours in a shared table object and writes their indices into the text at once, and only the
 * finished tables can then go ahead of the body. The order of first use therefore decides each
 * index.
 */
#include "view/text/CSXRtfWriter.h"

#include <algorithm>
#include <tuple>

#include "view/text/CSXRtfCodePages.h"

namespace {

struct FontKey {
  SXString face;
  int charset;
  int pitchFamily;
  bool operator==(const FontKey&) const = default;
};

class Tables {
 public:
  explicit Tables(const SXString& defaultFace) : defaultFace_(defaultFace) {}

  // An empty face is replaced by the default before the search, so a run that names no font and
  // one that names the default face share an entry if charset and pitch agree.
  int FontOf(const SXRtfCharFormat& f) {
    FontKey key{f.face.empty() ? defaultFace_ : f.face, f.charset, f.pitchFamily};
    const auto it = std::find(fonts_.begin(), fonts_.end(), key);
    if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
    fonts_.push_back(key);
    return static_cast<int>(fonts_.size() - 1);
  }

  // Index 0 stands for the automatic colour, the empty first entry of \colortbl, so stored colours
  // count from 1: the first new colour returns 1, the second 2, and the first one again 1.
  int ColorOf(const std::optional<uint32_t>& c) {
    if (!c) return 0;
    const auto it = std::find(colors_.begin(), colors_.end(), *c);
    if (it != colors_.end()) return static_cast<int>(it - colors_.begin()) + 1;
    colors_.push_back(*c);
    return static_cast<int>(colors_.size());
  }

  const std::vector<FontKey>& fonts() const { return fonts_; }
  const std::vector<uint32_t>& colors() const { return colors_; }

 private:
  SXString defaultFace_;
  std::vector<FontKey> fonts_;
  std::vector<uint32_t> colors_;
};

int CodePageOf(int charset) {
  const int cp = CSXRtfCodePages::CodePageOfCharset(charset);
  return cp ? cp : 1252;
}

// Text with RTF's escapes; characters beyond ASCII as \uN with the code page's byte (or "?") as
// the fallback for readers without Unicode.
void AppendText(std::string& out, SXStringView text, int codePage, bool inFontTable) {
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\t' && !inFontTable) {
      out += "\\tab ";
    } else if (c == u'\u2028' && !inFontTable) {
      out += "\\line ";
    } else if (c == u'\u00A0') {
      out += "\\~";
    } else if (c >= 0x20 && c < 0x7F && !(inFontTable && c == u';')) {
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      continue;  // control codes have no place in the text
    } else {
      out += "\\u" + std::to_string(static_cast<int16_t>(c));
      const auto byte = CSXRtfCodePages::EncodeChar(c, codePage);
      if (byte && static_cast<unsigned char>(*byte) >= 0x80) {
        static const char kHex[] = "0123456789abcdef";
        const auto b = static_cast<unsigned char>(*byte);
        out += "\\'";
        out += kHex[b >> 4];
        out += kHex[b & 15];
      } else {
        out += '?';
      }
    }
  }
}

const char* FamilyWord(int pitchFamily) {
  switch (pitchFamily & 0xF0) {
    case 0x10:
      return "\\froman";
    case 0x20:
      return "\\fswiss";
    case 0x30:
      return "\\fmodern";
    case 0x40:
      return "\\fscript";
    case 0x50:
      return "\\fdecor";
    default:
      return "\\fnil";
  }
}

void AppendCharFormat(std::string& out, const SXRtfCharFormat& f, Tables& tables) {
  // \plain drops the format of the run before, so only what is set needs writing.
  out += "\\plain\\f" + std::to_string(tables.FontOf(f));
  out += "\\fs" + std::to_string(f.halfPoints);
  if (f.bold) out += "\\b";
  if (f.italic) out += "\\i";
  if (f.underline) out += "\\ul";
  if (f.strike) out += "\\strike";
  if (f.color) out += "\\cf" + std::to_string(tables.ColorOf(f.color));
  if (f.background) out += "\\highlight" + std::to_string(tables.ColorOf(f.background));
  // The space ends the last control word; without it the text "12" after \fs24 would read as
  // \fs2412.
  out += ' ';
}

void AppendParaFormat(std::string& out, const SXRtfParaFormat& p) {
  out += "\\pard";
  switch (p.align) {
    case SXRtfAlign::Left:
      out += "\\ql";
      break;
    case SXRtfAlign::Right:
      out += "\\qr";
      break;
    case SXRtfAlign::Centre:
      out += "\\qc";
      break;
    case SXRtfAlign::Justify:
      out += "\\qj";
      break;
  }
  if (p.leftIndent) out += "\\li" + std::to_string(p.leftIndent);
  if (p.rightIndent) out += "\\ri" + std::to_string(p.rightIndent);
  if (p.firstIndent) out += "\\fi" + std::to_string(p.firstIndent);
  if (p.spaceBefore) out += "\\sb" + std::to_string(p.spaceBefore);
  if (p.spaceAfter) out += "\\sa" + std::to_string(p.spaceAfter);
}

}  // namespace

std::string CSXRtfWriter::Write(const std::vector<SXRtfParagraph>& paragraphs,
                                const SXString& defaultFace) {
  Tables tables(defaultFace);
  std::string body;
  for (const auto& para : paragraphs) {
    AppendParaFormat(body, para.format);
    // An empty paragraph has no run to carry a format, so its mark supplies font and size.
    if (para.runs.empty()) {
      AppendCharFormat(body, para.mark, tables);
    }
    for (const auto& run : para.runs) {
      AppendCharFormat(body, run.format, tables);
      AppendText(body, run.text, CodePageOf(run.format.charset), false);
    }
    body += "\\par\r\n";
  }
  // Without paragraphs no font was registered, yet \deff0 needs an entry 0.
  if (tables.fonts().empty()) tables.FontOf(SXRtfCharFormat{});

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
  for (size_t i = 0; i < tables.fonts().size(); ++i) {
    const FontKey& font = tables.fonts()[i];
    out += "{\\f" + std::to_string(i) + FamilyWord(font.pitchFamily);
    if (font.pitchFamily & 0x0F) out += "\\fprq" + std::to_string(font.pitchFamily & 0x0F);
    out += "\\fcharset" + std::to_string(font.charset) + ' ';
    AppendText(out, font.face, CodePageOf(font.charset), true);
    out += ";}";
  }
  out += "}\r\n";
  if (!tables.colors().empty()) {
    out += "{\\colortbl ;";
    for (uint32_t c : tables.colors()) {
      out += "\\red" + std::to_string((c >> 16) & 0xFF) + "\\green" +
             std::to_string((c >> 8) & 0xFF) + "\\blue" + std::to_string(c & 0xFF) + ';';
    }
    out += "}\r\n";
  }
  out += body;
  out += "}\r\n";
  return out;
}

void CSXRtfParagraphSink::OnText(SXStringView text, const SXRtfCharFormat& format) {
  // Content goes to the last paragraph, so the list must hold one before the first callback; the
  // constructor sees to that.
  auto& runs = paragraphs.back().runs;
  if (!runs.empty() && runs.back().format == format) {
    runs.back().text += text;
  } else {
    runs.push_back({SXString(text), format});
  }
}

void CSXRtfParagraphSink::OnParagraphEnd(const SXRtfParaFormat& para, const SXRtfCharFormat& mark) {
  paragraphs.back().format = para;
  paragraphs.back().mark = mark;
}

void CSXRtfParagraphSink::OnParagraphBegin() {
  paragraphs.emplace_back();
}
