#include "interchange/mindmanager/MMan5Reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "document/import/LMImportEntryPoints.h"
#include "framework/core/SXHeapWarmer.h"
#include "framework/core/SXPhaseTrace.h"
#include "interchange/mindmanager/CMMan5Tags.h"
#include "interchange/platform/IXPrivateFolder.h"
#include "interchange/platform/IXZipReader.h"
#include "interchange/records/CLMMapRecordConverter.h"
#include "interchange/xml/IX5NewXmlArch.h"

namespace {

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find("\r\n"));
  return line;
}

// So many lines of warnings are shown at most; the rest are counted.
constexpr size_t kShownWarnings = 12;

// The launch-trace marks are the importing thread's: a read ahead leaves them out.
thread_local bool tMarked = true;

void Mark(const char* phase) {
  if (tMarked) SXPhaseTrace::Mark(phase);
}

constexpr size_t kNone = std::string_view::npos;

// A bare document is held in memory for its style pass up to this size; a larger one is only
// read as it is parsed.
constexpr uintmax_t kLargestHeldFile = uintmax_t{256} << 20;

// The file's bytes, or none when it is larger than that or cannot be read.
void ReadSmallFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::error_code failed;
  const uintmax_t size = std::filesystem::file_size(path, failed);
  if (failed || size == 0 || size > kLargestHeldFile) return;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  bytes.resize(static_cast<size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  std::fclose(f);
}

// Whether the name reads as `wanted` once its ':' are left out, as the tag table reads names.
bool NameIs(std::string_view name, std::string_view wanted) {
  size_t w = 0;
  for (const char c : name) {
    if (c == ':') continue;
    if (w == wanted.size() || c != wanted[w]) return false;
    ++w;
  }
  return w == wanted.size();
}

// White space as the C library's isspace reads a byte in the C and UTF-8 locales; a
// call per byte of every tag's name cost more than the rest of its scan.
bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The bytes at which the scan of a tag stops to look: a tree of topics is mostly tags, and a
// test of each byte against all four cost more than the rest of the style pass.
constexpr std::array<bool, 256> kTagStops = [] {
  std::array<bool, 256> stops{};
  for (const unsigned char c : {'>', '<', '"', '\''}) stops[c] = true;
  return stops;
}();

// The '>' that ends the tag whose name starts at `at`, past quoted attribute values; kNone when
// the tag does not end before another one starts.
size_t TagEnd(std::string_view xml, size_t at) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(xml.data());
  for (size_t i = at; i < xml.size(); ++i) {
    if (!kTagStops[bytes[i]]) continue;
    const char c = xml[i];
    if (c == '>') return i;
    if (c == '<') return kNone;
    i = xml.find(c, i + 1);
    if (i == kNone) return kNone;
  }
  return kNone;
}

// The name of the tag whose name starts at `at` and that ends at `gt`.
std::string_view TagName(std::string_view xml, size_t at, size_t gt) {
  size_t to = at;
  while (to < gt && xml[to] != '/' && !IsSpace(xml[to])) ++to;
  return xml.substr(at, to - at);
}

}  // namespace

