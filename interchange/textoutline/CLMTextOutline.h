#pragma once
// Text outlines: plain text with one topic per line, indented (or numbered) by level, with note,
// link and new-map lines. Reads them into new pages of a map document, and writes the first page
// as a text outline or as an RTF outline that keeps each topic's own formatting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/SXString.h"

class CLMDocument;
class ILMBranchPos;
struct LMOutlineFileLines;

// One piece of an outline file as the reader delivers it.
struct TextOutlineEntry {
  enum Kind : int32_t { kNone = 0, kTopic = 1, kNewMap = 2 };
  int32_t kind = kNone;
  int32_t level = 0;
  SXString text;
  SXString note;
  bool operator==(const TextOutlineEntry&) const = default;
};

class CLMTextOutline {
 public:
  enum Dialect : int32_t { kIndented = 0, kNumbered = 1 };
  enum LineKind : int32_t {
    kLineNone = 0,
    kLinePlain = 1,
    kLineNote = 2,
    kLineNewMap = 3,
    kLineLink = 4
  };
  // Longest line the reader takes, without its line feed.
  static constexpr size_t kMaxLineLength = 4195;

  explicit CLMTextOutline(CLMDocument* document);
  ~CLMTextOutline();
  CLMTextOutline(const CLMTextOutline&) = delete;
  CLMTextOutline& operator=(const CLMTextOutline&) = delete;

  // ---- reading
  // Adds the file's maps as new pages; false with GetError() set, and the document unchanged,
  // when the file cannot be read or holds a line over the limit.
  bool Import(const SXString& path, int32_t dialect);
  bool ImportBytes(std::string_view bytes, int32_t dialect);
  // The same in two halves: the file's lines, read and checked without a document (on any
  // thread), then added as Import adds them.
  static bool ReadFileLines(const SXString& path, LMOutlineFileLines& lines, SXString& error);
  bool ImportLines(const LMOutlineFileLines& lines, int32_t dialect);
  // The entries of a file without touching a document; false on a line over the limit.
  bool ReadEntries(std::string_view bytes, int32_t dialect, std::vector<TextOutlineEntry>& out);
  const SXString& GetError() const { return error_; }

  // ---- writing
  void SetIndentMode(int32_t mode);  // 0 tab, 1 blank, other values change nothing
  void SetWriteIndentation(bool on) { writeIndentation_ = on; }
  void SetWriteNumbering(bool on) { writeNumbering_ = on; }
  void SetWriteLinks(bool on) { writeLinks_ = on; }
  void SetWriteNotes(bool on) { writeNotes_ = on; }
  void SetRtfMode(bool on) { rtfMode_ = on; }
  // RTF: the topics' own fonts, sizes, styles and colours (on), or their plain text.
  void SetWriteFormatting(bool on) { writeFormatting_ = on; }
  // Writes the first page beside the file and then puts it in its place; false with GetError()
  // when it cannot be written.
  bool Export(const SXString& path);
  // The bytes Export writes.
  std::string ExportToString();

  // The running numbering for a topic of `level` ("1.2 "); level 0 restarts it.
  SXString NumberingFor(int32_t level);
  static int32_t ClassifyLine(SXStringView line);

 private:
  struct Line;
  class Reader;
  // The file's lines, each checked against the limit; false with GetError() set.
  bool SplitLines(std::string_view bytes, LMOutlineFileLines& lines);
  static bool SplitLines(std::string_view bytes, LMOutlineFileLines& lines, SXString& error);
  void WriteTopic(std::string& out, ILMBranchPos* pos, int32_t level);
  void WriteRtf(std::string& out, ILMBranchPos* central);
  SXString LinkText(const SXString& stored) const;

  CLMDocument* document_;
  SXString error_;
  SXString indentUnit_ = u"\t";
  std::vector<int32_t> counters_;
  bool rtfMode_ = false;
  bool writeIndentation_ = true;
  bool writeNumbering_ = false;
  bool writeLinks_ = true;
  bool writeNotes_ = true;
  bool writeFormatting_ = true;
};

// The markers of the special lines.
inline constexpr char16_t kTextOutlineNoteMarker[] = u">>Note: ";
inline constexpr char16_t kTextOutlineLinkMarker[] = u">>Link: ";
inline constexpr char16_t kTextOutlineNewMapMarker[] = u">>New Map ";
