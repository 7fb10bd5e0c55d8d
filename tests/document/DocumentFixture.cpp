/*
 * Builds documents for the tests and turns their state into text or bytes that can be compared.
 * Pages() and Branches() look up the managers in the document's kernel, and the other helpers
 * reach pages and topics through them. Dump() walks the pages, their topics and the document
 * properties in a fixed order, so equal states give equal text.
 */
#include "tests/document/DocumentFixture.h"

#include <sstream>

#include "framework/io/CSXMemoryFile.h"
#include "framework/serialize/CSXDocInfoSerializationItem.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "planning/tree/CLPTreeItemManager.h"

namespace ideora::test {

std::unique_ptr<CLMDocument> NewDocument() {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  return doc;
}

std::vector<CLPProject*> Pages(CLMDocument& doc) {
  auto* pages =
      GetManagerAs<CLPProjectManager>(*doc.GetKernel()->GetObjectManager(), ll_LPProjectManager);
  // Without a project manager the loop does not run and the list is empty. Branches() has no such
  // check and needs its manager to exist.
  std::vector<CLPProject*> out;
  for (int32_t i = 0; pages && i < pages->GetListCount(); ++i) out.push_back(pages->GetListItem(i));
  return out;
}

CLMBranchManager& Branches(CLMDocument& doc) {
  return *GetManagerAs<CLMBranchManager>(*doc.GetKernel()->GetObjectManager(), ll_LMBranchManager);
}

ILMBranchPos* Central(CLMDocument& doc, CLPProject* page) {
  return Branches(doc).GetRootBranchPos(page);
}

ILMBranchPos* AddTopic(CLMDocument& doc, ILMBranchPos* parent, const SXString& name) {
  doc.GetKernel()->BeginChange();
  ILMBranchPos* pos = Branches(doc).AddBranchPos(parent, 10, 20, false, nullptr);
  // Naming the topic inside the same change keeps it one step for the kernel. If no position was
  // made, the change is still closed and null is returned.
  if (pos) pos->GetBranch()->GetTask()->SetName(name);
  doc.GetKernel()->EndChange();
  return pos;
}

std::string Dump(CLMDocument& doc) {
  std::ostringstream out;
  for (CLPProject* page : Pages(doc)) {
    out << "page " << SXToUtf8(page->GetName()) << "\n";
    for (auto it = page->TreeItemManager()->Items(nullptr, false); !it.IsEnd(); it.Next()) {
      CLPTreeItem* item = it.Get();
      ILPTask* task = item->GetTask();
      ILMBranchPos* pos = Branches(doc).FindPos(item);
      // Two blanks for each level plus two more, so a topic at level 0 is indented by 2 and one at
      // level 1 by 4.
      out << std::string(static_cast<size_t>(item->GetLevel() + 1) * 2, ' ')
          << SXToUtf8(task ? task->GetName() : SXString());
      if (pos) out << " @" << pos->GetPosition().x << "," << pos->GetPosition().y;
      if (task && !task->GetHyperlink().empty()) out << " link " << SXToUtf8(task->GetHyperlink());
      if (task && !task->GetNote().empty()) out << " note " << SXToUtf8(task->GetNote());
      out << "\n";
    }
  }
  CSXKernelProperty* properties = doc.GetProperties();
  for (int32_t id = 288; id <= 308; ++id) {
    const CSXVariant* v = properties->GetProperty(id);
    // Some ids in the range have no property, such as 295 and 299 in a new document; they leave no
    // line.
    if (!v) continue;
    out << id << "=" << SXToUtf8(v->GetString()) << "/" << v->GetDouble() << "\n";
  }
  out << "path " << SXToUtf8(doc.GetDocumentPath()) << "\n";
  // Only the length of the document info is compared, so a change in its bytes that keeps the
  // length does not show.
  out << "info " << ItemBytes(*doc.GetDocInfo()).size() << "\n";
  return out.str();
}

std::vector<uint8_t> ItemBytes(ISXSerializationItem& item) {
  // Opened for writing without a buffer of its own; the archive then writes to a memory file,
  // whose position after Finish() is the payload's length.
  CSXArch ar(nullptr, 0, false);
  item.Prepare(ar);
  item.Serialize(ar);
  item.Finish(ar);
  auto* file = dynamic_cast<CSXMemoryFile*>(ar.GetFile());
  const auto* bytes = static_cast<const uint8_t*>(file->GetBuffer());
  return std::vector<uint8_t>(bytes, bytes + file->GetPosition());
}

}  // namespace ideora::test
