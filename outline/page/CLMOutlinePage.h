#pragma once
// The outline of a page bound to the page's topics. The page's map controller will fill and
// maintain the outline's rows; until it does, a binding stands in its place: it builds one node
// per topic, follows the kernel's change batches, turns collapsing, editing and selection in the
// outline into changes of the model, and hears the outline's sync messages as the controller
// will. The controller takes this place by implementing ILMOutlineBinding.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/kernel/CSXKernelEvent.h"
#include "framework/notify/CSXBroadcaster.h"
#include "outline/page/CLMGridControl.h"
#include "outline/page/CLMOutlineEditor.h"

class CSXKernel;
class ILMBranchPos;
class ILPProject;

class ILMOutlineBinding {
 public:
  virtual ~ILMOutlineBinding() = default;
  // Sets the outline's columns up and fills its rows.
  virtual void Attach(CLMGridControl& grid) = 0;
  // Lets go of the outline before it is destroyed.
  virtual void Detach() = 0;
  // Builds the rows again from the model.
  virtual void Refresh() = 0;
};

// The document's switch of automatic topic numbering (a kernel property, false when unset).
inline constexpr int32_t kLMPropAutoNumbering = 304;

class CLMOutlineTopicBinding : public ILMOutlineBinding,
                               public CSXListener,
                               public CSXEventListenerT<CSXEventEnum> {
 public:
  CLMOutlineTopicBinding(CSXKernel& kernel, ILPProject* page);
  ~CLMOutlineTopicBinding() override;

  void Attach(CLMGridControl& grid) override;
  void Detach() override;
  void Refresh() override;

  // The topics of the selected rows, in row order.
  std::vector<ILMBranchPos*> GetSelectedTopics() const;
  // Called after each selection change of the outline.
  void SetSelectionCallback(std::function<void()> callback) { onSelection_ = std::move(callback); }
  // The topic of an outline row, or null.
  ILMBranchPos* TopicOfRow(CSXGridControlRow* row) const;
  CSXGridControlNode* NodeOfTopic(ILMBranchPos* topic) const;
  // The sync messages heard so far (kind, value, extra), for whoever watches the binding.
  struct SyncRecord {
    int32_t kind;
    intptr_t value;
    intptr_t extra;
  };
  const std::vector<SyncRecord>& GetSyncLog() const { return syncLog_; }

  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  int OnEvent(Event& event) override;
  int OnDispatchEnd() override;

 private:
  class TopicData;
  void SetUpColumns();
  bool IsNumbering() const;
  void Rebuild();
  void AddTopic(CSXGridControlNode* parent, ILMBranchPos* topic);
  std::vector<ILMBranchPos*> PageTopics() const;
  void ApplyText(ILMBranchPos* topic, const SXString& text);
  void ApplyExpanded(ILMBranchPos* topic, bool expanded);

  CSXKernel& kernel_;
  ILPProject* page_;
  class CSXStateUndoManager* undo_ = nullptr;
  CLMGridControl* grid_ = nullptr;
  std::unique_ptr<CLMOutlineTextEditor> editor_;
  std::map<ILMBranchPos*, std::unique_ptr<TopicData>> data_;
  std::map<ILMBranchPos*, CSXGridControlNode*> nodes_;
  std::vector<std::pair<ILMBranchPos*, int32_t>> shape_;
  std::function<void()> onSelection_;
  std::vector<SyncRecord> syncLog_;
  bool dirty_ = false;
  bool rebuilding_ = false;
  bool applying_ = false;
};
