// Microsoft Project XML files: any bytes either become exactly one new page, in a map document
// and in a planning kernel that makes links, or fail with a reason and leave both untouched;
// never crash or load anything from outside.
#include <unistd.h>

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "framework/format/CLLFormatManager.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelSetup.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "interchange/msproject/MSProjectImport.h"
#include "planning/project/CLPProjectManager.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int32_t Pages(CSXKernel& kernel) {
  return GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager)
      ->GetListCount();
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  LMDocumentStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/ideora-fuzz-msproject-" + std::to_string(getpid()) + ".xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  SXString error;
  const bool read = ImportMSProjectXml(*doc, SXFromUtf8(path), error);
  Check(read ? Pages(*doc->GetKernel()) == 1 : (!error.empty() && Pages(*doc->GetKernel()) == 0));
  Check(doc->GetKernel()->GetChangeDepth() == 0);

  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> plan = CreatePlanningKernel(&undo);
  CLLFormatManager formats;
  SXString planError;
  const bool planned = ImportMSProjectXmlFile(SXFromUtf8(path), *plan, &formats, planError);
  Check(planned == read);
  Check(Pages(*plan) == (planned ? 1 : 0));
  Check(plan->GetChangeDepth() == 0);
  return 0;
}
