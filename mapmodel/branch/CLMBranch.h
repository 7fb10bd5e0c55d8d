#pragma once
// A branch: the stored appearance of one topic (size, quick symbols, picture, spacing of its
// sub-topics, side, ordering, flags and the cached outline number). Its task holds the text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXRareFields.h"
#include "framework/undo/CSXSmallList.h"
#include "framework/undo/CSXSmallSet.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/TLPSharedBlockRef.h"

class CLPTask;
class CLMBranchManager;

// The layout values of a branch: its topic's size and the gaps of its sub-topics.
enum class ELMBranchMeasure : uint8_t { kWidth, kHeight, kDistanceFromParent, kBetweenSiblings };
inline constexpr int kLMBranchMeasures = 4;

// What most topics leave at their defaults (flag marks, quick symbols, picture, ordering, and
// the layout values a float cannot hold), in a block of its own made on the first other value
// (see CSXRareFields).
struct SLMBranchRareFields {
  CSXSmallSet<int32_t> flagged;
  CSXSmallList<int32_t> symbols;
  double second1 = 0;
  double second2 = 0;
  double extraReal = 0;
  // By ELMBranchMeasure; the defaults are a new branch's.
  static constexpr double kDefaultMeasures[kLMBranchMeasures] = {0, 0, 2.0, 1.4};
  double measures[kLMBranchMeasures] = {kDefaultMeasures[0], kDefaultMeasures[1],
                                        kDefaultMeasures[2], kDefaultMeasures[3]};
  int32_t pictureId = -1;
  int32_t extraInteger = 0;
  int32_t ordering = 0;
  bool unnumbered = false;
  bool Equals(const SLMBranchRareFields& o) const;
  bool IsDefault() const;
};

// A branch's look beside its task: its number, flags, side, size and gaps, and the rare block.
struct SLMBranchLook {
  // Ordered so that no padding sits between members: a large map holds many.
  CSXSmallText number;  // the outline number last shown
  CSXRareFields<SLMBranchRareFields> rare;
  int32_t flags = 0;
  int32_t side = 0;  // every topic an arrangement lays out has one

  // Size and gaps (ELMBranchMeasure): a topic's size in whole pixels and the gaps the program
  // sets fit a float exactly, which halves their room in a block a large map holds per topic.
  // Inline: a layout reads four per topic.
  double Measure(ELMBranchMeasure which) const {
    const auto i = static_cast<size_t>(which);
    return std::isnan(measures_[i]) ? rare.Get().measures[i] : static_cast<double>(measures_[i]);
  }
  void SetMeasure(ELMBranchMeasure which, double value);
  bool Equals(const SLMBranchLook& o) const;
  // Whether the two would store the same bytes, for looks without a rare block (any other is
  // never taken for the same): two branches may share one look only then.
  bool SameWithoutRare(const SLMBranchLook& o) const {
    return !rare.HasBlock() && !o.rare.HasBlock() && flags == o.flags && side == o.side &&
           std::memcmp(measures_, o.measures_, sizeof measures_) == 0 && number == o.number;
  }

 private:
  // A value whose float gives back its double bit for bit is kept here; any other is kept in
  // the rare block and its float is NaN (no stored value is one: a load refuses them). The
  // defaults match the rare block's, where a new branch's 1.4 stands.
  float measures_[kLMBranchMeasures] = {0.0f, 0.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()};
};

// Two words: a branch at rest keeps them in its list's room, without a block of its own, and
// the branches whose look is the same share one (see TLPSharedBlockRef).
struct SLMBranchFields {
  CSXObjectPtrT<CLPTask> task;
  TLPSharedBlockRef<SLMBranchLook> look;

