/*
 * Walks the topics of one or more pages for a pattern and optionally overwrites what it finds.
 * Reset fills pages_, PreparePage lists the tree item ids of one page in topics_, and Advance
 * steps through places, topics and pages. FindNext loads the text of the current place into
 * domainText_ and searches it from position_, so these members together are the cursor that
 * survives between calls. ReplaceShown writes through WriteReplacement and moves the cursor on.
 * SetContext and a successful Reset must come before a search, because FindNext answers false
 * while pages_ is empty.
 */
#include "dialogs/find/CLMFindDlgController.h"

#include <cwctype>
#include <optional>

#include "dialogs/taskinfo/LMResourceText.h"
#include "document/CLMDocument.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXObjectManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfReader.h"

namespace {

// Maps one code unit to exactly one, so a match always has the pattern's length and positions need
// no correction. Above 0x7F the result depends on the C locale.
char16_t Upper(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
  return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
}

// Digits and letters are no boundary but the underscore is punctuation: as a whole word, "cat" is
// found in "cat_2" and not in "cat2".
bool IsBoundary(char16_t c) {
  const auto w = static_cast<wint_t>(c);
  return std::iswspace(w) || std::iswpunct(w);
}

// Climbs to the topmost item first and asks only that one for its project.
ILPProject* PageOfItem(ILPTreeItem* item) {
  while (ILPTreeItem* parent = item->GetParent()) item = parent;
  return item->GetRootProject();
}

// Null without a document or kernel; Reset then answers false and CurrentPage null.
CLPProjectManager* Pages(CLMDocument* document) {
  CSXKernel* kernel = document ? document->GetKernel() : nullptr;
  return kernel ? GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager)
                : nullptr;
}

CLMBranchManager* Branches(CLMDocument* document) {
  CSXKernel* kernel = document ? document->GetKernel() : nullptr;
  return kernel ? GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager)
                : nullptr;
}

// Match positions count characters of this plain form, not of the RTF source, which is why
// ReplaceInRichText has to translate them before writing.
SXString PlainText(SXString text) {
  return CSXRtfReader::IsRtf(SXStringView(text)) ? RtfToPlainText(SXStringView(text))
                                                 : std::move(text);
}

// Without a controller for the page there are no drawings to ask, so the model's own visibility
// decides. With one, a topic that has no drawing counts as hidden.
bool TopicShown(CLMIdeoraViewController* controller, ILMBranchPos* topic) {
  if (!controller) return topic->IsVisible();
  auto* drawing = dynamic_cast<CSXDDrawing*>(controller->FindTopicDrawing(topic));
  return drawing && drawing->IsVisible();
}

// Replaces [start, start + length) of the plain text of a possibly rich text, keeping its
// formatting: through a rich-text document when the text is rich.
SXString ReplaceInRichText(const SXString& rich, const SXString& plainBefore, int32_t start,
                           int32_t length, const SXString& replacement) {
  // Text that is not rich was searched as it stands, so start is already an offset into it.
  if (!CSXRtfReader::IsRtf(SXStringView(rich))) {
    SXString out = rich;
    out.replace(static_cast<size_t>(start), static_cast<size_t>(length), replacement);
    return out;
  }
  std::unique_ptr<CSXRichTextService> service = CreateRichTextService();
  service->SetText(SXStringView(rich));
  const SXString plain = service->GetText(false);
  // The document's plain text can differ from the reader's at its ends (a closing paragraph),
  // so the occurrence is found again by its rank in front of the start.
  const SXString found =
      plainBefore.substr(static_cast<size_t>(start), static_cast<size_t>(length));
  // With "ab ab ab" and start 6, the hits at 0 and 3 give rank 2, and two steps from the first hit
  // below reach the third. Both loops step by one character, so overlapping hits are counted
  // alike. The found text is cut from the original rather than taken from the pattern, so an exact
  // comparison works even when the search ignored case.
  int32_t rank = 0;
  for (size_t at = plainBefore.find(found); at != SXString::npos && at < static_cast<size_t>(start);
       at = plainBefore.find(found, at + 1))
    ++rank;
  size_t at = plain.find(found);
  for (int32_t i = 0; i < rank && at != SXString::npos; ++i) at = plain.find(found, at + 1);
  // When the occurrence is not in the service's text, the rich text is returned unchanged.
  if (at == SXString::npos) return rich;
  service->SetSelection(static_cast<int32_t>(at), static_cast<int32_t>(at) + length);
  service->ReplaceSelection(SXStringView(replacement));
  return service->GetText(true);
}

}  // namespace

