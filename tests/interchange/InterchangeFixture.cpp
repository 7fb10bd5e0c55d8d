/*
 * Builds small map documents through the kernel's managers and turns pages back into text. Name,
 * note and link belong to the task behind a topic's branch, so builders and dump alike go from
 * position to branch to task. Topics are edited between BeginChange and EndChange on the kernel,
 * while the dump only reads.
 */
#include "tests/interchange/InterchangeFixture.h"

#include <gtest/gtest.h>

#include "document/startup/LMStartup.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "framework/kernel/CSXKernel.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {
namespace {

CLPProjectManager& Pages(CLMDocument& doc) {
  return *GetManagerAs<CLPProjectManager>(*doc.GetKernel()->GetObjectManager(),
                                          ll_LPProjectManager);
}

CLMBranchManager& Branches(CLMDocument& doc) {
  return *GetManagerAs<CLMBranchManager>(*doc.GetKernel()->GetObjectManager(), ll_LMBranchManager);
}

// Goes depth first in child order, so a topic's line comes before those of its sub-topics. Name
// and note pass through RtfToPlainText, while the link is written as stored.
void DumpTopic(std::string& out, ILMBranchPos* pos, int level) {
  ILPTask* task = pos->GetBranch()->GetTask();
  out +=
      std::string(static_cast<size_t>(level) * 2, ' ') + SXToUtf8(RtfToPlainText(task->GetName()));
  if (!task->GetNote().empty()) {
    std::string note = SXToUtf8(RtfToPlainText(task->GetNote()));
    for (char& c : note) {
      if (c == '\n') c = '|';
    }
    out += " [" + note + "]";
  }
  if (!task->GetHyperlink().empty()) out += " <" + SXToUtf8(task->GetHyperlink()) + ">";
  out += "\n";
  for (int32_t i = 0; i < pos->GetChildCount(); ++i)
    DumpTopic(out, pos->GetChildBranchPos(i), level + 1);
}

}  // namespace

std::unique_ptr<CLMDocument> EmptyDocument() {
  LMDocumentStartup();
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  return doc;
}

// The page brings its main topic with it, so only the name has to be set here.
std::unique_ptr<CLMDocument> OnePageDocument() {
  auto doc = EmptyDocument();
  doc->AddPage();
  doc->GetKernel()->BeginChange();
  MainTopic(*doc, 0)->GetBranch()->GetTask()->SetName(u"Main");
  doc->GetKernel()->EndChange();
  return doc;
}

int32_t PageCount(CLMDocument& doc) {
  return Pages(doc).GetListCount();
}

ILMBranchPos* MainTopic(CLMDocument& doc, int32_t page) {
  return Branches(doc).GetRootBranchPos(Pages(doc).GetListItem(page));
}

ILMBranchPos* Add(CLMDocument& doc, ILMBranchPos* parent, const std::u16string& name,
                  const std::u16string& note, const std::u16string& link) {
  doc.GetKernel()->BeginChange();
  ILMBranchPos* pos = Branches(doc).AddBranchPos(parent, 0, 0, false, nullptr);
  ILPTask* task = pos->GetBranch()->GetTask();
  task->SetName(name);
  if (!note.empty()) task->SetNote(note);
  if (!link.empty()) task->SetHyperlink(link, 0);
  doc.GetKernel()->EndChange();
  return pos;
}

std::string DumpPage(CLMDocument& doc, int32_t page) {
  std::string out;
  DumpTopic(out, MainTopic(doc, page), 0);
  return out;
}

// The call with null between the two readings makes the second a fresh count. Without it the kept
// extent would be compared with itself.
SXRectD ExpectKeptExtentAsCounted(CSXDDrawManager& dm) {
  const SXRectD kept = dm.GetKeptContentBounds();
  dm.NotePlacedMove(nullptr);
  const SXRectD counted = dm.GetKeptContentBounds();
  EXPECT_EQ(kept.left, counted.left);
  EXPECT_EQ(kept.top, counted.top);
  EXPECT_EQ(kept.right, counted.right);
  EXPECT_EQ(kept.bottom, counted.bottom);
  return counted;
}

}  // namespace ideora::test
