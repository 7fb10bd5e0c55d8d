/*
 * Hands the page now shown to the document's printing. LMSetPrintContent starts from the platform
 * listener's current page id, finds that page's view, map and outline grid, and passes them to the
 * document's CLMDocumentPrinting, which becomes the printing delegate of the first entry's view.
 * The outline goes over as a row source that looks its answers up in the live grid by row index.
 * The source holds a plain reference, so the grid must outlive it.
 */
#include "mapedit/printing/LMPrintContent.h"

#include <algorithm>

#include "document/CLMDocument.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "outline/grid/CSXGridControlNode.h"
#include "outline/grid/CSXGridControlRow.h"
#include "outline/page/CLMGridControl.h"
#include "view/text/CSXRichTextService.h"

int32_t CLMGridOutlinePrintSource::GetRowCount() {
  return grid_.GetAllRowCount();
}

bool CLMGridOutlinePrintSource::IsRowPrinted(int32_t index) {
  CSXGridControlRow* row = grid_.GetRow(index);
  CSXGridControlNode* node = row && row->IsVisible() ? grid_.GetNodeOfRow(row) : nullptr;
  // The root's row is the outline's caption, not a topic.
  return node && node != grid_.GetRoot();
}

// A main topic at node depth 2 gets indent 1. The root's 0 - 1 is raised to 0, and a row with no
// node also gets 0.
int32_t CLMGridOutlinePrintSource::GetRowDepth(int32_t index) {
  CSXGridControlRow* row = grid_.GetRow(index);
  CSXGridControlNode* node = row ? grid_.GetNodeOfRow(row) : nullptr;
  // The root node has depth 0 and the central topic's row 1: it is printed at the margin.
  return node ? std::max(0, node->GetDepth() - 1) : 0;
}

SXString CLMGridOutlinePrintSource::GetRowText(int32_t index) {
  CSXGridControlRow* row = grid_.GetRow(index);
  return row ? row->GetCellText(CLMGridControl::kTopicColumn) : SXString();
}

SXString CLMGridOutlinePrintSource::GetRowNumber(int32_t index) {
  if (!grid_.IsNumbering()) return {};
  CSXGridControlRow* row = grid_.GetRow(index);
  CSXGridControlNode* node = row ? grid_.GetNodeOfRow(row) : nullptr;
  SXString label;
  if (node) grid_.BuildRowNumber(node, label);
  return label;
}

std::vector<const TKBMContext*> CLMGridOutlinePrintSource::GetRowSymbols(int32_t index) {
  std::vector<const TKBMContext*> out;
  CSXGridControlRow* row = grid_.GetRow(index);
  CSXGridControlCell* cell = row ? row->PeekCell(CLMGridControl::kSymbolColumn) : nullptr;
  if (cell)
    for (TKBMContext* icon : cell->GetIcons()) out.push_back(icon);
  return out;
}

ISXRichTextService* CLMGridOutlinePrintSource::GetTextService() {
  return grid_.GetTextService();
}

bool LMSetPrintContent(CLMDocument& document, int32_t content) {
  CLMDocumentPrinting& printing = document.GetPrinting();
  CLMViewManager* views = CLMViewManager::Of(document);
  CLMPlatformDocumentListener* platform = document.GetPlatformListener();
  const int32_t pageId = platform ? platform->GetCurrentPageId() : -1;
  CLMViewData* view = views ? views->GetViewData(pageId) : nullptr;
  CLMIdeoraDrawManager* map = view ? views->GetDrawManager(pageId) : nullptr;
  // A page without a view leaves the map and the grid null, and the calls below are made with
  // those nulls.
  CLMGridKernel* gridKernel = view ? view->GetGridKernel() : nullptr;
  // The outline prints its rows: those put off are made first.
  if (CLMIdeoraViewController* controller = view ? view->GetController() : nullptr)
    controller->MakeOwedRows();
  CLMGridControl* grid = gridKernel ? gridKernel->GetGridControl() : nullptr;
  printing.SetPrintContent(content, map, grid ? &grid->GetView() : nullptr,
                           grid ? std::make_unique<CLMGridOutlinePrintSource>(*grid) : nullptr);
  if (printing.GetEntries().empty()) return false;
  // Taking front() relies on the empty list having returned just above.
  printing.GetEntries().front().view->SetPrintingDelegate(&printing);
  return true;
}
