/*
 * Checks how a CSXView host turns notifications into delegate calls on the views listening to it,
 * and how those views borrow the host's platform controller while bound. A test host supplies
 * scroll position, graphics and client rectangle; a recording view writes operation names and
 * numeric arguments into two lists. Tests deliver a notification through the host and compare the
 * lists, or read results the view wrote back into the notification. Further tests cover command
 * tables, binding and unbinding, coordinate conversion and class records.
 */
#include "view/views/CSXView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/view/graphics/RecordingGraphics.h"
#include "view/graphics/TKBMContext.h"

namespace {

// A platform view of its own: answers the controller slots the routing needs.
class TestHost : public CSXView {
 public:
  // The host is its own platform controller, so a view added as its listener gets its answers from
  // the overrides below.
  TestHost() { SetPlatformController(this); }

  SXPointD scroll;
  ITKGraphics* graphics = nullptr;
  std::vector<std::pair<bool, bool>> flagsReceived;
  std::vector<SXRectD> invalidated;
  std::vector<SXPointD> regionPoints;

  SXPointD GetScrollPos() override { return scroll; }
  ITKGraphics* GetGraphics() override { return graphics; }
  SXRectD GetClientRect() override { return SXRectD(0, 0, 640, 480); }
  void SetScrollFlags(bool v, bool h) override { flagsReceived.push_back({v, h}); }
  void InvalidateViewRect(const SXRectD& r) override { invalidated.push_back(r); }
  bool IsPointInUpdateRegion(double x, double y) override {
    regionPoints.push_back({x, y});
    // The opposite of what an unbound view answers, so a test can tell whether the host was really
    // asked.
    return false;
  }
};

// A document view that writes down the delegate operations it receives.
class RecordingView : public CSXView {
 public:
  std::vector<std::string> log;
  // Arguments of successive calls run on in one flat list; after a single mouse call, index 3 is
  // its extra value.
  std::vector<double> nums;
  int32_t pageCount = 0;
  TKBMContext* dragImage = nullptr;
  bool acceptDrops = false;

