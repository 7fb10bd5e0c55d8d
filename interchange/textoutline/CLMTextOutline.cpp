#include "interchange/textoutline/CLMTextOutline.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "document/CLMDocument.h"
#include "document/import/LMImportEntryPoints.h"
#include "framework/core/SXPhaseTrace.h"
#include "framework/io/platform/SXReplaceFile.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "interchange/textoutline/LMOutlineText.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "view/text/CSXRtfReader.h"

namespace {

bool StartsWith(SXStringView text, SXStringView prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// One line of the file as the reader holds it: its text (numbering already taken off when it
// was parsed) and its kind.
struct CLMTextOutline::Line {
  SXStringView text;
  int32_t kind = kLineNone;
};

// Turns the lines of a file into entries. The reading state carries over from line to line: a
// line read ahead waits as the pending line, the indent unit is learnt from the first indented
// line, and the numbering counters run through the file.
class CLMTextOutline::Reader {
 public:
  Reader(CLMTextOutline& owner, const LMOutlineFileLines& lines, int32_t dialect)
      : owner_(owner), lines_(lines), dialect_(dialect) {}

  // The entry's strings keep their room from the entry before: most topics of a large outline
  // are then read without a new string.
  bool ReadEntry(TextOutlineEntry& entry) {
    entry.kind = TextOutlineEntry::kNone;
    entry.level = 0;
    entry.text.clear();
    entry.note.clear();
    // A line kept from reading ahead is delivered even when it was the file's last.
    if (!pending_ && next_ >= lines_.size()) return false;
    fresh_ = false;
    Line line;
    if (pending_) {
      line = std::move(*pending_);
      pending_.reset();
    } else if (!ReadLine(line)) {
      return false;
    }
    if (line.kind == kLineNewMap) {
      entry.kind = TextOutlineEntry::kNewMap;
      levelSeen_ = false;
      base_ = -1;
      return true;
    }
    entry.kind = TextOutlineEntry::kTopic;
    const int32_t raw = LineLevel(line);
    // Levels count from the page's first topic, so that an outline whose top topics are
    // indented (as the writer makes them) reads back to the same tree.
    if (base_ < 0) base_ = raw;
    entry.level = std::max(0, raw - base_);
    const bool indented = owner_.indentUnit_.size() == 1;
    SXStringView text =
        indented ? line.text.substr(std::min<size_t>(static_cast<size_t>(raw), line.text.size()))
                 : line.text;
    if (dialect_ == kNumbered && indented) {
      const SXString number = owner_.NumberingFor(entry.level);
      if (!number.empty() && StartsWith(text, number)) text.remove_prefix(number.size());
    }
    entry.text.assign(text);

    // Unindented plain lines continue the topic's text.
    Line next;
    bool have = ReadLine(next);
    int32_t nextLevel = have ? LineLevel(next) : 0;
    while (have && nextLevel == 0 && next.kind == kLinePlain) {
      entry.text += u' ';
      entry.text += next.text;
      have = ReadLine(next);
      nextLevel = have ? LineLevel(next) : 0;
    }
    if (have) pending_ = std::move(next);

    while (pending_ && (pending_->kind == kLineNote || pending_->kind == kLineLink)) {
      Line marker = std::move(*pending_);
      pending_.reset();
      const size_t markerLength = std::char_traits<char16_t>::length(kTextOutlineNoteMarker);
      const SXStringView rest = marker.text.substr(std::min(markerLength, marker.text.size()));
      if (marker.kind == kLineNote) {
        entry.note.assign(rest);
      } else {
        if (!entry.note.empty()) entry.note += u'\n';
        entry.note += u"Hyperlink: ";
        entry.note += rest;
      }
      have = ReadLine(next);
      nextLevel = have ? LineLevel(next) : 0;
      while (have && nextLevel == 0 && next.kind == kLinePlain) {
        entry.note += marker.kind == kLineNote ? u"\n" : u"\nHyperlink: ";
        entry.note += next.text;
        have = ReadLine(next);
        nextLevel = have ? LineLevel(next) : 0;
      }
      if (have) pending_ = std::move(next);
    }
    return true;
  }

 private:
  bool ReadLine(Line& line) {
    if (next_ >= lines_.size()) return false;
    line.text = lines_[next_++];
    line.kind = ClassifyLine(line.text);
    fresh_ = true;
    return true;
  }

  int32_t LineLevel(Line& line) {
    SXString& unit = owner_.indentUnit_;
    if (unit.empty() && !line.text.empty()) {
      if (line.text[0] == u'\t') unit = u"\t";
      if (line.text[0] == u' ') unit = u" ";
    }
    if (unit.size() == 1) {
      const size_t n = line.text.find_first_not_of(unit[0]);
      return static_cast<int32_t>(n == SXStringView::npos ? line.text.size() : n);
    }
    if (dialect_ == kIndented) {
      if (!levelSeen_) {
        levelSeen_ = true;
        return 0;
      }
      return 1;
    }
    std::vector<int32_t>& counters = owner_.counters_;
    if (!fresh_) return static_cast<int32_t>(counters.size());
    std::vector<int32_t> numbers = ParseNumbering(line.text);
    fresh_ = false;
    if (numbers.empty()) return 0;
    Normalise(numbers);
    return static_cast<int32_t>(numbers.size());
  }

  // "1.2.3 text": the numbers, and the line keeps what follows them.
  static std::vector<int32_t> ParseNumbering(SXStringView& text) {
    std::vector<int32_t> numbers;
    size_t i = text.find_first_not_of(u"\t ");
    if (i == SXStringView::npos) i = text.size();
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      int64_t value = 0;
      while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // A number too long for a counter keeps its largest value.
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), INT32_MAX);
        ++i;
      }
      numbers.push_back(static_cast<int32_t>(value));
      if (i >= text.size()) break;
      const bool point = text[i] == u'.';
      ++i;
      if (!point) break;
    }
    if (numbers.empty()) return numbers;
    text.remove_prefix(std::min(i, text.size()));
    return numbers;
  }

  void Normalise(std::vector<int32_t>& numbers) {
    std::vector<int32_t>& c = owner_.counters_;
    const size_t n = numbers.size(), m = c.size();
    if (n > m) {
      std::copy(c.begin(), c.end(), numbers.begin());
      numbers[m] = 1;
      numbers.resize(m + 1);
    } else if (n == m) {
      numbers[n - 1] = c[n - 1] < INT32_MAX ? c[n - 1] + 1 : c[n - 1];
    } else {
      std::copy(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(n - 1), numbers.begin());
      numbers[n - 1] = c[n - 1] < INT32_MAX ? c[n - 1] + 1 : c[n - 1];
    }
    c = numbers;
  }

  CLMTextOutline& owner_;
  const LMOutlineFileLines& lines_;
  size_t next_ = 0;
  int32_t dialect_;
  std::optional<Line> pending_;
  bool fresh_ = false;
  bool levelSeen_ = false;  // a page's first unindented line has level 0, later ones 1
  int32_t base_ = -1;
};

