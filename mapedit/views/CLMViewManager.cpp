#include "mapedit/views/CLMViewManager.h"

#include "document/CLMDocument.h"
#include "framework/core/SXPhaseTrace.h"
#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/ILMBranch.h"
#include "outline/page/CLMGridControl.h"
#include "planning/events/CLPEvent.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"

namespace {
// The drawing-kernel record of the page's map, as the document's own drawing kernel writes it.
constexpr int32_t kMapRecordVersion = 2;
}  // namespace

CLMViewData::~CLMViewData() {
  controller.reset();
  gridKernel.reset();
  drawKernel.reset();
}

CLMViewManager* CLMViewManager::Of(CLMDocument& document) {
  return dynamic_cast<CLMViewManager*>(document.GetPageViews());
}

CLMViewManager* CLMViewManager::Install(CLMDocument& document) {
  if (CLMViewManager* there = Of(document)) return there;
  CSXStateUndoManager* undo = document.GetStateUndoManager();
  if (!undo || !document.GetKernel()) return nullptr;
  // The views of pages that are there already are part of the document, not a user's step.
  const bool fresh = !undo->CanUndo() && !undo->CanRedo();
  // An undoable object joins the history only when it is made inside a step.
  undo->BeginCommand(0);
  auto owned = std::make_unique<CLMViewManager>(document);
  CLMViewManager* manager = owned.get();
  document.SetPageViews(std::move(owned));
  manager->Views();
  // A page the document adds has its central topic finished by the page's controller; the
  // manager is looked up each time, so a document that dropped it calls nothing.
  document.SetNewTopicHandler([&document](ILPProject* page, ILMBranchPos* topic) {
    CLMViewManager* views = Of(document);
    if (CLMIdeoraViewController* c = views ? views->GetController(PageIdOf(page)) : nullptr)
      c->FinishNewTopic(topic);
  });
  auto* pages = GetManagerAs<CLPProjectManager>(*document.GetKernel()->GetObjectManager(),
                                                ll_LPProjectManager);
  for (int32_t i = 0; pages && i < pages->GetListCount(); ++i) {
    CLPProject* page = pages->GetListItem(i);
    // A page that was there before its view is drawn from the kernel.
    if (manager->CreatePageView(page))
      manager->GetController(PageIdOf(page))->BuildDrawingsFromKernel();
  }
  undo->EndCommand();
  if (fresh) undo->ClearHistory();
  return manager;
}

CLMViewManager::CLMViewManager(CLMDocument& document)
    : CSXStateUndoObject(document.GetStateUndoManager()),
      document_(document),
      undo_(document.GetStateUndoManager()) {
  if (auto* events = document_.GetKernel()->GetEventManager()) events->AttachListener(this);
  if (auto* messages = document_.GetKernel()->GetMessageBroadcaster()) messages->AddObserver(this);
  if (undo_) undo_->AddListener(this);
}

CLMViewManager::~CLMViewManager() {
  if (undo_) undo_->RemoveListener(this);
  if (auto* events = document_.GetKernel() ? document_.GetKernel()->GetEventManager() : nullptr)
    events->DetachListener(this);
  loading_.clear();
}

int32_t CLMViewManager::PageIdOf(ILPProject* page) {
  auto* object = dynamic_cast<CSXObject*>(page);
  return object ? object->GetID() : -1;
}

std::shared_ptr<CLMViewData> CLMViewManager::MakeView(ILPProject* page, bool restoring) {
  auto view = std::make_shared<CLMViewData>();
  // The map's drawings share the document's undo history, so that one step restores the
  // topics and their drawings together; the outline keeps its own.
  view->drawKernel = std::make_unique<CLMIdeoraDrawKernel>(undo_);
  view->gridKernel = std::make_unique<CLMGridKernel>();
  view->gridKernel->InitializeKernel();
  // The outline's own objects are never a user's step (a cancelled load still needs its
  // history, so it is cleared rather than switched off).
  if (CSXStateUndoManager* own = view->gridKernel->GetUndoManager()) own->ClearHistory();
  view->drawKernel->InitializeKernel();
  view->controller = std::make_unique<CLMIdeoraViewController>(&document_, undo_);
  view->controller->BindKernels(view->drawKernel.get(), view->gridKernel.get());
  view->controller->SetPage(page);
  view->controller->Initialize(restoring);
  if (CLMGridControl* grid = view->gridKernel->GetGridControl())
    grid->SetDrawManager(view->drawKernel->GetMapDrawManager());
  made_.push_back(view);
  return view;
}

