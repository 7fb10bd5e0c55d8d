#pragma once
// The XML archive: writes indented UTF-8 XML through typed writers, and reads XML with the
// libxml2 push parser against a tag table, with numbered errors and an optional ".xlog" log.
// Input is untrusted: entities are never substituted, no DTD or external entity is loaded, and
// nothing is fetched over the network.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/xml/CSAXInterface.h"
#include "framework/xml/CTagTable.h"

struct _xmlParserCtxt;

// A colour as three bytes, written "RGB(r,g,b)".
struct SXColorRGB {
  uint8_t r = 0, g = 0, b = 0;
};

class CNewXmlArch : public CSAXInterface {
 public:
  enum Mode : int { kClosed = -1, kStoring = 0, kLoading = 1 };
  enum Error : int {
    kErrNone = 0,
    kErrTerminated = 1,
    kErrCreate = 2,
    kErrMemory = 3,
    kErrLibrary = 4,
    kErrInit = 5,
    kErrOpenFile = 6,
    kErrCommand = 7,
    kErrParse = 8,
    kErrTypeMismatch = 9,
    kErrDuplicate = 10,
    kErrMisplaced = 11,
    kErrMissingAttribute = 12,
    kErrUnknown = 13,
  };
  static const char* ErrorText(int code);

  CNewXmlArch();
  ~CNewXmlArch() override;  // closes the archive, not the log

  // --- state ---
  // Storing writes beside `path` and replaces it on Close (a store not closed, by the
  // destructor or another Open, leaves the file as it was); loading opens it for reading. With
  // `log` set (loading), a log "<name>.xlog" is opened beside the file.
  bool Open(const SXString& path, int mode, bool log = false);
  // Storing: finishes the file (false when it could not be written whole). Loading: releases
  // the parser and the file.
  bool Close();
  void Reset();
  bool IsOpen() const { return mode_ != kClosed && (file_ != nullptr || memory_ != nullptr); }
  bool IsLoading() const { return mode_ == kLoading; }
  bool IsStoring() const { return mode_ == kStoring; }
  bool IsParsing() const { return parser_ != nullptr; }
  const SXString& GetPath() const { return path_; }

  // --- reading ---
  // Loading only: binds the table and hands it this archive.
  bool SetTagTable(CTagTable* table);
  CTagTable* GetTagTable() const { return table_; }
  // Bytes handed to the parser per step after the first 8. Any size gives the same result.
  void SetChunkSize(size_t bytes) { chunkSize_ = bytes > 0 ? bytes : 1; }
  // Opens bytes held in memory (for example from the clipboard) for loading; they must stay
  // valid until the parse ends.
  bool OpenMemory(const void* data, size_t size);
  // Parses what is open (or the stored path); answers the final error code.
  int Parse();
  // A handler's way to end the parse (code 1).
  void Stop();
  int GetElementDepth() const { return static_cast<int>(stack_.size()); }
  int GetLineNumber() const;    // -1 when not parsing
  int GetColumnNumber() const;  // -1 when not parsing
  int GetTagId(SXStringView name) const;
  // Skips the named open element with its whole subtree (its current cell is dropped).
  bool SkipElement(SXStringView name);
  bool IsSkipping(SXStringView name = {}) const;
  bool BeginSkip(SXStringView name);

  // --- errors and the log ---
  int GetError() const { return error_; }
  const SXString& GetErrorText() const { return errorText_; }
  // Codes outside 0..13 become 13; 0 clears; any other is logged, then kept.
  void SetError(int code);
  // Logs "Error [Line n]: text" and sets code 13.
  void LogError(const SXString& text);
  void Warn(int code);
  // An empty name takes the open file's path. The extension of the file name (never of a
  // folder) becomes ".xlog".
  bool OpenLog(const SXString& name = {});
  // Closes the log; a log into which nothing was written is removed.
  void CloseLog();
  bool IsLogOpen() const { return log_ != nullptr; }
  const SXString& GetLogPath() const { return logPath_; }
  static SXString LogPathFor(const SXString& path);