// Tries each start position in turn and compares character by character. An empty pattern, or one
// longer than the text, answers -1 before any position is tried, which also keeps size - n from
// going negative below.
int32_t LMFindInText(const SXString& text, const SXString& pattern, int32_t start, bool matchCase,
                     bool wholeWords, bool backwards) {
  const auto size = static_cast<int32_t>(text.size());
  const auto n = static_cast<int32_t>(pattern.size());
  if (n == 0 || n > size) return -1;
  if (start < 0) start = backwards ? size : 0;
  if (start > size) start = size;
  auto matchesAt = [&](int32_t at) {
    for (int32_t i = 0; i < n; ++i) {
      const char16_t a = text[static_cast<size_t>(at + i)];
      const char16_t b = pattern[static_cast<size_t>(i)];
      if (matchCase ? a != b : Upper(a) != Upper(b)) return false;
    }
    if (!wholeWords) return true;
    const bool before = at == 0 || IsBoundary(text[static_cast<size_t>(at - 1)]);
    const bool after = at + n == size || IsBoundary(text[static_cast<size_t>(at + n)]);
    return before && after;
  };
  if (backwards) {
    // A match cannot start later than size - n: in a text of 10 with a pattern of 3, a start of 10
    // is lowered to 7.
    for (int32_t at = std::min(start, size - n); at >= 0; --at)
      if (matchesAt(at)) return at;
  } else {
    for (int32_t at = start; at + n <= size; ++at)
      if (matchesAt(at)) return at;
  }
  return -1;
}

std::unique_ptr<CSXDlgData> CLMFindDlgController::CreateData() {
  return std::make_unique<CLMFindDlgData>();
}

// Called when another document or page becomes current. It does not rebuild the walk; that is left
// to Reset.
void CLMFindDlgController::SetContext(CLMDocument* document, int32_t pageId) {
  // The document before may be closed already: what was shown there is only forgotten.
  if (document != document_) {
    // With pages_ empty, FindNext answers false until Reset has run for the new document.
    // HideMatch is not used here because it would look up a controller through the old document.
    shownPlace_ = kFindPlaceNone;
    matchShown_ = false;
    pages_.clear();
  } else if (pageId != currentPageId_) {
    HideMatch();
  }
  document_ = document;
  currentPageId_ = pageId;
}

int32_t CLMFindDlgController::ShowDialog() {
  if (!Reset()) return 0;
  return CSXDialogController::ShowDialog();
}

// Puts the cursor in front of the first topic of the current page. The shown match is closed
// first, while shownPlace_ still tells what is open. The topics are not listed here: clearing
// pagePrepared_ makes the next Advance do it, in the direction of that search.
bool CLMFindDlgController::Reset() {
  HideMatch();
  foundAny_ = false;
  pagePrepared_ = false;
  matchShown_ = false;
  shownPlace_ = kFindPlaceNone;
  place_ = kFindPlaceNone;
  domainText_.clear();
  pages_.clear();
  topics_.clear();
  pageIndex_ = 0;
  CLPProjectManager* pages = Pages(document_);
  if (!pages) return false;
  const bool all = Data() && Data()->allPages.GetValue();
  // An index into pages_, not into the project list. If the current page is third of five, it is 2
  // when all pages are searched and 0 when it is searched alone.
  int32_t current = -1;
  for (int32_t i = 0; i < pages->GetListCount(); ++i) {
    const int32_t id = CLMViewManager::PageIdOf(pages->GetListItem(i));
    if (id == currentPageId_) current = static_cast<int32_t>(pages_.size());
    if (all || id == currentPageId_) pages_.push_back(id);
  }
  if (current < 0) {
    pages_.clear();
    return false;
  }
  pageIndex_ = current;
  return true;
}

int32_t CLMFindDlgController::PageId() const {
  return pageIndex_ >= 0 && pageIndex_ < static_cast<int32_t>(pages_.size())
             ? pages_[static_cast<size_t>(pageIndex_)]
             : -1;
}

// Null for a page id of -1, which PageId gives when the index is out of range.
CLMIdeoraViewController* CLMFindDlgController::ControllerOf(int32_t pageId) const {
  CLMViewManager* views = document_ ? CLMViewManager::Of(*document_) : nullptr;
  return views && pageId >= 0 ? views->GetController(pageId) : nullptr;
}

// Compares ids on every call instead of keeping a list position, so a page deleted or moved in the
// list since Reset gives null or its new place.
ILPProject* CLMFindDlgController::CurrentPage() const {
  CLPProjectManager* pages = Pages(document_);
  if (!pages || pageIndex_ < 0 || pageIndex_ >= static_cast<int32_t>(pages_.size())) return nullptr;
  for (int32_t i = 0; i < pages->GetListCount(); ++i)
    if (CLMViewManager::PageIdOf(pages->GetListItem(i)) == pages_[static_cast<size_t>(pageIndex_)])
      return pages->GetListItem(i);
  return nullptr;
}

