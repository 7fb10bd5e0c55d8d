/*
 * Turns changes of the mind map into kernel events. Each Raise method answers null at once while
 * the manager is held; otherwise it builds its event on the heap and passes it to Post, which
 * finds the kernel and gives the event to the kernel event manager. From then on the kernel event
 * manager owns the event, so the pointer a Raise method returns is only borrowed, and null means
 * that nothing was posted. GetLMEventManager is the way from an object to the manager of its
 * kernel.
 */
#include "mapmodel/events/CLMEventManager.h"

#include "framework/kernel/CSXKernel.h"
#include "framework/rtti/SXCachedCast.h"

// Takes ownership of the event on every path: it deletes it here without a kernel or while held,
// and otherwise gives it away. The template is defined in this source file, so the methods that
// use it have to be defined here too.
template <class E>
E* CLMEventManager::Post(E* event) {
  CSXKernel* kernel = GetKernelOf(*this);
  // The Raise methods test held_ before they allocate, so a held manager costs no allocation; this
  // second test keeps the rule for a caller that comes here directly.
  if (!kernel || held_) {
    delete event;
    return nullptr;
  }
  // The kernel event manager owns the event from here and drops it when it refuses it.
  CSXKernelEventManager* events = kernel->GetKernelEventManager();
  // Asked before posting, because a refused event is already gone when PostEvent returns and its
  // pointer must not reach the caller.
  const bool accepted = events->Accepts();
  // Called even when the event is refused: the call is what hands over ownership, and skipping it
  // would leak the event.
  events->PostEvent(event, false);
  return accepted ? event : nullptr;
}

