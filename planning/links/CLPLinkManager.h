#pragma once
// The link manager owns the links of a kernel. It refuses duplicate links, links between
// tasks that share no project and links that would close a cycle, announces every change,
// and deletes links by itself when their tasks go or a move in a tree makes them invalid.

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXChunkedList.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/IteratorT.h"
#include "planning/hooks/LPHooks.h"
#include "planning/links/CLPLink.h"
#include "planning/schedule/LPTaskDates.h"

class CLPLinkCycleCheckerEx;
class CLPTreeItem;
class ILPTreeItem;

class ILPLinkManager {
 public:
  virtual ~ILPLinkManager() = default;
  virtual int32_t AddLink(ILPTask* from, ILPTask* to, int32_t type, double lag, int32_t unit,
                          bool inUnit) = 0;
  virtual void DeleteLink(ILPTask* from, ILPTask* to, int32_t type) = 0;
  // The first link between the two tasks, whatever its type.
  virtual ILPLink* FindLink(ILPTask* from, ILPTask* to, int32_t type) const = 0;
  virtual IteratorT<ILPLink*> GetLinks() const = 0;
  virtual IteratorT<ILPLink*> GetLinksBackward() const = 0;
  // mode: 0 links leaving the task, 1 links entering it, 2 either.
  virtual IteratorT<ILPLink*> GetTaskLinks(ILPTask* task, int32_t mode) const = 0;
  virtual IteratorT<ILPLink*> GetTaskLinksBackward(ILPTask* task, int32_t mode) const = 0;
};

struct SLPLinkManagerFields {
  CSXChunkedList<CSXObjectPtrT<CLPLink>> links;
  // Stamped anew by every change of the list or of a link's ends, so that a state brought
  // back by an undo, a redo or a cancelled step never matches an index built for another.
  int64_t revision = 0;
  bool Equals(const SLPLinkManagerFields& o) const;
};
using CLPLinkManagerProp = CLPStateT<SLPLinkManagerFields>;

class CLPLinkManager : public ILPLinkManager,
                       public ILPLinkQueries,
                       public CSXKernelManager,
                       public CSXEventListenerT<CSXEventEnum> {
 public:
  explicit CLPLinkManager(CSXContext* context);
  static CSXObject* Create(CSXContext* context) { return new CLPLinkManager(context); }

  ll_ClassID GetClassID() const override { return ll_LPLinkManager; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPLinkManager; }
  // Empty; version 1 carried the list of links, which is read and dropped.
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPLinkManagerProp>();
  }
  void GetCreators(SXCreatorMap& creators) override;
  void OnRegistered() override;
  // A pasted link must join two different tasks of the set.
  bool CheckObjectsRead(const std::vector<int32_t>& ids, const SXParameterMap& parameters) override;
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override;

  // ILPLinkManager.
  int32_t AddLink(ILPTask* from, ILPTask* to, int32_t type, double lag, int32_t unit,
                  bool inUnit) override;
  void DeleteLink(ILPTask* from, ILPTask* to, int32_t type) override;
  // LPLinkAccepted, or LPLinkBadLag for a lag that is not finite or that the scheduler's
  // working-time walk from the predecessor's date could not make.
  int32_t CheckLag(ILPTask* from, int32_t type, double lag) const;
  ILPLink* FindLink(ILPTask* from, ILPTask* to, int32_t type) const override;
  IteratorT<ILPLink*> GetLinks() const override;
  IteratorT<ILPLink*> GetLinksBackward() const override;
  IteratorT<ILPLink*> GetTaskLinks(ILPTask* task, int32_t mode) const override;
  IteratorT<ILPLink*> GetTaskLinksBackward(ILPTask* task, int32_t mode) const override;

  // ILPLinkQueries.
  void ForEachLink(const std::function<void(int32_t, ILPTask*, ILPTask*)>& visit) const override;
  ILPTask* GetFromTask(ILPLink* link) const override;
  ILPTask* GetToTask(ILPLink* link) const override;
  int32_t CheckPlacement(ILPTreeItem* target, ILPTask* task) override;

  // Link operations.
  int32_t CheckLink(ILPTask* from, ILPTask* to, int32_t type, CLPLink* link);
  void RegisterLink(CLPLink* link);
  int32_t SetLinkFrom(CLPLink* link, ILPTask* task);
  int32_t SetLinkTo(CLPLink* link, ILPTask* task);
  int32_t SetLinkType(CLPLink* link, int32_t type);
  // A lag that is not finite is refused.
  void SetLinkLag(CLPLink* link, double days, int32_t unit);
  // The earliest start and finish the task's incoming links allow; nothing in a kernel
  // without a dependency manager.
  bool GetPredecessorConstraints(ILPTask* task, SLPLinkConstraints& constraints) const;
  CLPLinkCycleCheckerEx* GetCycleChecker() const { return checker_; }
  // Links added one after another, with nothing else changed in between, are checked against
  // the graph as it grows rather than after delivering the events of each (see the checker's
  // batch); the schedule is recalculated once, when the change's events are delivered.
  class LinkBatch {
   public:
    explicit LinkBatch(CLPLinkManager* links);
    ~LinkBatch();
    LinkBatch(const LinkBatch&) = delete;
    LinkBatch& operator=(const LinkBatch&) = delete;

   private:
    CLPLinkCycleCheckerEx* checker_;
  };
  double UnitToDays(double value, int32_t unit) const;
  double DaysToUnit(double days, int32_t unit) const;

  int32_t GetListCount() const;
  CLPLink* GetListItem(int32_t index) const;
  IteratorT<CLPLink*> Links() const;
  // Appends the list positions of the links entering (leaving) the task, in list order; the
  // cost is the task's own links, not the list's.
  void CollectLinksInto(const ILPTask* task, std::vector<int32_t>& positions) const;
  void CollectLinksFrom(const ILPTask* task, std::vector<int32_t>& positions) const;
  // Whether a link may lead into a phase: true when some link's to-task has subtasks, and
  // also (without looking) when more than `limit` tasks are the to-task of a link.
  bool MayLinkIntoPhase(size_t limit) const;
  // Forgets the index by task; the next query builds it from the list.
  void InvalidateLinkIndex() { indexValid_ = false; }

  // Listener.
  int OnEventsBegin(const Group& group) override;
  int OnEventsEnd(const Group& group) override;

 private:
  SLPLinkManagerFields* Fields();
  const SLPLinkManagerFields* Fields() const;
  void DeleteLinksOf(ILPTask* task, bool keepShared);
  void MarkMoved(ILPTreeItem* item);
  // Marks the current state as changed in its links (inside the caller's step); `appended`
  // names a link that the change put at the end of the list with its ends.
  void StampRevision(CLPLink* appended = nullptr);
  const std::unordered_map<const ILPTask*, std::vector<int32_t>>& Index(bool into) const;

  CLPLinkCycleCheckerEx* checker_ = nullptr;
  // Positions of the links by the task they enter and leave, for the state whose revision is
  // indexRevision_.
  mutable std::unordered_map<const ILPTask*, std::vector<int32_t>> into_;
  mutable std::unordered_map<const ILPTask*, std::vector<int32_t>> from_;
  mutable int64_t indexRevision_ = 0;
  mutable bool indexValid_ = false;
  int64_t nextRevision_ = 0;
  std::set<ILPTask*> movedTasks_;
  std::set<ILPTask*> subtreeTasks_;
};
