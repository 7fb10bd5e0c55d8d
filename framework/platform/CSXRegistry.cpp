/*
 * Keeps a tree of named keys and typed values in memory and stores it as a line-based text file.
 * Load reads the file and Parse rebuilds the tree, each value line going to the key line last
 * seen; Save serializes the whole tree and replaces the file by renaming a finished temporary one
 * over it. Keys keep their children in insertion order beside an index of case-folded names, and
 * the two must change together. Flush writes only when the tree is dirty and no hold is open. A
 * file that cannot be read leaves an empty tree and is moved aside by the next Save.
 */
#include "framework/platform/CSXRegistry.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/io/SXTextHelpers.h"

namespace {

constexpr const char* kHeader = "Ideora registry 1";
// Without this last line a file cut off exactly at a line end would pass for a complete one.
constexpr const char* kTrailer = "end";
// The registry's own limit; the store is written and freed recursively.
constexpr size_t kMaxKeyDepth = 512;

// These bytes would break the line format: controls include the newline, and the others delimit
// keys, names and escapes. A colon may stay, since the parser ends the kind at the first colon and
// looks for '=' only after it. Bytes from 0x80 up pass through as UTF-8.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '\\' || c == '[' || c == ']';
}

void AppendEscaped(std::string& out, std::string_view utf8) {
  static const char* hex = "0123456789ABCDEF";
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes AppendEscaped; the result must be well-formed UTF-8 and free of unescaped specials.
bool Unescape(std::string_view in, SXString& out) {
  std::string bytes;
  for (size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == '%') {
      // Both digits must lie inside the input. "%3D" has size 3, so at i = 0 it passes and yields
      // 3 * 16 + 13 = 61, the '=' sign.
      if (i + 2 >= in.size()) return false;
      const int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      bytes += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (NeedsEscape(c)) {
      return false;
    } else {
      bytes += static_cast<char>(c);
    }
  }
  out = SXFromUtf8(bytes);
  return SXToUtf8(out) == bytes;  // refuses malformed UTF-8
}

void AppendHex(std::string& out, const std::vector<uint8_t>& data) {
  static const char* hex = "0123456789abcdef";
  for (const uint8_t b : data) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
}

bool ParseHex(std::string_view in, std::vector<uint8_t>& out) {
  if (in.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < in.size(); i += 2) {
    const int hi = HexDigit(in[i]), lo = HexDigit(in[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

// A string value that reads back as text: UTF-16 units ending in one zero unit, no other zero
// unit, no unpaired surrogate.
bool IsPlainString(const std::vector<uint8_t>& data, SXString& text) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  text.clear();
  // Stops before the last unit, which must be the terminator. "Hi" is 48 00 69 00 00 00: units at
  // 0 and 2 are read as text, the pair at 4 is checked below. Two zero bytes alone give an empty
  // text.
  for (size_t i = 0; i + 2 < data.size(); i += 2) {
    const char16_t u = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (u == 0) return false;
    text += u;
  }
  if (data[data.size() - 2] != 0 || data[data.size() - 1] != 0) return false;
  // An unpaired surrogate does not survive the trip through UTF-8, so comparing the result finds
  // it.
  return SXFromUtf8(SXToUtf8(text)) == text;
}

// The inverse of IsPlainString: low byte first, then one zero unit, so "A" becomes 41 00 00 00.
std::vector<uint8_t> StringData(const SXString& text) {
  std::vector<uint8_t> data;
  data.reserve(2 * (text.size() + 1));
  for (const char16_t u : text) {
    data.push_back(static_cast<uint8_t>(u & 0xFF));
    data.push_back(static_cast<uint8_t>(u >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

// Writes a key's values straight after its own line and before any subkey, because a value line
// carries no path and belongs to the key line above it. Each subkey line repeats the full path;
// the root is written as "[]".
void SerializeKey(const SXRegKey& key, const std::string& path, std::string& out) {
  out += '[';
  out += path;
  out += "]\n";
  for (const SXRegValue& v : key.Values()) {
    SXString text;
    std::string name;
    AppendEscaped(name, SXToUtf8(v.name));
    // The readable forms are used only when they restore the same bytes. A value of this type with
    // another size, or a string without a proper terminator, falls through to the hex form below.
    if (v.type == kSXRegDWord && v.data.size() == 4) {
      const uint32_t n = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 |
                         uint32_t(v.data[2]) << 16 | uint32_t(v.data[3]) << 24;
      // Decimal, from little-endian bytes: 01 02 00 00 is written as 513.
      out += "dword:" + name + "=" + std::to_string(n) + "\n";
    } else if (v.type == kSXRegSz && IsPlainString(v.data, text)) {
      out += "sz:" + name + "=";
      AppendEscaped(out, SXToUtf8(text));
      out += '\n';
    } else if (v.type == kSXRegBinary) {
      out += "binary:" + name + "=";
      AppendHex(out, v.data);
      out += '\n';
    } else {
      // Carries the type number in the kind, so any type and any bytes come back unchanged: type 7
      // with bytes 61 00 is written as "hex7:name=6100".
      out += "hex" + std::to_string(v.type) + ":" + name + "=";
      AppendHex(out, v.data);
      out += '\n';
    }
  }
  for (const auto& sub : key.SubKeys()) {
    std::string subPath = path;
    if (!subPath.empty()) subPath += '\\';
    AppendEscaped(subPath, SXToUtf8(sub->Name()));
    SerializeKey(*sub, subPath, out);
  }
}

// Splits "kind:name=payload" at the first colon and the first '=' after it; an '=' within a name
// is escaped and cannot end it early. The key is touched only once the whole line has been
// accepted.
bool ParseValueLine(std::string_view line, SXRegKey& key) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view kind = line.substr(0, colon);
  const size_t eq = line.find('=', colon + 1);
  if (eq == std::string_view::npos) return false;
  SXString name;
  if (!Unescape(line.substr(colon + 1, eq - colon - 1), name)) return false;
  const std::string_view payload = line.substr(eq + 1);
  std::vector<uint8_t> data;
  uint32_t type = 0;
  if (kind == "dword") {
    uint32_t n = 0;
    const auto r = std::from_chars(payload.data(), payload.data() + payload.size(), n);
    // from_chars stops quietly at the first non-digit, so the end pointer must be compared as
    // well; a number above 32 bits is reported through ec.
    if (r.ec != std::errc() || r.ptr != payload.data() + payload.size() || payload.empty())
      return false;
    type = kSXRegDWord;
    data = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  } else if (kind == "sz") {
    SXString text;
    if (!Unescape(payload, text)) return false;
    type = kSXRegSz;
    data = StringData(text);
  } else if (kind == "binary") {
    type = kSXRegBinary;
    if (!ParseHex(payload, data)) return false;
  } else if (kind.size() > 3 && kind.substr(0, 3) == "hex") {
    const auto r = std::from_chars(kind.data() + 3, kind.data() + kind.size(), type);
    if (r.ec != std::errc() || r.ptr != kind.data() + kind.size()) return false;
    if (!ParseHex(payload, data)) return false;
  } else {
    return false;
  }
  key.SetValue(name, type, std::move(data));
  return true;
}

// Walks the path from the root and creates the keys missing on the way, so "[A\B]" works without
// an earlier "[A]" and a repeated line selects the existing key. "[]" skips the loop and selects
// the root.
bool ParseKeyLine(std::string_view line, SXRegKey& root, SXRegKey*& current) {
  if (line.size() < 2 || line.back() != ']') return false;
  std::string_view path = line.substr(1, line.size() - 2);
  current = &root;
  for (size_t depth = 1; !path.empty(); ++depth) {
    if (depth > kMaxKeyDepth) return false;
    const size_t sep = path.find('\\');
    const std::string_view part = path.substr(0, sep);
    SXString name;
    if (part.empty() || !Unescape(part, name)) return false;
    current = current->CreateSubKey(name);
    if (sep == std::string_view::npos) break;
    path.remove_prefix(sep + 1);
    // A separator with nothing after it, as in "[A\]", would otherwise end the loop as if the path
    // were complete.
    if (path.empty()) return false;
  }
  return true;
}

}  // namespace

// Compares unit by unit after upper-casing each one. FoldedName must use the same folding, or
// index lookups would disagree with this.
bool SXRegNamesEqual(SXStringView a, SXStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (SXToUpper(a[i]) != SXToUpper(b[i])) return false;
  return true;
}

namespace {

// Two names are equal exactly when their folded forms are.
SXString FoldedName(SXStringView name) {
  SXString folded(name);
  for (char16_t& c : folded) c = SXToUpper(c);
  return folded;
}

}  // namespace

SXRegKey* SXRegKey::FindSubKey(SXStringView name) const {
  const auto it = subkeyIndex_.find(FoldedName(name));
  return it != subkeyIndex_.end() ? it->second : nullptr;
}

// The slot is a reference into the index, so one lookup serves both finding and adding. An
// existing key keeps the spelling it was created with. Growing the list moves only the owning
// pointers, so key addresses stay valid.
SXRegKey* SXRegKey::CreateSubKey(SXStringView name) {
  SXRegKey*& slot = subkeyIndex_[FoldedName(name)];
  if (slot == nullptr) {
    subkeys_.push_back(std::make_unique<SXRegKey>(SXString(name)));
    slot = subkeys_.back().get();
  }
  return slot;
}

// Destroys the key with everything below it, so pointers to any key in that subtree dangle
// afterwards. The index entry holds a plain pointer and must go too.
bool SXRegKey::DeleteSubKey(SXStringView name) {
  const auto it = subkeyIndex_.find(FoldedName(name));
  if (it == subkeyIndex_.end()) return false;
  const SXRegKey* doomed = it->second;
  subkeyIndex_.erase(it);
  std::erase_if(subkeys_,
                [doomed](const std::unique_ptr<SXRegKey>& k) { return k.get() == doomed; });
  return true;
}

const SXRegValue* SXRegKey::FindValue(SXStringView name) const {
  const auto it = valueIndex_.find(FoldedName(name));
  return it != valueIndex_.end() ? &values_[it->second] : nullptr;
}

void SXRegKey::SetValue(SXStringView name, uint32_t type, std::vector<uint8_t> data) {
  // The size before the push is the position the new value will take. For a name already present
  // emplace changes nothing, and the value is replaced in place, keeping its position and first
  // spelling.
  const auto [it, added] = valueIndex_.emplace(FoldedName(name), values_.size());
  if (!added) {
    SXRegValue& v = values_[it->second];
    v.type = type;
    v.data = std::move(data);
    return;
  }
  values_.push_back(SXRegValue{SXString(name), type, std::move(data)});
}

CSXRegistry::CSXRegistry(std::filesystem::path file)
    : file_(std::move(file)), root_(std::make_unique<SXRegKey>(SXString())) {}

CSXRegistry::~CSXRegistry() {
  // An open hold would make Flush skip the write, and there is no later chance to save.
  holds_ = 0;
  Flush();
}

// Relative settings are ignored, as they would depend on the working directory. With neither
// variable usable the path is empty: Load then succeeds with an empty tree and Save fails.
std::filesystem::path CSXRegistry::DefaultPath() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "ideora" / "registry";
}

std::string CSXRegistry::Serialize(const SXRegKey& root) {
  std::string out(kHeader);
  out += '\n';
  SerializeKey(root, std::string(), out);
  out += kTrailer;
  out += '\n';
  return out;
}

// Accepts a text only as a whole: header first, trailer last, nothing after it, every line ended
// by a newline. On failure root may already hold the lines before the bad one, so callers should
// pass a tree they can discard.
bool CSXRegistry::Parse(const std::string& text, SXRegKey& root, std::string& error) {
  size_t pos = 0;
  int lineNo = 0;
  bool ended = false;
  SXRegKey* current = nullptr;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) {
      error = "line " + std::to_string(lineNo + 1) + " is cut off";
      return false;
    }
    const std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    bool ok = true;
    if (ended) {
      ok = false;
    } else if (lineNo == 1) {
      ok = line == kHeader;
    } else if (line == kTrailer) {
      ended = true;
    } else if (!line.empty() && line[0] == '[') {
      ok = ParseKeyLine(line, root, current);
    } else {
      // A value line before the first key line has no key to go to and counts as damage.
      ok = current != nullptr && ParseValueLine(line, *current);
    }
    if (!ok) {
      error = "line " + std::to_string(lineNo) + " is damaged";
      return false;
    }
  }
  if (!ended) {
    error = "the file ends before its last line";
    return false;
  }
  return true;
}

// Drops the current tree and any unsaved changes before reading, so every failure below leaves an
// empty but usable root.
bool CSXRegistry::Load() {
  root_ = std::make_unique<SXRegKey>(SXString());
  damaged_ = false;
  dirty_ = false;
  error_.clear();
  if (file_.empty()) return true;
  FILE* f = std::fopen(file_.c_str(), "rb");
  if (f == nullptr) {
    if (errno == ENOENT) return true;  // nothing stored yet
    error_ = "cannot read the settings file " + file_.string() + ": " + std::strerror(errno);
    damaged_ = true;
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  std::string why;
  // Parsed apart from root_ and moved in only on success, so half a file never becomes the live
  // settings.
  auto parsed = std::make_unique<SXRegKey>(SXString());
  if (readError || !Parse(text, *parsed, why)) {
    error_ = "the settings file " + file_.string() + " is damaged (" +
             (readError ? std::string("read error") : why) + "); the defaults are used";
    damaged_ = true;
    return false;
  }
  root_ = std::move(parsed);
  return true;
}

bool CSXRegistry::Save() {
  if (file_.empty()) {
    error_ = "the settings have no file";
    return false;
  }
  const std::filesystem::path dir = file_.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (damaged_) {
    // Keep what could not be read rather than writing over it.
    std::filesystem::path aside = file_;
    aside += ".damaged";
    // A missing file leaves nothing to keep and is no failure. If the move fails, saving stops
    // here and the flag stays set, so the next Save tries again.
    if (std::rename(file_.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
      error_ = "the damaged settings file " + file_.string() + " could not be moved aside";
      return false;
    }
    damaged_ = false;
  }
  // The temporary file sits in the same directory because rename replaces a file atomically only
  // within one file system. mkstemp fills in the X characters in place, so temp then holds the
  // real name.
  std::string temp = (dir / ".registry.XXXXXX").string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error_ = "cannot write the settings in " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = Serialize(*root_);
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    // write may take only part of the text, so the loop goes on from done; an interrupted call is
    // repeated.
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) done += static_cast<size_t>(w);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released even after an earlier failure.
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), file_.c_str()) == 0;
  if (!ok) {
    error_ = "cannot write the settings file " + file_.string() + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  // Syncing the directory makes the rename itself last through a crash. It is best effort: the new
  // file is already in place, so a failure here does not fail the save.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  dirty_ = false;
  return true;
}

// Answers true when nothing needs writing and also while a hold postpones the write, so true does
// not mean the changes are on disk.
bool CSXRegistry::Flush() {
  return !dirty_ || holds_ > 0 || Save();
}

// Only the release that brings the count to zero can write. A surplus call leaves the count at
// zero and merely flushes.
bool CSXRegistry::Release() {
  if (holds_ > 0) --holds_;
  return Flush();
}

CSXRegistry& SXGetRegistry() {
  static CSXRegistry registry(CSXRegistry::DefaultPath());
  // The static initializer runs Load once, on first use. Its result is dropped because a failed
  // load still leaves an empty tree to work with.
  static const bool loaded = registry.Load() || true;
  (void)loaded;
  return registry;
}
