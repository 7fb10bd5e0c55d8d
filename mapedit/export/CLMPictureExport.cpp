/*
 * Renders map pages, topics or the selection into bitmaps and writes them as image files.
 * ExportGraphicFile runs the dialog, and Export turns the choice into a base name and a picture
 * size, then writes one picture or goes through RenderPageToFiles for one page or several. These
 * routes end in WritePicture, and one settings object travels along them: its counter numbers the
 * files across pages, and its lists of written and failed paths decide the result and the message.
 * LMRenderPagePictures makes a similar walk over the topics but keeps its bitmaps in memory.
 */
#include "mapedit/export/CLMPictureExport.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <string>

#include "document/CLMDocument.h"
#include "document/pictures/LMPictureFiles.h"
#include "document/services/ILMAppFunctions.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/platform/SXMessageBox.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/QtStrings.h"

namespace {

ILMImageExportDialog* gDialog = nullptr;

bool HasArea(const SXRectD& r) {
  return r.Width() > 0.0 && r.Height() > 0.0;
}

SXRectD BoundsOf(CSXDDrawing* d) {
  const SXPointD o = d->GetOrigin();
  const SXPointD s = d->GetSize();
  return {o.x, o.y, o.x + s.x, o.y + s.y};
}

// The first box is taken as it is, so the default rectangle does not stretch the result. An empty
// list gives that default rectangle.
SXRectD Unite(const std::vector<CSXDDrawing*>& drawings) {
  SXRectD out;
  bool any = false;
  for (CSXDDrawing* d : drawings) {
    const SXRectD r = BoundsOf(d);
    out = any ? SXRectD(std::min(out.left, r.left), std::min(out.top, r.top),
                        std::max(out.right, r.right), std::max(out.bottom, r.bottom))
              : r;
    any = true;
  }
  return out;
}

// The picture size of a rendering of `source` for the run's size mode.
SXRectD PictureBounds(const SLMPictureExportSettings& s, const SXRectD& source) {
  // Without scaling, every picture of the run gets the same fixed size. With it, the size follows
  // the source while the margins stay unscaled: a source of 400 by 200 at 0.5 with margins of 10
  // gives 220 by 120.
  if (!s.scaled) return s.bounds;
  double w = source.Width();
  double h = source.Height();
  if (s.scale != 1.0) {
    w *= s.scale;
    h *= s.scale;
  }
  return {0.0, 0.0, w + s.margins.left + s.margins.right, h + s.margins.top + s.margins.bottom};
}

// The branch line of each drawing whose parent topic comes before it goes with it.
void AddBranchLines(std::vector<CSXDDrawing*>& drawings) {
  // The list is rebuilt from a copy, so the search below sees just what has been put back so far.
  // Parent then child becomes parent, child, child's line; child then parent gains no line,
  // because the parent is not yet in the list when the child is handled.
  const std::vector<CSXDDrawing*> topics = drawings;
  drawings.clear();
  for (CSXDDrawing* d : topics) {
    drawings.push_back(d);
    auto* topic = dynamic_cast<CLMTopicDrawing*>(d);
    CSXDDrawing* line = topic ? topic->GetOwnTail() : nullptr;
    if (!line || line->IsDeleted()) continue;
    if (std::find(drawings.begin(), drawings.end(), topic->GetParentTopicDrawing()) !=
        drawings.end())
      drawings.push_back(line);
  }
}

// A topic paints its branch line as part of itself: a line that is not in the rendered list is
// kept out of the picture for the rendering, without touching the drawing's undoable state.
class BranchLinesLeftOut {
 public:
  // A null list stands for the whole page, where no line has to be hidden. Otherwise the object
  // must outlive the DrawToBitmap call, as its destructor brings the lines back.
  explicit BranchLinesLeftOut(const std::vector<CSXDDrawing*>* only) {
    if (!only) return;
    for (CSXDDrawing* d : *only) {
      auto* topic = dynamic_cast<CLMTopicDrawing*>(d);
      CSXDDrawing* line = topic ? topic->GetOwnTail() : nullptr;
      // A line that is already invisible is passed over and not remembered, so the destructor
      // lifts the override only from lines that were overridden here.
      if (!line || !line->IsVisible() || std::find(only->begin(), only->end(), line) != only->end())
        continue;
      line->SetVisibilityOverride(true, false);
      hidden_.push_back(line);
    }
  }
  ~BranchLinesLeftOut() {
    for (CSXDDrawing* line : hidden_) line->SetVisibilityOverride(false, true);
  }
  BranchLinesLeftOut(const BranchLinesLeftOut&) = delete;
  BranchLinesLeftOut& operator=(const BranchLinesLeftOut&) = delete;

