/*
 * Turns RTF, as bytes or as UTF-16, into calls on an ISXRtfSink: runs of text with their character
 * format, and the ends and beginnings of paragraphs. Parser walks the input once; braces save and
 * restore a GroupState, and control words change the current one, fill the font and colour tables
 * or emit a character. Raw bytes wait in bytes_ until they are decoded, characters pass through
 * Emit into text_, and FlushText hands text_ to the sink. Both buffers have to be emptied before
 * the state they depend on changes, which is the task of Boundary.
 */
#include "view/text/CSXRtfReader.h"

#include <algorithm>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "view/text/CSXRtfCodePages.h"

namespace {

// Decides what Emit does with a character: add it to the text, drop it, add it to a font name, or
// watch for the ';' that ends a colour.
enum class Dest { Text, Skip, FontTable, ColorTable };

enum class Kw {
  Unknown,
  // destinations
  FontTable,
  ColorTable,
  SkipDest,
  FieldInst,
  FieldResult,
  // document
  Ansi,
  Mac,
  Pc,
  Pca,
  AnsiCpg,
  DefFont,
  // font table
  Font,
  FontCharset,
  FontCodePage,
  FontPitch,
  // The family words from here to FamBidi must stay together and in this order, since Word uses
  // their distance from FamNil as an index into kFamilies.
  FamNil,
  FamRoman,
  FamSwiss,
  FamModern,
  FamScript,
  FamDecor,
  FamTech,
  FamBidi,
  // colour table
  Red,
  Green,
  Blue,
  // character format
  Plain,
  Bold,
  Italic,
  Underline,
  UnderlineNone,
  Strike,
  Hidden,
  FontSize,
  ColorFg,
  ColorBg,
  // paragraph format
  Pard,
  AlignLeft,
  AlignRight,
  AlignCentre,
  AlignJustify,
  LeftIndent,
  RightIndent,
  FirstIndent,
  SpaceBefore,
  SpaceAfter,
  // content
  Par,
  Line,
  Tab,
  Cell,
  Unicode,
  UnicodeSkip,
  Bin,
  Char,  // a word that stands for one character
};

struct KwEntry {
  Kw kw;
  // Used with Kw::Char only.
  char16_t ch = 0;
};

using KeywordTable = std::vector<std::pair<std::string_view, KwEntry>>;

// Sorted by name: a text looks up every control word it holds, and a binary search over this
// small table stays in the cache.
const KeywordTable& Keywords() {
  static const KeywordTable table = [] {
    KeywordTable t = {
        {"fonttbl", {Kw::FontTable}},
        {"colortbl", {Kw::ColorTable}},
        {"fldinst", {Kw::FieldInst}},
        {"fldrslt", {Kw::FieldResult}},
        // Destinations whose text is not part of the document's text.
        {"stylesheet", {Kw::SkipDest}},
        {"info", {Kw::SkipDest}},
        {"pict", {Kw::SkipDest}},
        {"object", {Kw::SkipDest}},
        {"header", {Kw::SkipDest}},
        {"headerl", {Kw::SkipDest}},
        {"headerr", {Kw::SkipDest}},
        {"headerf", {Kw::SkipDest}},
        {"footer", {Kw::SkipDest}},
        {"footerl", {Kw::SkipDest}},
        {"footerr", {Kw::SkipDest}},
        {"footerf", {Kw::SkipDest}},
        {"footnote", {Kw::SkipDest}},
        {"ftnsep", {Kw::SkipDest}},
        {"ftnsepc", {Kw::SkipDest}},
        {"ftncn", {Kw::SkipDest}},
        {"aftnsep", {Kw::SkipDest}},
        {"aftnsepc", {Kw::SkipDest}},
        {"aftncn", {Kw::SkipDest}},
        {"annotation", {Kw::SkipDest}},
        {"atnid", {Kw::SkipDest}},
        {"atnauthor", {Kw::SkipDest}},
        {"pntext", {Kw::SkipDest}},
        {"pntxta", {Kw::SkipDest}},
        {"pntxtb", {Kw::SkipDest}},
        {"listtext", {Kw::SkipDest}},
        {"listtable", {Kw::SkipDest}},
        {"listoverridetable", {Kw::SkipDest}},
        {"revtbl", {Kw::SkipDest}},
        {"rsidtbl", {Kw::SkipDest}},
        {"filetbl", {Kw::SkipDest}},
        {"xe", {Kw::SkipDest}},
        {"tc", {Kw::SkipDest}},
        {"txe", {Kw::SkipDest}},
        {"rxe", {Kw::SkipDest}},
        {"bkmkstart", {Kw::SkipDest}},
        {"bkmkend", {Kw::SkipDest}},
        {"nonshppict", {Kw::SkipDest}},
        {"ansi", {Kw::Ansi}},
        {"mac", {Kw::Mac}},
        {"pc", {Kw::Pc}},
        {"pca", {Kw::Pca}},
        {"ansicpg", {Kw::AnsiCpg}},
        {"deff", {Kw::DefFont}},
        {"f", {Kw::Font}},
        {"fcharset", {Kw::FontCharset}},
        {"cpg", {Kw::FontCodePage}},
        {"fprq", {Kw::FontPitch}},
        {"fnil", {Kw::FamNil}},
        {"froman", {Kw::FamRoman}},
        {"fswiss", {Kw::FamSwiss}},
        {"fmodern", {Kw::FamModern}},
        {"fscript", {Kw::FamScript}},
        {"fdecor", {Kw::FamDecor}},
        {"ftech", {Kw::FamTech}},
        {"fbidi", {Kw::FamBidi}},
        {"red", {Kw::Red}},
        {"green", {Kw::Green}},
        {"blue", {Kw::Blue}},
        {"plain", {Kw::Plain}},
        {"b", {Kw::Bold}},
        {"i", {Kw::Italic}},
        {"ul", {Kw::Underline}},
        {"uld", {Kw::Underline}},
        {"uldash", {Kw::Underline}},
        {"uldashd", {Kw::Underline}},
        {"uldashdd", {Kw::Underline}},
        {"uldb", {Kw::Underline}},
        {"ulhwave", {Kw::Underline}},
        {"ulldash", {Kw::Underline}},
        {"ulth", {Kw::Underline}},
        {"ulthd", {Kw::Underline}},
        {"ulthdash", {Kw::Underline}},
        {"ulthdashd", {Kw::Underline}},
        {"ulthdashdd", {Kw::Underline}},
        {"ulthldash", {Kw::Underline}},
        {"ululdbwave", {Kw::Underline}},
        {"ulw", {Kw::Underline}},
        {"ulwave", {Kw::Underline}},
        {"ulnone", {Kw::UnderlineNone}},
        {"strike", {Kw::Strike}},
        {"striked", {Kw::Strike}},
        {"v", {Kw::Hidden}},
        {"fs", {Kw::FontSize}},
        {"cf", {Kw::ColorFg}},
        {"cb", {Kw::ColorBg}},
        {"highlight", {Kw::ColorBg}},
        {"chcbpat", {Kw::ColorBg}},
        {"pard", {Kw::Pard}},
        {"ql", {Kw::AlignLeft}},
        {"qr", {Kw::AlignRight}},
        {"qc", {Kw::AlignCentre}},
        {"qj", {Kw::AlignJustify}},
        {"li", {Kw::LeftIndent}},
        {"ri", {Kw::RightIndent}},
        {"fi", {Kw::FirstIndent}},
        {"sb", {Kw::SpaceBefore}},
        {"sa", {Kw::SpaceAfter}},
        {"par", {Kw::Par}},
        {"sect", {Kw::Par}},
        {"page", {Kw::Par}},
        {"row", {Kw::Par}},
        {"line", {Kw::Line}},
        {"tab", {Kw::Tab}},
        {"cell", {Kw::Cell}},
        {"u", {Kw::Unicode}},
        {"uc", {Kw::UnicodeSkip}},
        {"bin", {Kw::Bin}},
        {"emdash", {Kw::Char, u'\u2014'}},
        {"endash", {Kw::Char, u'\u2013'}},
        {"bullet", {Kw::Char, u'\u2022'}},
        {"lquote", {Kw::Char, u'\u2018'}},
        {"rquote", {Kw::Char, u'\u2019'}},
        {"ldblquote", {Kw::Char, u'\u201C'}},
        {"rdblquote", {Kw::Char, u'\u201D'}},
        {"emspace", {Kw::Char, u'\u2003'}},
        {"enspace", {Kw::Char, u'\u2002'}},
        {"qmspace", {Kw::Char, u'\u2005'}},
        {"zwj", {Kw::Char, u'\u200D'}},
        {"zwnj", {Kw::Char, u'\u200C'}},
        {"ltrmark", {Kw::Char, u'\u200E'}},
        {"rtlmark", {Kw::Char, u'\u200F'}},
    };
    // FindKeyword needs this order; the list above may be written in any.
    std::sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return t;
  }();
  return table;
}

KwEntry FindKeyword(std::string_view name) {
  const KeywordTable& table = Keywords();
  const auto it =
      std::lower_bound(table.begin(), table.end(), name,
                       [](const auto& entry, std::string_view n) { return entry.first < n; });
  // lower_bound gives the first name that is not smaller, so the name must still be compared:
  // "fon" lands on "fonttbl".
  return it != table.end() && it->first == name ? it->second : KwEntry{Kw::Unknown};
}

struct FontEntry {
  SXString name;
  int charset = 0;
  int pitchFamily = 0;
  int codePage = 0;  // \cpg; 0 when the charset decides
  bool hasCharset = false;
};

// What a group inherits from the one around it and loses at its closing brace.
struct GroupState {
  SXRtfCharFormat chr;  // face, charset and pitch come from `font` when the text is emitted
  SXRtfParaFormat para;
  int font = -1;  // -1: the document's default font
  int uc = 1;
  bool hidden = false;
  Dest dest = Dest::Text;
};

int Clamp(int64_t v, int lo, int hi) {
  return static_cast<int>(std::clamp<int64_t>(v, lo, hi));
}

// Asked only for code pages that are not single-byte. In 932 the bytes 0xA0 to 0xDF are no lead
// bytes: 0xB1 is a half-width katakana by itself there, but starts a pair in the other pages.
bool IsLeadByte(int codePage, unsigned char b) {
  if (codePage == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return b >= 0x81 && b <= 0xFE;
}

// Characters the document model gives a meaning of its own, and control codes.
bool IsDroppedChar(char16_t c) {
  // U+2028 is let through, because \line is emitted as that character.
  return (c < 0x20 && c != u'\t') || c == 0x7F || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// An inch has 1440 twips, and 22 * 1440 = 31680.
constexpr int kMaxTwips = 31680;  // 22 inches, the largest page RTF writers produce
constexpr int kMaxHalfPoints = 3276;
// Holds for the font table and the colour table alike, so that input cannot make them grow without
// bound.
constexpr size_t kMaxTableEntries = 4096;

// Ch is char for RTF as bytes, where values from 0x80 on need a code page, and char16_t for text
// that is already decoded. An object is good for one Run, since nothing resets its state.
template <typename Ch>
class Parser {
 public:
  Parser(std::basic_string_view<Ch> input, ISXRtfSink& sink) : input_(input), sink_(sink) {}

  bool Run(SXRtfError* error) {
    const bool ok = Parse();
    if (!ok) {
      // What was read before the fault still reaches the sink, for callers that show it.
      Boundary();
      if (error) *error = error_;
    }
    return ok;
  }

 private:
  static constexpr bool kBytes = std::is_same_v<Ch, char>;

  uint32_t At(size_t i) const {
    // Without the unsigned step a char of 0xE9 could be sign-extended to 0xFFFFFFE9 and match none
    // of the comparisons.
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Ch>>(input_[i]));
  }

  bool Fail(const char* message) {
    error_.offset = pos_;
    error_.message = message;
    return false;
  }

  bool Parse() {
    // This only looks ahead: pos_ stays at 0, so the loop opens the outer group as usual and
    // passes over \rtf as a word it does not know.
    if (input_.size() < 5 || At(0) != '{' || At(1) != '\\' || At(2) != 'r' || At(3) != 't' ||
        At(4) != 'f') {
      return Fail("not RTF: the text does not begin with {\\rtf");
    }
    bool started = false;
    while (pos_ < input_.size()) {
      const uint32_t c = At(pos_);
      if (c == '{') {
        ++pos_;
        if (!OpenGroup()) return false;
        started = true;
      } else if (c == '}') {
        ++pos_;
        // The outermost group is not closed by CloseGroup, because Finish still needs its
        // paragraph and character format.
        if (stack_.size() == 1) {
          Boundary();
          Finish();
          return true;  // whatever follows the outermost group is not part of it
        }
        CloseGroup();
      } else if (c == '\\') {
        ++pos_;
        if (!ControlWord()) return false;
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        ++pos_;
        if (!started) return Fail("text outside the RTF group");
        TextChar(c);
      }
    }
    return Fail("unexpected end of the RTF text: a group is not closed");
  }

  bool OpenGroup() {
    if (stack_.size() >= CSXRtfReader::kMaxDepth) return Fail("RTF groups are nested too deeply");
    Boundary();
    // A fallback does not reach across a brace, so what is left of the count is dropped here and
    // in CloseGroup.
    skip_ = 0;
    // st_ itself stays as it is: the new group starts with the formats of the outer one.
    stack_.push_back(st_);
    ignorable_ = false;
    return true;
  }

  void CloseGroup() {
    // Must come before st_ is restored, because the buffered text takes its format and destination
    // from the group that is ending.
    Boundary();
    skip_ = 0;
    ignorable_ = false;
    // Saves a last entry without its ';'. A group inside an entry, as in {\f0 {\*\panose
    // 02}Arial;}, has gone to Skip and so does not end the entry.
    if (st_.dest == Dest::FontTable) CommitFont();
    if (stack_.empty()) return;
    st_ = stack_.back();
    stack_.pop_back();
  }

  void Finish() {
    // In "a\par b}" the b has cleared the flag, so its paragraph is ended here; in "a\par}"
    // nothing followed and no empty paragraph is added.
    if (parPending_) return;  // the closing \par is the final paragraph mark
    sink_.OnParagraphEnd(st_.para, Effective());
  }

  // Undecoded bytes and buffered text go out before anything that may change their meaning.
  void Boundary() {
    // Decoding adds to text_, so it has to come before the flush.
    DecodeBytes();
    FlushText();
  }

  // Reads a name, an optional signed number and one delimiting space, then passes them to Word.
  // pos_ stands just behind the backslash.
  bool ControlWord() {
    if (pos_ >= input_.size()) return Fail("a backslash ends the RTF text");
    const uint32_t c = At(pos_);
    if (!IsLetter(c)) return ControlSymbol(c);
    const size_t start = pos_;
    std::string name;
    while (pos_ < input_.size() && IsLetter(At(pos_))) {
      if (name.size() >= CSXRtfReader::kMaxWordLength) {
        // Makes the error offset point to the start of the word.
        pos_ = start;
        return Fail("RTF control word too long");
      }
      name += static_cast<char>(At(pos_));
      ++pos_;
    }
    bool hasParam = false;
    bool negative = false;
    int64_t value = 0;
    // A minus belongs to the word only when a digit follows; otherwise it stays in the input as
    // text.
    if (pos_ + 1 < input_.size() && At(pos_) == '-' && IsDigit(At(pos_ + 1))) {
      negative = true;
      ++pos_;
    }
    size_t digits = 0;
    while (pos_ < input_.size() && IsDigit(At(pos_))) {
      if (++digits > CSXRtfReader::kMaxDigits) return Fail("RTF number too long");
      value = value * 10 + (At(pos_) - '0');
      hasParam = true;
      ++pos_;
    }
    if (negative) value = -value;
    // Just one space is the delimiter. A second one is text.
    if (pos_ < input_.size() && At(pos_) == ' ') ++pos_;
    const int param = Clamp(value, INT32_MIN, INT32_MAX);
    return Word(name, hasParam, param);
  }

  bool ControlSymbol(uint32_t c) {
    ++pos_;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        TextChar(c);
        return true;
      case '~':
        Symbol(u'\u00A0');
        return true;
      case '_':
        Symbol(u'\u2011');
        return true;
      case '-':
        Symbol(u'\u00AD');
        return true;
      case '*':
        // Remembered until the next control word, which Word then treats as one that may be
        // skipped together with its group.
        ignorable_ = true;
        return true;
      case '\r':
      case '\n':
        // A backslash before a line break means the same as \par.
        return Word("par", false, 0);
      case '\'': {
        if (pos_ + 2 > input_.size()) return Fail("incomplete \\' escape");
        const int hi = HexValue(At(pos_));
        const int lo = HexValue(At(pos_ + 1));
        if (hi < 0 || lo < 0) return Fail("bad hex digits in a \\' escape");
        pos_ += 2;
        // \'e9 gives 14 * 16 + 9 = 233, the byte 0xE9. What character that is depends on the code
        // page, so it goes to Byte and not to Symbol.
        Byte(static_cast<unsigned char>(hi * 16 + lo));
        return true;
      }
      default:
        if (skip_ > 0) --skip_;
        return true;  // other symbols (\| \: ...) carry nothing we keep
    }
  }

  bool Word(std::string_view name, bool hasParam, int param) {
    const KwEntry entry = FindKeyword(name);
    // Taken and cleared at once, so that \* acts on one word only.
    const bool ignorable = ignorable_;
    ignorable_ = false;

    // \bin is let through even as a fallback or in a skipped group: its raw data could hold braces
    // and backslashes, which would otherwise be parsed as RTF.
    if (skip_ > 0 && entry.kw != Kw::Bin) {
      --skip_;  // a word in the place of a \u fallback character counts as that character
      return true;
    }
    if (st_.dest == Dest::Skip) {
      if (entry.kw == Kw::Bin) return SkipBinary(hasParam, param);
      return true;
    }
    if (entry.kw == Kw::Unknown) {
      // In {\*\generator Name;} the word is not in the table, so the group is skipped and "Name;"
      // does not reach the text. Without the \* only the word itself would be ignored.
      if (ignorable) EnterDest(Dest::Skip);
      return true;
    }
    // \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParam || param != 0;
    switch (entry.kw) {
      case Kw::FontTable:
        EnterDest(Dest::FontTable);
        break;
      case Kw::ColorTable:
        EnterDest(Dest::ColorTable);
        red_ = green_ = blue_ = -1;
        break;
      case Kw::SkipDest:
      case Kw::FieldInst:
        EnterDest(Dest::Skip);
        break;
      case Kw::FieldResult:
        // The result is the visible text of a field and is kept, while the instruction beside it
        // is skipped.
        EnterDest(Dest::Text);
        break;
      case Kw::Ansi:
        ansiCodePage_ = 1252;
        break;
      case Kw::Mac:
        ansiCodePage_ = 10000;
        break;
      case Kw::Pc:
        ansiCodePage_ = 437;
        break;
      case Kw::Pca:
        ansiCodePage_ = 850;
        break;
      case Kw::AnsiCpg:
        if (hasParam && param > 0 && param < 65536) ansiCodePage_ = param;
        break;
      case Kw::DefFont:
        if (hasParam) defaultFont_ = param;
        break;
      case Kw::Font:
        if (!hasParam) break;
        if (st_.dest == Dest::FontTable) {
          // The entry before this one may have had no ';'.
          CommitFont();
          fontOpen_ = true;
          fontIndex_ = param;
          font_ = FontEntry{};
        } else {
          Boundary();
          // Only the number is kept; Effective looks up the font when the text goes out.
          st_.font = param;
        }
        break;
      case Kw::FontCharset:
        if (st_.dest == Dest::FontTable) {
          DecodeBytes();
          font_.charset = Clamp(param, 0, 255);
          font_.hasCharset = true;
        }
        break;
      case Kw::FontCodePage:
        if (st_.dest == Dest::FontTable && param > 0 && param < 65536) {
          DecodeBytes();
          font_.codePage = param;
        }
        break;
      case Kw::FontPitch:
        if (st_.dest == Dest::FontTable) {
          // The low four bits hold the pitch and the high four the family, so that either word can
          // come first: \fswiss\fprq2 gives 0x20 | 2 = 0x22.
          font_.pitchFamily = (font_.pitchFamily & 0xF0) | Clamp(param, 0, 2);
        }
        break;
      case Kw::FamNil:
      case Kw::FamRoman:
      case Kw::FamSwiss:
      case Kw::FamModern:
      case Kw::FamScript:
      case Kw::FamDecor:
      case Kw::FamTech:
      case Kw::FamBidi:
        if (st_.dest == Dest::FontTable) {
          static constexpr int kFamilies[] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x00, 0x00};
          const int family = kFamilies[static_cast<int>(entry.kw) - static_cast<int>(Kw::FamNil)];
          font_.pitchFamily = (font_.pitchFamily & 0x0F) | family;
        }
        break;
      case Kw::Red:
        red_ = Clamp(param, 0, 255);
        break;
      case Kw::Green:
        green_ = Clamp(param, 0, 255);
        break;
      case Kw::Blue:
        blue_ = Clamp(param, 0, 255);
        break;
      case Kw::Plain:
        // Character properties apply to text that is already buffered until it is flushed, so this
        // word and the ones below flush before they change anything.
        Boundary();
        st_.chr = SXRtfCharFormat{};
        st_.font = -1;
        st_.hidden = false;
        break;
      case Kw::Bold:
        Boundary();
        st_.chr.bold = on;
        break;
      case Kw::Italic:
        Boundary();
        st_.chr.italic = on;
        break;
      case Kw::Underline:
        Boundary();
        st_.chr.underline = on;
        break;
      case Kw::UnderlineNone:
        Boundary();
        st_.chr.underline = false;
        break;
      case Kw::Strike:
        Boundary();
        st_.chr.strike = on;
        break;
      case Kw::Hidden:
        Boundary();
        st_.hidden = on;
        break;
      case Kw::FontSize:
        Boundary();
        // Without a number the size is 24 half points, which is 12 points.
        st_.chr.halfPoints = hasParam ? Clamp(param, 2, kMaxHalfPoints) : 24;
        break;
      case Kw::ColorFg:
        Boundary();
        st_.chr.color = ColorAt(hasParam ? param : 0);
        break;
      case Kw::ColorBg:
        Boundary();
        st_.chr.background = ColorAt(hasParam ? param : 0);
        break;
      case Kw::Pard:
        // No Boundary for paragraph words: st_.para is read only when the paragraph ends, so the
        // last value before \par holds for all of it.
        st_.para = SXRtfParaFormat{};
        break;
      case Kw::AlignLeft:
        st_.para.align = SXRtfAlign::Left;
        break;
      case Kw::AlignRight:
        st_.para.align = SXRtfAlign::Right;
        break;
      case Kw::AlignCentre:
        st_.para.align = SXRtfAlign::Centre;
        break;
      case Kw::AlignJustify:
        st_.para.align = SXRtfAlign::Justify;
        break;
      case Kw::LeftIndent:
        st_.para.leftIndent = Clamp(param, -kMaxTwips, kMaxTwips);
        break;
      case Kw::RightIndent:
        st_.para.rightIndent = Clamp(param, -kMaxTwips, kMaxTwips);
        break;
      case Kw::FirstIndent:
        st_.para.firstIndent = Clamp(param, -kMaxTwips, kMaxTwips);
        break;
      case Kw::SpaceBefore:
        // Spacing cannot be negative, while the indents above can.
        st_.para.spaceBefore = Clamp(param, 0, kMaxTwips);
        break;
      case Kw::SpaceAfter:
        st_.para.spaceAfter = Clamp(param, 0, kMaxTwips);
        break;
      case Kw::Par:
        if (st_.dest == Dest::Text) Paragraph();
        break;
      case Kw::Line:
        Symbol(u'\u2028');
        break;
      case Kw::Tab:
      case Kw::Cell:
        Symbol(u'\t');
        break;
      case Kw::Char:
        Symbol(entry.ch);
        break;
      case Kw::Unicode: {
        int64_t v = param;
        if (v < 0) v += 65536;
        if (hasParam && v >= 0 && v <= 0xFFFF) Symbol(static_cast<char16_t>(v));
        // Set after Symbol, which would otherwise take the character itself for its own fallback.
        skip_ = st_.uc;
        break;
      }
      case Kw::UnicodeSkip:
        st_.uc = Clamp(param, 0, 16);
        break;
      case Kw::Bin:
        return SkipBinary(hasParam, param);
      case Kw::Unknown:
        break;
    }
    return true;
  }

