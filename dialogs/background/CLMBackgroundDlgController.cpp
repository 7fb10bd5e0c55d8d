/*
 * Moves the page background between a document's kernel properties and the dialog's value states.
 * CreateData registers the controller as listener, LoadFromDocument chooses the kernel and fills
 * the values, and later changes come back through OnValueStateChanged to that same kernel. Without
 * a kernel, its properties or the dialog's data, nothing is copied either way.
 */
#include "dialogs/background/CLMBackgroundDlgController.h"

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"

std::unique_ptr<CSXDlgData> CLMBackgroundDlgController::CreateData() {
  auto data = std::make_unique<CLMBackgroundDlgData>();
  data->SetListener(this);
  return data;
}

void CLMBackgroundDlgController::LoadFromDocument(CSXKernel* kernel) {
  kernel_ = kernel;
  CLMBackgroundDlgData* d = Data();
  CSXKernelProperty* props = kernel ? GetKernelProperties(*kernel->GetObjectManager()) : nullptr;
  if (!d || !props) return;
  // Held until the method returns, so that filling the values is not taken for an edit and written
  // back to the document.
  const CSXListenerPause pause(*this);
  const int32_t keep = kSXValueStateCompute;
  d->pictureId.SetValue(props->GetInt(kPropBackgroundPicture, -1), keep);
  d->pictureFile.SetValue(props->GetString(kPropBackgroundFile), keep);
  d->color.SetValue(
      static_cast<uint32_t>(props->GetInt(kPropBackgroundColour, 0x00FEF6F4)) | 0xFF000000u, keep);
}

void CLMBackgroundDlgController::OnValueStateChanged(CSXBaseValueState*, int32_t id) {
  CLMBackgroundDlgData* d = Data();
  CSXKernelProperty* props = kernel_ ? GetKernelProperties(*kernel_->GetObjectManager()) : nullptr;
  if (!d || !props || id < 0 || id > 2) return;
  kernel_->BeginChange();
  if (id == 0) props->SetInt(kPropBackgroundPicture, d->pictureId.GetValue());
  if (id == 1) props->SetString(kPropBackgroundFile, d->pictureFile.GetValue());
  if (id == 2) props->SetInt(kPropBackgroundColour, static_cast<int32_t>(d->color.GetValue()));
  kernel_->EndChange();
}