bool MMan5StylePassBytes(std::string_view xml, std::string& out) {
  size_t at = xml.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  // A document in an encoding that does not keep ASCII as it is starts otherwise.
  if (at >= xml.size() || xml[at] != '<') return false;
  std::vector<std::pair<size_t, size_t>> cuts;
  size_t cutFrom = kNone;
  std::string_view cutName;
  int depth = 0;
  bool rootSeen = false;
  while (depth > 0 || !rootSeen) {
    const size_t lt = xml.find('<', at);
    if (lt == kNone) return false;
    const std::string_view rest = xml.substr(lt);
    // Most tags are elements' tags, told apart from the rest by their second byte alone.
    const char second = rest.size() > 1 ? rest[1] : '\0';
    if (second == '!' || second == '?') {
      size_t end = kNone;
      if (rest.substr(0, 4) == "<!--") {
        end = xml.find("-->", lt + 4);
        at = end == kNone ? kNone : end + 3;
      } else if (rest.substr(0, 9) == "<![CDATA[") {
        end = depth > 0 ? xml.find("]]>", lt + 9) : kNone;
        at = end == kNone ? kNone : end + 3;
      } else if (second == '?') {
        end = xml.find("?>", lt + 2);
        at = end == kNone ? kNone : end + 2;
      } else {
        return false;  // a document type, whose subset is not followed here
      }
      if (at == kNone) return false;
      continue;
    }
    const bool closing = second == '/';
    const size_t nameFrom = lt + (closing ? 2 : 1);
    const size_t gt = TagEnd(xml, nameFrom);
    if (gt == kNone) return false;
    // A tag without a name; the names of the tags deeper down are not needed.
    if (nameFrom == gt || xml[nameFrom] == '/' || IsSpace(xml[nameFrom])) return false;
    at = gt + 1;
    if (closing) {
      if (depth == 0) return false;
      if (--depth == 1 && cutFrom != kNone) {
        if (TagName(xml, nameFrom, gt) != cutName) return false;
        cuts.emplace_back(cutFrom, lt);
        cutFrom = kNone;
      }
      continue;
    }
    const bool empty = xml[gt - 1] == '/';
    if (depth == 0) {
      // The map is the one root; a lone empty map holds nothing to leave out.
      if (rootSeen || empty || !NameIs(TagName(xml, nameFrom, gt), "apMap")) return false;
      rootSeen = true;
    } else if (depth == 1 && !empty) {
      if (const std::string_view name = TagName(xml, nameFrom, gt); NameIs(name, "apOneTopic")) {
        cutFrom = at;
        cutName = name;
      }
    }
    if (!empty) ++depth;
  }
  if (cuts.empty()) return false;
  std::string made;
  made.reserve(xml.size());
  size_t from = 0;
  for (const auto& [first, last] : cuts) {
    made.append(xml.substr(from, first - from));
    // The line breaks of the cut, in their order, found by a search for each kind: a tree of
    // topics is most of the document.
    const char* const end = xml.data() + last;
    const auto next = [end](const char* p, char c) {
      const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
      return found ? static_cast<const char*>(found) : end;
    };
    const char* p = xml.data() + first;
    const char* lf = next(p, '\n');
    const char* cr = next(p, '\r');
    while (lf != end || cr != end) {
      if (lf < cr) {
        made += '\n';
        lf = next(lf + 1, '\n');
      } else {
        made += '\r';
        cr = next(cr + 1, '\r');
      }
    }
    from = last;
  }
  made.append(xml.substr(from));
  out = std::move(made);
  return true;
}

struct MMan5ReadAheadState {
  std::string path;
  std::thread thread;
  // Written by the thread, read once it is joined.
  bool ran = false;
  bool ok = false;
  std::unique_ptr<MMan5MapRecord> map;
  std::string why;
  std::string warnings;
  bool taken = false;
};

namespace {

std::mutex gAheadMutex;
MMan5ReadAheadState* gAhead = nullptr;  // the pending read ahead, under the mutex

// Waits for a pending read ahead (so that the XML library is never read from two threads) and
// takes its records when it read `path`; false when the caller is to read the file itself.
bool TakeReadAhead(const std::string& path, std::unique_ptr<MMan5MapRecord>& map, bool& ok,
                   std::string& why, std::string& warnings) {
  const std::lock_guard<std::mutex> lock(gAheadMutex);
  if (!gAhead) return false;
  if (gAhead->thread.joinable()) gAhead->thread.join();
  if (!gAhead->ran || gAhead->taken || gAhead->path != path) return false;
  gAhead->taken = true;
  map = std::move(gAhead->map);
  ok = gAhead->ok;
  why = std::move(gAhead->why);
  warnings = std::move(gAhead->warnings);
  return true;
}

}  // namespace