bool CLMViewManager::CreatePageView(ILPProject* page) {
  const int32_t id = PageIdOf(page);
  CLMViewManagerProp* views = Views();
  if (id < 0 || !views || views->views.count(id)) return false;
  auto view = MakeView(page, false);
  views->views[id] = view;
  live_.insert(id);
  return true;
}

bool CLMViewManager::RemovePageView(int32_t pageId) {
  CLMViewManagerProp* views = Views();
  auto it = views ? views->views.find(pageId) : decltype(views->views.end()){};
  if (!views || it == views->views.end()) return false;
  // Nothing is destroyed: the undo history keeps the view for an undo to bring back.
  if (CLMIdeoraViewController* c = it->second->GetController()) c->SetListening(false);
  views->views.erase(it);
  live_.erase(pageId);
  return true;
}

CLMViewData* CLMViewManager::GetViewData(int32_t pageId) {
  CLMViewManagerProp* views = Views();
  if (!views || views->views.empty()) return nullptr;
  if (pageId < 0) return views->views.begin()->second.get();
  auto it = views->views.find(pageId);
  return it == views->views.end() ? nullptr : it->second.get();
}

CLMIdeoraViewController* CLMViewManager::GetController(int32_t pageId) {
  CLMViewData* view = GetViewData(pageId);
  return view ? view->GetController() : nullptr;
}

CLMIdeoraDrawManager* CLMViewManager::GetDrawManager(int32_t pageId) {
  CLMViewData* view = GetViewData(pageId);
  return view && view->drawKernel ? view->drawKernel->GetMapDrawManager() : nullptr;
}

CLMGridKernel* CLMViewManager::GetGridKernel(int32_t pageId) {
  CLMViewData* view = GetViewData(pageId);
  return view ? view->GetGridKernel() : nullptr;
}

std::vector<int32_t> CLMViewManager::GetPageIds() {
  std::vector<int32_t> ids;
  if (CLMViewManagerProp* views = Views())
    for (const auto& [id, view] : views->views) ids.push_back(id);
  return ids;
}

int CLMViewManager::OnEvent(Event& event) {
  // Only a page's coming and going: the many events of an import pass without a cast.
  const CSXEventEnum id = event.GetID();
  if (id != LPEventID::ProjectAdd && id != LPEventID::ProjectDel) return 0;
  auto* e = dynamic_cast<CLPEventProject*>(&event);
  if (!e) return 0;
  if (id == LPEventID::ProjectAdd) {
    CreatePageView(e->GetObject());
  } else {
    RemovePageView(PageIdOf(e->GetObject()));
  }
  return 0;
}

bool CLMViewManager::OnKernelMessage(SXKernelMessage& message) {
  if (message.kind != SLMPageBuiltMessage::kKind) return false;
  auto& built = static_cast<SLMPageBuiltMessage&>(message);
  if (!built.page || !built.topics) return false;
  CLMIdeoraViewController* controller = GetController(PageIdOf(built.page));
  if (!controller) return false;
  if (built.stage == SLMPageBuiltMessage::kTopicsShown)
    controller->DrawBuiltTopics(*built.topics, true);
  if (built.stage == SLMPageBuiltMessage::kPageFinished)
    controller->DrawBuiltTopics(*built.topics, false);
  return false;
}

void CLMViewManager::Sync(bool report) {
  std::set<int32_t> now;
  std::set<CLMViewData*> active;
  if (CLMViewManagerProp* views = Views()) {
    for (const auto& [id, view] : views->views) {
      now.insert(id);
      active.insert(view.get());
    }
  }
  std::erase_if(made_, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : made_) {
    auto view = weak.lock();
    if (!view || !view->GetController()) continue;
    const bool on = active.count(view.get()) != 0;
    if (view->GetController()->IsListening() != on) view->GetController()->SetListening(on);
  }
  if (report) {
    for (int32_t id : now)
      if (!live_.count(id)) document_.NotifyPlatform(id, kViewRestored);
    for (int32_t id : live_)
      if (!now.count(id)) document_.NotifyPlatform(id, kViewRemoved);
  }
  live_ = std::move(now);
}

bool CLMViewManager::HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  auto* step = dynamic_cast<CSXStateUndoNotification*>(notification);
  if (!step || sender != undo_) return false;
  if (step->GetId() == CSXStateUndoNotification::kUndo ||
      step->GetId() == CSXStateUndoNotification::kRedo)
    Sync(true);
  return false;
}

