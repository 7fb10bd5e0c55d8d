/*
 * Brings a foreign file into an open map document. LMImportByCode picks the reader: the document's
 * own loader, the planning conversion here, or a function registered through LMSetImporter. The
 * planning conversion reads the file into a separate kernel, then copies pages with their tasks,
 * resources and assignments across in that order, and has LMFinishImport lay the map out. Two
 * tables filled during the copy tie source tasks and resources to their new counterparts, which is
 * how assignments are joined again. LMImportAsOpening wraps an import in one command, ended on
 * success and cancelled on failure.
 */
#include "document/import/LMImportEntryPoints.h"

#include <map>
#include <memory>

#include "document/CLMDocument.h"
#include "framework/core/SXPhaseTrace.h"
#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelSetup.h"
#include "framework/serialize/CSXSerializationKernelItem.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/core/CLPKernelClassIDDecoder.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/resources/CLPAssignment.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

// 'Q' sits in the lowest byte, so the value is 0x52505651 and its little-endian bytes spell QVPR.
constexpr int32_t kPlanningTag = 'Q' | ('V' << 8) | ('P' << 16) | ('R' << 24);
constexpr int32_t kPlanningTagOld = 0x37898563;
constexpr int32_t kPlanningMaxVersion = 11;

// The map is built on the first call, so a reader registered during static initialisation already
// finds it constructed.
std::map<int32_t, LMImporter>& Importers() {
  static std::map<int32_t, LMImporter> importers;
  return importers;
}

template <class T>
T* Manager(CSXKernel& kernel, ll_ClassID id) {
  return GetManagerAs<T>(*kernel.GetObjectManager(), id);
}

// Copies one task, then its subtasks depth first, and records each source and copy in `tasks`. The
// target has to exist already: a page brings its root task, and the loop below makes the rest.
void CopyTask(ILPTask& from, ILPTask& to, std::multimap<ILPTask*, ILPTask*>& tasks) {
  tasks.emplace(&from, &to);
  to.SetBaseCost(from.GetBaseCost());
  to.SetStartAndFinish(from.GetStartDate(), from.GetFinishDate());
  to.SetComplete(from.GetComplete());
  to.SetCompleteAtDate(from.GetCompleteDate());
  to.SetHasDeadline(from.HasDeadline());
  if (from.HasDeadline()) to.SetDeadline(from.GetDeadline());
  to.SetHyperlink(from.GetHyperlink(), from.GetHyperlinkNumber());
  // A task with subtasks is not copied as a milestone. The source is asked for the count because
  // the copy has no subtasks yet at this point.
  to.SetMilestone(from.IsMilestone() && from.GetSubtaskCount() == 0);
  to.SetName(from.GetName());
  to.SetNote(from.GetNote());
  for (int32_t i = 0; i < from.GetSubtaskCount(); ++i) {
    ILPTask* source = from.GetSubtask(i);
    ILPTask* copy = to.AddSubtask(i);
    if (source && copy) CopyTask(*source, *copy, tasks);
  }
}

}  // namespace

// Registering a code again replaces its reader, and an empty function removes it. Codes with a
// case of their own in LMImportByCode do not reach this table.
void LMSetImporter(int32_t code, LMImporter importer) {
  if (importer) {
    Importers()[code] = std::move(importer);
  } else {
    Importers().erase(code);
  }
}

void LMFinishImport(CLMDocument& document) {
  CSXKernel* kernel = document.GetKernel();
  auto* pages = kernel ? Manager<CLPProjectManager>(*kernel, ll_LPProjectManager) : nullptr;
  auto* branches = kernel ? Manager<CLMBranchManager>(*kernel, ll_LMBranchManager) : nullptr;
  // Returning before BeginChange keeps the begin and end calls paired.
  if (!pages || !branches) return;
  kernel->BeginChange();
  for (int32_t i = 0; i < pages->GetListCount(); ++i) {
    CLPProject* page = pages->GetListItem(i);
    CLPTreeItem* root = page ? page->GetTreeItemOf() : nullptr;
    // The central topic is the branch of the root's first child, so a page with an empty tree is
    // passed over.
    ILMBranchPos* central = root && root->GetChildCount() > 0
                                ? branches->FindBranchPosByTreeItem(root->GetChild(0))
                                : nullptr;
    // The branch's present side and ordering are handed back in, so the layout keeps the
    // arrangement the reader chose.
    if (central && central->GetBranch())
      branches->ArrangeMap(central, central->GetBranch()->GetSide(),
                           central->GetBranch()->GetTopicOrdering());
  }
  kernel->EndChange();
}

