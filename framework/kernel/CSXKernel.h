#pragma once
// The kernel: the model container of one document. It owns the object store, the two event
// managers and the change bracket, and is bound to the document's undo manager.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/CSXAlive.h"
#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXObjectManager.h"

class ISXUndoManager;
class CSXStateUndoManager;
class CSXKernelMessageBroadcaster;

// A message sent to the kernel's message listeners; each message class sets its kind.
struct SXKernelMessage {
  int32_t kind = 0;
};

// A listener of kernel messages; answers true when it handled the message.
class ISXKernelMessageListener {
 public:
  ISXKernelMessageListener() = default;
  ISXKernelMessageListener(const ISXKernelMessageListener&) = delete;
  ISXKernelMessageListener& operator=(const ISXKernelMessageListener&) = delete;
  virtual ~ISXKernelMessageListener();
  virtual bool OnKernelMessage(SXKernelMessage& message) = 0;
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  CSXKernelMessageBroadcaster* GetBroadcaster() const { return broadcaster_; }

 private:
  friend class CSXKernelMessageBroadcaster;
  CSXAliveToken alive_;
  CSXKernelMessageBroadcaster* broadcaster_ = nullptr;
  bool enabled_ = true;
};

class CSXKernelMessageBroadcaster {
 public:
  CSXKernelMessageBroadcaster() = default;
  CSXKernelMessageBroadcaster(const CSXKernelMessageBroadcaster&) = delete;
  CSXKernelMessageBroadcaster& operator=(const CSXKernelMessageBroadcaster&) = delete;
  ~CSXKernelMessageBroadcaster();
  void AddObserver(ISXKernelMessageListener* listener);
  void RemoveObserver(ISXKernelMessageListener* listener);
  const std::vector<ISXKernelMessageListener*>& GetObservers() const { return observers_; }
  // Offers the message to the enabled listeners in order until one answers true. A listener may
  // remove or destroy any listener or this broadcaster meanwhile; the walk skips what is gone
  // and answers false when the broadcaster itself went.
  bool DispatchToFirstHandler(SXKernelMessage& message);

 private:
  CSXAliveToken alive_;
  std::vector<ISXKernelMessageListener*> observers_;
};

class ISXKernel {
 public:
  virtual ~ISXKernel() = default;
  virtual bool SetObjectManager(CSXObjectManager* objectManager) = 0;
  virtual ISXUndoManager* GetUndoManager() const = 0;
  virtual void SetContext(CSXContext* context) = 0;
  virtual CSXObjectManager* GetObjectManager() const = 0;
  virtual CSXEventManagerT<CSXEventEnum>* GetEventManager() const = 0;
  virtual CSXKernelMessageBroadcaster* GetMessageBroadcaster() const = 0;
  virtual void BeginChange() = 0;
  virtual bool EndChange() = 0;
  virtual void CancelChange() = 0;
};

class CSXKernel : public ISXKernel {
 public:
  static constexpr int kDispatchRounds = 3;

  explicit CSXKernel(ISXUndoManager* undoManager);
  ~CSXKernel() override;
  CSXKernel(const CSXKernel&) = delete;
  CSXKernel& operator=(const CSXKernel&) = delete;

  // Takes ownership of the object manager.
  bool SetObjectManager(CSXObjectManager* objectManager) override;
  ISXUndoManager* GetUndoManager() const override { return undoManager_; }
  CSXStateUndoManager* GetStateUndoManager() const { return stateUndoManager_; }
  // Takes ownership of the context.
  void SetContext(CSXContext* context) override;
  CSXContext* GetContext() const { return context_.get(); }
  CSXObjectManager* GetObjectManager() const override { return objectManager_.get(); }
  CSXEventManagerT<CSXEventEnum>* GetEventManager() const override { return secondary_.get(); }
  CSXKernelEventManager* GetKernelEventManager() const { return kernelEvents_.get(); }
  CSXKernelMessageBroadcaster* GetMessageBroadcaster() const override { return messages_.get(); }
  void BeginChange() override;
  // False when the change could not be completed: the events it raised kept raising others
  // past the bound of the kernel event manager, or a listener refused it (RefuseChange); the
  // step was cancelled and reported.
  bool EndChange() override;
  void CancelChange() override;
  // Called by a listener while the outermost bracket dispatches its events: the change cannot be
  // carried through, so the whole step is cancelled at the bracket's end and `message` shown.
  // Ignored outside a dispatch; the first refusal's message is kept.
  void RefuseChange(const SXString& message);

  // Posts a kernel-property-changed event; delivered at the end of the outermost bracket.
  void PostKernelPropertyEvent(int32_t propertyId);
  int32_t GetChangeDepth() const { return depth_; }
  bool IsDispatching() const { return dispatching_; }

 private:
  ISXUndoManager* undoManager_;
  CSXStateUndoManager* stateUndoManager_;
  std::unique_ptr<CSXContext> context_;
  std::unique_ptr<CSXObjectManager> objectManager_;
  std::unique_ptr<CSXKernelEventManager> kernelEvents_;
  std::unique_ptr<CSXEventManagerT<CSXEventEnum>> secondary_;
  std::unique_ptr<CSXKernelMessageBroadcaster> messages_;
  int32_t depth_ = 0;
  bool dispatching_ = false;
  bool refused_ = false;
  SXString refusal_;
  CSXAliveToken alive_;
};

// The link from every kernel object to its kernel.
class CSXKernelContext : public CSXContext {
 public:
  CSXKernelContext() = default;
  explicit CSXKernelContext(CSXKernel* kernel) : kernel_(kernel) {}
  void SetKernel(CSXKernel* kernel) { kernel_ = kernel; }
  CSXKernel* GetKernel() const { return kernel_; }
  void BeginChange() override;
  bool EndChange() override;
  void CancelChange() override;
  CSXStateUndoManager* GetUndoManager() const override;

 private:
  CSXKernel* kernel_ = nullptr;
};

std::unique_ptr<CSXKernel> CreateKernel(ISXUndoManager* undoManager);

// The kernel of an object's context; null for objects outside a kernel.
CSXKernel* GetKernelOf(const CSXObject& object);
