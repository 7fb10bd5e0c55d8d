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

ISXDialogController* CSXDialogFactory::GetController(int32_t key) const {
  auto it = controllers_.find(key);
  return it == controllers_.end() ? nullptr : it->second;
}
