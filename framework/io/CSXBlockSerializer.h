#pragma once
// Nested, self-describing blocks inside an archive: a header with the block's type and end,
// and for linked types (below 100) the first-child and next-sibling header positions, so a
// reader can skip what it does not know and search blocks by type.

#include <cstdint>
#include <vector>

class ISXBaseFileStream;

inline constexpr uint8_t kSXFirstPlainBlockType = 100;
inline constexpr bool SXIsLinkedBlockType(uint8_t type) {
  return type < kSXFirstPlainBlockType;
}
inline constexpr int32_t SXBlockHeaderSize(uint8_t type) {
  return SXIsLinkedBlockType(type) ? 13 : 5;
}

struct SXBlockRecord {
  int32_t start = 0;         // position of the header
  int32_t end = 0;           // first byte after the block; the start while being written
  int32_t firstChild = -1;   // header of the first linked block inside, or -1
  int32_t nextSibling = -1;  // header of the next linked block at the same level, or -1
  uint8_t type = 0;
  bool closed = false;  // storing: closed, its header still waits to be written
  int32_t limit = 0;    // loading: end of the range the block must lie in
};

// The wanted type and the path of records from the start block to the block found.
struct SXBlockCursor {
  uint8_t type = 0;
  std::vector<SXBlockRecord> blocks;
};

// Loading checks every header against the data and the enclosing block: a block lies inside
// its parent, a first child inside its block, a next sibling after its block's end. A header
// that breaks this sets the block error and the stream's sticky error, so hostile links can
// neither loop nor send the reader outside the data.
class CSXBlockSerializer {
 public:
  virtual ~CSXBlockSerializer() = default;

  // Storing: writes a header for `type` and opens the block; true. Loading: reads the header
  // here; false with the position back on it when its type differs, false without an error
  // when nothing is left of the data or of the enclosing block.
  virtual bool BeginBlock(uint8_t type);
  // Storing: closes the innermost open block. Loading: skips unread payload, drops the record.
  virtual void EndBlock();
  // Loading: skips to the innermost block's end; the block stays open.
  virtual void SkipBlockRest();
  // Reads the header here; its position when of the cursor's type, else as FindNextBlock.
  virtual int32_t FindBlock(SXBlockCursor& cursor);
  // Depth-first through the links: the header position of the next block of the cursor's
  // type (the position is then on its first payload byte; to read it as a block, seek to the
  // header and BeginBlock), or -1.
  virtual int32_t FindNextBlock(SXBlockCursor& cursor);
  // Loading: false, with the block error set, when `count` more bytes pass the innermost
  // block's end.
  virtual bool CheckBlockRoom(int64_t count);
  virtual void WriteBlockHeader(const SXBlockRecord& record);
  virtual void PushBlock(const SXBlockRecord& record);
  virtual void CloseBlock();
  // Storing: writes and drops a last pending linked record.
  virtual void FlushBlocks();
  // The innermost record of a linked type, or null.
  virtual SXBlockRecord* FindLinkParent();

  bool HasBlockError() const { return m_bBlockError; }
  const std::vector<SXBlockRecord>& GetBlocks() const { return m_blocks; }

 protected:
  virtual ISXBaseFileStream& BlockStream() = 0;
  virtual bool IsBlockStoring() const = 0;
  // Length of the data for the checks of loading.
  virtual int64_t BlockDataLength() = 0;

  void FailBlock();
  // Reads and checks the header at `position`, which must lie in [low, limit).
  bool ReadHeaderAt(int64_t position, int64_t low, int64_t limit, SXBlockRecord& record);

  std::vector<SXBlockRecord> m_blocks;
  bool m_bBlockError = false;
};
