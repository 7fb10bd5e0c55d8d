/*
 * Keeps a dialog window and its controller pointing at each other through raw pointers: whichever
 * side is destroyed first clears the other's pointer. Refreshing starts at the controller and ends
 * in the window, which enables and fills its controls from the controller's data.
 */
#include "dialogs/framework/CSXDialogController.h"

CSXDialog::~CSXDialog() {
  if (controller_ && controller_->dialog_ == this) controller_->dialog_ = nullptr;
}

CSXDialogController::~CSXDialogController() {
  if (dialog_) dialog_->controller_ = nullptr;
}

bool CSXDialog::UpdateFromController() {
  if (!controller_) return false;
  if (CSXDlgData* data = controller_->GetData()) {
    EnableControls(data->IsValid());
    if (data->IsValid()) FillFromData(data);
    return true;
  }
  std::unique_ptr<CSXDlgData> defaults = controller_->CreateData();
  // The defaults are destroyed when this function returns, so FillFromData must not keep the
  // pointer.
  if (defaults) FillFromData(defaults.get());
  EnableControls(false);
  return false;
}

int32_t CSXDialogController::RunModal() {
  return dialog_ ? (dialog_->RunModal() ? 1 : 0) : 0;
}

int32_t CSXDialogController::ShowDialog() {
  if (!dialog_) return 0;
  dialog_->Show();
  return 1;
}

CSXDlgData* CSXDialogController::InitData() {
  data_ = CreateData();
  return data_.get();
}

CSXDialog* CSXDialogController::SetDialog(CSXDialog* dialog) {
  // The window being replaced loses its way back, so its destructor will not reach this
  // controller.
  if (dialog_ && dialog_ != dialog) dialog_->controller_ = nullptr;
  dialog_ = dialog;
  if (dialog_) dialog_->controller_ = this;
  return dialog_;
}

void CSXDialogController::RefreshDialog() {
  if (dialog_) dialog_->UpdateFromController();
}

void CSXDialogController::InvalidateDialog() {
  if (data_) data_->SetValid(false);
  if (dialog_) dialog_->UpdateFromController();
}

CSXDlgData* SXRegisterController(int32_t key, std::unique_ptr<CSXDialogController> controller) {
  // Taken before the move, which empties the unique_ptr.
  CSXDialogController* raw = controller.get();
  CSXDialogFactory::Instance().Adopt(key, std::move(controller));
  return raw ? raw->InitData() : nullptr;
}
