/*
 * Reads an XML document through libxml2's push parser into the cells of a tag table. Read feeds
 * the bytes in pieces from a file or from memory; the C callbacks pass the parser's events to the
 * SAX object, which keeps a stack of the open elements the table holds, fills their cells with
 * attributes and text, and calls their delegates. A misplaced element, or one a caller asks to
 * skip, silences what is inside it up to its end tag. An error code set on the way stops the
 * feeding. The table must be set before Read, which forgets it again when the parse is over.
 */
#include "interchange/xml/IX5NewXmlArch.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "framework/xml/CNewXmlArch.h"

namespace {

// Chunks handed to the push parser; the parser accumulates them itself.
constexpr size_t kChunk = 64 * 1024;

// libxml2 takes a null input as a load that failed, so no file or address named by the document is
// opened.
xmlParserInputPtr RefuseExternalLoad(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

// The library is set up once, but the loader is set again on each call: it is one setting for the
// whole process, so it also governs other users of libxml2 there.
void InitialiseLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  // Whatever else installed a loader, nothing outside the file is ever fetched for us.
  xmlSetExternalEntityLoader(&RefuseExternalLoad);
}

// Without entity substitution libxml2 hands every '&' of an attribute value on as "&#38;" (and
// only that form), so that a value can be parsed again; the value the file means is what
// remains when each is undone once.
std::string UnescapeAttribute(std::string_view raw) {
  constexpr std::string_view kAmpersand = "&#38;";
  std::string out;
  out.reserve(raw.size());
  // One pass, and what is written is not searched again: "a&#38;#38;b" becomes "a&#38;b", not
  // "a&b".
  size_t at = 0;
  for (size_t hit; (hit = raw.find(kAmpersand, at)) != std::string_view::npos;
       at = hit + kAmpersand.size()) {
    out.append(raw.substr(at, hit - at));
    out += '&';
  }
  out.append(raw.substr(at));
  return out;
}

// Read gives the SAX object to the parser as user data, and it comes back as the first argument of
// each callback.
CIX5NewSaxInterface* Adapter(void* ctx) {
  return static_cast<CIX5NewSaxInterface*>(ctx);
}

// Prints twice, first only to learn the length. A va_list cannot be walked a second time, so the
// measuring uses a copy. The extra byte is for the terminator and is cut off again, as are line
// ends at the end of the message.
std::string Format(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void OnSetLocator(void*, xmlSAXLocatorPtr) {}
void OnStartDocument(void* ctx) {
  Adapter(ctx)->StartDocument();
}
void OnEndDocument(void* ctx) {
  Adapter(ctx)->EndDocument();
}
void OnStartElement(void* ctx, const xmlChar* name, const xmlChar** attributes) {
  Adapter(ctx)->StartElement(reinterpret_cast<const char*>(name),
                             reinterpret_cast<const char* const*>(attributes));
}
void OnEndElement(void* ctx, const xmlChar* name) {
  Adapter(ctx)->EndElement(reinterpret_cast<const char*>(name));
}
void OnCharacters(void* ctx, const xmlChar* text, int length) {
  Adapter(ctx)->Characters(reinterpret_cast<const char*>(text), length);
}
void OnWarning(void* ctx, const char* format, ...) {
  if (!format || Adapter(ctx)->IsSkipping()) return;
  va_list args;
  va_start(args, format);
  const std::string message = Format(format, args);
  va_end(args);
  Adapter(ctx)->Warning(message);
}
void OnError(void* ctx, const char* format, ...) {
  // Errors count inside skipped elements too: the document is broken wherever it breaks.
  if (!format) return;
  va_list args;
  va_start(args, format);
  const std::string message = Format(format, args);
  va_end(args);
  Adapter(ctx)->Error(message);
}

}  // namespace

CIX5NewSaxInterface::CIX5NewSaxInterface(CIX5NewXmlArch* archive)
    : archive_(archive), handler_(new xmlSAXHandler{}) {}

CIX5NewSaxInterface::~CIX5NewSaxInterface() {
  delete handler_;
}

void CIX5NewSaxInterface::Initialise() {
  // A first-generation table: names arrive qualified ("ap:Topic"), CDATA through characters,
  // and with no entity callbacks no entity declared in the document is ever expanded.
  *handler_ = xmlSAXHandler{};
  handler_->setDocumentLocator = &OnSetLocator;
  handler_->startDocument = &OnStartDocument;
  handler_->endDocument = &OnEndDocument;
  handler_->startElement = &OnStartElement;
  handler_->endElement = &OnEndElement;
  handler_->characters = &OnCharacters;
  handler_->warning = &OnWarning;
  handler_->error = &OnError;
  handler_->fatalError = &OnError;
  // Without XML_SAX2_MAGIC here libxml2 keeps to startElement and endElement and leaves their
  // namespace forms alone.
  handler_->initialized = 0;
}

void CIX5NewSaxInterface::EndDocument() {
  skipName_.clear();
  skipDepth_ = -1;
}

// Elements nested in others of the same name share one item, which then stands on the stack
// several times; searching from the top finds the innermost.
int CIX5NewSaxInterface::TopmostIndex(const CIX5TagItem* item) const {
  for (size_t i = stack_.size(); i-- > 0;)
    if (stack_[i] == item) return static_cast<int>(i);
  return -1;
}

// The name alone is not enough: if the skip began at index 2 and an element of the same name ends
// at index 4, then 4 differs from 2 and the skip goes on. The element must still be on the stack
// when this is asked.
bool CIX5NewSaxInterface::StartedSkip(const char* name) {
  if (!table_ || skipName_ != name) return false;
  return TopmostIndex(table_->Lookup(name)) == skipDepth_;
}

bool CIX5NewSaxInterface::Skip(std::string_view name) {
  if (!table_) return false;
  const int index = TopmostIndex(table_->Lookup(name));
  if (index < 0) return false;
  // The outermost skip wins, as it ends last: while one from index 2 runs, a request for index 4
  // is refused and one for index 1 takes over.
  if (skipDepth_ >= 0 && index >= skipDepth_) return false;
  skipName_ = name;
  skipDepth_ = index;
  return true;
}

void CIX5NewSaxInterface::StartElement(const char* name, const char* const* attributes) {
  if (!table_ || !name) return;
  CIX5TagItem* item = table_->Lookup(name);
  if (!item) return;  // not held: transparent, its text goes to the enclosing element
  CIX5TagItem* parent = stack_.empty() ? nullptr : stack_.back();
  // Pushed even while skipping, so that each end tag meets its own item on top and the depth of
  // the skip stays comparable. The parent is read before this, or the element would be its own.
  stack_.push_back(item);
  if (IsSkipping()) return;
  if (item->IsAllowedUnder(parent)) {
    CIX5NewParamCell& cell =
        item->StartCurrentCell(CIX5NewParamCell::kKeepAttributes | CIX5NewParamCell::kKeepText);
    if (attributes) {
      // Names and values alternate, and a null name ends the list.
      for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        const std::string_view value = attributes[i + 1] ? attributes[i + 1] : "";
        if (value.find('&') != std::string_view::npos) {
          cell.SetAttribute(attributes[i], UnescapeAttribute(value));
        } else {
          cell.SetAttribute(attributes[i], value);
        }
      }
    }
    // Called after the attributes are stored, so the delegate can read them from the cell.
    if (CIX5TagDelegateVoid* delegate = item->GetDelegate()) delegate->Start(name);
  } else {
    archive_->LogWarning(std::string("Misplaced tag ") + name + " is ignored.");
    // Works because the item is already on the stack, where Skip looks for it.
    Skip(name);
  }
}

