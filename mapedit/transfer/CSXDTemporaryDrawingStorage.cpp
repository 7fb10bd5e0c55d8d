/*
 * Holds a duplicate-free list of drawing pointers in the order they were added, and finds entries
 * by a linear search on the pointer.
 */
#include "mapedit/transfer/CSXDTemporaryDrawingStorage.h"

#include <algorithm>

CSXDDrawing* CSXDTemporaryDrawingStorage::GetAt(int32_t index) const {
  // A negative index turns into a huge unsigned one (-1 becomes 4294967295), so one comparison
  // rejects both ends.
  return static_cast<uint32_t>(index) < drawings_.size() ? drawings_[static_cast<size_t>(index)]
                                                         : nullptr;
}

int32_t CSXDTemporaryDrawingStorage::IndexOf(const CSXDDrawing* drawing) const {
  if (!drawing) return -1;
  auto it = std::find(drawings_.begin(), drawings_.end(), drawing);
  return it == drawings_.end() ? -1 : static_cast<int32_t>(it - drawings_.begin());
}

void CSXDTemporaryDrawingStorage::RemoveAll() {
  // Swapping with an empty list also gives up the buffer, which clear() would keep.
  List().swap(drawings_);
}

void CSXDTemporaryDrawingStorage::Add(CSXDDrawing* drawing) {
  if (drawing && IndexOf(drawing) < 0) drawings_.push_back(drawing);
}

bool CSXDTemporaryDrawingStorage::Remove(CSXDDrawing* drawing) {
  const int32_t index = IndexOf(drawing);
  if (index < 0) return false;
  drawings_.erase(drawings_.begin() + index);
  return true;
}
