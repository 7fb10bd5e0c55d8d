#pragma once
// Snapshot classes of the planning objects: the persistent fields in one value struct that
// knows its own equality rule.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/core/SXDouble.h"
#include "framework/undo/CSXStateUndoObject.h"

// TFields: a copyable struct with `bool Equals(const TFields&) const`.
//
// The fields live in one heap block that snapshots share: at the end of a step the undo manager
// copies a snapshot by sharing its block (so an object's base and working snapshot, and the two
// snapshots of each side of a recorded step, hold one block between them), and the working
// snapshot takes a private copy of its block the first time it is handed out for writing in a
// step (MakeWritable). Equality of two snapshots that share a block costs one comparison.
// `v` names the block's fields; read a snapshot that another may share, never write it.
template <class TFields>
class CLPStateT final : public CSXStateUndoObjectData {
  // The fields with their count of snapshots; a snapshot finds its block from `v`.
  struct Block : TFields {
    uint32_t holders = 1;
    Block() = default;
    explicit Block(const TFields& from) : TFields(from) {}
  };

 public:
  CLPStateT() : v(*new Block()) {}
  CLPStateT(const CLPStateT&) = delete;
  CLPStateT& operator=(const CLPStateT&) = delete;
  ~CLPStateT() override { Release(&GetBlock()); }

  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    const auto& o = static_cast<const CLPStateT&>(other);
    return &v == &o.v || v.Equals(o.v);
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    const auto& o = static_cast<const CLPStateT&>(other);
    if (&o.v == &v) return;
    ++o.GetBlock().holders;
    Reseat(o.GetBlock());
  }
  void MakeWritable() override {
    if (GetBlock().holders > 1) Reseat(*new Block(v));
  }
  std::unique_ptr<CSXStateUndoObjectData> ShareCopy() const override {
    ++GetBlock().holders;
    return std::unique_ptr<CSXStateUndoObjectData>(new CLPStateT(GetBlock()));
  }
  const void* GetSharedBlock() const override { return &GetBlock(); }

  TFields& v;

 private:
  explicit CLPStateT(Block& block) : v(block) {}

  Block& GetBlock() const { return static_cast<Block&>(v); }
  static void Release(Block* block) {
    if (--block->holders == 0) delete block;
  }
  // Points the snapshot at another block (whose count the caller already took). `v` is a
  // reference, so the snapshot is made again in its own storage (its one resource, the old
  // block's count, is let go here instead of by a destructor); its number stays.
  void Reseat(Block& block) {
    const int32_t number = GetNumber();
    Block* old = &GetBlock();
    auto* fresh = ::new (static_cast<void*>(this)) CLPStateT(block);
    fresh->SetNumber(number);
    Release(old);
  }
};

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
