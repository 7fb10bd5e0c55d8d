#pragma once
// File item 30: every alive object of the document's kernel, then the undo limit.

#include <cstdint>

#include "framework/kernel/CSXKernel.h"
#include "framework/serialize/CSXSerializationManager.h"

class ISXUndoManager;

class CSXSerializationKernelItem : public ISXSerializationItem {
 public:
  static constexpr int32_t kItemId = 30;

  // Neither is owned; the undo manager is the document's.
  CSXSerializationKernelItem(CSXKernel* kernel, ISXUndoManager* undoManager)
      : kernel_(kernel), undoManager_(undoManager) {}

  // Inside a container, a load keeps its kernel bracket open until the whole file was read:
  // Finish closes it and takes the undo limit, Abort takes the load back. Read on its own, the
  // item closes the bracket at once.
  bool Serialize(CSXArch& ar) override;
  // After a load: the load-id map goes (items read later may still have used it).
  void Finish(CSXArch& ar) override;
  void Abort(CSXArch& ar) override;
  int32_t GetId() const override { return kItemId; }

 private:
  void Commit();

  CSXKernel* kernel_;
  ISXUndoManager* undoManager_;
  int32_t loadedLimit_ = 0;
};
