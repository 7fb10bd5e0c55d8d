// The page view state record: the links of the controller's snapshot by stored ids, the page's
// level styles and theme, and the page's background.
#include <cmath>
#include <algorithm>
#include <optional>
#include <vector>

#include "document/CLMDocument.h"
#include "document/file/CLMTopicDataManager.h"
#include "document/presets/CLMStylePresetManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "framework/core/SXPhaseTrace.h"
#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/serialize/SXPictureArchive.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/CLMLoadedTree.h"
#include "mapmodel/branch/CLMBranch.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/project/CLPProject.h"
#include "view/graphics/TKColor.h"

namespace {

constexpr int32_t kBackgroundNone = 0;
constexpr int32_t kBackgroundPicture = 1;
constexpr int32_t kBackgroundValue = 2;
constexpr int32_t kBackgroundColour = 3;

template <class T>
int32_t KernelIdOf(CSXKernel* kernel, T* object) {
  auto* o = SXCachedCast<const CSXObject>(object);
  return kernel && o ? kernel->GetObjectManager()->GetStoredId(o, o->GetID()) : -1;
}

int32_t DrawingIdOf(CLMIdeoraDrawKernel* kernel, const RTTIObject* object) {
  auto* o = SXCachedCast<const CSXObjectT<const ClassID*>>(object);
  return kernel && o ? kernel->GetObjectManager()->GetStoredId(o, o->GetID()) : -1;
}

template <class T>
T* FindKernel(CSXKernel* kernel, int32_t storedId) {
  CSXObject* o = kernel ? kernel->GetObjectManager()->FindObject(storedId, true) : nullptr;
  return o && o->IsAlive() ? SXCachedCast<T>(o) : nullptr;
}

template <class T>
T* FindDrawing(CLMIdeoraDrawKernel* kernel, int32_t storedId) {
  auto* o = kernel ? kernel->GetObjectManager()->FindObject(storedId, true) : nullptr;
  return o && o->IsAlive() ? SXCachedCast<T>(o) : nullptr;
}

// Reads a count whose entries take at least `entryBytes` each.
bool ReadCount(CSXArch& ar, int32_t& count, uint64_t entryBytes) {
  count = 0;
  ar.ReadLong(count);
  return !ar.HasError() && count >= 0 && ar.CheckCount(static_cast<uint64_t>(count), entryBytes);
}

}  // namespace

