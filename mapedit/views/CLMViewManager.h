#pragma once
// The page views of a map document: per page its controller, its outline kernel and its map's
// drawing kernel. The table is undoable, so that adding or deleting a page inside an undo step
// adds or removes its view and undoing the step brings it back. It is also item 420 of the
// native file, which holds each page's outline, drawings and view state.
//
// The shell hosts a page as: CLMViewManager::Install(doc) once after the document's
// InitDocument (or Of(doc) when installed), then GetController(pageId) for the page's
// controller and GetDrawManager(pageId) for the map canvas a view host shows.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelEvent.h"
#include "framework/notify/CSXBroadcaster.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "framework/undo/CSXStateUndoObject.h"

class CLMDocument;
class CLMGridKernel;
class CLMIdeoraDrawKernel;
class CLMIdeoraDrawManager;
class CLMIdeoraViewController;
class CSXStateUndoManager;
class ILPProject;

// One page's view: destroyed controller first, then the kernels it was bound to.
class CLMViewData {
 public:
  CLMViewData() = default;
  CLMViewData(const CLMViewData&) = delete;
  CLMViewData& operator=(const CLMViewData&) = delete;
  ~CLMViewData();

  CLMIdeoraViewController* GetController() const { return controller.get(); }
  CLMIdeoraDrawKernel* GetDrawKernel() const { return drawKernel.get(); }
  CLMGridKernel* GetGridKernel() const { return gridKernel.get(); }

  std::unique_ptr<CLMIdeoraDrawKernel> drawKernel;
  std::unique_ptr<CLMGridKernel> gridKernel;
  std::unique_ptr<CLMIdeoraViewController> controller;
};

class CLMViewManagerProp : public CSXStateUndoObjectData {
 public:
  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    return views == static_cast<const CLMViewManagerProp&>(other).views;
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    views = static_cast<const CLMViewManagerProp&>(other).views;
  }
  std::map<int32_t, std::shared_ptr<CLMViewData>> views;
};

class CLMViewManager : public ISXSerializationItem,
                       public CSXStateUndoObject,
                       public CSXEventListenerT<CSXEventEnum>,
                       public CSXListener,
                       public ISXKernelMessageListener {
 public:
  static constexpr int32_t kItemId = 420;
  // Restore codes the document is told after an undo or a redo.
  static constexpr int32_t kViewRestored = 1;
  static constexpr int32_t kViewRemoved = 3;

  // Puts a view manager into the document as its item 420 and makes the views of the pages
  // it already has. Answers the installed manager (the one there is when called again).
  static CLMViewManager* Install(CLMDocument& document);
  static CLMViewManager* Of(CLMDocument& document);

  explicit CLMViewManager(CLMDocument& document);
  ~CLMViewManager() override;

  bool CreatePageView(ILPProject* page);
  bool RemovePageView(int32_t pageId);
  // -1: the first page's.
  CLMIdeoraViewController* GetController(int32_t pageId);
  CLMIdeoraDrawManager* GetDrawManager(int32_t pageId);
  CLMGridKernel* GetGridKernel(int32_t pageId);
  CLMViewData* GetViewData(int32_t pageId);
  std::vector<int32_t> GetPageIds();
  static int32_t PageIdOf(ILPProject* page);
  // A window shows the first page of every document this manager opens as soon as it is read:
  // that page's canvas is counted for looking up by place from the load on.
  void ExpectFirstPageShown() { firstPageShown_ = true; }

  // ISXSerializationItem.
  bool Serialize(CSXArch& ar) override;
  void Finish(CSXArch& ar) override;
  void Abort(CSXArch& ar) override;
  int32_t GetId() const override { return kItemId; }

  // CSXStateUndoObject.
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMViewManagerProp>();
  }

  // Pages added and deleted in the kernel.
  int OnEvent(Event& event) override;
  // A page built without events (SLMPageBuiltMessage): its view draws the topics made, and
  // brings them up to date once the page is finished, as their events would have had it.
  bool OnKernelMessage(SXKernelMessage& message) override;
  // Undo and redo: the views that came back or went are switched on or off and reported.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

 private:
  CLMViewManagerProp* Views() { return static_cast<CLMViewManagerProp*>(GetCurrentState()); }
  std::shared_ptr<CLMViewData> MakeView(ILPProject* page, bool restoring);
  // Switches every view on or off by whether the table holds it; with report, tells the
  // document which pages came back (1) or went (3).
  void Sync(bool report);

  CLMDocument& document_;
  CSXStateUndoManager* undo_ = nullptr;
  std::vector<std::weak_ptr<CLMViewData>> made_;
  std::set<int32_t> live_;
  std::vector<std::shared_ptr<CLMViewData>> loading_;
  std::map<int32_t, std::shared_ptr<CLMViewData>> previous_;
  bool loaded_ = false;
  bool firstPageShown_ = false;
};
