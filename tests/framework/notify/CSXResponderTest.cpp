/*
 * Checks how a CSXResponder routes commands through its table and passes on what it does not
 * handle. A notification is looked up in the rows of the most derived class and then in those of
 * its base, and the kind of row must fit: a CSXCmdUI asks for the state of a command, a plain
 * notification runs it. A send that the table handles ends there, while other sends and all
 * broadcasts continue to the responder's own listeners with the original sender. The process-wide
 * center is shared between cases, so each one that subscribes must also end its subscriptions.
 */
#include "framework/notify/CSXResponder.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/notify/CSXNotificationCenter.h"
#include "tests/framework/notify/NotifyTestSupport.h"

using ideora::test::Delivery;
using ideora::test::Names;
using ideora::test::RecordingListener;
using Strings = std::vector<std::string>;

namespace {

constexpr int32_t kIdCopy = 100;
constexpr int32_t kIdPaste = 101;
// Both ends belong to the range, so the ids are 200 to 203 and 204 is the first one outside.
constexpr int32_t kIdZoomFirst = 200;
constexpr int32_t kIdZoomLast = 203;
constexpr int32_t kIdOnlyCommand = 300;
// Has a row only in the base view's table, so finding it proves that the lookup goes on to the
// base.
constexpr int32_t kIdBaseOnly = 400;
constexpr int32_t kIdUnknown = 999;

class CBaseView : public CSXResponder {
  SX_DECLARE_COMMAND_TABLE()

 public:
  std::vector<std::string> calls;

 protected:
  // Not virtual, and the derived view has a handler of the same name. Which one runs depends on
  // the table row that is found first.
  void OnCopy() { calls.push_back("base copy"); }
  void OnBaseOnly() { calls.push_back("base only"); }
};

class CTestView : public CBaseView {
  SX_DECLARE_COMMAND_TABLE()

 public:
  bool pasteEnabled = false;
  // Lets a case run code inside the handler, even code that destroys the view. That is why OnPaste
  // touches no member after calling it.
  std::function<void()> onPaste;

 private:
  void OnCopy() { calls.push_back("copy"); }
  void OnPaste() {
    calls.push_back("paste");
    if (onPaste) onPaste();
  }
  void OnZoom(int32_t id) { calls.push_back("zoom " + std::to_string(id)); }
  void OnUpdatePaste(CSXCmdUI* ui) {
    calls.push_back("update paste");
    ui->Enable(pasteEnabled);
  }
  void OnUpdateZoom(CSXCmdUI* ui) {
    calls.push_back("update zoom " + std::to_string(ui->GetId()));
    // Only 201 is reported as checked, which shows that a range handler can tell its ids apart.
    ui->SetCheck(ui->GetId() == kIdZoomFirst + 1 ? CSXCmdUI::kChecked : CSXCmdUI::kUnchecked);
  }
  void OnOnlyCommand() { calls.push_back("only command"); }
};

}  // namespace

// The second argument names the class whose table is searched next. In the derived table the
// update row for paste stands before its command row, so a plain command has to pass over a row
// with the right id but the wrong kind.
SX_BEGIN_COMMAND_TABLE(CBaseView, CSXResponder)
SX_ON_COMMAND(kIdCopy, OnCopy)
SX_ON_COMMAND(kIdBaseOnly, OnBaseOnly)
SX_END_COMMAND_TABLE()

SX_BEGIN_COMMAND_TABLE(CTestView, CBaseView)
SX_ON_UPDATE(kIdPaste, OnUpdatePaste)
SX_ON_COMMAND(kIdCopy, OnCopy)
SX_ON_COMMAND(kIdPaste, OnPaste)
SX_ON_COMMAND_RANGE(kIdZoomFirst, kIdZoomLast, OnZoom)
SX_ON_UPDATE_RANGE(kIdZoomFirst, kIdZoomLast, OnUpdateZoom)
SX_ON_COMMAND(kIdOnlyCommand, OnOnlyCommand)
SX_END_COMMAND_TABLE()

TEST(Responder, CommandTableRoutesByKind) {
  struct Case {
    int32_t id;
    bool asUpdate;
    bool handled;
    Strings calls;
  };
  const Case cases[] = {
      {kIdCopy, false, true, {"copy"}},    // own row before the base's
      {kIdPaste, false, true, {"paste"}},  // the update row before it is skipped
      {kIdPaste, true, true, {"update paste"}},
      {kIdZoomFirst, false, true, {"zoom 200"}},
      {kIdZoomLast, false, true, {"zoom 203"}},  // last id is inclusive
      {kIdZoomLast + 1, false, false, {}},
      {kIdZoomFirst + 2, true, true, {"update zoom 202"}},
      {kIdOnlyCommand, true, false, {}},  // no update row: a state query is not handled
      {kIdBaseOnly, false, true, {"base only"}},
      {kIdCopy, true, false, {}},
      {kIdUnknown, false, false, {}},
  };
  for (const auto& c : cases) {
    // A new view for each case, so calls starts empty and holds the result of this dispatch alone.
    CTestView view;
    CSXNotification command(c.id);
    CSXCmdUI update(c.id);
    // The two branches point to different types, so one is cast to the base to give the
    // conditional a common type.
    CSXNotification* n = c.asUpdate ? static_cast<CSXNotification*>(&update) : &command;
    EXPECT_EQ(view.DispatchCommand(n), c.handled) << c.id << (c.asUpdate ? " update" : "");
    EXPECT_EQ(view.calls, c.calls) << c.id;
  }
  CTestView view;
  EXPECT_FALSE(view.DispatchCommand(nullptr));
}

