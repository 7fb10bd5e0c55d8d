#pragma once
// The branch manager: owns the branches and branch positions, keeps one branch per task and
// one position per tree item by following the planning kernel, runs every change of their
// attributes in a change bracket with its event, and lays the topics of a page out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXChunkedMap.h"
#include "mapmodel/branch/CLMBranch.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "planning/core/CLPStateT.h"

class CLPTask;
class CLPTreeItem;
class CLPProject;
class CLMEventManager;
class CSXListener;

class ILMBranchManager {
 public:
  virtual ~ILMBranchManager() = default;
  virtual ILMBranch* AddSubBranch(ILMBranch* parent, int32_t index) = 0;
  virtual ILMBranch* AddSubBranch(ILMBranch* parent) = 0;
  virtual bool DeleteSubBranch(ILMBranch* parent, int32_t index) = 0;
  virtual bool DeleteBranch(ILMBranchPos* topic) = 0;
  virtual ILMBranchPos* AddBranchPos(ILMBranchPos* parent, double x, double y, bool autoPlace,
                                     ILMBranchPos* after) = 0;
  virtual ILMBranchPos* AddCalloutBranchPos(ILMBranchPos* parent, double x, double y,
                                            bool autoPlace, ILMBranchPos* after) = 0;
  virtual ILMBranch* FindBranchByTask(ILPTask* task) const = 0;
  virtual ILMBranchPos* FindBranchPosByTreeItem(ILPTreeItem* item) const = 0;
  virtual ILMBranchPos* GetRootBranchPos(ILPProject* page) const = 0;
  virtual void GetSides(ILMBranchPos* topic, int32_t* horizontal, int32_t* vertical) const = 0;
  virtual void ArrangeMap(ILMBranchPos* central, int32_t arrangement, int32_t ordering) = 0;
  virtual void ResolveOverlaps(ILMBranchPos* topic, bool noArrange) = 0;
  virtual void SortSubtree(ILMBranchPos* topic, int32_t code, int32_t depth, bool backwards) = 0;
  virtual void SetQuickMove(bool on) = 0;
  virtual bool IsQuickMove() const = 0;
  virtual void PlaceTopic(ILMBranchPos* topic, ILMBranchPos* reference, ILMBranchPos* parent) = 0;
  virtual void AdjustForResize(ILMBranchPos* topic, const SLMSize* oldSize,
                               const SLMSize* newSize) = 0;
  virtual void SetBranchSize(ILMBranch* branch, const SLMSize* size) = 0;
  virtual void SetCompleteSymbol(ILMBranch* branch, double completion) = 0;
  virtual void ApplyProgressSymbol(ILMBranch* branch, int32_t symbol) = 0;
  virtual void SetPictureId(ILMBranch* branch, int32_t id) = 0;
  virtual SXString GetNumber(ILMBranchPos* topic) = 0;
  virtual void SetSuspendOverlaps(bool on) = 0;
  virtual bool IsSuspendOverlaps() const = 0;
  virtual void SetViewFlag(bool on) = 0;
  virtual bool GetViewFlag() const = 0;
};

// An object of the kernel named by its id alone. The store never gives an id to a second object,
// so the id finds its object through the object manager for exactly as long as the object lives.
template <class T>
struct SLMObjectId {
  int32_t id = -1;
  int32_t GetID() const { return id; }
  bool operator==(const SLMObjectId&) const = default;
};

struct SLMBranchManagerFields {
  // Keyed by the id of the task and of the tree item. The entries name their objects by id, so
  // that a topic costs each table 12 bytes: a large map holds one entry per topic in each.
  CSXChunkedMap<int32_t, std::pair<SLMObjectId<CLPTask>, SLMObjectId<CLMBranch>>> branches;
  CSXChunkedMap<int32_t, std::pair<SLMObjectId<CLPTreeItem>, SLMObjectId<CLMBranchPos>>> positions;
  bool Equals(const SLMBranchManagerFields& o) const;
};
using CLMBranchManagerProp = CLPStateT<SLMBranchManagerFields>;

// Turns a topic's rich-text name into plain text for the name sorts. The views install the
// real conversion; without one the name is taken as it is.
using LMPlainTextHook = std::function<SXString(const SXString& richText)>;
void LMSetPlainTextHook(LMPlainTextHook hook);
SXString LMToPlainText(const SXString& richText);

