/*
 * Routes each notification to the subscribers of its id or, when the id has no entry, to the
 * general listeners. One listener may hold several subscriptions and a general link at once, yet
 * its own set holds this object only once, so the per-listener subscription count helps decide
 * when that shared back link may go. Removing general listeners leaves subscriptions in force.
 */
#include "framework/notify/CSXNotificationCenter.h"

SX_IMPLEMENT_RTTI(CSXNotificationCenter, CSXBroadcaster)

CSXNotificationCenter::~CSXNotificationCenter() {
  for (auto& entry : m_subscriptions) {
    for (CSXListener* listener : entry.second) UnlinkBack(listener, this);
  }
  m_subscriptions.clear();
  m_subscriptionCount.clear();
  CSXBroadcaster::RemoveAllListeners();
}

void CSXNotificationCenter::RemoveAllListeners() {
  // The base call empties the set and drops the back link of each member, so this copy is needed
  // to restore the links that subscriptions still use.
  ListenerSet general = GetListeners();
  CSXBroadcaster::RemoveAllListeners();
  for (CSXListener* listener : general) {
    if (m_subscriptionCount.count(listener) != 0) LinkBack(listener, this);
  }
}

void CSXNotificationCenter::RemoveListener(CSXListener* listener) {
  if (!HasListener(listener)) return;
  CSXBroadcaster::RemoveListener(listener);
  if (m_subscriptionCount.count(listener) != 0) LinkBack(listener, this);
}

bool CSXNotificationCenter::SendNotification(CSXNotification* notification) {
  BusyScope busy(this, kSending);
  return DeliverUntilHandled(this, RecipientsOf(notification), notification);
}

void CSXNotificationCenter::BroadcastNotification(CSXNotification* notification) {
  BusyScope busy(this, kSending | kBroadcasting);
  DeliverToAll(this, RecipientsOf(notification), notification);
}

bool CSXNotificationCenter::Subscribe(int32_t id, CSXListener* listener) {
  if (listener == nullptr) return false;
  if (!m_subscriptions[id].insert(listener).second) return false;
  ++m_subscriptionCount[listener];
  LinkBack(listener, this);
  return true;
}

void CSXNotificationCenter::Unsubscribe(int32_t id, CSXListener* listener) {
  auto entry = m_subscriptions.find(id);
  // An emptied entry stays in the map: after Subscribe(7, a) and Unsubscribe(7, a), id 7 reaches
  // nobody instead of the general listeners.
  if (entry == m_subscriptions.end() || entry->second.erase(listener) == 0) return;
  auto count = m_subscriptionCount.find(listener);
  if (count != m_subscriptionCount.end() && --count->second == 0) m_subscriptionCount.erase(count);
  DropBackLinkIfUnused(listener);
}

bool CSXNotificationCenter::IsSubscribed(int32_t id, CSXListener* listener) const {
  auto entry = m_subscriptions.find(id);
  return entry != m_subscriptions.end() && entry->second.count(listener) != 0;
}

void CSXNotificationCenter::OnListenerDestroyed(CSXListener* listener) {
  if (m_subscriptionCount.erase(listener) != 0) {
    for (auto& entry : m_subscriptions) entry.second.erase(listener);
  }
  // Does nothing for a listener that only subscribed; its back link then stays, and ~CSXListener
  // erases it itself.
  CSXBroadcaster::RemoveListener(listener);
}

// The reference stays valid when a listener subscribes to a new id during delivery, since std::map
// does not move its nodes.
const CSXBroadcaster::ListenerSet& CSXNotificationCenter::RecipientsOf(
    const CSXNotification* notification) const {
  if (notification != nullptr) {
    auto entry = m_subscriptions.find(notification->GetId());
    if (entry != m_subscriptions.end()) return entry->second;
  }
  return GetListeners();
}

void CSXNotificationCenter::DropBackLinkIfUnused(CSXListener* listener) {
  if (m_subscriptionCount.count(listener) == 0 && !HasListener(listener)) {
    UnlinkBack(listener, this);
  }
}

CSXNotificationCenter* GetNotificationCenter() {
  static CSXNotificationCenter center;
  return &center;
}
