/*
 * Turns the bytes of an outline file into decoded lines, and topic texts into bytes for an export.
 * On the way in, LMSplitOutlineLines settles the encoding, checks the limits and only then
 * decodes, leaving one text and offsets into it. On the way out, LMOutlinePlainText reduces line
 * breaks to "\n", the form LMOutlineLines needs to add its carriage returns, and LMWriteWholeFile
 * puts finished bytes in place. LMSumPhasesFromBelow stands apart and recalculates a task tree
 * from its leaves upwards.
 */
#include "interchange/textoutline/LMOutlineText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/io/platform/SXReplaceFile.h"
#include "framework/kernel/CSXKernel.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "view/text/CSXRtfReader.h"

namespace {

bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    // C0 and C1 could only start an overlong form of an ASCII character, so two-byte sequences
    // begin at C2.
    if (extra < 0 || (extra == 1 && b < 0xC2)) return false;
    // A sequence cut off by the end of the bytes fails here, before the loop below could read past
    // them.
    if (i + static_cast<size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian) {
  SXString text;
  text.reserve(bytes.size() / 2);
  // Starts after the two-byte mark; a lone last byte is dropped. Little-endian FF FE 41 00 gives
  // the single unit 0x41 | (0x00 << 8), "A".
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    text += static_cast<char16_t>(littleEndian ? (a | (b << 8)) : ((a << 8) | b));
  }
  return SXToUtf8(text);
}

}  // namespace

bool LMSplitOutlineLines(std::string_view bytes, size_t maxLength, LMOutlineFileLines& lines,
                         size_t& badLine) {
  lines.text.clear();
  lines.lines.clear();
  // Declared outside the branches because `bytes` becomes a view into it.
  std::string converted;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // Has to come before the NUL search: ASCII letters hold a zero byte in UTF-16.
    converted = Utf16ToUtf8(bytes, true);
    bytes = converted;
  } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
             static_cast<unsigned char>(bytes[1]) == 0xFF) {
    converted = Utf16ToUtf8(bytes, false);
    bytes = converted;
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  }
  // NUL is no character of any text a user writes: such bytes are some other kind of file.
  if (bytes.find('\0') != std::string_view::npos) {
    badLine = 0;
    return false;
  }
  // Every line's length is checked before anything is decoded.
  size_t start = 0, number = 0;
  // Lengths count UTF-8 bytes after any conversion, with a carriage return but without the line
  // feed. A final line feed starts no further line: "a\n" is one line, "a\n\nb" is three.
  while (start < bytes.size()) {
    ++number;
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (end - start > maxLength) {
      badLine = number;
      return false;
    }
    start = end + 1;
  }
  // Decoded whole: a line feed never lies inside a UTF-8 sequence, so the lines of the text are
  // those of the bytes. Plain ASCII, the usual outline, reads the same either way and is widened
  // byte by byte.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii && IsUtf8(bytes)) {
    lines.text = SXFromUtf8(bytes);
  } else {
    lines.text.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
      lines.text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
  }
  const SXStringView text(lines.text);
  lines.lines.reserve(number);
  start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == SXStringView::npos) end = text.size();
    const size_t cr = text.substr(start, end - start).find(u'\r');
    // `cr` is relative to `start`, so it serves directly as the length: "ab\rcd" is kept as "ab".
    lines.lines.emplace_back(start, cr == SXStringView::npos ? end - start : cr);
    start = end + 1;
  }
  return true;
}

SXString LMOutlinePlainText(const SXString& text) {
  SXString plain = RtfToPlainText(SXStringView(text));
  SXString out;
  out.reserve(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    const char16_t c = plain[i];
    if (c == u'\r') {
      // The line feed that follows makes the break, so "a\r\nb" gets one and not two.
      if (i + 1 < plain.size() && plain[i + 1] == u'\n') continue;
      out += u'\n';
    } else if (c == u'\u2028' || c == u'\u2029') {
      out += u'\n';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == u'\n') out.pop_back();
  return out;
}

std::string LMOutlineLines(const SXString& text) {
  std::string out;
  const std::string utf8 = SXToUtf8(text);
  out.reserve(utf8.size() + 2);
  for (char c : utf8) {
    // What stands before the line feed is not looked at, so the text must come with bare "\n"
    // breaks.
    if (c == '\n') out += '\r';
    out += c;
  }
  out += "\r\n";
  return out;
}

bool LMWriteWholeFile(const SXString& path, std::string_view bytes, SXString& error) {
  // Cleared so that a failure that sets no errno is not reported with the reason of some earlier
  // call.
  errno = 0;
  SXReplaceFile replace(SXToUtf8(path));
  bool ok = replace.IsOpen();
  if (ok) {
    FILE* f = std::fopen(replace.GetTempPath().c_str(), "wb");
    ok = f != nullptr;
    if (ok) {
      ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
      // Called ahead of `ok` so that the file is closed after a short write too; buffered bytes
      // may fail to be written only here.
      ok = std::fclose(f) == 0 && ok;
    }
    ok = ok && replace.Commit();
  }
  if (!ok) {
    const int reason = errno;
    std::string text = "The file cannot be written";
    if (reason != 0) text += std::string(": ") + std::strerror(reason);
    error = SXFromUtf8(text + ".");
  }
  return ok;
}

void LMSumPhasesFromBelow(CSXKernel& kernel, ILPTask* top) {
  auto* tasks = GetManagerAs<CLPTaskManager>(*kernel.GetObjectManager(), ll_LPTaskManager);
  if (!tasks || !top) return;
  // Depth first without recursion (an outline may be deep): a phase is summed once all its
  // subtasks are.
  std::vector<std::pair<ILPTask*, int32_t>> stack{{top, 0}};
  while (!stack.empty()) {
    auto& [task, next] = stack.back();
    if (next < task->GetSubtaskCount()) {
      // `next` is advanced before emplace_back, which may move the elements and leave both
      // references dangling; the next round takes new ones.
      ILPTask* sub = task->GetSubtask(next++);
      if (sub && sub->GetSubtaskCount() > 0) stack.emplace_back(sub, 0);
      continue;
    }
    // Copied because pop_back destroys the element that `task` refers to.
    ILPTask* phase = task;
    stack.pop_back();
    tasks->RecalcTask(phase, 0);
  }
}
