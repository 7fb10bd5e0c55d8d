/*
 * Keeps two maps under the same keys: one with the controllers that lookups see, one that keeps
 * the adopted ones alive. A key's two entries can differ, because Register changes only the first.
 */
#include "framework/dialogs/CSXDialogFactory.h"

CSXDialogFactory& CSXDialogFactory::Instance() {
  static CSXDialogFactory factory;
  return factory;
}

void CSXDialogFactory::Register(int32_t key, ISXDialogController* controller) {
  if (controller) {
    controllers_[key] = controller;
  } else {
    controllers_.erase(key);
  }
}

void CSXDialogFactory::Adopt(int32_t key, std::unique_ptr<ISXDialogController> controller) {
  // Registers first, so the table already holds the new pointer when the assignment below deletes
  // the previously owned controller.
  Register(key, controller.get());
  if (controller) {
    owned_[key] = std::move(controller);
  } else {
    owned_.erase(key);
  }
}

ISXDialogController* CSXDialogFactory::GetController(int32_t key) const {
  auto it = controllers_.find(key);
  return it == controllers_.end() ? nullptr : it->second;
}

void CSXDialogFactory::RefreshAll() {
  for (auto& [key, controller] : controllers_) controller->RefreshDialog();
}

void CSXDialogFactory::InvalidateAll() {
  for (auto& [key, controller] : controllers_) controller->InvalidateDialog();
}

void CSXDialogFactory::ReleaseOwned() {
  for (auto& [key, controller] : owned_) {
    auto it = controllers_.find(key);
    // A controller registered later over an owned one stays registered.
    if (it != controllers_.end() && it->second == controller.get()) controllers_.erase(it);
    controller.reset();
  }
  owned_.clear();
}
