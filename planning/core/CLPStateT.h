#pragma once
// Snapshot classes of the planning objects: the persistent fields in one value struct that
// knows its own equality rule.

#include <type_traits>
#include <utility>

#include "framework/core/SXDouble.h"
#include "framework/undo/CSXSharedFieldsT.h"
#include "framework/undo/CSXStateUndoObject.h"

// The planning objects' snapshots share their field blocks between snapshots.
template <class TFields>
using CLPStateT = CSXSharedFieldsT<TFields>;

// The fields of an object's current snapshot of type TProp; null for a deleted object.
template <class TProp>
auto* LPFieldsOf(CSXStateUndoObject& object) {
  auto* state = static_cast<TProp*>(object.GetCurrentState());
  return state ? &state->v : nullptr;
}

// The same fields for reading only. A read does not mark the object as touched in the step
// (which LPFieldsOf does, for writes), so walks over many objects cost the step nothing at its
// end. Before the object has any snapshot, the read makes one as LPFieldsOf would.
template <class TProp>
auto* LPReadFieldsOf(const CSXStateUndoObject& object) {
  using Fields = std::remove_reference_t<decltype(std::declval<TProp&>().v)>;
  if (object.IsDeleted()) return static_cast<const Fields*>(nullptr);
  if (const void* kept = object.GetKeptAtRest()) return TProp::KeptFields(kept);
  if (auto* state = static_cast<const TProp*>(object.PeekCurrentState())) {
    return static_cast<const Fields*>(&state->v);
  }
  return static_cast<const Fields*>(LPFieldsOf<TProp>(const_cast<CSXStateUndoObject&>(object)));
}

// A snapshot without fields (managers that keep nothing undoable).
struct SLPNoFields {
  bool Equals(const SLPNoFields&) const { return true; }
};

// Planning doubles count as equal within 1e-6, inclusive.
inline bool LPNearlyEqual(double a, double b) {
  return DoubleDifferenceOrZero(a, b) == 0.0;
}
