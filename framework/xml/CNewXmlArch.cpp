/*
 * Reads and writes XML through one archive object that is either loading or storing. Loading feeds
 * a file or a memory block in chunks to a libxml2 push parser, whose callbacks match elements
 * against a tag table, fill the parameter cell of each known element and call its handler. Storing
 * writes markup to a temporary file that replaces the target only when Close succeeds. The tag
 * table must be set after Open or OpenMemory, since both close the archive and drop the table. The
 * first error recorded in error_ ends the read loop.
 */
#include "framework/xml/CNewXmlArch.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "framework/platform/SXCNumbers.h"
#include "framework/xml/CBase64.h"
#include "framework/xml/SXXmlText.h"

namespace {

// Every external entity, DTD or XInclude load is refused, whatever asks for it.
xmlParserInputPtr RefuseExternalLoad(const char* /*url*/, const char* /*id*/,
                                     xmlParserCtxtPtr /*context*/) {
  return nullptr;
}

void InitializeParserOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The entity loader is global to libxml2, so it is set once per process; call_once makes
    // concurrent constructors wait until it is in place.
    xmlInitParser();
    xmlSetExternalEntityLoader(&RefuseExternalLoad);
  });
}

// Indexed by error code, so the order must follow the error constants. ErrorText sends a code
// outside 0..kErrUnknown to kErrUnknown before it looks here.
constexpr const char* kErrorTexts[] = {
    "",
    "The parser is terminated.",
    "Can't create object.",
    "Can't allocate memory block.",
    "Can't load parser's library.",
    "Initialization error.",
    "Can't open file.",
    "Can't process command.",
    "Parsing error occures.",
    "Type mismatch.",
    "This file contains a duplicate of an element that can exist only once. Quorvane has "
    "ignored the duplicate element.",
    "This file contains an element that exists not on it's place. Quorvane has ignored the "
    "missplaced element.",
    "Required attribute is missing",
    "An unknown error occures.",
};

constexpr size_t kMaxLogLine = 1024;

// Control characters cannot stand in XML; they travel as U+E000 + code and come back on read.
SXString HideControls(const SXString& text) {
  SXString out = text;
  // Tab, line feed and carriage return are legal in XML and stay as they are; code 1 becomes
  // U+E001.
  for (char16_t& c : out)
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') c = static_cast<char16_t>(0xE000 + c);
  return out;
}

// Starting at `from` lets OnCharacters convert just the piece it appended, without going over
// earlier text again.
void ShowControlsFrom(SXString& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    char16_t& c = text[i];
    if (c >= 0xE000 && c <= 0xE01F) c = static_cast<char16_t>(c - 0xE000);
    if (c == 0x000E) c = 0x000A;
  }
}

SXString ShowControls(SXString text) {
  ShowControlsFrom(text, 0);
  return text;
}

// Appends UTF-8 text as SXFromUtf8 reads it; the plain ASCII that names and most values are
// made of is widened in place, without a string of its own.
void AppendUtf8(SXString& to, std::string_view utf8) {
  // One byte of 0x80 or above sends the whole text through SXFromUtf8. Nothing has been appended
  // by then, so no part is added twice.
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      to += SXFromUtf8(utf8);
      return;
    }
  }
  const size_t at = to.size();
  to.resize(at + utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) to[at + i] = static_cast<char16_t>(utf8[i]);
}

// Without entity substitution the parser hands an attribute's "&" over as "&#38;" (and never
// a bare "&"), so turning every "&#38;" back gives the value exactly.
SXString AttributeValue(const char* utf8) {
  if (utf8 == nullptr) return {};
  std::string value(utf8);
  ReplaceAll(value, "&#38;", "&");
  return ShowControls(SXFromUtf8(value));
}

std::string FileName(const SXString& path) {
  return SXToUtf8(path);
}

}  // namespace

const char* CNewXmlArch::ErrorText(int code) {
  if (code < 0 || code > kErrUnknown) code = kErrUnknown;
  return kErrorTexts[code];
}

