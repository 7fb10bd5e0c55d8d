/*
 * Groups changes into nested brackets, so that the outermost one makes one undo step. Events
 * posted meanwhile wait in two queues, kernelEvents_ and the linked secondary_; the outermost
 * EndChange delivers them while the undo command is still open, then ends or cancels it. Each
 * BeginChange therefore needs one EndChange or CancelChange. Messages take a separate path, going
 * to the listeners in turn until one handles them.
 */
#include "framework/kernel/CSXKernel.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "framework/core/SXExactCast.h"
#include "framework/platform/SXMessageBox.h"
#include "framework/rtti/RTTIObject.h"
#include "framework/undo/CSXStateUndoManager.h"

ISXKernelMessageListener::~ISXKernelMessageListener() {
  if (broadcaster_) broadcaster_->RemoveObserver(this);
}

CSXKernelMessageBroadcaster::~CSXKernelMessageBroadcaster() {
  // A listener may outlive the broadcaster; its destructor would otherwise call RemoveObserver on
  // a dead object.
  for (ISXKernelMessageListener* l : observers_) l->broadcaster_ = nullptr;
}

void CSXKernelMessageBroadcaster::AddObserver(ISXKernelMessageListener* listener) {
  if (!listener || listener->broadcaster_ == this) return;
  // A listener has room for one broadcaster_, so adding it here first takes it off the other.
  if (listener->broadcaster_) listener->broadcaster_->RemoveObserver(listener);
  observers_.push_back(listener);
  listener->broadcaster_ = this;
}

void CSXKernelMessageBroadcaster::RemoveObserver(ISXKernelMessageListener* listener) {
  auto it = std::find(observers_.begin(), observers_.end(), listener);
  if (it == observers_.end()) return;
  observers_.erase(it);
  listener->broadcaster_ = nullptr;
}

bool CSXKernelMessageBroadcaster::DispatchToFirstHandler(SXKernelMessage& message) {
  const CSXAliveWatch self = alive_.Watch();
  using SObserver = std::pair<ISXKernelMessageListener*, CSXAliveWatch>;
  // A kernel has a few listeners and a page build sends a message per topic: the copy stays on
  // the stack unless there are many.
  constexpr size_t kOnStack = 8;
  std::array<SObserver, kOnStack> near;
  std::vector<SObserver> far;
  const size_t count = observers_.size();
  SObserver* observers = near.data();
  if (count > kOnStack) {
    far.resize(count);
    observers = far.data();
  }
  // Handlers may add, remove or destroy listeners, so the walk uses a copy with a watch on each.
  // One added by a handler misses this message.
  for (size_t i = 0; i < count; ++i) {
    ISXKernelMessageListener* l = observers_[i];
    observers[i] = {l, l->alive_.Watch()};
  }
  for (size_t i = 0; i < count; ++i) {
    ISXKernelMessageListener* l = observers[i].first;
    if (!self.IsAlive()) return false;
    if (!observers[i].second.IsAlive()) continue;
    // Tested at the listener's turn, since an earlier handler may have moved or disabled it.
    if (l->broadcaster_ == this && l->enabled_ && l->OnKernelMessage(message)) return true;
  }
  return false;
}

CSXKernel::CSXKernel(ISXUndoManager* undoManager)
    : undoManager_(undoManager),
      stateUndoManager_(GetStateUndoManagerOf(undoManager)),
      kernelEvents_(std::make_unique<CSXKernelEventManager>()),
      secondary_(std::make_unique<CSXEventManagerT<CSXEventEnum>>()),
      messages_(std::make_unique<CSXKernelMessageBroadcaster>()) {
  kernelEvents_->SetRefuseWhileDispatching(false);
  kernelEvents_->SetRepeat(true);
  kernelEvents_->SetLimited(false);
  kernelEvents_->SetLinkedManager(secondary_.get());
  secondary_->SetRefuseWhileDispatching(true);
  secondary_->SetRepeat(false);
  // Being limited, this queue takes up to 10000 events and 4 passes per dispatch; what is still
  // queued after the fourth pass is dropped.
  secondary_->SetLimited(true);
}

CSXKernel::~CSXKernel() {
  objectManager_.reset();
  context_.reset();
  messages_.reset();
  // Goes before secondary_, to which it holds a raw pointer.
  kernelEvents_.reset();
  secondary_.reset();
}

bool CSXKernel::SetObjectManager(CSXObjectManager* objectManager) {
  objectManager_.reset(objectManager);
  if (objectManager_) objectManager_->SetContext(context_.get());
  // With no bracket open, this empty one delivers the events queued so far.
  BeginChange();
  EndChange();
  return true;
}

