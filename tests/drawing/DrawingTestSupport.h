#pragma once
// Shared pieces of the drawing-kernel tests: an initialised kernel bound to a fake window, a
// snapshot of every object for undo comparisons, and byte helpers for records.

#include <map>
#include <memory>
#include <vector>

#include "drawing/drawings/CSXDConnector.h"
#include "drawing/drawings/CSXDTextDrawing.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/layers/CSXDLayer.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/SXArchBytes.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "view/views/CSXView.h"
#include "view/views/ISXViewService.h"

namespace ideora::test {

// The window side of the draw manager: a fixed client area, a scroll position and the
// repaint requests it receives (in view units).
class FakeHost : public CSXView {
 public:
  FakeHost() { SetPlatformController(this); }
  SXPointD scroll;
  SXRectD client{0, 0, 400, 300};
  SXRectD extent;
  ITKGraphics* graphics = nullptr;
  std::vector<SXRectD> invalidated;
  std::vector<SXRectD> redrawn;
  std::vector<SXPointD> scrolledTo;

  SXPointD GetScrollPos() override { return scroll; }
  ITKGraphics* GetGraphics() override { return graphics; }
  SXRectD GetClientRect() override { return client; }
  void SetExtent(const SXRectD& r) override { extent = r; }
  void ScrollTo(double x, double y) override {
    scroll = {x, y};
    scrolledTo.push_back(scroll);
  }
  void InvalidateViewRect(const SXRectD& r) override { invalidated.push_back(r); }
  void RedrawViewRect(const SXRectD& r) override { redrawn.push_back(r); }
  bool IsRectInUpdateRegion(const SXRectD&) override { return true; }
  bool IsPointInUpdateRegion(double, double) override { return true; }
};

// What the kernel fixtures offer alike, over the fixture's own `kernel` and `dm`.
template <class Fixture>
struct KernelSteps {
  CSXStateUndoManager& undo() { return *Self().kernel->GetUndoManager(); }
  CSXObjectManager_RTTIObject& objects() { return *Self().kernel->GetObjectManager(); }
  CSXDContext& context() { return *Self().kernel->GetContext(); }
  // One undo step around f.
  template <class F>
  void Step(F f) {
    context().BeginChange();
    f();
    context().EndChange();
  }
  CSXDConnector* NewDrawing(double x, double y, double w, double h) {
    CSXDConnector* d = nullptr;
    Step([&] {
      d = SXDCast<CSXDConnector>(Self().dm->CreateDrawing(&CSXDConnector::classID));
      d->SetOrigin({x, y});
      d->SetSize({w, h});
    });
    return d;
  }

 private:
  Fixture& Self() { return static_cast<Fixture&>(*this); }
};

// A view service that draws nothing; a test overrides the calls it watches.
class QuietViewService : public ISXViewService {
 public:
  uint32_t GetSystemColor(int32_t) override { return 0; }
  void DrawFrame(ITKGraphics*, const SXRectD&, const TK_PEN*, const CTKBrush*) override {}
  void DrawGreyFrame(ITKGraphics*, const SXRectD&) override {}
  void DrawCheckBox(ITKGraphics*, const SXRectD&, bool) override {}
  void DrawExpandButton(ITKGraphics*, const SXRectD&, bool) override {}
  void DrawRaisedFrame(ITKGraphics*, const SXRectD&, void*) override {}
};

// A fake host that offers the view service the test sets.
template <class Host>
class ServiceHostOf : public Host {
 public:
  ISXViewService* service = nullptr;
  ISXViewService* GetService() override { return service; }
};

// An initialised kernel whose draw manager is bound to a fake host.
struct DrawKernelFixture : KernelSteps<DrawKernelFixture> {
  DrawKernelFixture() {
    kernel = std::make_unique<CSXDrawKernel>();
    kernel->InitializeKernel();
    dm = kernel->GetDrawManager();
    dm->SetPlatformController(&host);
    undo().ClearHistory();
  }
  ~DrawKernelFixture() {
    if (dm) dm->SetPlatformController(nullptr);
  }
  CSXDStyleManager& styles() { return *kernel->GetStyleManager(); }

  FakeHost host;
  std::unique_ptr<CSXDrawKernel> kernel;
  CSXDDrawManager* dm = nullptr;
};

// Every object of the store with a copy of its current snapshot (deleted ones have none).
struct ModelSnapshot {
  std::map<int32_t, std::unique_ptr<CSXStateUndoObjectData>> states;
  std::map<int32_t, bool> alive;

  static ModelSnapshot Take(CSXObjectManager_RTTIObject& om) {
    ModelSnapshot s;
    om.ForEachObject([&](CSXObjectT<SXDClassID>* o) {
      auto* d = dynamic_cast<CSXDObject*>(o);
      if (!d) return;
      s.alive[d->GetId()] = d->IsAlive();
      if (!d->IsAlive()) return;
      auto copy = d->CreateStateData();
      copy->CopyFrom(*d->GetCurrentState());
      s.states[d->GetId()] = std::move(copy);
    });
    return s;
  }
  // Objects that exist in only one of the two count when alive there.
  bool Equals(const ModelSnapshot& other) const {
    for (const auto& [id, isAlive] : alive) {
      auto it = other.alive.find(id);
      if ((it != other.alive.end() && it->second) != isAlive) return false;
    }
    for (const auto& [id, isAlive] : other.alive) {
      auto it = alive.find(id);
      if ((it != alive.end() && it->second) != isAlive) return false;
    }
    for (const auto& [id, state] : states) {
      if (!state->IsEqual(*other.states.at(id))) return false;
    }
    return true;
  }
};

template <class F>
std::vector<uint8_t> StoreBytes(F f) {
  return SXStoreToBytes(f);
}

template <class F>
bool LoadBytes(const std::vector<uint8_t>& bytes, F f) {
  return SXLoadFromBytes(bytes, f);
}

inline std::vector<uint8_t> StoreKernel(CSXDrawKernel& k) {
  return StoreBytes([&](CSXArch& ar) { k.GetObjectManager()->Serialize(ar); });
}

inline bool LoadKernel(CSXDrawKernel& k, const std::vector<uint8_t>& bytes) {
  return LoadBytes(bytes, [&](CSXArch& ar) { return k.GetObjectManager()->Serialize(ar); });
}

}  // namespace ideora::test