CNewXmlArch::CNewXmlArch() {
  InitializeParserOnce();
}

CNewXmlArch::~CNewXmlArch() {
  // Must come before Close, which in storing mode would rename the unfinished temporary file over
  // the target.
  AbandonStoring();
  Close();
  CloseLog();
}

void CNewXmlArch::AbandonStoring() {
  if (mode_ != kStoring) return;
  // Never finished with Close: the file being replaced stays as it was.
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
  // With the mode closed, the Close that follows in the destructor, Reset, Open and OpenMemory no
  // longer commits anything.
  mode_ = kClosed;
}

void CNewXmlArch::Reset() {
  AbandonStoring();
  Close();
  mode_ = kClosed;
  depth_ = 0;
  error_ = kErrNone;
  // Open and Parse do not clear the collected messages, so they add up over several parses until
  // this point.
  errorText_.clear();
  path_.clear();
  table_ = nullptr;
  stack_.clear();
  skipIndex_ = -1;
  skipName_.clear();
}

bool CNewXmlArch::Open(const SXString& path, int mode, bool log) {
  AbandonStoring();
  Close();
  path_ = path;
  // Kept because Parse passes it on when it reopens the same path.
  logFlag_ = log;
  depth_ = 0;
  lineStart_ = false;
  writeFailed_ = false;
  const std::string name = FileName(path);
  if (mode == kStoring) {
    mode_ = kStoring;
    std::string temp = name + ".XXXXXX";
    // The temporary name is the target path plus a suffix, so both lie in one directory and the
    // rename in Close stays within one file system.
    const int fd = name.empty() ? -1 : mkstemp(temp.data());
    file_ = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file_ == nullptr) {
      // A valid descriptor here means fdopen failed and did not take it over, so it is closed and
      // its file removed by hand.
      if (fd >= 0) {
        ::close(fd);
        ::unlink(temp.c_str());
      }
      error_ = kErrOpenFile;
      mode_ = kClosed;
      return false;
    }
    tempPath_ = temp;
    Write("<?xml version='1.0' encoding='utf-8'?>\n");
    return true;
  }
  if (mode != kLoading) {
    error_ = kErrCommand;
    return false;
  }
  // The mode stays loading even if the file cannot be opened, so a table can still be set and
  // Parse tries the path again.
  mode_ = kLoading;
  file_ = name.empty() ? nullptr : std::fopen(name.c_str(), "rb");
  if (file_ == nullptr) {
    error_ = kErrOpenFile;
    return false;
  }
  if (log) OpenLog();
  return true;
}

// Ends a load or commits a store, and does little when nothing is open. After a load, mode_ and
// path_ are kept, which lets a later Parse open the same file again.
bool CNewXmlArch::Close() {
  if (parser_ != nullptr) {
    // Entity declarations are kept in a document of the parser's own that it does not free.
    if (parser_->myDoc != nullptr) xmlFreeDoc(parser_->myDoc);
    parser_->myDoc = nullptr;
    xmlFreeParserCtxt(parser_);
    parser_ = nullptr;
  }
  table_ = nullptr;
  stack_.clear();
  skipIndex_ = -1;
  skipName_.clear();
  depth_ = 0;
  lineStart_ = false;
  memory_ = nullptr;
  memorySize_ = memoryPos_ = 0;
  bool ok = true;
  if (mode_ == kStoring) {
    if (file_ != nullptr) {
      // The data must reach the disk before the rename, or a crash could leave the target name on
      // an incomplete file. The first failure skips the remaining steps.
      ok = !writeFailed_ && std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
      // fclose stands on the left of && so that the file is closed even when an earlier step
      // failed.
      ok = std::fclose(file_) == 0 && ok;
      file_ = nullptr;
      // rename swaps the new file in as one step; if anything failed, the old target stays and the
      // temporary file is removed.
      ok = ok && std::rename(tempPath_.c_str(), FileName(path_).c_str()) == 0;
      if (!ok) {
        ::unlink(tempPath_.c_str());
        error_ = kErrOpenFile;
      }
    }
    tempPath_.clear();
    mode_ = kClosed;
  } else if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  return ok;
}

