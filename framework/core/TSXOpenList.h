#pragma once
// The list of a pool's chunks that still have a free block: doubly linked through the chunks
// themselves (fields `open`, `prev`, `next`), so that a chunk joins and leaves it in constant time
// as its last free block is taken or a block of a full chunk is freed.

template <class Chunk>
void SXOpenChunk(Chunk*& head, Chunk* chunk) {
  chunk->open = true;
  chunk->prev = nullptr;
  chunk->next = head;
  if (head) head->prev = chunk;
  head = chunk;
}

template <class Chunk>
void SXCloseChunk(Chunk*& head, Chunk* chunk) {
  chunk->open = false;
  if (chunk->prev) {
    chunk->prev->next = chunk->next;
  } else {
    head = chunk->next;
  }
  if (chunk->next) chunk->next->prev = chunk->prev;
  chunk->prev = chunk->next = nullptr;
}
