#include "shell/platform/LMHeapGrowth.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The heap one topic takes once opened, a little under what 100,000-topic outlines and maps
// were measured to take in the running program (about 3.9 KB a topic with its drawings and
// first page's look-ups); a Project task with its resources, calendar and links takes more.
constexpr size_t kTopicHeap = 3584;
constexpr size_t kTaskHeap = 5120;
// Document XML bytes a MindManager topic takes at the least, for a zipped document, which is
// not inflated for the count: the topics of a real map hold more than their text, so that the
// count errs below.
constexpr size_t kZippedXmlPerTopic = 200;

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The elements named `name` ("<name" followed by a space, '>' or '/'); not a longer name that
// starts the same.
size_t CountElements(std::string_view bytes, std::string_view open) {
  size_t count = 0;
  const char* at = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  while (at < end) {
    const void* hit = memmem(at, static_cast<size_t>(end - at), open.data(), open.size());
    if (hit == nullptr) break;
    const char* next = static_cast<const char*>(hit) + open.size();
    if (next < end && (IsXmlSpace(*next) || *next == '>' || *next == '/')) ++count;
    at = next;
  }
  return count;
}

size_t CountTextLines(std::string_view bytes) {
  size_t count = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    for (size_t i = at; i < end; ++i) {
      if (!IsXmlSpace(bytes[i])) {
        ++count;
        break;
      }
    }
    at = end + 1;
  }
  return count;
}

uint32_t Read16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t Read32(std::string_view b, size_t at) {
  return Read16(b, at) | Read16(b, at + 2) << 16;
}

bool IsZip(std::string_view bytes) {
  return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

// The inflated size of the zip's member named Document.xml in any folder, from the archive's
// central directory; zero when there is none or the directory does not read. `zip` is the
// archive's end, from `from` on.
uint64_t ZippedDocumentSize(std::string_view zip, uint64_t from) {
  constexpr size_t kEndRecord = 22;
  constexpr size_t kEntry = 46;
  constexpr std::string_view kName = "Document.xml";
  if (zip.size() < kEndRecord) return 0;
  // The end record stands last, before a comment of at most 64 KB.
  size_t end = std::string_view::npos;
  const size_t lowest = zip.size() > kEndRecord + 0xFFFF ? zip.size() - kEndRecord - 0xFFFF : 0;
  for (size_t at = zip.size() - kEndRecord + 1; at-- > lowest;) {
    if (Read32(zip, at) == 0x06054b50) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) return 0;
  const size_t entries = Read16(zip, end + 10);
  const uint64_t directory = Read32(zip, end + 16);
  if (directory < from) return 0;
  size_t at = static_cast<size_t>(std::min<uint64_t>(directory - from, end + 1));
  for (size_t i = 0; i < entries; ++i) {
    if (at > end || end - at < kEntry || Read32(zip, at) != 0x02014b50) return 0;
    const size_t nameSize = Read16(zip, at + 28);
    const size_t rest = nameSize + Read16(zip, at + 30) + Read16(zip, at + 32);
    if (end - at - kEntry < rest) return 0;
    const std::string_view name = zip.substr(at + kEntry, nameSize);
    const size_t slash = name.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const uint32_t inflated = Read32(zip, at + 24);
    // A size kept in the archive's 64-bit extension is not looked for.
    if (base == kName) return inflated == 0xFFFFFFFF ? 0 : inflated;
    at += kEntry + rest;
  }
  return 0;
}

// The topics of the file: a large one is counted in windows spread over it and scaled up to its
// size (a topic's bytes are about alike through an outline or a map), so that the count takes
// about a millisecond whatever the size; a zipped map from its archive's end alone.
size_t CountFileTopics(int fd, uint64_t size, ELMFileTypeCode code) {
  constexpr size_t kWindow = size_t{64} << 10;
  constexpr uint64_t kWindows = 16;
  constexpr size_t kZipEnd = size_t{1} << 20;
  std::vector<char> buffer(kWindow);
  const auto readAt = [fd, &buffer](uint64_t at, size_t wanted) {
    if (buffer.size() < wanted) buffer.resize(wanted);
    size_t got = 0;
    while (got < wanted) {
      const ssize_t n = pread(fd, buffer.data() + got, wanted - got, static_cast<off_t>(at + got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return std::string_view(buffer.data(), got);
  };
  if (code == ELMFileTypeCode::kMindManager && IsZip(readAt(0, 4))) {
    const uint64_t from = size > kZipEnd ? size - kZipEnd : 0;
    return static_cast<size_t>(
        ZippedDocumentSize(readAt(from, static_cast<size_t>(size - from)), from) /
        kZippedXmlPerTopic);
  }
  if (size <= kWindow * kWindows)
    return LMExpectedTopics(code, readAt(0, static_cast<size_t>(size)));
  const uint64_t step = size / kWindows;
  size_t counted = 0;
  for (uint64_t i = 0; i < kWindows; ++i)
    counted += LMExpectedTopics(code, readAt(i * step, kWindow));
  return static_cast<size_t>(static_cast<double>(counted) * static_cast<double>(size) /
                             static_cast<double>(kWindow * kWindows));
}

}  // namespace

namespace {
LMHeapRoomMaker& HeapRoomMaker() {
  static LMHeapRoomMaker maker;
  return maker;
}
}  // namespace

void LMSetHeapRoomMaker(LMHeapRoomMaker maker) {
  HeapRoomMaker() = std::move(maker);
}

std::unique_ptr<ILMHeapRoom> LMMakeHeapRoom(const QString& path, bool xmlAsMindManager) {
  const LMHeapRoomMaker& maker = HeapRoomMaker();
  return maker ? maker(path, xmlAsMindManager) : nullptr;
}

size_t LMExpectedTopics(ELMFileTypeCode code, std::string_view bytes) {
  switch (code) {
    case ELMFileTypeCode::kTextOutline:
      return CountTextLines(bytes);
    case ELMFileTypeCode::kOpml:
      return CountElements(bytes, "<outline");
    case ELMFileTypeCode::kMindManager:
      if (IsZip(bytes))
        return static_cast<size_t>(ZippedDocumentSize(bytes, 0) / kZippedXmlPerTopic);
      return CountElements(bytes, "<ap:Topic");
    case ELMFileTypeCode::kProjectXml:
      return CountElements(bytes, "<Task");
    default:
      return 0;
  }
}

size_t LMExpectedHeapGrowth(const char* path, bool xmlAsMindManager) {
  if (path == nullptr) return 0;
  const LMFileTypeMatch type =
      LMFileTypeForExtension(LMExtensionOf(QString::fromLocal8Bit(path)), xmlAsMindManager);
  if (!type.known) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info {};
  size_t growth = 0;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<uint64_t>(info.st_size);
    switch (type.code) {
      case ELMFileTypeCode::kTextOutline:
      case ELMFileTypeCode::kOpml:
      case ELMFileTypeCode::kMindManager:
        growth = CountFileTopics(fd, size, type.code) * kTopicHeap;
        break;
      case ELMFileTypeCode::kProjectXml:
        growth = CountFileTopics(fd, size, type.code) * kTaskHeap;
        break;
      default:
        // A map of our own: its objects about the file's size, then the first page's look-ups a
        // twelfth of it more; the other stores are taken alike.
        growth = static_cast<size_t>(size / 10 * 11);
        break;
    }
  }
  close(fd);
  return growth;
}
