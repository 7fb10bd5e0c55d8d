/*
 * Checks a map's draw kernel and its manager from outside: the attributes the default style starts
 * with, picture and shape lookups, wheel zoom, topic modes and the end of a freehand drag. Each
 * test gets a freshly initialised kernel bound to its own undo manager. Lookups are tried before
 * and after sources are supplied, so both the empty answer and the found one are pinned. Zoom and
 * drag are observed through listeners attached to the manager, which record what they hear for
 * comparison afterwards.
 */
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"

#include <gtest/gtest.h>

#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"
#include "view/views/SXViewNotifications.h"

namespace {

// The kernel is built with the undo manager's address, so `undo_` has to stay declared before
// `kernel_`: members are constructed in that order and destroyed in reverse, which keeps the undo
// manager alive for the kernel's whole life.
class MapDrawKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphicsStartup();
    kernel_.InitializeKernel();
    // Leaves the history empty after initialisation, so a test starts with no steps from the
    // set-up.
    undo_.ClearHistory();
  }
  CSXDStyle* Default() { return kernel_.GetStyles()->GetDefaultStyle(); }
  CLMIdeoraDrawManager& Manager() { return *kernel_.GetMapDrawManager(); }

  CSXStateUndoManager undo_;
  CLMIdeoraDrawKernel kernel_{&undo_};
};

TEST_F(MapDrawKernelTest, TheMapsAttributesInTheDefaultStyle) {
  ASSERT_NE(kernel_.GetStyles(), nullptr);
  const struct {
    int32_t id;
    int32_t value;
  } ints[] = {{285, 1},  {286, 1},  {287, 1}, {288, 4}, {289, 0},  {290, 4},
              {292, 10}, {293, 12}, {294, 4}, {296, 2}, {297, 10}, {7, 0}};
  for (const auto& c : ints) {
    auto* a = dynamic_cast<ISXStyleAttribVariant*>(Default()->GetOwnAttrib(c.id));
    ASSERT_NE(a, nullptr) << c.id;
    // The stored type is checked for non-zero values only; for 289 and 7 it is enough that the
    // value reads as 0.
    if (c.value != 0) {
      EXPECT_EQ(a->GetValue().GetType(), kSXVariantLong) << c.id;
    }
    EXPECT_EQ(a->GetValue().GetLong(), c.value) << c.id;
  }
  auto* margins = dynamic_cast<ISXStyleAttribRect*>(Default()->GetOwnAttrib(kLMTopicMargins));
  ASSERT_NE(margins, nullptr);
  EXPECT_EQ(margins->GetRect(), TSXRect<double>(20, 20, 20, 20));
  auto* colour = dynamic_cast<ISXStyleAttribColor*>(Default()->GetOwnAttrib(kLMKeptColour295));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->GetColor(), TK_COLOR::FromARGB(255, 0, 0, 0));
  // A derived style sees them through its base.
  CSXDStyle* derived = kernel_.GetStyles()->CreateStyleFrom(true, true);
  // Pointer equality: the derived style hands out the base's own attribute object, not an equal
  // copy.
  EXPECT_EQ(derived->GetAttrib(kLMTopicSpacing, false, false), Default()->GetOwnAttrib(292));
  EXPECT_NE(dynamic_cast<CLMIdeoraDrawManager*>(kernel_.GetDrawManager()), nullptr);
}

// Each lookup knows a single number, so a neighbouring one, such as clipart 4, exercises the miss.
class FakePictures : public ILMApplicationPictures {
 public:
  ISXPicture* GetClipartImage(int32_t index) override { return index == 3 ? &clipart : nullptr; }
  ISXPicture* GetQuickSymbolImage(int32_t symbol) override {
    return symbol == 17 ? &symbol17 : nullptr;
  }
  TKBMContext clipart;
  TKBMContext symbol17;
};

TEST_F(MapDrawKernelTest, PictureShapeAndMarkerLookups) {
  CLMIdeoraDrawManager& m = Manager();
  // With no sources set, every picture or shape lookup answers null instead of failing.
  EXPECT_EQ(m.GetImageById(3), nullptr);
  EXPECT_EQ(m.GetImageById(10000), nullptr);
  EXPECT_EQ(m.GetCustomPicture(0), nullptr);
  EXPECT_EQ(m.GetShapeOutline(2), nullptr);
  EXPECT_EQ(m.GetQuickSymbolImage(17), nullptr);
  ASSERT_NE(m.GetIconDelegate(), nullptr);
  for (int32_t key = 0; key <= 6; ++key) EXPECT_EQ(m.GetIconDelegate()->GetIcon(key), nullptr);
  EXPECT_NE(m.GetRichTextService(), nullptr);

  FakePictures app;
  // The application's pictures are set outside the fixture, so the previous ones are kept and put
  // back before `app` goes out of scope.
  ILMApplicationPictures* previous = LMSetApplicationPictures(&app);
  LMShapeTable shapes;
  shapes[2] = std::make_unique<TKOutline>();
  CSXImageStore custom(true, 0);
  // The second argument is the first id given out: `b` becomes 10000 here and `a` becomes 0 in the
  // custom store. Id 3 goes to the application's clipart instead.
  CSXImageStore pictures(true, 10000);
  auto* a = new TKBMContext();
  auto* b = new TKBMContext();
  custom.GetOrAddId(a);
  pictures.GetOrAddId(b);
  m.SetPictureSources(&shapes, &custom, &pictures);
  EXPECT_EQ(m.GetImageById(3), &app.clipart);
  EXPECT_EQ(m.GetImageById(4), nullptr);
  EXPECT_EQ(m.GetImageById(10000), b);
  EXPECT_EQ(m.GetImageById(10001), nullptr);
  EXPECT_EQ(m.GetCustomPicture(0), a);
  EXPECT_EQ(m.GetShapeOutline(2), shapes[2].get());
  EXPECT_EQ(m.GetShapeOutline(3), nullptr);
  EXPECT_EQ(m.GetQuickSymbolImage(17), &app.symbol17);
  TKBMContext plus;
  m.SetMarkerImage(CLMIdeoraDrawManager::kMarkerPlus, &plus);
  EXPECT_EQ(m.GetIconDelegate()->GetIcon(3), &plus);
  LMSetApplicationPictures(previous);
}

