#pragma once
// The framework's one call for asking or telling the user something. The shell installs a
// presenter over its main window; without one nothing is shown and the call answers 1.

#include <vector>

#include "framework/core/SXString.h"

// Flags of the framework (other bits are ignored).
enum : int {
  kSXMBOkCancel = 0x2,
  kSXMBYesNo = 0x4,  // 0x8 and 0x10 mean the same
  kSXMBIconInformation = 0x100,
  kSXMBIconQuestion = 0x200,
  kSXMBIconWarning = 0x300,
  kSXMBIconError = 0x400,
};

// Results of ShowMessageBox.
enum : int { kSXMBResultOk = 0, kSXMBResultOther = 1, kSXMBResultYes = 2, kSXMBResultNo = 3 };

// The button sets a box can have. Both button flags together give retry and cancel, as the
// original styles OR-ed together did.
enum class SXMessageBoxButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class SXMessageBoxIcon { None, Information, Question, Warning, Error };
enum class SXMessageBoxAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct SXMessageBoxRequest {
  SXString text;
  SXString caption;
  SXMessageBoxButtons buttons = SXMessageBoxButtons::Ok;
  SXMessageBoxIcon icon = SXMessageBoxIcon::None;
};

class ISXMessageBoxPresenter {
 public:
  virtual ~ISXMessageBoxPresenter() = default;
  // Shows the box modally and answers the button pressed.
  virtual SXMessageBoxAnswer Present(const SXMessageBoxRequest& request) = 0;
};

// Installs the presenter (not owned; null removes it) and returns the previous one.
ISXMessageBoxPresenter* SXSetMessageBoxPresenter(ISXMessageBoxPresenter* presenter);
ISXMessageBoxPresenter* SXGetMessageBoxPresenter();

SXMessageBoxRequest SXMakeMessageBoxRequest(const SXString& text, const SXString& caption,
                                            int flags);
int SXMessageBoxResult(SXMessageBoxAnswer answer);

// 0 OK, 2 Yes, 3 No, 1 any other answer or no presenter installed.
int ShowMessageBox(const SXString& text, const SXString& caption, int flags);

// For runs without a user: records every request and answers the default (first) button, or the
// answers queued for it, in order.
class CSXHeadlessMessageBoxPresenter : public ISXMessageBoxPresenter {
 public:
  SXMessageBoxAnswer Present(const SXMessageBoxRequest& request) override;
  void QueueAnswer(SXMessageBoxAnswer answer) { queued_.push_back(answer); }
  const std::vector<SXMessageBoxRequest>& Requests() const { return requests_; }
  void Clear() { requests_.clear(), queued_.clear(); }

 private:
  std::vector<SXMessageBoxRequest> requests_;
  std::vector<SXMessageBoxAnswer> queued_;
};

// Installs a presenter for the life of a scope and puts the previous one back.
class CSXMessageBoxPresenterScope {
 public:
  explicit CSXMessageBoxPresenterScope(ISXMessageBoxPresenter* presenter)
      : previous_(SXSetMessageBoxPresenter(presenter)) {}
  ~CSXMessageBoxPresenterScope() { SXSetMessageBoxPresenter(previous_); }
  CSXMessageBoxPresenterScope(const CSXMessageBoxPresenterScope&) = delete;
  CSXMessageBoxPresenterScope& operator=(const CSXMessageBoxPresenterScope&) = delete;

 private:
  ISXMessageBoxPresenter* previous_;
};