void CIX5NewSaxInterface::EndElement(const char* name) {
  if (!table_ || !name || stack_.empty()) return;
  CIX5TagItem* item = table_->Lookup(name);
  // Names the table does not hold were never pushed, so their end tags must not pop anything.
  if (!item || item != stack_.back()) return;
  // Taken before the skip is cleared, so the element that carried the skip gets no End either,
  // even if its own Start ran and asked for the skip.
  const bool wasSkipping = IsSkipping();
  if (wasSkipping && IsSkipping(name)) {
    skipName_.clear();
    skipDepth_ = -1;
  }
  stack_.pop_back();
  if (!wasSkipping)
    if (CIX5TagDelegateVoid* delegate = item->GetDelegate()) delegate->End(name);
}

// The parser may deliver one run of text in several pieces, so text is appended. It goes to the
// innermost held element, and is dropped if that has no current cell.
void CIX5NewSaxInterface::Characters(const char* text, int length) {
  if (IsSkipping() || !text || length <= 0 || stack_.empty()) return;
  if (CIX5NewParamCell* cell = stack_.back()->GetCurrentCell())
    cell->AppendText(std::string_view(text, static_cast<size_t>(length)));
}

void CIX5NewSaxInterface::Warning(const std::string& message) {
  archive_->LogWarning(message);
}