 private:
  std::vector<CSXDDrawing*> hidden_;
};

// The document must have a kernel, which is used unchecked; callers do check the manager for null.
CLPProjectManager* Pages(CLMDocument& document) {
  return GetManagerAs<CLPProjectManager>(*document.GetKernel()->GetObjectManager(),
                                         ll_LPProjectManager);
}

// The chosen path's own extension, when it names the chosen format, is not repeated.
SXString WithoutExtension(const SXString& path, const SXString& extension) {
  const size_t dot = path.rfind(u'.');
  const size_t slash = path.rfind(u'/');
  // A dot before the last slash belongs to a folder name: "/a.b/map" has no extension to cut.
  if (dot == SXString::npos || (slash != SXString::npos && dot < slash)) return path;
  const SXString own = path.substr(dot + 1);
  // Formats are compared, not spellings. With "jpg" chosen, "map.jpg" becomes "map", while
  // "map.png" stays whole and is later written as "map.png.jpg".
  if (LMPictureFormatOf(u"." + own) == LMPictureFormatOf(u"." + extension))
    return path.substr(0, dot);
  return path;
}

// The slide show and the every-page export write into a folder named as the chosen path.
bool MakeFolder(const SXString& path, SXString& base) {
  const QFileInfo info(ToQString(path));
  if (info.fileName().isEmpty()) return false;
  if (!QDir().mkpath(info.filePath())) return false;
  // The path "/out/map" gives the folder "/out/map" and the base "/out/map/map". Export passes one
  // string as both path and base, which works because the right side is built in full before it is
  // assigned. On failure the base is left as it was.
  base = path + u"/" + FromQString(info.fileName());
  return true;
}

}  // namespace

ILMImageExportDialog* LMSetImageExportDialog(ILMImageExportDialog* dialog) {
  ILMImageExportDialog* previous = gDialog;
  gDialog = dialog;
  return previous;
}

std::vector<CSXDDrawing*> LMExportSelectionList(const std::vector<CSXDDrawing*>& selected) {
  std::vector<CSXDDrawing*> out = selected;
  AddBranchLines(out);
  return out;
}

