#include "framework/dialogs/CSXDialogFactory.h"

CSXDialogFactory& CSXDialogFactory::Instance() {
  static CSXDialogFactory factory;
  return factory;
}

bool CSXDialogFactory::OnOwnThread() const {
  const std::thread::id owner = owner_.load(std::memory_order_acquire);
  return owner == std::thread::id() || owner == std::this_thread::get_id();
}

void CSXDialogFactory::Register(int32_t key, ISXDialogController* controller) {
  std::thread::id none;
  owner_.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel);
  if (!OnOwnThread()) return;
  if (controller) {
    controllers_[key] = controller;
  } else {
    controllers_.erase(key);
  }
}

void CSXDialogFactory::Adopt(int32_t key, std::unique_ptr<ISXDialogController> controller) {
  Register(key, controller.get());
  if (!OnOwnThread()) return;
  if (controller) {
    owned_[key] = std::move(controller);
  } else {
    owned_.erase(key);
  }
}

ISXDialogController* CSXDialogFactory::GetController(int32_t key) const {
  if (!OnOwnThread()) return nullptr;
  auto it = controllers_.find(key);
  return it == controllers_.end() ? nullptr : it->second;
}

void CSXDialogFactory::RefreshAll() {
  if (!OnOwnThread()) return;
  for (auto& [key, controller] : controllers_) controller->RefreshDialog();
}

void CSXDialogFactory::InvalidateAll() {
  if (!OnOwnThread()) return;
  for (auto& [key, controller] : controllers_) controller->InvalidateDialog();
}

void CSXDialogFactory::ReleaseOwned() {
  for (auto& [key, controller] : owned_) {
    auto it = controllers_.find(key);
    if (it != controllers_.end() && it->second == controller.get()) controllers_.erase(it);
    controller.reset();
  }
  owned_.clear();
}