CLMTextOutline::CLMTextOutline(CLMDocument* document) : document_(document) {}

CLMTextOutline::~CLMTextOutline() = default;

int32_t CLMTextOutline::ClassifyLine(SXStringView line) {
  if (StartsWith(line, kTextOutlineNoteMarker)) return kLineNote;
  if (StartsWith(line, kTextOutlineNewMapMarker)) return kLineNewMap;
  if (StartsWith(line, kTextOutlineLinkMarker)) return kLineLink;
  return kLinePlain;
}

void CLMTextOutline::SetIndentMode(int32_t mode) {
  if (mode == 0) indentUnit_ = u"\t";
  if (mode == 1) indentUnit_ = u" ";
}

SXString CLMTextOutline::NumberingFor(int32_t level) {
  if (level <= 0) {
    counters_.clear();
    return {};
  }
  const auto at = static_cast<size_t>(level);
  if (at > counters_.size()) {
    counters_.push_back(1);
  } else {
    if (counters_[at - 1] < INT32_MAX) ++counters_[at - 1];
    counters_.resize(at);
  }
  std::string text;
  for (size_t i = 0; i < counters_.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(counters_[i]);
  }
  text += ' ';
  return SXFromUtf8(text);
}

bool CLMTextOutline::SplitLines(std::string_view bytes, LMOutlineFileLines& lines,
                                SXString& error) {
  error.clear();
  size_t lineNumber = 0;
  if (LMSplitOutlineLines(bytes, kMaxLineLength, lines, lineNumber)) return true;
  if (lineNumber == 0) {
    error = u"The file holds binary data, not a text outline.";
    return false;
  }
  error = SXFromUtf8("Line " + std::to_string(lineNumber) + " is longer than " +
                     std::to_string(kMaxLineLength) + " characters; the outline was not imported.");
  return false;
}