MMan5ReadAhead::MMan5ReadAhead(const std::string& path) {
  if (path.empty()) return;
  const std::lock_guard<std::mutex> lock(gAheadMutex);
  if (gAhead) return;
  auto state = std::make_unique<MMan5ReadAheadState>();
  state->path = path;
  // The library is set up here, before its first use on the thread.
  CIX5NewXmlArch::InitialiseLibrary();
  MMan5ReadAheadState* s = state.get();
  try {
    state->thread = std::thread([s] {
      tMarked = false;
      try {
        s->map = std::make_unique<MMan5MapRecord>();
        s->ok = ReadMindManager5Map(s->path, *s->map, &s->why, IXZipReader::Limits{}, &s->warnings);
        s->ran = true;
      } catch (...) {
        // The import reads the file itself, and says what fails then.
        s->map.reset();
      }
    });
  } catch (const std::system_error&) {
    return;
  }
  gAhead = s;
  state_ = std::move(state);
}

MMan5ReadAhead::~MMan5ReadAhead() {
  if (!state_) return;
  const std::lock_guard<std::mutex> lock(gAheadMutex);
  if (state_->thread.joinable()) state_->thread.join();
  if (gAhead == state_.get()) gAhead = nullptr;
}

void CMMan5XmlSerializer::AddWarnings(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    // The second pass meets the same misplaced elements outside the style group again.
    if (seen_.insert(line).second) warnings_ += line + '\n';
  }
}

bool CMMan5XmlSerializer::Read(const std::string& path, CMMan5Tags& tags, MMan5MapRecord& map,
                               std::string* error) {
  return Read(path, std::string_view(), tags, map, error);
}

bool CMMan5XmlSerializer::Read(const std::string& path, std::string_view bytes, CMMan5Tags& tags,
                               MMan5MapRecord& map, std::string* error) {
  path_ = path;
  current_ = &map;
  // The style pass skips the topics: it parses them only where they are not cut out.
  std::string stylePass;
  const bool cut = !bytes.empty() && MMan5StylePassBytes(bytes, stylePass);
  for (int pass = 0; pass < 2; ++pass) {
    const bool shortened = pass == 0 && cut;
    auto archive = std::make_unique<CIX5NewXmlArch>(path);
    if (!archive->IsReading() || tags.GetBucketCount() == 0) return false;
    const auto read = [&](CIX5NewXmlArch& from, bool bytesCut) {
      tags.SetPass(pass);
      if (bytesCut) {
        from.ReadBytes(stylePass);
      } else if (!bytes.empty()) {
        from.ReadBytes(bytes);
      }
      tags.SetOwner(this);
      from.SetTagTable(&tags);
      return from.Read();
    };
    int code = read(*archive, shortened);
    if (shortened && code != 0) {
      // A fault outside the topics: the whole file tells which fault comes first.
      archive = std::make_unique<CIX5NewXmlArch>(path);
      code = read(*archive, false);
    }
    Mark(pass == 0 ? "map's style pass read" : "map's topic pass read");
    AddWarnings(archive->GetWarningText());
    if (code != 0) {
      if (error) {
        *error = archive->GetErrorText().empty() ? CIX5NewXmlArch::GetErrorMessage(code)
                                                 : FirstLine(archive->GetErrorText());
      }
      return false;
    }
  }
  return true;
}

