/*
 * Writes and reads nested blocks, each starting with a type byte and its end position; linked
 * types also store the positions of their first child and next sibling. While storing, BeginBlock
 * writes a provisional header that is rewritten once its values are known. A linked block's
 * sibling is known only when the next linked block begins, so its closed record waits in m_blocks
 * until then, until its parent closes or until FlushBlocks. While loading, m_blocks holds just the
 * open blocks, and each header is checked against its surroundings before use. FindBlock and
 * FindNextBlock search along the links without opening anything.
 */
#include "framework/io/CSXBlockSerializer.h"

#include <limits>

#include "framework/io/ISXBaseFile.h"

void CSXBlockSerializer::FailBlock() {
  m_bBlockError = true;
  BlockStream().SetError();
}

// Reads and checks the header at a position that must lie in low..limit-1, and leaves the stream
// just behind it. For a block at 100 with a 13-byte header and end 200, a child must start in
// 113..199 and a sibling at 200 or later, before the limit. Links therefore lead only forward, and
// a search over damaged data cannot run in circles.
bool CSXBlockSerializer::ReadHeaderAt(int64_t position, int64_t low, int64_t limit,
                                      SXBlockRecord& record) {
  ISXBaseFileStream& s = BlockStream();
  if (s.HasError()) return false;
  if (position < low || position >= limit || position > std::numeric_limits<int32_t>::max() ||
      !s.Seek(position, kSXSeekBegin)) {
    FailBlock();
    return false;
  }
  record = SXBlockRecord{};
  record.start = static_cast<int32_t>(position);
  s.ReadByte(record.type);
  s.ReadLong(record.end);
  if (SXIsLinkedBlockType(record.type)) {
    s.ReadLong(record.firstChild);
    s.ReadLong(record.nextSibling);
  }
  record.limit = static_cast<int32_t>(limit);
  if (s.HasError()) {
    m_bBlockError = true;
    return false;
  }
  const int64_t payload = position + SXBlockHeaderSize(record.type);
  const bool endOk = record.end >= payload && record.end <= limit;
  const bool childOk =
      record.firstChild == -1 || (record.firstChild >= payload && record.firstChild < record.end);
  const bool siblingOk =
      record.nextSibling == -1 || (record.nextSibling >= record.end && record.nextSibling < limit);
  if (!endOk || !childOk || !siblingOk) {
    FailBlock();
    return false;
  }
  return true;
}

bool CSXBlockSerializer::BeginBlock(uint8_t type) {
  ISXBaseFileStream& s = BlockStream();
  const int64_t position = s.GetPosition();
  if (position < 0 || position > std::numeric_limits<int32_t>::max()) {
    FailBlock();
    return false;
  }
  if (IsBlockStoring()) {
    SXBlockRecord record;
    // The end is provisional, and so are the links of -1; CloseBlock and PushBlock fill in the
    // real values.
    record.start = record.end = static_cast<int32_t>(position);
    record.type = type;
    s.WriteByte(type);
    s.WriteLong(record.end);
    if (SXIsLinkedBlockType(type)) s.WriteLong(-1).WriteLong(-1);
    PushBlock(record);
    return !s.HasError();
  }
  // Nothing left here (of the data or the enclosing block): no block, and no error, so a
  // reader can test for an optional block at the end of its parent.
  if (s.GetRemaining() == 0) return false;
  uint8_t stored = 0;
  s.ReadByte(stored);
  if (s.HasError()) {
    m_bBlockError = true;
    return false;
  }
  if (stored != type) {
    // Another type is no error: the stream goes back to the block's start, so the caller can try a
    // different type there.
    s.Seek(position, kSXSeekBegin);
    return false;
  }
  const int64_t limit = m_blocks.empty() ? BlockDataLength() : m_blocks.back().end;
  SXBlockRecord record;
  if (!ReadHeaderAt(position, position, limit, record)) return false;
  m_blocks.push_back(record);
  return true;
}

void CSXBlockSerializer::EndBlock() {
  if (IsBlockStoring()) {
    CloseBlock();
    return;
  }
  if (m_blocks.empty()) return;
  // Data the reader left unread is passed over: in a block ending at 200, a reader at 180 moves on
  // to 200.
  SkipBlockRest();
  m_blocks.pop_back();
}

void CSXBlockSerializer::SkipBlockRest() {
  if (IsBlockStoring() || m_blocks.empty()) return;
  ISXBaseFileStream& s = BlockStream();
  const int64_t position = s.GetPosition();
  const int32_t end = m_blocks.back().end;
  if (position < end) {
    s.Seek(end, kSXSeekBegin);
  } else if (position > end) {
    FailBlock();  // the reader went past the block
  }
}

