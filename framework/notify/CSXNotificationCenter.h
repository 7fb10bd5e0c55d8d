#pragma once
// The process-wide notification centre: a broadcaster that also keeps listeners per notification
// id. A notification whose id has an entry (even an empty one) goes to that entry's subscribers
// only; any other goes to the listeners attached with AddListener.

#include <cstddef>
#include <cstdint>
#include <map>

#include "framework/notify/CSXBroadcaster.h"

class CSXNotificationCenter : public CSXBroadcaster {
  SX_DECLARE_RTTI(CSXNotificationCenter)

 public:
  CSXNotificationCenter() = default;
  ~CSXNotificationCenter() override;

  void RemoveAllListeners() override;
  void RemoveListener(CSXListener* listener) override;
  bool SendNotification(CSXNotification* notification) override;
  void BroadcastNotification(CSXNotification* notification) override;

  // False when the listener is already subscribed to the id (or is null).
  virtual bool Subscribe(int32_t id, CSXListener* listener);
  virtual void Unsubscribe(int32_t id, CSXListener* listener);
  virtual bool IsSubscribed(int32_t id, CSXListener* listener) const;

 protected:
  void OnListenerDestroyed(CSXListener* listener) override;

 private:
  const ListenerSet& RecipientsOf(const CSXNotification* notification) const;
  // The listener keeps the centre in its set while any subscription or the general link holds.
  void DropBackLinkIfUnused(CSXListener* listener);

  std::map<int32_t, ListenerSet> m_subscriptions;
  std::map<CSXListener*, size_t> m_subscriptionCount;
};

// Built on first use, destroyed at exit.
CSXNotificationCenter* GetNotificationCenter();
