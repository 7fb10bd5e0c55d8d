#pragma once
// A synchronous question the drawing kernel puts to the application (the map view's controller
// answers): a code, a payload and the answer the listener leaves in it.

#include <cstdint>

#include "framework/notify/CSXNotification.h"

class CSXDrawKernelNotificationMessage : public CSXNotificationMessage {
  SX_DECLARE_RTTI(CSXDrawKernelNotificationMessage)

 public:
  enum Code : int32_t {
    kContentBounds = 0,  // payload: the content rectangle in view units, enlarged in place
    kIsTopic = 1,
    kIsRelation = 2,
    kCanDragTopic = 3,
    kFloatingTopic = 4,
    kRefreshPreviews = 5,
    kIsTopicPicture = 6,
    kRelatedDrawing = 7,
    kDragOut = 8,
  };

  CSXDrawKernelNotificationMessage(int32_t code, void* payload)
      : CSXNotificationMessage(code), payload_(payload) {}
  int32_t GetCode() const { return GetId(); }
  void* GetPayload() const { return payload_; }
  intptr_t GetAnswer() const { return answer_; }
  void SetAnswer(intptr_t answer) { answer_ = answer; }

 private:
  void* payload_;
  intptr_t answer_ = 0;
};
