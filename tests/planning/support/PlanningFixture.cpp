/*
 * Runs planning tests on a real kernel instead of a mock. The constructor joins an undo manager
 * and an event log to the kernel, and the accessors look managers up in its object store on every
 * call. Store and Load turn that store into bytes and back, so tests can compare whole states,
 * while Tree gives a short text of a project's structure.
 */
#include "tests/planning/support/PlanningFixture.h"

#include <cstdio>

#include "framework/io/CSXArch.h"

namespace ideora::test {

// Eight hex digits, the blank and the terminator take 10 of the 16 bytes. Take later drops the
// last blank.
int PlanningEventLog::OnEvent(Event& e) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x ", static_cast<unsigned>(e.GetID()));
  log_ += buf;
  if (onEvent) onEvent(e);
  return 0;
}

PlanningFixture::PlanningFixture(bool mapKernel) {
  LPRegisterPlanningManagers();
  kernel_ = mapKernel ? CreateMapKernel(&undo_) : CreatePlanningKernel(&undo_);
  kernel_->GetEventManager()->AttachListener(&log_);
}

// The log is declared after the kernel, so it would be destroyed first; detaching it and resetting
// the kernel here keeps the kernel from outliving its listener.
PlanningFixture::~PlanningFixture() {
  kernel_->GetEventManager()->DetachListener(&log_);
  kernel_.reset();
}

CLPProjectManager& PlanningFixture::Projects() {
  return *dynamic_cast<CLPProjectManager*>(Objects().GetManager(ll_LPProjectManager));
}

CLPTaskManager& PlanningFixture::Tasks() {
  return *dynamic_cast<CLPTaskManager*>(Objects().GetManager(ll_LPTaskManager));
}

CLPCalendarManagerMS& PlanningFixture::Calendars() {
  return *dynamic_cast<CLPCalendarManagerMS*>(Objects().GetManager(ll_LPCalendarManagerMS));
}

CSXKernelProperty& PlanningFixture::Properties() {
  return *GetKernelProperties(Objects());
}

CLPProject* PlanningFixture::AddPage() {
  CLPProject* project = Projects().CreateProject();
  project->GetRootTask()->AddSubtask(0);
  return project;
}

std::vector<CLPTask*> PlanningFixture::AddChildren(ILPTask* parent,
                                                   const std::vector<std::string>& names) {
  std::vector<CLPTask*> out;
  kernel_->BeginChange();
  for (const std::string& name : names) {
    ILPTask* t = parent->AddSubtask(-1);
    t->SetName(SXFromUtf8(name));
    out.push_back(Task(t));
  }
  kernel_->EndChange();
  return out;
}

std::vector<uint8_t> PlanningFixture::Store(int32_t version) {
  CSXArch ar(nullptr, 0, false);
  Objects().SetWriteVersion(version);
  Objects().Serialize(ar);
  ISXBaseFile* file = ar.GetFile();
  // The position after writing is the byte count, so it must be read before the seek back to 0.
  std::vector<uint8_t> bytes(static_cast<size_t>(file->GetPosition()));
  file->Seek(0, 0);
  file->Read(bytes.data(), bytes.size(), 0);
  return bytes;
}

bool PlanningFixture::Load(const std::vector<uint8_t>& bytes) {
  // The archive takes a writable pointer, so it gets a copy and the caller's bytes stay
  // comparable.
  std::vector<uint8_t> copy = bytes;
  CSXArch ar(copy.data(), copy.size(), true);
  return Objects().Serialize(ar);
}

std::string PlanningFixture::Tree(CLPProject* project) {
  std::string out;
  auto walk = [&](auto&& self, CLPTreeItem* item) -> void {
    for (int32_t i = 0; i < item->GetChildCount(); ++i) {
      CLPTreeItem* child = item->ChildItem(i);
      ILPTask* task = child->GetTask();
      // No blank at the start or after a bracket: a with children b and c, at positions 0 and 1,
      // reads "a#0(b#0 c#1)". The root itself is left out.
      if (!out.empty() && out.back() != '(') out += ' ';
      out += task ? SXToUtf8(task->GetName()) : "?";
      out += "#" + std::to_string(child->GetTreePosition());
      if (child->GetChildCount() > 0) {
        out += '(';
        self(self, child);
        out += ')';
      }
    }
  };
  if (CLPTreeItem* root = project->GetTreeItemOf()) walk(walk, root);
  return out;
}

}  // namespace ideora::test
