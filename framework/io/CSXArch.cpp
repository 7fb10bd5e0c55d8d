#include "framework/io/CSXArch.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "framework/io/CSXFile.h"
#include "framework/io/CSXMemoryFile.h"

namespace {

constexpr size_t kArchiveMemoryStart = 5120;
constexpr size_t kReadWindow = 64 * 1024;

// Loading from a disk file: the bytes are read ahead into a window of the archive's own, so
// that a value costs a copy instead of calls into the C runtime. The file stands at the
// window's end; the reader's position is within the window, kept as the archive's bytes read
// ahead, from which the typed reads take their values themselves. Whatever the window does not
// serve (text, writes, seeks from the end) first puts the file back on the reader's position.
class CSXReadWindow final : public ISXBaseFileStream {
 public:
  // Over `file`, which `owned` holds when the archive opened it; `ahead` is the archive's.
  CSXReadWindow(ISXBaseFile& file, std::unique_ptr<ISXBaseFile> owned, SXReadAhead& ahead)
      : file_(file),
        owned_(std::move(owned)),
        window_(kReadWindow),
        start_(std::max<int64_t>(file.GetPosition(), 0)),
        ahead_(ahead) {
    SetOffset(0);
  }

  // The archive goes: a caller's file is left on the reader's position, an owned one closed.
  void Leave() {
    if (owned_) {
      owned_->Close();
    } else {
      DropWindow();
    }
    ahead_ = {};
  }

  // The end of the archive's innermost open block, which the bytes read ahead stop at.
  void SetBlockEnd(int64_t end) {
    blockEnd_ = end;
    SetOffset(Offset());
  }

  bool IsOpen() const override { return file_.IsOpen(); }
  bool IsEOF() override {
    // At the end once all the window holds is read and its filling met the file's end.
    return Offset() >= length_ && file_.IsEOF();
  }
  int64_t GetLength() override { return file_.GetLength(); }

  size_t Read(void* buffer, size_t count, int elementCode) override {
    if (!buffer || count == 0 || !file_.IsOpen()) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t offset = Offset();
    const size_t done = std::min(count, length_ - offset);
    std::memcpy(out, window_.data() + offset, done);
    if (done == count) {
      SetOffset(offset + done);
      return count;
    }
    // The window is used up: a large rest goes straight to the file, a small one refills it.
    start_ += static_cast<int64_t>(length_);
    length_ = 0;
    const size_t rest = count - done;
    if (rest >= window_.size()) {
      const size_t got = file_.Read(out + done, rest, elementCode);
      start_ += static_cast<int64_t>(got);
      SetOffset(0);
      return done + got;
    }
    length_ = file_.Read(window_.data(), window_.size(), kSXElementBytes);
    const size_t more = std::min(rest, length_);
    std::memcpy(out + done, window_.data(), more);
    SetOffset(more);
    return done + more;
  }

  // The reader's position; meaningful while the file is open.
  int64_t Position() const { return start_ + static_cast<int64_t>(Offset()); }

  bool Seek(int64_t offset, int origin) override {
    if (!file_.IsOpen()) return false;
    int64_t target = offset;
    if (origin == kSXSeekCurrent) {
      if (__builtin_add_overflow(GetPosition(), offset, &target)) return false;
    } else if (origin != kSXSeekBegin) {
      return Direct([&] { return file_.Seek(offset, origin); });
    }
    // Within the window only the position moves: readers seek to where they stand when they
    // read a block header.
    if (target >= start_ && target <= start_ + static_cast<int64_t>(length_)) {
      SetOffset(static_cast<size_t>(target - start_));
      return true;
    }
    if (!file_.Seek(target, kSXSeekBegin)) return false;
    start_ = target;
    length_ = 0;
    SetOffset(0);
    return true;
  }

  int64_t GetPosition() override { return file_.IsOpen() ? Position() : -1; }

  size_t Write(const void* buffer, size_t count, int elementCode) override {
    return Direct([&] { return file_.Write(buffer, count, elementCode); });
  }
  char16_t ReadWChar() override {
    return Direct([&] { return file_.ReadWChar(); });
  }
  bool UngetWChar(char16_t unit) override {
    return Direct([&] { return file_.UngetWChar(unit); });
  }
  bool WriteWChar(char16_t unit) override {
    return Direct([&] { return file_.WriteWChar(unit); });
  }
  int64_t ReadLine(char16_t* buffer, size_t capacity) override {
    return Direct([&] { return file_.ReadLine(buffer, capacity); });
  }
  size_t WriteText(const char16_t* text) override {
    return Direct([&] { return file_.WriteText(text); });
  }
  bool Flush() override {
    return Direct([&] { return file_.Flush(); });
  }
  void Close() override {
    DropWindow();
    file_.Close();
    SetOffset(0);
  }

