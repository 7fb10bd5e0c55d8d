#pragma once
// The hyperlink of the first selected topic, shown and edited in the Link pane: a web address,
// another topic, a file, a folder or an e-mail address. File and folder targets are stored
// absolute, with a number telling whether the pane shows them relative to the document's folder.
// The pane keeps the five e-mail addresses used last, across sessions.

#include <cstdint>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"
#include "mapedit/controller/LMMapDialogs.h"

class CLMDocument;
class CSXKernel;
class ILPTask;

// The pane's kinds.
enum ELMHyperLinkForm : int32_t {
  kFormWeb = 0,
  kFormTopic = 1,
  kFormFile = 2,
  kFormFolder = 3,
  kFormEmail = 4,
  kFormNoLink = 5,
};

class CLMHyperLinkDlgData : public CSXDlgData {
 public:
  CSXValueStateT<SXString> webAddress{0};
  CSXValueStateT<int32_t> topicId{1, -1};
  CSXValueStateT<SXString> filePath{2};     // as shown
  CSXValueStateT<SXString> folderPath{3};   // as shown
  CSXValueStateT<int32_t> storeMode{4, 0};  // 0 relative, 1 absolute
  CSXValueStateT<SXString> email{5};
  CSXValueStateT<int32_t> kind{6, kFormNoLink};
};

// A typed web address as it is stored: "http://" goes in front only when the text names no
// scheme of its own ("https:", "mailto:", ...); a host with a port ("host:8080") has none.
SXString LMWebAddressWithScheme(const SXString& typed);

class CLMHyperLinkDlgController : public CSXDialogController,
                                  public CSXValueStateListener,
                                  public ILMSelectionDialogController {
 public:
  static constexpr int32_t kMaxEmails = 5;

  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMHyperLinkDlgData* Data() const { return static_cast<CLMHyperLinkDlgData*>(GetData()); }

  // ILMSelectionDialogController: the first selected topic's link, loaded without writing back.
  void SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                       CLMIdeoraViewController* controller, CLMDocument* document) override;
  void SetSelection(CLMDocument* document, std::vector<ILPTask*> tasks);
  void RefreshFromSelection();
  // A document window closed: the defaults, shown disabled.
  void ResetData();
  void RefreshDialog() override { RefreshFromSelection(); }

  // The link the data describes, written to the first selected topic as one undo step; an
  // empty field of the chosen kind removes the link.
  void ApplyToModel();
  void ClearLink();
  // Applies, then follows the link through the application services (web and mail addresses
  // through the desktop, files only after asking when they can be run).
  void GoToLink();
  // The page's name, then "/" and each topic's name from the central topic down to the topic;
  // empty for a topic that is not on the document's first page.
  SXString GetTopicPathText(int32_t topicId) const;

  int32_t GetEmailCount() const { return static_cast<int32_t>(emails_.size()); }
  SXString GetEmail(int32_t index) const;
  void SetEmail(int32_t index, const SXString& text);
  const std::vector<SXString>& Emails() const { return emails_; }
  // The list in the settings group "Preferences": read at start-up, written at exit. Names past
  // the list written are emptied, so an address never comes back twice.
  void LoadEmails();
  void SaveEmails() const;

  CLMDocument* GetDocument() const { return document_; }
  ILPTask* FirstTask() const { return tasks_.empty() ? nullptr : tasks_.front(); }

  void OnValueStateChanged(CSXBaseValueState* state, int32_t id) override;

 private:
  void LoadFromFirstTopic();
  void WriteLink(const SXString& text);

  CLMDocument* document_ = nullptr;
  std::vector<ILPTask*> tasks_;
  std::vector<SXString> emails_;
};