// Lists the topics of the page at pageIndex_ and sets the cursor on the first one, or on the last
// when going backwards. False without a page or root topic, in which case pagePrepared_ stays as
// it was. Revalidate has to run first, since page_ may still be the page left behind.
bool CLMFindDlgController::PreparePage(bool backwards) {
  HideMatch();
  Revalidate();
  ILPProject* page = page_;
  CLMBranchManager* branches = Branches(document_);
  ILMBranchPos* root = page && branches ? branches->GetRootBranchPos(page) : nullptr;
  if (!root) return false;
  CLMIdeoraViewController* viewController = ControllerOf(CLMViewManager::PageIdOf(page));
  const bool visibleOnly = Data() && Data()->visibleOnly.GetValue();
  topics_.clear();
  // Tree order without recursion, so a deep map does not deepen the stack.
  std::vector<ILPTreeItem*> stack{root->GetTreeItem()};
  while (!stack.empty()) {
    ILPTreeItem* item = stack.back();
    stack.pop_back();
    if (!item) continue;
    // Pushed last to first, so the first child is popped next and its whole subtree is listed
    // before its sibling.
    for (int32_t i = item->GetChildCount() - 1; i >= 0; --i) stack.push_back(item->GetChild(i));
    if (visibleOnly) {
      ILMBranchPos* topic = branches->FindBranchPosByTreeItem(item);
      // Only this topic is left out; its children are already on the stack and are tested for
      // themselves.
      if (!topic || !TopicShown(viewController, topic)) continue;
    }
    // The planning kernel makes every tree item a CLPTreeItem.
    topics_.push_back(static_cast<CLPTreeItem*>(item)->GetID());
  }
  textChanged_ = false;
  matchShown_ = false;
  place_ = kFindPlaceNone;
  shownPlace_ = kFindPlaceNone;
  domainText_.clear();
  topicIndex_ = backwards ? static_cast<int32_t>(topics_.size()) - 1 : 0;
  pagePrepared_ = true;
  return true;
}

// Moves one step: to the next place of the topic, or after the last place to the neighbouring
// topic with place_ at none. That state has no text, so the loop in FindNext calls again at once
// and arrives at the topic's text. The places run from 1 to 4 in both directions.
bool CLMFindDlgController::Advance(bool backwards) {
  if (!pagePrepared_ && !PreparePage(backwards)) return false;
  if (place_ < kFindPlaceResources && !topics_.empty()) {
    ++place_;
    return true;
  }
  // A page without topics comes straight here and is left at once: forwards the index goes from 0
  // to 1, which is not below the size 0, and backwards from -1 to -2.
  const auto pageCount = static_cast<int32_t>(pages_.size());
  if (topics_.empty() && place_ == kFindPlaceNone) place_ = kFindPlaceResources;
  if (backwards) {
    if (--topicIndex_ < 0) {
      pagePrepared_ = false;
      if (--pageIndex_ < 0) {
        // The page index wraps although the walk ends, so another search in the same direction
        // starts again from the opposite end.
        pageIndex_ = pageCount - 1;
        return false;
      }
      if (!PreparePage(true)) return false;
    }
  } else {
    if (++topicIndex_ >= static_cast<int32_t>(topics_.size())) {
      pagePrepared_ = false;
      if (++pageIndex_ >= pageCount) {
        pageIndex_ = 0;
        return false;
      }
      if (!PreparePage(false)) return false;
    }
  }
  place_ = kFindPlaceNone;
  return true;
}

// Resolves the id at the cursor to a living item of page_, or null. It relies on page_ being
// current, so public searches call Revalidate before coming here.
ILPTreeItem* CLMFindDlgController::CurrentItem() const {
  if (topicIndex_ < 0 || topicIndex_ >= static_cast<int32_t>(topics_.size()) || !document_)
    return nullptr;
  // A failed lookup is cached too, so null is also a valid cached answer. Revalidate drops it by
  // setting the index to -1.
  if (cachedIndex_ == topicIndex_) return cachedItem_;
  // Ids are never given to a second object, so the id still names the item listed, or nothing;
  // an item deleted or moved to another page since the walk listed it is passed over.
  auto* item = static_cast<CLPTreeItem*>(document_->GetKernel()->GetObjectManager()->FindObject(
      topics_[static_cast<size_t>(topicIndex_)]));
  cachedIndex_ = topicIndex_;
  cachedItem_ = item && item->IsAlive() && page_ && PageOfItem(item) == page_ ? item : nullptr;
  return cachedItem_;
}

