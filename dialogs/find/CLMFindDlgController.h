#pragma once
// Find and Replace: a walk over the topics of the current page (or of every page) in tree order,
// through up to four places of each topic (text, note, hyperlink, resource names), that stops at
// each match and has it shown. The walk keeps its place between two clicks, so the next search
// continues one character after the shown match, or behind the text a replace inserted.

#include <cstdint>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "framework/core/SXString.h"

class CLMDocument;
class CLMIdeoraViewController;
class ILMBranchPos;
class ILPProject;
class ILPTreeItem;

class CLMFindDlgData : public CSXDlgData {
 public:
  CSXValueStateT<SXString> findText{0};
  CSXValueStateT<SXString> replaceText{1};
  CSXValueStateT<bool> wholeWords{2, false};
  CSXValueStateT<bool> matchCase{3, false};
  CSXValueStateT<bool> allPages{4, false};  // no control sets it
  CSXValueStateT<bool> notes{5, false};
  CSXValueStateT<bool> visibleOnly{6, false};
  CSXValueStateT<bool> topicText{7, true};
  CSXValueStateT<bool> hyperlinks{8, false};
  CSXValueStateT<bool> resources{9, false};
};

// Where a match is shown: the topic's text editor, or the pane of its note, hyperlink or
// resources. The program installs the real one; without one a match counts as shown.
class ILMFindMatchView {
 public:
  virtual ~ILMFindMatchView() = default;
  // Selects [start, end) of the place (1 text, 2 note, 3 hyperlink, 4 resources) of the topic;
  // false when it cannot be shown.
  virtual bool ShowMatch(CLMIdeoraViewController* controller, ILMBranchPos* topic, int32_t place,
                         int32_t start, int32_t end) = 0;
  // Closes what ShowMatch opened for the place, without writing anything.
  virtual void HideMatch(CLMIdeoraViewController* controller, int32_t place) = 0;
};

// The places of a topic.
enum ELMFindPlace : int32_t {
  kFindPlaceNone = 0,
  kFindPlaceText = 1,
  kFindPlaceNote = 2,
  kFindPlaceLink = 3,
  kFindPlaceResources = 4,
};

// The first occurrence of the pattern at or after start (backwards: the last one starting at or
// before it); -1 when there is none. A negative start is the end backwards and 0 forwards. With
// whole words an occurrence must start and end at the text's ends or at white space or
// punctuation.
int32_t LMFindInText(const SXString& text, const SXString& pattern, int32_t start, bool matchCase,
                     bool wholeWords, bool backwards);

class CLMFindDlgController : public CSXDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMFindDlgData* Data() const { return static_cast<CLMFindDlgData*>(GetData()); }

  // Resets, and shows the window only when the page is still in the document.
  int32_t ShowDialog() override;
  void SetContext(CLMDocument* document, int32_t pageId);
  CLMDocument* GetDocument() const { return document_; }
  int32_t GetCurrentPageId() const { return currentPageId_; }
  // Not owned; null shows nothing.
  void SetMatchView(ILMFindMatchView* view) { view_ = view; }

  // Starts the search over; false when the current page is not in the document.
  bool Reset();
  // False when the walk reached the end (or the beginning) of the pages.
  bool FindNext(const SXString& pattern, bool matchCase, bool wholeWords, bool backwards);
  // Replaces the shown match, then finds the next one.
  bool Replace(const SXString& pattern, const SXString& replacement, bool matchCase,
               bool wholeWords);
  // Replaces every occurrence from the start of the page (or of the first page), in one undo
  // step; answers how many were replaced, and leaves the search reset.
  int32_t ReplaceAll(const SXString& pattern, const SXString& replacement, bool matchCase,
                     bool wholeWords);

  bool FoundAny() const { return foundAny_; }
  bool IsMatchShown() const { return matchShown_; }
  // The shown match: its topic, place and start.
  ILMBranchPos* ShownTopic() const;
  int32_t ShownPlace() const { return shownPlace_; }
  int32_t Position() const { return position_; }
  ILPProject* CurrentPage() const;

 private:
  bool PreparePage(bool backwards);
  bool Advance(bool backwards);
  SXString PlaceText() const;
  ILPTreeItem* CurrentItem() const;
  ILMBranchPos* CurrentTopic() const;
  int32_t PageId() const;
  // Looks the current page up again and forgets the topic looked up last.
  void Revalidate();
  // The map controller of a page, looked up each time: pages come and go while the window
  // stays open.
  CLMIdeoraViewController* ControllerOf(int32_t pageId) const;
  bool ShowMatch(int32_t start, int32_t end);
  void HideMatch();
  // Replaces the shown match in the model and moves behind the inserted text; false when
  // nothing was shown or written.
  bool ReplaceShown(int32_t length, const SXString& replacement);
  // Writes the replacement over [start, start + length) of the current place into the model.
  bool WriteReplacement(int32_t start, int32_t length, const SXString& replacement);

  CLMDocument* document_ = nullptr;
  int32_t currentPageId_ = -1;
  ILMFindMatchView* view_ = nullptr;
  bool quiet_ = false;  // Replace All: nothing is shown while it runs
  bool textChanged_ = false;
  bool matchShown_ = false;
  bool foundAny_ = false;
  bool pagePrepared_ = false;
  int32_t position_ = 0;
  SXString domainText_;
  std::vector<int32_t> pages_;   // page ids
  std::vector<int32_t> topics_;  // ids of the topics' tree items, in tree order
  int32_t pageIndex_ = 0;
  int32_t topicIndex_ = 0;
  int32_t shownPageId_ = -1;
  ILPProject* page_ = nullptr;  // the page at pageIndex_, looked up at each search
  mutable int32_t cachedIndex_ = -1;
  mutable ILPTreeItem* cachedItem_ = nullptr;
  int32_t place_ = kFindPlaceNone;
  int32_t shownPlace_ = kFindPlaceNone;
};
