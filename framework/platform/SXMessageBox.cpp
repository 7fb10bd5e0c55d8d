/*
 * Turns a text, a caption and a flag word into a request, hands it to the one process-wide
 * presenter and maps the answer to a result code. The presenter pointer is atomic, so it can be
 * swapped while other threads read it, but its owner must keep the presenter alive while a call
 * may still use it.
 */
#include "framework/platform/SXMessageBox.h"

#include <atomic>

namespace {
std::atomic<ISXMessageBoxPresenter*> gPresenter{nullptr};
}

ISXMessageBoxPresenter* SXSetMessageBoxPresenter(ISXMessageBoxPresenter* presenter) {
  return gPresenter.exchange(presenter);
}

ISXMessageBoxPresenter* SXGetMessageBoxPresenter() {
  return gPresenter.load();
}

SXMessageBoxRequest SXMakeMessageBoxRequest(const SXString& text, const SXString& caption,
                                            int flags) {
  SXMessageBoxRequest request{text, caption, SXMessageBoxButtons::Ok, SXMessageBoxIcon::None};
  const bool okCancel = (flags & kSXMBOkCancel) != 0;
  const bool yesNo = (flags & 0x1C) != 0;
  if (okCancel && yesNo) {
    request.buttons = SXMessageBoxButtons::RetryCancel;
  } else if (okCancel) {
    request.buttons = SXMessageBoxButtons::OkCancel;
  } else if (yesNo) {
    request.buttons = SXMessageBoxButtons::YesNo;
  }
  // The icon is a number in bits 8 to 11, not a set of flags: 0x304 gives YesNo with Warning,
  // though 0x300 contains the Information and Question bits.
  switch (flags & 0xF00) {
    case kSXMBIconInformation:
      request.icon = SXMessageBoxIcon::Information;
      break;
    case kSXMBIconQuestion:
      request.icon = SXMessageBoxIcon::Question;
      break;
    case kSXMBIconWarning:
      request.icon = SXMessageBoxIcon::Warning;
      break;
    case kSXMBIconError:
      request.icon = SXMessageBoxIcon::Error;
      break;
    default:
      break;
  }
  return request;
}

int SXMessageBoxResult(SXMessageBoxAnswer answer) {
  switch (answer) {
    case SXMessageBoxAnswer::Ok:
      return kSXMBResultOk;
    case SXMessageBoxAnswer::Yes:
      return kSXMBResultYes;
    case SXMessageBoxAnswer::No:
      return kSXMBResultNo;
    default:
      // Cancel, Retry, Abort and Ignore all end here, so a caller can't tell them apart.
      return kSXMBResultOther;
  }
}

int ShowMessageBox(const SXString& text, const SXString& caption, int flags) {
  // Loaded once, so that the null test and the call see the same pointer.
  ISXMessageBoxPresenter* presenter = gPresenter.load();
  if (presenter == nullptr) return kSXMBResultOther;
  return SXMessageBoxResult(presenter->Present(SXMakeMessageBoxRequest(text, caption, flags)));
}

SXMessageBoxAnswer CSXHeadlessMessageBoxPresenter::Present(const SXMessageBoxRequest& request) {
  requests_.push_back(request);
  // A queued answer is returned even when the box has no such button.
  if (!queued_.empty()) {
    const SXMessageBoxAnswer answer = queued_.front();
    queued_.erase(queued_.begin());
    return answer;
  }
  switch (request.buttons) {
    case SXMessageBoxButtons::YesNo:
      return SXMessageBoxAnswer::Yes;
    case SXMessageBoxButtons::RetryCancel:
      return SXMessageBoxAnswer::Retry;
    default:
      return SXMessageBoxAnswer::Ok;
  }
}