TEST(Responder, UpdateHandlersFillTheCommandState) {
  CTestView view;
  CSXCmdUI paste(kIdPaste);
  EXPECT_TRUE(view.SendNotification(&paste));
  EXPECT_FALSE(paste.IsEnabled());
  view.pasteEnabled = true;
  // A fresh query object, so its state comes from this update alone and not from the one that was
  // disabled above.
  CSXCmdUI again(kIdPaste);
  view.SendNotification(&again);
  EXPECT_TRUE(again.IsEnabled());
  CSXCmdUI zoom(kIdZoomFirst + 1);
  view.SendNotification(&zoom);
  EXPECT_EQ(zoom.GetCheck(), CSXCmdUI::kChecked);

  // A row matches by id and kind together: 203 lies within the zoom range, 400 is found in the
  // base table, and 300 has a command row but no update row.
  EXPECT_TRUE(view.HasCommandRow(kIdZoomLast, kSXCommandIdHandler));
  EXPECT_TRUE(view.HasCommandRow(kIdBaseOnly, kSXCommandHandler));
  EXPECT_FALSE(view.HasCommandRow(kIdOnlyCommand, kSXCommandUpdateHandler));
}

TEST(Responder, TableEndsAtTheFirstRowOfAnUnknownKind) {
  // The row of kind 7 ends the table, so id 1 is handled and the valid row for id 2 after it is
  // not reached.
  static constexpr CSXCommandRow rows[] = {
      {kSXCommandHandler, 1, 1, [](CSXResponder&, int32_t, CSXCmdUI*) {}},
      {7, 0, 0, nullptr},
      {kSXCommandHandler, 2, 2, [](CSXResponder&, int32_t, CSXCmdUI*) {}},
  };
  // Static because a member function of a local class cannot use an automatic variable of the
  // enclosing function. The null pointer means there is no base table to continue with.
  static const CSXCommandTable table{nullptr, rows};
  class CCut : public CSXResponder {
   public:
    const CSXCommandTable* GetCommandTable() const override { return &table; }
  } cut;
  CSXNotification one(1), two(2);
  EXPECT_TRUE(cut.DispatchCommand(&one));
  EXPECT_FALSE(cut.DispatchCommand(&two));
}

TEST(Responder, HandledCommandsStayUnhandledOnesGoDownTheChain) {
  std::vector<Delivery> log;
  CTestView view;
  RecordingListener first("first", &log), second("second", &log);
  // Both handle, so exactly one delivery is expected for the unknown id, whichever has the lower
  // address.
  second.handles = true;
  first.handles = true;
  view.AddListener(&first);
  view.AddListener(&second);

  CSXNotification copy(kIdCopy);
  EXPECT_TRUE(view.SendNotification(&copy));
  EXPECT_EQ(view.calls, Strings{"copy"});
  EXPECT_TRUE(log.empty());

  CSXNotification unknown(kIdUnknown);
  EXPECT_TRUE(view.SendNotification(&unknown));
  ASSERT_EQ(log.size(), 1u);  // the first listener in order handles it
  EXPECT_EQ(log[0].sender, &view);

  // A broadcast runs the table and still reaches every listener.
  log.clear();
  view.calls.clear();
  // The table handles the copy command, but a broadcast ignores that, so both listeners are called
  // as well.
  view.BroadcastNotification(&copy);
  EXPECT_EQ(view.calls, Strings{"copy"});
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(view.GetBusyBits(), 0u);
}

TEST(Responder, ChainsKeepTheSenderThatStartedTheDelivery) {
  std::vector<Delivery> log;
  CSXBroadcaster source;
  CSXResponder middle;
  CTestView leaf;
  RecordingListener tail("tail", &log);
  // Source reaches middle, and middle reaches leaf and tail in address order.
  source.AddListener(&middle);
  middle.AddListener(&leaf);
  middle.AddListener(&tail);

  // A send: the leaf handles the command, so the walk stops there unless the tail comes first.
  CSXNotification zoom(kIdZoomFirst);
  EXPECT_TRUE(source.SendNotification(&zoom));
  EXPECT_EQ(leaf.calls, Strings{"zoom 200"});
  // The log holds one delivery if tail comes before leaf and none otherwise; the loop accepts
  // both.
  for (const auto& d : log) EXPECT_EQ(d.sender, &source);

  // A broadcast from the source goes to everybody down the chain, with the source as sender.
  log.clear();
  leaf.calls.clear();
  source.BroadcastNotification(&zoom);
  EXPECT_EQ(leaf.calls, Strings{"zoom 200"});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].sender, &source);
}

