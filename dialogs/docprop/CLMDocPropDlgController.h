#pragma once
// File > Document Properties: the General texts and the Printing values of the document whose
// window was activated last, each changed value written to its kernel property at once.

#include <cstdint>
#include <string>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"

class CSXKernel;

class CLMDocPropDlgData : public CSXDlgData {
 public:
  CSXValueStateT<SXString> title{0};
  CSXValueStateT<SXString> subject{1};
  CSXValueStateT<SXString> author{2};
  CSXValueStateT<SXString> email{3};
  CSXValueStateT<SXString> manager{4};
  CSXValueStateT<SXString> company{5};
  CSXValueStateT<SXString> comments{6};
  CSXValueStateT<int32_t> printSize{7, 2};  // 0 actual size, 1 zoom, 2 fit
  CSXValueStateT<int32_t> fitPages{8, 0};   // index into 1, 2, 4, 8, 16 pages
  CSXValueStateT<double> margin{9, 0.0};    // centimetres
  CSXValueStateT<bool> cuttingMarks{10, false};
  // Carried along; no control edits them.
  CSXValueStateT<int32_t> customImageKind{11, 0};
  CSXValueStateT<int32_t> customImageId{12, -1};

  // The seven General texts by id 0-6.
  CSXValueStateT<SXString>& Text(int32_t id);
};

class CLMDocPropDlgController : public CSXDialogController, public CSXValueStateListener {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMDocPropDlgData* Data() const { return static_cast<CLMDocPropDlgData*>(GetData()); }
  // Called when a map window becomes active; null forgets the document.
  void LoadFromDocument(CSXKernel* kernel);
  CSXKernel* GetKernel() const { return kernel_; }
  void OnValueStateChanged(CSXBaseValueState* state, int32_t id) override;

 private:
  CSXKernel* kernel_ = nullptr;
};

// The leading number of a text ("2.5 cm" is 2.5); 0 when it has none. Read in the C locale and
// in the user's, so that a decimal comma counts too.
double LMLeadingNumber(const SXString& text);
