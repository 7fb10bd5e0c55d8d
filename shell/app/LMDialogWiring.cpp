/*
 * Connects command ids to the functions that open dialogs, each with a handler and a callback that
 * enables it, and puts dialog forms into dock panes. A command reaches its handler with the active
 * view controller, from which the handler takes the document when it needs one. The Format
 * toolbar's shared line and fill data is tied to the Line & Fill form by two callbacks that live
 * in that data. LMRemoveDialogs clears those callbacks and the web symbol hooks, then releases the
 * dialogs.
 */
#include "shell/app/LMDialogWiring.h"

#include <QApplication>
#include <QDockWidget>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include "dialogs/platform/CLMDlgHyperlink.h"
#include "dialogs/platform/CLMDlgExport2iPod.h"
#include "dialogs/platform/CLMDlgImportOutlook.h"
#include "dialogs/platform/CLMDlgLineFormat.h"
#include "dialogs/panes/CLMPaneDlgControllers.h"
#include "dialogs/platform/CLMDlgTaskInfoFloat.h"
#include "interchange/web/CLMWebExport.h"
#include "dialogs/platform/LMDialogRegistration.h"
#include "dialogs/platform/LMToolDialogs.h"
#include "shell/panes/CLMTextNoteView.h"
#include "document/CLMDocument.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "shell/app/CLMApplication.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/document/CLMPageControllerAdapter.h"
#include "shell/document/CWLMDocument.h"
#include "shell/format/CLMLineFormatData.h"
#include "view/platform/QtStrings.h"

namespace {
// Enables the command whatever the page or selection is, so a handler registered with it can run
// when the controller has no document.
void Always(CLMIdeoraViewController&, int32_t, CSXCmdUI* ui) {
  ui->Enable(true);
}

// The web export proposes the document window's title as the name of its page.
void ExportWebPages(CLMIdeoraViewController& c, bool asMap) {
  CLMDocument* document = c.GetDocument();
  if (!document) return;
  // The listener need not be a shell document. When the cast gives null, the document's default
  // file name serves as the title.
  auto* shellDocument = dynamic_cast<CWLMDocument*>(document->GetPlatformListener());
  const SXString title = shellDocument ? FromQString(shellDocument->GetTitleWithoutExtension())
                                       : document->GetDefaultFileName();
  LMExportWebPages(document, asMap, title);
}
}  // namespace

