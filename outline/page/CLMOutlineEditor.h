#pragma once
// In-place editing of topic texts in the outline: the row's data object hands out the text to
// edit and takes the edited text back; the editor edits it in a rich-text edit window over the
// cell, and Enter commits, Escape cancels.

#include <memory>

#include "framework/core/SXString.h"
#include "framework/notify/CSXBroadcaster.h"
#include "view/views/CSXSubstrateInplaceEdit.h"

class CSXRichTextService;
class CSXGridControlCustom;

// The data object of an outline row: what the controller binds to it.
class CLMOutlineRowData : public CSXInplaceEditBaseData {
 public:
  virtual SXString GetEditText() const = 0;
  // Called on commit with the edited text (RTF).
  virtual void ApplyEditText(const SXString& text) = 0;
};

class CLMOutlineTextEditor : public CSXCustomInplaceEdit, public CSXListener {
 public:
  explicit CLMOutlineTextEditor(CSXGridControlCustom& grid);
  ~CLMOutlineTextEditor() override;

  void* OpenAt(const SXRectD& rect, double x, double y) override;
  void* Open(const SXRectD& rect, int32_t caret) override;
  void* Close() override;
  void Start() override {}
  void Commit() override;
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

  CSXRichTextService& GetService() { return *service_; }
  bool IsOpen() const { return open_; }

 private:
  void* Show(const SXRectD& rect);

  CSXGridControlCustom& grid_;
  std::unique_ptr<CSXRichTextService> service_;
  bool open_ = false;
};
