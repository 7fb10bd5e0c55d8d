// The RTF outline: each topic's text and note are read into runs of equal format and written
// again with the outline's own font and colour tables, every character escaped, so that no text
// is lost whatever it holds.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "interchange/textoutline/CLMTextOutline.h"
#include "interchange/textoutline/LMOutlineText.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "view/text/CSXRtfWriter.h"

namespace {

constexpr char16_t kDefaultFace[] = u"Arial";
constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kBackColour = 0xFFFFFF;

struct FontEntry {
  SXString face;
  int charset = 0;
  int pitchFamily = 0;
  bool operator==(const FontEntry&) const = default;
};

// The paragraphs of RTF text. False for plain text, and for RTF that cannot be read, which are
// written as their plain lines, each a paragraph of one unformatted run (an empty line none).
bool RtfParagraphs(const SXString& text, std::vector<SXRtfParagraph>& out) {
  CSXRtfParagraphSink sink;
  if (!CSXRtfReader::IsRtf(SXStringView(text)) || !CSXRtfReader::Read(SXStringView(text), sink))
    return false;
  // The closing paragraph mark of RTF text adds no empty paragraph of its own.
  while (sink.paragraphs.size() > 1 && sink.paragraphs.back().runs.empty())
    sink.paragraphs.pop_back();
  out = std::move(sink.paragraphs);
  return true;
}

// Whether text that is not read as RTF has a line with characters, so a run of its own.
bool HasPlainRun(const SXString& text) {
  // RTF that cannot be read has no plain text at all.
  if (CSXRtfReader::IsRtf(SXStringView(text))) return false;
  return std::any_of(text.begin(), text.end(), [](char16_t c) {
    return c != u'\r' && c != u'\n' && c != u'\u2028' && c != u'\u2029';
  });
}

void AppendNumber(std::string& out, long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

FontEntry FontOf(const SXRtfCharFormat& f) {
  return {f.face.empty() ? SXString(kDefaultFace) : f.face, f.charset, f.pitchFamily};
}

void Escape(std::string& out, SXStringView text) {
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\t') {
      out += "\\tab ";
    } else if (c == u'\u2028' || c == u'\n') {
      out += "\\line ";
    } else if (c < 0x20) {
      continue;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    }
  }
}

class RtfTables {
 public:
  RtfTables() { colours_ = {kTextColour, kBackColour}; }

  void Collect(const std::vector<SXRtfParagraph>& paragraphs) {
    for (const SXRtfParagraph& p : paragraphs) {
      for (const SXRtfRun& run : p.runs) {
        const FontEntry font = FontOf(run.format);
        if (std::find(topicFonts_.begin(), topicFonts_.end(), font) == topicFonts_.end())
          topicFonts_.push_back(font);
        AddColour(run.format.color.value_or(kTextColour));
        if (run.format.background) AddColour(*run.format.background);
      }
    }
  }

  // A plain text's runs: unformatted, in the default font and text colour.
  void CollectPlain() {
    if (plainSeen_) return;
    plainSeen_ = true;
    const FontEntry font = FontOf(SXRtfCharFormat{});
    if (std::find(topicFonts_.begin(), topicFonts_.end(), font) == topicFonts_.end())
      topicFonts_.push_back(font);
    AddColour(kTextColour);
  }

  // One Arial per character set in front (the last set found first), then the topics' fonts.
  void Finish() {
    std::vector<int> charsets;
    for (const FontEntry& f : topicFonts_) {
      if (std::find(charsets.begin(), charsets.end(), f.charset) == charsets.end())
        charsets.push_back(f.charset);
    }
    if (charsets.empty()) charsets.push_back(0);
    for (int charset : charsets) fonts_.insert(fonts_.begin(), FontEntry{kDefaultFace, charset, 0});
    for (const FontEntry& f : topicFonts_) {
      if (std::find(fonts_.begin(), fonts_.end(), f) == fonts_.end()) fonts_.push_back(f);
    }
    const auto plain = std::find(fonts_.begin(), fonts_.end(), FontEntry{kDefaultFace, 0, 0});
    plainFont_ = plain == fonts_.end() ? 0 : static_cast<int>(plain - fonts_.begin());
    plainRunStart_.clear();
    AppendRunStart(plainRunStart_, SXRtfCharFormat{});
  }

