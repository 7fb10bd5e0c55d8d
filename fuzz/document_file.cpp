// Whole native map files over a map document with two pages: any bytes must either open or
// fail, never crash or hang, and a failed open must leave the document exactly as it was.
#include <unistd.h>

#include <QGuiApplication>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "framework/format/CLLFormatManager.h"
#include "framework/io/CSXMemoryFile.h"
#include "framework/serialize/CSXDocInfoSerializationItem.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<uint8_t> Payload(ISXSerializationItem& item) {
  CSXArch ar(nullptr, 0, false);
  item.Serialize(ar);
  auto* file = dynamic_cast<CSXMemoryFile*>(ar.GetFile());
  const auto* bytes = static_cast<const uint8_t*>(file->GetBuffer());
  return std::vector<uint8_t>(bytes, bytes + file->GetPosition());
}

// Every item's payload (the kernel's stored objects included) and the things around them that a
// load may touch.
struct State {
  std::vector<std::vector<uint8_t>> items;
  size_t kernelObjects = 0;
  std::vector<SXString> topics;
  SXString path;
  int32_t undoSteps = 0;
  bool operator==(const State&) const = default;
};

State Capture(CLMDocument& doc) {
  State s;
  for (ISXSerializationItem* item : doc.GetSerializationManager()->GetItems()) {
    s.items.push_back(Payload(*item));
  }
  s.kernelObjects = doc.GetKernel()->GetObjectManager()->GetAliveCount();
  doc.GetKernel()->GetObjectManager()->ForEachObject([&](CSXObject* o) {
    if (auto* task = dynamic_cast<CLPTask*>(o); task && o->IsAlive()) {
      s.topics.push_back(task->GetName());
    }
  });
  s.path = doc.GetDocumentPath();
  s.undoSteps = doc.GetStateUndoManager()->GetUndoCount();
  return s;
}

std::unique_ptr<CLMDocument> MakeDocument() {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  // The page views, so that their records (outline, map and view state of each page) are read.
  CLMViewManager::Install(*doc);
  doc->AddPage();
  doc->AddPage();
  auto* pages =
      GetManagerAs<CLPProjectManager>(*doc->GetKernel()->GetObjectManager(), ll_LPProjectManager);
  auto* branches =
      GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
  ILMBranchPos* central = branches->GetRootBranchPos(pages->GetListItem(0));
  doc->GetKernel()->BeginChange();
  branches->AddBranchPos(central, 5, 5, false, nullptr)->GetBranch()->GetTask()->SetName(u"A");
  doc->GetKernel()->EndChange();
  return doc;
}

}  // namespace

// Font configuration keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

// The outlines of the page views measure their texts with the platform's fonts.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<CLMDocument> doc = MakeDocument();
  static State before = Capture(*doc);
  static const std::string path = "/tmp/ideora-fuzz-document-" + std::to_string(getpid()) + ".qvid";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const bool ok = doc->LoadFromFile(SXFromUtf8(path));
  Check(doc->GetKernel()->GetChangeDepth() == 0);
  Check(!doc->GetStateUndoManager()->IsInStep());
  if (ok) {
    // Whatever opened must save again; then start over from the known document.
    Check(doc->SaveToFile(SXFromUtf8(path + ".out")));
    std::remove((path + ".out").c_str());
    doc = MakeDocument();
    before = Capture(*doc);
  } else {
    Check(Capture(*doc) == before);
  }
  return 0;
}
