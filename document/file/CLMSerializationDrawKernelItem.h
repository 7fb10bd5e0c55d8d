#pragma once
// File item 450: every live object of the document's drawing kernel (the styles of the style
// presets and the kernel's managers), by class name.

#include <cstdint>

#include "framework/kernel/CSXObjectManager.h"
#include "framework/serialize/CSXSerializationManager.h"

class CLMSerializationDrawKernelItem : public ISXSerializationItem {
 public:
  static constexpr int32_t kItemId = 450;
  static constexpr int32_t kWriteVersion = 2;

  explicit CLMSerializationDrawKernelItem(CSXObjectManager_RTTIObject* objects)
      : objects_(objects) {}

  bool Serialize(CSXArch& ar) override;
  // After a load: the table of re-assigned ids goes (later items have used it by then).
  void Finish(CSXArch& ar) override;
  int32_t GetId() const override { return kItemId; }

 private:
  CSXObjectManager_RTTIObject* objects_;
};
