#pragma once
// A page of a map document whose draw manager is bound to a fake window, driven by the mouse
// notifications a window sends, with fakes for the dialogs and menus that sit above
// the controller.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/views/CSXView.h"

namespace ideora::test {

class FakeCanvasWindow : public CSXView {
 public:
  FakeCanvasWindow() { SetPlatformController(this); }
  SXPointD scroll;
  SXRectD client{0, 0, 1000, 800};
  SXRectD extent;
  int32_t cursor = 0;
  SXPointD GetScrollPos() override { return scroll; }
  SXRectD GetClientRect() override { return client; }
  void SetExtent(const SXRectD& r) override { extent = r; }
  void ScrollTo(double x, double y) override { scroll = {x, y}; }
  void SetCursor(int32_t type) override { cursor = type; }
  void InvalidateViewRect(const SXRectD&) override {}
  void RedrawViewRect(const SXRectD&) override {}
  bool IsRectInUpdateRegion(const SXRectD&) override { return true; }
  bool IsPointInUpdateRegion(double, double) override { return true; }
};

// Records what each floating dialog was handed, in order.
class FakeSelectionDialog : public ILMTaskInfoDialogController {
 public:
  FakeSelectionDialog(int32_t key, std::vector<int32_t>* calls) : key_(key), calls_(calls) {}
  void SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                       CLMIdeoraViewController*, CLMDocument*) override {
    last = selection;
    if (calls_) calls_->push_back(key_);
  }
  SXString GetResourceText(ILPTask*) override { return resources; }
  CLMIdeoraViewController::SelectionSplit last;
  SXString resources;

 private:
  int32_t key_;
  std::vector<int32_t>* calls_;
};

class FakeMenus : public ILMPopupMenus {
 public:
  void ShowContextMenu(int32_t kind, CLMIdeoraDrawManager*, const SXPointD& point) override {
    kinds.push_back(kind);
    points.push_back(point);
    if (choose) choose();
  }
  std::vector<int32_t> kinds;
  std::vector<SXPointD> points;
  // What the user picks while the menu is open.
  std::function<void()> choose;
};

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    ASSERT_NE(c, nullptr);
    dm = c->GetDrawManager();
    ASSERT_NE(dm, nullptr);
    dm->SetPlatformController(&window);
    central = m.Central(page);
    ASSERT_NE(central, nullptr);
    previousMenus = LMSetPopupMenus(&menus);
    ShowAll();
    m.Undo().ClearHistory();
  }
  void TearDown() override {
    LMSetPopupMenus(previousMenus);
    dm->SetPlatformController(nullptr);
  }
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  // Page coordinates, sent as the window sends them (at the window's scale and scroll).
  void Mouse(int32_t kind, double x, double y, int32_t flags = 0) {
    const SXZoomRecord* zoom = dm->GetZoomRecord();
    CSXNotificationMouse n(kind, x * zoom->scaleX - window.scroll.x,
                           y * zoom->scaleY - window.scroll.y, flags);
    static_cast<CSXView*>(dm)->HandleNotification(nullptr, &n);
  }
  // Scrolls the page's topics into the middle of the window.
  void ShowAll() {
    const SXRectD content = dm->GetContentBounds(false);
    window.scroll = {content.left - 300, content.top - 300};
  }
  // The pointer arrives at a point (the first move finds the drawing, the next one its zone).
  void Hover(double x, double y) {
    Mouse(CSXNotificationMouse::kMove, x - 1, y);
    Mouse(CSXNotificationMouse::kMove, x, y);
  }
  // A double click as the window system delivers it: press, release, double press, release.
  void DoubleClick(double x, double y, int32_t flags = 0) {
    Mouse(CSXNotificationMouse::kMove, x, y, flags);
    Mouse(CSXNotificationMouse::kLButtonDown, x, y, flags);
    Mouse(CSXNotificationMouse::kLButtonUp, x, y, flags);
    Mouse(CSXNotificationMouse::kLButtonDblClk, x, y, flags);
    Mouse(CSXNotificationMouse::kLButtonUp, x, y, flags);
  }
  // A point of the page well away from every topic.
  SXPointD FreePoint() {
    const SXRectD all = dm->GetContentBounds(false);
    return {all.right + 120, all.bottom + 90};
  }
  // The task information a topic shows, and its callout mark, as the topic commands keep them.
  void SetTaskInfo(ILMBranchPos* p, int32_t mask) {
    m.Command([&] {
      p->GetBranch()->SetFlags(0, false);
      if (mask != 0) p->GetBranch()->SetFlags(mask, true);
    });
  }
  void MakeCallout(ILMBranchPos* p) {
    m.Command([&] { p->GetBranch()->SetFlagged(CLMIdeoraViewController::kCalloutFlagId, true); });
  }
  int32_t UndoSteps() { return m.Undo().GetUndoCount(); }
  std::vector<ILMBranchPos*> Children(ILMBranchPos* p) {
    std::vector<ILMBranchPos*> out;
    for (int32_t i = 0; p && i < p->GetChildCount(); ++i) out.push_back(p->GetChildBranchPos(i));
    return out;
  }

  MapEditDoc m;
  FakeCanvasWindow window;
  FakeMenus menus;
  ILMPopupMenus* previousMenus = nullptr;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  CLMIdeoraDrawManager* dm = nullptr;
  ILMBranchPos* central = nullptr;
};

}  // namespace ideora::test