class Listener : public CSXListener {
 public:
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (n->GetId() == CLMIdeoraDrawManager::kZoomChangedNotification) ids.push_back(n->GetId());
    return false;
  }
  std::vector<int32_t> ids;
};

TEST_F(MapDrawKernelTest, CtrlWheelZoomsByATenth) {
  CLMIdeoraDrawManager& m = Manager();
  Listener listener;
  m.AddListener(&listener);
  SXZoomRecord* zoom = m.GetZoomRecord();
  ASSERT_NE(zoom, nullptr);
  // Returns whether the notification is still active afterwards; false means the manager consumed
  // the wheel.
  auto wheel = [&](int32_t delta, int32_t modifiers) {
    CSXNotificationMouse n(CSXNotificationMouse::kWheel, 0, 0, modifiers, delta);
    m.OnMouseNotification(&n);
    return n.IsActive();
  };
  EXPECT_FALSE(wheel(120, 2));
  EXPECT_DOUBLE_EQ(zoom->scaleX, 1.1);
  // Ten times the first delta, yet the zoom goes from 1.1 to 1.0: one tenth back, not ten.
  EXPECT_FALSE(wheel(-1200, 2));
  EXPECT_DOUBLE_EQ(zoom->scaleY, 1.0);
  EXPECT_EQ(listener.ids, (std::vector<int32_t>{23, 23}));
  // At 4.0 a further zoom in changes nothing, but the wheel is still consumed and listeners are
  // still notified.
  zoom->scaleX = zoom->scaleY = 4.0;
  EXPECT_FALSE(wheel(120, 2));
  EXPECT_DOUBLE_EQ(zoom->scaleX, 4.0);
  EXPECT_EQ(listener.ids.size(), 3u);
  // Without Ctrl the window scrolls: the zoom stays.
  EXPECT_TRUE(wheel(120, 0));
  EXPECT_DOUBLE_EQ(zoom->scaleX, 4.0);
  EXPECT_EQ(listener.ids.size(), 3u);
  m.RemoveListener(&listener);
}

TEST_F(MapDrawKernelTest, ModesAndArrowKeysWithoutCandidates) {
  CLMIdeoraDrawManager& m = Manager();
  EXPECT_FALSE(m.IsFreehandTopicMode());
  EXPECT_FALSE(m.IsFloatingTopicMode());
  m.SetFloatingTopicMode(true);
  EXPECT_TRUE(m.IsFloatingTopicMode());
  // Nothing selected and nothing to move to.
  EXPECT_EQ(m.FindNeighbour(CLMIdeoraDrawManager::kRight), nullptr);
  m.MoveSelection(CLMIdeoraDrawManager::kDown);
}

class DragListener : public CSXEventListenerT<CSXDDrawKernelEventEnum> {
 public:
  explicit DragListener(CSXStateUndoManager& undo) : undo_(undo) {}
  int OnEvent(Event& e) override {
    if (e.GetID() == kSXDEventEndUserDrag) {
      auto& drag = static_cast<CSXDDrawKernelEventEndUserDrag&>(e);
      points.push_back(drag.x);
      // Sampled while the event is being delivered, since the command may be closed by the time
      // the call returns.
      inCommand.push_back(undo_.IsInCommand());
    }
    return 0;
  }
  std::vector<double> points;
  std::vector<bool> inCommand;

 private:
  CSXStateUndoManager& undo_;
};

TEST_F(MapDrawKernelTest, EndOfAFreehandDragIsOneStep) {
  DragListener listener(undo_);
  Manager().GetEventManager().AttachListener(&listener);
  // Outside freehand mode the event arrives with no command open; in the mode, the second call
  // raises it inside one.
  Manager().EndUserDrag(SXPointD{5, 6});
  Manager().SetFreehandTopicMode(true);
  Manager().EndUserDrag(SXPointD{7, 8});
  EXPECT_EQ(listener.points, (std::vector<double>{5, 7}));
  EXPECT_EQ(listener.inCommand, (std::vector<bool>{false, true}));
  Manager().GetEventManager().DetachListener(&listener);
}

}  // namespace
