#include "tests/mapedit/MapEditFixture.h"

#include <sstream>

#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "outline/page/CLMGridControl.h"

namespace ideora::test {

MapEditDoc::MapEditDoc() : doc(std::make_unique<CLMDocument>()) {
  doc->InitDocument();
  views = CLMViewManager::Install(*doc);
}

MapEditDoc::~MapEditDoc() = default;

CSXStateUndoManager& MapEditDoc::Undo() {
  return *doc->GetStateUndoManager();
}

CLMBranchManager& MapEditDoc::Branches() {
  return *GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
}

CLMRelationManager& MapEditDoc::Relations() {
  return *GetManagerAs<CLMRelationManager>(*doc->GetKernel()->GetObjectManager(),
                                           ll_LMRelationManager);
}

std::vector<CLPProject*> MapEditDoc::Pages() {
  auto* pages =
      GetManagerAs<CLPProjectManager>(*doc->GetKernel()->GetObjectManager(), ll_LPProjectManager);
  std::vector<CLPProject*> out;
  for (int32_t i = 0; pages && i < pages->GetListCount(); ++i) out.push_back(pages->GetListItem(i));
  return out;
}

ILMBranchPos* MapEditDoc::Central(CLPProject* page) {
  return Branches().GetRootBranchPos(page);
}

CLMIdeoraViewController* MapEditDoc::Controller(CLPProject* page) {
  return views->GetController(CLMViewManager::PageIdOf(page));
}

ILMBranchPos* MapEditDoc::AddTopic(ILMBranchPos* parent, const SXString& name) {
  ILMBranchPos* pos = nullptr;
  Command([&] {
    pos = Branches().AddBranchPos(parent, 10, 20, false, nullptr);
    if (pos) pos->GetBranch()->GetTask()->SetName(name);
  });
  return pos;
}

namespace {

int32_t IdOf(const void* object) {
  auto* o = dynamic_cast<const CSXObject*>(static_cast<const CSXObject*>(object));
  return o ? o->GetID() : -1;
}

template <class T>
int32_t KernelId(T* object) {
  auto* o = dynamic_cast<const CSXObject*>(object);
  return o ? o->GetID() : -1;
}

}  // namespace

std::string DumpPage(CLMIdeoraViewController& c) {
  std::ostringstream out;
  auto* project = dynamic_cast<CLPProject*>(c.GetPage());
  auto* branches = GetManagerAs<CLMBranchManager>(*c.GetDocument()->GetKernel()->GetObjectManager(),
                                                  ll_LMBranchManager);
  ILMBranchPos* root = project ? branches->FindPos(project->GetTreeItemOf()) : nullptr;
  std::vector<std::pair<ILMBranchPos*, int>> stack;
  if (root) stack.emplace_back(root, 0);
  while (!stack.empty()) {
    auto [p, depth] = stack.back();
    stack.pop_back();
    if (p != root) {
      out << std::string(static_cast<size_t>(depth) * 2, ' ') << "topic " << KernelId(p);
      auto* d = dynamic_cast<CLMTopicDrawing*>(c.FindTopicDrawing(p));
      if (d) {
        const SXPointD at = d->GetOrigin();
        const SXPointD size = d->GetSize();
        out << " '" << SXToUtf8(d->GetText() ? SXString(d->GetText()) : SXString()) << "' @" << at.x
            << "," << at.y << " " << size.x << "x" << size.y
            << (d->IsVisible() ? " shown" : " hidden")
            << (p->GetChildCount() > 0 && d->IsExpanded() ? " open" : "") << " parent "
            << KernelId(c.FindBranchByDrawing(
                   dynamic_cast<CLMTopicDrawing*>(d->GetParentTopicDrawing())));
      } else {
        out << " no drawing";
      }
      out << "\n";
    }
    for (int32_t i = p->GetChildCount() - 1; i >= 0; --i)
      stack.emplace_back(p->GetChildBranchPos(i), depth + 1);
  }
  if (const CLMIdeoraViewControllerProp* links = c.GetLinks()) {
    std::vector<std::string> relations;
    for (const auto& [placement, drawing] : links->relationDrawings) {
      std::ostringstream r;
      r << "relation " << KernelId(placement) << " "
        << KernelId(c.FindBranchByDrawing(dynamic_cast<CLMTopicDrawing*>(drawing->GetSource())))
        << "->"
        << KernelId(
               c.FindBranchByDrawing(dynamic_cast<CLMTopicDrawing*>(drawing->GetDestination())))
        << "\n";
      relations.push_back(r.str());
    }
    for (const auto& r : relations) out << r;
  }
  int topics = 0;
  int relationDrawings = 0;
  c.GetDrawKernel()->GetObjectManager()->ForEachObject([&](auto* o) {
    if (!o->IsAlive()) return;
    if (dynamic_cast<CLMTopicDrawing*>(o)) ++topics;
    if (dynamic_cast<CLMRelationDrawing*>(o)) ++relationDrawings;
  });
  out << "live " << topics << " topic drawings, " << relationDrawings << " relation drawings\n";
  // The outline: every row with its topic and text, in tree order.
  if (CLMGridControl* grid = c.GetOutline()) {
    size_t rows = 0;
    std::vector<std::pair<CSXGridControlNode*, int>> nodes;
    for (int32_t i = grid->GetRoot()->GetChildCount() - 1; i >= 0; --i)
      nodes.emplace_back(grid->GetRoot()->GetChild(i), 1);
    while (!nodes.empty()) {
      auto [node, depth] = nodes.back();
      nodes.pop_back();
      ++rows;
      ILMBranchPos* p = c.FindBranchByGridRow(node);
      CSXGridControlRow* row = node->CSXGridControlRowContainer::GetRow();
      CSXGridControlCell* cell = row ? row->GetCell(CLMGridControl::kTopicColumn) : nullptr;
      out << std::string(static_cast<size_t>(depth) * 2, ' ') << "row " << KernelId(p) << " '"
          << SXToUtf8(cell ? cell->GetStoredText() : SXString()) << "'"
          << (node->IsExpanded() ? "" : " folded") << (c.FindGridRow(p) == node ? "" : " unlinked")
          << (row && row->GetDataObject() ? "" : " no data") << "\n";
      for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
        nodes.emplace_back(node->GetChild(i), depth + 1);
    }
    out << rows << " rows, " << c.GetOutlineRows().size() << " linked\n";
  }
  (void)IdOf;
  return out.str();
}

std::string DumpRebuilt(CLMDocument& doc, CLPProject* page, CLMIdeoraViewController* kept) {
  CSXStateUndoManager undo;
  CLMIdeoraDrawKernel kernel(&undo);
  kernel.InitializeKernel();
  CLMGridKernel outline;
  outline.InitializeKernel();
  std::string dump;
  {
    CLMIdeoraViewController fresh(&doc, &undo);
    fresh.BindKernels(&kernel, &outline);
    fresh.SetPage(page);
    fresh.Initialize(false);
    undo.BeginCommand(0);
    fresh.BuildDrawingsFromKernel();
    undo.EndCommand();
    fresh.SetListening(false);
    dump = DumpPage(fresh);
  }
  // The topics' data go back to the drawings of the page's own controller.
  if (kept) kept->RebindTopicData();
  return dump;
}

}  // namespace ideora::test
