// Copied object sets pasted into a populated map kernel under one of its topics: any bytes must
// either paste or be refused, never crash or hang. A refused set must leave the target's stored
// bytes and its undo history exactly as they were, and an accepted one must store again and be
// taken back whole by one undo.
//
// IDEORA_OBJECT_SET_SEEDS=<folder> writes sets copied from the same map into the folder (the
// seeds of fuzz/corpus/object_set) instead of fuzzing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "fuzz/FuzzSeeds.h"
#include "mapmodel/LMMapModel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/project/CLPProject.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResourceManager.h"

namespace {

// A page with a small tree, a link, a relation and a resource assigned to a topic.
struct Map {
  Map() {
    kernel = LMCreateMapKernel(&undo);
    CSXObjectManager& om = *kernel->GetObjectManager();
    branches = GetManagerAs<CLMBranchManager>(om, ll_LMBranchManager);
    CLPProject* page = LMAddMapPage(*kernel);
    CLMBranchPos* central = branches->FindPos(page->GetTreeItemOf()->ChildItem(0));
    x = Add(central, 200, 0);
    y = Add(central, 200, 300);
    a = Add(x, 400, 0);
    b = Add(x, 400, 100);
    auto* links = GetManagerAs<CLPLinkManager>(om, ll_LPLinkManager);
    links->AddLink(a->GetItem()->GetTask(), b->GetItem()->GetTask(), 2, 1.0, 0, false);
    auto* relations = GetManagerAs<CLMRelationManager>(om, ll_LMRelationManager);
    relations->AddRelation(a->GetBranchObject(), b->GetBranchObject());
    kernel->BeginChange();
    auto* resources = GetManagerAs<CLPResourceManager>(om, ll_LPResourceManager);
    auto* assignments = GetManagerAs<CLPAssignmentManager>(om, ll_LPAssignmentManager);
    ILPResource* resource = resources->AddResource(0, false);
    assignments->AddAssignment(resource, b->GetItem()->GetTask(), 1.0);
    kernel->EndChange();
  }
  CLMBranchPos* Add(CLMBranchPos* parent, double px, double py) {
    return dynamic_cast<CLMBranchPos*>(branches->AddBranchPos(parent, px, py, false, nullptr));
  }
  std::vector<uint8_t> Store() {
    kernel->GetObjectManager()->SetWriteVersion(11);
    return SXStoreToBytes([&](CSXArch& ar) { kernel->GetObjectManager()->Serialize(ar); });
  }
  std::vector<uint8_t> Copy(std::vector<int32_t> ids) {
    return SXStoreToBytes(
        [&](CSXArch& ar) { kernel->GetObjectManager()->WriteObjectSet(ar, std::move(ids)); });
  }
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> kernel;
  CLMBranchManager* branches = nullptr;
  CLMBranchPos *x = nullptr, *y = nullptr, *a = nullptr, *b = nullptr;
};

void WriteSeeds(const char* folder) {
  Map map;
  auto item = [](CLMBranchPos* p) { return p->GetItem()->GetID(); };
  const FuzzSeeds seeds = {
      {"topic", map.Copy({item(map.y)})},
      {"subtree", map.Copy({item(map.x), item(map.a), item(map.b)})},
      {"leaf_with_resource", map.Copy({item(map.b)})},
  };
  WriteFuzzSeeds(folder, seeds, [](std::vector<uint8_t>& bytes) {
    Map target;
    CSXArch ar(bytes.data(), bytes.size(), true);
    SXParameterMap idMap;
    target.kernel->BeginChange();
    const bool ok = target.kernel->GetObjectManager()->ReadObjectSet(
        ar, {{0, target.y->GetItem()->GetID()}, {1, 0}}, idMap);
    if (ok) {
      target.kernel->EndChange();
    } else {
      target.kernel->CancelChange();
    }
    return ok;
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LMRegisterMapModelManagers();
  if (const char* folder = std::getenv("IDEORA_OBJECT_SET_SEEDS")) {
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
  if (!kept || ++runs % 256 == 0) kept = std::make_unique<Map>();
  Map& map = *kept;
  const std::vector<uint8_t> before = map.Store();
  const int32_t steps = map.undo.GetUndoCount();
  std::vector<uint8_t> bytes(data, data + size);
  uint8_t none = 0;
  CSXArch ar(bytes.empty() ? &none : bytes.data(), bytes.size(), true);
  SXParameterMap idMap;
  CSXKernel& kernel = *map.kernel;
  kernel.BeginChange();
  const bool ok =
      kernel.GetObjectManager()->ReadObjectSet(ar, {{0, map.y->GetItem()->GetID()}, {1, 0}}, idMap);
  if (ok) {
    kernel.EndChange();
  } else {
    kernel.CancelChange();
  }
  if (kernel.GetChangeDepth() != 0 || kernel.GetObjectManager()->IsPasting()) __builtin_trap();
  if (!ok) {
    if (map.Store() != before || map.undo.GetUndoCount() != steps) __builtin_trap();
    return 0;
  }
  map.Store();
  if (map.undo.GetUndoCount() > steps) {
    map.undo.Undo();
    if (map.Store() != before) __builtin_trap();
  }
  return 0;
}
