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
        for (Event* e : entry.second) Release(e);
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
        Release(event);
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
  // Whether an event of this id, posted now, would reach one of the listeners attached now or
  // be kept: a listener without a subscription table hears every event, a disabled or suspended
  // one may be woken before the dispatch. A raiser may leave out an event nobody hears, where
  // no listener that hears it can attach before the dispatch.
  bool IsHeard(TEnum id) const {
    if (history_) return true;
    for (const Listener* l : listeners_) {
      if (!l->HasTable() || l->FindHandler(id)) return true;
    }
    return false;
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
        for (Event* e : group) Release(e);
        return true;
      }
      DiscardGroup(group);
      // The ids of a large group are not kept for the next, mostly small, ones.
      if (ids_.capacity() > kKeptIds) std::vector<TEnum>().swap(ids_);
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
    for (Listener* l : listeners_) l->suspended_ = false;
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
        Release(e);
      }
    }
    group.clear();
  }

  const std::map<TEnum, std::vector<Event*>>* GetHistory() const { return history_.get(); }

 protected:
  // The event is held by one more manager: each that holds it releases it once.
  static void Share(Event* event) { ++event->shares_; }
  static void Release(Event* event) {
    if (event->shares_ > 0) {
      --event->shares_;
    } else {
      delete event;
    }
  }

 private:
  friend class CSXEventListenerT<TEnum>;

  void ForgetListener(Listener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    ++detachments_;
  }

  // The listeners as they are when a walk over them starts: listeners attached meanwhile wait
  // for the next walk. Only the dispatch walks them, and a dispatch does not nest, so one buffer
  // serves every walk.
  void TakeSnapshot() {
    snapshot_.assign(listeners_.begin(), listeners_.end());
    snapshotDetachments_ = detachments_;
  }
  // A listener of the snapshot that has not been detached since (a destroyed listener has
  // detached itself); the list is searched only when something was detached.
  bool StillListening(const Listener* l) const {
    return detachments_ == snapshotDetachments_ || HasListener(l);
  }

  template <class F>
  void ForEachActive(F f) {
    const CSXAliveWatch self = alive_.Watch();
    TakeSnapshot();
    for (size_t k = 0;; ++k) {
      if (!self.IsAlive() || k >= snapshot_.size()) return;
      Listener* l = snapshot_[k];
      if (StillListening(l) && l->enabled_ && !l->suspended_) f(l);
    }
  }

  // A destroyed listener has detached itself, so being attached is also being alive. The group
  // was taken out of the queue before delivery, so nothing a listener does (post, discard, detach)
  // can change it: every listener reads the same group, uncopied.
  // A listener with a subscription table gets its handlers called for the events it subscribed
  // to, found by the events' ids read once per group; the others get every event through
  // OnEvent. Either way in group order, each listener in attachment order.
  void Deliver(const Group& group) {
    const CSXAliveWatch self = alive_.Watch();
    TakeSnapshot();
    bool idsRead = false;
    for (size_t k = 0;; ++k) {
      if (!self.IsAlive() || k >= snapshot_.size()) return;
      Listener* l = snapshot_[k];
      if (!StillListening(l) || !l->enabled_ || l->suspended_) continue;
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
      if (!stillThere()) continue;
      if (l->HasTable()) {
        if (!idsRead) {
          ids_.resize(group.size());
          for (size_t i = 0; i < group.size(); ++i) ids_[i] = group[i]->GetID();
          idsRead = true;
        }
        for (size_t i = 0; i < group.size(); ++i) {
          typename Listener::Handler* handler = l->FindHandler(ids_[i]);
          if (!handler) continue;
          (*handler)(*group[i]);
          if (!stillThere()) break;
        }
      } else {
        for (Event* e : group) {
          l->OnEvent(*e);
          if (!stillThere()) break;
        }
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
  std::vector<Listener*> snapshot_;
  uint64_t snapshotDetachments_ = 0;
  std::vector<TEnum> ids_;  // the ids of the group being delivered
  static constexpr size_t kKeptIds = 4096;
  std::unique_ptr<std::map<TEnum, std::vector<Event*>>> history_;
  CSXAliveToken alive_;
};

using CSXKernelEventManagerBase = CSXEventManagerT<CSXEventEnum>;

// Receives every posted event and hands it to the linked (secondary) manager too.
class CSXKernelEventManager : public CSXEventManagerT<CSXEventEnum> {
 public:
  void SetLinkedManager(CSXEventManagerT<CSXEventEnum>* linked) { linked_ = linked; }
  CSXEventManagerT<CSXEventEnum>* GetLinkedManager() const { return linked_; }

  void PostEvent(CSXKernelEventBase* event, bool dispatchNow) {
    if (!event) return;
    if (linked_ && linked_->Accepts()) {
      Share(event);
      linked_->AddEvent(event, false);
    }
    AddEvent(event, dispatchNow);
  }
  // Whether a posted event of this id would reach a listener here or in the linked manager.
  bool IsHeardByAny(CSXEventEnum id) const {
    return IsHeard(id) || (linked_ && linked_->IsHeard(id));
  }

 private:
  CSXEventManagerT<CSXEventEnum>* linked_ = nullptr;
};
