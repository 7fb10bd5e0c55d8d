// The grid kernel's object set: any bytes must either load or fail, never crash; a failed load
// must leave the kernel storing the same bytes as before, and a set that loaded must store and
// load again.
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
  if (!LoadKernel(*kernel, input)) {
    if (StoreKernel(*kernel) != before) __builtin_trap();
    return 0;
  }
  const std::vector<uint8_t> stored = StoreKernel(*kernel);
  auto again = MakeKernel();
  if (!LoadKernel(*again, stored)) __builtin_trap();
  if (StoreKernel(*again) != stored) __builtin_trap();
  return 0;
}
