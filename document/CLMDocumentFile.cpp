// The map document's native file: writing it beside the target and renaming it into place,
// reading it as one step that a failure takes back, the document information and the
// re-basing of relative file links.
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "document/services/ILMAppFunctions.h"
#include "framework/core/SXHeapWarmer.h"
#include "framework/core/SXPhaseTrace.h"
#include "framework/format/CLLFormatManager.h"
#include "framework/io/CSXFile.h"
#include "framework/io/CSXMemoryFile.h"
#include "framework/io/platform/SXReplaceFile.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/serialize/CSXDocInfoSerializationItem.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "framework/serialize/SXPictureArchive.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "planning/tree/CLPTreeItemManager.h"

namespace {

// The order is fixed: entry i takes its text from property kPropTitle + i in UpdateDocumentInfo.
const char16_t* const kInfoNames[] = {u"Title",   u"Subject", u"Author",  u"Email",
                                      u"Manager", u"Company", u"Comments"};
// Written by each save; a load compares it with the path being read to learn whether the file has
// moved.
constexpr const char16_t* kSavePath = u"Save path";
constexpr const char16_t* kCustomImage = u"CustomImage";

// An item's payload kept in memory, to put the item back as it was after a failed load.
std::vector<uint8_t> KeepItem(ISXSerializationItem& item) {
  // With no buffer given, the archive stores into a memory file of its own; its position after
  // writing is the payload's length.
  CSXArch ar(nullptr, 0, false);
  item.Serialize(ar);
  auto* file = dynamic_cast<CSXMemoryFile*>(ar.GetFile());
  const auto* bytes = static_cast<const uint8_t*>(file->GetBuffer());
  return std::vector<uint8_t>(bytes, bytes + file->GetPosition());
}

// Runs the same Serialize in reading mode over bytes from KeepItem. Document information is
// cleared by the callers beforehand, so that changed entries do not remain beside the restored
// ones.
void RestoreItem(ISXSerializationItem& item, std::vector<uint8_t> bytes) {
  CSXArch ar(bytes.data(), bytes.size(), true);
  item.Serialize(ar);
}

}  // namespace

// Fills ids 0 to 8. Scaled coordinates are fractions of the box, with (0, 0) at the left top.
// Rebuilding destroys the former outlines, so no pointer to one may be kept across a call.
void CLMDocument::BuildShapeOutlines(ShapeTable& shapes) {
  shapes.clear();
  auto make = [&](int32_t index) -> TKOutline& {
    return *(shapes[index] = std::make_unique<TKOutline>());
  };
  // Both control points sit on the anchored corner itself and only the end point scales, so the
  // curve bends toward that corner at any box size.
  auto curve = [](TKOutline& o, int32_t controlAnchor, double x, double y) {
    const SXPointD points[3] = {{0, 0}, {0, 0}, {x, y}};
    const int32_t anchors[3] = {controlAnchor, controlAnchor, TKAnchorScale};
    o.AddItem(TKOutlineBezier1, points, anchors);
  };
  make(0);  // "None"
  {
    TKOutline& o = make(1);  // "Line"
    o.AddBegin();
    o.MoveTo(0, 1, TKAnchorScale);
    o.LineTo(1, 1, TKAnchorScale);
    o.AddFigure(false);
  }
  {
    TKOutline& o = make(2);  // "Rectangle"
    o.AddBegin();
    o.MoveTo(0, 0, TKAnchorScale);
    o.LineTo(1, 0, TKAnchorScale);
    o.LineTo(1, 1, TKAnchorScale);
    o.LineTo(0, 1, TKAnchorScale);
    o.AddFigure(true);
  }
  {
    TKOutline& o = make(3);  // "Rounded rectangle": corners drawn toward the box's corners
    o.AddBegin();
    o.MoveTo(0, 0.5, TKAnchorScale);
    curve(o, TKAnchorLeftTop, 0.5, 0);
    o.LineTo(0.5, 0, TKAnchorScale);
    curve(o, TKAnchorRightTop, 1, 0.5);
    o.LineTo(1, 0.5, TKAnchorScale);
    curve(o, TKAnchorRightBottom, 0.5, 1);
    o.LineTo(0.5, 1, TKAnchorScale);
    curve(o, TKAnchorLeftBottom, 0, 0.5);
    o.AddFigure(true);
  }
  {
    TKOutline& o = make(4);  // "Hexagon": corner cuts of 5 units whatever the width
    o.AddBegin();
    // Here x counts units from the named side while y stays a fraction: in a box 100 wide the top
    // edge runs from 5 to 95.
    o.MoveTo(5, 0, TKAnchorLeft);
    o.LineTo(-5, 0, TKAnchorRight);
    o.LineTo(1, 0.5, TKAnchorScale);
    o.LineTo(-5, 1, TKAnchorRight);
    o.LineTo(5, 1, TKAnchorLeft);
    o.LineTo(0, 0.5, TKAnchorScale);
    o.AddFigure(true);
  }
  {
    TKOutline& o = make(5);  // "Octagon"
    o.AddBegin();
    o.MoveTo(0, 0.2, TKAnchorScale);
    // With the starting point these make eight corners; closing the figure draws the left side
    // from (0, 0.8) back to (0, 0.2).
    const double corners[][2] = {{0.2, 0}, {0.8, 0}, {1, 0.2}, {1, 0.8},
                                 {0.8, 1}, {0.2, 1}, {0, 0.8}};
    for (const auto& c : corners) o.LineTo(c[0], c[1], TKAnchorScale);
    o.AddFigure(true);
  }
  // Both ids get the same ellipse filling the box, so it is round only when the box is square.
  for (int32_t index : {6, 7}) {  // "Circle", "Oval"
    TKOutline& o = make(index);
    o.AddBegin();
    o.MoveTo(0, 0, TKAnchorScale);
    const SXPointD corner[1] = {{1, 1}};
    const int32_t anchor[1] = {TKAnchorScale};
    o.AddItem(TKOutlineEllipse, corner, anchor);
    o.AddFigure(true);
  }
  make(8);  // "Custom image"
}

