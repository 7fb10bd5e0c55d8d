#pragma once
// A map document for the web exports' tests, with helpers that set what the exports read.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/kernel/CSXKernelProperty.h"
#include "interchange/web/CLMWebExport.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"

namespace ideora::test {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The text with every CR LF as "\n"; fails the test when a line end is not CR LF.
inline std::string Lines(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a CR alone at " << i;
      continue;
    }
    if (bytes[i] == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a LF alone at " << i;
    }
    out += bytes[i];
  }
  return out;
}

struct WebDoc : MapEditDoc {
  ILPTask* Task(ILMBranchPos* p) { return p->GetBranch()->GetTask(); }
  void SetProperty(int32_t id, const SXString& value) {
    Command([&] { doc->GetProperties()->SetString(id, value); });
  }
  void SetLink(ILMBranchPos* p, const HyperLinkRecord& record) {
    CLMSingleHyperLink link;
    link.AddLink(record);
    Command([&] { Task(p)->SetHyperlink(link.ToString(), -1); });
  }
  void SetNote(ILMBranchPos* p, const SXString& note) {
    Command([&] { Task(p)->SetNote(note); });
  }
  void Rename(ILMBranchPos* p, const SXString& name) {
    Command([&] { Task(p)->SetName(name); });
  }
};

}  // namespace ideora::test