bool CLMViewManager::Serialize(CSXArch& ar) {
  CSXKernel* kernel = document_.GetKernel();
  CLMViewManagerProp* views = Views();
  if (!kernel || !views) return false;
  if (ar.IsStoring()) {
    ar.WriteLong(static_cast<int32_t>(views->views.size()));
    for (const auto& [id, view] : views->views) {
      CLMIdeoraViewController* controller = view->GetController();
      // The outline stores its rows: those put off are made first.
      if (controller) controller->MakeOwedRows();
      auto* page = dynamic_cast<CSXObject*>(controller ? controller->GetPage() : nullptr);
      ar.WriteLong(page ? kernel->GetObjectManager()->GetStoredId(page, page->GetID()) : -1);
      // The view state names the outline's rows and the map's drawings by the numbers their
      // records give them.
      CSXObjectManager_RTTIObject* rows = view->gridKernel->GetObjectManager();
      rows->BeginStoreIds();
      CSXObjectManager_RTTIObject* objects = view->drawKernel->GetObjectManager();
      objects->SetWriteVersion(kMapRecordVersion);
      objects->BeginStoreIds();
      const bool ok = view->gridKernel->Serialize(ar) && objects->Serialize(ar) &&
                      controller->SerializeState(ar);
      objects->EndStoreIds();
      rows->EndStoreIds();
      if (!ok) return false;
    }
    return !ar.HasError();
  }
  // Loading: the views are made aside and take the table's place only when all are sound.
  loading_.clear();
  loaded_ = false;
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 16)) return false;
  std::map<int32_t, std::shared_ptr<CLMViewData>> read;
  for (int32_t i = 0; i < count; ++i) {
    int32_t storedId = -1;
    ar.ReadLong(storedId);
    CSXObject* object =
        ar.HasError() ? nullptr : kernel->GetObjectManager()->FindObject(storedId, true);
    auto* page = object && object->IsAlive() ? dynamic_cast<CLPProject*>(object) : nullptr;
    if (!page || read.count(object->GetID())) return false;
    auto view = MakeView(page, true);
    view->controller->SetListening(false);
    loading_.push_back(view);
    SXPhaseTrace::Mark("page view made");
    // The outline's own history is cleared once the document is read (Finish): when the
    // document's history starts at this load, so does the outline's.
    view->gridKernel->SetLoadStartsHistory(undo_ && undo_->IsStepBaseline());
    const bool gridRead = view->gridKernel->Serialize(ar);
    view->gridKernel->SetLoadStartsHistory(false);
    if (!gridRead) return false;
    SXPhaseTrace::Mark("outline grid read");
    if (!view->drawKernel->GetObjectManager()->Serialize(ar)) return false;
    SXPhaseTrace::Mark("drawings read");
    if (!view->controller->SerializeState(ar) || view->controller->GetPage() != page) return false;
    SXPhaseTrace::Mark("view state read");
    read[object->GetID()] = view;
  }
  previous_ = views->views;
  views->views = std::move(read);
  loaded_ = true;
  return !ar.HasError();
}

void CLMViewManager::Finish(CSXArch& ar) {
  if (ar.IsStoring() || !loaded_) return;
  if (CLMViewManagerProp* views = Views()) {
    // Told before the rebind's batch counts the page: a flat count there would be made again
    // in trees by the first look-up.
    if (firstPageShown_) {
      auto* pages = GetManagerAs<CLPProjectManager>(*document_.GetKernel()->GetObjectManager(),
                                                    ll_LPProjectManager);
      CLPProject* first = pages && pages->GetListCount() > 0 ? pages->GetListItem(0) : nullptr;
      if (CLMIdeoraDrawManager* canvas = first ? GetDrawManager(PageIdOf(first)) : nullptr)
        canvas->ExpectLookUps();
    }
    for (const auto& [id, view] : views->views) {
      view->controller->RebindAfterLoad(ar);
      SXPhaseTrace::Mark("page view rebound");
      view->drawKernel->GetObjectManager()->ClearLoadIdMap();
      if (CSXGridObjectManager* grid = view->gridKernel->GetObjectManager()) grid->ClearLoadIdMap();
      if (CSXStateUndoManager* own = view->gridKernel->GetUndoManager()) own->ClearHistory();
      SXPhaseTrace::Mark("outline history cleared");
    }
  }
  loading_.clear();
  previous_.clear();
  loaded_ = false;
  Sync(false);
}

void CLMViewManager::Abort(CSXArch& ar) {
  (void)ar;
  // A later item failed: the table read here gives way to the one there was.
  if (loaded_)
    if (CLMViewManagerProp* views = Views()) views->views = std::move(previous_);
  previous_.clear();
  loading_.clear();
  loaded_ = false;
  Sync(false);
}