void CSXKernel::SetContext(CSXContext* context) {
  // Resetting to the pointer already held would delete the context and keep its dead address.
  if (context_.get() != context) context_.reset(context);
}

void CSXKernel::BeginChange() {
  // Brackets made by listeners during delivery are not counted. EndChange and CancelChange test
  // the same flag, which keeps depth_ balanced.
  if (dispatching_) return;
  if (depth_++ == 0 && undoManager_) undoManager_->BeginCommand(0);
}

bool CSXKernel::EndChange() {
  if (dispatching_) return true;
  // An end without a begin is ignored instead of unbalancing every later bracket.
  if (depth_ <= 0) return false;
  // After two begins the first end takes depth_ from 2 to 1 and delivers nothing; the second
  // reaches 0 and goes on.
  if (--depth_ != 0) return true;
  // A listener may close the document, and the kernel with it; then the undo manager still ends
  // its step when it outlived the kernel.
  const CSXAliveWatch self = alive_.Watch();
  ISXUndoManager* const undoManager = undoManager_;
  const auto* undoObject = dynamic_cast<const RTTIObject*>(undoManager);
  const CSXAliveWatch undoAlive = undoObject ? undoObject->WatchAlive() : CSXAliveWatch();
  dispatching_ = true;
  bool overran = false;
  // Listeners of the secondary queue may post to the main one, which has already finished its
  // dispatch; the next round picks those events up.
  for (int round = 0; round < kDispatchRounds && self.IsAlive(); ++round) {
    if (kernelEvents_->HasPendingEvents() || secondary_->HasPendingEvents()) {
      // The dispatch stands left of the || so that it still runs after an earlier round overran.
      overran = !kernelEvents_->DispatchPending() || overran;
      if (self.IsAlive()) secondary_->DispatchPending();
    }
  }
  const bool undoUsable = undoManager && (self.IsAlive() || undoAlive.IsAlive());
  const bool refused = self.IsAlive() && refused_;
  if (overran || refused) {
    // Events that keep raising events would never end, and a refused change cannot be carried
    // through: the step is cancelled instead.
    const SXString message =
        overran ? SXString(
                      u"The change could not be completed because it kept causing further "
                      u"changes. It was undone.")
                : refusal_;
    if (refused) {
      // Events still queued belong to the cancelled step.
      kernelEvents_->DiscardCurrent();
      secondary_->DiscardCurrent();
      refused_ = false;
      refusal_ = SXString();
    }
    // dispatching_ is still set here, so brackets opened while the undo manager rolls back are
    // ignored.
    if (undoUsable) undoManager->CancelCommand();
    if (self.IsAlive()) dispatching_ = false;
    ShowMessageBox(message, SXString(), kSXMBIconError);
    return false;
  }
  if (undoUsable) undoManager->EndCommand();
  if (self.IsAlive()) dispatching_ = false;
  return true;
}

void CSXKernel::CancelChange() {
  if (dispatching_ || depth_ <= 0) return;
  // A nested cancel only leaves its own bracket; the events stay queued and the outermost call
  // decides.
  if (--depth_ != 0) return;
  kernelEvents_->DiscardCurrent();
  secondary_->DiscardCurrent();
  if (undoManager_) undoManager_->CancelCommand();
}

void CSXKernel::RefuseChange(const SXString& message) {
  // Counts only during delivery, and the first refusal's message is the one shown.
  if (!dispatching_ || refused_) return;
  refused_ = true;
  refusal_ = message;
}

void CSXKernel::PostKernelPropertyEvent(int32_t propertyId) {
  // Only queued: delivery waits for the next outermost EndChange, or a later pass if one is
  // running.
  kernelEvents_->PostEvent(new CSXEventUpdateKernelProp(propertyId), false);
}

void CSXKernelContext::BeginChange() {
  if (kernel_) kernel_->BeginChange();
}

bool CSXKernelContext::EndChange() {
  // Without a kernel the answer is false, as for an end without a begin.
  return kernel_ ? kernel_->EndChange() : false;
}

void CSXKernelContext::CancelChange() {
  if (kernel_) kernel_->CancelChange();
}

CSXStateUndoManager* CSXKernelContext::GetUndoManager() const {
  return kernel_ ? kernel_->GetStateUndoManager() : nullptr;
}

std::unique_ptr<CSXKernel> CreateKernel(ISXUndoManager* undoManager) {
  return std::make_unique<CSXKernel>(undoManager);
}

CSXKernel* GetKernelOf(const CSXObject& object) {
  // Runs for every event posted.
  auto* context = SXExactCast<CSXKernelContext>(object.GetContext());
  return context ? context->GetKernel() : nullptr;
}