// Accepted only while loading. Each run ends in Close, which drops the table, so another Parse
// needs this call again.
bool CNewXmlArch::SetTagTable(CTagTable* table) {
  if (mode_ != kLoading) return false;
  table_ = table;
  if (table_ != nullptr) table_->SetArchive(this);
  // Names found in another table are looked up again.
  nameSlots_.clear();
  namesKept_ = 0;
  return true;
}

size_t CNewXmlArch::ReadInput(char* buffer, size_t capacity) {
  if (memory_ != nullptr) {
    const size_t n = std::min(capacity, memorySize_ - memoryPos_);
    std::copy(memory_ + memoryPos_, memory_ + memoryPos_ + n, buffer);
    memoryPos_ += n;
    return n;
  }
  return file_ != nullptr ? std::fread(buffer, 1, capacity, file_) : 0;
}

int CNewXmlArch::Parse() {
  error_ = kErrNone;
  // A live parser_ means a handler called Parse from within a run. The error also ends that run,
  // because LogError stops the parser.
  if (mode_ != kLoading || parser_ != nullptr) {
    SetError(kErrCommand);
    return error_;
  }
  if (file_ == nullptr && memory_ == nullptr) {
    CTagTable* table = table_;  // Open forgets the table
    if (!Open(path_, kLoading, logFlag_)) {
      // Open sets its code without a message; going through SetError adds the text to errorText_
      // as well.
      error_ = kErrNone;
      SetError(kErrOpenFile);
      Close();
      return error_;
    }
    table_ = table;
  }
  return RunParser();
}

// The block is neither copied nor owned, so the caller must keep it alive until Parse returns.
bool CNewXmlArch::OpenMemory(const void* data, size_t size) {
  AbandonStoring();
  Close();
  path_.clear();
  logFlag_ = false;
  mode_ = kLoading;
  static const uint8_t kNothing = 0;
  // Null data still needs a non-null memory_, because Parse takes null as no input at hand and
  // would open path_ instead. With size 0 the run then ends in kErrParse.
  memory_ = data != nullptr ? static_cast<const uint8_t*>(data) : &kNothing;
  memorySize_ = data != nullptr ? size : 0;
  memoryPos_ = 0;
  return true;
}

int CNewXmlArch::RunParser() {
  if (table_ == nullptr || table_->GetArchive() == nullptr || table_->GetSerializer() == nullptr) {
    SetError(kErrInit);
    Close();
    return error_;
  }
  InitSAXHandler();
  stack_.clear();
  skipIndex_ = -1;
  // The table may have changed since the last parse; it holds still during this one.
  nameSlots_.assign(kNameSlots, NameSlot{});
  namesKept_ = 0;
  char head[8];
  // These first bytes go to the parser's constructor, where libxml2 uses them to detect the
  // encoding; the loop below reads on from there.
  const size_t first = ReadInput(head, sizeof head);
  if (first == 0) {
    SetError(kErrParse);  // nothing to read is not a document
    Close();
    return error_;
  }
  parser_ = xmlCreatePushParserCtxt(GetSAXHandler(), this, head, static_cast<int>(first), nullptr);
  if (parser_ == nullptr) {
    SetError(kErrCreate);
    Close();
    return error_;
  }
  // No network, no DTD loading, and entities stay unsubstituted.
  xmlCtxtUseOptions(parser_, XML_PARSE_NONET);
  parser_->replaceEntities = 0;
  parser_->loadsubset = 0;
  parser_->validate = 0;

  std::vector<char> chunk(chunkSize_);
  while (error_ == kErrNone) {
    const size_t n = ReadInput(chunk.data(), chunk.size());
    if (n == 0) break;
    // Callbacks run inside this call, so a handler must not call Close, Open or Reset, which free
    // the parser. Stop is the way to end a run early.
    const int rc = xmlParseChunk(parser_, chunk.data(), static_cast<int>(n), 0);
    // A code already set by a callback or by Stop is kept and not replaced by the general parse
    // error.
    if (rc != 0 && error_ == kErrNone) SetError(kErrParse);
  }
  if (error_ == kErrNone) {
    // The final call tells the parser that the input has ended, which is when an element left open
    // shows up as an error.
    const int rc = xmlParseChunk(parser_, nullptr, 0, 1);
    if (rc != 0 && error_ == kErrNone) SetError(kErrParse);
  }
  const int result = error_;
  Close();
  return result;
}