void LMInstallDialogs() {
  LMRegisterDialogs();
  // Spelling, user dictionary and start-up screen; the spelling note-only mode when the note
  // editor has the focus.
  LMRegisterToolDialogs();
  CLMPageControllerAdapter::Register(
      lmcmd::kSpelling, lmcmd::kSpelling,
      [](CLMIdeoraViewController& c, int32_t) {
        bool inNote = false;
        // Focus may sit in a child of the note view, so the parents are searched too. The loop
        // ends at the first note view or above the top widget; with no focus at all, inNote stays
        // false.
        for (QWidget* w = QApplication::focusWidget(); w != nullptr && !inNote;
             w = w->parentWidget())
          inNote = dynamic_cast<CLMTextNoteView*>(w) != nullptr;
        LMShowSpelling(c, inNote);
      },
      Always);
  CLMPageControllerAdapter::Register(
      lmcmd::kUserDictionary, lmcmd::kUserDictionary,
      [](CLMIdeoraViewController&, int32_t) { LMShowUserDictionary(); }, Always);
  // The outline's web page shows the symbols in the set the preferences chose, by name.
  LMSetWebSymbols({[](int32_t symbol) -> ISXPicture* {
                     // The application is looked up at each call and not captured, so both
                     // callbacks can answer with null or an empty name when there is none.
                     CLMApplication* app = GetLMApplication();
                     return app ? app->GetPictures().GetQuickSymbolImage(symbol) : nullptr;
                   },
                   [](int32_t symbol) {
                     CLMApplication* app = GetLMApplication();
                     return app ? app->GetSymbolLibrary().GetSymbolName(symbol) : SXString();
                   }});
  using Adapter = CLMPageControllerAdapter;
  Adapter::Register(
      lmcmd::kFormatTopics, lmcmd::kFormatTopics,
      [](CLMIdeoraViewController& c, int32_t) { LMShowFormatTopics(c); },
      [](CLMIdeoraViewController& c, int32_t, CSXCmdUI* ui) { ui->Enable(c.CanFormatTopics()); });
  Adapter::Register(
      lmcmd::kDocumentProperties, lmcmd::kDocumentProperties,
      [](CLMIdeoraViewController& c, int32_t) { LMShowDocumentProperties(c.GetDocument()); },
      Always);
  Adapter::Register(
      lmcmd::kFormatBackground, lmcmd::kFormatBackground,
      [](CLMIdeoraViewController& c, int32_t) { LMShowBackground(c.GetDocument()); }, Always);
  Adapter::Register(
      lmcmd::kEditFind, lmcmd::kEditFind,
      [](CLMIdeoraViewController& c, int32_t) { LMShowFind(c); }, Always);
  Adapter::Register(
      lmcmd::kSortTopics, lmcmd::kSortTopics,
      [](CLMIdeoraViewController& c, int32_t) { LMShowSortTopics(c); }, Always);
  Adapter::Register(
      lmcmd::kExportGraphic, lmcmd::kExportGraphic,
      [](CLMIdeoraViewController& c, int32_t) { c.ExportGraphicFile(); }, Always);
  // One handler serves both web exports and tells them apart by the id it is given: kExportWebMap
  // exports the map, the other id the outline.
  Adapter::Register(
      lmcmd::kExportWebMap, lmcmd::kExportWebOutline,
      [](CLMIdeoraViewController& c, int32_t id) { ExportWebPages(c, id == lmcmd::kExportWebMap); },
      Always);
  Adapter::Register(
      lmcmd::kExportIpodMap, lmcmd::kExportIpodMap,
      [](CLMIdeoraViewController& c, int32_t) {
        if (CLMDocument* document = c.GetDocument())
          LMShowExportMap2iPod(document, QString::fromStdU16String(document->GetDefaultFileName()));
      },
      Always);
  Adapter::Register(
      lmcmd::kExportOutlook, lmcmd::kExportOutlook,
      [](CLMIdeoraViewController& c, int32_t) {
        if (CLMDocument* document = c.GetDocument())
          LMRunTaskExport(QApplication::activeWindow(), *document);
      },
      Always);
  // Each pass registers one id. The handler decides by the command it receives and not by the loop
  // variable, so it needs no capture: the outline passes 1, the notes pass 0.
  for (const int32_t id : {lmcmd::kExportIpodNotes, lmcmd::kExportIpodOutline}) {
    Adapter::Register(
        id, id,
        [](CLMIdeoraViewController& c, int32_t command) {
          CLMDocument* document = c.GetDocument();
          if (document == nullptr) return;
          LMShowExport2iPod(document, command == lmcmd::kExportIpodOutline ? 1 : 0,
                            QString::fromStdU16String(document->GetDefaultFileName()));
        },
        Always);
  }
  // The panes' controllers; Delete Task Info, and Remove Symbols, whose progress symbol takes
  // the completion with it.
  if (CLMApplication* app = GetLMApplication()) LMRegisterPaneControllers(&app->GetSymbolLibrary());
  Adapter::Register(
      lmcmd::kTaskInfoDelete, lmcmd::kTaskInfoDelete,
      [](CLMIdeoraViewController& c, int32_t) { LMDeleteTaskInfo(c); },
      [](CLMIdeoraViewController& c, int32_t, CSXCmdUI* ui) {
        ui->Enable(c.SelectionHasTaskInfo());
      });
  // A second id for the same deletion. It has the same handler and the same condition, so both
  // entries are enabled and disabled together; a change to one belongs in the other as well.
  Adapter::Register(
      lmcmd::kTaskInfoDeleteContext, lmcmd::kTaskInfoDeleteContext,
      [](CLMIdeoraViewController& c, int32_t) { LMDeleteTaskInfo(c); },
      [](CLMIdeoraViewController& c, int32_t, CSXCmdUI* ui) {
        ui->Enable(c.SelectionHasTaskInfo());
      });
  Adapter::Register(
      lmcmd::kTopicRemoveSymbols, lmcmd::kTopicRemoveSymbols,
      [](CLMIdeoraViewController& c, int32_t) { LMRemoveSymbols(c); },
      [](CLMIdeoraViewController& c, int32_t, CSXCmdUI* ui) {
        ui->Enable(c.SelectionHasSymbols());
      });
}