// Starts a search at the current position for cursor.type and answers the block's start, or -1.
// The block found is not opened and the stream stands behind its header, so seek to the answer
// before calling BeginBlock.
int32_t CSXBlockSerializer::FindBlock(SXBlockCursor& cursor) {
  cursor.blocks.clear();
  ISXBaseFileStream& s = BlockStream();
  if (s.GetRemaining() == 0) return -1;
  const int64_t position = s.GetPosition();
  const int64_t limit = m_blocks.empty() ? BlockDataLength() : m_blocks.back().end;
  SXBlockRecord record;
  if (!ReadHeaderAt(position, position, limit, record)) return -1;
  cursor.blocks.push_back(record);
  if (record.type == cursor.type) return record.start;
  return FindNextBlock(cursor);
}

// Goes on depth first, with cursor.blocks as the stack: for A with child B and sibling C the order
// is A, B, C. Each link is set to -1 when taken, and a record with none left is popped. A bad
// header empties the stack, so -1 can also mean failure; the error state tells them apart.
int32_t CSXBlockSerializer::FindNextBlock(SXBlockCursor& cursor) {
  while (!cursor.blocks.empty()) {
    SXBlockRecord& last = cursor.blocks.back();
    if (last.firstChild == -1 && last.nextSibling == -1) {
      cursor.blocks.pop_back();
      continue;
    }
    int64_t position, low, limit;
    if (last.firstChild != -1) {
      position = last.firstChild;
      low = last.start + SXBlockHeaderSize(last.type);
      limit = last.end;
      last.firstChild = -1;
    } else {
      position = last.nextSibling;
      low = last.end;
      // A sibling is bound by the region around the block, not by the block's own end.
      limit = last.limit;
      last.nextSibling = -1;
    }
    SXBlockRecord record;
    if (!ReadHeaderAt(position, low, limit, record)) {
      cursor.blocks.clear();
      return -1;
    }
    cursor.blocks.push_back(record);
    if (record.type == cursor.type) return record.start;
  }
  return -1;
}

bool CSXBlockSerializer::CheckBlockRoom(int64_t count) {
  if (IsBlockStoring() || m_blocks.empty()) return true;
  const int64_t position = BlockStream().GetPosition();
  // Subtracts instead of adding to the position, which a huge count could overflow. With end 200
  // and position 196, 4 bytes pass and 5 fail.
  if (count >= 0 && position >= 0 && position <= m_blocks.back().end - count) return true;
  FailBlock();
  return false;
}

void CSXBlockSerializer::WriteBlockHeader(const SXBlockRecord& record) {
  ISXBaseFileStream& s = BlockStream();
  const int64_t here = s.GetPosition();
  s.Seek(record.start, kSXSeekBegin);
  s.WriteByte(record.type);
  s.WriteLong(record.end);
  if (SXIsLinkedBlockType(record.type))
    s.WriteLong(record.firstChild).WriteLong(record.nextSibling);
  // Returns to where writing stood, so that the data goes on after the rewritten header.
  s.Seek(here, kSXSeekBegin);
}

void CSXBlockSerializer::PushBlock(const SXBlockRecord& record) {
  if (!IsBlockStoring()) return;
  if (SXIsLinkedBlockType(record.type)) {
    if (SXBlockRecord* parent = FindLinkParent()) {
      // A closed record was waiting for its sibling, which is this block; its header is now final
      // and the record can go. An open one gets its first child here, since any earlier child
      // would have been found before it.
      if (parent->closed) {
        parent->nextSibling = record.start;
        WriteBlockHeader(*parent);
        m_blocks.erase(m_blocks.begin() + (parent - m_blocks.data()));
      } else {
        parent->firstChild = record.start;
      }
    }
  }
  m_blocks.push_back(record);
}

void CSXBlockSerializer::CloseBlock() {
  if (!IsBlockStoring()) return;
  // Closed records at the end are still waiting for a sibling; the block to close is the last open
  // one before them.
  size_t index = m_blocks.size();
  while (index > 0 && m_blocks[index - 1].closed) --index;
  if (index == 0) return;
  SXBlockRecord& block = m_blocks[index - 1];
  const int64_t position = BlockStream().GetPosition();
  if (position < 0 || position > std::numeric_limits<int32_t>::max()) {
    FailBlock();
    return;
  }
  block.closed = true;
  block.end = static_cast<int32_t>(position);
  if (!SXIsLinkedBlockType(block.type)) {
    WriteBlockHeader(block);
    m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(index - 1));
    return;
  }
  // A child still waiting has no further sibling once its parent closes, so its header is written
  // with -1. The parent itself stays as the last record and waits in turn.
  for (size_t i = index; i < m_blocks.size(); ++i) WriteBlockHeader(m_blocks[i]);
  m_blocks.resize(index);
}

void CSXBlockSerializer::FlushBlocks() {
  if (!IsBlockStoring() || m_blocks.empty()) return;
  // After balanced calls the one record left is the last closed linked block, which gets no
  // sibling.
  if (!SXIsLinkedBlockType(m_blocks.back().type)) return;
  WriteBlockHeader(m_blocks.back());
  m_blocks.pop_back();
}

SXBlockRecord* CSXBlockSerializer::FindLinkParent() {
  for (size_t i = m_blocks.size(); i > 0; --i) {
    if (SXIsLinkedBlockType(m_blocks[i - 1].type)) return &m_blocks[i - 1];
  }
  return nullptr;
}