  const SLMBranchLook& Look() const { return look.Get(); }
  // The look for writing, this branch's alone.
  SLMBranchLook& WriteLook() { return look.Write(); }
  double Measure(ELMBranchMeasure which) const { return Look().Measure(which); }
  // Writes only a value that differs, so that an unchanged one makes no block.
  void SetMeasure(ELMBranchMeasure which, double value);
  double Width() const { return Measure(ELMBranchMeasure::kWidth); }
  double Height() const { return Measure(ELMBranchMeasure::kHeight); }
  double DistanceFromParent() const { return Measure(ELMBranchMeasure::kDistanceFromParent); }
  double DistanceBetweenSiblings() const { return Measure(ELMBranchMeasure::kBetweenSiblings); }
  int32_t Flags() const { return Look().flags; }
  int32_t Side() const { return Look().side; }
  const CSXSmallText& Number() const { return Look().number; }
  const SLMBranchRareFields& Rare() const { return Look().rare.Get(); }
  SLMBranchRareFields& WriteRare() { return WriteLook().rare.Write(); }
  bool HasRareBlock() const { return Look().rare.HasBlock(); }
  bool Equals(const SLMBranchFields& o) const;
};
using CLMBranchProp = CLPStateT<SLMBranchFields>;

class CLMBranch : public ILMBranch, public CSXKernelObject {
 public:
  static constexpr ll_ClassID kClassID = ll_LMBranch;
  // Flag set while the task's completion came from a progress symbol.
  static constexpr int32_t kFlagProgress = 16;

  explicit CLMBranch(CSXContext* context) : CSXKernelObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLMBranch(context); }

  ll_ClassID GetClassID() const override { return kClassID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kClassID; }
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMBranchProp>();
  }
  ~CLMBranch() override { ReleaseKeptRecord<SLMBranchFields>(); }
  // Read by an open: at rest from here, so that the rest of the open reuses the snapshot.
  void OnLoadRead() override { RestKeepingOwnFields(); }

  ILPTask* GetTask() const override;
  void SetFlagged(int32_t id, bool on) override;
  ILMBranchPos* GetBranchPos(ILPProject* page) const override;
  bool IsFlagged(int32_t id) const override;
  bool IsUnnumbered() const override;
  void SetUnnumbered(bool unnumbered) override;
  void SetSize(double width, double height) override;
  SLMSize GetSize() const override;
  void SetExtraReal(double value) override;
  double GetExtraReal() const override;
  void SetExtraInteger(int32_t value) override;
  int32_t GetExtraInteger() const override;
  void SetDistanceFromParent(double value) override;
  double GetDistanceFromParent() const override;
  void SetDistanceBetweenSiblings(double value) override;
  double GetDistanceBetweenSiblings() const override;
  void SetSide(int32_t side) override;
  // As SetSide, untold: the side a topic takes in an arrangement shows in no drawing, row or
  // size, and a main topic handed to the other side hands over its whole subtree, each topic
  // of which would be measured and drawn again. The moves that go with it are told.
  void TakeSide(int32_t side);
  int32_t GetSide() const override;
  void SetTopicOrdering(int32_t ordering) override;
  int32_t GetTopicOrdering() const override;
  void AddQuickSymbol(int32_t symbol, int32_t index) override;
  void RemoveQuickSymbol(int32_t symbol) override;
  void RemoveQuickSymbolAt(int32_t index) override;
  int32_t GetQuickSymbolCount() const override;
  int32_t GetQuickSymbol(int32_t index) const override;
  void SetPictureId(int32_t id) override;
  int32_t GetPictureId() const override;
  void SetSecondPair(double first, double second) override;
  std::pair<double, double> GetSecondPair() const override;
  SXString UpdateNumber() override;
  int32_t GetFlags() const override;
  void SetFlags(int32_t mask, bool on) override;
  void RemoveProgressSymbol() override;
  void SetCompleteSymbol(double completion) override;

  // Sets the picture id; direct writes it without bracket or event (reading a file's pictures).
  void SetPictureIdEx(int32_t id, bool direct);
  CLPTask* GetTaskObject() const;
  // The working snapshot; null when deleted.
  SLMBranchFields* Fields();
  const SLMBranchFields* Fields() const;

 protected:
  // A large map holds one per topic: once a step that starts the history has settled it, it
  // keeps only its fields until first written.
  void OnBaselineSettled() override { RestKeepingOwnFields(); }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override;

 private:
  // At rest with the fields alone, in the room of the snapshot list.
  void RestKeepingOwnFields();
  CLMBranchManager* Manager() const;
  void WriteSide(int32_t side, bool tell);
};