void CNewXmlArch::Stop() {
  // Set first, so the read loop ends and OnStartElement and OnEndElement call no handler for
  // events that still arrive.
  error_ = kErrTerminated;
  Warn(kErrTerminated);
  if (parser_ != nullptr) xmlStopParser(parser_);
}

int CNewXmlArch::GetLineNumber() const {
  return parser_ != nullptr ? xmlSAX2GetLineNumber(parser_) : -1;
}

int CNewXmlArch::GetColumnNumber() const {
  return parser_ != nullptr ? xmlSAX2GetColumnNumber(parser_) : -1;
}

int CNewXmlArch::GetTagId(SXStringView name) const {
  if (mode_ != kLoading || parser_ == nullptr || table_ == nullptr) return 0;
  return table_->GetTagId(name);
}

// Searches from the innermost element outward, so of two nested elements with the same name the
// deeper one is found.
int CNewXmlArch::LastIndexOf(SXStringView name) const {
  for (int i = static_cast<int>(stack_.size()) - 1; i >= 0; --i)
    if (stack_[i]->GetName() == name) return i;
  return -1;
}

// Without a name it tells whether a skip is on at all; with one, whether that element is where the
// skip ends. If "a" at index 1 is skipped and another "a" is open at index 3, the answer for "a"
// is false until the inner one has been popped.
bool CNewXmlArch::IsSkipping(SXStringView name) const {
  if (skipIndex_ < 0) return false;
  if (name.empty()) return true;
  return name == skipName_ && LastIndexOf(name) == skipIndex_;
}

bool CNewXmlArch::BeginSkip(SXStringView name) {
  const int index = LastIndexOf(name);
  if (index < 0) return false;
  // A skip can only move outward. With one at index 3, a request for index 1 replaces it, while
  // one for index 3 or 4 is already covered and answers false.
  if (skipIndex_ >= 0 && skipIndex_ <= index) return false;
  skipName_ = SXString(name);
  skipIndex_ = index;
  return true;
}

bool CNewXmlArch::SkipElement(SXStringView name) {
  if (mode_ != kLoading || parser_ == nullptr || table_ == nullptr) return false;
  CTagItem* item = table_->FindWide(name);
  if (item == nullptr) return false;
  // Done even when BeginSkip then answers false because the element is not open or is already
  // covered by a skip.
  item->ClearCurrentCell();
  return BeginSkip(name);
}

// --- parsing callbacks ---

void CNewXmlArch::OnSetDocumentLocator(_xmlSAXLocator* /*locator*/) {
  // Positions are read from the parser context itself.
}

void CNewXmlArch::OnEndDocument() {
  skipIndex_ = -1;
  skipName_.clear();
}