  void Note(const std::string& op, std::vector<double> v = {}) {
    log.push_back(op);
    nums.insert(nums.end(), v.begin(), v.end());
  }
  void Draw(ITKGraphics*, const SXRectD& r) override {
    Note("Draw", {r.left, r.top, r.right, r.bottom});
  }
  void GetPageCount(int32_t* count) override {
    // A pageCount of zero leaves the caller's number untouched, which models a view that does not
    // answer the question.
    if (pageCount) *count = pageCount;
    Note("GetPageCount");
  }
  void PrintPage(int32_t page, ITKGraphics*) override { Note("PrintPage", {double(page)}); }
  void OnBeginPrinting() override { Note("OnBeginPrinting"); }
  double AdjustScrollX(int32_t how, double requested) override {
    Note("AdjustScrollX", {double(how), requested});
    // Adding 1 makes the delegate's answer visible: a request of 42 must come back in the
    // notification as 43.
    return requested + 1;
  }
  void OnScrolledY(int32_t how, double pos) override { Note("OnScrolledY", {double(how), pos}); }
// Generates one recording override per mouse operation. The operation's own name is stringised
// into the log, so the name in the log cannot drift from the method that ran.
#define RECORD_MOUSE(Op)                                              \
  bool Op(double x, double y, int32_t mods, int32_t extra) override { \
    Note(#Op, {x, y, double(mods), double(extra)});                   \
    return true;                                                      \
  }
  RECORD_MOUSE(OnMouseEnter)
  RECORD_MOUSE(OnMouseLeave)
  RECORD_MOUSE(OnMouseMove)
  RECORD_MOUSE(OnLButtonDblClk)
  RECORD_MOUSE(OnLButtonDown)
  RECORD_MOUSE(OnMouseReserved5)
  RECORD_MOUSE(OnLButtonUp)
  RECORD_MOUSE(OnRButtonDown)
  RECORD_MOUSE(OnMouseReserved8)
  RECORD_MOUSE(OnRButtonUp)
  RECORD_MOUSE(OnMButtonDown)
  RECORD_MOUSE(OnMouseReserved11)
  RECORD_MOUSE(OnMButtonUp)
  RECORD_MOUSE(OnMouseWheel)
#undef RECORD_MOUSE
  bool OnKeyDown(int32_t code, int32_t mods) override {
    Note("OnKeyDown", {double(code), double(mods)});
    return true;
  }
  bool OnChar(int32_t code, int32_t) override {
    // The modifiers are left out, so a character adds just one number to nums.
    Note("OnChar", {double(code)});
    return true;
  }
  void OnMoveUp(int32_t mods) override {
    Note("OnMoveUp", {double(mods)});
  }
  void OnViewSize(double w, double h) override {
    Note("OnViewSize", {w, h});
  }
  bool OnViewRequest(int32_t v) override {
    Note("OnViewRequest", {double(v)});
    return true;
  }
  void OnAttachView() override {
    Note("OnAttachView");
  }
  void OnDetachView() override {
    Note("OnDetachView");
  }
  int32_t GetDropFormat(const int32_t* ids, int32_t count, ISXView*) override {
    Note("GetDropFormat");
    // Answering with the second id shows that the list itself arrived: {3, 5} gives 5, while a
    // list of one gives 0.
    return count > 1 ? ids[1] : 0;
  }
  bool OnDragEnter(const int32_t*, int32_t count, double x, double y, ISXView* v) override {
    Note("OnDragEnter", {double(count), x, y});
    // The view passed along must be the receiving view itself, not the host that routed the
    // notification.
    EXPECT_EQ(v, static_cast<ISXView*>(this));
    return acceptDrops;
  }
  void OnDropText(const SXString& text, double x, double y, ISXView*) override {
    Note("OnDropText", {double(text.size()), x, y});
  }
  void OnDropData(const void*, int32_t size, int32_t format, double, double, ISXView*) override {
    Note("OnDropData", {double(size), double(format)});
  }
  bool GetDragText(SXString& text) override {
    text = u"dragged";
    return true;
  }
  TKBMContext* GetDragImage() override {
    // Null unless a test sets it, and null means the view offers no picture.
    return dragImage;
  }
};

// Binds one recording view to a host for the length of a test. The host is declared first, so the
// view is destroyed before it.
struct Bound {
  TestHost host;
  RecordingView view;
  Bound() {
    host.AddListener(&view);
    // Binding already logged OnAttachView; dropping it lets the tests compare only what they
    // trigger themselves.
    view.log.clear();
  }
  // Unbinds while both objects are still whole, since the view's OnDetachView override writes to
  // its log.
  ~Bound() { host.RemoveListener(&view); }
};

TEST(CSXViewRoutingTest, MouseWindowPointBecomesDocumentPoint) {
  Bound b;
  b.host.scroll = {100, 50};
  b.view.GetZoomRecord()->scaleX = 2.0;
  b.view.GetZoomRecord()->scaleY = 2.0;
  RecordingView second;
  b.host.AddListener(&second);
  second.log.clear();
  CSXNotificationMouse m(CSXNotificationMouse::kLButtonDown, 110, 60, kSXModShift, 0);
  b.host.BroadcastNotification(&m);
  ASSERT_EQ(b.view.log, std::vector<std::string>{"OnLButtonDown"});
  // Scroll is added and then zoom divided out: (110 + 100) / 2 = 105 and (60 + 50) / 2 = 55. The 1
  // is the Shift modifier.
  EXPECT_EQ(b.view.nums, (std::vector<double>{105, 55, 1, 0}));
  // Every view starts from the window point.
  ASSERT_EQ(second.log, std::vector<std::string>{"OnLButtonDown"});
  // This view keeps zoom 1, so it gets 110 + 100 = 210 and 60 + 50 = 110. Other numbers would mean
  // the first view's conversion had leaked into the shared notification.
  EXPECT_EQ(second.nums, (std::vector<double>{210, 110, 1, 0}));
  b.host.RemoveListener(&second);
}

TEST(CSXViewRoutingTest, EveryMouseKindReachesItsOperation) {
  // The position in this array is the numeric kind of the notification, so the order must follow
  // the kind constants.
  const char* ops[] = {"OnMouseEnter",     "OnMouseLeave",     "OnMouseMove",   "OnLButtonDblClk",
                       "OnLButtonDown",    "OnMouseReserved5", "OnLButtonUp",   "OnRButtonDown",
                       "OnMouseReserved8", "OnRButtonUp",      "OnMButtonDown", "OnMouseReserved11",
                       "OnMButtonUp",      "OnMouseWheel"};
  for (int kind = 0; kind < 14; ++kind) {
    // A fresh pair for each kind keeps the log at one entry and nums[3] at the extra argument of
    // this very call.
    Bound b;
    CSXNotificationMouse m(kind, 3, 4, 0, kind == 13 ? -120 : 0);
    b.host.BroadcastNotification(&m);
    ASSERT_EQ(b.view.log.size(), 1u) << kind;
    EXPECT_EQ(b.view.log[0], ops[kind]);
    EXPECT_EQ(b.view.nums[3], kind == 13 ? -120 : 0);
  }
  // Kinds outside 0 to 13 must be dropped without a call; 14 is the first one past the end.
  for (int kind : {-1, 14, 99}) {
    Bound b;
    CSXNotificationMouse m(kind, 3, 4, 0, 0);
    b.host.BroadcastNotification(&m);
    EXPECT_TRUE(b.view.log.empty()) << kind;
  }
}

TEST(CSXViewRoutingTest, DrawScalesTheGraphicsAndConvertsTheRectangle) {
  Bound b;
  RecordingGraphics g;
  b.host.graphics = &g;
  b.host.scroll = {100, 50};
  b.view.GetZoomRecord()->scaleX = 2.0;
  b.view.GetZoomRecord()->scaleY = 4.0;
  CSXNotificationDraw d;
  // The update rectangle is given in window coordinates, in the order left, top, right, bottom.
  d.m_rUpdate[0] = 0;
  d.m_rUpdate[1] = 0;
  d.m_rUpdate[2] = 200;
  d.m_rUpdate[3] = 100;
  b.host.BroadcastNotification(&d);
  ASSERT_EQ(b.view.log, std::vector<std::string>{"Draw"});
  // Both edges move by the scroll before the division: left (0 + 100) / 2 = 50, top (0 + 50) / 4 =
  // 12.5, right (200 + 100) / 2 = 150, bottom (100 + 50) / 4 = 37.5.
  EXPECT_EQ(b.view.nums, (std::vector<double>{50, 12.5, 150, 37.5}));
  // The host applies its own scale (1) first, then the view its own.
  const auto scales = g.Named("Scale");
  ASSERT_EQ(scales.size(), 2u);
  EXPECT_EQ(scales[1].args, (std::vector<double>{2.0, 4.0}));
}

TEST(CSXViewRoutingTest, PrintNotifications) {
  Bound b;
  CSXNotificationPrint count(CSXNotificationPrint::kPageCount, 1);
  b.host.BroadcastNotification(&count);
  EXPECT_EQ(count.m_nFirst, 1);  // nobody answers: one page
  // The same notification is sent again, so the 6 replaces the 1 that the first round left in it.
  b.view.pageCount = 6;
  b.host.BroadcastNotification(&count);
  EXPECT_EQ(count.m_nFirst, 6);
  CSXNotificationPrint preview(CSXNotificationPrint::kPreviewPage, 1);
  b.host.BroadcastNotification(&preview);
  // A preview request leaves its page number alone and reaches none of the recorded operations,
  // which is why the log below has no entry for it.
  EXPECT_EQ(preview.m_nFirst, 1);
  RecordingGraphics g;
  CSXNotificationPrint page(CSXNotificationPrint::kPrintPage, 3, &g);
  b.host.BroadcastNotification(&page);
  CSXNotificationPrint begin(CSXNotificationPrint::kBeginPrinting);
  b.host.BroadcastNotification(&begin);
  EXPECT_EQ(b.view.log, (std::vector<std::string>{"GetPageCount", "GetPageCount", "PrintPage",
                                                  "OnBeginPrinting"}));

  // A replaced printing delegate gets the calls instead.
  RecordingView other;
  // Only printing calls are redirected; the view stays bound to the host and still receives the
  // notification first.
  b.view.SetPrintingDelegate(&other);
  b.host.BroadcastNotification(&page);
  EXPECT_EQ(other.log, std::vector<std::string>{"PrintPage"});
}

TEST(CSXViewRoutingTest, ScrollKeyAndViewDelegateNotifications) {
  Bound b;
  TestHost lone;
  RecordingView plain;
  // A bare CSXView overrides nothing, so this part pins the default answers: the requested scroll
  // position stays as it is and automatic scrolling is allowed.
  CSXView defaults;
  lone.AddListener(&defaults);
  CSXNotificationScroll unchanged(CSXNotificationScroll::kAdjustX, 1, 42.0);
  lone.BroadcastNotification(&unchanged);
  EXPECT_EQ(unchanged.m_dResult, 42.0);
  CSXNotificationScroll can(CSXNotificationScroll::kCanAutoScroll);
  lone.BroadcastNotification(&can);
  EXPECT_TRUE(can.m_bAutoScrollAllowed);
  lone.RemoveListener(&defaults);

  CSXNotificationScroll adjust(CSXNotificationScroll::kAdjustX, 2, 42.0);
  b.host.BroadcastNotification(&adjust);
  EXPECT_EQ(adjust.m_dResult, 43.0);
  CSXNotificationScroll scrolled(CSXNotificationScroll::kScrolledY, 1, 7.0);
  b.host.BroadcastNotification(&scrolled);
  CSXNotificationKey key(CSXNotificationKey::kKeyDown, 'A', kSXModCtrl);
  b.host.BroadcastNotification(&key);
  CSXNotificationKey chr(CSXNotificationKey::kChar, 'a', 0);
  b.host.BroadcastNotification(&chr);
  CSXNotificationKeyMove up(CSXNotificationKeyMove::kUp, kSXModAlt);
  b.host.BroadcastNotification(&up);
  CSXNotificationViewDelegate size(CSXNotificationViewDelegate::kViewSize, 300, 200);
  b.host.BroadcastNotification(&size);
  CSXNotificationViewDelegate request(CSXNotificationViewDelegate::kViewRequest, 0, 0, 5);
  b.host.BroadcastNotification(&request);
  // An unknown kind must be ignored; the expected log ends with the request before it.
  CSXNotificationViewDelegate unknown(42);
  b.host.BroadcastNotification(&unknown);
  EXPECT_EQ(b.view.log,
            (std::vector<std::string>{"AdjustScrollX", "OnScrolledY", "OnKeyDown", "OnChar",
                                      "OnMoveUp", "OnViewSize", "OnViewRequest"}));
  // Read in call order: adjust 2 and 42, scrolled 1 and 7, key code with Ctrl, character code
  // alone, Alt for the move, size 300 by 200, request 5.
  EXPECT_EQ(b.view.nums,
            (std::vector<double>{2, 42, 1, 7, 'A', kSXModCtrl, 'a', kSXModAlt, 300, 200, 5}));
}

TEST(CSXViewRoutingTest, DragAndDropIsSentToTheFirstViewThatHandlesIt) {
  Bound b;
  b.host.scroll = {10, 20};
  const int32_t ids[] = {3, 5};
  {
    // Sent, not broadcast: the first view that handles it ends the delivery.
    RecordingView second;
    b.host.AddListener(&second);
    second.log.clear();
    second.acceptDrops = b.view.acceptDrops = true;
    CSXNotificationDragNDrop enter(CSXNotificationDragNDrop::kDragEnter, ids, 2, 30, 40);
    // The qualified name makes the call non-virtual, so the base responder's delivery runs on the
    // host directly. Passing false selects a send.
    EXPECT_TRUE(b.host.CSXResponder::HandleNotification(&b.host, &enter, false));
    EXPECT_TRUE(enter.m_bAccepted);
    // Either view may come first in the listener set, so only the total of one call is fixed, not
    // which view got it.
    EXPECT_EQ(b.view.log.size() + second.log.size(), 1u);
    b.host.RemoveListener(&second);
    // The accepted drag is repeated below with one view, so the entries from this round must go
    // first.
    b.view.log.clear();
    b.view.nums.clear();
  }
  CSXNotificationDragNDrop enter(CSXNotificationDragNDrop::kDragEnter, ids, 2, 30, 40);
  b.host.CSXResponder::HandleNotification(&b.host, &enter, false);
  EXPECT_TRUE(enter.m_bAccepted);
  // Two formats, then the point with the scroll added at zoom 1: 30 + 10 = 40 and 40 + 20 = 60.
  EXPECT_EQ(b.view.nums, (std::vector<double>{2, 40, 60}));

  CSXNotificationDragNDrop choose(CSXNotificationDragNDrop::kChooseFormat, ids, 2);
  b.host.CSXResponder::HandleNotification(&b.host, &choose, false);
  EXPECT_EQ(choose.m_nResult, 5);

  // A drag that wants a picture from a view without one: nothing changes.
  TKBMContext* const marker = reinterpret_cast<TKBMContext*>(0x1);
  CSXNotificationDragNDrop image(CSXNotificationDragNDrop::kDragImage);
  image.m_pDragImage = marker;
  b.host.CSXResponder::HandleNotification(&b.host, &image, false);
  EXPECT_EQ(image.m_pDragImage, marker);
  EXPECT_FALSE(image.m_bAccepted);
  TKBMContext picture;
  b.view.dragImage = &picture;
  // The notification is reused, so the marker is replaced and the accepted flag set only now that
  // the view has a picture.
  b.host.CSXResponder::HandleNotification(&b.host, &image, false);
  EXPECT_EQ(image.m_pDragImage, &picture);
  EXPECT_TRUE(image.m_bAccepted);

  CSXNotificationDragNDrop text(CSXNotificationDragNDrop::kDragText);
  b.host.CSXResponder::HandleNotification(&b.host, &text, false);
  EXPECT_EQ(text.m_sText, u"dragged");
  EXPECT_TRUE(text.m_bAccepted);

  CSXNotificationDragNDrop dropped(CSXNotificationDragNDrop::kDropText, SXString(u"abc"), 0, 0);
  b.host.CSXResponder::HandleNotification(&b.host, &dropped, false);
  const char data[4] = {1, 2, 3, 4};
  CSXNotificationDragNDrop raw(CSXNotificationDragNDrop::kDropData, data, 4, 9, 0, 0);
  b.host.CSXResponder::HandleNotification(&b.host, &raw, false);
  // The recording view overrides nothing that supplies drag data, so the default refusal is what
  // is tested here.
  CSXNotificationDragNDrop wantData(CSXNotificationDragNDrop::kDragData);
  b.host.CSXResponder::HandleNotification(&b.host, &wantData, false);
  EXPECT_FALSE(wantData.m_bAccepted);
  EXPECT_EQ(wantData.m_pDragData, nullptr);
  // The drag text and drag image overrides do not log, so their successful requests are missing
  // from this list on purpose.
  EXPECT_EQ(b.view.log,
            (std::vector<std::string>{"OnDragEnter", "GetDropFormat", "OnDropText", "OnDropData"}));
}

constexpr int32_t kCommandId = 500;

class CommandView : public CSXView {
  SX_DECLARE_COMMAND_TABLE()