  void WriteHeader(std::string& out) const {
    out += "{\\rtf1 \\ansi\n";
    out += "{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
      out +=
          "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(fonts_[i].charset) + " ";
      Escape(out, fonts_[i].face);
      out += ";}";
    }
    out += "}\n";
    out += "{\\colortbl;";
    for (uint32_t c : colours_) {
      out += "\\red" + std::to_string((c >> 16) & 0xFF) + "\\green" +
             std::to_string((c >> 8) & 0xFF) + "\\blue" + std::to_string(c & 0xFF) + ";";
    }
    out += "}\n";
    out += "\\viewkind4\\uc1\n";
  }

  void WriteRun(std::string& out, const SXRtfRun& run) const {
    AppendRunStart(out, run.format);
    Escape(out, run.text);
    out += '}';
  }

  // Plain text's lines as paragraphs of one unformatted run each.
  void WritePlainParagraphs(std::string& out, SXStringView plain) const {
    size_t start = 0;
    while (true) {
      const size_t end = plain.find(u'\n', start);
      const SXStringView line =
          plain.substr(start, end == SXStringView::npos ? SXStringView::npos : end - start);
      if (!line.empty()) {
        out += plainRunStart_;
        Escape(out, line);
        out += '}';
      }
      out += "\\par\n";
      if (end == SXStringView::npos) break;
      start = end + 1;
    }
  }

  // Marker, numbering and link texts: the plain Arial in the default text colour.
  void WritePlain(std::string& out, SXStringView text) const {
    if (text.empty()) return;
    out += "{\\f";
    AppendNumber(out, plainFont_);
    out += "\\fs24\\cf1 ";
    Escape(out, text);
    out += '}';
  }

  void WriteParagraphs(std::string& out, const std::vector<SXRtfParagraph>& paragraphs) const {
    for (const SXRtfParagraph& p : paragraphs) {
      for (const SXRtfRun& run : p.runs) WriteRun(out, run);
      out += "\\par\n";
    }
  }

 private:
  // A run's group up to its text: font, size, colours and styles.
  void AppendRunStart(std::string& out, const SXRtfCharFormat& f) const {
    out += "{\\f";
    AppendNumber(out, FontIndex(FontOf(f)));
    out += "\\fs";
    AppendNumber(out, std::clamp(f.halfPoints, 2, 3276));
    out += "\\cf";
    AppendNumber(out, ColourNumber(f.color.value_or(kTextColour)));
    if (f.background) {
      out += "\\highlight";
      AppendNumber(out, ColourNumber(*f.background));
    }
    if (f.bold) out += "\\b";
    if (f.italic) out += "\\i";
    if (f.underline) out += "\\ul";
    if (f.strike) out += "\\strike";
    out += ' ';
  }

  void AddColour(uint32_t c) {
    if (std::find(colours_.begin(), colours_.end(), c) == colours_.end()) colours_.push_back(c);
  }
  int FontIndex(const FontEntry& f) const {
    const auto it = std::find(fonts_.begin(), fonts_.end(), f);
    return it == fonts_.end() ? plainFont_ : static_cast<int>(it - fonts_.begin());
  }
  int ColourNumber(uint32_t c) const {
    const auto it = std::find(colours_.begin(), colours_.end(), c);
    return it == colours_.end() ? 0 : static_cast<int>(it - colours_.begin()) + 1;
  }

  std::vector<FontEntry> topicFonts_;
  std::vector<FontEntry> fonts_;
  std::vector<uint32_t> colours_;
  int plainFont_ = 0;
  bool plainSeen_ = false;
  std::string plainRunStart_;  // the group start of an unformatted run
};

// A topic text's or note's fonts and colours.
void CollectText(RtfTables& tables, const SXString& text) {
  std::vector<SXRtfParagraph> paragraphs;
  if (RtfParagraphs(text, paragraphs)) {
    tables.Collect(paragraphs);
  } else if (HasPlainRun(text)) {
    tables.CollectPlain();
  }
}

