#pragma once
// The binary archive: typed little-endian reading or writing over one open file, with nested
// blocks and object references. Made for storing or for loading and stays so.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/io/CSXBlockSerializer.h"
#include "framework/io/ISXBaseFile.h"
#include "framework/rtti/RTTIObject.h"

// The object manager's side of object references; the archive knows no kernel types. The
// kernel installs one on the archive (SetObjectResolver) for the duration of a store or load.
class ISXObjectResolver {
 public:
  virtual ~ISXObjectResolver() = default;
  // Storing: `id` when the manager maps it to exactly `object` and the object is alive;
  // otherwise -1 (a reference to a dead or foreign object must not be bound to whatever
  // object later gets that number).
  virtual int32_t GetStoredId(const void* object, int32_t id) const = 0;
  // Loading: the object now known for a stored id (after the load-id translation), or null.
  virtual void* FindLoadedObject(int32_t storedId) const = 0;
};

// A reference as the kernel holds it: the object and its id (null and -1 for none).
struct SXObjectRef {
  const void* object = nullptr;
  int32_t id = -1;
};

class CSXArch : public ISXBaseFileStream, public CSXBlockSerializer, public virtual RTTIObject {
  SX_DECLARE_RTTI(CSXArch)

 public:
  // Over a file the caller opened and keeps; the archive never closes or deletes it.
  CSXArch(ISXBaseFile& file, bool loading);
  // Over a path, opened for loading (mode 5) or storing (mode 14) and owned; test IsOpen.
  CSXArch(const SXString& path, bool loading);
  // Over memory, owning the memory file: with a buffer, attached to the caller's `size` bytes
  // (the buffer stays the caller's); without, a new growing buffer of 5120 bytes, step 4096.
  CSXArch(void* buffer, size_t size, bool loading);
  ~CSXArch() override;
  CSXArch(const CSXArch&) = delete;
  CSXArch& operator=(const CSXArch&) = delete;

  bool IsStoring() const { return m_bStoring; }
  bool IsLoading() const { return !m_bStoring; }
  ISXBaseFile* GetFile() const { return m_pFile; }

  // File operations pass to the file; Close first writes a pending block header.
  bool IsOpen() const override;
  bool IsEOF() override;
  int64_t GetLength() override;
  // While loading inside a block, a read that would pass the block's end reads nothing and
  // sets the block error and the sticky error.
  size_t Read(void* buffer, size_t count, int elementCode) override;
  size_t Write(const void* buffer, size_t count, int elementCode) override;
  char16_t ReadWChar() override;
  bool UngetWChar(char16_t unit) override;
  bool WriteWChar(char16_t unit) override;
  int64_t ReadLine(char16_t* buffer, size_t capacity) override;
  size_t WriteText(const char16_t* text) override;
  bool Flush() override;
  bool Seek(int64_t offset, int origin) override;
  int64_t GetPosition() override;
  void Close() override;
  // While loading: what is left of the data, and of the innermost open block.
  int64_t GetRemaining() override;
  // Loading: the bytes read ahead follow the innermost open block.
  bool BeginBlock(uint8_t type) override;
  void EndBlock() override;

  // Object references: a `long` id, or -1 for none.
  void SetObjectResolver(ISXObjectResolver* resolver) { m_pResolver = resolver; }
  ISXObjectResolver* GetObjectResolver() const { return m_pResolver; }
  // Without a resolver the id is written as given (-1 for a null object).
  void WriteObjectRef(const void* object, int32_t id);
  void WriteObjectRef(const SXObjectRef& ref) { WriteObjectRef(ref.object, ref.id); }
  // A `long` count, then each reference.
  void WriteObjectRefVector(std::span<const SXObjectRef> refs);
  template <class Range, class ToRef>
  void WriteObjectRefVector(const Range& refs, ToRef toRef) {
    WriteLong(static_cast<int32_t>(std::size(refs)));
    for (const auto& r : refs) WriteObjectRef(toRef(r));
  }
  // A stored id below -1 sets the error and yields -1. Inline: a load reads millions.
  int32_t ReadObjectRef() {
    int32_t id = -1;
    ReadLong(id);
    if (id < -1) {
      SetError();
      return -1;
    }
    return HasError() ? -1 : id;
  }
  // Checks the count against the data before reserving; false (and the error) when bad.
  bool ReadObjectRefVector(std::vector<int32_t>& ids);
  // The object for a stored id through the resolver; null for -1 or without a resolver.
  void* ResolveObjectRef(int32_t storedId) const;

 protected:
  // For archives of other kinds that use no file of their own (preferences): an empty
  // memory file.
  explicit CSXArch(bool loading);

  ISXBaseFileStream& BlockStream() override { return *this; }
  bool IsBlockStoring() const override { return m_bStoring; }
  int64_t BlockDataLength() override;

 private:
  void FollowBlocks();

  ISXBaseFile* m_pFile = nullptr;
  std::unique_ptr<ISXBaseFile> m_pOwnedFile;
  bool m_bStoring = false;
  int64_t m_nDataLength = -1;  // loading: taken once, on first need
  ISXObjectResolver* m_pResolver = nullptr;
};
