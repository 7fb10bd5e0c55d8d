#include "shell/app/LMDialogWiring.h"

#include <QDockWidget>
#include <QString>

#include "dialogs/platform/CLMDlgExport2iPod.h"
#include "dialogs/platform/CLMDlgLineFormat.h"
#include "dialogs/platform/LMDialogRegistration.h"
#include "document/CLMDocument.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/document/CLMPageControllerAdapter.h"
#include "shell/format/CLMLineFormatData.h"

namespace {
void Always(CLMIdeoraViewController&, int32_t, CSXCmdUI* ui) {
  ui->Enable(true);
}
}  // namespace

void LMInstallDialogs() {
  LMRegisterDialogs();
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
      lmcmd::kExportGraphic, lmcmd::kExportGraphic,
      [](CLMIdeoraViewController& c, int32_t) { c.ExportGraphicFile(); }, Always);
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
}

void LMRemoveDialogs() {
  GetLineFormatData().onChanged = nullptr;
  GetLineFormatData().applyPane = nullptr;
  LMReleaseDialogs();
}

void LMInstallLineFormPane(QDockWidget* pane) {
  if (!pane) return;
  CLMDlgLineFormat* form = LMCreateLineFormPane(pane);
  pane->setWidget(form);
  CLMLineFormatData& data = GetLineFormatData();
  // The toolbar's values are told whole; the one that changed goes to the form.
  data.onChanged = [form, last = data.Values()](const LMLineFormatValues& v) mutable {
    const LMLineFormatValues before = last;
    last = v;
    if (v.lineColor != before.lineColor) form->LineColor()->Pick(v.lineColor & 0xFFFFFFu);
    if (v.fillColor != before.fillColor) form->FillColor()->Pick(v.fillColor & 0xFFFFFFu);
    if (v.lineWeight != before.lineWeight) form->SelectWeight(v.lineWeight);
    if (v.lineStyle != before.lineStyle) form->SelectLineStyle(v.lineStyle);
    if (v.fillPattern != before.fillPattern) form->SelectPattern(v.fillPattern);
    if (v.startEnd != before.startEnd || v.finishEnd != before.finishEnd)
      form->SelectArrowHeads(v.startEnd, v.finishEnd);
  };
  data.applyPane = [form] { form->ApplyToData(); };
}

void LMDialogsFollowDocument(CLMDocument* document) {
  LMActivateDocument(document);
}
