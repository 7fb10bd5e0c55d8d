/*
 * Checks when an application object listens for commands, and that the process has one shared
 * application object. TestApplication lets a test choose the answers to the start questions and
 * counts the commands and stops it receives. The notification center carries the command, so the
 * count shows whether the subscription is really in place.
 */
#include "framework/app/CSXApplication.h"

#include <gtest/gtest.h>

#include "framework/notify/CSXNotification.h"
#include "framework/notify/CSXNotificationCenter.h"

namespace {

constexpr int32_t kIdAbout = 0x7F01;

class TestApplication : public CSXApplication {
  SX_DECLARE_COMMAND_TABLE()

 public:
  bool canStart = true;
  bool withWindow = true;
  int about = 0;
  int stopped = 0;
  bool CanStart() override { return canStart; }
  bool RunsWithWindow() override { return withWindow; }
  bool OnStopped() override { return ++stopped > 0; }
  void OnAbout() { ++about; }
};

SX_BEGIN_COMMAND_TABLE(TestApplication, CSXApplication)
SX_ON_COMMAND(kIdAbout, OnAbout)
SX_END_COMMAND_TABLE()

}  // namespace

TEST(SXApplication, StartSubscribesCommandsOnlyWhenItMayStart) {
  CSXNotificationCenter* center = GetNotificationCenter();
  struct Case {
    bool canStart, withWindow, started;
  };
  // Both answers must be yes for Start to succeed; either no leaves the object unsubscribed, and
  // the command does not reach it.
  for (const Case c :
       {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    auto* app = new TestApplication();
    app->canStart = c.canStart;
    app->withWindow = c.withWindow;
    EXPECT_EQ(app->Start(), c.started);
    EXPECT_EQ(center->IsSubscribed(kIdAbout, app), c.started);
    CSXNotification about(kIdAbout);
    center->SendNotification(&about);
    EXPECT_EQ(app->about, c.started ? 1 : 0);

    // Stop succeeds and calls OnStopped once even when Start had refused. The command sent
    // afterwards must not raise the count again.
    EXPECT_TRUE(app->Stop());
    EXPECT_FALSE(center->IsSubscribed(kIdAbout, app));
    EXPECT_EQ(app->stopped, 1);
    center->SendNotification(&about);
    EXPECT_EQ(app->about, c.started ? 1 : 0);
    delete app;
  }
}

TEST(SXApplication, ProcessWideObjectHoldsThePrinterInfo) {
  CSXApplication* app = GetSXApplication();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app, GetSXApplication());
  EXPECT_TRUE(CSXAutoReleaseObject::IsLive(app)) << "released at exit with the other services";
  app->GetPrinterInfo().printerDpiX = 600;
  EXPECT_EQ(GetSXApplication()->GetPrinterInfo().printerDpiX, 600);
  // Still 0 after the shared object was set to 600, so the printer data belongs to the object and
  // is not global.
  CSXApplication started;
  EXPECT_EQ(started.GetPrinterInfo().printerDpiX, 0) << "a separate object";
  EXPECT_STREQ(CSXApplication::classID.GetName(), "CSXApplication");
  EXPECT_TRUE(SXIsKindOf<CSXResponder>(app));
}
