/*
 * Builds a document with its views for the map editing tests, makes edits in it as undoable
 * commands, and writes a page out as text. The dumps compare two states of a page: DumpPage
 * describes what a controller holds now, and DumpRebuilt saves the document, loads it into a
 * second one, builds the drawings afresh and describes those by the same DumpPage. Topics appear
 * by their number in tree order and not by id or pointer, so equal pages in different documents
 * give equal text.
 */
#include "tests/mapedit/MapEditFixture.h"

#include <algorithm>
#include <filesystem>
#include <map>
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
#include "tests/support/TestSupport.h"
#include "view/text/CSXRtfReader.h"

namespace ideora::test {

// The views are installed on a document that is already initialised; Controller later looks pages
// up through the pointer kept here.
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

// Makes a new list at each call, in the manager's order, so callers may add or delete pages while
// they walk it. Without a manager the list is empty.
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

// Adding and naming share one command, so one undo takes back both. Gives null when no branch was
// made.
ILMBranchPos* MapEditDoc::AddTopic(ILMBranchPos* parent, const SXString& name) {
  ILMBranchPos* pos = nullptr;
  Command([&] {
    pos = Branches().AddBranchPos(parent, 10, 20, false, nullptr);
    if (pos) pos->GetBranch()->GetTask()->SetName(name);
  });
  return pos;
}

// Asks each page's controller in turn, passing over pages that have none, and gives null when no
// page holds the topic.
CLMIdeoraViewController* MapEditDoc::ControllerOf(ILMBranchPos* topic) {
  for (CLPProject* page : Pages())
    if (CLMIdeoraViewController* c = Controller(page); c && c->IsOnPage(topic)) return c;
  return nullptr;
}

ILMBranchPos* MapEditDoc::AddFinishedTopic(ILMBranchPos* parent, const SXString& name) {
  Undo().BeginCommand(0);
  ILMBranchPos* pos = nullptr;
  doc->GetKernel()->BeginChange();
  pos = Branches().AddBranchPos(parent, 0, 0, true, nullptr);
  if (pos) pos->GetBranch()->GetTask()->SetName(name);
  doc->GetKernel()->EndChange();
  // Finishing runs after the kernel change has closed but before the command does, so whatever it
  // alters belongs to the same undo step as the new topic.
  if (CLMIdeoraViewController* c = pos ? ControllerOf(pos) : nullptr) c->FinishNewTopic(pos);
  Undo().EndCommand();
  return pos;
}

// Keeps the order of AddFinishedTopic: the name in a closed kernel change, then the styling, all
// in one command. The topic must not be null.
void MapEditDoc::RenameFinished(ILMBranchPos* topic, const SXString& name) {
  Undo().BeginCommand(0);
  doc->GetKernel()->BeginChange();
  topic->GetBranch()->GetTask()->SetName(name);
  doc->GetKernel()->EndChange();
  if (CLMIdeoraViewController* c = ControllerOf(topic)) c->ApplyLevelStyle(topic, 1);
  Undo().EndCommand();
}

// A stored name may be rich text, so it is reduced to plain text for comparing; a null topic gives
// "-".
std::string TopicName(ILMBranchPos* p) {
  return p ? SXToUtf8(RtfToPlainText(SXStringView(p->GetBranch()->GetTask()->GetName()))) : "-";
}

// Writes a subtree on one line, children in order: A with children B and C, where C holds D, gives
// A(B,C(D)). Unlike TopicName it needs a topic that is not null.
std::string TopicShape(ILMBranchPos* p) {
  std::string out = TopicName(p);
  if (p->GetChildCount() == 0) return out;
  out += "(";
  for (int32_t i = 0; i < p->GetChildCount(); ++i) {
    if (i) out += ",";
    out += TopicShape(p->GetChildBranchPos(i));
  }
  return out + ")";
}

std::string DumpPage(CLMIdeoraViewController& c) {
  std::ostringstream out;
  auto* project = dynamic_cast<CLPProject*>(c.GetPage());
  auto* branches = GetManagerAs<CLMBranchManager>(*c.GetDocument()->GetKernel()->GetObjectManager(),
                                                  ll_LMBranchManager);
  ILMBranchPos* root = project ? branches->FindPos(project->GetTreeItemOf()) : nullptr;
  // Topics are named by their place in the tree's order, which a copy of the document read
  // back from its file keeps (kernel ids it does not).
  std::map<const ILMBranchPos*, int> order;
  {
    std::vector<ILMBranchPos*> walk;
    if (root) walk.push_back(root);
    while (!walk.empty()) {
      ILMBranchPos* p = walk.back();
      walk.pop_back();
      if (p != root) order.emplace(p, static_cast<int>(order.size()));
      // Children are pushed last to first so that the first is popped next, which gives parent
      // before child: A with child A1, then B, are numbered 0, 1 and 2.
      for (int32_t i = p->GetChildCount() - 1; i >= 0; --i) walk.push_back(p->GetChildBranchPos(i));
    }
  }
  auto number = [&](const ILMBranchPos* p) {
    // The central topic is left out of the numbering, so it shows as -1, as does anything not
    // found on this page.
    auto it = order.find(p);
    return it == order.end() ? -1 : it->second;
  };
  std::vector<std::pair<ILMBranchPos*, int>> stack;
  if (root) stack.emplace_back(root, 0);
  while (!stack.empty()) {
    auto [p, depth] = stack.back();
    stack.pop_back();
    if (p != root) {
      out << std::string(static_cast<size_t>(depth) * 2, ' ') << "topic " << number(p);
      auto* d = dynamic_cast<CLMTopicDrawing*>(c.FindTopicDrawing(p));
      if (d) {
        const SXPointD at = d->GetOrigin();
        const SXPointD size = d->GetSize();
        out << " '" << SXToUtf8(RtfToPlainText(d->GetText() ? SXString(d->GetText()) : SXString()))
            << "' @" << at.x << "," << at.y << " " << size.x << "x" << size.y
            << (d->IsVisible() ? " shown" : " hidden")
            << (p->GetChildCount() > 0 && d->IsExpanded() ? " open" : "") << " parent "
            << number(c.FindBranchByDrawing(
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
      ILMRelation* relation = placement ? placement->GetRelation() : nullptr;
      std::ostringstream r;
      r << "relation";
      // Both the ends in the model and the ends of the drawn line are written, so a line joined to
      // the wrong topics can be told from a wrong relation.
      if (relation && relation->GetBranch1() && relation->GetBranch2())
        r << " " << number(relation->GetBranch1()->GetBranchPos(project)) << "->"
          << number(relation->GetBranch2()->GetBranchPos(project));
      r << " drawn "
        << number(c.FindBranchByDrawing(dynamic_cast<CLMTopicDrawing*>(drawing->GetSource())))
        << "->"
        << number(c.FindBranchByDrawing(dynamic_cast<CLMTopicDrawing*>(drawing->GetDestination())))
        << "\n";
      relations.push_back(r.str());
    }
    // Sorted by text, so the order in which the controller holds its relations does not reach the
    // dump.
    std::sort(relations.begin(), relations.end());
    for (const auto& r : relations) out << r;
  }
  int topics = 0;
  int relationDrawings = 0;
  // Counts all live objects of the draw kernel and not just those the controller links to, so a
  // drawing that outlived its topic changes the totals.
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
      // A row is unlinked when its topic does not lead back to this same row; the mark tests the
      // link in both directions.
      out << std::string(static_cast<size_t>(depth) * 2, ' ') << "row " << number(p) << " '"
          << SXToUtf8(RtfToPlainText(cell ? cell->GetStoredText() : SXString())) << "'"
          << (node->IsExpanded() ? "" : " folded") << (c.FindGridRow(p) == node ? "" : " unlinked")
          << (row && row->GetDataObject() ? "" : " no data") << "\n";
      for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
        nodes.emplace_back(node->GetChild(i), depth + 1);
    }
    // Rows walked against rows linked: a link left behind by a removed row makes the second number
    // larger.
    out << rows << " rows, " << c.GetOutlineRowCount() << " linked\n";
  }
  return out.str();
}

// Gives the page's text as a fresh build would make it. A failed step returns a sentence in place
// of the dump, so a comparison fails with the reason in view.
std::string DumpRebuilt(CLMDocument& doc, CLPProject* page, CLMIdeoraViewController* kept) {
  (void)kept;
  // The build runs on a copy read back from the document's own file: building from the kernel
  // styles topics and resets their sizes and spacing, which must not reach the live document.
  TempDir dir;
  const std::filesystem::path path = dir.file("copy.qvid");
  // The modified flag is kept over the save and put back, because saving for a dump is not a save
  // by the user.
  const bool modified = doc.IsModified();
  if (!doc.SaveToFile(SXFromUtf8(path.string()))) return "the document could not be saved";
  doc.SetModified(modified);
  MapEditDoc copy;
  if (!copy.doc->LoadFromFile(SXFromUtf8(path.string()))) return "the copy could not be read";
  CLPProject* same = nullptr;
  // Pages are matched by id, as the copy has page objects of its own.
  for (CLPProject* p : copy.Pages())
    if (p->GetID() == page->GetID()) same = p;
  CLMIdeoraViewController* fresh = same ? copy.Controller(same) : nullptr;
  if (!fresh) return "the copy has no such page";
  // The build changes styles and sizes in the copy, so it runs inside a command of the copy's own
  // undo manager.
  copy.Undo().BeginCommand(0);
  fresh->BuildDrawingsFromKernel();
  copy.Undo().EndCommand();
  return DumpPage(*fresh);
}

}  // namespace ideora::test
