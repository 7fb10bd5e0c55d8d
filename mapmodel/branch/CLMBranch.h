#pragma once
// A branch: the stored appearance of one topic (size, quick symbols, picture, spacing of its
// sub-topics, side, ordering, flags and the cached outline number). Its task holds the text.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXRareFields.h"
#include "framework/undo/CSXSmallList.h"
#include "framework/undo/CSXSmallSet.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/core/CLPStateT.h"

class CLPTask;
class CLMBranchManager;

// What most topics leave at their defaults (flag marks, quick symbols, picture, ordering), in a
// block of its own made on the first other value (see CSXRareFields).
struct SLMBranchRareFields {
  CSXSmallSet<int32_t> flagged;
  CSXSmallList<int32_t> symbols;
  double second1 = 0;
  double second2 = 0;
  double extraReal = 0;
  int32_t pictureId = -1;
  int32_t extraInteger = 0;
  int32_t ordering = 0;
  bool unnumbered = false;
  bool Equals(const SLMBranchRareFields& o) const;
  bool IsDefault() const;
};

struct SLMBranchFields {
  // Ordered so that no padding sits between members: a large map holds one block per topic.
  CSXObjectPtrT<CLPTask> task;
  CSXSmallText number;  // the outline number last shown
  double width = 0;
  double height = 0;
  // Every topic added on a page sets its spacing.
  double distanceFromParent = 2.0;
  double distanceBetweenSiblings = 1.4;
  CSXRareFields<SLMBranchRareFields> rare;
  int32_t flags = 0;
  int32_t side = 0;  // every topic an arrangement lays out has one

  const SLMBranchRareFields& Rare() const { return rare.Get(); }
  SLMBranchRareFields& WriteRare() { return rare.Write(); }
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
  ~CLMBranch() override { ReleaseKeptFields<CLMBranchProp>(); }
  // Read by an open: at rest from here, so that the rest of the open reuses the snapshot.
  void OnLoadRead() override { RestKeepingFields<CLMBranchProp>(); }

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
  // keeps only its field block until first written.
  void OnBaselineSettled() override { RestKeepingFields<CLMBranchProp>(); }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override {
    return WakeKeptFields<CLMBranchProp>();
  }

 private:
  CLMBranchManager* Manager() const;
};