 private:
  size_t Offset() const { return static_cast<size_t>(ahead_.next - window_.data()); }
  // Puts the reader on `offset` of the window; the bytes read ahead end with the window or
  // the innermost block, whichever comes first, and hold nothing once the file is closed.
  void SetOffset(size_t offset) {
    ahead_.next = window_.data() + offset;
    size_t end = length_;
    const int64_t room = blockEnd_ - start_;
    if (room < static_cast<int64_t>(end)) end = room > 0 ? static_cast<size_t>(room) : 0;
    if (!file_.IsOpen() || end < offset) end = offset;
    ahead_.limit = window_.data() + end;
  }
  // Puts the file on the reader's position and empties the window.
  void DropWindow() {
    const size_t offset = Offset();
    if (offset != length_) file_.Seek(start_ + static_cast<int64_t>(offset), kSXSeekBegin);
    length_ = 0;
    FollowFile();
  }
  // After the file was used directly: the empty window starts where the file now stands.
  void FollowFile() {
    start_ = std::max<int64_t>(file_.GetPosition(), 0);
    SetOffset(0);
  }
  template <class F>
  auto Direct(F use) -> decltype(use()) {
    DropWindow();
    auto result = use();
    FollowFile();
    return result;
  }

  ISXBaseFile& file_;
  std::unique_ptr<ISXBaseFile> owned_;
  std::vector<uint8_t> window_;
  int64_t start_ = 0;
  size_t length_ = 0;
  int64_t blockEnd_ = std::numeric_limits<int64_t>::max();
  SXReadAhead& ahead_;
};

}  // namespace

SX_IMPLEMENT_RTTI(CSXArch, RTTIObject)

CSXArch::CSXArch(ISXBaseFile& file, bool loading) : m_pFile(&file), m_bStoring(!loading) {
  if (loading && file.IsOpen() && dynamic_cast<CSXFile*>(&file)) {
    m_pOwnedFile = std::make_unique<CSXReadWindow>(file, nullptr, m_readAhead);
    m_pFile = m_pOwnedFile.get();
  }
}

CSXArch::CSXArch(const SXString& path, bool loading)
    : m_pOwnedFile(CreateSXFile(path, loading ? kSXFileModeLoad : kSXFileModeSave)),
      m_bStoring(!loading) {
  if (loading && m_pOwnedFile->IsOpen()) {
    ISXBaseFile& file = *m_pOwnedFile;
    m_pOwnedFile = std::make_unique<CSXReadWindow>(file, std::move(m_pOwnedFile), m_readAhead);
  }
  m_pFile = m_pOwnedFile.get();
}

CSXArch::CSXArch(void* buffer, size_t size, bool loading) : m_bStoring(!loading) {
  if (buffer) {
    m_pOwnedFile = std::make_unique<CSXMemoryFile>(buffer, size);
  } else {
    m_pOwnedFile = std::make_unique<CSXMemoryFile>(kArchiveMemoryStart, kSXMemoryFileStep);
  }
  m_pFile = m_pOwnedFile.get();
}

CSXArch::CSXArch(bool loading)
    : m_pOwnedFile(std::make_unique<CSXMemoryFile>(0, kSXMemoryFileStep)), m_bStoring(!loading) {
  m_pFile = m_pOwnedFile.get();
}

CSXArch::~CSXArch() {
  // A pending header is written for a caller's file too: dropping it would lose the links.
  if (m_pFile->IsOpen()) FlushBlocks();
  if (auto* window = dynamic_cast<CSXReadWindow*>(m_pOwnedFile.get())) {
    window->Leave();
  } else if (m_pOwnedFile) {
    m_pOwnedFile->Close();
  }
  m_blocks.clear();
}

bool CSXArch::IsOpen() const {
  return m_pFile->IsOpen();
}
bool CSXArch::IsEOF() {
  return m_pFile->IsEOF();
}
int64_t CSXArch::GetLength() {
  return m_pFile->GetLength();
}

