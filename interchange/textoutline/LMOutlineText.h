#pragma once
// Text helpers of the outline formats: lines of a file in, plain topic text and CR LF lines out,
// and writing a whole export so that a failure never leaves a cut file in the user's place.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/SXString.h"

class CSXKernel;
class ILPTask;

// A file's text, decoded at once, and where each of its lines lies in it: a line of a large
// outline costs no string of its own.
struct LMOutlineFileLines {
  SXString text;
  std::vector<std::pair<size_t, size_t>> lines;  // start and length in `text`
  size_t size() const { return lines.size(); }
  SXStringView operator[](size_t i) const {
    return SXStringView(text).substr(lines[i].first, lines[i].second);
  }
};

// Splits bytes at line feeds, each line cut at its first carriage return. UTF-8 (with or without
// its mark) and UTF-16 with a byte-order mark are decoded as such; bytes that are not UTF-8 are
// read as Latin-1. False, with the 1-based number of the line, when a line is longer than
// `maxLength` bytes; false with line 0 when the bytes hold a NUL (not a text file).
bool LMSplitOutlineLines(std::string_view bytes, size_t maxLength, LMOutlineFileLines& lines,
                         size_t& badLine);

// The plain text of a topic text or note (RTF or plain): line breaks as "\n", none at the end.
SXString LMOutlinePlainText(const SXString& text);

// UTF-8 with every line break written as CR LF and a CR LF at the end.
std::string LMOutlineLines(const SXString& text);

// Writes the bytes beside the file and renames them over it; false with the reason.
bool LMWriteWholeFile(const SXString& path, std::string_view bytes, SXString& error);

// Sums every phase under `top` (and `top` itself) again from its subtasks, deepest first. A
// reader that delivers the events of a whole outline at once calls it before its change ends:
// the phases are summed from the final subtasks whatever order the events came in.
void LMSumPhasesFromBelow(CSXKernel& kernel, ILPTask* top);
