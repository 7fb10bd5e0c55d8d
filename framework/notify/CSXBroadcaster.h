#pragma once
// The observer pair of the framework. Each side keeps the other in an address-ordered set (small
// for the few links most objects have: CSXPtrSet), and destroying either side undoes the links
// on both. A send stops at the first listener that handles the
// notification or clears its active bit; a broadcast reaches every enabled listener until one
// clears the active bit. Delivery is synchronous and takes no lock. A listener may attach, detach
// or destroy any listener, the broadcaster or the sender while it handles a notification: every
// delivery checks the liveness guard after each listener and touches nothing that is gone.

#include <cstdint>

#include "framework/notify/CSXNotification.h"
#include "framework/notify/CSXPtrSet.h"
#include "framework/rtti/RTTIObject.h"

class CSXListener;

class CSXBroadcaster : public virtual RTTIObject {
  SX_DECLARE_RTTI(CSXBroadcaster)

 public:
  enum BusyBits : uint32_t { kSending = 0x1, kBroadcasting = 0x2 };
  using ListenerSet = CSXPtrSet<CSXListener>;

  CSXBroadcaster() = default;
  ~CSXBroadcaster() override;
  CSXBroadcaster(const CSXBroadcaster&) = delete;
  CSXBroadcaster& operator=(const CSXBroadcaster&) = delete;

  virtual void RemoveAllListeners();
  virtual void AddListener(CSXListener* listener);
  virtual void RemoveListener(CSXListener* listener);
  virtual bool HasListener(CSXListener* listener) const;
  virtual bool SendNotification(CSXNotification* notification);
  virtual void BroadcastNotification(CSXNotification* notification);

  uint32_t GetBusyBits() const { return m_nBusy; }
  bool IsSending() const { return (m_nBusy & kSending) != 0; }
  bool IsBroadcasting() const { return (m_nBusy & kBroadcasting) != 0; }
  const ListenerSet& GetListeners() const { return m_listeners; }

 protected:
  friend class CSXListener;

  // Called by a listener that is being destroyed: every link to it must go.
  virtual void OnListenerDestroyed(CSXListener* listener);

  // Delivery over one of this object's listener sets, on behalf of `sender`. Both walk a copy of
  // the set but skip listeners detached (or destroyed) meanwhile, and stop when a listener
  // destroys this object or the sender; a listener that destroys itself only ends its own turn.
  bool DeliverUntilHandled(CSXBroadcaster* sender, const ListenerSet& listeners,
                           CSXNotification* notification);
  void DeliverToAll(CSXBroadcaster* sender, const ListenerSet& listeners,
                    CSXNotification* notification);

  // Sets busy bits for the length of a delivery and restores the previous ones, so that nested
  // deliveries keep the outer state; touches nothing when the owner was destroyed meanwhile.
  class BusyScope {
   public:
    BusyScope(CSXBroadcaster* owner, uint32_t bits);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    CSXBroadcaster* m_pOwner;
    CSXAliveWatch m_ownerAlive;
    uint8_t m_nSaved;
  };

  // Links without the checks of AddListener and RemoveListener, for subclasses that keep
  // listeners in sets of their own.
  static void LinkBack(CSXListener* listener, CSXBroadcaster* broadcaster);
  static void UnlinkBack(CSXListener* listener, CSXBroadcaster* broadcaster);

 private:
  template <class Step>
  bool Deliver(CSXBroadcaster* sender, const ListenerSet& listeners, CSXNotification* notification,
               Step step);

  // A large page holds a broadcaster in every zone: the busy bits sit in the bytes the set
  // leaves after its last member.
  [[no_unique_address]] ListenerSet m_listeners;
  uint8_t m_nBusy = 0;
};

class CSXListener : public virtual RTTIObject {
  SX_DECLARE_RTTI(CSXListener)

 public:
  using BroadcasterSet = CSXPtrSet<CSXBroadcaster>;

  CSXListener() = default;
  ~CSXListener() override;
  CSXListener(const CSXListener&) = delete;
  CSXListener& operator=(const CSXListener&) = delete;

  // True means handled.
  virtual bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) = 0;

  bool IsEnabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  const BroadcasterSet& GetBroadcasters() const { return m_broadcasters; }

 private:
  friend class CSXBroadcaster;

  // As the broadcaster's busy bits: the flag lives in the bytes after the set.
  [[no_unique_address]] BroadcasterSet m_broadcasters;
  bool m_bEnabled = true;
};