void CollectTopics(RtfTables& tables, ILMBranchPos* pos, bool notes) {
  ILPTask* task = pos->GetBranch() ? pos->GetBranch()->GetTask() : nullptr;
  if (task) {
    CollectText(tables, task->GetName());
    if (notes) {
      const SXString note = task->GetNote();
      if (!note.empty()) CollectText(tables, note);
    }
  }
  for (int32_t i = 0; i < pos->GetChildCount(); ++i) {
    if (ILMBranchPos* child = pos->GetChildBranchPos(i)) CollectTopics(tables, child, notes);
  }
}

}  // namespace

void CLMTextOutline::WriteRtf(std::string& out, ILMBranchPos* central) {
  CSXKernel* kernel = document_->GetKernel();
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
  // The tables cover every page, though only the first is written.
  RtfTables tables;
  for (int32_t i = 0; pages && branches && i < pages->GetListCount(); ++i) {
    ILMBranchPos* root = branches->GetRootBranchPos(pages->GetListItem(i));
    for (int32_t k = 0; root && k < root->GetChildCount(); ++k) {
      if (ILMBranchPos* child = root->GetChildBranchPos(k))
        CollectTopics(tables, child, writeNotes_);
    }
  }
  tables.Finish();
  tables.WriteHeader(out);

  struct Walk {
    CLMTextOutline& self;
    RtfTables& tables;
    std::string& out;
    std::vector<SXRtfParagraph> paragraphs;
    // The text's own runs, or its plain text in the outline's plain style.
    void WriteText(const SXString& text) {
      if (self.writeFormatting_) {
        if (RtfParagraphs(text, paragraphs)) {
          tables.WriteParagraphs(out, paragraphs);
        } else {
          tables.WritePlainParagraphs(out, LMOutlinePlainText(text));
        }
        return;
      }
      const SXString plain = LMOutlinePlainText(text);
      size_t start = 0;
      while (true) {
        const size_t end = plain.find(u'\n', start);
        tables.WritePlain(out, SXStringView(plain).substr(
                                   start, end == SXString::npos ? SXString::npos : end - start));
        out += "\\par\n";
        if (end == SXString::npos) break;
        start = end + 1;
      }
    }
    void Topic(ILMBranchPos* pos, int32_t level) {
      if (ILPTask* task = pos->GetBranch() ? pos->GetBranch()->GetTask() : nullptr) {
        if (self.writeIndentation_) {
          for (int32_t i = 0; i < level; ++i) out += "\\tab ";
        }
        if (self.writeNumbering_) tables.WritePlain(out, self.NumberingFor(level));
        WriteText(task->GetName());
        out += "\\cf0\\highlight0\\b0\\ulnone\\i0\n";
        if (self.writeLinks_ && !task->GetHyperlink().empty()) {
          tables.WritePlain(out, kTextOutlineLinkMarker);
          tables.WritePlain(out, self.LinkText(task->GetHyperlink()));
          out += "\\cf0\\highlight0\\b0\\ulnone\\i0\\par\n";
        }
        const SXString note = self.writeNotes_ ? task->GetNote() : SXString();
        if (!note.empty()) {
          tables.WritePlain(out, kTextOutlineNoteMarker);
          WriteText(note);
          out += "\\cf0\\highlight0\\b0\\ulnone\\i0\n";
        }
      }
      for (int32_t i = 0; i < pos->GetChildCount(); ++i) {
        if (ILMBranchPos* child = pos->GetChildBranchPos(i)) Topic(child, level + 1);
      }
    }
  } walk{*this, tables, out, {}};
  for (int32_t i = 0; central && i < central->GetChildCount(); ++i) {
    if (ILMBranchPos* child = central->GetChildBranchPos(i)) walk.Topic(child, 0);
  }
  out += "}\n";
  // The file's lines end in CR LF: each line feed gets its carriage return, filled in from the
  // end so that nothing is copied twice.
  const size_t feeds = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
  size_t from = out.size();
  out.resize(out.size() + feeds);
  for (size_t to = out.size(); from > 0 && to != from;) {
    const char c = out[--from];
    out[--to] = c;
    if (c == '\n') out[--to] = '\r';
  }
}
