// The display-list reader over hostile bytes: a refused list stays as it was and says why; an
// accepted one stores to bytes that load again to the same bytes, and plays, measures, scales
// and copies without fault.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drawing/vector/CSXDVectorFormat.h"
#include "drawing/vector/CSXDVectorOutlines.h"
#include "drawing/vector/CSXDVectorPlayer.h"
#include "view/graphics/CTKNullGraphics.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A path that is always open, so that playing reaches every path operation.
class NullGraphics : public CTKNullGraphics {
 public:
  bool IsPathStarted() override { return true; }
  bool GetPathBounds(SXRectD& out) override {
    out = {0, 0, 1, 1};
    return true;
  }
  void GetLastPoint(SXPointD& out) override { out = {}; }
};

}  // namespace

// Fontconfig keeps its caches to the end of the process; they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz_vector_format";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    GraphicsStartup();
    return true;
  }();
  (void)started;
  // The bytes in a buffer of exactly their size, so that any over-read is caught.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);

  CSXDVectorFormat list(1.0, false);
  std::string why;
  if (!list.LoadFromBytes({bytes.get(), size}, &why)) {
    Check(!why.empty());
    Check(list.GetRecordCount() == 0);
    return 0;
  }
  const std::vector<uint8_t> stored = list.SaveToBytes();
  CSXDVectorFormat again(1.0, false);
  Check(again.LoadFromBytes(stored, &why));
  Check(again.SaveToBytes() == stored);

  CSXDPlainVectorDefaults defaults;
  NullGraphics g;
  CSXDVectorPlayer(list, defaults).PlayAll(g);
  SXDPlayVectorInto(g, list, {0, 0, 100, 100}, &defaults);
  CSXDVectorOutlines outlines;
  outlines.Rebuild(list, defaults);
  outlines.ComputeBounds();
  CSXDVectorFormat copy(1.0, false);
  copy.CopyFrom(list);
  copy.ScaleRecords(2.0, 0.5);
  Check(copy.GetRecordCount() == list.GetRecordCount());
  return 0;
}
