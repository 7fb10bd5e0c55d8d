/*
 * Gives tests a window with a recording view, so that they can check which callbacks a host made,
 * in which order and with which numbers. The view's overrides append to one list, which a test
 * reads whole or filtered by name. The fixture shows the window, binds the view and empties the
 * list before the test body starts, and unbinds the view at the end.
 */
#pragma once
// A framework view that writes down what the host hands it, bound to a shown host window.

#include <QCoreApplication>
#include <string>
#include <vector>

#include "view/graphics/ITKGraphics.h"
#include "view/platform/CWSXViewWin.h"
#include "view/views/CSXView.h"

struct ProbeCall {
  std::string op;
  std::vector<double> args;
  // The numbers are compared exactly, without a tolerance, so expected values should be ones a
  // double holds exactly.
  bool operator==(const ProbeCall& o) const { return op == o.op && args == o.args; }
};

// Lets GoogleTest print a failed comparison readably, for example as DragEnter(1,30,40).
inline std::ostream& operator<<(std::ostream& os, const ProbeCall& c) {
  os << c.op << "(";
  for (size_t i = 0; i < c.args.size(); ++i) os << (i ? "," : "") << c.args[i];
  return os << ")";
}

class ProbeView : public CSXView {
 public:
  std::vector<ProbeCall> calls;
  ITKGraphics* graphicsInDraw = nullptr;
  bool consumeWheel = false;
  // Added to each requested vertical position: a request for 100 with 5 here answers 105.
  double adjustYBy = 0;
  int32_t pageCount = 1;
  std::vector<int32_t> printedPages;
  QColor fill = Qt::transparent;

  void Note(const std::string& op, std::vector<double> a = {}) { calls.push_back({op, a}); }
  // Returns copies in the order of the calls. The result is empty if nothing matches, so back() on
  // it needs at least one such call.
  std::vector<ProbeCall> Named(const std::string& op) const {
    std::vector<ProbeCall> out;
    for (const auto& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }

  void Draw(ITKGraphics* g, const SXRectD& r) override;
  bool OnMouseEnter(double x, double y, int32_t m, int32_t) override {
    Note("Enter", {x, y, double(m)});
    return false;
  }
  bool OnMouseLeave(double x, double y, int32_t, int32_t) override {
    Note("Leave", {x, y});
    return false;
  }
  bool OnMouseMove(double x, double y, int32_t m, int32_t) override {
    Note("Move", {x, y, double(m)});
    return false;
  }
  bool OnLButtonDown(double x, double y, int32_t m, int32_t) override {
    Note("LDown", {x, y, double(m)});
    return false;
  }
  bool OnLButtonUp(double x, double y, int32_t m, int32_t) override {
    Note("LUp", {x, y, double(m)});
    return false;
  }
  bool OnLButtonDblClk(double x, double y, int32_t m, int32_t) override {
    Note("LDbl", {x, y, double(m)});
    return false;
  }
  bool OnRButtonDown(double x, double y, int32_t m, int32_t) override {
    Note("RDown", {x, y, double(m)});
    return false;
  }
  bool OnMouseWheel(double x, double y, int32_t m, int32_t d) override {
    Note("Wheel", {x, y, double(m), double(d)});
    return false;
  }
  // The base class gets the notification first, while it is still active; only then is a wheel
  // marked as used up.
  void OnMouseNotification(CSXNotificationMouse* n) override {
    CSXView::OnMouseNotification(n);
    if (consumeWheel && n->m_nKind == CSXNotificationMouse::kWheel) n->SetActive(false);
  }
  bool OnKeyDown(int32_t k, int32_t m) override {
    Note("KeyDown", {double(k), double(m)});
    return false;
  }
  bool OnKeyUp(int32_t k, int32_t m) override {
    Note("KeyUp", {double(k), double(m)});
    return false;
  }
  bool OnChar(int32_t k, int32_t m) override {
    Note("Char", {double(k), double(m)});
    return false;
  }
  void OnMoveLeft(int32_t m) override { Note("MoveLeft", {double(m)}); }
  void OnMoveRight(int32_t m) override { Note("MoveRight", {double(m)}); }
  double AdjustScrollY(int32_t how, double requested) override {
    Note("AdjustY", {double(how), requested});
    return requested + adjustYBy;
  }
  void OnScrolledY(int32_t how, double p) override { Note("ScrolledY", {double(how), p}); }
  void OnViewSize(double w, double h) override { Note("Size", {w, h}); }
  void GetPageCount(int32_t* count) override { *count = pageCount; }
  void OnBeginPrinting() override { Note("BeginPrint"); }
  void OnEndPrinting() override { Note("EndPrint"); }
  void PrintPage(int32_t page, ITKGraphics* g) override;
};

// A shown host window of the given viewport size with a probe bound to it.
class HostFixture {
 public:
  explicit HostFixture(int width = 400, int height = 300) {
    win.resize(width, height);
    win.show();
    host()->AddListener(&probe);
    QCoreApplication::processEvents();
    // Must come last, because showing the window and processing its events can already have noted
    // calls such as Size.
    probe.calls.clear();
  }
  // The probe is destroyed before the window, so it is unbound here while both still exist.
  ~HostFixture() { host()->RemoveListener(&probe); }
  CWSXView* host() { return win.GetHostView(); }
  QWidget* viewport() { return win.viewport(); }

  CWSXViewWin win;
  ProbeView probe;
};