bool LMImportProjectDocument(CLMDocument& document, const SXString& path, SXString& error) {
  CSXKernel* kernel = document.GetKernel();
  CSXStateUndoManager* undo = document.GetStateUndoManager();
  if (!kernel || !undo) {
    error = u"The document is not ready for an import.";
    return false;
  }
  CSXArch ar(path, true);
  if (!ar.IsOpen()) {
    error = u"The planning document cannot be opened.";
    return false;
  }
  // The file opens with four numbers: tag, version, item count and the id of the first item. One
  // error check after the reads covers them all.
  int32_t tag = 0, version = 0, items = 0, item = 0;
  ar.ReadLong(tag);
  ar.ReadLong(version);
  ar.ReadLong(items);
  ar.ReadLong(item);
  if (ar.HasError() || (tag != kPlanningTag && tag != kPlanningTagOld)) {
    error = u"The file is not a planning document.";
    return false;
  }
  // Version 11 still passes and 12 is refused. The first item has to be the kernel item, since it
  // is the one read below.
  if (version > kPlanningMaxVersion || item != CSXSerializationKernelItem::kItemId) {
    error = u"The planning document was written by a newer version or holds no plan.";
    return false;
  }
  // The plan is read into a kernel of its own first: nothing reaches the document unless the
  // whole plan reads.
  CSXStateUndoManager scratchUndo;
  // Declared after scratchUndo, so the kernel is destroyed first and the undo manager it was given
  // outlives it.
  std::unique_ptr<CSXKernel> plan = CreatePlanningKernel(&scratchUndo);
  if (!plan) {
    error = u"The planning kernel cannot be made.";
    return false;
  }
  // Files of version 9 and before numbered their classes from 0.
  plan->GetObjectManager()->SetClassIDDecoder(std::make_unique<CLPKernelClassIDDecoder>());
  CSXSerializationKernelItem payload(plan.get(), &scratchUndo);
  if (!payload.Serialize(ar) || ar.HasError()) {
    error = u"The planning document is damaged.";
    return false;
  }
  auto* sourcePages = Manager<CLPProjectManager>(*plan, ll_LPProjectManager);
  auto* sourceResources = Manager<CLPResourceManager>(*plan, ll_LPResourceManager);
  auto* sourceAssignments = Manager<CLPAssignmentManager>(*plan, ll_LPAssignmentManager);
  auto* pages = Manager<CLPProjectManager>(*kernel, ll_LPProjectManager);
  auto* resources = Manager<CLPResourceManager>(*kernel, ll_LPResourceManager);
  auto* assignments = Manager<CLPAssignmentManager>(*kernel, ll_LPAssignmentManager);
  // Only the page managers are required. Without a resource or assignment manager on either side,
  // the pages and tasks still come across.
  if (!sourcePages || !pages) {
    error = u"The planning document holds no pages.";
    return false;
  }

  // From here on there is no failure return, so the command and the change opened here are both
  // closed below.
  undo->BeginCommand(0);
  kernel->BeginChange();
  // Keyed by the source objects, because a source assignment names its task and resource by those
  // pointers.
  std::multimap<ILPTask*, ILPTask*> tasks;
  std::map<ILPResource*, ILPResource*> people;
  for (int32_t i = 0; i < sourcePages->GetListCount(); ++i) {
    CLPProject* source = sourcePages->GetListItem(i);
    ILPProject* page = source ? pages->AddProject() : nullptr;
    if (!page) continue;
    page->SetName(source->GetName());
    page->SetAuthor(source->GetAuthor());
    page->SetCompany(source->GetCompany());
    page->SetStartDate(source->GetStartDate());
    page->SetFinishDate(source->GetFinishDate());
    // Copying starts at the root task the new page already has; AddSubtask makes only the levels
    // below it.
    if (ILPTask* from = source->GetRootTask(); from && page->GetRootTask())
      CopyTask(*from, *page->GetRootTask(), tasks);
  }
  if (sourceResources && resources) {
    for (IteratorT<ILPResource*> it = sourceResources->GetResources(); !it.IsEnd(); it.Next()) {
      ILPResource* from = it.Get();
      ILPResource* to = from ? resources->AddResource(from->GetType(), false) : nullptr;
      if (!to) continue;
      people[from] = to;
      to->SetName(from->GetName());
      to->SetText1(from->GetText1());
      to->SetText2(from->GetText2());
      to->SetEMail(from->GetEMail());
      to->SetStdCost(from->GetStdCost());
      to->SetStdCostUnit(from->GetStdCostUnit());
      to->SetCostAccrual(from->GetCostAccrual());
    }
  }
  if (sourceAssignments && assignments) {
    for (IteratorT<ILPAssignment*> it = sourceAssignments->GetAssignments(0); !it.IsEnd();
         it.Next()) {
      ILPAssignment* from = it.Get();
      // A null assignment and one whose resource was not copied both end up as people.end() and
      // are skipped.
      auto person = from ? people.find(from->GetResource()) : people.end();
      if (person == people.end()) continue;
      // A task that was not copied gives an empty range, so its assignment is dropped without a
      // special case.
      auto [first, last] = tasks.equal_range(from->GetTask());
      for (auto t = first; t != last; ++t)
        assignments->AddAssignment(person->second, t->second, from->GetUse());
    }
  }
  // The copy's change ends before the layout, which opens a change of its own over the completed
  // pages.
  kernel->EndChange();
  LMFinishImport(document);
  // The topics show their task information, as after a project import.
  if (auto* branches = Manager<CLMBranchManager>(*kernel, ll_LMBranchManager)) {
    kernel->BeginChange();
    for (const auto& [from, to] : tasks) {
      // Tasks without a branch are passed over. The mask 0x17 covers bits 0, 1, 2 and 4.
      if (ILMBranch* branch = branches->FindBranchByTask(to))
        if (auto* b = dynamic_cast<CLMBranch*>(branch)) branches->SetFlags(b, 0x17, true);
    }
    kernel->EndChange();
  }
  undo->EndCommand();
  undo->ClearHistory();
  return true;
}