// Finds the table item for a parser name, with a cache keyed by the address of the name. libxml2
// normally keeps names in a dictionary, so a repeated name arrives at the same address and needs
// no conversion or table lookup. Names the table lacks are kept too, with a null item.
CTagItem* CNewXmlArch::ItemNamed(const char* name) {
  if (nameSlots_.empty()) nameSlots_.assign(kNameSlots, NameSlot{});
  const auto key = reinterpret_cast<uintptr_t>(name);
  // The top 8 bits of the product choose the first slot; collisions move on to the next slot,
  // wrapping at the end.
  size_t i = static_cast<size_t>((uint64_t{key} * 0x9E3779B97F4A7C15u) >> 56) % kNameSlots;
  for (; nameSlots_[i].at != nullptr; i = (i + 1) % kNameSlots) {
    NameSlot& slot = nameSlots_[i];
    if (slot.at != name) continue;
    if (std::strcmp(slot.utf8.c_str(), name) == 0) return slot.item;
    break;  // another name now lives at this address: the slot is refilled
  }
  // Only a new address counts, not a refilled slot. Emptying the cache once more than half would
  // be in use keeps free slots in it, without which the probing loop might never end.
  if (nameSlots_[i].at == nullptr && ++namesKept_ > kNameSlots / 2) {
    // A parser without a dictionary hands over names at ever new addresses.
    nameSlots_.assign(kNameSlots, NameSlot{});
    namesKept_ = 1;
    i = static_cast<size_t>((uint64_t{key} * 0x9E3779B97F4A7C15u) >> 56) % kNameSlots;
  }
  NameSlot& slot = nameSlots_[i];
  name_.clear();
  AppendUtf8(name_, name);
  slot.at = name;
  slot.utf8 = name;
  slot.item = table_->FindWide(name_);
  return slot.item;
}

void CNewXmlArch::OnStartElement(const char* name, const char** attributes) {
  if (table_ == nullptr || error_ != kErrNone) return;
  CTagItem* item = ItemNamed(name);
  // Unknown elements are not pushed, so their children are checked against the nearest known
  // ancestor.
  if (item == nullptr) return;  // not part of this format
  const SXString& itemName = item->GetName();
  CTagItem* parent = stack_.empty() ? nullptr : stack_.back();
  // Pushed even during a skip, so that every matching end tag has an entry to pop.
  stack_.push_back(item);
  if (IsSkipping()) return;
  if (!item->IsAllowedUnder(parent)) {
    SXString text = u"Misplaced tag " + itemName + u" is ignored.";
    if (text.size() > 256) text.resize(256);
    OnWarningText(text);
    // The element is already on the stack, so the skip covers its whole content and ends at its
    // own end tag.
    BeginSkip(itemName);
    return;
  }
  // The cell of the element's previous occurrence is refilled: an element costs no new cell.
  CNewParamCell* cell = item->GetCurrentCell();
  if (cell == nullptr) {
    item->SetCurrentCell(std::make_unique<CNewParamCell>());
    cell = item->GetCurrentCell();
  }
  if (const CNewParamCell* defaults = item->GetDefaultCell()) {
    *cell = *defaults;
  } else {
    cell->flags = CNewParamCell::kKeepAttributes | CNewParamCell::kKeepText;
    cell->cdata.present = false;
    cell->cdata.text.clear();
    cell->text.clear();
    cell->attributes.Clear();
  }
  for (const char** a = attributes; a != nullptr && a[0] != nullptr; a += 2)
    cell->attributes.Set(SXFromUtf8(a[0]), AttributeValue(a[1]));
  if (item->GetHandler() != nullptr) {
    table_->NoteFound(item);
    item->GetHandler()->OnTagStart(itemName);
  }
}

void CNewXmlArch::OnEndElement(const char* name) {
  if (table_ == nullptr || stack_.empty()) return;
  // Only the innermost open element of the table can end here: one name is one item.
  CTagItem* item = ItemNamed(name);
  // Ends of unknown elements stop here, as their starts were never pushed.
  if (item == nullptr || stack_.back() != item) return;
  const SXString& itemName = item->GetName();
  if (skipIndex_ >= 0) {
    // Must be asked before the pop, because IsSkipping looks the element up on the stack. The end
    // of a skipped element is not reported to its handler either.
    if (IsSkipping(itemName)) {
      skipIndex_ = -1;
      skipName_.clear();
    }
    stack_.pop_back();
    return;
  }
  // Popped before the handler runs, so during OnTagEnd the top of the stack is already the parent.
  stack_.pop_back();
  if (item->GetHandler() != nullptr && error_ == kErrNone) {
    table_->NoteFound(item);
    item->GetHandler()->OnTagEnd(itemName);
  }
}

