#pragma once
// Event managers queue events in groups and deliver them to their listeners in passes.

#include <cstdint>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/CSXAlive.h"
#include "framework/kernel/CSXKernelEvent.h"

template <class TEnum>
class CSXEventManagerT {
 public:
  using Event = CSXEventT<TEnum>;
  using Group = SXEventGroupT<TEnum>;
  using Listener = CSXEventListenerT<TEnum>;

  static constexpr int32_t kBudgetPerDispatch = 10000;
  static constexpr int32_t kPassesPerDispatch = 4;
  // A repeating manager gives up after this many passes: listeners that keep posting would
  // otherwise never let the dispatch end. Chains of linked tasks move one task per pass, so the
  // bound is far above any real chain.
  static constexpr int32_t kMaxRepeatPasses = 1000000;

  explicit CSXEventManagerT(bool keepHistory = false) {
    groups_.emplace_back();
    if (keepHistory) history_ = std::make_unique<std::map<TEnum, std::vector<Event*>>>();
  }
  CSXEventManagerT(const CSXEventManagerT&) = delete;
  CSXEventManagerT& operator=(const CSXEventManagerT&) = delete;
  virtual ~CSXEventManagerT() {
    for (Listener* l : listeners_) {
      auto& m = l->managers_;
      m.erase(std::remove(m.begin(), m.end(), this), m.end());
    }
    for (Group& g : groups_) DiscardGroup(g);
    if (history_) {
      for (auto& entry : *history_) {
        for (Event* e : entry.second) delete e;
      }
    }
  }

  void SetRefuseWhileDispatching(bool refuse) { refuse_ = refuse; }
  void SetRepeat(bool repeat) { repeat_ = repeat; }
  void SetLimited(bool limited) { limited_ = limited; }
  // A repeating dispatch ends after this many passes (at most kMaxRepeatPasses); the events still
  // queued then are dropped. Only reaching kMaxRepeatPasses counts as an overrun.
  void SetRepeatPassLimit(int32_t limit) { repeatLimit_ = std::clamp(limit, 1, kMaxRepeatPasses); }
  bool IsDispatching() const { return dispatching_; }

  bool Accepts() const {
    if (!dispatching_) return true;
    return limited_ ? budgetLeft_ > 0 : !refuse_;
  }

  // Takes ownership; an event the manager does not accept is deleted.
  void AddEvent(Event* event, bool dispatchNow) {
    if (event) {
      if (Accepts()) {
        groups_.back().push_back(event);
        --budgetLeft_;
      } else {
        delete event;
      }
    }
    if (dispatchNow) DispatchPending();
  }

  bool HasPendingEvents() const { return !groups_.front().empty(); }
  size_t GetGroupCount() const { return groups_.size(); }

  void AttachListener(Listener* listener) {
    if (!listener) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
    listener->managers_.push_back(this);
  }
  void DetachListener(Listener* listener) {
    if (!listener) return;
    ForgetListener(listener);
    auto& m = listener->managers_;
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
  }
  bool HasListener(const Listener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  }

  // False when a repeating dispatch stopped at kMaxRepeatPasses; the events still queued are
  // dropped then. A listener may destroy the manager: the dispatch ends there.
  bool DispatchPending() {
    if (dispatching_) return true;
    const CSXAliveWatch self = alive_.Watch();
    passesLeft_ = kPassesPerDispatch;
    budgetLeft_ = kBudgetPerDispatch;
    dispatching_ = true;
    bool overran = false;
    ForEachActive([](Listener* l) { l->OnDispatchBegin(); });
    if (!self.IsAlive()) return true;
    for (int32_t pass = 1;; ++pass) {
      --passesLeft_;
      groups_.emplace_back();
      Group group = std::move(groups_.front());
      groups_.pop_front();
      Deliver(group);
      if (!self.IsAlive()) {
        for (Event* e : group) delete e;
        return true;
      }
      DiscardGroup(group);
      if (limited_) {
        if (passesLeft_ <= 0) break;
      } else if (!repeat_) {
        break;
      }
      if (groups_.front().empty() && groups_.size() <= 1) break;
      if (pass >= repeatLimit_) {
        overran = pass >= kMaxRepeatPasses;
        break;
      }
    }
    ForEachActive([](Listener* l) { l->OnDispatchEnd(); });
    if (!self.IsAlive()) return !overran;
    for (Listener* l : std::vector<Listener*>(listeners_)) {
      if (HasListener(l)) l->suspended_ = false;
    }
    // Events raised in the last pass of a limited (or overrun) dispatch are dropped.
    if (!groups_.front().empty() || groups_.size() > 1) DiscardGroup(groups_.front());
    dispatching_ = false;
    return !overran;
  }

