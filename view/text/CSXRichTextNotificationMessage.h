#pragma once
// What a rich-text service tells its listeners about the text being edited: Enter or Escape.

#include "framework/notify/CSXNotification.h"

class CSXRichTextNotificationMessage : public CSXNotificationMessage {
  SX_DECLARE_RTTI(CSXRichTextNotificationMessage)

 public:
  enum Code : int32_t { kEnter = 0, kEscape = 1 };

  CSXRichTextNotificationMessage(Code code, CSXBroadcaster* sender)
      : CSXNotificationMessage(code, 0, 0, sender) {}
};