// The parser may deliver one text in several pieces, so each is appended. Text inside an unknown
// element goes to the nearest known element around it.
void CNewXmlArch::OnCharacters(const char* utf8, int length) {
  if (IsSkipping() || stack_.empty() || length <= 0) return;
  CNewParamCell* cell = stack_.back()->GetCurrentCell();
  if (cell == nullptr) return;
  const size_t at = cell->text.size();
  AppendUtf8(cell->text, std::string_view(utf8, static_cast<size_t>(length)));
  ShowControlsFrom(cell->text, at);
}

void CNewXmlArch::OnCDataBlock(const char* utf8, int length) {
  // Unlike in OnCharacters, a length of 0 passes and marks the section as present.
  if (IsSkipping() || stack_.empty() || length < 0) return;
  CNewParamCell* cell = stack_.back()->GetCurrentCell();
  if (cell == nullptr) return;
  // The parser may hand one section over in pieces, and the writer splits "]]>" over two
  // sections: the pieces of one element belong together.
  cell->cdata.present = true;
  cell->cdata.text += ShowControls(SXFromUtf8(std::string_view(utf8, static_cast<size_t>(length))));
}

// --- errors and the log ---

void CNewXmlArch::SetError(int code) {
  if (code < kErrNone || code > kErrUnknown) code = kErrUnknown;
  if (code == kErrNone) {
    error_ = kErrNone;
    return;
  }
  LogError(SXFromUtf8(ErrorText(code)));
  // Set after LogError, which leaves kErrUnknown behind.
  error_ = code;
}

// Adds the message to errorText_ and the log, then stops a running parser. Called directly, it
// leaves kErrUnknown as the code.
void CNewXmlArch::LogError(const SXString& text) {
  const int line = GetLineNumber();
  std::string body = line >= 1 ? "Error [Line " + std::to_string(line) + "]: " : "Error: ";
  body += SXToUtf8(text);
  SXString wide = SXFromUtf8(body);
  // Leaves room for the line end: 1022 characters plus CR and LF make 1024.
  if (wide.size() > kMaxLogLine - 2) wide.resize(kMaxLogLine - 2);
  errorText_ += wide + u"\r\n";
  WriteLogLine(SXToUtf8(wide) + "\n");
  error_ = kErrUnknown;
  if (parser_ != nullptr) xmlStopParser(parser_);
}

void CNewXmlArch::Warn(int code) {
  OnWarningText(SXFromUtf8(ErrorText(code)));
}

SXString CNewXmlArch::LogPathFor(const SXString& path) {
  const size_t slash = path.find_last_of(u"/\\");
  const size_t nameStart = slash == SXString::npos ? 0 : slash + 1;
  const size_t dot = path.rfind(u'.');
  SXString base = path;
  // A dot counts as an extension only inside the file name and not at its start: "/a/b.xml" gives
  // "/a/b.xlog", "/a.d/b" gives "/a.d/b.xlog" and "/a/.cfg" gives "/a/.cfg.xlog".
  if (dot != SXString::npos && dot > nameStart) base = path.substr(0, dot);
  return base + u".xlog";
}

bool CNewXmlArch::OpenLog(const SXString& name) {
  CloseLog();
  SXString base = name.empty() ? path_ : name;
  // With neither a name nor a path, as after OpenMemory, the log is named after the local time and
  // lands in the working directory.
  if (base.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%2d_%d_%d_h%d_m%d_s%d", t.tm_year % 100, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    base = SXFromUtf8(stamp);
  }
  logPath_ = LogPathFor(base);
  log_ = std::fopen(SXToUtf8(logPath_).c_str(), "wb");
  logWritten_ = false;
  return log_ != nullptr;
}

void CNewXmlArch::CloseLog() {
  if (log_ == nullptr) return;
  std::fclose(log_);
  log_ = nullptr;
  // A log that never received a line is deleted, so a parse without messages leaves no file
  // behind.
  if (!logWritten_) std::remove(SXToUtf8(logPath_).c_str());
}

void CNewXmlArch::WriteLogLine(const std::string& line) {
  if (log_ == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), log_);
  // Flushed line by line, so the messages survive if the process dies during the parse.
  std::fflush(log_);
  logWritten_ = true;
}