void LMRenderPagePictures(CLMDocument& document, double left, double top, double right,
                          double bottom, std::vector<std::unique_ptr<TKBMContext>>& out) {
  CLPProjectManager* pages = Pages(document);
  CLMViewManager* views = CLMViewManager::Of(document);
  auto* branches =
      GetManagerAs<CLMBranchManager>(*document.GetKernel()->GetObjectManager(), ll_LMBranchManager);
  if (!pages || !views || !branches) return;
  const SXRectD margins(20.0, 20.0, 20.0, 20.0);
  auto render = [&](CLMIdeoraViewController& controller, const SXRectD& source,
                    const std::vector<CSXDDrawing*>* only) {
    auto bitmap = std::make_unique<TKBMContext>();
    // A bitmap that cannot be created is left out of the result without a notice, so the number of
    // pictures appended may be smaller than the number of topics shown.
    if (!bitmap->Create(right - left, bottom - top)) return;
    controller.DrawBackgroundToBitmap(*bitmap);
    // A source without area still gives a picture, holding the background alone.
    if (HasArea(source)) {
      BranchLinesLeftOut leftOut(only);
      controller.GetDrawManager()->DrawToBitmap(*bitmap, margins, false, &source, nullptr, only, 0);
    }
    out.push_back(std::move(bitmap));
  };
  for (int32_t i = 0; i < pages->GetListCount(); ++i) {
    CLPProject* page = pages->GetListItem(i);
    CLMIdeoraViewController* controller = views->GetController(CLMViewManager::PageIdOf(page));
    if (!controller || !controller->GetDrawManager()) continue;
    render(*controller, controller->GetDrawManager()->GetContentBounds(false), nullptr);
    ILMBranchPos* root = branches->FindPos(page->GetTreeItemOf());
    std::vector<ILMBranchPos*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
      ILMBranchPos* pos = stack.back();
      stack.pop_back();
      // Children are pushed last to first so that they are popped first to last. The walk is depth
      // first: a topic, then its whole subtree, then its next sibling.
      for (int32_t k = pos->GetChildCount() - 1; k >= 0; --k)
        if (ILMBranchPos* child = pos->GetChildBranchPos(k)) stack.push_back(child);
      ILMTopicDrawing* topic = pos == root ? nullptr : controller->FindTopicDrawing(pos);
      // The children are on the stack by now, so a topic without a drawing is skipped without
      // losing its subtopics.
      if (!topic) continue;
      // A leaf gets a picture here only as a central topic directly under the root.
      // RenderPageToFiles makes the opposite choice: there, a leaf directly under the root counts
      // when it is not central.
      if (pos->GetChildCount() == 0 &&
          !(pos->GetParentBranchPos() == root && pos->IsCentralTopic()))
        continue;
      std::vector<CSXDDrawing*> drawings{topic->AsDrawing()};
      for (int32_t k = 0; k < pos->GetChildCount(); ++k)
        if (ILMTopicDrawing* child = controller->FindTopicDrawing(pos->GetChildBranchPos(k)))
          drawings.push_back(child->AsDrawing());
      // The area is taken before the branch lines join the list, so it encloses the topic boxes
      // and the lines do not widen it.
      const SXRectD area = Unite(drawings);
      AddBranchLines(drawings);
      render(*controller, area, &drawings);
    }
  }
}

SXString LMExportExtension(int32_t formatIndex) {
  static const char16_t* const kExtensions[] = {u"bmp", u"jpg", u"gif", u"tiff", u"png"};
  // The empty result for an unknown index makes Export refuse the run before anything is written.
  if (formatIndex < 0 || formatIndex > 4) return {};
  return kExtensions[formatIndex];
}

SXString LMExportFileName(const SXString& basePath, const SXString& extension, int32_t counter) {
  if (counter <= 0) return basePath + u"." + extension;
  return basePath + u" (" + SXFromUtf8(std::to_string(counter + 1)) + u")." + extension;
}

bool CLMPictureExport::WritePicture(CLMIdeoraViewController& controller, const SXRectD& size,
                                    const SXRectD& source, const std::vector<CSXDDrawing*>* only,
                                    SLMPictureExportSettings& settings) {
  const SXString path = LMExportFileName(settings.basePath, settings.extension, settings.counter);
  // The number is used up even if the picture fails, so a failure does not shift the names that
  // follow. Each call adds its path to exactly one of the two lists, written or failed.
  ++settings.counter;
  CLMIdeoraDrawManager* dm = controller.GetDrawManager();
  TKBMContext bitmap;
  // A size of zero or less is no picture; one below a pixel still makes one.
  bool ok = dm && size.Width() > 0.0 && size.Height() > 0.0 &&
            bitmap.Create(std::max(1.0, size.Width()), std::max(1.0, size.Height()));
  if (ok) {
    // The page's ground first: the map's background colour or picture.
    controller.DrawBackgroundToBitmap(bitmap);
    if (HasArea(source)) {
      BranchLinesLeftOut leftOut(only);
      dm->DrawToBitmap(bitmap, settings.margins, false, &source, nullptr, only, 0);
    }
    ok = SaveBitmapAsImageFile(path, &bitmap);
  }
  (ok ? settings.written : settings.failed).push_back(path);
  return ok;
}