void CIX5NewSaxInterface::Error(const std::string& message) {
  archive_->LogError(message);
}

const char* CIX5NewSaxInterface::GetPublicId() const {
  return nullptr;
}

const char* CIX5NewSaxInterface::GetSystemId() const {
  if (!context_ || !context_->input) return nullptr;
  return context_->input->filename;
}

int CIX5NewSaxInterface::GetLineNumber() const {
  return context_ ? xmlSAX2GetLineNumber(context_) : -1;
}

int CIX5NewSaxInterface::GetColumnNumber() const {
  return context_ ? xmlSAX2GetColumnNumber(context_) : -1;
}

CIX5NewXmlArch::CIX5NewXmlArch(const std::string& path, int mode, bool log) {
  InitialiseLibxml();
  // Must come before Open, whose path, mode and error it would otherwise wipe.
  Reset();
  Open(path, mode, log);
}

CIX5NewXmlArch::~CIX5NewXmlArch() {
  Close();
}

void CIX5NewXmlArch::InitialiseLibrary() {
  InitialiseLibxml();
}

const char* CIX5NewXmlArch::GetErrorMessage(int code) {
  // The same codes and texts as the framework's archive.
  static_assert(static_cast<int>(kUnknown) == static_cast<int>(CNewXmlArch::kErrUnknown));
  return CNewXmlArch::ErrorText(code);
}

bool CIX5NewXmlArch::Reset() {
  Close();
  error_ = kNoError;
  mode_ = kNone;
  errorText_.clear();
  warningText_.clear();
  path_.clear();
  return true;
}

bool CIX5NewXmlArch::Open(const std::string& path, int mode, bool /*log*/) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  path_ = path;
  mode_ = mode;
  // Only reading is ever asked for; anything else is not opened at all.
  if (mode == kReading && !path.empty()) file_ = std::fopen(path.c_str(), "rb");
  // An empty path or a mode other than reading ends here too, with kCantOpen.
  if (!file_) error_ = kCantOpen;
  return IsOpen();
}

void CIX5NewXmlArch::FreeContext() {
  if (!context_) return;
  // xmlFreeParserCtxt does not free the document, so it goes first, while the context still leads
  // to it.
  if (context_->myDoc) xmlFreeDoc(context_->myDoc);
  context_->myDoc = nullptr;
  xmlFreeParserCtxt(context_);
  context_ = nullptr;
}