// --- writing ---

CNewXmlArch& CNewXmlArch::Write(std::string_view text) {
  // Does nothing unless storing. A short write is only remembered here, which lets calls be
  // chained unchecked; Close then fails and keeps the old target.
  if (mode_ == kStoring && file_ != nullptr && !text.empty() &&
      std::fwrite(text.data(), 1, text.size(), file_) != text.size())
    writeFailed_ = true;
  return *this;
}

// Gives tabs only for the first request after NewLine and uses that state up. An end tag straight
// after text therefore gets none, while one after a child element is indented.
std::string CNewXmlArch::GetIndent(int depth) {
  if (!lineStart_) return {};
  lineStart_ = false;
  return std::string(static_cast<size_t>(std::clamp(depth, 0, 256)), '\t');
}

void CNewXmlArch::NewLine() {
  Write("\n");
  lineStart_ = true;
}

void CNewXmlArch::BeginElement(std::string_view name) {
  Write(GetCurrentIndent()).Write("<").Write(name);
  ++depth_;
}

void CNewXmlArch::EndStartTag() {
  Write(">");
}

void CNewXmlArch::EndStartTagCData() {
  Write("><![CDATA[");
}

void CNewXmlArch::EndEmptyElement() {
  --depth_;
  Write("/>");
  NewLine();
}

void CNewXmlArch::EndElement(std::string_view name) {
  // Lowered before the indent is taken, so the end tag lines up with its start tag.
  --depth_;
  Write(GetCurrentIndent()).Write("</").Write(name).Write(">");
  NewLine();
}

void CNewXmlArch::EndCDataElement(std::string_view name) {
  --depth_;
  Write(GetCurrentIndent()).Write("]]></").Write(name).Write(">");
  NewLine();
}

void CNewXmlArch::WriteCDataText(const SXString& text) {
  std::string utf8 = SXToUtf8(HideControls(text));
  // The end mark cannot stand inside a section, so "a]]>b" is written as two sections, "a]]" and
  // ">b", which OnCDataBlock joins again.
  ReplaceAll(utf8, "]]>", "]]]]><![CDATA[>");
  Write(utf8);
}

void CNewXmlArch::WriteCDataElement(std::string_view name, const SXString& text) {
  BeginElement(name);
  EndStartTagCData();
  WriteCDataText(text);
  EndCDataElement(name);
}

void CNewXmlArch::WriteEscaped(const SXString& text, bool attribute) {
  const std::string utf8 = SXToUtf8(HideControls(text));
  xmlChar* encoded = xmlEncodeEntitiesReentrant(nullptr, BAD_CAST utf8.c_str());
  if (encoded == nullptr) {
    // The text would be missing from the output, so the failure is recorded and Close will not
    // replace the target.
    writeFailed_ = true;
    return;
  }
  std::string out(reinterpret_cast<const char*>(encoded));
  xmlFree(encoded);
  // These replacements must follow the encoding, or the ampersands they add would be escaped a
  // second time.
  if (attribute) {
    // Values stand in single quotes, and attribute values lose raw tabs and line feeds.
    ReplaceAll(out, "'", "&apos;");
    ReplaceAll(out, "\n", "&#10;");
    ReplaceAll(out, "\t", "&#9;");
  }
  Write(out);
}

void CNewXmlArch::WriteBase64(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  char piece[400];
  for (size_t done = 0; done < size; done += 100) {
    // Each piece is encoded on its own, so padding can occur in mid-text, which CBase64::Decode
    // accepts. A full piece of 100 bytes gives 136 characters ending in "=="; 250 bytes give 136 +
    // 136 + 68.
    const size_t n = CBase64::Encode(bytes + done, piece, std::min<size_t>(100, size - done));
    Write(std::string_view(piece, n));
  }
}

// Writes the text unescaped, so it suits only values without quotes or markup characters, such as
// numbers, colors and booleans.
void CNewXmlArch::AttributeText(std::string_view name, std::string_view text) {
  Write(" ").Write(name).Write("='").Write(text).Write("'");
}

