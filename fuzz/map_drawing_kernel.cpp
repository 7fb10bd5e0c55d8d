// A map page's drawing kernel over hostile bytes: topics, their pictures and branch lines, and
// relations with their handles. Any input either loads or fails; a failed load leaves the kernel
// storing exactly what it stored before; whatever loads is updated, painted and hit-tested, and
// opened as a document opens a page it stores, paints and undoes as when loaded plainly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drawing/layers/CSXDLayer.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace {

std::vector<uint8_t> Store(CSXDrawKernel& kernel) {
  return SXStoreToBytes([&](CSXArch& ar) {
    if (!kernel.GetObjectManager()->Serialize(ar)) __builtin_trap();
  });
}

// The bytes loaded into an empty kernel, plainly or as a document opens a page (the load starts
// the history, and what the page does not use is kept at rest).
struct SLoadedPage {
  CSXStateUndoManager undo;
  CLMIdeoraDrawKernel kernel{&undo};
  bool ok = false;
  SLoadedPage(const uint8_t* data, size_t size, bool opened) {
    kernel.InitializeKernel();
    CSXDContext* context = kernel.GetContext();
    context->BeginChange();
    if (opened) undo.MakeStepBaseline();
    ok = SXLoadFromBytes({data, size},
                         [&](CSXArch& ar) { return kernel.GetObjectManager()->Serialize(ar); });
    context->EndChange();
  }
  ~SLoadedPage() { undo.ClearHistory(); }
  // Moves every drawing of the page in one step.
  void Shift() {
    CSXDContext* context = kernel.GetContext();
    context->BeginChange();
    CLMIdeoraDrawManager* dm = kernel.GetMapDrawManager();
    for (int32_t i = 0; i < dm->GetCount(); ++i) dm->GetAt(i)->Offset({3, 4});
    context->EndChange();
  }
};

// A page opened as a document opens it stores, paints and undoes as one loaded plainly.
void CheckOpenedAsLoaded(const uint8_t* data, size_t size) {
  SLoadedPage plain(data, size, false);
  SLoadedPage opened(data, size, true);
  if (plain.ok != opened.ok) __builtin_trap();
  if (!plain.ok) return;
  if (Store(opened.kernel) != Store(plain.kernel)) __builtin_trap();
  // Painting may lay out what the load left unlaid, alike on both.
  for (SLoadedPage* page : {&plain, &opened}) {
    TKBMContext bitmap;
    bitmap.Create(32, 32);
    CLMIdeoraDrawManager* dm = page->kernel.GetMapDrawManager();
    dm->DrawToBitmap(bitmap, SXRectD(), false, nullptr, nullptr, nullptr, 0);
    dm->HitTest({5, 5});
  }
  if (Store(opened.kernel) != Store(plain.kernel)) __builtin_trap();
  // The plain load is a step of its own: only the shift's step is undone.
  const int32_t steps = plain.undo.GetUndoCount();
  plain.Shift();
  opened.Shift();
  if (Store(opened.kernel) != Store(plain.kernel)) __builtin_trap();
  const bool shifted = plain.undo.GetUndoCount() > steps;
  if (shifted != opened.undo.CanUndo()) __builtin_trap();
  if (!shifted) return;
  plain.undo.Undo();
  opened.undo.Undo();
  if (Store(opened.kernel) != Store(plain.kernel)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (GraphicsStartup(), true);
  (void)started;
  CSXStateUndoManager undo;
  CLMIdeoraDrawKernel kernel(&undo);
  kernel.InitializeKernel();
  CLMIdeoraDrawManager* dm = kernel.GetMapDrawManager();
  CSXDContext* context = kernel.GetContext();
  context->BeginChange();
  auto* parent = SXDCast<CLMTopicDrawing>(dm->CreateDrawing(&CLMTopicDrawing::classID));
  auto* child = SXDCast<CLMTopicDrawing>(dm->CreateDrawing(&CLMTopicDrawing::classID));
  parent->CSXDDrawing::SetSize({60, 30});
  child->SetOriginXY(100, 80);
  child->CSXDDrawing::SetSize({40, 20});
  child->SetParentDrawing(parent);
  auto* relation = SXDCast<CLMRelationDrawing>(dm->CreateDrawing(&CLMRelationDrawing::classID));
  relation->Connect(child, parent);
  context->EndChange();
  undo.ClearHistory();

  const std::vector<uint8_t> before = Store(kernel);
  const bool ok = SXLoadFromBytes(
      {data, size}, [&](CSXArch& ar) { return kernel.GetObjectManager()->Serialize(ar); });
  if (dm->GetUpdateDepth() != 0 || undo.IsInCommand()) __builtin_trap();
  const std::vector<uint8_t> after = Store(kernel);
  if (!ok && after != before) __builtin_trap();
  if (ok) {
    // Paint first, as a loaded map does before any update, then update, hit-test and paint.
    TKBMContext bitmap;
    bitmap.Create(64, 64);
    dm->DrawToBitmap(bitmap, SXRectD(), false, nullptr, nullptr, nullptr, 0);
    context->BeginChange();
    kernel.GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
      if (!o->IsAlive()) return;
      if (auto* line = SXDCast<CLMTopicTail>(o)) line->UpdateGeometry(false);
      if (auto* r = SXDCast<CLMRelationDrawing>(o)) r->UpdateGeometry();
    });
    context->EndChange();
    dm->HitTest({5, 5});
    SXDZoneList zones;
    dm->CollectInRect(zones, {-1e6, -1e6, 1e6, 1e6});
    dm->DrawToBitmap(bitmap, SXRectD(), false, nullptr, nullptr, nullptr, 1);
    undo.Undo();
  }
  undo.ClearHistory();
  if (ok) CheckOpenedAsLoaded(data, size);
  return 0;
}