bool CLMTextOutline::SplitLines(std::string_view bytes, LMOutlineFileLines& lines) {
  if (!SplitLines(bytes, lines, error_)) return false;
  indentUnit_.clear();
  counters_.clear();
  return true;
}

bool CLMTextOutline::ReadEntries(std::string_view bytes, int32_t dialect,
                                 std::vector<TextOutlineEntry>& out) {
  LMOutlineFileLines lines;
  if (!SplitLines(bytes, lines)) return false;
  // At most an entry a line.
  out.reserve(out.size() + lines.size());
  Reader reader(*this, lines, dialect == kNumbered ? kNumbered : kIndented);
  TextOutlineEntry entry;
  while (reader.ReadEntry(entry)) out.push_back(entry);
  return true;
}

bool CLMTextOutline::ReadFileLines(const SXString& path, LMOutlineFileLines& lines,
                                   SXString& error) {
  error.clear();
  std::ifstream file(SXToUtf8(path), std::ios::binary);
  if (!file) {
    error = u"The file cannot be opened.";
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    error = u"The file cannot be read.";
    return false;
  }
  return SplitLines(bytes, lines, error);
}

bool CLMTextOutline::Import(const SXString& path, int32_t dialect) {
  LMOutlineFileLines lines;
  if (!ReadFileLines(path, lines, error_)) return false;
  return ImportLines(lines, dialect);
}

bool CLMTextOutline::ImportBytes(std::string_view bytes, int32_t dialect) {
  LMOutlineFileLines lines;
  if (!SplitLines(bytes, lines, error_)) return false;
  return ImportLines(lines, dialect);
}

bool CLMTextOutline::ImportLines(const LMOutlineFileLines& lines, int32_t dialect) {
  error_.clear();
  indentUnit_.clear();
  counters_.clear();
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  auto* branches =
      kernel ? GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager)
             : nullptr;
  if (!kernel || !branches) {
    error_ = u"The document is not ready for an import.";
    return false;
  }
  // Every line was checked before the document changes, so a bad file changes nothing; nothing
  // after that can fail, and the entries are read as the page is built.
  SXPhaseTrace::Mark("outline file read");
  Reader reader(*this, lines, dialect == kNumbered ? kNumbered : kIndented);

  ILPProject* page = document_->AddPage();
  if (!page) {
    error_ = u"The document is not ready for an import.";
    return false;
  }
  kernel->BeginChange();
  // Each page is built at once: no event per topic, and everything that follows the page
  // (sizes, sums of the phases, schedule, views) brought up to date once from the finished
  // page, which is then laid out once. Every topic is named from its line.
  auto* tasks = GetManagerAs<CLPTaskManager>(*kernel->GetObjectManager(), ll_LPTaskManager);
  std::optional<CLPTaskManager::SLPNamedBuild> named;
  ILMBranchPos* central = branches->GetRootBranchPos(page);
  if (central) branches->BeginPageBuild(central);
  named.emplace(tasks);
  std::vector<ILMBranchPos*> path{central};
  int32_t pageNumber = 1;
  bool first = true;
  TextOutlineEntry entry;
  while (reader.ReadEntry(entry)) {
    if (entry.kind == TextOutlineEntry::kNewMap) {
      named.reset();
      branches->EndPageBuild(true);
      kernel->EndChange();
      page = document_->AddPage();
      kernel->BeginChange();
      central = page ? branches->GetRootBranchPos(page) : nullptr;
      if (central) branches->BeginPageBuild(central);
      named.emplace(tasks);
      path.assign(1, central);
      first = true;
      continue;
    }
    if (path.front() == nullptr) continue;
    if (first) {
      first = false;
      if (ILPTask* task = path.front()->GetBranch()->GetTask())
        task->SetName(SXFromUtf8("Page" + std::to_string(pageNumber)));
      ++pageNumber;
      path.resize(1);
    }
    // A topic goes at most one level below the previous one.
    const size_t current = path.size() - 1;
    const size_t level = std::min(static_cast<size_t>(std::max(0, entry.level)), current);
    path.resize(level + 1);
    ILMBranchPos* topic = branches->AddBranchPos(path.back(), 0.0, 0.0, false, nullptr);
    if (!topic) continue;
    if (ILPTask* task = topic->GetBranch()->GetTask()) {
      task->SetName(entry.text);
      if (!entry.note.empty()) task->SetNote(entry.note);
    }
    path.push_back(topic);
  }
  named.reset();
  branches->EndPageBuild(true);
  // A numbered outline shows its numbers; an indented one does not.
  if (CSXKernelProperty* properties = document_->GetProperties()) {
    const bool numbered = dialect == kNumbered;
    if (properties->GetBool(kPropAutoNumbering, false) != numbered)
      properties->SetBool(kPropAutoNumbering, numbered);
  }
  kernel->EndChange();
  return true;
}