  bool SkipBinary(bool hasParam, int param) {
    if (!hasParam || param < 0) return Fail("\\bin without a valid length");
    // Compared with what is left, not added to pos_, so that the sum cannot overflow.
    if (static_cast<size_t>(param) > input_.size() - pos_) {
      return Fail("\\bin data runs past the end of the RTF text");
    }
    // Counts input units from behind the delimiting space that ControlWord has consumed.
    pos_ += static_cast<size_t>(param);
    return true;
  }

  void EnterDest(Dest d) {
    Boundary();
    // Skip holds until the group closes and restores the outer destination; no word inside can
    // bring the text back.
    if (st_.dest == Dest::Skip) return;
    // Font and colour tables hold no text of the document; a nested field result stays hidden.
    if (d == Dest::Text && st_.dest != Dest::Text) return;
    st_.dest = d;
  }

  std::optional<uint32_t> ColorAt(int index) const {
    // Entry 0 is usually the empty "automatic" one, but a table may give it a colour.
    if (index < 0 || static_cast<size_t>(index) >= colors_.size()) return std::nullopt;
    return colors_[static_cast<size_t>(index)];
  }

  // A literal character of the input (not from \u or \').
  void TextChar(uint32_t c) {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (kBytes && c >= 0x80) {
      Byte(static_cast<unsigned char>(c));
      return;
    }
    // The trail byte of a double-byte character may be written as a plain ASCII character.
    if (kBytes && expectTrail_ && c >= 0x40) {
      // In code page 932, \'83 followed by a plain A forms the pair 0x83 0x41, one katakana
      // character. Below 0x40 a character cannot be a trail byte and ends the pair.
      Byte(static_cast<unsigned char>(c));
      return;
    }
    if (c == '\t') {
      Symbol(u'\t');
      return;
    }
    // Bytes read earlier must be emitted first to keep the order of the text.
    DecodeBytes();
    Emit(static_cast<char16_t>(c));
  }