int32_t CLMPictureExport::RenderPageToFiles(ILPProject* page, SLMPictureExportSettings& settings) {
  CLMViewManager* views = CLMViewManager::Of(document_);
  CLMIdeoraViewController* controller =
      views ? views->GetController(CLMViewManager::PageIdOf(page)) : nullptr;
  CLMIdeoraDrawManager* dm = controller ? controller->GetDrawManager() : nullptr;
  // A page that cannot be drawn still takes a number and leaves a name in the failed list, so that
  // the report has something to show.
  if (!dm) {
    settings.failed.push_back(
        LMExportFileName(settings.basePath, settings.extension, settings.counter++));
    return 0;
  }
  const SXRectD content = dm->GetContentBounds(false);
  // The whole page is the first picture. If it fails, the page's slides are not tried, and the
  // zero tells the caller so.
  if (!WritePicture(*controller, PictureBounds(settings, content), content, nullptr, settings))
    return 0;
  // The counter runs on across pages, so this is the number of pictures named in the run up to
  // now, not those of this page. After a first page with three pictures the next page starts at
  // "(4)".
  if (settings.singlePicture) return settings.counter;

  auto* project = dynamic_cast<CLPProject*>(page);
  auto* branches = GetManagerAs<CLMBranchManager>(*document_.GetKernel()->GetObjectManager(),
                                                  ll_LMBranchManager);
  ILMBranchPos* root = project && branches ? branches->FindPos(project->GetTreeItemOf()) : nullptr;
  std::vector<ILMBranchPos*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    ILMBranchPos* pos = stack.back();
    stack.pop_back();
    for (int32_t i = pos->GetChildCount() - 1; i >= 0; --i)
      if (ILMBranchPos* child = pos->GetChildBranchPos(i)) stack.push_back(child);
    ILMTopicDrawing* topic = pos == root ? nullptr : controller->FindTopicDrawing(pos);
    if (!topic) continue;
    // A topic directly under the root that is not central gets a slide of its own even without
    // subtopics; other leaves appear only on their parent's slide.
    const bool floating = pos->GetParentBranchPos() == root && !pos->IsCentralTopic();
    if (pos->GetChildCount() == 0 && !floating) continue;
    std::vector<CSXDDrawing*> slide{topic->AsDrawing()};
    for (int32_t i = 0; i < pos->GetChildCount(); ++i)
      if (ILMTopicDrawing* child = controller->FindTopicDrawing(pos->GetChildBranchPos(i)))
        slide.push_back(child->AsDrawing());
    const SXRectD area = Unite(slide);
    AddBranchLines(slide);
    // A slide that cannot be written is reported at the end; the others are still written.
    WritePicture(*controller, PictureBounds(settings, area), area, &slide, settings);
  }
  return settings.counter;
}

bool CLMPictureExport::ExportAllPages(SLMPictureExportSettings& settings) {
  CLPProjectManager* pages = Pages(document_);
  bool ok = true;
  for (int32_t i = 0; pages && i < pages->GetListCount(); ++i)
    if (RenderPageToFiles(pages->GetListItem(i), settings) == 0) ok = false;
  // The page results alone are not enough: a slide that fails after its page's first picture
  // leaves the counter above zero and shows up just in the failed list.
  return ok && settings.failed.empty();
}