bool ReadMindManager5Map(const std::string& path, MMan5MapRecord& map, std::string* error,
                         const IXZipReader::Limits& limits, std::string* warnings) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  if (path.empty()) {
    why = "No file was named.";
    return false;
  }
  try {
    auto folder = std::make_unique<IXPrivateFolder>();
    if (!folder->IsValid()) {
      why = "No private temporary folder can be made for the import.";
      return false;
    }
    IXZipReader zip(limits);
    const IXZipReader::Result opened = zip.Open(path);
    if (opened != IXZipReader::kOk && opened != IXZipReader::kNotZip) {
      why = IXZipReader::Describe(opened);
      return false;
    }
    CMMan5Tags tags(map, folder.get(), zip.IsOpen() ? &zip : nullptr);
    tags.SetMarked(tMarked);
    if (!tags.RegisterTags()) {
      why = "The MindManager reader cannot be set up.";
      return false;
    }
    // The document's bytes: both passes read them, the style pass shortened.
    std::vector<uint8_t> bytes;
    if (zip.IsOpen()) {
      if (const IXZipReader::Result r = zip.ReadMember("Document.xml", bytes);
          r != IXZipReader::kOk) {
        why = IXZipReader::Describe(r);
        return false;
      }
      // Nothing to read: the archive's own bytes are not a document either.
      if (bytes.empty()) {
        why = "The file holds no MindManager map.";
        return false;
      }
      Mark("map unpacked");
    } else {
      ReadSmallFile(path, bytes);
    }
    CMMan5XmlSerializer serializer;
    std::string readError;
    const bool read = serializer.Read(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), tags,
        map, &readError);
    if (!read) {
      why = readError.empty() ? "The map cannot be read." : "The map cannot be read: " + readError;
      return false;
    }
    if (!tags.MapSeen()) {
      why = "The file holds no MindManager map.";
      return false;
    }
    if (warnings) *warnings = serializer.GetWarnings();
    map.folder = std::move(folder);
    return true;
  } catch (const std::bad_alloc&) {
    why = "The map is too large to import.";
    return false;
  }
}

bool ImportMindManager5(CLMDocument& document, const SXString& path, SXString& error) {
  SXPhaseTrace::Mark("map import started");
  const std::string file = SXToUtf8(path);
  // The records, the new page's objects and the events of making them grow the heap by many
  // times the file (a generated map of 100,000 topics: 7 MB of XML, some 175 MB of heap at the
  // most). The warmer has the system fill part of that room ahead of the import instead of a
  // fault per page on first use; 16 times the file stays well below the growth, so that it
  // fills nothing the import leaves unused. A zipped map's file understates the growth, which
  // only warms less.
  std::error_code sizeError;
  const uintmax_t fileBytes = std::filesystem::file_size(file, sizeError);
  const SXHeapWarmer warmer(
      sizeError ? 0 : static_cast<size_t>(std::min<uintmax_t>(fileBytes, SIZE_MAX / 16) * 16));
  std::unique_ptr<MMan5MapRecord> map;
  bool read = false;
  std::string why;
  std::string warnings;
  if (TakeReadAhead(file, map, read, why, warnings)) {
    SXPhaseTrace::Mark("map read ahead taken");
  } else {
    map = std::make_unique<MMan5MapRecord>();
    read = ReadMindManager5Map(file, *map, &why, IXZipReader::Limits{}, &warnings);
  }
  if (!read) {
    error = SXFromUtf8(why);
    return false;
  }
  SXPhaseTrace::Mark("map read");
  {
    MMan5TopicList list{map.get()};
    CLMMapRecordConverter converter(document, list, CLMMapRecordConverter::kMindManager);
    converter.SetDropRecords(true);
    if (!converter.Convert()) {
      error = u"The map cannot be added to the document.";
      return false;
    }
  }
  map.reset();
  SXPhaseTrace::Mark("map records freed");
  error.clear();
  if (!warnings.empty()) {
    std::string shown;
    size_t lines = 0;
    size_t at = 0;
    for (; at < warnings.size() && lines < kShownWarnings; ++lines) {
      const size_t end = warnings.find('\n', at);
      shown += warnings.substr(at, end - at + 1);
      at = end + 1;
    }
    size_t more = 0;
    for (size_t i = at; i < warnings.size(); ++i) more += warnings[i] == '\n';
    if (more > 0) shown += "... and " + std::to_string(more) + " more.\n";
    error = SXFromUtf8("Parts of the map were passed over:\n" + shown);
  }
  return true;
}

bool ImportOlderFormat(CLMDocument&, const SXString&, SXString& error) {
  error = SXFromUtf8(kMMan5OlderFormatNotSupported);
  return false;
}

void IXRegisterImporters() {
  LMSetImporter(kLMImportMindManager5, &ImportMindManager5);
  for (const int32_t code : {kLMImportIX4Document, kLMImportIX4Drawing, kLMImportIX4Template,
                             kLMImportIX4Other1, kLMImportIX4Other2})
    LMSetImporter(code, &ImportOlderFormat);
}