ILMBranchPos* CLMFindDlgController::CurrentTopic() const {
  ILPTreeItem* item = CurrentItem();
  CLMBranchManager* branches = item ? Branches(document_) : nullptr;
  return branches ? branches->FindBranchPosByTreeItem(item) : nullptr;
}

// Needed whenever the model or the page index may have changed, as both page_ and the cached item
// are plain pointers that do not follow such changes.
void CLMFindDlgController::Revalidate() {
  page_ = CurrentPage();
  cachedIndex_ = -1;
}

ILMBranchPos* CLMFindDlgController::ShownTopic() const {
  return matchShown_ ? CurrentTopic() : nullptr;
}

// The searchable text of the place at the cursor; empty when its option is off or the topic is
// gone, which makes FindNext move on. The options are read on each call, so one switched during a
// walk takes effect from the next place. The range test comes before on[place_] because it guards
// the array index.
SXString CLMFindDlgController::PlaceText() const {
  const CLMFindDlgData* d = Data();
  if (!d) return {};
  const bool on[] = {false, d->topicText.GetValue(), d->notes.GetValue(), d->hyperlinks.GetValue(),
                     d->resources.GetValue()};
  if (place_ < kFindPlaceText || place_ > kFindPlaceResources || !on[place_]) return {};
  ILPTreeItem* item = CurrentItem();
  ILPTask* task = item ? item->GetTask() : nullptr;
  if (!task) return {};
  switch (place_) {
    case kFindPlaceText:
      if (!d->topicText.GetValue()) return {};
      // Tested again because the topic may have been hidden after PreparePage listed it.
      if (d->visibleOnly.GetValue()) {
        ILMBranchPos* topic = CurrentTopic();
        if (!topic || !TopicShown(ControllerOf(PageId()), topic)) return {};
      }
      return PlainText(task->GetName());
    case kFindPlaceNote:
      return PlainText(task->GetNote());
    // Only the first link is searched, and only its target.
    case kFindPlaceLink: {
      if (!d->hyperlinks.GetValue()) return {};
      CLMSingleHyperLink link;
      if (!link.FromString(SXStringView(task->GetHyperlink())) || !link.GetLink(0)) return {};
      return link.GetLink(0)->target;
    }
    case kFindPlaceResources:
      return d->resources.GetValue() ? LMGetResourceText(*document_->GetKernel(), task)
                                     : SXString();
    default:
      return {};
  }
}

// Alternates between fetching the next place that has text and searching it from position_, until
// a match is shown or Advance reports the end. An empty domainText_ is the signal that the current
// place is used up.
bool CLMFindDlgController::FindNext(const SXString& pattern, bool matchCase, bool wholeWords,
                                    bool backwards) {
  if (pattern.empty() || pages_.empty()) return false;
  // The map may have changed since the last click.
  Revalidate();
  for (;;) {
    while (domainText_.empty()) {
      if (!Advance(backwards)) return false;
      domainText_ = PlaceText();
      position_ = backwards ? static_cast<int32_t>(domainText_.size()) : 0;
      // The new place is searched from its very end or start; leaving the flag set would skip one
      // character there.
      matchShown_ = false;
    }
    if (matchShown_) {
      // One character and not the pattern's length, so overlapping matches are found: "aa" in
      // "aaa" matches at 0 and then at 1.
      position_ += backwards ? -1 : 1;
      // Going backwards from a match at 0 leaves nothing in front. A negative start would mean the
      // end of the text to LMFindInText, and the same place would be searched over and over.
      if (position_ < 0) {
        domainText_.clear();
        matchShown_ = false;
        continue;
      }
    }
    const int32_t at =
        LMFindInText(domainText_, pattern, position_, matchCase, wholeWords, backwards);
    if (at >= 0) {
      position_ = at;
      if (ShowMatch(at, at + static_cast<int32_t>(pattern.size()))) return true;
      // A match that cannot be shown is passed over.
      matchShown_ = true;
      continue;
    }
    domainText_.clear();
    matchShown_ = false;
  }
}

// Closes the previous match, then shows the range [start, end) of the current place. It has no
// effect on the cursor other than matchShown_.
bool CLMFindDlgController::ShowMatch(int32_t start, int32_t end) {
  HideMatch();
  // Without a view, or while quiet_ is set, a match counts as shown as soon as its topic still
  // exists.
  matchShown_ = CurrentItem() != nullptr;
  if (matchShown_ && !quiet_ && view_)
    matchShown_ = view_->ShowMatch(ControllerOf(PageId()), CurrentTopic(), place_, start, end);
  if (matchShown_) {
    // Kept apart from pageIndex_, because the walk may already be on another page when HideMatch
    // needs the controller of this one.
    shownPageId_ = PageId();
    shownPlace_ = place_;
    foundAny_ = true;
  }
  return matchShown_;
}

