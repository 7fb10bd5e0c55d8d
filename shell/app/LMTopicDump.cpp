#include "shell/app/LMTopicDump.h"

#include <string>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/tree/CLPTreeItem.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "view/platform/QtStrings.h"

namespace {

void Write(ILMBranchPos* topic, int depth, std::FILE* out) {
  ILPTask* task = topic->GetBranch() ? topic->GetBranch()->GetTask() : nullptr;
  const std::string name = task ? SXToUtf8(LMToPlainText(task->GetName())) : std::string();
  std::fprintf(out, "%s%s\n", std::string(static_cast<size_t>(depth) * 2, ' ').c_str(),
               name.c_str());
  for (int32_t i = 0; i < topic->GetChildCount(); ++i)
    if (ILMBranchPos* child = topic->GetChildBranchPos(i)) Write(child, depth + 1, out);
}

}  // namespace

int LMDumpTopics(const QString& path, std::FILE* out) {
  CLMDocument doc;
  doc.InitDocument();
  // The page views are an item of the file like any other.
  CLMViewManager::Install(doc);
  if (!doc.LoadFromFile(FromQString(path))) {
    std::fprintf(stderr, "cannot read %s\n", path.toLocal8Bit().constData());
    return 1;
  }
  CSXKernel* kernel = doc.GetKernel();
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager);
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
  if (!pages || !branches) return 1;
  for (int32_t i = 0; i < pages->GetListCount(); ++i) {
    CLPProject* page = pages->GetListItem(i);
    std::fprintf(out, "page %d\n", i + 1);
    CLPTreeItem* root = page ? page->GetTreeItemOf() : nullptr;
    for (int32_t k = 0; root && k < root->GetChildCount(); ++k)
      if (ILMBranchPos* top = branches->FindBranchPosByTreeItem(root->GetChild(k)))
        Write(top, 1, out);
  }
  return 0;
}