bool CLMIdeoraViewController::SerializeState(CSXArch& ar) {
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  if (!kernel || !drawKernel_) return false;
  if (ar.IsStoring()) {
    CLMIdeoraViewControllerProp* links = Links();
    CLMIdeoraViewControllerProp none;
    if (!links) links = &none;
    // Every map is written in the order of the ids it is stored under, not of addresses, so
    // that the same page always writes the same bytes.
    auto pairs = [&](auto&& entries) {
      std::sort(entries.begin(), entries.end());
      ar.WriteLong(static_cast<int32_t>(entries.size()));
      for (const auto& [key, value] : entries) {
        ar.WriteLong(key);
        ar.WriteLong(value);
      }
    };
    ar.WriteLong(KernelIdOf(kernel, page_));
    std::vector<std::pair<int32_t, int32_t>> entries;
    for (const auto& [placement, drawing] : links->topicDrawings)
      entries.emplace_back(KernelIdOf(kernel, placement),
                           DrawingIdOf(drawKernel_, drawing ? drawing->AsDrawing() : nullptr));
    pairs(entries);
    entries.clear();
    for (const auto& [placement, drawing] : links->relationDrawings)
      entries.emplace_back(KernelIdOf(kernel, placement), DrawingIdOf(drawKernel_, drawing));
    pairs(entries);
    std::vector<std::pair<int32_t, const SLMAttachment*>> attached;
    for (const auto& [placement, entry] : links->attachments)
      attached.emplace_back(KernelIdOf(kernel, placement), &entry);
    std::stable_sort(attached.begin(), attached.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ar.WriteLong(static_cast<int32_t>(attached.size()));
    for (const auto& [id, entry] : attached) {
      ar.WriteLong(id);
      ar.WriteDouble(entry->x);
      ar.WriteDouble(entry->y);
      ar.WriteLong(static_cast<int32_t>(entry->drawings.size()));
      for (CSXDDrawing* d : entry->drawings) ar.WriteLong(DrawingIdOf(drawKernel_, d));
    }
    // Rows of topics deleted in the current state (their deletion can still be undone) are
    // not stored.
    entries.clear();
    for (const auto& [placement, nodeId] : StoredOutlineRows())
      entries.emplace_back(KernelIdOf(kernel, placement), nodeId);
    pairs(entries);
    entries.clear();
    for (const auto& [key, style] : levelStyles_)
      entries.emplace_back(key, DrawingIdOf(drawKernel_, style));
    pairs(entries);
    entries.clear();
    for (const auto& [style, branch] : links->styleOwners)
      entries.emplace_back(DrawingIdOf(drawKernel_, style), KernelIdOf(kernel, branch));
    pairs(entries);
    std::vector<std::pair<int32_t, const std::vector<int32_t>*>> attributes;
    for (const auto& [placement, ids] : links->explicitAttributes)
      attributes.emplace_back(KernelIdOf(kernel, placement), &ids);
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ar.WriteLong(static_cast<int32_t>(attributes.size()));
    for (const auto& [id, ids] : attributes) {
      ar.WriteLong(id);
      ar.WriteLong(static_cast<int32_t>(ids->size()));
      for (int32_t attribute : *ids) ar.WriteLong(attribute);
    }
    ar.WriteLong(presetId_);
    ar.WriteDouble(reservedReal_);
    ar.WriteLong(reservedInt_);
    // No background payload is kept, so none is claimed.
    ar.WriteLong(kBackgroundNone);
    for (int i = 0; i < 4; ++i) ar.WriteLong(0);
    return !ar.HasError();
  }

  // Loading: everything is read into a fresh record first; the controller takes it only when
  // all of it is sound.
  CLMIdeoraViewControllerProp loaded;
  std::map<int32_t, CSXDStyle*> styles;
  int32_t pageId = -1;
  ar.ReadLong(pageId);
  auto* page = FindKernel<CLPProject>(kernel, pageId);
  if (ar.HasError() || !page) return false;
  int32_t n = 0;
  if (!ReadCount(ar, n, 8)) return false;
  std::vector<std::pair<ILMBranchPos*, ILMTopicDrawing*>> topicDrawings;
  topicDrawings.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int32_t topicId = -1;
    int32_t drawingId = -1;
    ar.ReadLong(topicId);
    ar.ReadLong(drawingId);
    auto* placement = FindKernel<CLMBranchPos>(kernel, topicId);
    auto* drawing = FindDrawing<CLMTopicDrawing>(drawKernel_, drawingId);
    if (placement && drawing) topicDrawings.emplace_back(placement, drawing);
  }
  loaded.topicDrawings.SetAll(std::move(topicDrawings));
  if (!ReadCount(ar, n, 8)) return false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t relationId = -1;
    int32_t drawingId = -1;
    ar.ReadLong(relationId);
    ar.ReadLong(drawingId);
    auto* placement = FindKernel<CLMRelationPos>(kernel, relationId);
    auto* drawing = FindDrawing<CLMRelationDrawing>(drawKernel_, drawingId);
    if (placement && drawing) loaded.relationDrawings.Set(placement, drawing);
  }
  if (!ReadCount(ar, n, 24)) return false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t topicId = -1;
    SLMAttachment entry;
    int32_t m = 0;
    ar.ReadLong(topicId);
    ar.ReadDouble(entry.x);
    ar.ReadDouble(entry.y);
    // An attached drawing kept at infinity or NaN would be written again and never open.
    if (!std::isfinite(entry.x) || !std::isfinite(entry.y)) ar.SetError();
    if (!ReadCount(ar, m, 4)) return false;
    for (int32_t j = 0; j < m; ++j) {
      int32_t drawingId = -1;
      ar.ReadLong(drawingId);
      if (auto* d = FindDrawing<CSXDDrawing>(drawKernel_, drawingId)) entry.drawings.push_back(d);
    }
    if (auto* placement = FindKernel<CLMBranchPos>(kernel, topicId))
      loaded.attachments.Set(placement, std::move(entry));
  }
  if (!ReadCount(ar, n, 8)) return false;
  std::vector<std::pair<ILMBranchPos*, CSXGridControlNode*>> rows;
  rows.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int32_t topicId = -1;
    int32_t nodeId = -1;
    ar.ReadLong(topicId);
    ar.ReadLong(nodeId);
    auto* placement = FindKernel<CLMBranchPos>(kernel, topicId);
    CSXGridControlNode* node = FindStoredRow(nodeId);
    if (placement && node) rows.emplace_back(placement, node);
  }
  if (!ReadCount(ar, n, 8)) return false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t key = -1;
    int32_t styleId = -1;
    ar.ReadLong(key);
    ar.ReadLong(styleId);
    if (auto* style = FindDrawing<CSXDStyle>(drawKernel_, styleId)) styles[key] = style;
  }
  if (!ReadCount(ar, n, 8)) return false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t styleId = -1;
    int32_t branchId = -1;
    ar.ReadLong(styleId);
    ar.ReadLong(branchId);
    auto* style = FindDrawing<CSXDStyle>(drawKernel_, styleId);
    if (style) loaded.styleOwners.Set(style, FindKernel<CLMBranch>(kernel, branchId));
  }
  if (!ReadCount(ar, n, 8)) return false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t topicId = -1;
    int32_t m = 0;
    ar.ReadLong(topicId);
    if (!ReadCount(ar, m, 4)) return false;
    std::vector<int32_t> ids(static_cast<size_t>(m));
    for (int32_t& id : ids) ar.ReadLong(id);
    if (auto* placement = FindKernel<CLMBranchPos>(kernel, topicId)) {
      auto& list = loaded.explicitAttributes.Mutable(placement);
      list.insert(list.end(), ids.begin(), ids.end());
    }
  }
  int32_t presetId = -1;
  double reservedReal = 0.0;
  int32_t reservedInt = 0;
  int32_t kind = 0;
  ar.ReadLong(presetId);
  ar.ReadDouble(reservedReal);
  ar.ReadLong(reservedInt);
  ar.ReadLong(kind);
  if (ar.HasError()) return false;
  // A background payload is read and dropped, and the kind with it: writing the kind back
  // without its payload would make the file unreadable.
  switch (kind) {
    case kBackgroundNone:
      break;
    case kBackgroundPicture:
      ReadImageFromArchive(ar);
      break;
    case kBackgroundValue: {
      int32_t value = 0;
      ar.ReadLong(value);
      break;
    }
    case kBackgroundColour: {
      TK_COLOR colour;
      colour.Serialize(ar);
      break;
    }
    default:
      return false;
  }
  for (int i = 0; i < 4; ++i) {
    int32_t reserved = 0;
    ar.ReadLong(reserved);
  }
  if (ar.HasError()) return false;
  page_ = page;
  presetId_ = presetId;
  reservedReal_ = reservedReal;
  reservedInt_ = reservedInt;
  backgroundKind_ = kBackgroundNone;
  levelStyles_ = std::move(styles);
  loadedRows_ = std::move(rows);
  if (CLMIdeoraViewControllerProp* links = Links()) links->CopyFrom(loaded);
  SetPresetId(presetId);
  return true;
}

