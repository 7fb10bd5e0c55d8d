/*
 * Loads a map file into a document of its own and prints its topics as text. Dump does the loading
 * and goes through the pages and their top topics; Write prints one topic and then calls itself
 * for the children. The public functions differ only in the callback that supplies the text after
 * the topic's name.
 */
#include "shell/app/LMTopicDump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dialogs/taskinfo/LMResourceText.h"
#include "framework/values/CSXDateTime.h"
#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/tree/CLPTreeItem.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "view/platform/QtStrings.h"

namespace {

using LMTopicLine = std::function<std::string(CSXKernel& kernel, ILMBranchPos* topic)>;

// Prints a topic before its children, indented by two spaces a level: a top topic has depth 1 and
// two spaces, its children have four. An empty `line` prints the name alone.
void Write(CSXKernel& kernel, ILMBranchPos* topic, int depth, std::FILE* out,
           const LMTopicLine& line) {
  ILPTask* task = topic->GetBranch() ? topic->GetBranch()->GetTask() : nullptr;
  // A topic without a task still gets its line, with an empty name, so the outline keeps its
  // shape.
  std::string name = task ? SXToUtf8(LMToPlainText(task->GetName())) : std::string();
  // One topic a line: the line breaks of a text are written as spaces.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  std::fprintf(out, "%s%s%s\n", std::string(static_cast<size_t>(depth) * 2, ' ').c_str(),
               name.c_str(), line ? line(kernel, topic).c_str() : "");
  for (int32_t i = 0; i < topic->GetChildCount(); ++i)
    if (ILMBranchPos* child = topic->GetChildBranchPos(i))
      Write(kernel, child, depth + 1, out, line);
}

std::string Date(double dayNumber) {
  CSXDateTime date;
  // A day number that cannot be turned into a date is written as "-", so the field is never empty.
  if (!date.FromDayNumber(dayNumber)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// Declared ahead because the public functions call it before its body. The unnamed namespace below
// is the same one, so both name one function.
int Dump(const QString& path, std::FILE* out, const LMTopicLine& line);

}  // namespace

int LMDumpTopics(const QString& path, std::FILE* out) {
  return Dump(path, out, nullptr);
}

int LMDumpTasks(const QString& path, std::FILE* out) {
  return Dump(path, out, [](CSXKernel& kernel, ILMBranchPos* topic) {
    ILMBranch* branch = topic->GetBranch();
    ILPTask* task = branch ? branch->GetTask() : nullptr;
    if (!task) return std::string();
    char text[160];
    // Only the low five flag bits are printed. Completion is a fraction turned into a rounded
    // percentage: 0.456 gives 46. The strings from Date live until the call ends, so their
    // pointers stay valid.
    std::snprintf(text, sizeof text, " | flags=%d start=%s due=%s duration=%g/%d complete=%d",
                  branch->GetFlags() & 0x1F, Date(task->GetStartDate()).c_str(),
                  Date(task->GetFinishDate()).c_str(), task->GetDurationInUnits(),
                  task->GetDurationUnit(),
                  static_cast<int>(std::lround(task->GetComplete() * 100)));
    // The resources are added outside the fixed buffer, so a long list is not cut off.
    return std::string(text) + " resources=" + SXToUtf8(LMGetResourceText(kernel, task));
  });
}

int LMDumpBoxes(const QString& path, std::FILE* out) {
  return Dump(path, out, [](CSXKernel&, ILMBranchPos* topic) {
    const SLMPoint at = topic->GetPosition();
    const SLMSize size = topic->GetBranch() ? topic->GetBranch()->GetSize() : SLMSize{};
    char text[96];
    std::snprintf(text, sizeof text, " | %g %g %g %g", at.x, at.y, size.width, size.height);
    return std::string(text);
  });
}

int LMDumpLinks(const QString& path, std::FILE* out) {
  // A topic link is written with its target's name, which is what a reader checks it by.
  std::unordered_map<int32_t, std::string> names;
  auto nameOf = [&names](CSXKernel& kernel, int32_t id) {
    // Filled at the first topic link, because the kernel is known only once Dump has loaded the
    // file. All pages are collected, so a link to a topic on another page finds its name too.
    if (names.empty()) {
      CSXObjectManager& objects = *kernel.GetObjectManager();
      auto* pages = GetManagerAs<CLPProjectManager>(objects, ll_LPProjectManager);
      auto* branches = GetManagerAs<CLMBranchManager>(objects, ll_LMBranchManager);
      // An explicit stack takes the place of recursion. The order of the visits does not matter,
      // since they only fill a map.
      std::vector<ILMBranchPos*> stack;
      for (int32_t i = 0; pages && branches && i < pages->GetListCount(); ++i) {
        CLPTreeItem* root =
            pages->GetListItem(i) ? pages->GetListItem(i)->GetTreeItemOf() : nullptr;
        for (int32_t k = 0; root && k < root->GetChildCount(); ++k)
          if (ILMBranchPos* top = branches->FindBranchPosByTreeItem(root->GetChild(k)))
            stack.push_back(top);
      }
      while (!stack.empty()) {
        ILMBranchPos* topic = stack.back();
        stack.pop_back();
        ILPTask* task = topic->GetBranch() ? topic->GetBranch()->GetTask() : nullptr;
        // The id belongs to the object behind the task interface, hence the cast. emplace keeps
        // the first name if an id turns up again.
        if (auto* object = dynamic_cast<CSXObject*>(task))
          names.emplace(object->GetID(), SXToUtf8(LMToPlainText(task->GetName())));
        for (int32_t i = 0; i < topic->GetChildCount(); ++i)
          if (ILMBranchPos* child = topic->GetChildBranchPos(i)) stack.push_back(child);
      }
    }
    auto found = names.find(id);
    return found == names.end() ? std::string("?") : found->second;
  };
  // nameOf can be captured by reference because Dump makes all its calls before it returns.
  return Dump(path, out, [&nameOf](CSXKernel& kernel, ILMBranchPos* topic) {
    ILMBranch* branch = topic->GetBranch();
    ILPTask* task = branch ? branch->GetTask() : nullptr;
    CLMSingleHyperLink link;
    // Only the first link is looked at. A topic with no task or with a text that does not parse
    // gets no link part on its line.
    const HyperLinkRecord* record =
        task && link.FromString(SXStringView(task->GetHyperlink())) ? link.GetLink(0) : nullptr;
    if (!record || record->kind == kLinkNone) return std::string();
    std::string target = SXToUtf8(record->target);
    if (record->kind == kLinkTopic) {
      // from_chars leaves the id alone when the target does not start with a number: "42" gives
      // 42, "abc" keeps -1. An id that is not in the map is printed as "?".
      int32_t id = -1;
      std::from_chars(target.data(), target.data() + target.size(), id);
      target = nameOf(kernel, id);
    }
    return " | " + SXToUtf8(GetHyperLinkKeyword(record->kind)) + " " + target;
  });
}

namespace {

int Dump(const QString& path, std::FILE* out, const LMTopicLine& line) {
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
    // The page's root item is not printed itself; its children are the top topics.
    for (int32_t k = 0; root && k < root->GetChildCount(); ++k)
      if (ILMBranchPos* top = branches->FindBranchPosByTreeItem(root->GetChild(k)))
        Write(*kernel, top, 1, out, line);
  }
  return 0;
}

}  // namespace
