// OPML files: any bytes either read into a record tree that becomes one new page, or fail with
// a reason, never crash, load anything from outside, or touch the document.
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
#include "framework/kernel/CSXKernel.h"
#include "interchange/opml/CLMOpmlConverter.h"
#include "interchange/opml/COPMLTags.h"
#include "interchange/opml/COPMLXmlSerializer.h"
#include "planning/project/CLPProjectManager.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int32_t Pages(CLMDocument& doc) {
  return GetManagerAs<CLPProjectManager>(*doc.GetKernel()->GetObjectManager(), ll_LPProjectManager)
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
  static const std::string path = "/tmp/ideora-fuzz-opml-" + std::to_string(getpid()) + ".opml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  OPMLDocumentRecord root;
  SXString error;
  if (!ImportOPMLFile(SXFromUtf8(path), root, error)) {
    Check(!error.empty());
    return 0;
  }
  // What was read writes again, and becomes exactly one new page.
  Check(!COPMLXmlSerializer::WriteToString(root).empty());
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  Check(CLMOpmlConverter(doc.get(), &root).ImportToDocument());
  Check(Pages(*doc) == 1);
  Check(doc->GetKernel()->GetChangeDepth() == 0);
  return 0;
}
