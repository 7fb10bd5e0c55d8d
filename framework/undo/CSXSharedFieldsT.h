#pragma once
// Snapshots whose fields live in one heap block that snapshots share until one is written.

#include <cstdint>
#include <memory>
#include <new>

#include "framework/undo/CSXStateUndoObject.h"
#include "framework/undo/TSXCountedBlock.h"

// The snapshot pattern for undoable objects of which a document holds many: new managers and
// kernels copy it instead of writing their own. TFields is a copyable struct with
// `bool Equals(const TFields&) const`.
//
// The first write after a step splits a working snapshot off the base by sharing its block, and
// the working snapshot takes a private copy of its block the first time it is handed out for
// writing (MakeWritable); the step's end keeps it as the object's one snapshot. Equality of two
// snapshots that share a block costs one comparison. `v` names the block's fields; read a snapshot
// that another may share, never write it.
//
// Use CSXSharedFieldsT<TFields> as it stands. Where the kernel's snapshots need a base class of
// their own (TBase, derived from CSXStateUndoObjectData, e.g. with a virtual accessor of the
// common fields), derive a final TSelf from CSXSharedFieldsBaseT<TSelf, TFields, TBase>, inherit
// its constructors and add no data members: a snapshot is made again in place when it changes
// blocks.
template <class TSelf, class TFields, class TBase = CSXStateUndoObjectData>
class CSXSharedFieldsBaseT : public TBase {
 protected:
  // The fields with their count of snapshots; a snapshot finds its block from `v`.
  using Block = TSXCountedBlock<TFields>;

 public:
  CSXSharedFieldsBaseT() : v(*new Block()) {}
  CSXSharedFieldsBaseT(const CSXSharedFieldsBaseT&) = delete;
  CSXSharedFieldsBaseT& operator=(const CSXSharedFieldsBaseT&) = delete;
  ~CSXSharedFieldsBaseT() override { Block::Release(&GetBlock()); }

  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    const auto& o = static_cast<const CSXSharedFieldsBaseT&>(other);
    return &v == &o.v || v.Equals(o.v);
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    const auto& o = static_cast<const CSXSharedFieldsBaseT&>(other);
    if (&o.v == &v) return;
    Reseat(*o.GetBlock().Share());
  }
  void MakeWritable() override {
    if (GetBlock().IsShared()) Reseat(*new Block(v));
  }
  std::unique_ptr<CSXStateUndoObjectData> ShareCopy() const override {
    return std::unique_ptr<CSXStateUndoObjectData>(new TSelf(*GetBlock().Share()));
  }
  const void* GetSharedBlock() const override { return &GetBlock(); }

  // The block as an object at rest keeps it (CSXStateUndoObject::RestKeepingFields): one more
  // share of it, a snapshot that takes that share over, the share let go, its fields read.
  void* ShareBlock() const { return GetBlock().Share(); }
  static std::unique_ptr<CSXStateUndoObjectData> AdoptBlock(void* block) {
    return std::unique_ptr<CSXStateUndoObjectData>(new TSelf(*static_cast<Block*>(block)));
  }
  static void ReleaseBlock(void* block) { Block::Release(static_cast<Block*>(block)); }
  static const TFields* KeptFields(const void* block) { return static_cast<const Block*>(block); }

  TFields& v;

 protected:
  // Shares a block whose count the caller already took.
  explicit CSXSharedFieldsBaseT(Block& block) : v(block) {}

 private:
  Block& GetBlock() const { return static_cast<Block&>(v); }
  // Points the snapshot at another block (whose count the caller already took). `v` is a
  // reference, so the snapshot is made again in its own storage (its one resource, the old
  // block's count, is let go here instead of by a destructor); its number stays.
  void Reseat(Block& block) {
    static_assert(sizeof(TSelf) == sizeof(CSXSharedFieldsBaseT),
                  "a snapshot made again in place keeps no members of its own");
    const int32_t number = this->GetNumber();
    Block* old = &GetBlock();
    auto* fresh = ::new (static_cast<void*>(static_cast<TSelf*>(this))) TSelf(block);
    fresh->SetNumber(number);
    Block::Release(old);
  }
};

template <class TFields>
class CSXSharedFieldsT final : public CSXSharedFieldsBaseT<CSXSharedFieldsT<TFields>, TFields> {
  using Shared = CSXSharedFieldsBaseT<CSXSharedFieldsT<TFields>, TFields>;

 public:
  using Shared::Shared;
};
