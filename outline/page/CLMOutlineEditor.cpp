/*
 * Edits one topic text at a time in a rich-text window laid over its cell. Show loads the row
 * data's text and opens the window, and Open and OpenAt then set the selection or the caret. Enter
 * and Escape arrive as notifications from the service; Commit reads the text, closes the window
 * and hands the text to the row's data.
 */
#include "outline/page/CLMOutlineEditor.h"

#include "outline/grid/CSXGridControlCustom.h"
#include "view/platform/CSXRichEditWnd.h"
#include "view/text/CSXRichTextNotificationMessage.h"
#include "view/text/CSXRichTextService.h"
#include "view/views/SXTypedText.h"

CLMOutlineTextEditor::CLMOutlineTextEditor(CSXGridControlCustom& grid)
    : grid_(grid), service_(CreateRichTextService()) {
  service_->SetWrapWidth(10000.0);
  service_->AddListener(this);
}

CLMOutlineTextEditor::~CLMOutlineTextEditor() {
  if (open_) service_->EndEdit();
  service_->RemoveListener(this);
}

void* CLMOutlineTextEditor::Show(const SXRectD& rect) {
  auto* data = dynamic_cast<CLMOutlineRowData*>(GetEditData());
  if (!data) return nullptr;
  service_->SetText(SXStringView(data->GetEditText()));
  const int32_t first = grid_.GetFirstCharacter();
  if (first != 0) {
    // A typed character replaces the text, as typing over a selection does.
    service_->SetSelection(0, -1);
    const SXString typed = SXTypedText(first);
    service_->ReplaceSelection(SXStringView(typed));
  }
  service_->BeginEdit(rect.left, rect.top, rect.right, rect.bottom, &grid_.GetView());
  open_ = true;
  if (CSXRichEditWnd* window = service_->GetEditWindow()) window->setFocus(Qt::OtherFocusReason);
  return this;
}

void* CLMOutlineTextEditor::Open(const SXRectD& rect, int32_t caret) {
  void* shown = Show(rect);
  // Selecting everything after a typed first character would let the next key wipe it out, so that
  // case keeps the caret.
  if (shown && caret == -1 && grid_.GetFirstCharacter() == 0) service_->SetSelection(0, -1);
  return shown;
}

void* CLMOutlineTextEditor::OpenAt(const SXRectD& rect, double x, double y) {
  void* shown = Show(rect);
  if (shown) service_->ClickAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
  return shown;
}

void* CLMOutlineTextEditor::Close() {
  if (open_) {
    // Cleared before EndEdit, so a key notification that arrives while the window closes is
    // ignored by HandleNotification.
    open_ = false;
    service_->EndEdit();
  }
  return this;
}

void CLMOutlineTextEditor::Commit() {
  auto* data = dynamic_cast<CLMOutlineRowData*>(GetEditData());
  // Data and text are taken while the edit is still open. ApplyEditText comes last because it can
  // make the binding rebuild the outline.
  const SXString text = service_->GetText(true);
  Close();
  if (data) data->ApplyEditText(text);
}

bool CLMOutlineTextEditor::HandleNotification(CSXBroadcaster*, CSXNotification* notification) {
  auto* key = dynamic_cast<CSXRichTextNotificationMessage*>(notification);
  if (!key || !open_) return false;
  if (key->GetId() == CSXRichTextNotificationMessage::kEnter) {
    CommitEdit();
    return true;
  }
  if (key->GetId() == CSXRichTextNotificationMessage::kEscape) {
    Close();
    CancelEditing();
    return true;
  }
  return false;
}
