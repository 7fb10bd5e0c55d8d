/*
 * Tests the import of planning documents into a map document by writing files, importing them and
 * inspecting the result. WritePlan builds a plan in a planning kernel and stores it behind a short
 * header; one test imports that file and reads the plan back, another damages the same bytes and
 * expects a refusal with a message. The last test composes its files number by number, because it
 * needs class numbers that WritePlan does not produce. Every import attempt gets a fresh Doc, so
 * that no result depends on an earlier one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/CLMDocument.h"
#include "document/import/LMImportEntryPoints.h"
#include "document/startup/LMStartup.h"
#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernelSetup.h"
#include "framework/serialize/CSXSerializationKernelItem.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/resources/CLPAssignment.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {
namespace {

// With the low byte stored first the tag reads QVPR at the start of the file, so changing byte 0
// alone is enough to spoil it.
constexpr int32_t kTag = 'Q' | ('V' << 8) | ('P' << 16) | ('R' << 24);

// A planning document with two pages, a phase with two tasks, a resource and one assignment.
void WritePlan(const std::filesystem::path& path, int32_t tag, int32_t version) {
  LMDocumentStartup();
  // Declared before the kernel that receives its address, so it is destroyed after the kernel.
  CSXStateUndoManager undo;
  std::unique_ptr<CSXKernel> plan = CreatePlanningKernel(&undo);
  auto* pages = GetManagerAs<CLPProjectManager>(*plan->GetObjectManager(), ll_LPProjectManager);
  auto* resources =
      GetManagerAs<CLPResourceManager>(*plan->GetObjectManager(), ll_LPResourceManager);
  auto* assignments =
      GetManagerAs<CLPAssignmentManager>(*plan->GetObjectManager(), ll_LPAssignmentManager);
  plan->BeginChange();
  ILPProject* first = pages->AddProject();
  first->SetName(u"Plan");
  first->SetAuthor(u"Ana");
  ILPTask* phase = first->GetRootTask()->AddSubtask(0);
  phase->SetName(u"Phase");
  ILPTask* a = phase->AddSubtask(0);
  a->SetName(u"Dig");
  a->SetNote(u"deep");
  phase->AddSubtask(1)->SetName(u"Fill");
  pages->AddProject()->SetName(u"Second");
  ILPResource* worker = resources->AddResource(0, false);
  worker->SetName(u"Worker");
  assignments->AddAssignment(worker, a, 0.5);
  plan->EndChange();
  CSXArch ar(SXFromUtf8(path.string()), false);
  // The header is four numbers of four bytes each: the version starts at byte 4 and the object
  // data at byte 16. The refusal test relies on both offsets.
  ar.WriteLong(tag);
  ar.WriteLong(version);
  ar.WriteLong(1);
  ar.WriteLong(30);
  // The object manager gets the same version as the header, so the data behind the header matches
  // what the header announces.
  plan->GetObjectManager()->SetWriteVersion(version);
  CSXSerializationKernelItem item(plan.get(), &undo);
  // ASSERT_TRUE returns from the function it stands in, which is why WritePlan returns void. A
  // failure here ends WritePlan, but the calling test runs on.
  ASSERT_TRUE(item.Serialize(ar));
  ar.Close();
}

// Owns one initialised document for a single import attempt. Pages() looks the manager up in the
// kernel at each call and returns a reference that is valid only while the Doc lives.
struct Doc {
  Doc() : doc(std::make_unique<CLMDocument>()) { doc->InitDocument(); }
  CLPProjectManager& Pages() {
    return *GetManagerAs<CLPProjectManager>(*doc->GetKernel()->GetObjectManager(),
                                            ll_LPProjectManager);
  }
  std::unique_ptr<CLMDocument> doc;
};

TEST(ImportEntryPoints, APlanningDocumentBringsPagesTasksResourcesAndAssignmentsWithNothingToUndo) {
  TempDir dir;
  const auto path = dir.file("plan.qvp");
  WritePlan(path, kTag, 11);
  Doc d;
  // Counted first because the test does not assume that a new document has no pages. The imported
  // pages are appended, so index "before" is the first of them, the one named Plan.
  const int32_t before = d.Pages().GetListCount();
  SXString error;
  EXPECT_FALSE(d.doc->IsFromImport());
  ASSERT_TRUE(LMImportByCode(*d.doc, kLMImportPlanning, SXFromUtf8(path.string()), error))
      << SXToUtf8(error);
  // Its links ask before they open.
  EXPECT_TRUE(d.doc->IsFromImport());
  ASSERT_EQ(d.Pages().GetListCount(), before + 2);
  CLPProject* page = d.Pages().GetListItem(before);
  EXPECT_EQ(page->GetName(), u"Plan");
  EXPECT_EQ(page->GetAuthor(), u"Ana");
  ILPTask* phase = page->GetRootTask()->GetSubtask(0);
  ASSERT_NE(phase, nullptr);
  EXPECT_EQ(phase->GetName(), u"Phase");
  ASSERT_EQ(phase->GetSubtaskCount(), 2);
  ILPTask* dig = phase->GetSubtask(0);
  EXPECT_EQ(dig->GetNote(), u"deep");
  EXPECT_EQ(phase->GetSubtask(1)->GetName(), u"Fill");
  auto* assignments = GetManagerAs<CLPAssignmentManager>(*d.doc->GetKernel()->GetObjectManager(),
                                                         ll_LPAssignmentManager);
  IteratorT<ILPAssignment*> it = assignments->GetTaskAssignments(dig, 0);
  ASSERT_FALSE(it.IsEnd());
  EXPECT_EQ(it.Get()->GetResource()->GetName(), u"Worker");
  EXPECT_DOUBLE_EQ(it.Get()->GetUse(), 0.5);
  // Together with CanUndo below this shows that the import left no undo step, so a user cannot
  // undo into a half-imported state.
  EXPECT_EQ(d.doc->GetStateUndoManager()->GetUndoCount(), 0);
  EXPECT_FALSE(d.doc->GetStateUndoManager()->CanUndo());
}

TEST(ImportEntryPoints, RefusedFilesSayWhyAndLeaveTheDocumentAlone) {
  TempDir dir;
  const auto good = dir.file("good.qvp");
  WritePlan(good, kTag, 11);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  struct Case {
    const char* name;
    std::string content;
  };
  // Each damaged copy changes one thing in a file known to be complete, so a refusal can be traced
  // to that change.
  std::string wrongTag = bytes;
  wrongTag[0] = 'X';
  std::string newer = bytes;
  // Byte 4 is the low byte of the version, so 11 becomes 12 and the other three bytes stay zero.
  newer[4] = 12;
  const Case cases[] = {
      {"wrong tag", wrongTag},
      {"newer version", newer},
      {"cut short", bytes.substr(0, bytes.size() / 2)},
      {"only the header", bytes.substr(0, 16)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.file(std::string(c.name) + ".qvp");
    // The stream is a temporary, destroyed at the end of this statement, so the content is flushed
    // and closed before the import opens the path.
    std::ofstream(path, std::ios::binary) << c.content;
    Doc d;
    const int32_t pages = d.Pages().GetListCount();
    SXString error;
    EXPECT_FALSE(LMImportProjectDocument(*d.doc, SXFromUtf8(path.string()), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(d.Pages().GetListCount(), pages);
  }
  Doc d;
  SXString error;
  // The planning file is intact here, but it is imported under the OPML code: the code chooses the
  // reader, not the content. The failed import must also leave the document unmarked as imported.
  EXPECT_FALSE(LMImportByCode(*d.doc, kLMImportOPML, SXFromUtf8(good.string()), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(d.doc->IsFromImport());
}

// Planning files of version 9 and before numbered their classes from 0 (a link was 8, a project
// 12): they are read through the old numbers; newer files keep theirs.
TEST(ImportEntryPoints, OlderPlanningFilesReadThroughTheOldClassNumbers) {
  TempDir dir;
  // Writes one file and returns its path, so the call can stand among the arguments of the import:
  // arguments are evaluated before the function body runs, and the file exists by then.
  auto write = [&](const char* name, int32_t version, int32_t linkClass) {
    Bytes b;
    b.i32(kTag).i32(version).i32(1).i32(30);
    // The object store: two links between no tasks, then the undo limit of the kernel item.
    b.i32(version).i32(2);
    // Each link is its class number, its id, -1 for both tasks, then 0.5, 0 and 1. Only the class
    // number differs between the cases.
    for (int32_t id : {70, 71}) b.i32(linkClass).i32(id).i32(-1).i32(-1).f64(0.5).i32(0).i32(1);
    b.i32(10);
    const auto path = dir.file(name);
    WriteWholeFile(path, b.data());
    return SXFromUtf8(path.string());
  };
  struct Case {
    const char* name;
    int32_t version;
    int32_t linkClass;
    bool read;
  };
  const Case cases[] = {
      {"old.qvp", 9, 8, true},
      {"current.qvp", 11, ll_LPLink, true},
      // Version 10 numbers its classes as today: 8 is no class.
      {"ten.qvp", 10, 8, false},
      {"unknown-old.qvp", 9, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    const int32_t pages = d.Pages().GetListCount();
    SXString error;
    EXPECT_EQ(
        LMImportByCode(*d.doc, kLMImportPlanning, write(c.name, c.version, c.linkClass), error),
        c.read)
        << SXToUtf8(error);
    // Holds for accepted files too, since they contain links but no project.
    EXPECT_EQ(d.Pages().GetListCount(), pages);
  }
}

}  // namespace
}  // namespace ideora::test