  // For characters whose code is already known, so that no code page is involved.
  void Symbol(char16_t c) {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    DecodeBytes();
    Emit(c);
  }

  void Byte(unsigned char b) {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    const int cp = CurrentCodePage();
    // bytes_ holds bytes of one code page only, since it is decoded in one go.
    if (!bytes_.empty() && cp != bytesCodePage_) DecodeBytes();
    bytesCodePage_ = cp;
    bytes_ += static_cast<char>(b);
    if (!CSXRtfCodePages::IsSingleByte(cp)) {
      // A byte after a lead byte is its trail, whatever its value, and is not tested as a lead
      // byte again.
      expectTrail_ = expectTrail_ ? false : IsLeadByte(cp, b);
    }
  }

  // Decodes the collected bytes together, because the two halves of a double-byte character may
  // come from separate escapes.
  void DecodeBytes() {
    expectTrail_ = false;
    if (bytes_.empty()) return;
    const SXString text = CSXRtfCodePages::Decode(bytes_, bytesCodePage_);
    // Cleared before the loop: a ';' in the font table makes Emit call CommitFont, which calls
    // this method again and must find nothing left.
    bytes_.clear();
    for (char16_t c : text) Emit(c);
  }

  int CodePageOf(const FontEntry& font) const {
    if (font.codePage) return font.codePage;
    // A named charset fixes the code page (0 is Windows-1252); charset 1 and a font without
    // one leave it to the document.
    if (font.hasCharset) {
      if (const int cp = CSXRtfCodePages::CodePageOfCharset(font.charset)) return cp;
    }
    // Also reached when the charset has no code page of its own.
    return ansiCodePage_;
  }