void CLMIdeoraViewController::RebindAfterLoad(CSXArch& ar) {
  if (ar.IsStoring()) return;
  CLMIdeoraViewControllerProp* links = Links();
  if (!links) return;
  // A theme that is gone gives way to the current one.
  if (CLMStylePresetManager* presets = document_ ? document_->GetStylePresets() : nullptr) {
    if (!presets->FindPreset(presetId_)) SetPresetId(presets->GetCurrentId());
  }
  // Owners of attached drawings are not stored: they follow from the attachments.
  links->drawingOwners.clear();
  for (const auto& [placement, entry] : links->attachments)
    for (CSXDDrawing* d : entry.drawings) links->drawingOwners.Set(d, placement);
  RebindTopicData();
  SXPhaseTrace::Mark("rebind: topic data");
  // Each topic's parent is found by its item's id, for its row, its drawing and its sub-topics.
  // The table of ids is let go as soon as the drawings are bound.
  std::optional<CLMLoadedTree> tree(std::in_place, GetBranchManager());
  BindLoadedRows(*tree);
  SXPhaseTrace::Mark("rebind: outline rows bound");
  ForgetOutlineHistory();
  SXPhaseTrace::Mark("rebind: outline history forgotten");
  CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr;
  if (data) {
    std::vector<CLMTopicDrawing*> drawings;
    drawings.reserve(links->topicDrawings.size());
    for (const auto& [placement, drawing] : links->topicDrawings)
      drawings.push_back(SXCachedCast<CLMTopicDrawing>(drawing));
    data->TrustStoredTextSizes(drawings);
  }
  SXPhaseTrace::Mark("rebind: stored text sizes checked");
  if (drawKernel_) drawKernel_->GetContext()->BeginChange();
  // A page just read is painted whole, as after a move of placed drawings: no drawing measures
  // its own rectangle for it.
  if (CLMIdeoraDrawManager* dm = GetDrawManager()) dm->InvalidatePlacedMove();
  {
    // Each parent's spread once, not once for every line hung on it.
    CLMTopicTail::CLayOnce laidOnce;
    std::optional<CLMTopicDataManager::CSizeBatch> sizeOnce;
    if (data) sizeOnce.emplace(data);
    // A line hangs on its parent's drawing unless the parent stands alone (has no parent of its
    // own). A parent without a drawing holds no line either way. The parent's drawing is found
    // where the topic data bound it just now, rather than in a table of this loop's own: the open
    // is at its highest here.
    auto drawingOf = [&](ILMBranchPos* p) -> ILMTopicDrawing* {
      if (ILMTopicDrawing* bound = data ? data->FindTopicDrawing(p) : nullptr) return bound;
      ILMTopicDrawing* const* linked = links->topicDrawings.Get(p);
      return linked ? *linked : nullptr;
    };
    // Every topic's line may be marked.
    laidOnce.Expect(links->topicDrawings.size());
    // Siblings mostly come one after another: their parent's drawing is looked up once for them.
    ILMBranchPos* lastParent = nullptr;
    ILMTopicDrawing* lastAbove = nullptr;
    for (const auto& [placement, drawing] : links->topicDrawings) {
      if (data) data->ApplyCustomImage(placement);
      ILMBranchPos* parent = placement ? tree->ParentOf(placement) : nullptr;
      if (parent != lastParent) {
        lastParent = parent;
        lastAbove = parent ? drawingOf(parent) : nullptr;
        if (lastAbove && !tree->ParentOf(parent)) lastAbove = nullptr;
      }
      ILMTopicDrawing* above = lastAbove;
      UpdateTopicDrawingUnder(drawing, placement, parent, above ? above->AsDrawing() : nullptr);
      // Binding a topic wakes it and may wake its parent: both rest again before the next, so
      // that the open never holds the snapshots of all its topics at once.
      for (ILMTopicDrawing* bound : {drawing, above})
        if (auto* td = SXCachedCast<CLMTopicDrawing>(bound)) td->RestAgainWhileOpening();
    }
    // Before the lines are laid.
    tree.reset();
  }
  SXPhaseTrace::Mark("rebind: topic drawings updated");
  if (drawKernel_) drawKernel_->GetContext()->EndChange();
  SXPhaseTrace::Mark("rebind: drawing change ended");
  BindLevelStylesToTheme(false);
  CreateInplaceEditors();
  InvalidatePagePreview();
  previewSuspended_ = false;
  restoring_ = false;
}
