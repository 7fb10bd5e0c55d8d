/*
 * Serves as the drag-and-drop delegate of a page's map and outline, in both directions. For an
 * incoming drag, OnDragEnter sets flags from the offered formats, OnDragOver uses them to move the
 * highlight from topic to topic, and the drop methods pass the data to the controller. For an
 * outgoing drag, StartSelectionDrag prepares the payload that the GetDrag methods hand out while
 * it runs. The flags last from one call to the next, so a drag has to end in ClearDragFeedback,
 * which restores their defaults.
 */
#include "mapedit/transfer/CLMControllerDragDrop.h"

#include <algorithm>

#include "document/CLMDocument.h"
#include "framework/io/CSXArch.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/transfer/LMOutlineView.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"
#include "view/views/CSXView.h"

namespace {

// The drop area last shown on a highlighted topic, shared by every page.
int32_t& LastDropArea() {
  static int32_t area = 0;
  return area;
}

bool Offers(const int32_t* formats, int32_t count, int32_t format) {
  return formats && count > 0 && std::find(formats, formats + count, format) != formats + count;
}

// CanPaste passes this table with a literal count of 6, so a format added here must be counted
// there as well.
constexpr int32_t kMapFormats[] = {kCbfLmBranch,     kCbfLmQSymbol, kCbfLmClipart,
                                   kSXUnicodeString, kSXImage,      kSXRtfText};

}  // namespace

CLMControllerDragDrop::~CLMControllerDragDrop() {
  Install(nullptr, nullptr);
}

void CLMControllerDragDrop::Install(CSXView* map, CSXView* outline) {
  // The views outlive their page's controller; a view left holding this would call a dead one.
  for (CSXView* old : {installedMap_, installedOutline_})
    if (old) old->SetDragNDropDelegate(nullptr);
  installedMap_ = map;
  installedOutline_ = outline;
  // The old views are released before the new ones are set, so a view that is installed a second
  // time ends up attached and not cleared.
  for (CSXView* view : {map, outline})
    if (view) view->SetDragNDropDelegate(this);
}

bool CLMControllerDragDrop::IsMap(ISXView* view) const {
  CLMIdeoraDrawManager* dm = controller_.GetDrawManager();
  return view && dm && view == static_cast<ISXView*>(dm);
}

bool CLMControllerDragDrop::IsOutline(ISXView* view) const {
  ISXView* control = LMOutlineViewOf(controller_.GetGridKernel());
  return view && control && view == control;
}

// The order of the source decides: the first offered format that the view takes is returned, and 0
// means none. For an offer of kSXImage, then kSXUnicodeString, the map answers with the image and
// the outline with the text.
int32_t CLMControllerDragDrop::GetDropFormat(const int32_t* formats, int32_t count, ISXView* view) {
  if (!formats || count <= 0) return 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t f = formats[i];
    if (IsMap(view) &&
        std::find(std::begin(kMapFormats), std::end(kMapFormats), f) != std::end(kMapFormats))
      return f;
    if (IsOutline(view) && f == kSXUnicodeString) return f;
  }
  return 0;
}

bool CLMControllerDragDrop::OnDragEnter(const int32_t* formats, int32_t count, double, double,
                                        ISXView* view) {
  if (GetDropFormat(formats, count, view) == 0) return false;
  if (IsMap(view)) {
    // pictureDrop_ decides whether OnDragOver tracks topics at all. It starts true and is cleared
    // here by a record offered first, by text that comes before an image, or by an offer without
    // image, symbol or clipart.
    if (formats[0] == kCbfLmBranch) pictureDrop_ = false;
    if (Offers(formats, count, kCbfLmQSymbol)) symbolDrop_ = true;
    // Text offered before a picture is taken as text.
    const int32_t* image = std::find(formats, formats + count, kSXImage);
    const int32_t* text = std::find(formats, formats + count, kSXUnicodeString);
    if (image != formats + count && text != formats + count && image > text) pictureDrop_ = false;
    if (pictureDrop_)
      pictureDrop_ =
          image != formats + count || symbolDrop_ || Offers(formats, count, kCbfLmClipart);
    mapDropActive_ = true;
    return true;
  }
  if (IsOutline(view)) {
    if (dragSourceActive_ || Offers(formats, count, kCbfLmBranch)) {
      outlineAccepts_ = false;
      return false;
    }
    return true;
  }
  return false;
}

// Except for a deleted topic, dropTarget_ keeps its value here; the callers set it to the next
// topic or to null.
void CLMControllerDragDrop::Unhighlight() {
  if (!dropTarget_ || dropTarget_->IsDeleted()) {
    dropTarget_ = nullptr;
    return;
  }
  dropTarget_->SetHighlighted(false);
  dropTarget_->SetDropArea(0);
  dropTarget_->InvalidateAll();
  LastDropArea() = 0;
}

