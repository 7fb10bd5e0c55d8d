/*
 * Builds and tears down one drawing model and routes its change brackets. The constructor creates
 * the context and the object store, opens an undo command and registers the style manager.
 * InitializeKernel then registers the draw, selection and WYSIWYG managers, links them and closes
 * that command, so the two must run as a pair. Manager lookups go through the context, which
 * searches the store until it has an answer to keep.
 */
#include "drawing/kernel/CSXDrawKernel.h"

#include "drawing/drawings/CSXDRestingZones.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/manager/CSXDWYSIWYGManager.h"
#include "drawing/selection/CSXDSelectionManager.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/undo/CSXStateUndoManager.h"

// The batch is tested afresh here and again at the end or cancel, so installing or removing one
// inside an open bracket would send the two halves to different places.
void CSXDContext::BeginChange() {
  if (batch_) {
    batch_->BeginUpdate();
  } else if (undoManager_) {
    undoManager_->BeginCommand(0);
  }
}

bool CSXDContext::EndChange() {
  if (batch_) return batch_->EndUpdate();
  if (undoManager_) undoManager_->EndCommand();
  return true;
}

void CSXDContext::CancelChange() {
  if (batch_) {
    batch_->CancelUpdate();
  } else if (undoManager_) {
    undoManager_->CancelCommand();
  }
}

CSXDDrawManager* CSXDContext::FindDrawManager() const {
  CSXObjectManager_RTTIObject* om = GetObjectManager();
  auto* found =
      om ? dynamic_cast<CSXDDrawManager*>(om->GetManager(&CSXDDrawManager::classID)) : nullptr;
  // Only a hit is kept: a failed lookup returns null and the next call searches again.
  if (found) drawManager_.store(found, std::memory_order_relaxed);
  return found;
}

CSXDStyleManager* CSXDContext::FindStyleManager() const {
  CSXObjectManager_RTTIObject* om = GetObjectManager();
  auto* found =
      om ? dynamic_cast<CSXDStyleManager*>(om->GetManager(&CSXDStyleManager::classID)) : nullptr;
  if (found) styleManager_.store(found, std::memory_order_relaxed);
  return found;
}

CSXDrawKernel::CSXDrawKernel(CSXStateUndoManager* undoManager)
    : undo_(undoManager), externalUndo_(undoManager != nullptr) {
  if (!undo_) {
    ownUndo_ = std::make_unique<CSXStateUndoManager>();
    undo_ = ownUndo_.get();
  }
  context_ = std::make_unique<CSXDContext>(undo_);
  objects_ = std::make_unique<CSXObjectManager_RTTIObject>();
  objects_->SetContext(context_.get());
  objects_->SetWriteVersion(kRecordVersion);
  // A loaded kernel numbers its objects after the ones it made itself; renumbering on store keeps
  // a save of what was just loaded byte for byte the same.
  objects_->SetCompactIdsOnStore(true);
  restingReader_ = std::make_unique<CSXDRestingZoneReader>();
  objects_->SetRestingReader(restingReader_.get());
  undo_->BeginCommand(0);
  objects_->RegisterManager(&CSXDStyleManager::classID, &SXDCreate<CSXDStyleManager>);
}

CSXDrawKernel::~CSXDrawKernel() {
  // Objects unhook from the undo manager as they go, so it may outlive them or not.
  context_->SetUpdateBatch(nullptr);
  // The store goes before the context, whose raw pointer it holds; with an external undo manager
  // ownUndo_ is null and its reset does nothing.
  objects_.reset();
  context_.reset();
  ownUndo_.reset();
}

bool CSXDrawKernel::RegisterDrawManagerFactory() {
  return objects_->RegisterManager(&CSXDDrawManager::classID, &SXDCreate<CSXDDrawManager>);
}

void CSXDrawKernel::InitializeKernel() {
  // A virtual call, so a subclass can register its own class; from the base constructor its
  // override would not be reached.
  RegisterDrawManagerFactory();
  CSXDDrawManager* dm = GetDrawManager();
  objects_->RegisterManager(&CSXDSelectionManager::classID, &SXDCreate<CSXDSelectionManager>);
  if (auto* selection =
          dynamic_cast<CSXDSelectionManager*>(objects_->GetManager(&CSXDSelectionManager::classID));
      selection && dm) {
    selection->SetOwner(dm);
    dm->ConnectSelection(selection);
  }
  objects_->RegisterManager(&CSXDWYSIWYGManager::classID, &SXDCreate<CSXDWYSIWYGManager>);
  if (dm) dm->ConnectWysiwygManager();
  if (dm) dm->BeginUpdate();
  CSXDStyleManager* sm = GetStyleManager();
  if (CSXDStyle* style = sm ? sm->GetDefaultStyle() : nullptr) SXDFillDefaultAttributes(*style);
  if (dm) dm->EndUpdate();
  // Ends the command begun in the constructor, on undo_ itself because the context may route to a
  // batch by now.
  undo_->EndCommand();
}

CSXDDrawManager* CSXDrawKernel::GetDrawManager() const {
  return context_->GetDrawManager();
}

CSXDStyleManager* CSXDrawKernel::GetStyleManager() const {
  return context_->GetStyleManager();
}
