#pragma once
// Kernel events: what a change of the model did, queued during a change bracket and delivered
// to the listeners of an event manager at the end of the outermost bracket.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <functional>
#include <vector>

#include "framework/rtti/RTTITyped.h"

using CSXEventEnum = int32_t;

template <class TEnum>
class CSXEventT : public RTTITyped<TEnum> {
 public:
  virtual TEnum GetID() const = 0;
  TEnum GetClassID() const override { return GetID(); }
  bool IsKindOf(TEnum id) const override {
    (void)id;
    return false;
  }
  virtual CSXEventT* Clone() const = 0;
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
class CSXEventManagerT;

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
  virtual int OnEvent(Event& event) {
    if (subscriptions_.empty()) return 0;
    auto it = subscriptions_.find(event.GetID());
    return it == subscriptions_.end() ? -1 : it->second(event);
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
  void Subscribe(TEnum id, std::function<int(Event&)> handler) {
    subscriptions_[id] = std::move(handler);
  }
  void DetachFromAll() {
    std::vector<CSXEventManagerT<TEnum>*> managers;
    managers.swap(managers_);
    for (auto* manager : managers) manager->ForgetListener(this);
  }

 private:
  friend class CSXEventManagerT<TEnum>;

  std::map<TEnum, std::function<int(Event&)>> subscriptions_;
  std::vector<CSXEventManagerT<TEnum>*> managers_;
  bool suspended_ = false;
  bool enabled_ = true;
};
