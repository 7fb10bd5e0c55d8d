#pragma once
// Fixtures of the outline tests: a page's grid kernel with its outline, set up as the page's
// controller would, trees of nodes built directly, a shown host window, and a recorder of the
// grid's notifications.

#include <QApplication>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "outline/page/CLMGridControl.h"
#include "outline/page/LMCursorTable.h"
#include "view/platform/CWSXViewWin.h"

namespace ideora::test {

struct RecordedNote {
  int32_t kind;
  intptr_t first;
  intptr_t second;
};

// Writes down every grid notification and sync message; may answer chosen kinds.
class NoteRecorder : public CSXListener {
 public:
  std::vector<RecordedNote> grid;
  std::vector<RecordedNote> sync;
  std::map<int32_t, intptr_t> answers;
  std::function<void(CSXGridNotificationMessage&)> onGrid;
  std::function<void(CLMGridSyncNotificationMessage&)> onSync;

  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (auto* s = dynamic_cast<CLMGridSyncNotificationMessage*>(n)) {
      sync.push_back({s->GetKind(), s->GetValue(), s->GetExtra()});
      if (onSync) onSync(*s);
      return false;
    }
    if (auto* g = dynamic_cast<CSXGridNotificationMessage*>(n)) {
      grid.push_back({g->GetKind(), g->GetFirst(), g->GetSecond()});
      auto it = answers.find(g->GetKind());
      if (it != answers.end()) g->SetSecond(it->second);
      if (onGrid) onGrid(*g);
    }
    return false;
  }
  int Count(int32_t kind) const {
    int n = 0;
    for (const auto& r : grid) n += r.kind == kind ? 1 : 0;
    return n;
  }
  int SyncCount(int32_t kind) const {
    int n = 0;
    for (const auto& r : sync) n += r.kind == kind ? 1 : 0;
    return n;
  }
};

// A page's outline with the six columns of the controller, numbering on, no rows yet.
class OutlineFixture {
 public:
  OutlineFixture() {
    LMInstallOutline();
    LMInstallCursorTable();
    kernel = std::make_unique<CLMGridKernel>();
    kernel->InitializeKernel();
    grid = kernel->GetGridControl();
    SXGridUpdateScope scope(*grid);
    grid->SetHeaderRowFixed(true);
    grid->InsertColumn(0, 420.0, u"Topics");
    grid->InsertColumn(1, 120.0, u"Symbols");
    grid->InsertColumn(2, 30.0, u"");
    grid->InsertColumn(3, 30.0, u"");
    grid->InsertColumn(4, 30.0, u"");
    grid->InsertColumn(5, 30.0, u"Num");
    grid->GetColumnHeader(0)->SetContentKind(1);
    grid->SetTreeColumn(0);
  }
  virtual ~OutlineFixture() { Unhost(); }

  CSXGridControlNode* Root() { return grid->GetRoot(); }
  // A child at the end with a plain text in the topic column.
  CSXGridControlNode* Add(CSXGridControlNode* parent, const SXString& text) {
    SXGridUpdateScope scope(*grid);
    CSXGridControlNode* node = grid->InsertChild(parent, -1);
    if (CSXGridControlCell* cell = node->CSXGridControlRowContainer::GetRow()->GetCell(0))
      cell->SetText(text);
    return node;
  }
  CSXGridControlRow* RowOf(CSXGridControlNode* node) {
    return node->CSXGridControlRowContainer::GetRow();
  }
  std::vector<SXString> VisibleTexts() {
    std::vector<SXString> out;
    for (int32_t i = 1; i < grid->GetVisibleRowCount(); ++i)
      out.push_back(grid->GetVisibleRow(i)->GetCell(0)->GetStoredText());
    return out;
  }

  // Shows the outline in a host window of the given viewport size.
  void Host(int width = 600, int height = 400) {
    window = std::make_unique<CWSXViewWin>();
    window->resize(width, height);
    window->GetHostView()->AddListener(&grid->GetView());
    window->show();
    QApplication::processEvents();
    window->viewport()->setMouseTracking(true);
  }
  void Unhost() {
    if (!window) return;
    window->GetHostView()->RemoveListener(&grid->GetView());
    window.reset();
  }
  QWidget* Viewport() { return window->viewport(); }

  std::unique_ptr<CLMGridKernel> kernel;
  CLMGridControl* grid = nullptr;
  std::unique_ptr<CWSXViewWin> window;
};

}  // namespace ideora::test