// Clears shownPlace_ even when no view is called, but leaves matchShown_ to the caller.
void CLMFindDlgController::HideMatch() {
  if (shownPlace_ != kFindPlaceNone && view_ && !quiet_)
    view_->HideMatch(ControllerOf(shownPageId_), shownPlace_);
  shownPlace_ = kFindPlaceNone;
}

bool CLMFindDlgController::WriteReplacement(int32_t start, int32_t length,
                                            const SXString& replacement) {
  ILPTreeItem* item = CurrentItem();
  ILPTask* task = item ? item->GetTask() : nullptr;
  if (!task) return false;
  // The whole new plain text, used for links and resources, which are written as one value. Topic
  // text and notes go through ReplaceInRichText to keep their formatting.
  const SXString after =
      SXString(domainText_)
          .replace(static_cast<size_t>(start), static_cast<size_t>(length), replacement);
  CLMKernelChange change(document_);
  switch (place_) {
    case kFindPlaceText:
      task->SetName(ReplaceInRichText(task->GetName(), domainText_, start, length, replacement));
      return true;
    case kFindPlaceNote:
      task->SetNote(ReplaceInRichText(task->GetNote(), domainText_, start, length, replacement));
      return true;
    case kFindPlaceLink: {
      CLMSingleHyperLink link;
      if (!link.FromString(SXStringView(task->GetHyperlink())) || !link.GetLink(0)) return false;
      // A copy of the record, so everything in the link except its target is kept.
      HyperLinkRecord record = *link.GetLink(0);
      record.target = after;
      link.SetLink(0, record);
      task->SetHyperlink(link.ToString(), task->GetHyperlinkNumber());
      return true;
    }
    case kFindPlaceResources:
      LMApplyResourceText(*document_->GetKernel(), task, after);
      return true;
    default:
      return false;
  }
}

bool CLMFindDlgController::ReplaceShown(int32_t length, const SXString& replacement) {
  // Both are tested: after a change of page HideMatch has cleared shownPlace_ while matchShown_
  // may still be true.
  if (!matchShown_ || shownPlace_ == kFindPlaceNone) return false;
  HideMatch();
  matchShown_ = false;
  bool written = false;
  {
    const CLMCommandFrame step(document_);
    written = WriteReplacement(position_, length, replacement);
  }
  if (!written) {
    // Not writable: the walk goes on behind it.
    position_ += length;
    return false;
  }
  // Moving behind the insertion keeps a replacement that contains the pattern from being found
  // again: "a" at 3 replaced by "aa" continues at 5. matchShown_ is false by now, so FindNext adds
  // no further step.
  position_ += static_cast<int32_t>(replacement.size());
  textChanged_ = true;
  domainText_ = PlaceText();
  return true;
}

// With no match shown nothing is replaced and this is a plain forward search. The replaced range
// takes its length from the pattern, so it must be the one the shown match was found with.
bool CLMFindDlgController::Replace(const SXString& pattern, const SXString& replacement,
                                   bool matchCase, bool wholeWords) {
  Revalidate();
  ReplaceShown(static_cast<int32_t>(pattern.size()), replacement);
  return FindNext(pattern, matchCase, wholeWords, false);
}

int32_t CLMFindDlgController::ReplaceAll(const SXString& pattern, const SXString& replacement,
                                         bool matchCase, bool wholeWords) {
  if (pattern.empty() || !Reset()) return 0;
  // Reset put the index on the current page, but a run over all pages has to begin at the first.
  if (Data() && Data()->allPages.GetValue()) pageIndex_ = 0;
  int32_t count = 0;
  {
    // All of it is one step of the user's undo, opened at the first match; nothing is shown on
    // the way.
    std::optional<CLMCommandFrame> step;
    // The view is bypassed, yet ShowMatch still sets matchShown_ and shownPlace_, which
    // ReplaceShown requires.
    quiet_ = true;
    // Each replace moves behind its inserted text, so the walk ends at the last page's end.
    while (FindNext(pattern, matchCase, wholeWords, false)) {
      if (!step) step.emplace(document_);
      if (ReplaceShown(static_cast<int32_t>(pattern.size()), replacement)) ++count;
    }
    quiet_ = false;
  }
  Reset();
  return count;
}
