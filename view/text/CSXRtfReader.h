#pragma once
// RTF reader of our own. RTF reaches the program from files, the clipboard and other programs,
// so the reader treats it as untrusted: group nesting is bounded, numbers are checked, nothing is
// allocated by a parameter's size, and malformed input ends with an error instead of a guess.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/SXString.h"

// Character format of a run of text, in RTF's own units.
struct SXRtfCharFormat {
  SXString face;        // empty when the text names no font
  int charset = 0;      // \fcharset of the font
  int pitchFamily = 0;  // family in the high nibble (0x10 roman ... 0x50 decorative), pitch low
  int halfPoints = 24;  // \fs
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  std::optional<uint32_t> color;       // 0xRRGGBB; none = automatic
  std::optional<uint32_t> background;  // 0xRRGGBB; none = automatic
  bool operator==(const SXRtfCharFormat&) const = default;
};

enum class SXRtfAlign { Left, Right, Centre, Justify };

// Paragraph format; lengths in twips.
struct SXRtfParaFormat {
  SXRtfAlign align = SXRtfAlign::Left;
  int leftIndent = 0;
  int rightIndent = 0;
  int firstIndent = 0;
  int spaceBefore = 0;
  int spaceAfter = 0;
  bool operator==(const SXRtfParaFormat&) const = default;
};

// Receives the content in document order. Text never holds CR, LF or a paragraph separator:
// tabs come as U+0009 and line breaks (\line) as U+2028.
class ISXRtfSink {
 public:
  virtual ~ISXRtfSink() = default;
  virtual void OnText(SXStringView text, const SXRtfCharFormat& format) = 0;
  // Closes the current paragraph; `mark` is the character format in effect at its end.
  virtual void OnParagraphEnd(const SXRtfParaFormat& para, const SXRtfCharFormat& mark) = 0;
  // Opens the next paragraph. A closing \par with nothing after it opens none: it is the
  // document's final paragraph mark.
  virtual void OnParagraphBegin() = 0;
};

struct SXRtfError {
  size_t offset = 0;  // in characters of the input
  std::string message;
};

class CSXRtfReader {
 public:
  static constexpr size_t kMaxDepth = 200;
  static constexpr size_t kMaxWordLength = 32;
  static constexpr size_t kMaxDigits = 10;

  // RTF as bytes: bytes above 0x7F are text in the current font's code page.
  static bool Read(std::string_view rtf, ISXRtfSink& sink, SXRtfError* error = nullptr);
  // RTF held in a wide string: characters above 0x7F stand for themselves.
  static bool Read(SXStringView rtf, ISXRtfSink& sink, SXRtfError* error = nullptr);

  // A text is RTF exactly when it begins with "{\rtf".
  static bool IsRtf(SXStringView text);
  static bool IsRtf(std::string_view bytes);
};

// The plain text of RTF: paragraphs and line breaks as "\n". A text that is not RTF is returned as
// it is; RTF that cannot be read gives an empty string.
SXString RtfToPlainText(SXStringView text);
// Bytes as stored in files; nothing when the RTF cannot be read.
std::optional<SXString> RtfToPlainText(std::string_view rtf, SXRtfError* error = nullptr);
