#pragma once
// The page background of the active document: a colour with transparency and an optional
// picture, mirrored from three document properties and written back when a value changes.

#include <cstdint>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"
#include "framework/values/CSXImageStore.h"

class CSXKernel;

class CLMBackgroundDlgData : public CSXDlgData {
 public:
  CSXValueStateT<int32_t> pictureId{0, -1};  // in the background pictures, -1 none
  CSXValueStateT<SXString> pictureFile{1};
  // Alpha in the top byte, then blue, green and red.
  CSXValueStateT<uint32_t> color{2, 0xFFFFFFFFu};
};

class CLMBackgroundDlgController : public CSXDialogController, public CSXValueStateListener {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMBackgroundDlgData* Data() const { return static_cast<CLMBackgroundDlgData*>(GetData()); }
  // Each activation of a document window: the three values, not written back.
  void LoadFromDocument(CSXKernel* kernel);
  CSXKernel* GetKernel() const { return kernel_; }
  void OnValueStateChanged(CSXBaseValueState* state, int32_t id) override;
  // The pictures of the backgrounds, for the program's run.
  CSXImageStore& Pictures() { return pictures_; }

 private:
  CSXKernel* kernel_ = nullptr;
  CSXImageStore pictures_;
};