namespace {
std::string ColorText(SXColorRGB c) {
  return "RGB(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}
}  // namespace

void CNewXmlArch::WriteAttribute(std::string_view name, const SXString& value) {
  Write(" ").Write(name).Write("='");
  WriteEscaped(value, true);
  Write("'");
}
void CNewXmlArch::WriteAttribute(std::string_view name, const char16_t* value) {
  // Null writes no attribute at all, while an empty string writes one with an empty value.
  if (value != nullptr) WriteAttribute(name, SXString(value));
}
void CNewXmlArch::WriteAttribute(std::string_view name, const char* value) {
  if (value != nullptr) WriteAttribute(name, SXFromUtf8(value));
}
void CNewXmlArch::WriteAttribute(std::string_view name, SXColorRGB value) {
  AttributeText(name, ColorText(value));
}
void CNewXmlArch::WriteAttribute(std::string_view name, double value) {
  AttributeText(name, SXFormatDoubleC(value));
}
void CNewXmlArch::WriteAttribute(std::string_view name, float value) {
  AttributeText(name, SXFormatFloatC(value));
}
void CNewXmlArch::WriteAttribute(std::string_view name, long value) {
  AttributeText(name, std::to_string(value));
}
void CNewXmlArch::WriteAttribute(std::string_view name, short value) {
  AttributeText(name, std::to_string(value));
}
void CNewXmlArch::WriteAttribute(std::string_view name, int value) {
  AttributeText(name, std::to_string(value));
}
void CNewXmlArch::WriteAttribute(std::string_view name, char value) {
  // Going through unsigned char keeps the byte from being sign-extended: 0xE9 becomes U+00E9, not
  // U+FFE9.
  WriteAttribute(name, SXString(1, static_cast<char16_t>(static_cast<unsigned char>(value))));
}
void CNewXmlArch::WriteAttribute(std::string_view name, bool value) {
  AttributeText(name, value ? "TRUE" : "FALSE");
}
void CNewXmlArch::WriteAttribute(std::string_view name, const void* data, size_t size) {
  if (data == nullptr) return;
  Write(" ").Write(name).Write("='");
  WriteBase64(data, size);
  Write("'");
}

void CNewXmlArch::WriteValue(const SXString& value) {
  // As element content, quotes, tabs and line feeds do not get the extra replacements made for
  // attributes.
  WriteEscaped(value, false);
}
void CNewXmlArch::WriteValue(const char16_t* value) {
  if (value != nullptr) WriteEscaped(value, false);
}
void CNewXmlArch::WriteValue(const char* value) {
  if (value != nullptr) WriteEscaped(SXFromUtf8(value), false);
}
void CNewXmlArch::WriteValue(SXColorRGB value) {
  Write(ColorText(value));
}
void CNewXmlArch::WriteValue(double value) {
  Write(SXFormatDoubleC(value));
}
void CNewXmlArch::WriteValue(float value) {
  Write(SXFormatFloatC(value));
}
void CNewXmlArch::WriteValue(long value) {
  Write(std::to_string(value));
}
void CNewXmlArch::WriteValue(short value) {
  Write(std::to_string(value));
}
void CNewXmlArch::WriteValue(int value) {
  Write(std::to_string(value));
}
void CNewXmlArch::WriteValue(char value) {
  WriteEscaped(SXString(1, static_cast<char16_t>(static_cast<unsigned char>(value))), false);
}
void CNewXmlArch::WriteValue(bool value) {
  Write(value ? "TRUE" : "FALSE");
}
void CNewXmlArch::WriteValue(const void* data, size_t size) {
  if (data != nullptr) WriteBase64(data, size);
}

// Null data still gives an element, with no content, whereas the attribute form writes nothing.
void CNewXmlArch::WriteElement(std::string_view name, const void* data, size_t size) {
  BeginElement(name);
  EndStartTag();
  WriteValue(data, size);
  EndElement(name);
}
