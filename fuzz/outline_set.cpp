// The object set of a page's outline (the grid kernel with its tree of nodes): any bytes must
// either load or fail, never crash or hang; a failed load leaves the outline storing the same
// bytes as before; a set that loaded lays out, numbers its rows, stores, and loads again as an
// open loads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QGuiApplication>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "outline/page/CLMGridControl.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<uint8_t> Store(CSXGridKernel& kernel) {
  CSXMemoryFile file(1024, 4096);
  int64_t length = 0;
  {
    CSXArch ar(file, false);
    kernel.Serialize(ar);
    length = ar.GetPosition();
  }
  auto* p = static_cast<const uint8_t*>(file.GetBuffer());
  return std::vector<uint8_t>(p, p + length);
}

bool Load(CSXGridKernel& kernel, std::vector<uint8_t> bytes) {
  uint8_t none = 0;
  CSXArch ar(bytes.empty() ? &none : bytes.data(), bytes.size(), true);
  return kernel.Serialize(ar) && !ar.HasError();
}

std::unique_ptr<CLMGridKernel> MakeOutline() {
  auto kernel = std::make_unique<CLMGridKernel>();
  kernel->InitializeKernel();
  CLMGridControl* grid = kernel->GetGridControl();
  SXGridUpdateScope scope(*grid);
  grid->InsertColumn(0, 200.0, u"Topics");
  grid->InsertColumn(1, 60.0, u"Symbols");
  CSXGridControlNode* central = grid->InsertChild(grid->GetRoot(), -1);
  CSXGridControlNode* a = grid->InsertChild(central, -1);
  grid->InsertChild(a, -1);
  grid->InsertChild(central, -1);
  return kernel;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto kernel = MakeOutline();
  const std::vector<uint8_t> before = Store(*kernel);
  if (!Load(*kernel, std::vector<uint8_t>(data, data + size))) {
    Check(Store(*kernel) == before);
    return 0;
  }
  CLMGridControl* grid = kernel->GetGridControl();
  grid->SetNumbering(true);
  grid->RecalcLayout(true);
  for (int32_t i = 0; i < grid->GetVisibleRowCount(); ++i) {
    SXString label;
    grid->BuildRowNumber(grid->GetNodeAtVisibleRow(i), label);
  }
  const std::vector<uint8_t> stored = Store(*kernel);
  // Read again as an open reads it, keeping cells at rest.
  auto again = MakeOutline();
  again->SetLoadStartsHistory(true);
  Check(Load(*again, stored));
  return 0;
}
