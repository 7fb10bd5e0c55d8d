// Text outline files in both dialects over a map document: any bytes either import as new pages
// or fail, never crash, hang or leave a change open, and a failed import changes nothing.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "framework/kernel/CSXKernel.h"
#include "interchange/textoutline/CLMTextOutline.h"
#include "planning/project/CLPProjectManager.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int32_t Pages(CLMDocument& doc) {
  return GetManagerAs<CLPProjectManager>(*doc.GetKernel()->GetObjectManager(), ll_LPProjectManager)
      ->GetListCount();
}

std::unique_ptr<CLMDocument> MakeDocument() {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  doc->AddPage();
  return doc;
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
  static std::unique_ptr<CLMDocument> doc = MakeDocument();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int32_t dialect : {0, 1}) {
    const int32_t before = Pages(*doc);
    CLMTextOutline reader(doc.get());
    const bool ok = reader.ImportBytes(bytes, dialect);
    Check(doc->GetKernel()->GetChangeDepth() == 0);
    if (ok) {
      Check(Pages(*doc) > before);
      doc = MakeDocument();
    } else {
      Check(Pages(*doc) == before);
      Check(!reader.GetError().empty());
    }
  }
  return 0;
}
