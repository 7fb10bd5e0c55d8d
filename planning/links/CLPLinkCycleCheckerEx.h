#pragma once
// The cycle checker of a kernel (one per kernel, made by the link manager): refuses links that
// would close a dependency cycle or join a task with its own ancestor, and placements of a
// page under a task of a page it already shows.

#include <cstdint>
#include <memory>

#include "framework/kernel/CSXObjectManager.h"
#include "planning/core/CLPStateT.h"
#include "planning/links/CLPDependencyGraph.h"

class ILPTask;
class ILPLink;
class ILPProject;
class CLPTreeItem;
class CLPProject;
class CLPTask;
class CLPLink;

class ILPLinkCycleChecker {
 public:
  virtual ~ILPLinkCycleChecker() = default;
  // 0 accepted, 1 refused, 5 a null argument.
  virtual int32_t CheckPlacement(const CLPTreeItem* parent, ILPTask* task) = 0;
  // 0 accepted, 1 the link would close a cycle or joins a task with its ancestor.
  virtual int32_t CheckLink(ILPTask* from, ILPTask* to, int32_t type, ILPLink* link) = 0;
  virtual ILPProject* GetCommonProject(ILPLink* link) = 0;
};

class CLPLinkCycleCheckerEx : public ILPLinkCycleChecker, public CSXKernelObject {
 public:
  explicit CLPLinkCycleCheckerEx(CSXContext* context) : CSXKernelObject(context) {}
  // One per kernel: a second creation (loading a file) hands out the existing checker.
  static CSXObject* Create(CSXContext* context);

  ll_ClassID GetClassID() const override { return ll_LPLinkCycleCheckerEx; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPLinkCycleCheckerEx; }
  void Serialize(CSXArch& ar) override { (void)ar; }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPStateT<SLPNoFields>>();
  }

  int32_t CheckPlacement(const CLPTreeItem* parent, ILPTask* task) override;
  int32_t CheckLink(ILPTask* from, ILPTask* to, int32_t type, ILPLink* link) override;
  ILPProject* GetCommonProject(ILPLink* link) override;

  // Many links added in a row while nothing else changes (a reader's import): the waiting
  // events are delivered once at the start, and the checks walk a copy of the graph that grows
  // with each link added, instead of delivering the events (and so recalculating the schedule)
  // before every check. The links refused are the ones the one-by-one checks refuse.
  // False (and nothing done) inside a batch already begun.
  bool BeginLinkBatch();
  void EndLinkBatch();
  bool InLinkBatch() const { return batch_ != nullptr; }
  // A link the batch accepted and the link manager made.
  void LinkAdded(CLPTask* from, CLPTask* to, CLPLink* link);

 private:
  int32_t CheckTarget(ILPTask* from, ILPTask* to);
  const CLPDependencyGraph& Graph();

  std::unique_ptr<CLPDependencyGraph> transient_;
  std::unique_ptr<CLPDependencyGraph> batch_;
};