  int CurrentCodePage() const {
    // Inside the font table a name is decoded by the charset of its own entry, as far as that has
    // been read, and not by the font of the text.
    if (st_.dest == Dest::FontTable) return CodePageOf(font_);
    const auto it = fonts_.find(st_.font < 0 ? defaultFont_ : st_.font);
    return it != fonts_.end() ? CodePageOf(it->second) : ansiCodePage_;
  }

  void Emit(char16_t c) {
    switch (st_.dest) {
      case Dest::Skip:
        return;
      case Dest::ColorTable:
        // Every ';' adds an entry, even an empty one, since \cf counts them: in
        // ";\red255\green0\blue0;" entry 0 has no colour and entry 1 is 0xFF0000.
        if (c == ';') {
          if (colors_.size() < kMaxTableEntries) {
            if (red_ < 0 && green_ < 0 && blue_ < 0) {
              colors_.push_back(std::nullopt);
            } else {
              // Components that were not given count as 0 once one of the three is there.
              colors_.push_back((std::max(red_, 0) << 16) | (std::max(green_, 0) << 8) |
                                std::max(blue_, 0));
            }
          }
          red_ = green_ = blue_ = -1;
        }
        return;
      case Dest::FontTable:
        if (!fontOpen_) return;
        if (c == ';') {
          CommitFont();
        } else if (!IsDroppedChar(c) && c != u'\t' && font_.name.size() < 256) {
          font_.name += c;
        }
        return;
      case Dest::Text:
        if (st_.hidden || IsDroppedChar(c)) return;
        // A new paragraph begins only when a visible character arrives, so hidden or dropped ones
        // after the last \par do not open one.
        if (parPending_) {
          FlushText();
          sink_.OnParagraphBegin();
          parPending_ = false;
        }
        text_ += c;
        return;
    }
  }