CLMEventBranchAdd* CLMEventManager::RaiseBranchAdd(ILMBranch* branch) {
  return held_ ? nullptr : Post(new CLMEventBranchAdd(branch));
}
CLMEventBranchDel* CLMEventManager::RaiseBranchDel(ILMBranch* branch) {
  return held_ ? nullptr : Post(new CLMEventBranchDel(branch));
}
CLMEventBranchUpdate* CLMEventManager::RaiseBranchUpdate(ILMBranch* branch) {
  return held_ ? nullptr : Post(new CLMEventBranchUpdate(branch));
}
// The previous size has to be handed in by the caller, since the event takes only the branch and
// these two numbers and cannot recover the old size once the branch has changed.
CLMEventBranchUpdateSize* CLMEventManager::RaiseBranchUpdateSize(ILMBranch* branch,
                                                                 double prevWidth,
                                                                 double prevHeight) {
  return held_ ? nullptr : Post(new CLMEventBranchUpdateSize(branch, prevWidth, prevHeight));
}
CLMEventBranchPosAdd* CLMEventManager::RaiseBranchPosAdd(ILMBranchPos* pos) {
  return held_ ? nullptr : Post(new CLMEventBranchPosAdd(pos));
}
CLMEventBranchPosDel* CLMEventManager::RaiseBranchPosDel(ILMBranchPos* pos) {
  return held_ ? nullptr : Post(new CLMEventBranchPosDel(pos));
}
CLMEventBranchPosUpdatePos* CLMEventManager::RaiseBranchPosUpdatePos(ILMBranchPos* pos,
                                                                     double prevX, double prevY) {
  return held_ ? nullptr : Post(new CLMEventBranchPosUpdatePos(pos, prevX, prevY));
}
CLMEventBranchPosUpdateVisible* CLMEventManager::RaiseBranchPosUpdateVisible(ILMBranchPos* pos,
                                                                             bool visible) {
  return held_ ? nullptr : Post(new CLMEventBranchPosUpdateVisible(pos, visible));
}
CLMEventBranchPosUpdateVisibleSubBranches* CLMEventManager::RaiseBranchPosUpdateVisibleSubBranches(
    ILMBranchPos* pos) {
  return held_ ? nullptr : Post(new CLMEventBranchPosUpdateVisibleSubBranches(pos));
}
CLMEventBranchPosMirrorAttachedShapes* CLMEventManager::RaiseBranchPosMirrorAttachedShapes(
    ILMBranchPos* pos, double x, double y, int32_t value) {
  return held_ ? nullptr : Post(new CLMEventBranchPosMirrorAttachedShapes(pos, x, y, value));
}
CLMEventRelationAdd* CLMEventManager::RaiseRelationAdd(ILMRelation* relation) {
  return held_ ? nullptr : Post(new CLMEventRelationAdd(relation));
}
CLMEventRelationDel* CLMEventManager::RaiseRelationDel(ILMRelation* relation) {
  return held_ ? nullptr : Post(new CLMEventRelationDel(relation));
}
// prevBranch is the branch the relation had at that end before the change; end says which of the
// two ends it was.
CLMEventRelationUpdateBranch* CLMEventManager::RaiseRelationUpdateBranch(ILMRelation* relation,
                                                                         ILMBranch* prevBranch,
                                                                         int32_t end) {
  return held_ ? nullptr : Post(new CLMEventRelationUpdateBranch(relation, prevBranch, end));
}
CLMEventRelationPosAdd* CLMEventManager::RaiseRelationPosAdd(ILMRelationPos* pos) {
  return held_ ? nullptr : Post(new CLMEventRelationPosAdd(pos));
}
CLMEventRelationPosDel* CLMEventManager::RaiseRelationPosDel(ILMRelationPos* pos) {
  return held_ ? nullptr : Post(new CLMEventRelationPosDel(pos));
}
CLMEventRelationPosUpdatePos* CLMEventManager::RaiseRelationPosUpdatePos(ILMRelationPos* pos,
                                                                         double prevX, double prevY,
                                                                         int32_t end) {
  return held_ ? nullptr : Post(new CLMEventRelationPosUpdatePos(pos, prevX, prevY, end));
}
CLMEventRelationPosUpdateVector* CLMEventManager::RaiseRelationPosUpdateVector(ILMRelationPos* pos,
                                                                               double prevX,
                                                                               double prevY,
                                                                               int32_t end) {
  return held_ ? nullptr : Post(new CLMEventRelationPosUpdateVector(pos, prevX, prevY, end));
}
CLMEventAttachedObjectAdd* CLMEventManager::RaiseAttachedObjectAdd(ILMAttachedObject* object) {
  return held_ ? nullptr : Post(new CLMEventAttachedObjectAdd(object));
}
CLMEventAttachedObjectDel* CLMEventManager::RaiseAttachedObjectDel(ILMAttachedObject* object) {
  return held_ ? nullptr : Post(new CLMEventAttachedObjectDel(object));
}
CLMEventAttachedObjectUpdateSize* CLMEventManager::RaiseAttachedObjectUpdateSize(
    ILMAttachedObject* object, double prevWidth, double prevHeight) {
  return held_ ? nullptr
               : Post(new CLMEventAttachedObjectUpdateSize(object, prevWidth, prevHeight));
}
CLMEventAttachedObjectPosAdd* CLMEventManager::RaiseAttachedObjectPosAdd(
    ILMAttachedObjectPos* pos) {
  return held_ ? nullptr : Post(new CLMEventAttachedObjectPosAdd(pos));
}
CLMEventAttachedObjectPosDel* CLMEventManager::RaiseAttachedObjectPosDel(
    ILMAttachedObjectPos* pos) {
  return held_ ? nullptr : Post(new CLMEventAttachedObjectPosDel(pos));
}

// Null when the object has no object manager or when that manager yields no event manager, so
// callers have to test the answer before they raise anything.
CLMEventManager* GetLMEventManager(const CSXObject& object) {
  CSXObjectManager* om = object.GetObjectManager();
  // Asked for by every change of a topic.
  return om ? SXCachedCast<CLMEventManager>(om->GetManager(ll_LMEventManager)) : nullptr;
}
