#pragma once
// Reads one XML file through libxml2's push parser, checks every element against a tag table,
// fills the elements' value cells and calls their handlers; collects error and warning lines.
// Never substitutes entities, loads a DTD or fetches anything outside the file.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/xml/IX5TagTable.h"

struct _xmlParserCtxt;
struct _xmlSAXHandler;

class CIX5NewXmlArch;

// The SAX side of one reading: the stack of open registered elements and the skip state.
class CIX5NewSaxInterface {
 public:
  explicit CIX5NewSaxInterface(CIX5NewXmlArch* archive);
  virtual ~CIX5NewSaxInterface();
  CIX5NewSaxInterface(const CIX5NewSaxInterface&) = delete;
  CIX5NewSaxInterface& operator=(const CIX5NewSaxInterface&) = delete;

  // Fills the handler table; the callbacks reach this object through the parser's user data.
  virtual void Initialise();
  void SetTagTable(CIX5TagTable* table) { table_ = table; }
  _xmlSAXHandler* GetHandlerTable() { return handler_; }
  void SetParserContext(_xmlParserCtxt* context) { context_ = context; }
  _xmlParserCtxt* GetParserContext() const { return context_; }

  virtual void StartDocument() {}
  virtual void EndDocument();
  virtual void StartElement(const char* name, const char* const* attributes);
  virtual void EndElement(const char* name);
  virtual void Characters(const char* text, int length);
  virtual void Warning(const std::string& message);
  virtual void Error(const std::string& message);

  const char* GetPublicId() const;
  const char* GetSystemId() const;
  int GetLineNumber() const;
  int GetColumnNumber() const;
  int GetDepth() const { return static_cast<int>(stack_.size()); }
  // Without a name: whether any skip is active; with one: whether that element started it.
  bool IsSkipping(const char* name = nullptr) {
    return skipDepth_ >= 0 && (!name || StartedSkip(name));
  }
  // Skips the innermost open occurrence of the element with all its content.
  bool Skip(std::string_view name);

 private:
  int TopmostIndex(const CIX5TagItem* item) const;
  // Whether the innermost open occurrence of the element started the skip.
  bool StartedSkip(const char* name);

  CIX5NewXmlArch* archive_;
  CIX5TagTable* table_ = nullptr;
  _xmlParserCtxt* context_ = nullptr;
  _xmlSAXHandler* handler_;
  std::vector<CIX5TagItem*> stack_;
  std::string skipName_;
  int skipDepth_ = -1;
};

class CIX5NewXmlArch {
 public:
  enum ErrorCode : int {
    kNoError = 0,
    kTerminated = 1,
    kCantCreate = 2,
    kNoMemory = 3,
    kNoLibrary = 4,
    kInitialization = 5,
    kCantOpen = 6,
    kCantProcess = 7,
    kParsing = 8,
    kTypeMismatch = 9,
    kDuplicate = 10,
    kMisplaced = 11,
    kMissingAttribute = 12,
    kUnknown = 13,
  };
  enum Mode : int { kNone = -1, kWriting = 0, kReading = 1 };

  // Opens the path; the readers of this library only ever read.
  explicit CIX5NewXmlArch(const std::string& path, int mode = kReading, bool log = false);
  virtual ~CIX5NewXmlArch();
  CIX5NewXmlArch(const CIX5NewXmlArch&) = delete;
  CIX5NewXmlArch& operator=(const CIX5NewXmlArch&) = delete;

  static const char* GetErrorMessage(int code);
  // Sets up the XML library, as every archive does; once first on a thread that starts another
  // to read with it.
  static void InitialiseLibrary();

  virtual bool Reset();
  virtual bool Open(const std::string& path, int mode, bool log = false);
  virtual void Terminate();
  virtual void Close();
  virtual void SetTagTable(CIX5TagTable* table);
  // Parses the whole file; answers the error code (0 when it was read completely).
  virtual int Read();
  // Reads these bytes instead of the file, as if the file held them (the caller keeps them
  // until Read returns); the path still names the document in what the parser reports.
  void ReadBytes(std::string_view bytes) {
    bytes_ = bytes;
    fromBytes_ = true;
  }
  virtual void StopParser();

  bool IsOpen() const { return file_ != nullptr; }
  bool IsReading() const { return mode_ == kReading; }
  bool IsWriting() const { return mode_ == kWriting; }
  bool IsParsing() const { return context_ != nullptr && sax_ != nullptr; }
  bool TagTableValid() const { return table_ != nullptr && table_->IsValid(); }
  const std::string& GetPath() const { return path_; }
  int GetErrorCode() const { return error_; }
  const std::string& GetErrorText() const { return errorText_; }
  const std::string& GetWarningText() const { return warningText_; }

  // Appends "Error [Line n]: message" and sets code 13; answers 13.
  virtual int LogError(std::string_view message);
  virtual void LogWarning(std::string_view message);
  // Logs the code's message as an error and keeps the code (0 clears it, other codes count as 13).
  virtual int SetError(int code);
  virtual void Warn(int code);

  const char* GetPublicId() const;
  const char* GetSystemId() const;
  int GetLineNumber() const;
  int GetColumnNumber() const;
  int GetDepth() const;
  CIX5NewParamCell* GetCurrentCell(std::string_view name);
  // From a start handler: ignores the element and everything inside it.
  bool SkipElement(std::string_view name);

 protected:
  // Makes the SAX adapter of one reading; the OPML reader makes its own kind.
  virtual CIX5NewSaxInterface* CreateSaxInterface() { return new CIX5NewSaxInterface(this); }

 private:
  void FreeContext();

  int error_ = kNoError;
  std::string errorText_;
  std::string warningText_;
  int mode_ = kNone;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string_view bytes_;
  bool fromBytes_ = false;
  CIX5NewSaxInterface* sax_ = nullptr;
  _xmlParserCtxt* context_ = nullptr;
  CIX5TagTable* table_ = nullptr;
};