// The toolbar data outlives the dialogs, so its callbacks are emptied before LMReleaseDialogs; a
// later change of a toolbar value then finds nothing to call.
void LMRemoveDialogs() {
  LMReleaseToolDialogs();
  LMSetWebSymbols({});
  GetLineFormatData().onChanged = nullptr;
  GetLineFormatData().applyPane = nullptr;
  LMReleaseDialogs();
}

void LMInstallLineFormPane(QDockWidget* pane) {
  if (!pane) return;
  // The pane goes with its window while the toolbar's data lives on: the callbacks check it.
  QPointer<CLMDlgLineFormat> form = LMCreateLineFormPane(pane);
  // The dock becomes the form's parent and deletes it with itself, which is what turns the guarded
  // pointer null.
  pane->setWidget(form);
  CLMLineFormatData& data = GetLineFormatData();
  // The toolbar's values are told whole; the one that changed goes to the form.
  data.onChanged = [form, last = data.Values()](const LMLineFormatValues& v) mutable {
    if (!form) return;
    const LMLineFormatValues before = last;
    // Stored before the form is told, so a nested call made while the form reacts already compares
    // with the new values and does not send the same change again.
    last = v;
    // The mask drops the top byte and keeps the 24 colour bits: 0xFF3A7BC8 is picked as 0x3A7BC8.
    // The comparison uses the full value, so a change in the top byte alone also picks the colour
    // again.
    if (v.lineColor != before.lineColor) form->LineColor()->Pick(v.lineColor & 0xFFFFFFu);
    if (v.fillColor != before.fillColor) form->FillColor()->Pick(v.fillColor & 0xFFFFFFu);
    if (v.lineWeight != before.lineWeight) form->SelectWeight(v.lineWeight);
    if (v.lineStyle != before.lineStyle) form->SelectLineStyle(v.lineStyle);
    if (v.fillPattern != before.fillPattern) form->SelectPattern(v.fillPattern);
    // The two arrow heads go to the form as a pair, so a change at either end sends both.
    if (v.startEnd != before.startEnd || v.finishEnd != before.finishEnd)
      form->SelectArrowHeads(v.startEnd, v.finishEnd);
  };
  data.applyPane = [form] {
    if (form) form->ApplyToData();
  };
}

void LMDialogsFollowDocument(CLMDocument* document) {
  LMActivateDocument(document);
}

void LMDialogsFollowPage(CLMIdeoraViewController* controller) {
  LMFindFollowPage(controller);
}

void LMSetFindPanes(std::function<bool(int32_t place, int32_t start, int32_t end)> show) {
  LMSetFindPaneHook(std::move(show));
}

void LMInstallHyperlinkPane(QDockWidget* pane) {
  if (pane) pane->setWidget(LMCreateHyperlinkPane(pane));
}

bool LMShowHyperlinkMatch(QDockWidget* pane, int32_t start, int32_t end) {
  // A null pane, or one that holds another widget, gives false, and the pane is not shown.
  auto* form = pane ? dynamic_cast<CLMDlgHyperlink*>(pane->widget()) : nullptr;
  if (!form) return false;
  pane->show();
  // Raising brings the pane to the front when it is tabbed with other docks; show alone would
  // leave it behind them.
  pane->raise();
  return form->SetTextSelection(start, end);
}

void LMInstallTaskInfoPane(QDockWidget* pane) {
  if (!pane) return;
  // The form scrolls rather than making the main window taller than a small screen.
  auto* scroll = new QScrollArea(pane);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the form follow the width of the pane; otherwise it would keep its own size inside the
  // scroll area.
  scroll->setWidgetResizable(true);
  // The scroll area takes ownership of the form, and the dock takes the scroll area.
  scroll->setWidget(LMCreateTaskInfoPane(scroll));
  pane->setWidget(scroll);
}

bool LMShowTaskInfoMatch(QDockWidget* pane, int32_t start, int32_t end) {
  // The form lies inside a scroll area, so the dock's own widget is not the form. findChild
  // searches all levels below the pane.
  auto* form = pane ? pane->findChild<CLMDlgTaskInfoFloat*>() : nullptr;
  if (!form) return false;
  pane->show();
  pane->raise();
  return form->SetTextSelection(start, end);
}