 public:
  int runs = 0;
  void OnCommand() { ++runs; }
};

// Maps the id to the member function and names CSXView as the base whose handling continues for
// ids not listed here.
SX_BEGIN_COMMAND_TABLE(CommandView, CSXView)
SX_ON_COMMAND(kCommandId, OnCommand)
SX_END_COMMAND_TABLE()

class CountingListener : public CSXListener {
 public:
  int seen = 0;
  bool HandleNotification(CSXBroadcaster*, CSXNotification*) override {
    ++seen;
    // Claiming everything lets the send of an unlisted id answer true, which proves the result
    // came from this listener.
    return true;
  }
};

TEST(CSXViewRoutingTest, OtherNotificationsGoToTheCommandTableThenTheListeners) {
  CommandView view;
  CountingListener below;
  view.AddListener(&below);
  CSXNotification command(kCommandId);
  EXPECT_TRUE(view.SendNotification(&command));
  EXPECT_EQ(view.runs, 1);
  EXPECT_EQ(below.seen, 0);  // handled: a send stops here
  // One past the listed id, so the command table has no entry and the send must go on to the
  // listener.
  CSXNotification other(kCommandId + 1);
  EXPECT_TRUE(view.SendNotification(&other));
  EXPECT_EQ(below.seen, 1);
  view.BroadcastNotification(&command);
  EXPECT_EQ(view.runs, 2);
  EXPECT_EQ(below.seen, 2);  // a broadcast reaches everybody
  // Fails only if the null notification is reported as handled while the listener's count stays at
  // 2; the count is read after the call.
  EXPECT_FALSE(view.HandleNotification(nullptr, nullptr) && below.seen == 2);
  view.RemoveListener(&below);
}

TEST(CSXViewBindingTest, ChildViewsShareTheControllerWhileBound) {
  TestHost host;
  RecordingView view;
  EXPECT_EQ(view.GetClientRect(), SXRectD());
  view.SetScrollFlags(false, true);  // unbound: stored only
  host.AddListener(&view);
  EXPECT_EQ(view.GetPlatformController(), static_cast<ISXViewController*>(&host));
  // The flags set while unbound were kept and are handed to the controller exactly once on
  // binding.
  ASSERT_EQ(host.flagsReceived.size(), 1u);
  EXPECT_EQ(host.flagsReceived[0], std::make_pair(false, true));
  EXPECT_EQ(view.GetClientRect(), SXRectD(0, 0, 640, 480));
  host.RemoveListener(&view);
  EXPECT_EQ(view.GetPlatformController(), nullptr);
  EXPECT_EQ(view.GetClientRect(), SXRectD());
  // This view's log was never cleared, so it shows both ends of the binding: one attach and one
  // detach.
  EXPECT_EQ(view.log, (std::vector<std::string>{"OnAttachView", "OnDetachView"}));
  // Unbound answers.
  EXPECT_EQ(view.GetCursor(), 1);
  // Without a controller the answer is true, whereas the bound host answers false.
  EXPECT_TRUE(view.IsPointInUpdateRegion(1, 1));
  EXPECT_EQ(view.StartDragDrop(nullptr, 0, nullptr), 2);
  EXPECT_EQ(view.GetScrollPos(), SXPointD());
  EXPECT_EQ(view.GetGraphics(), nullptr);
  EXPECT_FALSE(view.IsDrawing());
}

TEST(CSXViewBindingTest, DestroyingTheHostUnbindsItsViews) {
  RecordingView view;
  {
    // The inner scope ends the host's life while the view lives on. Nobody calls RemoveListener,
    // so the host's destruction alone must unbind the view and send it OnDetachView.
    TestHost host;
    host.AddListener(&view);
    EXPECT_EQ(view.GetClientRect(), SXRectD(0, 0, 640, 480));
  }
  EXPECT_EQ(view.GetPlatformController(), nullptr);
  EXPECT_EQ(view.GetClientRect(), SXRectD());
  EXPECT_EQ(view.log, (std::vector<std::string>{"OnAttachView", "OnDetachView"}));
}

TEST(CSXViewBindingTest, ConversionsAndForwardedRectangles) {
  Bound b;
  b.host.scroll = {100, 50};
  b.view.GetZoomRecord()->scaleX = 2.0;
  b.view.GetZoomRecord()->scaleY = 0.5;
  SXPointD p(110, 60);
  b.view.ViewToDocPoint(p);
  // Dividing by a zoom below 1 enlarges: (110 + 100) / 2 = 105, but (60 + 50) / 0.5 = 220.
  EXPECT_EQ(p, SXPointD(105, 220));
  b.view.DocToViewPoint(p);
  // The exact inverse, zoom first and scroll second: 105 * 2 - 100 = 110 and 220 * 0.5 - 50 = 60.
  EXPECT_EQ(p, SXPointD(110, 60));
  SXRectD r(1, 2, 3, 4);
  // Scaling ignores the scroll. False multiplies by the zoom, so x goes 1 to 2 and 3 to 6 while y
  // goes 2 to 1 and 4 to 2; true divides again.
  b.view.ScaleRect(r, false);
  EXPECT_EQ(r, SXRectD(2, 1, 6, 2));
  b.view.ScaleRect(r, true);
  EXPECT_EQ(r, SXRectD(1, 2, 3, 4));
  SXPointD s(4, 4);
  b.view.ScalePoint(s, true);
  // 4 / 2 = 2 and 4 / 0.5 = 8.
  EXPECT_EQ(s, SXPointD(2, 8));
  b.view.InvalidateDocRect(SXRectD(100, 200, 110, 220));
  ASSERT_EQ(b.host.invalidated.size(), 1u);
  // The host receives window coordinates: left 100 * 2 - 100 = 100, top 200 * 0.5 - 50 = 50, right
  // 110 * 2 - 100 = 120, bottom 220 * 0.5 - 50 = 60.
  EXPECT_EQ(b.host.invalidated[0], SXRectD(100, 50, 120, 60));
  EXPECT_FALSE(b.view.IsPointInUpdateRegion(105, 220));
  ASSERT_EQ(b.host.regionPoints.size(), 1u);
  EXPECT_EQ(b.host.regionPoints[0], SXPointD(110, 60));
}

TEST(CSXViewBindingTest, ClassRecordsAndFacets) {
  RecordingView view;
  // The static_cast chooses the path through CSXResponder to the common root. From there each cast
  // must find the same address as the direct conversion, because the facets of a class with
  // several bases can lie at different offsets.
  RTTIObject* object = static_cast<CSXResponder*>(&view);
  EXPECT_EQ(SXCastTo<CSXView>(object), static_cast<CSXView*>(&view));
  EXPECT_EQ(SXCastTo<ISXView>(object), static_cast<ISXView*>(&view));
  EXPECT_EQ(SXCastTo<ISXViewDelegate>(object), static_cast<ISXViewDelegate*>(&view));
  EXPECT_EQ(SXCastTo<ISXViewController>(object), static_cast<ISXViewController*>(&view));
  EXPECT_EQ(SXCastTo<CSXResponder>(object), static_cast<CSXResponder*>(&view));
  EXPECT_TRUE(SXIsKindOf<ISXViewController>(object));
  EXPECT_TRUE(SXIsKindOf<CSXBroadcaster>(object));
  EXPECT_FALSE(SXIsKindOf<CSXNotificationDraw>(object));
  EXPECT_EQ(FindClassID("CSXView"), &CSXView::classID);
  EXPECT_EQ(FindClassID("CSXNotificationDragNDrop"), &CSXNotificationDragNDrop::classID);
  const auto* zoom = view.GetZoomRecord();
  // A new view starts unzoomed, with limits that allow 5 to 400 percent.
  EXPECT_EQ(zoom->scaleX, 1.0);
  EXPECT_EQ(zoom->minZoom, 0.05);
  EXPECT_EQ(zoom->maxZoom, 4.0);
  EXPECT_EQ(view.GetView(), static_cast<ISXView*>(&view));
}

}  // namespace
