#pragma once
// A branch position: where a topic stands on one page, whether its sub-tree is expanded and
// whether it is shown. The tree (parent, children, order) is read from its tree item.
//
// A sub-topic stands against its parent's position: it keeps where it stood and where the parent
// stood when it was written, and every later move of the parent carries it along without a write
// of its own, so that shifting a whole subtree writes its root alone. The file holds where each
// topic stands.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/kernel/CSXObjectManager.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/core/CLPStateT.h"

class CLPTreeItem;
class CLMBranch;
class CLMBranchManager;

// Where the topic stood when written, and where its anchor stood then.
enum class ELMPosCoordinate : uint8_t { kStoredX, kStoredY, kBaseX, kBaseY };
inline constexpr int kLMPosCoordinates = 4;

struct SLMBranchPosFields {
  CSXObjectPtrT<CLPTreeItem> treeItem;
  int32_t anchor = -1;  // the id of the position it stands against; -1 none
  bool mark = true;
  bool subBranchesVisible = true;
  bool visible = true;

  // Inline: a walk over a map reads four per topic and each of its anchors.
  double Coordinate(ELMPosCoordinate which) const { return at_[static_cast<size_t>(which)]; }
  void SetCoordinate(ELMPosCoordinate which, double value) {
    at_[static_cast<size_t>(which)] = value;
  }
  double StoredX() const { return Coordinate(ELMPosCoordinate::kStoredX); }
  double StoredY() const { return Coordinate(ELMPosCoordinate::kStoredY); }
  double BaseX() const { return Coordinate(ELMPosCoordinate::kBaseX); }
  double BaseY() const { return Coordinate(ELMPosCoordinate::kBaseY); }
  void SetStored(double x, double y) {
    SetCoordinate(ELMPosCoordinate::kStoredX, x);
    SetCoordinate(ELMPosCoordinate::kStoredY, y);
  }
  void SetBase(double x, double y) {
    SetCoordinate(ELMPosCoordinate::kBaseX, x);
    SetCoordinate(ELMPosCoordinate::kBaseY, y);
  }
  bool Equals(const SLMBranchPosFields& o) const;

 private:
  // Doubles in the block itself: laid-out places are sums of measured sizes and gaps, which a
  // float seldom gives back bit for bit, and a side block per snapshot would double what a
  // step keeps for every topic the layout moves.
  double at_[kLMPosCoordinates] = {};
};
using CLMBranchPosProp = CLPStateT<SLMBranchPosFields>;

class CLMBranchPos : public ILMBranchPos, public CSXKernelObject {
 public:
  static constexpr ll_ClassID kClassID = ll_LMBranchPos;

  explicit CLMBranchPos(CSXContext* context) : CSXKernelObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLMBranchPos(context); }

  ll_ClassID GetClassID() const override { return kClassID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kClassID; }
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMBranchPosProp>();
  }
  ~CLMBranchPos() override { ReleaseKeptFields<CLMBranchPosProp>(); }
  // Read by an open: at rest from here, so that the rest of the open reuses the snapshot.
  void OnLoadRead() override { RestKeepingFields<CLMBranchPosProp>(); }
  // Whether the topic takes part in layout and overlap handling; neither stored nor undone.
  bool IsPlaced() const { return placed_; }
  void SetPlaced(bool placed);

  ILMBranch* GetBranch() const override;
  ILMBranchPos* GetParentBranchPos() const override;
  ILPTreeItem* GetTreeItem() const override;
  void SetParent(ILMBranchPos* parent, int32_t index) override;
  ILMBranchPos* GetChildBranchPos(int32_t index) const override;
  int32_t GetChildCount() const override;
  void SetPosition(double x, double y, bool resolveOverlaps, bool mark, bool noArrange) override;
  void MoveTo(double x, double y) override;
  // Where the topic stands: where it was written, carried by every move of its anchor since.
  SLMPoint GetPosition() const override;
  bool IsMarked() const override;
  bool IsDescendantOf(const ILMBranchPos* other) const override;
  bool IsVisible() const override;
  void SetSubBranchesVisible(bool on) override;
  bool AreSubBranchesVisible() const override;
  bool IsCentralTopic() const override;
  bool IsPlacementOn(ILPProject* page) const override;

  CLPTreeItem* GetItem() const;
  CLMBranch* GetBranchObject() const;
  CLMBranchPos* GetParentPos() const;
  CLMBranchPos* GetChildPos(int32_t index) const;
  // The level of the tree item: -1 the page, 0 the central and floating topics.
  int32_t GetLevel() const;
  SLMSize GetSize() const;
  // The position it stands against (its parent's, for a sub-topic); null when it stands alone.
  CLMBranchPos* GetAnchor() const;
  // Where its anchor stands, as the carry reads it (a deleted anchor where it stood); false
  // when it stands alone.
  bool GetAnchorPosition(SLMPoint& at) const;
  // Where it was written, before its anchor's moves since.
  SLMPoint GetStoredPosition() const;
  // Where it stands, given that its parent stands at parentAt: a walk down a subtree reads each
  // topic from its parent without climbing the anchors again.
  SLMPoint GetPositionUnder(const CLMBranchPos* parent, SLMPoint parentAt) const;
  SLMBranchPosFields* Fields();
  const SLMBranchPosFields* Fields() const;
  // The branch and the parent's position of a topic just made, as its maker knows them (null:
  // not known): the first reads take them without a search (each is still checked when read).
  void KnowMade(const CLMBranch* branch, const CLMBranchPos* parent);

 protected:
  // A large map holds one per topic: once a step that starts the history has settled it, it
  // keeps only its field block until first written.
  void OnBaselineSettled() override { RestKeepingFields<CLMBranchPosProp>(); }
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override {
    return WakeKeptFields<CLMBranchPosProp>();
  }

 private:
  CLMBranchManager* Manager() const;
  // The id of the branch last found for the item's task, taken again only while it is still
  // that task's live branch: an id, not pointers, so that the position takes no more room than
  // the task and tree item (a map holds one per topic and page).
  mutable int32_t cachedBranchId_ = -1;
  // The same for the position of the item's parent: the views climb from every topic to its
  // parent several times while a page is built, and the manager's table is searched otherwise.
  mutable int32_t cachedParentId_ = -1;
  // The flags side by side: a map holds one position per topic and page.
  bool placed_ = true;
  mutable bool centralKnown_ = false;
  mutable bool central_ = false;
};
