#include "framework/notify/CSXBroadcaster.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

SX_IMPLEMENT_RTTI(CSXBroadcaster, RTTIObject)
SX_IMPLEMENT_RTTI(CSXListener, RTTIObject)

namespace {

// While deliveries run on a thread, the listeners destroyed on it, each with the count of
// destructions at its last one. A delivery takes its recipients as addresses: one destroyed
// after the delivery began and made again at the same address is a newcomer, and membership of
// the set alone would not tell. Plain data, so that a listener destroyed after the thread's
// own objects still finds it; the map lives only while a delivery runs.
struct SDeliveries {
  int32_t running = 0;
  uint64_t destroyed = 0;
  std::unordered_map<const CSXListener*, uint64_t>* gone = nullptr;
};
thread_local SDeliveries tDeliveries;

class CDeliveryScope {
 public:
  CDeliveryScope() : began_(tDeliveries.destroyed) { ++tDeliveries.running; }
  ~CDeliveryScope() {
    if (--tDeliveries.running == 0 && tDeliveries.gone) {
      delete tDeliveries.gone;
      tDeliveries.gone = nullptr;
    }
  }
  CDeliveryScope(const CDeliveryScope&) = delete;
  CDeliveryScope& operator=(const CDeliveryScope&) = delete;
  // Destroyed since this delivery began: what stands at the address now came later.
  bool Reborn(const CSXListener* listener) const {
    if (!tDeliveries.gone) return false;
    const auto it = tDeliveries.gone->find(listener);
    return it != tDeliveries.gone->end() && it->second > began_;
  }
  static void NoteDestroyed(const CSXListener* listener) {
    if (tDeliveries.running == 0) return;
    if (!tDeliveries.gone)
      tDeliveries.gone = new std::unordered_map<const CSXListener*, uint64_t>();
    (*tDeliveries.gone)[listener] = ++tDeliveries.destroyed;
  }

 private:
  uint64_t began_;
};

}  // namespace

CSXBroadcaster::~CSXBroadcaster() {
  CSXBroadcaster::RemoveAllListeners();
}

void CSXBroadcaster::RemoveAllListeners() {
  ListenerSet listeners;
  listeners.swap(m_listeners);
  for (CSXListener* listener : listeners) listener->m_broadcasters.erase(this);
}

void CSXBroadcaster::AddListener(CSXListener* listener) {
  if (listener == nullptr || !m_listeners.insert(listener).second) return;
  listener->m_broadcasters.insert(this);
}

void CSXBroadcaster::RemoveListener(CSXListener* listener) {
  if (listener == nullptr || m_listeners.erase(listener) == 0) return;
  listener->m_broadcasters.erase(this);
}

bool CSXBroadcaster::HasListener(CSXListener* listener) const {
  return m_listeners.count(listener) != 0;
}

bool CSXBroadcaster::SendNotification(CSXNotification* notification) {
  BusyScope busy(this, kSending);
  return DeliverUntilHandled(this, m_listeners, notification);
}

void CSXBroadcaster::BroadcastNotification(CSXNotification* notification) {
  BusyScope busy(this, kSending | kBroadcasting);
  DeliverToAll(this, m_listeners, notification);
}

void CSXBroadcaster::OnListenerDestroyed(CSXListener* listener) {
  RemoveListener(listener);
}

template <class Step>
bool CSXBroadcaster::Deliver(CSXBroadcaster* sender, const ListenerSet& listeners,
                             CSXNotification* notification, Step step) {
  if (notification != nullptr && !notification->IsActive()) return false;
  // A copy, since listeners may leave during the delivery; most sets are small, so they are
  // copied to the stack (a move of a large map delivers to thousands of drawings in a step).
  constexpr size_t kLocal = 8;
  CSXListener* local[kLocal];
  std::vector<CSXListener*> heap;
  const size_t count = listeners.size();
  CSXListener** first = local;
  if (count <= kLocal) {
    std::copy(listeners.begin(), listeners.end(), local);
  } else {
    heap.assign(listeners.begin(), listeners.end());
    first = heap.data();
  }
  const std::span<CSXListener* const> recipients(first, count);
  // `listeners` belongs to this object; a responder passing on another sender's delivery stops
  // too when that sender goes away.
  const CSXAliveWatch self = WatchAlive();
  const CSXAliveWatch senderAlive = sender != nullptr ? sender->WatchAlive() : CSXAliveWatch();
  const CDeliveryScope scope;
  bool result = false;
  for (CSXListener* listener : recipients) {
    // A destroyed listener has left the set, so membership is also its liveness; one made at
    // its address meanwhile was no member when the delivery began and waits for the next.
    if (listeners.count(listener) == 0 || scope.Reborn(listener) || !listener->IsEnabled())
      continue;
    bool stop = false;
    result = step(listener, stop);
    if (!self.IsAlive() || (sender != nullptr && !senderAlive.IsAlive()) || stop) break;
    if (notification != nullptr && !notification->IsActive()) break;
  }
  return result;
}

bool CSXBroadcaster::DeliverUntilHandled(CSXBroadcaster* sender, const ListenerSet& listeners,
                                         CSXNotification* notification) {
  return Deliver(sender, listeners, notification, [&](CSXListener* listener, bool& stop) {
    const bool handled = listener->HandleNotification(sender, notification);
    stop = handled;
    return handled;
  });
}

void CSXBroadcaster::DeliverToAll(CSXBroadcaster* sender, const ListenerSet& listeners,
                                  CSXNotification* notification) {
  Deliver(sender, listeners, notification, [&](CSXListener* listener, bool&) {
    listener->HandleNotification(sender, notification);
    return false;
  });
}

CSXBroadcaster::BusyScope::BusyScope(CSXBroadcaster* owner, uint32_t bits)
    : m_pOwner(owner), m_ownerAlive(owner->WatchAlive()), m_nSaved(owner->m_nBusy) {
  owner->m_nBusy = static_cast<uint8_t>(owner->m_nBusy | bits);
}

CSXBroadcaster::BusyScope::~BusyScope() {
  if (m_ownerAlive.IsAlive()) m_pOwner->m_nBusy = m_nSaved;
}

void CSXBroadcaster::LinkBack(CSXListener* listener, CSXBroadcaster* broadcaster) {
  listener->m_broadcasters.insert(broadcaster);
}

void CSXBroadcaster::UnlinkBack(CSXListener* listener, CSXBroadcaster* broadcaster) {
  listener->m_broadcasters.erase(broadcaster);
}

CSXListener::~CSXListener() {
  CDeliveryScope::NoteDestroyed(this);
  while (!m_broadcasters.empty()) {
    CSXBroadcaster* broadcaster = *m_broadcasters.begin();
    broadcaster->OnListenerDestroyed(this);
    // A broadcaster that kept no link still must not be asked again. One that unlinked left the
    // first place to a later member, and is not searched for again: a page's manager hears
    // every drawing, and each search of its set would cost as much as the unlinking did.
    if (!m_broadcasters.empty() &&
        !std::less<CSXBroadcaster*>()(broadcaster, *m_broadcasters.begin())) {
      m_broadcasters.erase(broadcaster);
    }
  }
}
