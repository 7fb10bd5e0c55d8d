// Microsoft Project XML files: any bytes either become exactly one new page, in a map document
// and in a planning kernel that makes links, or fail with a reason and leave both untouched;
// never crash or load anything from outside.
#include <memory>

#include "FuzzImport.h"
#include "document/CLMDocument.h"
#include "framework/format/CLLFormatManager.h"
#include "framework/kernel/CSXKernelSetup.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "interchange/msproject/MSProjectImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzInputFile("msproject", ".xml", data, size);
  if (path.empty()) return 0;

  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  SXString error;
  const bool read = ImportMSProjectXml(*doc, SXFromUtf8(path), error);
  CSXKernel& kernel = *doc->GetKernel();
  FuzzCheck(read ? FuzzPages(kernel) == 1 : (!error.empty() && FuzzPages(kernel) == 0));
  FuzzCheck(kernel.GetChangeDepth() == 0);

  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> plan = CreatePlanningKernel(&undo);
  CLLFormatManager formats;
  SXString planError;
  const bool planned = ImportMSProjectXmlFile(SXFromUtf8(path), *plan, &formats, planError);
  FuzzCheck(planned == read);
  FuzzCheck(FuzzPages(*plan) == (planned ? 1 : 0));
  FuzzCheck(plan->GetChangeDepth() == 0);
  return 0;
}