size_t CSXArch::Read(void* buffer, size_t count, int elementCode) {
  // Texts and other runs of bytes from a disk file: the window is called directly, and the
  // general room check only runs when this one fails.
  if (typeid(*m_pFile) == typeid(CSXReadWindow)) {
    auto& window = static_cast<CSXReadWindow&>(*m_pFile);
    const auto n = static_cast<int64_t>(count);
    const bool room = m_bStoring || m_blocks.empty() ||
                      (n >= 0 && window.IsOpen() && window.Position() <= m_blocks.back().end - n);
    if (!room && !CheckBlockRoom(n)) return 0;
    return window.Read(buffer, count, elementCode);
  }
  if (!m_bStoring && !m_blocks.empty() && !CheckBlockRoom(static_cast<int64_t>(count))) return 0;
  return m_pFile->Read(buffer, count, elementCode);
}

size_t CSXArch::Write(const void* buffer, size_t count, int elementCode) {
  return m_pFile->Write(buffer, count, elementCode);
}
char16_t CSXArch::ReadWChar() {
  return m_pFile->ReadWChar();
}
bool CSXArch::UngetWChar(char16_t unit) {
  return m_pFile->UngetWChar(unit);
}
bool CSXArch::WriteWChar(char16_t unit) {
  return m_pFile->WriteWChar(unit);
}
int64_t CSXArch::ReadLine(char16_t* buffer, size_t capacity) {
  return m_pFile->ReadLine(buffer, capacity);
}
size_t CSXArch::WriteText(const char16_t* text) {
  return m_pFile->WriteText(text);
}
bool CSXArch::Flush() {
  return m_pFile->Flush();
}
bool CSXArch::Seek(int64_t offset, int origin) {
  return m_pFile->Seek(offset, origin);
}
int64_t CSXArch::GetPosition() {
  return m_pFile->GetPosition();
}

void CSXArch::Close() {
  if (m_pFile->IsOpen()) FlushBlocks();
  m_pFile->Close();
}

bool CSXArch::BeginBlock(uint8_t type) {
  const bool begun = CSXBlockSerializer::BeginBlock(type);
  FollowBlocks();
  return begun;
}

void CSXArch::EndBlock() {
  CSXBlockSerializer::EndBlock();
  FollowBlocks();
}

void CSXArch::FollowBlocks() {
  if (m_bStoring || typeid(*m_pFile) != typeid(CSXReadWindow)) return;
  static_cast<CSXReadWindow&>(*m_pFile).SetBlockEnd(
      m_blocks.empty() ? std::numeric_limits<int64_t>::max() : m_blocks.back().end);
}

int64_t CSXArch::BlockDataLength() {
  if (m_bStoring) return m_pFile->GetLength();
  if (m_nDataLength < 0) m_nDataLength = m_pFile->GetLength();
  return m_nDataLength;
}

int64_t CSXArch::GetRemaining() {
  const int64_t position = m_pFile->GetPosition();
  if (position < 0) return 0;
  int64_t end = BlockDataLength();
  if (!m_bStoring && !m_blocks.empty() && m_blocks.back().end < end) end = m_blocks.back().end;
  return end > position ? end - position : 0;
}

void CSXArch::WriteObjectRef(const void* object, int32_t id) {
  int32_t stored = -1;
  if (m_pResolver) {
    stored = m_pResolver->GetStoredId(object, id);
  } else if (object) {
    stored = id;
  }
  WriteLong(stored);
}

void CSXArch::WriteObjectRefVector(std::span<const SXObjectRef> refs) {
  WriteObjectRefVector(refs, [](const SXObjectRef& r) { return r; });
}

bool CSXArch::ReadObjectRefVector(std::vector<int32_t>& ids) {
  int32_t count = 0;
  ReadLong(count);
  if (HasError()) return false;
  if (count < 0) {
    SetError();
    return false;
  }
  if (!CheckCount(static_cast<uint64_t>(count), 4)) return false;
  std::vector<int32_t> read;
  read.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) read.push_back(ReadObjectRef());
  if (HasError()) return false;
  ids = std::move(read);
  return true;
}

void* CSXArch::ResolveObjectRef(int32_t storedId) const {
  if (storedId == -1 || !m_pResolver) return nullptr;
  return m_pResolver->FindLoadedObject(storedId);
}
