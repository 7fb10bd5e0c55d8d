#pragma once
// While a CSXDUnheardMoves stands on this thread, drawings of the classes it names are moved,
// sized and shown without telling their listeners. Its holder makes a page's drawings in one
// batch in which nobody that listens to those drawings acts on their geometry, and has the
// page's extent counted from all of its drawings when the batch ends: a message for every
// move of every new line and picture told nobody anything.

#include <array>
#include <cstddef>
#include <initializer_list>

#include "drawing/kernel/CSXDObject.h"

class CSXDUnheardMoves {
 public:
  // Null classes are left out; at most four are kept.
  explicit CSXDUnheardMoves(std::initializer_list<SXDClassID> classes);
  ~CSXDUnheardMoves();
  CSXDUnheardMoves(const CSXDUnheardMoves&) = delete;
  CSXDUnheardMoves& operator=(const CSXDUnheardMoves&) = delete;

  // Whether a move of `drawing` goes unheard now (its class named by the innermost scope).
  static bool Covers(const CSXDObject* drawing);

 private:
  static constexpr size_t kMaxClasses = 4;
  std::array<SXDClassID, kMaxClasses> classes_{};
  size_t count_ = 0;
  const CSXDUnheardMoves* outer_;
};
