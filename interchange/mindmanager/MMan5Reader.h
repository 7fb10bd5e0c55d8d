#pragma once
// The MindManager 5 map reader: a ".mmap" archive (or its bare "Document.xml") into one map
// record, read twice: first the style group into default records, then the topics.

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "framework/core/SXString.h"
#include "interchange/platform/IXZipReader.h"
#include "interchange/records/MMan5Records.h"

class CLMDocument;
class CMMan5Tags;

class CMMan5XmlSerializer {
 public:
  // Both passes over one XML file with one registered table; false with the first error line.
  bool Read(const std::string& path, CMMan5Tags& tags, MMan5MapRecord& map, std::string* error);
  // The same, with the file's bytes at hand (none: not at hand): both passes read them instead of
  // the file, the style pass without the topics; the path names the document.
  bool Read(const std::string& path, std::string_view bytes, CMMan5Tags& tags, MMan5MapRecord& map,
            std::string* error);
  // The warning lines of both passes, each once, one per line ("\n").
  const std::string& GetWarnings() const { return warnings_; }

 private:
  void AddWarnings(const std::string& text);

  std::string warnings_;
  std::set<std::string> seen_;
  std::string path_;
  MMan5TopicRecord* current_ = nullptr;
};

// The document as its style pass reads it: the content of each topic tree under the map
// (ap:OneTopic), which that pass skips, cut down to its line breaks, so that every line keeps its
// number in what the parser reports. False, with `out` left as it was, when the bytes are not
// plainly such a document (another encoding, a document type, a tree that does not end).
bool MMan5StylePassBytes(std::string_view xml, std::string& out);

// Fills the empty `map` from the file; false with the reason when the file is not a map that
// reads completely (the record is then to be discarded). The map's files are unpacked into a
// private folder the record keeps until it goes; nothing outside it is read or written.
// `warnings`, when given, receives what was passed over on the way (misplaced elements), one
// line each.
bool ReadMindManager5Map(const std::string& path, MMan5MapRecord& map, std::string* error,
                         const IXZipReader::Limits& limits = IXZipReader::Limits{},
                         std::string* warnings = nullptr);

struct MMan5ReadAheadState;

// A map file read on a thread of its own while the program does other work (builds its
// window): the import of the same file takes the records instead of reading the file, waiting
// for the thread when it is still reading. The thread touches nothing but the file, its own
// records and their private folder, and the XML library, which nothing else uses meanwhile (the
// program reads no other file before it opens this one, and a map's import waits for the thread
// first). One at a time; what no import took goes when this goes.
class MMan5ReadAhead {
 public:
  explicit MMan5ReadAhead(const std::string& path);
  ~MMan5ReadAhead();
  MMan5ReadAhead(const MMan5ReadAhead&) = delete;
  MMan5ReadAhead& operator=(const MMan5ReadAhead&) = delete;

  // False when no thread could be started, or another read ahead is pending: the import then
  // reads the file itself.
  bool IsStarted() const { return state_ != nullptr; }

 private:
  std::unique_ptr<MMan5ReadAheadState> state_;
};

// The import entry of a map document: reads the file and adds its map as a new page. After a
// successful import `error` holds the warnings the user is to see, empty when there were none.
bool ImportMindManager5(CLMDocument& document, const SXString& path, SXString& error);
// The entry of the older format, whose import library has no build here: says so.
bool ImportOlderFormat(CLMDocument& document, const SXString& path, SXString& error);
// Registers both with the document's import dispatch.
void IXRegisterImporters();
