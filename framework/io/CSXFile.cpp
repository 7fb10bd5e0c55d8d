/*
 * Wraps one C runtime stream at a time: Open closes any earlier stream, turns the mode flags into
 * fopen text and keeps the path, while a missing path leads to a private temporary file instead.
 * Reads, writes and seeks then share the stream's single position. Text moves as 16-bit
 * little-endian units, and ReadLine is built on ReadWChar and UngetWChar. The mode and path
 * outlive Close, because the destructor needs both to decide whether a file must be removed.
 */
#include "framework/io/CSXFile.h"

#include <unistd.h>

#include <cstdio>

#include "framework/io/SXByteOrder.h"
#include "framework/io/platform/SXPosixFiles.h"

namespace {

std::optional<std::string> SystemPath(const SXString& path) {
  // An embedded NUL would end the C string early and name a different file, so such a path is
  // refused, as is an empty one.
  if (path.empty() || path.find(u'\0') != SXString::npos) return std::nullopt;
  return SXToUtf8(path);
}

}  // namespace

CSXFile::CSXFile(const std::optional<SXString>& path, uint32_t mode) {
  Open(path, mode);
}

CSXFile::CSXFile(const char* path, uint32_t mode) {
  Open(path ? std::optional<SXString>(SXFromUtf8(path)) : std::nullopt, mode);
}

CSXFile::~CSXFile() {
  Close();
  // Rename clears the temporary flag, so a renamed file survives here. The file must go before its
  // folder, since rmdir fails on a folder that still has entries.
  if ((m_nMode & kSXFileTemporary) && !m_sPath.empty()) {
    if (auto p = SystemPath(m_sPath)) unlink(p->c_str());
  }
  if (!m_sPrivateFolder.empty()) rmdir(m_sPrivateFolder.c_str());  // only when empty
}

std::string CSXFile::ModeText(uint32_t mode) {
  const bool create = mode & kSXFileCreate;
  std::string text = create ? "w" : "r";
  // The plus adds the direction the base letter lacks: load mode 5 gives "rb", save mode 14 gives
  // "wb", and write with binary (6) gives "r+b", which keeps the existing contents.
  if ((create && (mode & kSXFileRead)) || (!create && (mode & kSXFileWrite))) text += '+';
  if (mode & kSXFileBinary) text += 'b';
  return text;
}

bool CSXFile::Open(const std::optional<SXString>& path, uint32_t mode) {
  Close();
  if (!path) return OpenTemporary(mode);
  m_nMode = mode;
  const auto sys = SystemPath(*path);
  if (!sys) return false;
  m_pStream = std::fopen(sys->c_str(), ModeText(mode).c_str());
  if (m_pStream) m_sPath = *path;
  return IsOpen();
}

bool CSXFile::OpenTemporary(uint32_t mode) {
  // Create is forced because the file is new: a request for load mode 5 becomes 29 and opens as
  // "w+b".
  m_nMode = mode | kSXFileCreate | kSXFileTemporary;
  std::string folder, path;
  m_pStream = SXCreatePrivateTempFile(ModeText(m_nMode).c_str(), folder, path);
  if (!m_pStream) return false;
  if (!m_sPrivateFolder.empty() && m_sPrivateFolder != folder) rmdir(m_sPrivateFolder.c_str());
  m_sPrivateFolder = folder;
  m_sPath = SXFromUtf8(path);
  return true;
}

bool CSXFile::IsEOF() {
  // The flag rises only once a read has run into the end, so standing exactly at the end is not
  // yet EOF.
  return m_pStream && std::feof(m_pStream);
}

