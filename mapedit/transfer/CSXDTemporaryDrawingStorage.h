#pragma once
// A short-lived list of drawings handed to code that takes a group of drawings (the transfer
// record's writer). It only refers to them: it never owns, draws or deletes them.

#include <cstdint>
#include <vector>

#include "drawing/kernel/CSXDObject.h"

class CSXDDrawing;

class CSXDTemporaryDrawingStorage {
 public:
  using List = std::vector<CSXDDrawing*>;

  CSXDTemporaryDrawingStorage() = default;
  CSXDTemporaryDrawingStorage(const CSXDTemporaryDrawingStorage&) = delete;
  CSXDTemporaryDrawingStorage& operator=(const CSXDTemporaryDrawingStorage&) = delete;
  ~CSXDTemporaryDrawingStorage() { RemoveAll(); }

  List::const_iterator begin() const { return drawings_.begin(); }
  List::const_iterator end() const { return drawings_.end(); }
  List::const_reverse_iterator rbegin() const { return drawings_.rbegin(); }
  List::const_reverse_iterator rend() const { return drawings_.rend(); }
  int32_t GetCount() const { return static_cast<int32_t>(drawings_.size()); }
  bool IsEmpty() const { return drawings_.empty(); }
  // Null unless the index is below the count.
  CSXDDrawing* GetAt(int32_t index) const;
  // -1 for null or a drawing not held.
  int32_t IndexOf(const CSXDDrawing* drawing) const;
  void RemoveAll();
  // Appends unless null or already held.
  void Add(CSXDDrawing* drawing);
  bool Remove(CSXDDrawing* drawing);
  bool Touch(CSXDDrawing* drawing) { return Remove(drawing); }
  const List& Drawings() const { return drawings_; }

 private:
  List drawings_;
};