TEST(Responder, SubscribesEveryCommandIdAtTheCentre) {
  CSXNotificationCenter* center = GetNotificationCenter();
  CTestView view;
  view.SubscribeHook();
  // Covers both ends and an inner id of the zoom range, single commands, and the id found only in
  // the base table.
  for (int32_t id : {kIdCopy, kIdPaste, kIdZoomFirst, kIdZoomFirst + 1, kIdZoomLast, kIdOnlyCommand,
                     kIdBaseOnly}) {
    EXPECT_TRUE(center->IsSubscribed(id, &view)) << id;
  }
  EXPECT_FALSE(center->IsSubscribed(kIdZoomLast + 1, &view));

  CSXNotification zoom(kIdZoomLast);
  EXPECT_TRUE(center->SendNotification(&zoom));
  EXPECT_EQ(view.calls, Strings{"zoom 203"});

  view.UnsubscribeHook();
  EXPECT_FALSE(center->IsSubscribed(kIdCopy, &view));
  EXPECT_FALSE(center->IsSubscribed(kIdZoomLast, &view));
  // Every subscription is gone, so the center must have dropped its back link too.
  EXPECT_FALSE(view.GetBroadcasters().count(center));
  view.calls.clear();
  EXPECT_FALSE(center->SendNotification(&zoom));
  EXPECT_TRUE(view.calls.empty());
}

TEST(Responder, SubscriptionsEndWithTheResponder) {
  CSXNotificationCenter* center = GetNotificationCenter();
  {
    // The scope destroys the view without unsubscribing it, so its destructor has to end the
    // subscriptions at the center, which lives on.
    CTestView view;
    view.SubscribeNotifications();
  }
  // The destroyed responder is gone from the centre: nothing dangling is called.
  CSXNotification copy(kIdCopy);
  EXPECT_FALSE(center->SendNotification(&copy));
}

TEST(Responder, AHandlerMayDestroyItsResponder) {
  std::vector<Delivery> log;
  CSXBroadcaster source;
  auto view = std::make_unique<CTestView>();
  RecordingListener below("below", &log);
  view->AddListener(&below);
  source.AddListener(view.get());
  // The view goes away inside its own handler, while both the source's broadcast and the view's
  // dispatch are still running. The view's listener must then not be called, and neither neighbour
  // may keep a link to it.
  view->onPaste = [&] { view.reset(); };

  CSXNotification paste(kIdPaste);
  source.BroadcastNotification(&paste);
  EXPECT_EQ(view, nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(source.GetListeners().empty());
  EXPECT_TRUE(below.GetBroadcasters().empty());
}

TEST(Responder, RecordAndCasts) {
  CTestView view;
  // Starts from the listener side on purpose: the casts below must find the broadcaster and the
  // whole responder from there, each at its own correct address.
  RTTIObject* object = static_cast<CSXListener*>(&view);
  EXPECT_TRUE(SXIsKindOf<CSXBroadcaster>(object));
  EXPECT_EQ(SXCastTo<CSXListener>(object), static_cast<CSXListener*>(&view));
  EXPECT_EQ(SXCastTo<CSXBroadcaster>(object), static_cast<CSXBroadcaster*>(&view));
  EXPECT_EQ(SXCastTo<CSXResponder>(object), static_cast<CSXResponder*>(&view));
  EXPECT_EQ(CSXResponder::classID.GetBases(),
            (std::vector<const ClassID*>{&CSXBroadcaster::classID, &CSXListener::classID}));
  EXPECT_EQ(FindClassID("CSXResponder"), &CSXResponder::classID);
}

TEST(Responder, SenderDestroyedDownTheChainEndsTheDelivery) {
  std::vector<Delivery> log;
  auto source = std::make_unique<CSXBroadcaster>();
  CSXResponder middle;
  RecordingListener x("x", &log), y("y", &log);
  source->AddListener(&middle);
  middle.AddListener(&x);
  middle.AddListener(&y);
  auto* first = static_cast<RecordingListener*>(*middle.GetListeners().begin());
  // The source is destroyed two levels down, while middle is passing its notification on. Middle
  // itself is alive, but it must stop too, because its next listener would be given the destroyed
  // source as sender.
  first->onCall = [&](CSXBroadcaster*, CSXNotification*) { source.reset(); };
  // An id without a table row, so middle has nothing to handle and simply passes it on.
  CSXNotification n(kIdUnknown);
  CSXBroadcaster* raw = source.get();
  raw->BroadcastNotification(&n);
  EXPECT_EQ(log.size(), 1u);  // the second listener never sees the dead sender
  EXPECT_TRUE(middle.GetBroadcasters().empty());
}