  void CommitFont() {
    DecodeBytes();
    // Makes a second call harmless, for instance when the group closes after a ';'.
    if (!fontOpen_) return;
    fontOpen_ = false;
    while (!font_.name.empty() && font_.name.back() == u' ') font_.name.pop_back();
    while (!font_.name.empty() && font_.name.front() == u' ') font_.name.erase(0, 1);
    // A number that is already known is replaced even when the table is full.
    if (fonts_.size() < kMaxTableEntries || fonts_.count(fontIndex_)) fonts_[fontIndex_] = font_;
  }

  // Ends the current paragraph but leaves the next one pending. In "a\par\par b" the second \par
  // finds one pending, begins it and ends it empty, and the b then begins a third.
  void Paragraph() {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    DecodeBytes();
    if (parPending_) {
      FlushText();
      sink_.OnParagraphBegin();
    }
    FlushText();
    sink_.OnParagraphEnd(st_.para, Effective());
    parPending_ = true;
  }

  // Combines the group's character format with the font table. With a number that is not in the
  // table, face, charset and pitch keep their defaults.
  SXRtfCharFormat Effective() const {
    SXRtfCharFormat f = st_.chr;
    const auto it = fonts_.find(st_.font < 0 ? defaultFont_ : st_.font);
    if (it != fonts_.end()) {
      f.face = it->second.name;
      f.charset = it->second.charset;
      f.pitchFamily = it->second.pitchFamily;
    }
    return f;
  }

