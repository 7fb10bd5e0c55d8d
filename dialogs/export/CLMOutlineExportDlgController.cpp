/*
 * Creates the option data shared by both outline exports, with the controller as its listener.
 */
#include "dialogs/export/CLMOutlineExportDlgController.h"

std::unique_ptr<CSXDlgData> CLMOutlineExportDlgController::CreateData() {
  auto data = std::make_unique<CLMOutlineExportDlgData>();
  data->SetListener(this);
  return data;
}
