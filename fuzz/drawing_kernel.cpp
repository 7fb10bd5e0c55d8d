// The drawing-kernel item of the map file over hostile bytes: any input either loads or fails;
// a failed load leaves the kernel storing exactly what it stored before, and whatever loads
// stores again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drawing/drawings/CSXDConnector.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {

std::vector<uint8_t> Store(CSXDrawKernel& kernel) {
  return SXStoreToBytes([&](CSXArch& ar) {
    if (!kernel.GetObjectManager()->Serialize(ar)) __builtin_trap();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSXDrawKernel kernel;
  kernel.InitializeKernel();
  CSXDDrawManager* dm = kernel.GetDrawManager();
  CSXDContext* context = kernel.GetContext();
  // A little of everything, so that a load has something to delete and to leave alone.
  context->BeginChange();
  CSXDStyle* style = kernel.GetStyleManager()->CreateStyleFrom(true, true);
  auto* a = SXDCast<CSXDConnector>(dm->CreateDrawing(&CSXDConnector::classID));
  auto* b = SXDCast<CSXDConnector>(dm->CreateDrawing(&CSXDConnector::classID));
  a->SetSize({20, 10});
  a->ShowHandles(255);
  a->SetText(u"t");
  b->SetBaseStyleId(style->GetId());
  auto* link = SXDCast<CSXDConnector>(dm->CreateDrawing(&CSXDConnector::classID));
  link->SetEnds(a, b);
  dm->AddLayer();
  context->EndChange();
  kernel.GetUndoManager()->ClearHistory();

  const std::vector<uint8_t> before = Store(kernel);
  const bool ok = SXLoadFromBytes(
      {data, size}, [&](CSXArch& ar) { return kernel.GetObjectManager()->Serialize(ar); });
  if (dm->GetUpdateDepth() != 0 || kernel.GetUndoManager()->IsInCommand()) __builtin_trap();
  const std::vector<uint8_t> after = Store(kernel);
  if (!ok && after != before) __builtin_trap();
  if (ok) {
    // What loaded is walked as painting and hit testing would.
    dm->HitTest({5, 5});
    SXDZoneList zones;
    dm->CollectInRect(zones, {-1e6, -1e6, 1e6, 1e6});
    kernel.GetUndoManager()->Undo();
  }
  kernel.GetUndoManager()->ClearHistory();
  return 0;
}