bool LMImportAsOpening(CLMDocument& document, const std::function<bool()>& import) {
  CSXStateUndoManager* undo = document.GetStateUndoManager();
  // Without an undo manager, or with a step already open, no command is opened here and the
  // caller's step takes the changes.
  if (!undo || undo->IsInStep()) return import();
  document.BeginCommand();
  // The baseline is made after the command opens and before the import runs, so the import's
  // changes all come after it.
  undo->MakeStepBaseline();
  const bool ok = import();
  if (ok) {
    SXPhaseTrace::Mark("import made");
    document.EndCommand();
    SXPhaseTrace::Mark("import step closed");
  } else {
    document.CancelCommand();
  }
  return ok;
}

bool LMImportByCode(CLMDocument& document, int32_t code, const SXString& path, SXString& error) {
  switch (code) {
    case kLMImportNative:
      // The loader reports only success or failure, so the reason is set here. A native map is not
      // marked as imported.
      if (document.LoadFromFile(path)) return true;
      error = u"The map file cannot be read.";
      return false;
    case kLMImportPlanning:
    case kLMImportPlanningOld:
      if (!LMImportProjectDocument(document, path, error)) return false;
      document.SetFromImport(true);
      return true;
    default:
      break;
  }
  auto it = Importers().find(code);
  if (it == Importers().end()) {
    error = u"This kind of file cannot be imported here.";
    return false;
  }
  // The registered reader has filled `error` itself, so its text is passed on unchanged.
  if (!it->second(document, path, error)) return false;
  // Its links come from elsewhere: following one asks first.
  document.SetFromImport(true);
  return true;
}