// The context goes before the SAX object it holds as user data. The table is not owned and only
// forgotten, so another Read needs SetTagTable again. The mode, path, error code and collected
// texts stay.
void CIX5NewXmlArch::Close() {
  FreeContext();
  delete sax_;
  sax_ = nullptr;
  table_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void CIX5NewXmlArch::SetTagTable(CIX5TagTable* table) {
  if (!IsReading()) return;
  table_ = table;
  if (table) table->SetArchive(this);
}

int CIX5NewXmlArch::Read() {
  error_ = kNoError;
  // A delegate that calls Read during a parse is turned away here, before the running context is
  // touched.
  if (!IsReading() || IsParsing()) return error_ = kCantProcess;
  // An earlier Read has closed the file, so it is opened afresh from its stored path.
  if (!fromBytes_ && !file_ && !Open(path_, mode_)) return error_ = kCantOpen;
  if (!table_ || !table_->GetOwner() || !table_->GetArchive()) return error_ = kInitialization;
  CIX5TagTable* table = table_;
  sax_ = CreateSaxInterface();
  if (!sax_) return error_ = kNoMemory;
  sax_->SetTagTable(table);
  sax_->Initialise();

  // The bytes in the same pieces as the file's reads.
  size_t taken = 0;
  const auto next = [&](char* into, size_t most) -> size_t {
    if (!fromBytes_) return std::fread(into, 1, most, file_);
    const size_t n = std::min(most, bytes_.size() - taken);
    std::memcpy(into, bytes_.data() + taken, n);
    taken += n;
    return n;
  };
  std::vector<char> buffer(kChunk);
  char head[8];
  // The parser is created with the first few bytes because libxml2 detects the encoding from them;
  // the loop carries on after them.
  const size_t first = next(head, sizeof head);
  if (first > 0) {
    context_ = xmlCreatePushParserCtxt(sax_->GetHandlerTable(), sax_, head, static_cast<int>(first),
                                       path_.c_str());
  }
  if (context_) {
    // Never XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE: entities stay unexpanded
    // and libxml2's own limits on depth and sizes hold.
    xmlCtxtUseOptions(context_, XML_PARSE_NONET);
    sax_->SetParserContext(context_);
    while (error_ == kNoError) {
      const size_t n = next(buffer.data(), buffer.size());
      if (n == 0) break;
      // A code set by a callback is kept: LogError leaves kUnknown and Terminate kTerminated, so
      // kParsing stands only where no callback set one.
      if (xmlParseChunk(context_, buffer.data(), static_cast<int>(n), 0) != 0 && error_ == kNoError)
        error_ = kParsing;
      if (error_ != kNoError) StopParser();
    }
    // The empty last chunk tells the parser that the input is over; elements still open are found
    // out here.
    if (error_ == kNoError && xmlParseChunk(context_, nullptr, 0, 1) != 0 && error_ == kNoError)
      error_ = kParsing;
  }
  const int result = error_;
  Close();
  return result;
}

void CIX5NewXmlArch::StopParser() {
  if (context_) xmlStopParser(context_);
}

// Takes effect when the chunk being parsed is done: Read then leaves its loop, and until then
// events can still arrive. It is logged as a warning because LogError would replace the code with
// kUnknown.
void CIX5NewXmlArch::Terminate() {
  error_ = kTerminated;
  Warn(kTerminated);
}

int CIX5NewXmlArch::LogError(std::string_view message) {
  const int line = GetLineNumber();
  std::string text = line < 1 ? "Error: " : "Error [Line " + std::to_string(line) + "]: ";
  errorText_ += text.append(message).append("\r\n");
  error_ = kUnknown;
  return kUnknown;
}

void CIX5NewXmlArch::LogWarning(std::string_view message) {
  const int line = GetLineNumber();
  std::string text = line < 1 ? "Warning: " : "Warning [line " + std::to_string(line) + "]: ";
  warningText_ += text.append(message).append("\r\n");
}

int CIX5NewXmlArch::SetError(int code) {
  if (code < 0 || code > kUnknown) code = kUnknown;
  if (code == kNoError) {
    error_ = kNoError;
    return error_;
  }
  LogError(GetErrorMessage(code));
  // Set again after LogError, which has just put kUnknown in its place.
  error_ = code;
  return code;
}

// Unlike SetError, this passes over codes out of range and leaves the error code alone.
void CIX5NewXmlArch::Warn(int code) {
  if (code >= 1 && code <= kUnknown) LogWarning(GetErrorMessage(code));
}

const char* CIX5NewXmlArch::GetPublicId() const {
  return sax_ ? sax_->GetPublicId() : nullptr;
}

const char* CIX5NewXmlArch::GetSystemId() const {
  return sax_ ? sax_->GetSystemId() : nullptr;
}

int CIX5NewXmlArch::GetLineNumber() const {
  return IsReading() && sax_ ? sax_->GetLineNumber() : -1;
}

int CIX5NewXmlArch::GetColumnNumber() const {
  return IsReading() && sax_ ? sax_->GetColumnNumber() : -1;
}

int CIX5NewXmlArch::GetDepth() const {
  return IsReading() && sax_ ? sax_->GetDepth() : 0;
}

CIX5NewParamCell* CIX5NewXmlArch::GetCurrentCell(std::string_view name) {
  return IsReading() && IsParsing() && table_ ? table_->GetCell(name) : nullptr;
}

bool CIX5NewXmlArch::SkipElement(std::string_view name) {
  if (!IsReading() || !IsParsing() || !table_) return false;
  CIX5TagItem* item = table_->Lookup(name);
  if (!item) return false;
  // Drops what the element has gathered so far. This happens even if Skip then answers false, as
  // it does for a name that is not open or lies inside a wider skip.
  item->ClearCurrentCell();
  return sax_->Skip(name);
}