  // --- writing ---
  CNewXmlArch& Write(std::string_view text);
  std::string GetIndent(int depth);
  std::string GetCurrentIndent() { return GetIndent(depth_); }
  void NewLine();
  void BeginElement(std::string_view name);
  void EndStartTag();
  void EndStartTagCData();
  void EndEmptyElement();
  void EndElement(std::string_view name);
  void EndCDataElement(std::string_view name);
  // The text goes out as it is (no character dropped); "]]>" inside it is split over two
  // sections so that it cannot end the section early.
  void WriteCDataText(const SXString& text);
  void WriteCDataElement(std::string_view name, const SXString& text);

  // Attribute writers: " name='value'" (nothing for a null pointer).
  void WriteAttribute(std::string_view name, const SXString& value);
  void WriteAttribute(std::string_view name, const char16_t* value);
  void WriteAttribute(std::string_view name, const char* value);
  void WriteAttribute(std::string_view name, SXColorRGB value);
  void WriteAttribute(std::string_view name, double value);
  void WriteAttribute(std::string_view name, float value);
  void WriteAttribute(std::string_view name, long value);
  void WriteAttribute(std::string_view name, short value);
  void WriteAttribute(std::string_view name, int value);
  void WriteAttribute(std::string_view name, char value);
  void WriteAttribute(std::string_view name, bool value);
  void WriteAttribute(std::string_view name, const void* data, size_t size);

  // Value writers: the value as element content.
  void WriteValue(const SXString& value);
  void WriteValue(const char16_t* value);
  void WriteValue(const char* value);
  void WriteValue(SXColorRGB value);
  void WriteValue(double value);
  void WriteValue(float value);
  void WriteValue(long value);
  void WriteValue(short value);
  void WriteValue(int value);
  void WriteValue(char value);
  void WriteValue(bool value);
  void WriteValue(const void* data, size_t size);

  // Element writers: start tag, value, end tag and line end.
  template <typename T>
  void WriteElement(std::string_view name, const T& value) {
    BeginElement(name);
    EndStartTag();
    WriteValue(value);
    EndElement(name);
  }
  void WriteElement(std::string_view name, const void* data, size_t size);

 protected:
  // Where warnings go ("Misplaced tag x is ignored."); nothing here.
  virtual void OnWarningText(const SXString& /*text*/) {}

  void OnSetDocumentLocator(_xmlSAXLocator* locator) override;
  void OnEndDocument() override;
  void OnStartElement(const char* name, const char** attributes) override;
  void OnEndElement(const char* name) override;
  void OnCharacters(const char* utf8, int length) override;
  void OnCDataBlock(const char* utf8, int length) override;

 private:
  void AbandonStoring();
  // Reads the next bytes of input; 0 at the end.
  size_t ReadInput(char* buffer, size_t capacity);
  int RunParser();
  void WriteEscaped(const SXString& text, bool attribute);
  void WriteBase64(const void* data, size_t size);
  void AttributeText(std::string_view name, std::string_view text);
  int LastIndexOf(SXStringView name) const;
  void WriteLogLine(const std::string& line);
  // The table's item of an element name as the parser hands it over (null: not in the table).
  CTagItem* ItemNamed(const char* name);

  int mode_ = kClosed;
  SXString path_;
  FILE* file_ = nullptr;
  std::string tempPath_;  // storing: written here, renamed over path_ on Close
  bool writeFailed_ = false;
  const uint8_t* memory_ = nullptr;
  size_t memorySize_ = 0;
  size_t memoryPos_ = 0;

  FILE* log_ = nullptr;
  SXString logPath_;
  bool logWritten_ = false;
  bool logFlag_ = false;

  CTagTable* table_ = nullptr;
  _xmlParserCtxt* parser_ = nullptr;
  std::vector<CTagItem*> stack_;
  SXString name_;  // the name of the element being handled, kept to reuse its room
  // Names the parser handed over, by address: it gives each distinct name from one dictionary,
  // so an element's start and end find their item without widening and hashing the name. The
  // bytes are compared as well, so a name at a reused address is looked up afresh.
  // An open-addressed table, at most half full: a format knows a few dozen names.
  struct NameSlot {
    const char* at = nullptr;
    std::string utf8;
    CTagItem* item = nullptr;
  };
  static constexpr size_t kNameSlots = 256;
  std::vector<NameSlot> nameSlots_;
  size_t namesKept_ = 0;
  SXString skipName_;
  int skipIndex_ = -1;
  size_t chunkSize_ = 16384;

  int error_ = kErrNone;
  SXString errorText_;
  int depth_ = 0;
  bool lineStart_ = false;
};
