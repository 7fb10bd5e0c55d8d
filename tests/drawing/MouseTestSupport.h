#pragma once
// A drawing page driven by mouse notifications through its view, with a fake controller that
// answers the kernel's questions and records the kernel's events, and a strategy factory that
// records what it was asked for.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/states/CSXDState.h"
#include "drawing/states/CSXDStateManager.h"
#include "drawing/states/CSXDStateStrategies.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "view/views/SXViewNotifications.h"

namespace ideora::test {

class CursorHost : public FakeHost {
 public:
  int32_t cursor = 0;
  void SetCursor(int32_t type) override { cursor = type; }
};

// The draw manager with the user-drag hooks counted.
class CountingDrawManager : public CSXDDrawManager {
 public:
  using CSXDDrawManager::CSXDDrawManager;
  int begins = 0;
  int ends = 0;
  int userMoves = 0;
  int drops = 0;
  std::function<void()> onDrop;
  void OnUserDragBegin() override { ++begins; }
  void OnUserDragEnd() override { ++ends; }
  void OnUserDragMove(int32_t, const SXPointD&) override { ++userMoves; }
  void OnUserDragDrop(int32_t, const SXPointD&) override {
    ++drops;
    if (onDrop) onDrop();
  }
};

class CountingKernel : public CSXDrawKernel {
 public:
  bool RegisterDrawManagerFactory() override {
    return GetObjectManager()->RegisterManager(&CSXDDrawManager::classID,
                                               &SXDCreate<CountingDrawManager>);
  }
};

// Answers the kernel's questions and keeps a copy of every delivered event.
class FakeController : public CSXListener, public CSXDDrawKernelEventListener {
 public:
  using Msg = CSXDrawKernelNotificationMessage;
  std::map<int32_t, intptr_t> answers;
  std::function<void(Msg&)> onAsk;
  std::function<void(CSXDDrawKernelEvent&)> onEvent;
  std::vector<int32_t> asked;
  std::vector<std::unique_ptr<CSXDDrawKernelEvent>> events;

  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    auto* m = SXCastTo<Msg>(n);
    if (!m) return false;
    asked.push_back(m->GetCode());
    if (onAsk) onAsk(*m);
    const auto it = answers.find(m->GetCode());
    if (it != answers.end() && m->GetAnswer() == 0) m->SetAnswer(it->second);
    return m->GetAnswer() != 0;
  }
  int OnEvent(Event& e) override {
    // Kept first: the handler may close the page whose manager owns the event.
    events.emplace_back(e.Clone());
    if (onEvent) onEvent(e);
    return 0;
  }
  int Count(int32_t code) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [&](const auto& e) { return e->GetID() == code; }));
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> out;
    for (const auto& e : events) out.push_back(e->GetID());
    return out;
  }
  template <class T>
  T* Last() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (auto* t = dynamic_cast<T*>(it->get())) return t;
    }
    return nullptr;
  }
  void Clear() {
    events.clear();
    asked.clear();
  }
};

class RecordingFactory : public ISXDStateStrategyFactory {
 public:
  std::vector<int32_t> ids;
  ISXDStateStrategy* Create(int32_t id, CSXDState* state) override {
    ids.push_back(id);
    return CSXDDefaultStateStrategyFactory().Create(id, state);
  }
};

struct GestureFixture : KernelSteps<GestureFixture> {
  GestureFixture() {
    ISXDStateStrategyFactory::SetInstance(&factory);
    SXDGestureRecord::Get().Reset();
    kernel = std::make_unique<CountingKernel>();
    kernel->InitializeKernel();
    dm = kernel->GetDrawManager();
    tdm = dynamic_cast<CountingDrawManager*>(dm);
    dm->SetPlatformController(&host);
    dm->AddListener(&controller);
    dm->GetEventManager().AttachListener(&controller);
    a = NewDrawing(10, 10, 40, 30);
    b = NewDrawing(100, 10, 40, 30);
    c = NewDrawing(10, 100, 40, 30);
    undo().ClearHistory();
  }
  ~GestureFixture() {
    if (dm) dm->SetPlatformController(nullptr);
    kernel.reset();
    ISXDStateStrategyFactory::SetInstance(nullptr);
    SXDGestureRecord::Get().Reset();
  }
  // What closing the page's window does to the page: its kernel and views go at once.
  void ClosePage() {
    kernel.reset();
    dm = nullptr;
    tdm = nullptr;
    a = b = c = nullptr;
  }
  // Window coordinates, as the host sends them; nothing once the page is closed.
  void Mouse(int32_t kind, double x, double y, int32_t flags) {
    if (!dm) return;
    CSXNotificationMouse n(kind, x, y, flags);
    static_cast<CSXView*>(dm)->HandleNotification(nullptr, &n);
  }
  void Move(double x, double y, int32_t flags = 0) {
    Mouse(CSXNotificationMouse::kMove, x, y, flags);
  }
  void Down(double x, double y, int32_t flags = 0) {
    Mouse(CSXNotificationMouse::kLButtonDown, x, y, flags);
  }
  void Up(double x, double y, int32_t flags = 0) {
    Mouse(CSXNotificationMouse::kLButtonUp, x, y, flags);
  }
  // Entering the mouse-over state forgets the zone, so the pointer arrives with two moves.
  void Hover(double x, double y, int32_t flags = 0) {
    Move(x, y, flags);
    Move(x, y, flags);
  }
  void Click(double x, double y, int32_t flags = 0) {
    Hover(x, y, flags);
    Down(x, y, flags);
    Up(x, y, flags);
  }
  std::vector<CSXDDrawing*> Selected() const { return dm->GetSelection()->GetSelected(); }
  std::set<char> Names(const std::vector<CSXDDrawing*>& drawings) const {
    std::set<char> out;
    for (CSXDDrawing* d : drawings) out.insert(d == a ? 'a' : d == b ? 'b' : d == c ? 'c' : '?');
    return out;
  }

  RecordingFactory factory;
  CursorHost host;
  FakeController controller;
  std::unique_ptr<CSXDrawKernel> kernel;
  CSXDDrawManager* dm = nullptr;
  CountingDrawManager* tdm = nullptr;
  CSXDDrawing* a = nullptr;
  CSXDDrawing* b = nullptr;
  CSXDDrawing* c = nullptr;
};

}  // namespace ideora::test