class CLMBranchManager : public ILMBranchManager,
                         public CSXKernelManager,
                         public CSXEventListenerT<CSXEventEnum>,
                         public ISXKernelMessageListener {
 public:
  static constexpr ll_ClassID kClassID = ll_LMBranchManager;

  explicit CLMBranchManager(CSXContext* context);
  ~CLMBranchManager() override;
  static CSXObject* Create(CSXContext* context) { return new CLMBranchManager(context); }

  // Kernel object and manager.
  ll_ClassID GetClassID() const override { return kClassID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kClassID; }
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMBranchManagerProp>();
  }
  void GetCreators(SXCreatorMap& creators) override;
  void OnBeginLoad() override;
  void OnEndLoad() override;
  void AddDependentObjects(SXDependentObjects& record) override;
  // Pasted branches and positions belong to tasks and tree items of the set, one each.
  bool CheckObjectsRead(const std::vector<int32_t>& ids, const SXParameterMap& parameters) override;
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override;
  // A tree item with a new parent: its position stands against the new parent's from here on.
  bool OnKernelMessage(SXKernelMessage& message) override;

  // ILMBranchManager.
  ILMBranch* AddSubBranch(ILMBranch* parent, int32_t index) override;
  ILMBranch* AddSubBranch(ILMBranch* parent) override { return AddSubBranch(parent, -1); }
  bool DeleteSubBranch(ILMBranch* parent, int32_t index) override;
  bool DeleteBranch(ILMBranchPos* topic) override;
  ILMBranchPos* AddBranchPos(ILMBranchPos* parent, double x, double y, bool autoPlace,
                             ILMBranchPos* after) override;
  ILMBranchPos* AddCalloutBranchPos(ILMBranchPos* parent, double x, double y, bool autoPlace,
                                    ILMBranchPos* after) override;
  ILMBranch* FindBranchByTask(ILPTask* task) const override;
  ILMBranchPos* FindBranchPosByTreeItem(ILPTreeItem* item) const override;
  ILMBranchPos* GetRootBranchPos(ILPProject* page) const override;
  void GetSides(ILMBranchPos* topic, int32_t* horizontal, int32_t* vertical) const override;
  void ArrangeMap(ILMBranchPos* central, int32_t arrangement, int32_t ordering) override;
  void ResolveOverlaps(ILMBranchPos* topic, bool noArrange) override;
  void SortSubtree(ILMBranchPos* topic, int32_t code, int32_t depth, bool backwards) override;
  void SetQuickMove(bool on) override { quickMove_ = on; }
  bool IsQuickMove() const override { return quickMove_; }
  void PlaceTopic(ILMBranchPos* topic, ILMBranchPos* reference, ILMBranchPos* parent) override;
  void AdjustForResize(ILMBranchPos* topic, const SLMSize* oldSize,
                       const SLMSize* newSize) override;
  void SetBranchSize(ILMBranch* branch, const SLMSize* size) override;
  void SetCompleteSymbol(ILMBranch* branch, double completion) override;
  void ApplyProgressSymbol(ILMBranch* branch, int32_t symbol) override;
  void SetPictureId(ILMBranch* branch, int32_t id) override;
  SXString GetNumber(ILMBranchPos* topic) override;
  void SetSuspendOverlaps(bool on) override { suspendOverlaps_ = on; }
  bool IsSuspendOverlaps() const override { return suspendOverlaps_; }
  void SetViewFlag(bool on) override { viewFlag_ = on; }
  bool GetViewFlag() const override { return viewFlag_; }

  // Many topics added inside one open change (a reader building a whole outline). Between
  // BeginBuildBatch and EndBuildBatch the events of each new topic wait for the batch's end
  // instead of being delivered topic by topic, and a topic whose text changed is measured once
  // at the end, with the text it ends with. EndBuildBatch delivers the waiting events (the
  // change stays open). The document built is the one the topic-by-topic way builds.
  void BeginBuildBatch();
  void EndBuildBatch();
  bool IsBuildBatch() const { return buildBatch_; }

  // A whole page built at once (a reader filling a new page), inside one open change. From
  // BeginPageBuild to EndPageBuild no event of the planning or map kernel is made at all: each
  // would reach every listener topic by topic. The topics added and their tasks are not given
  // default names (the builder names them, and leaves the calendars alone while it adds them:
  // they are made in the task manager's named build), nor placed among the others (the page is
  // laid out afterwards).
  // EndPageBuild then brings everything that follows the page up to
  // date once, from the finished page, as a load does: every task of the page is recalculated
  // (the leaves, then each phase from its subtasks), the schedule's task graph is built again
  // and the schedule recalculated, the listeners of kernel messages hear SLMPageBuiltMessage
  // (the topics made and shown), every topic is measured with its final text, with `arrange`
  // the page is laid out from its central topic, and the listeners hear that the page is
  // finished. The page left is the
  // one adding its topics one by one (and laying the page out) leaves. False when a batch is
  // open already or `central` is not a central topic. `made` lists the page's topics in the
  // order the builder made them (each after its parent): the views then make theirs in the
  // order the kernel's events would have had them; empty, the topics go parents first, level
  // by level.
  bool BeginPageBuild(ILMBranchPos* central);
  void EndPageBuild(bool arrange, const std::vector<ILMBranchPos*>& made = {});
  bool IsPageBuild() const { return pageBuild_ != nullptr; }
  // Lays out a page built at once without a layout (EndPageBuild(false)) as the build lays one
  // out: no event for each topic moved; the listeners of kernel messages then hear the page
  // finished (SLMPageBuiltMessage) with all the central topic's tree listed, parents first.
  void ArrangeBuiltPage(ILMBranchPos* central, int32_t arrangement, int32_t ordering);

  // Behind the branch setters: compare, bracket, raise the update event (unless `tell` is
  // false), store.
  void UpdateBranch(CLMBranch* branch, const std::function<bool(SLMBranchFields&)>& change,
                    bool tell = true);
  // Gives `look` the values, sharing the block of a branch given the same values lately: the
  // branches of a map mostly look alike.
  void AssignLook(TLPSharedBlockRef<SLMBranchLook>& look, SLMBranchLook&& values);
  // A built page's topic measured: SetSize without its event (a page build holds them), in a
  // look shared with the topics before it that look the same.
  void SetBuiltSize(CLMBranch* branch, double width, double height);
  void SetSize(CLMBranch* branch, double width, double height);
  void InsertQuickSymbol(CLMBranch* branch, int32_t symbol, int32_t index);
  void SetFlags(CLMBranch* branch, int32_t mask, bool on);

  // Creation and deletion, following the planning kernel.
  CLMBranch* FindOrCreateBranch(CLPTask* task);
  void DeleteBranchOfTask(ILPTask* task);
  CLMBranchPos* FindOrCreateBranchPos(CLPTreeItem* item);
  void DeleteBranchPosOfTreeItem(ILPTreeItem* item);
  CLMBranch* FindBranch(const ILPTask* task) const;
  CLMBranchPos* FindPos(const ILPTreeItem* item) const;
  // The same for an item of the planning tree itself, without a cast.
  CLMBranchPos* FindPos(const CLPTreeItem* item) const;
  // Every position, in ascending tree-item id order.
  std::vector<CLMBranchPos*> GetAllPositions() const;
  // FindPos of every item as it answers now, by the item's id (null where it finds none); an id
  // past the end or below zero is asked of FindPos. For a pass that asks for many positions and
  // changes none: one walk of the positions instead of a search for each.
  std::vector<CLMBranchPos*> PositionsByItemId() const;

  // Where a topic stands. Writes carry what stands against the topic along, so that a moved
  // subtree writes its root alone; PlaceOnly keeps the sub-topics where they stand.
  void WritePosition(CLMBranchPos* pos, double x, double y);
  // WritePosition without forgetting kept extents, for a write that keeps every row; false
  // when nothing changed.
  bool StorePosition(CLMBranchPos* pos, double x, double y);
  // The same with where the topic's anchor stands known (null: the topic stands alone).
  bool StorePositionAgainst(CLMBranchPos* pos, double x, double y, const SLMPoint* anchorAt);
  void PlaceOnly(CLMBranchPos* pos, double x, double y);
  // The position a topic stands against: its parent's, for a sub-topic (the central and floating
  // topics stand alone). Anchor sets it from the tree, keeping where the topic stands.
  CLMBranchPos* AnchorOf(CLMBranchPos* pos) const;
  void Anchor(CLMBranchPos* pos);
  // The same with the anchor already known (null: the topic stands alone).
  void AnchorTo(CLMBranchPos* pos, CLMBranchPos* anchor);

  // Moves (no bracket of their own unless said). A moved subtree reports its root's move alone:
  // every topic below stands where it stood against the root.
  void MoveBy(CLMBranchPos* pos, double dx, double dy, bool silent);
  void MoveSubtreeTo(CLMBranchPos* pos, double x, double y, bool noArrange);
  void SetPositionOnly(CLMBranchPos* pos, double x, double y);
  void MoveList(const std::vector<CLMBranchPos*>& list, double dx, double dy, bool skipFirst,
                bool skipLast, bool placedOnly);
  void Mirror(CLMBranchPos* pos, CLMBranchPos* reference = nullptr);
  void FlipSide(CLMBranchPos* pos);
  // The topics of a subtree, parents first, each where it stood: FlipSide on them.
  void FlipSides(const std::vector<std::pair<CLMBranchPos*, SLMPoint>>& subtree);
  // A subtree that crossed its parent: FlipSide when flip, then each child mirrored as Mirror
  // mirrors it against pos, from one walk of the subtree.
  void TurnOver(CLMBranchPos* pos, bool flip);
  // Selector: 0 left of the parent, 1 right, 2 above, 3 below.
  std::vector<CLMBranchPos*> CollectChildren(CLMBranchPos* pos, CLMBranchPos* excluded,
                                             int32_t selector, bool placedOnly) const;
  // Widens [top, bottom] to the rows the topic and its shown, placed sub-topics take. A subtree
  // whose topics all stand against their parents keeps its answer until something in it changes,
  // so that an edit measures the branches it changed, not every sibling's whole subtree again.
  void SubtreeExtent(CLMBranchPos* pos, double& top, double& bottom) const;
  // What a kept answer depends on changed at pos: its place (itself false: the subtree moved
  // whole), its size, its children or whether it shows or places them (itself true).
  void ForgetExtent(CLMBranchPos* pos, bool itself);
  void ForgetAllExtents() { extents_.clear(); }
  // Off, every measure walks the whole subtree: what the kept answers are checked against.
  void SetKeepExtents(bool on);
  // Measures (and keeps) the extents of every main topic's subtree of the page, so that the
  // first edit in a part of the map not edited yet does not walk its siblings' subtrees.
  void MeasureExtents(ILMBranchPos* central) const;
  // How many subtrees have their extent kept, as the next measure finds them.
  size_t GetKeptExtentCount() const {
    DropExtentsAfterRewind();
    return extents_.size();
  }
  void SetPosition(CLMBranchPos* pos, double x, double y, bool resolve, bool mark, bool noArrange,
                   CLMBranchPos* reference = nullptr, CLMBranchPos* parent = nullptr,
                   bool sideByCentral = false);
  // orderCentre, when given, is the centre by which pos takes its place among its siblings
  // (rather than that of its extent), for pos alone and not for its ancestors.
  void ResolveOverlaps(CLMBranchPos* pos, bool noArrange, CLMBranchPos* parent,
                       const double* orderCentre = nullptr);
  void PlaceTopicEx(CLMBranchPos* topic, CLMBranchPos* sibling, CLMBranchPos* parent,
                    CLMBranchPos* reference, int32_t count, int32_t index);
  void PlaceBeside(CLMBranchPos* topic, CLMBranchPos* neighbour, bool below, bool adjacent,
                   bool mark);
  void SetSubBranchesVisible(CLMBranchPos* pos, bool on);
  // The central topic of the page a position is on.
  CLMBranchPos* GetCentralOf(CLMBranchPos* pos) const;

  CLMEventManager* Events() const;

 private:
  SLMBranchManagerFields* Fields();
  const SLMBranchManagerFields* Fields() const;
  // AddSubBranch, telling the position made for the new topic.
  CLMBranch* AddSubBranchMade(CLMBranch* parent, int32_t index, CLMBranchPos*& made);
  // The branch of a task, and the position of a tree item, that have none yet.
  CLMBranch* MakeBranch(CLPTask* task);
  CLMBranchPos* MakeBranchPos(CLPTreeItem* item);
  void SetChildrenVisible(CLMBranchPos* pos, bool value);
  void ReorderAfterMove(CLMBranchPos* pos);
  // parents: each node's parent node, -1 for the central topic.
  void ApplyLayout(CLMBranchPos* central, const std::vector<CLMBranchPos*>& nodes,
                   const std::vector<int32_t>& parents, const struct SLMLayoutOutput& out);
  void RequestSize(CLMBranchPos* pos, int32_t mode);
  void SortChildren(CLMBranchPos* pos, int32_t code, bool backwards);
  void ForgetBranchExtents(CLMBranch* branch);

  // The entries a load read, with their references; they go into the tables once the load has
  // bound the references (OnEndLoad).
  struct SLoadedEntries;
  std::unique_ptr<SLoadedEntries> loaded_;
  // The blocks last assigned (AssignLook), one share each.
  std::array<TLPSharedBlockRef<SLMBranchLook>, 4> recentLooks_;
  size_t nextRecentLook_ = 0;
  bool quickMove_ = false;
  bool buildBatch_ = false;
  // The central topic of the page being built (BeginPageBuild), or null.
  CLMBranchPos* pageBuild_ = nullptr;
  bool pageBuildOverlaps_ = false;  // whether overlaps were suspended before the build
  // Where the parent of the topic a page build is adding stands, read once for the add: nothing
  // moves it meanwhile, and each read walks its anchors up to the central topic.
  CLMBranchPos* buildParent_ = nullptr;
  SLMPoint buildParentAt_;
  // What the page build read of the parent it added under last, with the count of branch and
  // position writes it was read at (LMBranchWrites): a builder adds a parent's sub-topics one
  // after the other, and the parent stands where it stood while nothing was written since.
  struct SBuiltParent {
    const CLMBranchPos* pos = nullptr;
    uint64_t writes = 0;
    SLMPoint at;
    double width = 0;
  };
  SBuiltParent builtParent_;
  // The positions the page build made, by their tree item's id from the first one's: the page's
  // topics are listed at its end without a search for each.
  std::vector<CLMBranchPos*> builtByItem_;
  int32_t builtFirstItem_ = -1;
  // The position of an item as FindPos answers during a page build.
  CLMBranchPos* BuiltPos(const CLPTreeItem* item) const;
  // Whether the page build asked the task manager for a named build for the topics it adds
  // (once: another may be open), and whether it opened one.
  bool buildNamingAsked_ = false;
  bool buildNamesTasks_ = false;
  void HoldEvents(bool held);
  // The topics a batch measures at its end, in the order first asked, with the last mode asked.
  std::vector<std::pair<CLMBranchPos*, int32_t>> batchSizes_;
  std::unordered_map<const CLMBranchPos*, size_t> batchSizeAt_;
  bool calloutNaming_ = false;
  bool viewFlag_ = false;
  bool suspendOverlaps_ = false;
  // Kept subtree extents by position id, where the subtree stood when measured: a move of the
  // whole subtree shifts the answer. Neither stored nor undone: an undo or redo forgets those of
  // the subtrees it changed, a cancel all of them.
  struct SKeptExtent {
    double top = 0;
    double bottom = 0;
    double atY = 0;
  };
  mutable std::unordered_map<int32_t, SKeptExtent> extents_;
  // The undo manager's rewind count the kept extents were measured at.
  mutable uint64_t extentsRewind_ = 0;
  bool keepExtents_ = true;
  // Forgets the kept extents an undo, redo or cancel made stale by setting snapshots back or
  // forth.
  void DropExtentsAfterRewind() const;
  // Calls DropExtentsAfterRewind as each undo and redo ends, while its changes are known: a run
  // of them (undo, undo, redo) then forgets only what they changed, where a late look would
  // find more than one gone by and forget every extent.
  std::unique_ptr<CSXListener> rewindListener_;
  // Forgets the kept extents of pos (itself true) and of its kept ancestors.
  void EraseKeptFrom(CLMBranchPos* pos, bool itself) const;
  void EraseBranchKept(CLMBranch* branch) const;
};

// The branch manager of the kernel an object lives in, or null.
CLMBranchManager* GetLMBranchManager(const CSXObject& object);
