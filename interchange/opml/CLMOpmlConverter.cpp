#include "interchange/opml/CLMOpmlConverter.h"

#include <optional>
#include <utility>
#include <vector>

#include "document/CLMDocument.h"
#include "document/import/LMImportEntryPoints.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "interchange/textoutline/LMOutlineText.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"

namespace {

CLMBranchManager* Branches(CLMDocument* doc) {
  CSXKernel* kernel = doc ? doc->GetKernel() : nullptr;
  return kernel ? GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager)
                : nullptr;
}

// The stored form of a link typed as text in another program.
SXString StoredLink(const OPMLOutlineRecord& record) {
  static constexpr int32_t kKinds[] = {kLinkUrl, kLinkFile, kLinkEmail};
  const int32_t kind =
      record.linkKind >= 0 && record.linkKind <= 2 ? kKinds[record.linkKind] : kLinkUrl;
  CLMSingleHyperLink link;
  link.AddLink(HyperLinkRecord{SXFromUtf8(record.link), kind, 0});
  return link.ToString();
}

void Fill(ILMBranchPos* pos, const OPMLOutlineRecord& record) {
  // A topic's branch is looked up through its task each time it is asked for.
  ILMBranch* branch = pos ? pos->GetBranch() : nullptr;
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  if (!task) return;
  task->SetNote(SXFromUtf8(record.note));
  task->SetName(SXFromUtf8(record.text.empty() ? record.title : record.text));
  if (!record.noLink) task->SetHyperlink(StoredLink(record), 0);
}

}  // namespace

std::string CLMOpmlConverter::LinkUrl(const SXString& stored, int32_t& kind) const {
  kind = 0;
  CLMSingleHyperLink link;
  if (!link.FromString(stored) || link.GetLinkCount() == 0) return SXToUtf8(stored);
  const HyperLinkRecord* record = link.GetLink(0);
  // A link to a topic of this map means nothing to another program.
  if (record->kind == kLinkTopic || record->kind == kLinkNone) return {};
  if (record->kind == kLinkFile || record->kind == kLinkFolder) kind = 1;
  if (record->kind == kLinkEmail) kind = 2;
  return SXToUtf8(record->target);
}

void CLMOpmlConverter::CollectOutline(OPMLOutlineRecord& record, ILMBranchPos* pos) {
  std::vector<std::pair<OPMLOutlineRecord*, ILMBranchPos*>> work{{&record, pos}};
  while (!work.empty()) {
    auto [into, from] = work.back();
    work.pop_back();
    if (ILPTask* task = from->GetBranch() ? from->GetBranch()->GetTask() : nullptr) {
      into->text = SXToUtf8(LMOutlinePlainText(task->GetName()));
      into->note = SXToUtf8(LMOutlinePlainText(task->GetNote()));
      into->link = LinkUrl(task->GetHyperlink(), into->linkKind);
      into->noLink = into->link.empty();
    }
    std::vector<std::pair<OPMLOutlineRecord*, ILMBranchPos*>> children;
    for (int32_t i = 0; i < from->GetChildCount(); ++i) {
      if (ILMBranchPos* child = from->GetChildBranchPos(i))
        children.emplace_back(into->AddChild(), child);
    }
    // Pushed in reverse so that they are filled in order (the order does not change the tree).
    work.insert(work.end(), children.rbegin(), children.rend());
  }
}

bool CLMOpmlConverter::ExportFromDocument() {
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  CLMBranchManager* branches = Branches(document_);
  if (!kernel || !branches || !root_) return false;
  if (CSXKernelProperty* properties = document_->GetProperties()) {
    root_->headTitle = SXToUtf8(properties->GetString(kPropTitle));
    root_->ownerName = SXToUtf8(properties->GetString(kPropAuthor));
  }
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
  CLPProject* page = pages && pages->GetListCount() > 0 ? pages->GetListItem(0) : nullptr;
  ILMBranchPos* central = page ? branches->GetRootBranchPos(page) : nullptr;
  if (!central) return false;
  CollectOutline(*root_, central);
  // Without a document title the map's main topic names the outline, as it does on reading.
  if (root_->headTitle.empty()) root_->headTitle = root_->text;
  return true;
}

bool CLMOpmlConverter::ImportToDocument() {
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  CLMBranchManager* branches = Branches(document_);
  if (!kernel || !branches || !root_) return false;
  ILPProject* page = document_->AddPage();
  ILMBranchPos* central = page ? branches->GetRootBranchPos(page) : nullptr;
  if (!central) return false;
  kernel->BeginChange();
  if (CSXKernelProperty* properties = document_->GetProperties()) {
    properties->SetString(kPropTitle, SXFromUtf8(root_->headTitle));
    properties->SetString(kPropAuthor, SXFromUtf8(root_->ownerName));
  }
  // The page is built at once: no event per topic, and everything that follows the page
  // (sizes, sums of the phases, schedule, views) brought up to date once from the finished
  // page, which is then laid out once.
  branches->BeginPageBuild(central);
  Fill(central, *root_);
  // Every outline names its topic.
  std::optional<CLPTaskManager::SLPNamedBuild> named;
  named.emplace(GetManagerAs<CLPTaskManager>(*kernel->GetObjectManager(), ll_LPTaskManager));
  if (ILPTask* task = central->GetBranch()->GetTask(); task && task->GetName().empty())
    task->SetName(SXFromUtf8(root_->headTitle));
  // The outlines go straight under the main topic, so that a written map reads back as it was.
  std::vector<std::pair<const OPMLOutlineRecord*, ILMBranchPos*>> work{{root_, central}};
  while (!work.empty()) {
    auto [record, pos] = work.back();
    work.pop_back();
    std::vector<std::pair<const OPMLOutlineRecord*, ILMBranchPos*>> children;
    for (const auto& child : record->children) {
      ILMBranchPos* made = branches->AddBranchPos(pos, 0.0, 0.0, false, nullptr);
      if (!made) continue;
      Fill(made, *child);
      children.emplace_back(child.get(), made);
    }
    work.insert(work.end(), children.rbegin(), children.rend());
  }
  named.reset();
  branches->EndPageBuild(true);
  kernel->EndChange();
  return true;
}
