#include "framework/io/CSXArch.h"

#include "framework/io/CSXFile.h"
#include "framework/io/CSXMemoryFile.h"

namespace {
constexpr size_t kArchiveMemoryStart = 5120;
}  // namespace

SX_IMPLEMENT_RTTI(CSXArch, RTTIObject)

CSXArch::CSXArch(ISXBaseFile& file, bool loading) : m_pFile(&file), m_bStoring(!loading) {}

CSXArch::CSXArch(const SXString& path, bool loading)
    : m_pOwnedFile(CreateSXFile(path, loading ? kSXFileModeLoad : kSXFileModeSave)),
      m_bStoring(!loading) {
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
  if (m_pOwnedFile) m_pOwnedFile->Close();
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

int32_t CSXArch::ReadObjectRef() {
  int32_t id = -1;
  ReadLong(id);
  if (id < -1) {
    SetError();
    return -1;
  }
  return HasError() ? -1 : id;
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
