#pragma once
// The task information of the selected topics, shown and edited in the Task Info pane: which of
// start, due date and duration the map shows on the topics, the dates, the duration with its
// unit, the names of the assigned resources and the completion. The first selected topic's
// values are shown; a changed value is written to every selected topic as one undo step.

#include <cstdint>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"
#include "mapedit/controller/LMMapDialogs.h"

class CLMDocument;
class ILMBranch;
class ILPTask;

// The task-field flags a topic keeps: which task values the map shows on it.
namespace lmtaskfield {
inline constexpr int32_t kStart = 1;
inline constexpr int32_t kDue = 2;
inline constexpr int32_t kDuration = 4;
inline constexpr int32_t kResources = 8;
inline constexpr int32_t kCompletion = 16;
}  // namespace lmtaskfield

class CLMTaskInfoFloatDlgData : public CSXDlgData {
 public:
  CSXValueStateT<bool> startShown{0, false};
  CSXValueStateT<bool> dueShown{1, false};
  CSXValueStateT<bool> durationShown{2, false};
  CSXValueStateT<double> start{3, 0.0};  // day number
  CSXValueStateT<double> due{4, 0.0};    // day number
  CSXValueStateT<SXString> resources{5};
  CSXValueStateT<double> duration{6, 0.0};    // in the unit below
  CSXValueStateT<double> completion{7, 0.0};  // 0 to 1
  CSXValueStateT<int32_t> unit{8, 2};         // 1 hours, 2 days, 3 weeks, 4 months
  CSXValueStateT<bool> editable{9, false};
};

class CLMTaskInfoFloatDlgController : public CSXDialogController,
                                      public CSXValueStateListener,
                                      public ILMTaskInfoDialogController {
 public:
  static constexpr int32_t kMaxDuration = 1200;

  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMTaskInfoFloatDlgData* Data() const { return static_cast<CLMTaskInfoFloatDlgData*>(GetData()); }
  int32_t RunModal() override { return 1; }
  int32_t ShowDialog() override { return 0; }

  // ILMSelectionDialogController.
  void SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                       CLMIdeoraViewController* controller, CLMDocument* document) override;
  // ILMTaskInfoDialogController: the assigned resources' names joined by ";".
  SXString GetResourceText(ILPTask* task) override;

  // Loads the first topic's values, marking those in which the others differ; never writes.
  void SetSelection(CLMDocument* document, std::vector<ILMBranch*> topics);
  // The same topics again, after the model changed under the pane.
  void ReloadFromModel();
  // Reloads when an edit was written since the last load: the form calls it after it applied,
  // so that values the kernel derived (a due date from a duration) show.
  void ReloadIfWritten();
  // A document window closed: nothing selected, the pane disabled.
  void ResetData();
  void RefreshDialog() override { ReloadFromModel(); }

  // Delete Task Info: no field shown, every assignment and the completion of the selected
  // tasks removed, their progress symbols taken off; one undo step.
  void ClearTaskInfo();
  // Remove Symbols: the selected topics that carry a progress symbol lose it and their tasks'
  // completion becomes 0; one undo step.
  void ResetCompletion();
  static bool HasProgressSymbol(const ILMBranch* branch);
  bool HasSelection() const { return !topics_.empty(); }
  const std::vector<ILMBranch*>& Topics() const { return topics_; }
  CLMDocument* GetDocument() const { return document_; }

  void OnValueStateChanged(CSXBaseValueState* state, int32_t id) override;

 private:
  void Load();
  // Writes the value with the id to every selected topic and its task.
  void Write(int32_t id);
  void WriteTo(ILMBranch* branch, int32_t id);
  void Refresh();
  // Deletes the resources this pane made for the shown topics that no task uses any more.
  void DropUnusedCreated();

  CLMDocument* document_ = nullptr;
  std::vector<ILMBranch*> topics_;
  // Ids of the resources made by resource edits since the selection was loaded.
  std::vector<int32_t> created_;
  bool wrote_ = false;
};
