#pragma once
// The dependency manager keeps the precedence graph of a planning kernel current: built from
// the tasks and links, brought up to date from the planning events, rebuilt after loading and
// after every undo and redo. It answers successor and predecessor queries and runs the
// schedule recalculation over the graph. Map kernels have none.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/notify/CSXBroadcaster.h"
#include "planning/core/CLPStateT.h"
#include "planning/hooks/LPHooks.h"
#include "planning/links/CLPDependencyGraph.h"
#include "planning/schedule/LPScheduleCalc.h"

class CLPDependencyManager;
class CLPLinkManager;
class CLPTaskManager;
class ILPTreeItem;
class CLPTask;
class CLPLink;

class ILPDependencyManager {
 public:
  struct Entry {
    ILPTask* task;
    ILPLink* link;
  };
  virtual ~ILPDependencyManager() = default;
  virtual bool GetSuccessors(ILPTask* task, std::vector<Entry>& out) = 0;
  virtual bool GetPredecessors(ILPTask* task, std::vector<Entry>& out) = 0;
  virtual bool GetStartTasks(std::vector<ILPTask*>& out) = 0;
  virtual bool GetEndTasks(std::vector<ILPTask*>& out) = 0;
};

// A link into the task (or into a phase above it): its predecessor, type and lag.
struct SLPPredecessorEntry {
  CLPTask* from = nullptr;
  int32_t type = 0;
  double lag = 0.0;
};

// The graph is derived from the tasks and links, so the snapshots keep only a generation: a
// number that changes whenever the graph does. An undo, a redo or a cancelled step brings back
// an older generation, and the live graph is built again when its own no longer matches.
// Copying the graph into every snapshot made each step cost the size of the document.
// The schedule number names the last schedule recalculation in the same way, so that the
// incremental one only builds on the dates it left.
struct SLPDependencyManagerFields {
  uint64_t generation = 0;
  uint64_t schedule = 0;
  bool Equals(const SLPDependencyManagerFields& o) const {
    return generation == o.generation && schedule == o.schedule;
  }
};
using CLPDependencyManagerProp = CLPStateT<SLPDependencyManagerFields>;

// The edges of one link: into the task, or into every leaf under a phase it leads into.
void LPAddLinkEdges(CLPDependencyGraph& graph, CLPTask* from, CLPTask* to, CLPLink* link);

// Builds the graph of the tasks and links from scratch: the structure edges of every task,
// then the edges of every link in list order.
void LPBuildDependencyGraph(const CLPTaskManager* tasks, const CLPLinkManager* links,
                            CLPDependencyGraph& graph);

// Rebuilds the graph after an undo or a redo.
class CLPDependencyManagerUndoRedoListener : public CSXListener {
 public:
  explicit CLPDependencyManagerUndoRedoListener(CLPDependencyManager* owner) : owner_(owner) {}
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

 private:
  CLPDependencyManager* owner_;
};

class CLPDependencyManager : public ILPDependencyManager,
                             public ILPDependencyQueries,
                             public CSXKernelManager,
                             public CSXEventListenerT<CSXEventEnum> {
 public:
  explicit CLPDependencyManager(CSXContext* context);
  ~CLPDependencyManager() override;
  static CSXObject* Create(CSXContext* context) { return new CLPDependencyManager(context); }

  ll_ClassID GetClassID() const override { return ll_LPDependencyManager; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPDependencyManager; }
  void Serialize(CSXArch& ar) override { (void)ar; }
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPDependencyManagerProp>();
  }
  void OnEndLoad() override;

  bool GetSuccessors(ILPTask* task, std::vector<Entry>& out) override;
  bool GetPredecessors(ILPTask* task, std::vector<Entry>& out) override;
  bool GetStartTasks(std::vector<ILPTask*>& out) override;
  bool GetEndTasks(std::vector<ILPTask*>& out) override;

  // ILPDependencyQueries.
  void ForEachSuccessor(ILPTask* from,
                        const std::function<void(ILPTask*, bool)>& visit) const override;
  // Reschedules the tasks whose inputs changed since the last recalculation and what follows
  // from them; a full recalculation when there is nothing to build on.
  void RecalculateSchedule() override;
  // Every task, whatever changed.
  void RecalculateScheduleFully();
  // How many recalculations ran in full and how many rescheduled only part of the tasks.
  size_t GetFullScheduleCount() const { return fullSchedules_; }
  size_t GetPartialScheduleCount() const { return partialSchedules_; }
  const CLPScheduleCache& GetScheduleCache() const { return schedule_; }

  // Appends the links into the task and into the phases above it; returns the count.
  int32_t CollectPredecessorLinks(ILPTask* task, std::vector<SLPPredecessorEntry>& out) const;
  // Builds the graph when it is not built yet.
  const CLPDependencyGraph& GetGraph();
  void Rebuild(bool force);
  // A graph built from scratch from the current tasks and links; the live one must equal it.
  CLPDependencyGraph BuildFresh() const;

  // Listener.
  int OnEventsBegin(const Group& group) override;
  int OnEventsEnd(const Group& group) override;

 private:
  struct LinkChange {
    int32_t flags = 0;  // 1 added, 2 deleted, 4 from changed, 8 to changed
    CLPTask* oldFrom = nullptr;
    CLPTask* oldTo = nullptr;
  };

  SLPDependencyManagerFields* Fields();
  // The live graph for incremental upkeep: brought up to date first, then given a new
  // generation, since the caller changes it.
  CLPDependencyGraph* Graph();
  // Whether the live graph is built and belongs to the current snapshot.
  bool Current();
  CLPLinkManager* Links() const;
  CLPTaskManager* Tasks() const;
  void AddTaskStructure(CLPTask* task);
  void AddLinkEdges(CLPTask* from, CLPTask* to, CLPLink* link);
  void RemoveLinkEdges(CLPTask* from, CLPTask* to);
  void RemoveLinkEdgesInto(ILPTreeItem* item);
  void OnChangeParent(ILPTreeItem* item, ILPTreeItem* oldParent, ILPTreeItem* newParent);
  void RepairLinkEdges();
  static bool Usable(const CLPTask* task);
  void Recalculate(bool full);
  void MarkScheduleInput(CLPTask* task);
  void DrainJournal();

  std::unique_ptr<CLPDependencyManagerUndoRedoListener> undoListener_;
  CLPDependencyGraph graph_;
  bool built_ = false;
  uint64_t graphGeneration_ = 0;  // the snapshot generation the live graph belongs to
  uint64_t nextGeneration_ = 0;
  std::set<CLPTask*> pending_;
  // Tasks whose entering link edges may have been cut; their links are laid again.
  std::set<CLPTask*> touched_;
  // In the order the links first changed, not by address: when two links meet on one pair of
  // tasks the first keeps the edge, and that must be the one a rebuild from the list keeps.
  std::vector<std::pair<CLPLink*, LinkChange>> linkChanges_;
  std::unordered_map<CLPLink*, size_t> linkChangeAt_;

  // Tasks at the ends of edges the graph gained or lost, collected while they are alive and
  // moved into scheduleInputs_ at the end of each batch.
  std::vector<CLPTask*> journal_;
  // Tasks whose schedule inputs changed since the last recalculation, by id: one of them may
  // be gone by the time the recalculation runs.
  std::map<int32_t, CLPTask*> scheduleInputs_;
  CLPScheduleCache schedule_;
  uint64_t scheduleNumber_ = 0;  // the snapshot's schedule number the cache belongs to
  uint64_t nextScheduleNumber_ = 0;
  size_t fullSchedules_ = 0;
  size_t partialSchedules_ = 0;
};
