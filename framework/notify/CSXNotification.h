#pragma once
// Notification objects handed from broadcasters to listeners. Bit 0 of the flag word is the
// active bit: an inactive notification is not delivered, and a listener stops further delivery
// by clearing it.

#include <cstdint>

#include "framework/core/SXString.h"
#include "framework/rtti/RTTIObject.h"

class CSXBroadcaster;

constexpr uint32_t kSXNotificationActive = 0x1;

class CSXNotification : public virtual RTTIObject {
  SX_DECLARE_RTTI(CSXNotification)

 public:
  explicit CSXNotification(int32_t id = 0, uint32_t flags = kSXNotificationActive)
      : m_nId(id), m_nFlags(flags) {}

  int32_t GetId() const { return m_nId; }
  void SetId(int32_t id) { m_nId = id; }
  uint32_t GetFlags() const { return m_nFlags; }
  void SetFlags(uint32_t flags) { m_nFlags = flags; }
  bool IsActive() const { return (m_nFlags & kSXNotificationActive) != 0; }
  void SetActive(bool active) {
    m_nFlags = active ? (m_nFlags | kSXNotificationActive) : (m_nFlags & ~kSXNotificationActive);
  }

 private:
  int32_t m_nId;
  uint32_t m_nFlags;
};

// A notification with a 32-bit parameter and a pointer-sized value, whose meaning each message
// class defines, and the object that sent it (may be null).
class CSXNotificationMessage : public CSXNotification {
  SX_DECLARE_RTTI(CSXNotificationMessage)

 public:
  explicit CSXNotificationMessage(int32_t id = 0, int32_t param = 0, intptr_t value = 0,
                                  CSXBroadcaster* sender = nullptr,
                                  uint32_t flags = kSXNotificationActive)
      : CSXNotification(id, flags), m_nParam(param), m_nValue(value), m_pSender(sender) {}

  int32_t GetParam() const { return m_nParam; }
  void SetParam(int32_t param) { m_nParam = param; }
  intptr_t GetValue() const { return m_nValue; }
  void SetValue(intptr_t value) { m_nValue = value; }
  template <class T>
  T* GetValuePtr() const {
    return reinterpret_cast<T*>(m_nValue);
  }
  template <class T>
  void SetValuePtr(T* pointer) {
    m_nValue = reinterpret_cast<intptr_t>(pointer);
  }
  CSXBroadcaster* GetSender() const { return m_pSender; }
  void SetSender(CSXBroadcaster* sender) { m_pSender = sender; }

 private:
  int32_t m_nParam;
  intptr_t m_nValue;
  CSXBroadcaster* m_pSender;
};

// Asks for the state of a command instead of executing it. Update handlers fill in whether the
// command is enabled, its check mark and optionally its text.
class CSXCmdUI : public CSXNotification {
  SX_DECLARE_RTTI(CSXCmdUI)

 public:
  enum Check : int32_t { kUnchecked = 0, kChecked = 1, kIndeterminate = 2 };

  explicit CSXCmdUI(int32_t commandId) : CSXNotification(commandId) {}

  void Enable(bool enabled = true) { m_bEnabled = enabled; }
  bool IsEnabled() const { return m_bEnabled; }
  void SetCheck(int32_t check = kChecked) { m_nCheck = check; }
  int32_t GetCheck() const { return m_nCheck; }
  void SetText(const SXString& text) {
    m_sText = text;
    m_bHasText = true;
  }
  bool HasText() const { return m_bHasText; }
  const SXString& GetText() const { return m_sText; }

 private:
  bool m_bEnabled = true;
  int32_t m_nCheck = kUnchecked;
  bool m_bHasText = false;
  SXString m_sText;
};
