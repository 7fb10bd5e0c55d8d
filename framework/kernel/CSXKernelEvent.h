#pragma once
// Kernel events: what a change of the model did, queued during a change bracket and delivered
// to the listeners of an event manager at the end of the outermost bracket.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/CSXSmallPool.h"
#include "framework/rtti/RTTITyped.h"

using CSXEventEnum = int32_t;

template <class TEnum>
class CSXEventManagerT;

template <class TEnum>
class CSXEventT : public RTTITyped<TEnum> {
 public:
  CSXEventT() = default;
  // A copy is a new event of its own: it is not held by the managers that hold the original.
  CSXEventT(const CSXEventT& other) : RTTITyped<TEnum>(other) {}
  CSXEventT& operator=(const CSXEventT&) { return *this; }

  virtual TEnum GetID() const = 0;
  TEnum GetClassID() const override { return GetID(); }
  bool IsKindOf(TEnum id) const override {
    (void)id;
    return false;
  }
  virtual CSXEventT* Clone() const = 0;

  // A change raises some twenty events per topic and frees them once delivered: small blocks
  // of their own keep that churn out of the general heap.
  static void* operator new(size_t size) { return SXSmallAllocate(size); }
  static void operator delete(void* block, size_t size) { SXSmallFree(block, size); }

 private:
  friend class CSXEventManagerT<TEnum>;
  // How many managers hold the event besides the one it was posted to (the kernel's event
  // manager hands its events to the linked manager without copying them: events do not change
  // once posted).
  uint32_t shares_ = 0;
};

// Common base of every model event.
class CSXKernelEventBase : public CSXEventT<CSXEventEnum> {};

// Kernel property changed (id 1): carries the id of the property.
class CSXEventUpdateKernelProp : public CSXKernelEventBase {
 public:
  static constexpr CSXEventEnum kID = 1;
  explicit CSXEventUpdateKernelProp(int32_t propertyId) : propertyId_(propertyId) {}
  CSXEventEnum GetID() const override { return kID; }
  bool IsKindOf(CSXEventEnum id) const override { return id == kID; }
  CSXEventUpdateKernelProp* Clone() const override {
    return new CSXEventUpdateKernelProp(propertyId_);
  }
  int32_t GetPropertyID() const { return propertyId_; }

 private:
  int32_t propertyId_;
};

template <class TEnum>
using SXEventGroupT = std::vector<CSXEventT<TEnum>*>;

template <class TEnum>
class CSXEventListenerT {
 public:
  using Event = CSXEventT<TEnum>;
  using Group = SXEventGroupT<TEnum>;

  CSXEventListenerT() = default;
  CSXEventListenerT(const CSXEventListenerT&) = delete;
  CSXEventListenerT& operator=(const CSXEventListenerT&) = delete;
  virtual ~CSXEventListenerT() { DetachFromAll(); }

  virtual int OnEventsBegin(const Group& group) {
    (void)group;
    return 0;
  }
  virtual int OnEventsEnd(const Group& group) {
    (void)group;
    return 0;
  }
  // Looks the event up in the subscription table: -1 when not subscribed, else the handler's
  // answer; 0 when the listener has no table.
  // A manager calls this only for a listener without a subscription table; a listener that has
  // one gets its handlers called directly, for the events it subscribed to and no others.
  virtual int OnEvent(Event& event) {
    if (handlers_.empty()) return 0;
    const Handler* handler = FindHandler(event.GetID());
    return handler ? (*handler)(event) : -1;
  }
  virtual int OnDispatchBegin() { return 0; }
  virtual int OnDispatchEnd() { return 0; }

  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsSuspended() const { return suspended_; }
  // Skip this listener for the rest of the current dispatch.
  void SetSuspended(bool suspended) { suspended_ = suspended; }
  const std::vector<CSXEventManagerT<TEnum>*>& GetManagers() const { return managers_; }

 protected:
  // A later subscription to the same event replaces the handler.
  void Subscribe(TEnum id, std::function<int(Event&)> handler) {
    if (Handler* known = FindHandler(id)) {
      *known = std::move(handler);
      return;
    }
    handlers_.emplace_back(std::move(handler));
    slotIds_.push_back(id);
    if (slotIds_.size() * 2 > index_.size()) {
      Reindex();
    } else {
      Place(id, static_cast<uint32_t>(handlers_.size()));
    }
  }
  void DetachFromAll() {
    std::vector<CSXEventManagerT<TEnum>*> managers;
    managers.swap(managers_);
    for (auto* manager : managers) manager->ForgetListener(this);
  }

 private:
  friend class CSXEventManagerT<TEnum>;
  using Handler = std::function<int(Event&)>;

  bool HasTable() const { return !handlers_.empty(); }
  static size_t Hash(TEnum id, size_t mask) {
    return (static_cast<uint32_t>(id) * 0x9E3779B1u >> 16) & mask;
  }
  // The handler of `id`, null when the listener did not subscribe to it. Open addressing over a
  // table at most half full: a probe or two in a few cache lines, where a tree of handlers took
  // a walk through scattered nodes for every event and listener.
  Handler* FindHandler(TEnum id) {
    const uint32_t slot = FindSlot(id);
    return slot ? &handlers_[slot - 1] : nullptr;
  }
  const Handler* FindHandler(TEnum id) const {
    const uint32_t slot = FindSlot(id);
    return slot ? &handlers_[slot - 1] : nullptr;
  }
  uint32_t FindSlot(TEnum id) const {
    if (index_.empty()) return 0;
    const size_t mask = index_.size() - 1;
    for (size_t at = Hash(id, mask);; at = (at + 1) & mask) {
      const uint32_t slot = index_[at];
      if (slot == 0 || slotIds_[slot - 1] == id) return slot;
    }
  }
  void Place(TEnum id, uint32_t slot) {
    const size_t mask = index_.size() - 1;
    size_t at = Hash(id, mask);
    while (index_[at] != 0) at = (at + 1) & mask;
    index_[at] = slot;
  }
  void Reindex() {
    size_t size = 16;
    while (size < slotIds_.size() * 4) size *= 2;
    index_.assign(size, 0);
    for (size_t i = 0; i < slotIds_.size(); ++i) Place(slotIds_[i], static_cast<uint32_t>(i + 1));
  }

  // Handlers in subscription order; a deque, so that a handler that subscribes to another event
  // while it runs is not moved.
  std::deque<Handler> handlers_;
  std::vector<TEnum> slotIds_;
  std::vector<uint32_t> index_;  // 1 + the handler's place, 0 for an empty slot
  std::vector<CSXEventManagerT<TEnum>*> managers_;
  bool suspended_ = false;
  bool enabled_ = true;
};