  void FlushText() {
    if (text_.empty()) return;
    // One format is right for the whole buffer only because Boundary runs before a format changes.
    sink_.OnText(text_, Effective());
    text_.clear();
  }

  static bool IsLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }
  static int HexValue(uint32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
  }

  // A view: the caller's text must stay alive while Run is working.
  std::basic_string_view<Ch> input_;
  ISXRtfSink& sink_;
  size_t pos_ = 0;
  SXRtfError error_;

  std::vector<GroupState> stack_;
  GroupState st_;
  bool ignorable_ = false;
  // Fallback characters still to be skipped; a literal, an escape or a control word counts as one
  // each.
  int skip_ = 0;

  int ansiCodePage_ = 1252;
  // The font for text whose group has font -1; \deff sets it.
  int defaultFont_ = 0;
  std::map<int, FontEntry> fonts_;
  FontEntry font_;
  int fontIndex_ = 0;
  bool fontOpen_ = false;
  std::vector<std::optional<uint32_t>> colors_;
  // -1 means that the component has not been seen in the current colour entry.
  int red_ = -1;
  int green_ = -1;
  int blue_ = -1;

  std::string bytes_;
  int bytesCodePage_ = 1252;
  // True between the lead byte and the trail byte of a double-byte character.
  bool expectTrail_ = false;
  SXString text_;
  // Set after a \par until the next paragraph has really begun.
  bool parPending_ = false;
};

