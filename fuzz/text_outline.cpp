// Text outline files in both dialects over a map document: any bytes either import as new pages
// or fail, never crash, hang or leave a change open, and a failed import changes nothing.
#include <memory>
#include <string_view>

#include "FuzzImport.h"
#include "document/CLMDocument.h"
#include "interchange/textoutline/CLMTextOutline.h"

namespace {

std::unique_ptr<CLMDocument> MakeDocument() {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  doc->AddPage();
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<CLMDocument> doc = MakeDocument();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int32_t dialect : {0, 1}) {
    const int32_t before = FuzzPages(*doc->GetKernel());
    CLMTextOutline reader(doc.get());
    const bool ok = reader.ImportBytes(bytes, dialect);
    FuzzCheck(doc->GetKernel()->GetChangeDepth() == 0);
    if (ok) {
      FuzzCheck(FuzzPages(*doc->GetKernel()) > before);
      doc = MakeDocument();
    } else {
      FuzzCheck(FuzzPages(*doc->GetKernel()) == before);
      FuzzCheck(!reader.GetError().empty());
    }
  }
  return 0;
}
