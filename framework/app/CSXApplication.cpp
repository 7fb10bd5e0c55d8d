#include "framework/app/CSXApplication.h"

SX_IMPLEMENT_RTTI(CSXApplication, CSXResponder)

bool CSXApplication::Start() {
  if (!CanStart() || !(RunsHeadless() || RunsWithWindow())) return false;
  if (!started_) SubscribeNotifications();
  started_ = true;
  return true;
}

bool CSXApplication::Stop() {
  if (started_) UnsubscribeNotifications();
  started_ = false;
  OnStopped();
  return true;
}

CSXApplication* GetSXApplication() {
  // Deleted at exit with the other auto-release objects, and made again when asked for later.
  return SXProcessWide<CSXApplication>();
}
