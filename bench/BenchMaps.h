#pragma once
// Maps of many topics for the benchmarks that save, open or show whole documents, and the
// numbers they report beside the times.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "framework/undo/CSXUndoManager.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"

inline double HeapMB() {
  return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

inline double PeakRssMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// <temp>/<stem>-<pid>: a name no other run of the benchmark uses at the same time.
inline std::string BenchTempPath(const std::string& stem) {
  return (std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(getpid())))
      .string();
}

// One page: the central topic, 20 main topics and the rest spread below them, five to a
// topic. The tasks are made in one change; the map kernel adds the topics when it closes. With
// views, the page views draw it as well, as in the program.
inline std::unique_ptr<CLMDocument> BuildBenchMap(int topics, bool withViews = false) {
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  if (withViews) CLMViewManager::Install(*doc);
  doc->AddPage();
  CSXKernel& kernel = *doc->GetKernel();
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel.GetObjectManager(), ll_LMBranchManager);
  auto* pages = GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager);
  std::vector<ILPTask*> parents{
      branches->GetRootBranchPos(pages->GetListItem(0))->GetBranch()->GetTask()};
  parents.reserve(static_cast<size_t>(topics));
  kernel.BeginChange();
  for (int i = 1; i < topics; ++i) {
    ILPTask* task = parents[static_cast<size_t>(i < 21 ? 0 : (i - 1) / 5)]->AddSubtask(-1);
    task->SetName(u"Topic " + SXFromUtf8(std::to_string(i)));
    parents.push_back(task);
  }
  kernel.EndChange();
  doc->GetUndoManager()->ClearHistory();
  return doc;
}

// The file of a map of that many topics at <temp>/<stem>-<pid>-<topics>.qvid, saved on first
// use; each size is built once and the files go when the program ends.
inline const std::string& SavedBenchMap(const std::string& stem, int topics,
                                        bool withViews = false) {
  struct Files : std::map<int, std::string> {
    ~Files() {
      for (const auto& entry : *this) std::filesystem::remove(entry.second);
    }
  };
  static Files files;
  auto it = files.find(topics);
  if (it == files.end()) {
    const std::string path = BenchTempPath(stem) + "-" + std::to_string(topics) + ".qvid";
    BuildBenchMap(topics, withViews)->SaveToFile(SXFromUtf8(path));
    it = files.emplace(topics, path).first;
  }
  return it->second;
}
