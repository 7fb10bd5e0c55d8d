/*
 * Copies document properties into the dialog's value states and writes each changed value back
 * under its own id. LoadFromDocument chooses the kernel that OnValueStateChanged later writes to,
 * so a change before the first load has no effect. The ids 0 to 12 tie the two directions
 * together. LMLeadingNumber stands apart and turns typed text into a number.
 */
#include "dialogs/docprop/CLMDocPropDlgController.h"

#include <cstdlib>
#include <string>

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"

namespace {
// The position is the value state's id, so the order must match both the ids in the data class and
// the array in Text(); a swap would write one text into another's property.
constexpr int32_t kTextProperties[7] = {kPropTitle,   kPropSubject, kPropAuthor,  kPropEmail,
                                        kPropManager, kPropCompany, kPropComments};
}  // namespace

CSXValueStateT<SXString>& CLMDocPropDlgData::Text(int32_t id) {
  CSXValueStateT<SXString>* texts[7] = {&title,   &subject, &author,  &email,
                                        &manager, &company, &comments};
  // An id outside 0 to 6 yields the title, so the reference returned is always valid.
  return *texts[id < 0 || id > 6 ? 0 : id];
}

double LMLeadingNumber(const SXString& text) {
  std::string narrow;
  for (char16_t c : text) {
    // Each comma becomes a point: "2,5 cm" gives 2.5, while "1,234.5" is read as 1.234, since a
    // thousands separator is not recognised.
    if (c == u',') c = u'.';
    // Text from the first non-ASCII character on is dropped, which also keeps the cast to char
    // lossless.
    if (c > 0x7F) break;
    narrow.push_back(static_cast<char>(c));
  }
  const char* begin = narrow.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  return end == begin ? 0.0 : value;
}

std::unique_ptr<CSXDlgData> CLMDocPropDlgController::CreateData() {
  auto data = std::make_unique<CLMDocPropDlgData>();
  data->SetListener(this);
  return data;
}

void CLMDocPropDlgController::LoadFromDocument(CSXKernel* kernel) {
  kernel_ = kernel;
  CLMDocPropDlgData* d = Data();
  CSXKernelProperty* props = kernel ? GetKernelProperties(*kernel->GetObjectManager()) : nullptr;
  if (!d || !props) return;
  // Switched off only after the early return above, so that no path leaves the listener disabled.
  EnableListener(false);
  const int32_t keep = kSXValueStateCompute;
  for (int32_t id = 0; id < 7; ++id)
    d->Text(id).SetValue(props->GetString(kTextProperties[id]), keep);
  d->printSize.SetValue(props->GetInt(kPropPrintSize, 2), keep);
  d->fitPages.SetValue(props->GetInt(kPropPrintFit, 0), keep);
  d->margin.SetValue(props->GetDouble(kPropPrintMargin, 0.0), keep);
  d->cuttingMarks.SetValue(props->GetBool(kPropPrintCuttingMarks, false), keep);
  d->customImageKind.SetValue(props->GetInt(kPropCustomImageMode, 0), keep);
  d->customImageId.SetValue(props->GetInt(kPropCustomImageId, -1), keep);
  EnableListener(true);
}

void CLMDocPropDlgController::OnValueStateChanged(CSXBaseValueState*, int32_t id) {
  CLMDocPropDlgData* d = Data();
  CSXKernelProperty* props = kernel_ ? GetKernelProperties(*kernel_->GetObjectManager()) : nullptr;
  if (!d || !props || id < 0 || id > 12) return;
  kernel_->BeginChange();
  if (id <= 6) {
    props->SetString(kTextProperties[id], d->Text(id).GetValue());
  } else if (id == 7) {
    props->SetInt(kPropPrintSize, d->printSize.GetValue());
  } else if (id == 8) {
    props->SetInt(kPropPrintFit, d->fitPages.GetValue());
  } else if (id == 9) {
    props->SetDouble(kPropPrintMargin, d->margin.GetValue());
  } else if (id == 10) {
    props->SetBool(kPropPrintCuttingMarks, d->cuttingMarks.GetValue());
  } else if (id == 11) {
    props->SetInt(kPropCustomImageMode, d->customImageKind.GetValue());
  } else {
    props->SetInt(kPropCustomImageId, d->customImageId.GetValue());
  }
  kernel_->EndChange();
}
