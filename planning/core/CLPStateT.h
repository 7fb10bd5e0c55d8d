#pragma once
// Snapshot classes of the planning objects: the persistent fields in one value struct that
// knows its own equality rule.

#include <utility>

#include "framework/undo/CSXStateUndoObject.h"

// TFields: a copyable struct with `bool Equals(const TFields&) const`.
template <class TFields>
class CLPStateT : public CSXStateUndoObjectData {
 public:
  TFields v;

  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    return v.Equals(static_cast<const CLPStateT&>(other).v);
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    if (&other != this) v = static_cast<const CLPStateT&>(other).v;
  }
};

// A snapshot without fields (managers that keep nothing undoable).
struct SLPNoFields {
  bool Equals(const SLPNoFields&) const { return true; }
};

// Planning doubles count as equal within 1e-6, inclusive.
inline bool LPNearlyEqual(double a, double b) {
  const double d = a - b;
  return d >= -1e-6 && d <= 1e-6;
}