  // Drops the events of the current (first) group, as a cancelled bracket does.
  void DiscardCurrent() { DiscardGroup(groups_.front()); }

  void DiscardGroup(Group& group) {
    for (Event* e : group) {
      if (history_) {
        (*history_)[e->GetID()].push_back(e);
      } else {
        delete e;
      }
    }
    group.clear();
  }

  const std::map<TEnum, std::vector<Event*>>* GetHistory() const { return history_.get(); }

 private:
  friend class CSXEventListenerT<TEnum>;

  void ForgetListener(Listener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    ++detachments_;
  }

  template <class F>
  void ForEachActive(F f) {
    const CSXAliveWatch self = alive_.Watch();
    for (Listener* l : std::vector<Listener*>(listeners_)) {
      if (!self.IsAlive()) return;
      if (HasListener(l) && l->enabled_ && !l->suspended_) f(l);
    }
  }

  // A destroyed listener has detached itself, so being attached is also being alive. The group
  // was taken out of the queue before delivery, so nothing a listener does (post, discard, detach)
  // can change it: every listener reads the same group, uncopied.
  void Deliver(const Group& group) {
    const CSXAliveWatch self = alive_.Watch();
    for (Listener* l : std::vector<Listener*>(listeners_)) {
      if (!self.IsAlive()) return;
      if (!HasListener(l) || !l->enabled_ || l->suspended_) continue;
      // A listener may detach (or be destroyed) while it handles an event; look again only then.
      uint64_t seen = detachments_;
      bool there = true;
      auto stillThere = [&] {
        if (!self.IsAlive()) return false;
        if (there && seen != detachments_) {
          seen = detachments_;
          there = HasListener(l);
        }
        return there;
      };
      l->OnEventsBegin(group);
      for (Event* e : group) {
        if (!stillThere()) break;
        l->OnEvent(*e);
      }
      if (stillThere()) l->OnEventsEnd(group);
    }
  }

  bool refuse_ = true;
  bool repeat_ = false;
  int32_t repeatLimit_ = kMaxRepeatPasses;
  int32_t budgetLeft_ = kBudgetPerDispatch;
  int32_t passesLeft_ = kPassesPerDispatch;
  bool limited_ = false;
  bool dispatching_ = false;
  std::deque<Group> groups_;
  std::vector<Listener*> listeners_;
  uint64_t detachments_ = 0;
  std::unique_ptr<std::map<TEnum, std::vector<Event*>>> history_;
  CSXAliveToken alive_;
};

using CSXKernelEventManagerBase = CSXEventManagerT<CSXEventEnum>;

// Receives every posted event and hands a copy to the linked (secondary) manager.
class CSXKernelEventManager : public CSXEventManagerT<CSXEventEnum> {
 public:
  void SetLinkedManager(CSXEventManagerT<CSXEventEnum>* linked) { linked_ = linked; }
  CSXEventManagerT<CSXEventEnum>* GetLinkedManager() const { return linked_; }

  void PostEvent(CSXKernelEventBase* event, bool dispatchNow) {
    if (!event) return;
    if (linked_ && linked_->Accepts()) linked_->AddEvent(event->Clone(), false);
    AddEvent(event, dispatchNow);
  }

 private:
  CSXEventManagerT<CSXEventEnum>* linked_ = nullptr;
};
