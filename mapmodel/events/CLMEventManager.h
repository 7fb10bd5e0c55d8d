/*
 * Declares the manager that mind-map code asks to announce a change, with one Raise method per
 * kind of event. A caller gets it through GetLMEventManager, calls the matching Raise method and
 * receives the posted event, or null when it was dropped. The manager's only state of its own is
 * the held flag, which is neither serialized nor part of its undo state.
 */
#pragma once
// The manager through which the mind-map managers create and post their events.

#include <memory>

#include "framework/kernel/CSXObjectManager.h"
#include "mapmodel/events/CLMEvents.h"

// State data with nothing in it: two of them always compare equal and copying does nothing, so
// undo and redo never see a change in this manager and leave the held flag as it is.
class CLMEventManagerProp : public CSXStateUndoObjectData {
 public:
  bool IsEqual(const ISXStateUndoObjectData&) const override { return true; }
  void CopyFrom(const ISXStateUndoObjectData&) override {}
};

class CLMEventManager : public CSXKernelManager {
 public:
  static constexpr ll_ClassID kClassID = ll_LMEventManager;

  explicit CLMEventManager(CSXContext* context) : CSXKernelManager(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLMEventManager(context); }

  ll_ClassID GetClassID() const override { return kClassID; }
  // Answers to its own class id only; a base class id gets false.
  bool IsKindOf(ll_ClassID classId) const override { return classId == kClassID; }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMEventManagerProp>();
  }
  // Writes and reads nothing, so the manager adds no data to an archive.
  void Serialize(CSXArch&) override {}

  // While held, every event is dropped (each Raise answers null), as CLPEventManager::SetHeld.
  void SetHeld(bool held) { held_ = held; }
  // The flag is a plain switch and not a counter: after two SetHeld(true) calls a single
  // SetHeld(false) lets events through again. Code that may run inside another hold should
  // remember this value first and put it back afterwards.
  bool IsHeld() const { return held_; }

  CLMEventBranchAdd* RaiseBranchAdd(ILMBranch* branch);
  CLMEventBranchDel* RaiseBranchDel(ILMBranch* branch);
  CLMEventBranchUpdate* RaiseBranchUpdate(ILMBranch* branch);
  CLMEventBranchUpdateSize* RaiseBranchUpdateSize(ILMBranch* branch, double prevWidth,
                                                  double prevHeight);
  CLMEventBranchPosAdd* RaiseBranchPosAdd(ILMBranchPos* pos);
  CLMEventBranchPosDel* RaiseBranchPosDel(ILMBranchPos* pos);
  CLMEventBranchPosUpdatePos* RaiseBranchPosUpdatePos(ILMBranchPos* pos, double prevX,
                                                      double prevY);
  CLMEventBranchPosUpdateVisible* RaiseBranchPosUpdateVisible(ILMBranchPos* pos, bool visible);
  CLMEventBranchPosUpdateVisibleSubBranches* RaiseBranchPosUpdateVisibleSubBranches(
      ILMBranchPos* pos);
  CLMEventBranchPosMirrorAttachedShapes* RaiseBranchPosMirrorAttachedShapes(ILMBranchPos* pos,
                                                                            double x, double y,
                                                                            int32_t value);
  CLMEventRelationAdd* RaiseRelationAdd(ILMRelation* relation);
  CLMEventRelationDel* RaiseRelationDel(ILMRelation* relation);
  CLMEventRelationUpdateBranch* RaiseRelationUpdateBranch(ILMRelation* relation,
                                                          ILMBranch* prevBranch, int32_t end);
  CLMEventRelationPosAdd* RaiseRelationPosAdd(ILMRelationPos* pos);
  CLMEventRelationPosDel* RaiseRelationPosDel(ILMRelationPos* pos);
  CLMEventRelationPosUpdatePos* RaiseRelationPosUpdatePos(ILMRelationPos* pos, double prevX,
                                                          double prevY, int32_t end);
  CLMEventRelationPosUpdateVector* RaiseRelationPosUpdateVector(ILMRelationPos* pos, double prevX,
                                                                double prevY, int32_t end);
  CLMEventAttachedObjectAdd* RaiseAttachedObjectAdd(ILMAttachedObject* object);
  CLMEventAttachedObjectDel* RaiseAttachedObjectDel(ILMAttachedObject* object);
  CLMEventAttachedObjectUpdateSize* RaiseAttachedObjectUpdateSize(ILMAttachedObject* object,
                                                                  double prevWidth,
                                                                  double prevHeight);
  CLMEventAttachedObjectPosAdd* RaiseAttachedObjectPosAdd(ILMAttachedObjectPos* pos);
  CLMEventAttachedObjectPosDel* RaiseAttachedObjectPosDel(ILMAttachedObjectPos* pos);

 private:
  // Private, and instantiated only by the Raise methods, whose source file holds its definition.
  template <class E>
  E* Post(E* event);

  // Starts false, so events flow until somebody holds the manager.
  bool held_ = false;
};

// The mind-map event manager of the kernel an object lives in, or null.
CLMEventManager* GetLMEventManager(const CSXObject& object);
