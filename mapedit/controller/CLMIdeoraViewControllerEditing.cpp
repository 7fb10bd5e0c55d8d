// In-place editing of topic texts on the map: one editor per page, registered with the page's
// draw manager, moving the topic's text as RTF through the topic's data object.
#include "document/CLMDocument.h"
#include "document/file/CLMTopicDataManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMControllerLooks.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/ILMBranch.h"

void CLMIdeoraViewController::CreateInplaceEditors() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  SLMControllerLooks& looks = Looks();
  if (!dm || looks.mapEditor || dm->GetInplaceEdit(0)) return;
  looks.mapEditor = std::make_unique<CLMTopicTextEditor>(dm, &CLLMTopicData::GetInplaceText,
                                                         &CLLMTopicData::SetInplaceText);
  // The topic's text always travels as RTF.
  looks.mapEditor->SetRtf(true);
  // The editor grows as the topic will when its text is stored: a topic left of its parent
  // toward the left, the central topic both ways.
  looks.mapEditor->SetKeptEdgeOf([](const CLLMTopicData& data) {
    const ILMBranch* topic = data.GetTopic();
    const int32_t side = topic ? topic->GetSide() : 1;
    if (side == 2) return CSXRichTextService::KeptEdge::kRight;
    return side == 0 ? CSXRichTextService::KeptEdge::kMiddle : CSXRichTextService::KeptEdge::kLeft;
  });
  dm->RegisterInplaceEdit(0, looks.mapEditor.get());
  // The draw manager hears Enter and Escape and ends or cancels the edit.
  looks.mapEditor->GetService().AddListener(static_cast<CSXDObject*>(dm)->AsListener());
}

CSXCustomInplaceEdit* CLMIdeoraViewController::GetMapTextEditor() const {
  return looks_ ? looks_->mapEditor.get() : nullptr;
}

bool CLMIdeoraViewController::EditSelectedTopicText(int32_t character) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ISXDDrawingSelection* selection = dm ? dm->GetSelection() : nullptr;
  const std::vector<CSXDDrawing*> selected =
      selection ? selection->GetSelected() : std::vector<CSXDDrawing*>{};
  auto* topic = selected.empty() ? nullptr : dynamic_cast<CLMTopicDrawing*>(selected.front());
  if (!topic || !FindBranchByDrawing(topic)) return false;
  for (const auto& zone : topic->Zones())
    if (topic->IsTextZone(zone.Get())) return dm->BeginTextEdit(zone.Get(), character) != nullptr;
  return false;
}

bool CLMIdeoraViewController::EndTopicTextEdit(bool store) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm || !dm->GetCurrentEditor()) return false;
  return store ? dm->EndEdit() : dm->CancelEdit();
}
