#pragma once
// A kernel with the planning managers, an undo manager, and an event log on the views' side.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/kernel/CSXKernelSetup.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/core/LPPlanningManagers.h"
#include "planning/events/CLPEventManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItemManager.h"

namespace ideora::test {

// Records the ids of delivered events, in hexadecimal, separated by blanks.
class PlanningEventLog : public CSXEventListenerT<CSXEventEnum> {
 public:
  int OnEvent(Event& e) override;
  std::string Take() {
    std::string out;
    out.swap(log_);
    if (!out.empty()) out.pop_back();
    return out;
  }
  // Called with every delivered event (payload checks).
  std::function<void(Event&)> onEvent;

 private:
  std::string log_;
};

class PlanningFixture {
 public:
  explicit PlanningFixture(bool mapKernel = true);
  ~PlanningFixture();

  CSXKernel& Kernel() { return *kernel_; }
  CSXObjectManager& Objects() { return *kernel_->GetObjectManager(); }
  CSXStateUndoManager& Undo() { return undo_; }
  CLPProjectManager& Projects();
  CLPTaskManager& Tasks();
  CLPCalendarManagerMS& Calendars();
  CSXKernelProperty& Properties();
  PlanningEventLog& Log() { return log_; }

  // A new page and its central topic (the root task's first subtask).
  CLPProject* AddPage();
  static CLPTask* Task(ILPTask* task) { return dynamic_cast<CLPTask*>(task); }
  static CLPTreeItem* Item(ILPTask* task) { return Task(task)->GetTreeItemOf(); }
  // Adds subtasks named `names` under `parent`, in one change.
  std::vector<CLPTask*> AddChildren(ILPTask* parent, const std::vector<std::string>& names);

  // The object store in the file's form.
  std::vector<uint8_t> Store(int32_t version = 11);
  // Loads a stored object store into this kernel; false when refused.
  bool Load(const std::vector<uint8_t>& bytes);
  // "name(pos)" of every item of the project's tree in pre-order, children in brackets.
  static std::string Tree(CLPProject* project);

 private:
  CSXStateUndoManager undo_;
  std::unique_ptr<CSXKernel> kernel_;
  PlanningEventLog log_;
};

}  // namespace ideora::test
