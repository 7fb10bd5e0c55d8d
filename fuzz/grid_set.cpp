// The grid kernel's object set: any bytes must either load or fail, never crash; a failed load
// must leave the kernel storing the same bytes as before, and a set that loaded must store and
// load again. A load that starts the history (which keeps cells at rest) must answer and store
// as a load that is a step, before and after its cells are made.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/outline/grid/GridTestSupportImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ideora::test;
  auto kernel = MakeKernel();
  kernel->Grid()->AddColumn(40, u"kept");
  const std::vector<uint8_t> before = StoreKernel(*kernel);
  const std::vector<uint8_t> input(data, data + size);
  const bool loaded = LoadKernel(*kernel, input);
  auto resting = MakeKernel();
  resting->Grid()->AddColumn(40, u"kept");
  resting->SetLoadStartsHistory(true);
  if (LoadKernel(*resting, input) != loaded) __builtin_trap();
  if (StoreKernel(*resting) != StoreKernel(*kernel)) __builtin_trap();
  if (!loaded) {
    if (StoreKernel(*kernel) != before) __builtin_trap();
    return 0;
  }
  const std::vector<uint8_t> stored = StoreKernel(*kernel);
  for (CSXGridControlRow* row : resting->Grid()->rows) row->MakeRestingCells();
  if (StoreKernel(*resting) != stored) __builtin_trap();
  auto again = MakeKernel();
  if (!LoadKernel(*again, stored)) __builtin_trap();
  if (StoreKernel(*again) != stored) __builtin_trap();
  return 0;
}