void CLMDocument::UpdateDocumentInfo(const SXString& path) {
  if (!docInfo_) return;
  // An entry of the same name but another type is removed first, so the name never stands for two
  // entries.
  auto setText = [&](const SXString& name, const SXString& text) {
    CSXDocInfoCustomItem* entry = docInfo_->FindDocInfoItem(name);
    if (auto* s = dynamic_cast<CSXDocInfoStringItem*>(entry)) {
      s->SetValue(text);
      return;
    }
    if (entry) docInfo_->RemoveDocInfoItem(name);
    docInfo_->AddDocInfoString(name, text);
  };
  CSXKernelProperty* properties = GetProperties();
  // Relies on seven consecutive property ids: i = 2 stores kPropTitle + 2 as "Author". Without
  // properties the texts become empty.
  for (int32_t i = 0; i < 7; ++i) {
    setText(kInfoNames[i], properties ? properties->GetString(kPropTitle + i) : SXString());
  }
  setText(kSavePath, path);
  // In any mode but 1 or 2 no picture is looked up, and an entry left from an earlier save is
  // removed below.
  const int32_t mode = properties ? properties->GetInt(kPropCustomImageMode, 0) : 0;
  const int32_t id = properties ? properties->GetInt(kPropCustomImageId, -1) : -1;
  ISXPicture* custom =
      (mode == 1 || mode == 2) && customPictures_ ? customPictures_->GetPicture(id) : nullptr;
  CSXDocInfoCustomItem* entry = docInfo_->FindDocInfoItem(kCustomImage);
  if (custom) {
    if (auto* p = dynamic_cast<CSXDocInfoPictureItem*>(entry)) {
      p->SetPicture(custom);
    } else {
      if (entry) docInfo_->RemoveDocInfoItem(kCustomImage);
      docInfo_->AddDocInfoPicture(kCustomImage, custom);
    }
  } else if (entry) {
    docInfo_->RemoveDocInfoItem(kCustomImage);
  }
}

bool CLMDocument::WriteFile(const SXString& path) {
  // The old file stays whole until the new one is complete and on disk.
  SXReplaceFile replace(SXToUtf8(path));
  if (!replace.IsOpen()) return false;
  CSXArch ar(SXFromUtf8(replace.GetTempPath()), false);
  // Items after the drawing kernel's name its styles by the numbers the kernel item wrote.
  CSXObjectManager_RTTIObject* drawObjects =
      drawKernel_ ? drawKernel_->GetObjectManager() : nullptr;
  // The numbering must be ended on failure too, so nothing returns between this and EndStoreIds.
  if (drawObjects) drawObjects->BeginStoreIds();
  // Errors are asked for again after the flush, since buffered bytes may fail only when they are
  // written out.
  bool ok =
      ar.IsOpen() && serializer_->Serialize(ar) && !ar.HasError() && ar.Flush() && !ar.HasError();
  if (drawObjects) drawObjects->EndStoreIds();
  // The archive lets go of the temporary file before the rename; a failed write never reaches
  // Commit.
  ar.Close();
  return ok && replace.Commit();
}

bool CLMDocument::SaveToFile(const SXString& path) {
  if (!serializer_ || path.empty()) return false;
  // The information must name the new path before it is written, so its former state is kept in
  // case the write fails.
  std::vector<uint8_t> info = KeepItem(*docInfo_);
  UpdateDocumentInfo(path);
  if (!WriteFile(path)) {
    docInfo_->ClearDocInfoItems();
    RestoreItem(*docInfo_, std::move(info));
    return false;
  }
  path_ = path;
  SetModified(false);
  return true;
}

// The type only admits or refuses: 0 to 5 all write the same native format, 6 is refused.
bool CLMDocument::SaveAs(const SXString& path, int32_t fileType) {
  if (fileType < kLMFileMap || fileType > kLMFileTemplateOld) return false;
  return SaveToFile(path);
}

