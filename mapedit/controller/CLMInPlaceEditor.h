#pragma once
// The in-place editor of topic texts: a rich-text service whose edit window is shown over the
// host view while a text is edited. The substrate of the view decides when editing starts, ends
// and is cancelled; the editor only moves the text between the edited data and the service.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "framework/core/SXString.h"
#include "framework/notify/CSXBroadcaster.h"
#include "view/platform/CSXRichEditWnd.h"
#include "view/text/CSXRichTextNotificationMessage.h"
#include "view/text/CSXRichTextService.h"
#include "view/views/CSXSubstrateInplaceEdit.h"
#include "view/views/SXTypedText.h"

class CSXView;

template <class T>
class CSXRichTextInplaceEdit : public CSXCustomInplaceEdit, public CSXListener {
 public:
  using Getter = SXString (T::*)() const;
  using Setter = void (T::*)(const SXString&);

  CSXRichTextInplaceEdit(CSXView* host, Getter getter, Setter setter)
      : host_(host), getter_(getter), setter_(setter), service_(CreateRichTextService()) {
    service_->AddListener(this);
  }
  ~CSXRichTextInplaceEdit() override {
    if (open_) service_->EndEdit();
    service_->RemoveListener(this);
  }

  // The edge of the edited box that stays put as the text grows, by the edited data (the left
  // edge without one).
  void SetKeptEdgeOf(std::function<CSXRichTextService::KeptEdge(const T&)> of) {
    keptEdgeOf_ = std::move(of);
  }
  // True moves the text in and out as RTF, false as plain text.
  void SetRtf(bool on) { rtf_ = on; }
  bool IsRtf() const { return rtf_; }
  CSXRichTextService& GetService() { return *service_; }
  bool IsOpen() const { return open_; }

  void* OpenAt(const SXRectD& rect, double x, double y) override {
    Show(rect);
    // The caret goes where the user clicked.
    service_->ClickAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
    return this;
  }
  // -1 selects the whole text; a character replaces the whole text, the caret after it.
  void* Open(const SXRectD& rect, int32_t character) override {
    Show(rect);
    service_->SetSelection(0, -1);
    if (character != -1) {
      const SXString typed = SXTypedText(character);
      service_->ReplaceSelection(SXStringView(typed));
      const auto after = static_cast<int32_t>(typed.size());
      service_->SetSelection(after, after);
    }
    return this;
  }
  void* Close() override {
    if (open_) {
      open_ = false;
      service_->EndEdit();
    }
    return this;
  }
  // Loads the edited data's text; data of another class loads nothing.
  void Start() override {
    if (T* data = dynamic_cast<T*>(GetEditData()))
      service_->SetText(SXStringView((data->*getter_)()));
  }
  // Stores the text into the edited data; data of another class stores nothing.
  void Commit() override {
    if (T* data = dynamic_cast<T*>(GetEditData())) (data->*setter_)(service_->GetText(rtf_));
  }

  // Enter and Escape reach the host view's substrate through the host itself; a message whose
  // key field is 13 or 27 is answered here too.
  bool HandleNotification(CSXBroadcaster*, CSXNotification* notification) override {
    auto* message = SXCastTo<CSXRichTextNotificationMessage>(notification);
    if (!message) return false;
    return OnEditKey(reinterpret_cast<void*>(message->GetValue()), message->GetParam());
  }

 private:
  void Show(const SXRectD& rect) {
    const T* data = dynamic_cast<T*>(GetEditData());
    service_->SetKeptEdge(data && keptEdgeOf_ ? keptEdgeOf_(*data)
                                              : CSXRichTextService::KeptEdge::kLeft);
    service_->BeginEdit(rect.left, rect.top, rect.right, rect.bottom, host_);
    open_ = true;
    if (CSXRichEditWnd* window = service_->GetEditWindow()) {
      window->show();
      window->setFocus(Qt::OtherFocusReason);
    }
  }

  CSXView* host_;
  Getter getter_;
  Setter setter_;
  std::unique_ptr<CSXRichTextService> service_;
  std::function<CSXRichTextService::KeptEdge(const T&)> keptEdgeOf_;
  bool rtf_ = false;
  bool open_ = false;
};