bool CLMControllerDragDrop::OnDragOver(double x, double y, ISXView* view) {
  if (IsOutline(view)) return !dragSourceActive_ && outlineAccepts_;
  if (!IsMap(view)) return false;
  if (!pictureDrop_) return true;
  CLMIdeoraDrawManager* dm = controller_.GetDrawManager();
  auto* topic = dynamic_cast<CLMTopicDrawing*>(dm->FindDrawingAt(x, y, false, nullptr));
  if (topic && !controller_.FindBranchByDrawing(topic)) topic = nullptr;
  const auto areaAt = [&](CLMTopicDrawing* d) {
    // The hit test wants coordinates relative to the topic's own corner, so its origin is
    // subtracted.
    return d->HitTestDropArea(SXPointD(x - d->GetOrigin().x, y - d->GetOrigin().y));
  };
  // Still over the same topic: it is repainted only when the pointer has crossed into another area
  // of the box. A symbol applies to the topic as a whole, so no area is tracked for it.
  if (topic && topic == dropTarget_) {
    if (!symbolDrop_) {
      const int32_t area = areaAt(topic);
      if (area != LastDropArea()) {
        dm->BeginUpdate();
        topic->SetDropArea(area);
        LastDropArea() = area;
        topic->InvalidateAll();
        dm->EndUpdate();
      }
    }
  } else if (topic) {
    dm->BeginUpdate();
    Unhighlight();
    topic->SetHighlighted(true);
    if (!symbolDrop_) {
      LastDropArea() = areaAt(topic);
      topic->SetDropArea(LastDropArea());
    }
    topic->InvalidateAll();
    dropTarget_ = topic;
    dm->EndUpdate();
  } else if (dropTarget_) {
    Unhighlight();
    dropTarget_ = nullptr;
  }
  return true;
}

void CLMControllerDragDrop::ClearDragFeedback() {
  Unhighlight();
  symbolDrop_ = false;
  mapDropActive_ = false;
  dropTarget_ = nullptr;
  pictureDrop_ = true;
  outlineAccepts_ = true;
}

bool CLMControllerDragDrop::OnDropBegin(const int32_t*, int32_t, double, double, ISXView*) {
  if (CLMDocument* doc = controller_.GetDocument()) doc->SetModified(true);
  return true;
}

void CLMControllerDragDrop::OnDropText(const SXString& text, double x, double y, ISXView* view) {
  controller_.DropText(text, x, y, dynamic_cast<CSXView*>(view));
  ClearDragFeedback();
}

void CLMControllerDragDrop::OnDropImage(TKBMContext* image, double x, double y, ISXView* view) {
  if (IsMap(view) && image) {
    const SXPointD point(x, y);
    // dropTarget_ is still needed here, which is why the feedback is cleared after the insert.
    controller_.InsertPicture(image, &point, dropTarget_, true, true);
  }
  ClearDragFeedback();
}

void CLMControllerDragDrop::OnDropData(const void* data, int32_t size, int32_t format, double x,
                                       double y, ISXView* view) {
  // DropItems reads the highlighted topic through GetDropTarget, so clearing the feedback first
  // would make the drop miss its topic.
  controller_.DropItems(data, size, format, SXPointD(x, y), dynamic_cast<CSXView*>(view));
  ClearDragFeedback();
}

bool CLMControllerDragDrop::GetDragText(SXString& text) {
  if (!dragSourceActive_ || draggedText_.empty()) return false;
  text = draggedText_;
  return true;
}

TKBMContext* CLMControllerDragDrop::GetDragImage() {
  return dragSourceActive_ && draggedPicture_ && draggedPicture_->GetWidth() > 0
             ? draggedPicture_.get()
             : nullptr;
}

const void* CLMControllerDragDrop::GetDragData(int32_t* size) {
  if (!dragSourceActive_ || draggedBytes_.empty()) return nullptr;
  if (size) *size = static_cast<int32_t>(draggedBytes_.size());
  // The pointer refers to this object's own buffer, which StartSelectionDrag empties as soon as
  // the drag returns.
  return draggedBytes_.data();
}

// Writes the selection into a memory archive, keeps bytes, text and picture in members, and runs
// the drag. The flag dragSourceActive_ is raised just around StartDragDrop: it opens the GetDrag
// methods and makes the outline refuse the map's own drag.
int32_t CLMControllerDragDrop::StartSelectionDrag() {
  CLMIdeoraDrawManager* dm = controller_.GetDrawManager();
  if (!dm || !dm->GetSelection()) return 0;
  const std::vector<CSXDDrawing*> selected = dm->GetSelection()->GetSelected();
  if (selected.empty()) return 0;
  CSXArch ar(nullptr, 0, false);
  draggedPicture_ = std::make_unique<TKBMContext>();
  draggedText_.clear();
  controller_.WriteTransferRecord(selected, ar, draggedPicture_.get(), &draggedText_);
  // The write position is the record's length, so it has to be taken before the seek back to the
  // start.
  const int64_t length = ar.GetPosition();
  draggedBytes_.assign(static_cast<size_t>(std::max<int64_t>(length, 0)), 0);
  ar.GetFile()->Seek(0, 0);
  if (!draggedBytes_.empty()) ar.GetFile()->Read(draggedBytes_.data(), draggedBytes_.size(), 0);
  dragSourceActive_ = true;
  const int32_t offered[] = {kCbfLmBranch, kSXUnicodeString, kSXImage};
  const int32_t answer = dm->StartDragDrop(offered, 3, nullptr);
  dragSourceActive_ = false;
  draggedPicture_.reset();
  draggedBytes_.clear();
  draggedText_.clear();
  return answer;
}

bool CLMControllerDragDrop::CanPaste(ISXView* view) {
  ISXClipboardController* clipboard = GetClipboardController();
  if (!clipboard) return false;
  if (IsMap(view)) return clipboard->GetPriorityFormat(kMapFormats, 6) != 0;
  if (IsOutline(view)) return clipboard->IsFormatAvailable(kSXUnicodeString);
  return false;
}