bool CLMDocument::OpenFromFile(const SXString& path) {
  openAsBaseline_ = true;
  const bool ok = LoadFromFile(path);
  openAsBaseline_ = false;
  // After a failure the earlier history stays, as the document it belongs to is still there.
  if (ok) ClearUndo();
  return ok;
}

bool CLMDocument::LoadFromFile(const SXString& path) {
  if (!serializer_) return false;
  CSXFile file(path, kSXFileModeLoad);
  if (!file.IsOpen() || file.GetLength() <= 0) return false;
  // A map's heap grows by about nine tenths of its file's size; three quarters stays below.
  SXHeapWarmer warmer(static_cast<size_t>(file.GetLength()) / 4 * 3);
  // What the undo step cannot take back is kept aside and put back after a failure.
  std::vector<uint8_t> info = KeepItem(*docInfo_);
  std::vector<uint8_t> formats = KeepItem(*formats_);
  const SXString previousPath = path_;
  // Set before reading, because the moved-file check and the link re-basing below work with the
  // new path.
  path_ = path;
  docInfo_->ClearDocInfoItems();
  CSXArch ar(file, true);
  // Opened before the first item is read, so that CancelCommand can take back all the undoable
  // changes.
  BeginCommand();
  if (openAsBaseline_) {
    if (CSXStateUndoManager* undo = GetStateUndoManager()) undo->MakeStepBaseline();
  }
  bool ok = serializer_->Serialize(ar) && !ar.HasError();
  if (ok) {
    const SXString savedPath = GetStoredSavePath();
    // A file without the entry gives no former folder to compare with, so its links are left
    // alone.
    if (docInfo_->FindDocInfoItem(kSavePath) && savedPath != path_) {
      RebaseRelativeLinks(savedPath);
    }
    // Still inside the command, so the property change belongs to the load's step.
    TakeCustomImage();
    SXPhaseTrace::Mark("document items finished");
    EndCommand();
    SXPhaseTrace::Mark("load step committed");
  } else {
    // The undoable part goes back first, then what was kept aside.
    CancelCommand();
    path_ = previousPath;
    docInfo_->ClearDocInfoItems();
    RestoreItem(*docInfo_, std::move(info));
    RestoreItem(*formats_, std::move(formats));
  }
  ar.Close();
  return ok;
}

void CLMDocument::TakeCustomImage() {
  CSXKernelProperty* properties = GetProperties();
  if (!properties || !customPictures_) return;
  const auto* entry =
      dynamic_cast<const CSXDocInfoPictureItem*>(docInfo_->FindDocInfoItem(kCustomImage));
  ISXPictureCodec* codec = SXGetPictureCodec();
  int32_t id = -1;
  if (entry && entry->GetPicture() && codec) {
    // The store takes over the picture it is given while the information entry keeps its own,
    // hence a copy. It is released only once the store has returned an id.
    std::unique_ptr<ISXPicture> copy = codec->Copy(*entry->GetPicture());
    if (copy) {
      id = customPictures_->GetOrAddId(copy.get());
      if (id >= 0) copy.release();
    }
  }
  // The id read names whatever the store now holds there, or nothing.
  if (properties->GetInt(kPropCustomImageId, -1) == id) return;
  kernel_->BeginChange();
  properties->SetInt(kPropCustomImageId, id);
  kernel_->EndChange();
}

void CLMDocument::RebaseRelativeLinks(const SXString& savedPath) {
  (void)savedPath;
  CSXObjectManager& objects = *kernel_->GetObjectManager();
  auto* pages = GetManagerAs<CLPProjectManager>(objects, ll_LPProjectManager);
  if (!pages) return;
  LMAppFunctions* fns = LMAppFunctions::Instance();
  // One change spans all pages; the skips inside only continue the loops, so EndChange is always
  // reached.
  kernel_->BeginChange();
  for (int32_t p = 0; p < pages->GetListCount(); ++p) {
    CLPProject* page = pages->GetListItem(p);
    CLPTreeItemManager* items = page ? page->TreeItemManager() : nullptr;
    if (!items) continue;
    for (auto it = items->Items(nullptr, false); !it.IsEnd(); it.Next()) {
      ILPTask* task = it.Get() ? it.Get()->GetTask() : nullptr;
      CLMSingleHyperLink holder;
      if (!task || !holder.FromString(task->GetHyperlink())) continue;
      const HyperLinkRecord* link = holder.GetLink(0);
      // Only a task's first link is considered, and only when its option is 1.
      if (!link || link->option != 1) continue;
      SXString relative;
      SXString absolute;
      // Made relative and then absolute again for this document: a target beside the map in its
      // old folder becomes one beside it in the new folder.
      fns->MakeRelativePath(relative, link->target, this, true);
      // A link that climbs above the new folder's root stays as it was.
      if (!fns->MakeAbsolutePath(absolute, relative, this, false) || absolute == link->target) {
        continue;
      }
      // Copying the record keeps its other fields; only the target changes.
      HyperLinkRecord moved = *link;
      moved.target = absolute;
      holder.SetLink(0, moved);
      task->SetHyperlink(holder.ToString(), task->GetHyperlinkNumber());
    }
  }
  kernel_->EndChange();
}
