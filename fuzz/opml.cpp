// OPML files: any bytes either read into a record tree that becomes one new page, or fail with
// a reason, never crash, load anything from outside, or touch the document.
#include <memory>

#include "FuzzImport.h"
#include "document/CLMDocument.h"
#include "interchange/opml/CLMOpmlConverter.h"
#include "interchange/opml/COPMLTags.h"
#include "interchange/opml/COPMLXmlSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzInputFile("opml", ".opml", data, size);
  if (path.empty()) return 0;
  OPMLDocumentRecord root;
  SXString error;
  if (!ImportOPMLFile(SXFromUtf8(path), root, error)) {
    FuzzCheck(!error.empty());
    return 0;
  }
  // What was read writes again, and becomes exactly one new page.
  FuzzCheck(!COPMLXmlSerializer::WriteToString(root).empty());
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  FuzzCheck(CLMOpmlConverter(doc.get(), &root).ImportToDocument());
  FuzzCheck(FuzzPages(*doc->GetKernel()) == 1);
  FuzzCheck(doc->GetKernel()->GetChangeDepth() == 0);
  return 0;
}
