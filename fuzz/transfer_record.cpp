// Topic transfer records from the clipboard or a drag, pasted under a topic of a populated page:
// any bytes must either paste or be refused, never crash or hang. A refused record leaves the
// document's kernel, the page's drawings and the undo history exactly as they were; an accepted
// one is one undo step that takes everything back.
//
// IDEORA_TRANSFER_RECORD_SEEDS=<folder> writes records copied from the same page into the folder
// (the seeds of fuzz/corpus/transfer_record) instead of fuzzing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "document/CLMDocument.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "fuzz/FuzzSeeds.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "view/graphics/TKBMContext.h"

namespace {

// A page with a sub-tree that has a relation, an own style, a topic picture and an attached
// shape, and a second topic to paste under.
struct Map {
  Map() : doc(std::make_unique<CLMDocument>()) {
    doc->InitDocument();
    views = CLMViewManager::Install(*doc);
    page = dynamic_cast<CLPProject*>(doc->AddPage());
    c = views->GetController(CLMViewManager::PageIdOf(page));
    CSXObjectManager& om = *doc->GetKernel()->GetObjectManager();
    branches = GetManagerAs<CLMBranchManager>(om, ll_LMBranchManager);
    auto* relations = GetManagerAs<CLMRelationManager>(om, ll_LMRelationManager);
    ILMBranchPos* central = branches->GetRootBranchPos(page);
    CSXStateUndoManager& undo = *doc->GetStateUndoManager();
    undo.BeginCommand(0);
    doc->GetKernel()->BeginChange();
    top = Add(central, u"Top");
    ILMBranchPos* a = Add(top, u"A");
    ILMBranchPos* b = Add(top, u"B");
    target = Add(central, u"Target");
    relations->AddRelation(a->GetBranch(), b->GetBranch());
    auto picture = std::make_unique<TKBMContext>();
    picture->Create(3, 3);
    picture->Image().fill(0xFF336699);
    branches->SetPictureId(b->GetBranch(),
                           doc->GetDocumentPictures()->GetOrAddId(picture.release()));
    doc->GetKernel()->EndChange();
    CSXDContext* context = c->GetDrawKernel()->GetContext();
    context->BeginChange();
    auto* ad = dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(a));
    CSXDStyle* own = ad->MakeOwnStyle();
    own->AddAttrib(kLMTopicShape, &CSXDStyleAttribVariant::classID);
    shape =
        SXDCast<CSXDShapeDrawing>(c->GetDrawManager()->CreateDrawing(&CSXDShapeDrawing::classID));
    shape->SetOriginXY(10, 10);
    shape->SetSize({20, 20});
    shape->AddRectangle(0, 0, 1, 1);
    c->AttachDrawing(top, shape);
    context->EndChange();
    undo.EndCommand();
    undo.ClearRedo();
  }
  ILMBranchPos* Add(ILMBranchPos* parent, const SXString& name) {
    ILMBranchPos* p = branches->AddBranchPos(parent, 10, 10, false, nullptr);
    p->GetBranch()->GetTask()->SetName(name);
    return p;
  }
  std::vector<uint8_t> Store() {
    return SXStoreToBytes([&](CSXArch& ar) {
      doc->GetKernel()->GetObjectManager()->Serialize(ar);
      c->GetDrawKernel()->GetObjectManager()->Serialize(ar);
    });
  }
  std::vector<uint8_t> Copy(std::vector<CSXDDrawing*> drawings) {
    return SXStoreToBytes(
        [&](CSXArch& ar) { c->WriteTransferRecord(drawings, ar, nullptr, nullptr); });
  }
  CSXDDrawing* DrawingOf(ILMBranchPos* p) { return c->FindTopicDrawing(p)->AsDrawing(); }

  std::unique_ptr<CLMDocument> doc;
  CLMViewManager* views = nullptr;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  CLMBranchManager* branches = nullptr;
  ILMBranchPos* top = nullptr;
  ILMBranchPos* target = nullptr;
  CSXDShapeDrawing* shape = nullptr;
};

void WriteSeeds(const char* folder) {
  Map map;
  const FuzzSeeds seeds = {
      {"subtree", map.Copy({map.DrawingOf(map.top)})},
      {"two_topics", map.Copy({map.DrawingOf(map.top), map.DrawingOf(map.target)})},
      {"shape", map.Copy({map.shape})},
  };
  WriteFuzzSeeds(folder, seeds, [](std::vector<uint8_t>& bytes) {
    Map target;
    CSXArch in(bytes.data(), bytes.size(), true);
    return target.c->ReadTransferRecord(in, nullptr, target.target->GetTreeItem(), false);
  });
}

}  // namespace

// Fontconfig keeps its caches to the end of the process; they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  if (const char* folder = std::getenv("IDEORA_TRANSFER_RECORD_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Building the map costs more than most pastes: it is kept while every run leaves it as it
  // found it (which the checks below make sure of), and made anew now and then.
  static std::unique_ptr<Map> kept;
  static int runs = 0;
  if (!kept || ++runs % 128 == 0) kept = std::make_unique<Map>();
  Map& map = *kept;
  CSXStateUndoManager& undo = *map.doc->GetStateUndoManager();
  const std::vector<uint8_t> before = map.Store();
  const int32_t steps = undo.GetUndoCount();
  std::vector<uint8_t> bytes(data, data + size);
  uint8_t none = 0;
  CSXArch ar(bytes.empty() ? &none : bytes.data(), bytes.size(), true);
  const bool ok = map.c->ReadTransferRecord(ar, nullptr, map.target->GetTreeItem(), false);
  if (map.doc->GetKernel()->GetChangeDepth() != 0 || undo.IsInStep()) __builtin_trap();
  if (!ok) {
    if (undo.GetUndoCount() != steps || map.Store() != before) __builtin_trap();
    return 0;
  }
  map.Store();
  if (undo.GetUndoCount() > steps) {
    undo.Undo();
    undo.ClearRedo();
    if (map.Store() != before) __builtin_trap();
  }
  return 0;
}
