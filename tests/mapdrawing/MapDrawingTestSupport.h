#pragma once
// Shared pieces of the map-drawing tests: a map drawing kernel on a fake window that also offers
// the view services (frames are written down), a stand-in topic drawing for the pieces that
// only need a box with a few topic answers, and a recorder of draw-kernel events.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/states/CSXDDrawKernelEvents.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"
#include "view/graphics/TKGraphicsStartup.h"
#include "view/views/ISXViewService.h"

namespace ideora::test {

// A recording graphics that also writes down pictures drawn with a size.
class PictureRecordingGraphics : public RecordingGraphics {
 public:
  using RecordingGraphics::DrawImage;
  void DrawImage(double x, double y, double w, double h, const TKBMContext* image,
                 const SXRectD*) override {
    calls.push_back({"DrawImage", {x, y, w, h}});
    // The pointer is borrowed and kept apart from the call, so entry n here belongs to the nth
    // sized draw, not to the nth entry of calls.
    images.push_back(image);
  }
  bool IsPrinting() override { return printing; }
  std::vector<const TKBMContext*> images;
  bool printing = false;
};

// Holds copies, so a frame can be checked after the caller's pen and brush are gone.
struct DrawnFrame {
  SXRectD rect;
  TK_PEN pen;
  CTKBrush brush;
};

class ServiceHost : public FakeHost, public ISXViewService {
 public:
  ISXViewService* GetService() override { return this; }
  uint32_t GetSystemColor(int32_t role) override { return role == 0 ? 0x00FFFFFFu : 0u; }
  void DrawFrame(ITKGraphics*, const SXRectD& rect, const TK_PEN* pen,
                 const CTKBrush* brush) override {
    // A null pen or brush is stored as a default-constructed one; the record cannot tell the two
    // apart.
    frames.push_back({rect, pen ? *pen : TK_PEN(), brush ? *brush : CTKBrush()});
  }
  void DrawGreyFrame(ITKGraphics*, const SXRectD&) override {}
  void DrawCheckBox(ITKGraphics*, const SXRectD&, bool) override {}
  void DrawExpandButton(ITKGraphics*, const SXRectD&, bool) override {}
  void DrawRaisedFrame(ITKGraphics*, const SXRectD&, void*) override {}
  std::vector<DrawnFrame> frames;
};

// A box that answers what a topic's picture and relations ask of a topic.
class StandInTopic : public CSXDDrawing, public ILMTopicPictureOwner, public ILMRelationEnd {
  SX_DECLARE_RTTI(StandInTopic)

 public:
  using CSXDDrawing::CSXDDrawing;
  void DrawContent(ITKGraphics& g) override {
    if (paint) paint(g);
  }
  bool IsPictureSelected() const override { return pictureSelected; }
  void SetPictureSelected(bool selected) override { pictureSelected = selected; }
  void SetPictureAreaSize(const SXPointD& size) override { pictureArea = size; }
  // Counts each call, even one that changes nothing. Losing the topic's selection also drops the
  // picture's, but gaining it does not select the picture.
  void UpdatePictureSelection() override {
    ++selectionUpdates;
    if (!IsSelected()) pictureSelected = false;
  }
  // Relations are borrowed and duplicates are kept: one added twice is listed twice, and a single
  // RemoveRelation takes out both entries.
  void AddRelation(CLMRelationDrawing* relation) override { relations.push_back(relation); }
  void RemoveRelation(CLMRelationDrawing* relation) override { std::erase(relations, relation); }
  CLMRelationDrawing* GetLastRelation() const override {
    return relations.empty() ? nullptr : relations.back();
  }
  void SetHighlighted(bool on) override { highlighted = on; }

  bool pictureSelected = false;
  SXPointD pictureArea;
  int selectionUpdates = 0;
  std::vector<CLMRelationDrawing*> relations;
  bool highlighted = false;
  std::function<void(ITKGraphics&)> paint;
};

// Brings the stand-in's creator into a kernel.
class StandInManager : public CSXDManager {
  SX_DECLARE_RTTI(StandInManager)

 public:
  using CSXDManager::CSXDManager;
  void RegisterCreators(SXCreatorMapT<SXDClassID>& creators) override {
    creators[&StandInTopic::classID] = &SXDCreate<StandInTopic>;
  }
};

// Keeps its own clone of each event, in order of arrival, so events can be examined after the
// dispatch that lent them has ended.
struct EventRecorder : CSXDDrawKernelEventListener {
  std::vector<std::unique_ptr<CSXDDrawKernelEvent>> events;
  int OnEvent(Event& e) override {
    events.emplace_back(e.Clone());
    return 0;
  }
  // Matches by dynamic_cast, so asking for a base type also returns events of derived types. The
  // pointers belong to events and dangle once that list is cleared.
  template <class T>
  std::vector<T*> Of() const {
    std::vector<T*> out;
    for (const auto& e : events) {
      if (auto* t = dynamic_cast<T*>(e.get())) out.push_back(t);
    }
    return out;
  }
};

struct MapKernelFixture {
  MapKernelFixture() {
    GraphicsStartup();
    kernel = std::make_unique<CLMIdeoraDrawKernel>();
    kernel->InitializeKernel();
    kernel->GetObjectManager()->RegisterManager(&StandInManager::classID,
                                                &SXDCreate<StandInManager>);
    dm = kernel->GetMapDrawManager();
    dm->SetPlatformController(&host);
    dm->GetEventManager().AttachListener(&recorder);
    // Comes last, so a test's first undo cannot reach back into the setup.
    undo().ClearHistory();
  }
  // Runs while all members still exist. Afterwards they go in reverse order of declaration, the
  // kernel before recorder and host, so its teardown is neither recorded nor served by the host.
  ~MapKernelFixture() {
    if (dm) {
      dm->GetEventManager().DetachListener(&recorder);
      dm->SetPlatformController(nullptr);
    }
  }
  CSXStateUndoManager& undo() { return *kernel->GetUndoManager(); }
  CSXObjectManager_RTTIObject& objects() { return *kernel->GetObjectManager(); }
  CSXDContext& context() { return *kernel->GetContext(); }
  template <class F>
  void Step(F f) {
    context().BeginChange();
    f();
    context().EndChange();
  }
  // Creation is a step of its own, separate from whatever the test changes next.
  template <class T>
  T* Create() {
    T* d = nullptr;
    Step([&] { d = SXDCast<T>(dm->CreateDrawing(&T::classID)); });
    return d;
  }
  // Creates, places and sizes within one step: Topic(10, 20, 30, 40) gives origin {10, 20} and
  // size {30, 40} without a separate change for each.
  StandInTopic* Topic(double x, double y, double w, double h) {
    StandInTopic* t = nullptr;
    Step([&] {
      t = SXDCast<StandInTopic>(dm->CreateDrawing(&StandInTopic::classID));
      t->SetOrigin({x, y});
      t->SetSize({w, h});
    });
    return t;
  }

  ServiceHost host;
  EventRecorder recorder;
  std::unique_ptr<CLMIdeoraDrawKernel> kernel;
  CLMIdeoraDrawManager* dm = nullptr;
};

}  // namespace ideora::test