// ---- writing

SXString CLMTextOutline::LinkText(const SXString& stored) const {
  CLMSingleHyperLink link;
  if (!link.FromString(stored) || link.GetLinkCount() == 0) return stored;
  const HyperLinkRecord* record = link.GetLink(0);
  if (record->kind != kLinkTopic) return record->target;
  // A link to a topic is written as that topic's text.
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  int32_t id = -1;
  try {
    id = std::stoi(SXToUtf8(record->target));
  } catch (...) {
    return record->target;
  }
  auto* task =
      kernel ? dynamic_cast<ILPTask*>(kernel->GetObjectManager()->FindObject(id)) : nullptr;
  return task ? LMOutlinePlainText(task->GetName()) : record->target;
}

void CLMTextOutline::WriteTopic(std::string& out, ILMBranchPos* pos, int32_t level) {
  ILPTask* task = pos->GetBranch() ? pos->GetBranch()->GetTask() : nullptr;
  if (task) {
    // Top topics are indented one unit too, so that the next one is not read as a continuation.
    if (writeIndentation_) {
      for (int32_t i = 0; i <= level; ++i) out += SXToUtf8(indentUnit_);
    }
    if (writeNumbering_) out += SXToUtf8(NumberingFor(level));
    out += LMOutlineLines(LMOutlinePlainText(task->GetName()));
    if (writeNotes_) {
      const SXString note = LMOutlinePlainText(task->GetNote());
      if (!note.empty()) out += SXToUtf8(kTextOutlineNoteMarker) + LMOutlineLines(note);
    }
    if (writeLinks_ && !task->GetHyperlink().empty()) {
      out += SXToUtf8(kTextOutlineLinkMarker) + LMOutlineLines(LinkText(task->GetHyperlink()));
    }
  }
  for (int32_t i = 0; i < pos->GetChildCount(); ++i) {
    if (ILMBranchPos* child = pos->GetChildBranchPos(i)) WriteTopic(out, child, level + 1);
  }
}

std::string CLMTextOutline::ExportToString() {
  std::string out;
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  if (!kernel) return out;
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
  CLPProject* page = pages && pages->GetListCount() > 0 ? pages->GetListItem(0) : nullptr;
  ILMBranchPos* central = page && branches ? branches->GetRootBranchPos(page) : nullptr;
  counters_.clear();
  if (rtfMode_) {
    WriteRtf(out, central);
    return out;
  }
  if (!central) return out;
  for (int32_t i = 0; i < central->GetChildCount(); ++i) {
    if (ILMBranchPos* child = central->GetChildBranchPos(i)) WriteTopic(out, child, 0);
  }
  return out;
}

bool CLMTextOutline::Export(const SXString& path) {
  error_.clear();
  if (!document_ || !document_->GetKernel()) {
    error_ = u"The document has nothing to export.";
    return false;
  }
  const std::string bytes = ExportToString();
  if (!LMWriteWholeFile(path, bytes, error_)) return false;
  return true;
}