class PlainTextSink : public ISXRtfSink {
 public:
  void OnText(SXStringView text, const SXRtfCharFormat&) override {
    for (char16_t c : text) out += c == u'\u2028' ? u'\n' : c;
  }
  void OnParagraphEnd(const SXRtfParaFormat&, const SXRtfCharFormat&) override {}
  // The break comes with the beginning of a paragraph, not its end, so a closing \par adds none:
  // "a\par b\par}" gives "a\nb".
  void OnParagraphBegin() override { out += u'\n'; }
  SXString out;
};

}  // namespace

bool CSXRtfReader::Read(std::string_view rtf, ISXRtfSink& sink, SXRtfError* error) {
  return Parser<char>(rtf, sink).Run(error);
}

bool CSXRtfReader::Read(SXStringView rtf, ISXRtfSink& sink, SXRtfError* error) {
  return Parser<char16_t>(rtf, sink).Run(error);
}

// Looks at the prefix only; text that passes can still fail in Read.
bool CSXRtfReader::IsRtf(SXStringView text) {
  return text.substr(0, 5) == u"{\\rtf";
}

bool CSXRtfReader::IsRtf(std::string_view bytes) {
  return bytes.substr(0, 5) == "{\\rtf";
}

SXString RtfToPlainText(SXStringView text) {
  // Text that is not RTF comes back unchanged, while RTF with a fault gives an empty string, which
  // looks the same as an empty document.
  if (!CSXRtfReader::IsRtf(text)) return SXString(text);
  PlainTextSink sink;
  if (!CSXRtfReader::Read(text, sink)) return {};
  // `out` is a member, so without the move it would be copied.
  return std::move(sink.out);
}

// Does not check for RTF first: plain text is a fault here and gives nullopt with the reason in
// `error`, so a failure can be told from an empty text.
std::optional<SXString> RtfToPlainText(std::string_view rtf, SXRtfError* error) {
  PlainTextSink sink;
  if (!CSXRtfReader::Read(rtf, sink, error)) return std::nullopt;
  return std::move(sink.out);
}
