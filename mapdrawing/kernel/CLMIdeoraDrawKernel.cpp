/*
 * Gives a map's default drawing style its starting attribute values and makes the map's own draw
 * manager class known to the object manager. The base set-up has to run first, because the style
 * manager is fetched right after it.
 */
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"

#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "framework/undo/CSXStateUndoManager.h"

void CLMIdeoraDrawKernel::InitializeKernel() {
  CSXDrawKernel::InitializeKernel();
  styles_ = GetStyleManager();
  CSXDStyle* style = styles_ ? styles_->GetDefaultStyle() : nullptr;
  // Leaves before the command and the change are opened, so neither stays open when there is no
  // default style.
  if (!style) return;
  CSXDContext* context = GetContext();
  // One step, which the kernel's owner clears from the history with the rest of its set-up.
  GetUndoManager()->BeginCommand(0);
  context->BeginChange();
  auto setLong = [&](int32_t id, int32_t value) {
    // The cast yields null when the added attribute lacks the variant interface; that one value is
    // then skipped and the rest still go in.
    if (auto* a = dynamic_cast<ISXStyleAttribVariant*>(
            style->AddAttrib(id, &CSXDStyleAttribVariant::classID))) {
      a->SetLong(value);
    }
  };
  setLong(kLMTopicShape, 1);
  setLong(kLMBranchLineKind, 1);
  setLong(kLMSubtopicAnchor, 1);
  setLong(kLMImportedAttr288, 4);
  setLong(kLMPicturePlacement, 0);
  setLong(kLMPictureAlignment, 4);
  if (auto* a = dynamic_cast<ISXStyleAttribRect*>(
          style->AddAttrib(kLMTopicMargins, &CSXDStyleAttribRect::classID))) {
    a->SetRect(TSXRect<double>(20.0, 20.0, 20.0, 20.0));
  }
  setLong(kLMTopicSpacing, 10);
  setLong(kLMRelationAttr293, 12);
  setLong(kLMRelationAttr294, 4);
  if (auto* a = dynamic_cast<ISXStyleAttribColor*>(
          style->AddAttrib(kLMKeptColour295, &CSXDStyleAttribColor::classID))) {
    a->SetColor(TK_COLOR::FromARGB(255, 0, 0, 0));
  }
  setLong(kLMKeptAttr296, 2);
  setLong(kLMKeptAttr297, 10);
  // Looked up rather than added, unlike the attributes above.
  if (auto* fill =
          dynamic_cast<ISXStyleAttribVariant*>(style->GetAttrib(SXDFillStyle, true, false))) {
    fill->SetLong(0);
  }
  // Closed in reverse order of opening, so the change ends inside the command.
  context->EndChange();
  GetUndoManager()->EndCommand();
}

bool CLMIdeoraDrawKernel::RegisterDrawManagerFactory() {
  return GetObjectManager()->RegisterManager(&CLMIdeoraDrawManager::classID,
                                             &SXDCreate<CLMIdeoraDrawManager>);
}

CLMIdeoraDrawManager* CLMIdeoraDrawKernel::GetMapDrawManager() const {
  // Null when the current manager is absent or of another class.
  return dynamic_cast<CLMIdeoraDrawManager*>(GetDrawManager());
}