bool CLMPictureExport::Export(CLMIdeoraViewController& current,
                              const SLMImageExportChoice& choice) {
  SLMPictureExportSettings s;
  s.extension = LMExportExtension(choice.formatIndex);
  CLMIdeoraDrawManager* dm = current.GetDrawManager();
  // A zoom or a fitted size of zero or less gives no picture to write.
  const bool sized = choice.sizeMode == 1
                         ? choice.zoomPercent > 0
                         : choice.sizeMode != 0 || (choice.width > 0 && choice.height > 0);
  bool ok = !s.extension.empty() && dm && !choice.path.empty();
  if (ok && !sized) {
    // No name goes into the failed list here; Report falls back to the base name, which is why it
    // is still worked out.
    ok = false;
    s.basePath = WithoutExtension(choice.path, s.extension);
  } else if (ok) {
    s.basePath = WithoutExtension(choice.path, s.extension);
    const bool selected = choice.objects == 0;
    s.bounds = dm->GetContentBounds(selected);
    if (choice.sizeMode == 1) {
      s.scaled = true;
      if (choice.zoomPercent != 100) {
        s.scale = choice.zoomPercent / 100.0;
        s.bounds = {0.0, 0.0, s.bounds.Width() * s.scale, s.bounds.Height() * s.scale};
      }
      // Only the width and height of the bounds count, so it is enough to move the right and
      // bottom edges. Content of 400 by 200 becomes 420 by 220 at 100 percent, and 220 by 120 at
      // 50 percent.
      s.bounds.right += s.margins.left + s.margins.right;
      s.bounds.bottom += s.margins.top + s.margins.bottom;
    } else if (choice.sizeMode == 0) {
      // The chosen size is final: no margins are added, and since scaled stays false, pages and
      // slides all come out at this size.
      s.bounds = {0.0, 0.0, static_cast<double>(choice.width), static_cast<double>(choice.height)};
    }
    if (choice.currentPageOnly && choice.objects == 2) {
      s.singlePicture = false;
      // The order matters: the folder must exist and the base name must point into it before the
      // first picture is named. A nonzero counter vouches just for the whole-page picture, so the
      // failed list is asked about the slides.
      ok = MakeFolder(s.basePath, s.basePath) && RenderPageToFiles(current.GetPage(), s) != 0 &&
           s.failed.empty();
    } else if (choice.currentPageOnly) {
      std::vector<CSXDDrawing*> only;
      if (selected) {
        if (ISXDDrawingSelection* selection = dm->GetSelection())
          only = LMExportSelectionList(selection->GetSelected());
      }
      // The source is measured again in the drawing's own units, because s.bounds may already be
      // zoomed and widened by margins.
      const SXRectD source = dm->GetContentBounds(selected);
      // The picture's size was fixed above; the counter only names it.
      s.scaled = false;
      // For a selection the list is passed even when it is empty; null would ask for the whole
      // page.
      ok = WritePicture(current, s.bounds, source, selected ? &only : nullptr, s);
    } else {
      s.singlePicture = choice.objects == 1;
      ok = MakeFolder(s.basePath, s.basePath) && ExportAllPages(s);
    }
    // A run that stops before any picture is named, for example because the folder could not be
    // made, reports the name its first picture would have had.
    if (!ok && s.failed.empty() && s.written.empty())
      s.failed.push_back(LMExportFileName(s.basePath, s.extension, 0));
  }
  // Kept before the outcome is acted on, so GetLastRun also describes a run that failed.
  last_ = s;
  if (!ok) {
    Report(s);
    return false;
  }
  // However many pictures were written, just the first is opened, and only if its file is found on
  // disk.
  if (choice.showAfterExport && !s.written.empty() &&
      QFileInfo::exists(ToQString(s.written.front()))) {
    LMAppFunctions::Instance()->ShellOpen(s.written.front());
  }
  return true;
}

void CLMPictureExport::Report(const SLMPictureExportSettings& s) {
  SXString text = u"The picture could not be written:\n";
  // The message names the first failure and adds the total only when there are several: three
  // failures show one path and "(3 pictures were not written.)".
  text += s.failed.empty() ? s.basePath : s.failed.front();
  if (s.failed.size() > 1)
    text += u"\n(" + SXFromUtf8(std::to_string(s.failed.size())) + u" pictures were not written.)";
  ShowMessageBox(text, u"Export", kSXMBIconError);
}

int32_t CLMPictureExport::ExportGraphicFile(CLMIdeoraViewController& current) {
  CLMIdeoraDrawManager* dm = current.GetDrawManager();
  if (!gDialog || !dm) return 0;
  SLMImageExportProposal proposal;
  const SXRectD page = dm->GetContentBounds(false);
  const SXRectD selection = dm->GetContentBounds(true);
  proposal.pageWidth = page.Width();
  proposal.pageHeight = page.Height();
  proposal.selectionWidth = selection.Width();
  proposal.selectionHeight = selection.Height();
  CLPProjectManager* pages = Pages(document_);
  proposal.pageCount = pages ? pages->GetListCount() : 0;
  ISXDDrawingSelection* selected = dm->GetSelection();
  proposal.hasSelection = selected && !selected->GetSelected().empty();
  SLMImageExportChoice choice;
  if (!gDialog->Run(choice, proposal)) return 0;
  // The result is not passed on, as Export has already shown its own message on failure; the 1
  // says that the dialog was accepted.
  Export(current, choice);
  return 1;
}
