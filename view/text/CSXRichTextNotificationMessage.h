#pragma once
// What a rich-text service tells its listeners about the text being edited: Enter or Escape.

#include <cstdint>
#include <utility>

#include "framework/core/SXString.h"
#include "framework/notify/CSXNotification.h"

class CSXRichTextNotificationMessage : public CSXNotificationMessage {
  SX_DECLARE_RTTI(CSXRichTextNotificationMessage)

 public:
  enum Code : int32_t { kEnter = 0, kEscape = 1 };

  CSXRichTextNotificationMessage(Code code, CSXBroadcaster* sender)
      : CSXNotificationMessage(code, 0, 0, sender) {}

  // ---- format requests of the editors and the format bar for the selected text or topics:
  // the argument is the value to set (the font name travels as text); the answer is whether the
  // receiver applied it.
  enum FormatCode : int32_t {
    kFontName = 2,
    kFontSize = 3,  // twentieths of a point
    kTextEffects = 4,
    kTextColor = 5,       // 0x00BBGGRR
    kTextBackground = 6,  // 0x00BBGGRR
    kGrowFont = 7,
    kShrinkFont = 8,
  };
  CSXRichTextNotificationMessage(FormatCode code, int32_t argument, SXString text,
                                 CSXBroadcaster* sender)
      : CSXNotificationMessage(code, argument, 0, sender), text_(std::move(text)) {}
  int32_t GetArgument() const { return GetParam(); }
  const SXString& GetText() const { return text_; }
  uint8_t GetAnswer() const { return answer_; }
  void SetAnswer(uint8_t answer) { answer_ = answer; }

 private:
  SXString text_;
  uint8_t answer_ = 0;
};