int64_t CSXFile::GetLength() {
  if (!m_pStream) return 0;
  const off_t here = ftello(m_pStream);
  // Measures by moving to the end and back, which also clears the stream's end-of-file flag. A
  // failure gives 0, just like an empty file.
  if (here < 0 || fseeko(m_pStream, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(m_pStream);
  fseeko(m_pStream, here, SEEK_SET);
  return end < 0 ? 0 : end;
}

size_t CSXFile::Read(void* buffer, size_t count, int) {
  if (!m_pStream || !buffer || count == 0) return 0;
  return std::fread(buffer, 1, count, m_pStream);
}

size_t CSXFile::Write(const void* buffer, size_t count, int) {
  if (!m_pStream || !buffer || count == 0) return 0;
  return std::fwrite(buffer, 1, count, m_pStream);
}

char16_t CSXFile::ReadWChar() {
  uint8_t b[2];
  // The result 0 may also be a stored zero unit, so ReadLine asks the stream itself whether the
  // data ended.
  if (!m_pStream || std::fread(b, 1, 2, m_pStream) != 2) return 0;
  return static_cast<char16_t>(SXGetLE16(b));
}

bool CSXFile::UngetWChar(char16_t) {
  return m_pStream && fseeko(m_pStream, -2, SEEK_CUR) == 0;
}

bool CSXFile::WriteWChar(char16_t unit) {
  uint8_t b[2];
  SXPutLE16(b, unit);
  return m_pStream && std::fwrite(b, 1, 2, m_pStream) == 2;
}

// Returns the line's units plus one, or 0 at the end: "ab" gives 3 with a large enough buffer or
// with none. Without a buffer it only measures and puts the position back.
int64_t CSXFile::ReadLine(char16_t* buffer, size_t capacity) {
  if (!m_pStream) return 0;
  // A read error sets no end-of-file flag, yet nothing more can be read.
  const auto atEnd = [this] { return std::feof(m_pStream) || std::ferror(m_pStream); };
  const int64_t start = GetPosition();
  char16_t unit = ReadWChar();
  int64_t count = atEnd() ? 0 : 1;
  if (buffer && capacity > 0) {
    size_t stored = 0;
    bool sawReturn = false;
    if (!atEnd()) {
      while (unit != u'\n') {
        if (unit == u'\r') {
          sawReturn = true;
          break;
        }
        // The capacity counts down the free slots, and the last one is kept for the terminator.
        if (capacity == 1) break;
        buffer[stored++] = unit;
        unit = ReadWChar();
        ++count;
        --capacity;
        if (atEnd()) break;
      }
    }
    if (sawReturn) {
      // CR LF counts as one line end; after a lone CR the unit read ahead is stepped back over.
      const char16_t next = ReadWChar();
      if (!atEnd() && next != u'\n') UngetWChar(next);
    }
    buffer[stored] = u'\0';
    return count;
  }
  if (count == 0) return 0;
  int64_t units = 0;
  while (!atEnd() && unit != u'\r' && unit != u'\n') {
    ++units;
    unit = ReadWChar();
  }
  fseeko(m_pStream, start, SEEK_SET);
  return units + 1;
}

size_t CSXFile::WriteText(const char16_t* text) {
  size_t written = 0;
  if (!text) return 0;
  while (text[written] && WriteWChar(text[written])) ++written;
  return written;
}

bool CSXFile::Flush() {
  // A write that failed earlier (a full disk, the file-size limit) leaves the stream's error.
  return m_pStream && std::fflush(m_pStream) == 0 && !std::ferror(m_pStream);
}

bool CSXFile::Seek(int64_t offset, int origin) {
  if (!m_pStream) return false;
  int whence;
  switch (origin) {
    case kSXSeekBegin:
      whence = SEEK_SET;
      break;
    case kSXSeekCurrent:
      whence = SEEK_CUR;
      break;
    case kSXSeekEnd:
      whence = SEEK_END;
      break;
    default:
      return false;
  }
  return fseeko(m_pStream, static_cast<off_t>(offset), whence) == 0;
}

int64_t CSXFile::GetPosition() {
  if (!m_pStream) return -1;
  return ftello(m_pStream);
}

void CSXFile::Close() {
  if (m_pStream) std::fclose(m_pStream);
  m_pStream = nullptr;
}

bool CSXFile::Rename(const SXString& newPath) {
  const auto from = SystemPath(m_sPath);
  const auto to = SystemPath(newPath);
  if (!from || !to) return false;
  // Both paths are converted first, so an unusable one leaves the stream open. If rename fails
  // after this, the file stays closed but keeps its old path and flags.
  Close();
  // rename() replaces an existing target in one step.
  if (std::rename(from->c_str(), to->c_str()) != 0) return false;
  m_nMode &= ~static_cast<uint32_t>(kSXFileCreate | kSXFileTemporary);
  m_sPath = newPath;
  return true;
}

bool CSXFile::Delete() {
  const auto path = SystemPath(m_sPath);
  if (!path) return false;
  Close();
  return std::remove(path->c_str()) == 0;
}

std::unique_ptr<ISXFile> CreateSXFile(const std::optional<SXString>& path, uint32_t mode) {
  return std::make_unique<CSXFile>(path, mode);
}
