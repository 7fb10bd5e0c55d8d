// The native container over a kernel with test classes, the document information and the
// number formats: any bytes must either load or fail, never crash, and a failed load must leave
// the whole kernel as it was: objects, their states, the undo history and limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/format/CLLFormatManager.h"
#include "framework/serialize/CSXDocInfoSerializationItem.h"
#include "framework/serialize/CSXSerializationKernelItem.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "tests/framework/kernel/KernelTestObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ideora::test::TestKernel k;
  k.manager->AddItem(1);
  CSXSerializationManager manager;
  manager.SetFormatId(CSXSerializationManager::kMapFormatId);
  manager.SetVersion(CSXSerializationManager::kMapVersion);
  CSXDocInfoSerializationItem docInfo;
  CSXSerializationKernelItem kernelItem(k.kernel.get(), &k.undo);
  CLLFormatManager formats;
  manager.AddItem(&docInfo);
  manager.AddItem(&kernelItem);
  manager.AddItem(&formats);
  // A populated kernel with history on both sides, so that a refused load has something to keep.
  ideora::test::CTestItem* item = k.manager->AddItem(2);
  k.kernel->BeginChange();
  item->State()->link = item;
  k.kernel->EndChange();
  k.manager->AddItem(3);
  k.undo.Undo();
  k.undo.SetLimit(5);
  const std::string before = k.State();
  uint8_t none = 0;
  CSXArch ar(size ? const_cast<uint8_t*>(data) : &none, size, true);
  const bool ok = manager.Serialize(ar);
  if (k.kernel->GetChangeDepth() != 0 || k.Objects().IsLoading()) __builtin_trap();
  if (!ok && k.State() != before) __builtin_trap();
  if (ok) {
    // Whatever loaded must store again.
    ideora::test::Store([&](CSXArch& out) {
      if (!manager.Serialize(out)) __builtin_trap();
    });
  }
  k.undo.ClearHistory();
  return 0;
}
