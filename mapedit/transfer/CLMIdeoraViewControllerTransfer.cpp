// Topics in transfer: the transfer record that carries topics with their sub-trees, relations,
// own styles, pictures and attached drawings from one place to another, and the clipboard's copy,
// cut and paste over it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <QColor>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include "document/CLMDocument.h"
#include "document/file/CLMTopicDataManager.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/shapes/CSXDShape.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/shapes/CSXDShapeFigure.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "drawing/vector/CSXDVectorDrawing.h"
#include "drawing/vector/VFRecords.h"
#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/platform/SXMessageBox.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/raster/CLMVFRasterImageManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMCommandScopes.h"
#include "mapedit/transfer/CLMTransferRecord.h"
#include "mapedit/transfer/CLMControllerDragDrop.h"
#include "document/symbols/CLMQSymbolLibrary.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "mapedit/transfer/CSXDTemporaryDrawingStorage.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/calendar/CLPCalendarMS.h"
#include "planning/project/CLPProject.h"
#include "planning/resources/CLPAssignment.h"
#include "planning/resources/CLPResource.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "mapedit/transfer/LMOutlineView.h"
#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/states/CSXDState.h"
#include "drawing/states/CSXDStateManager.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"

namespace {

// Interface pointers are cast across to CSXObject to reach the id. Null, or an object that is no
// CSXObject, gives -1.
template <class T>
int32_t KernelId(T* object) {
  auto* o = dynamic_cast<const CSXObject*>(object);
  return o ? o->GetID() : -1;
}

// Null counts as not alive, so callers can pass a look-up's result without testing it first.
template <class T>
bool Alive(T* object) {
  auto* o = dynamic_cast<const CSXObject*>(object);
  return o && o->IsAlive();
}

// Null at any stage (no document, no kernel) gives null. Callers test the result once instead of
// testing the document and the kernel separately.
CLMBranchManager* Branches(CLMDocument* doc) {
  CSXKernel* k = doc ? doc->GetKernel() : nullptr;
  return k ? GetManagerAs<CLMBranchManager>(*k->GetObjectManager(), ll_LMBranchManager) : nullptr;
}

CLMRelationManager* Relations(CLMDocument* doc) {
  CSXKernel* k = doc ? doc->GetKernel() : nullptr;
  return k ? GetManagerAs<CLMRelationManager>(*k->GetObjectManager(), ll_LMRelationManager)
           : nullptr;
}

// The classes whose objects a transfer record may bring into the document's kernel: the topics'
// tasks, tree items, branches and placements and what hangs on tasks, with the resources their
// assignments name and those resources' own calendars. Pages, the working-time calendars,
// relations (they travel as pairs of ends) and every manager stay out.
bool IsTransferKernelClass(ll_ClassID id) {
  // This is a list of what is allowed: a class that is not named here makes ReadTransferRecord
  // cancel the whole record. A new kind of object that topics should carry must be added here, or
  // records that hold it will be refused.
  switch (id) {
    case ll_LPResource:
    case ll_LPCalendarMS:
    case ll_LPTask:
    case ll_LPTreeItem:
    case ll_LPTreeItemObject:
    case ll_LPLink:
    case ll_LPAssignment:
    case ll_LPResAssignObject:
    case ll_LMBranch:
    case ll_LMBranchPos:
    case ll_LMAttachedObject:
      return true;
    default:
      return false;
  }
}

// The same for the page's drawing kernel: styles with their attributes, shapes with their
// figures and handles, and picture drawings. No topic, relation, layer, default style or manager.
bool IsTransferDrawingObject(CSXObjectT<SXDClassID>* object) {
  auto* o = dynamic_cast<RTTIObject*>(object);
  if (!o) return false;
  // The refusals come before the general style test, which would otherwise let the default and
  // current styles through as styles.
  if (SXIsKindOf<CSXDDefaultStyle>(o) || SXIsKindOf<CSXDCurrentStyle>(o)) return false;
  if (SXIsKindOf<CSXDStyle>(o) || SXIsKindOf<CSXDStyleAttrib>(o)) return true;
  if (SXIsKindOf<CSXDShapeFigure>(o) || SXIsKindOf<CSXDShape>(o)) return true;
  if (SXIsKindOf<CSXDShapeDrawing>(o) || SXIsKindOf<CSXDVectorDrawing>(o)) return true;
  // Handles and other zones of a drawing, which are no drawings themselves.
  return SXIsKindOf<CSXDActiveZone>(o) && !SXIsKindOf<CSXDDrawing>(o);
}

// A resource comes only with an assignment of the record that names it, and a calendar only as
// such a resource's own: nothing the record brings stands alone in the document. A resource the
// read merged into an equal one the document had is gone already, with its calendar.
bool ResourcesBelongToAssignments(CSXObjectManager& objects, const SXParameterMap& read) {
  // Three passes, and their order matters. The first collects the resources that assignments name,
  // the second checks the resources against that set and collects their calendars, and the third
  // checks the calendars. A record with resource R and calendar C but no assignment naming R fails
  // in the second pass.
  std::set<const CSXObject*> named;
  std::set<const CSXObject*> calendars;
  for (const auto& [stored, now] : read)
    if (auto* a = dynamic_cast<CLPAssignment*>(objects.FindObject(now)))
      named.insert(a->ResourceImpl());
  for (const auto& [stored, now] : read) {
    auto* r = dynamic_cast<CLPResource*>(objects.FindObject(now));
    if (!r) continue;
    // A resource that is no longer alive is let through, because the read may have merged it into
    // an equal one.
    if (r->IsAlive() && !named.count(r)) return false;
    if (CLPCalendarMS* own = r->GetCalendarMS()) calendars.insert(own);
  }
  for (const auto& [stored, now] : read) {
    CSXObject* o = objects.FindObject(now);
    if (o && o->IsAlive() && o->GetClassID() == ll_LPCalendarMS && !calendars.count(o))
      return false;
  }
  return true;
}

// Only what the record's own object sets made is resolved.
int32_t Mapped(const SXParameterMap& map, int32_t stored) {
  // Unknown ids give -1, so an id in the record that its own object sets did not bring cannot
  // reach an object the document already had.
  auto it = map.find(stored);
  return it == map.end() ? -1 : it->second;
}

// Takes the write position as the length, reads the bytes from the start and puts the position
// back at the end. It must therefore be called right after writing, before anything else has moved
// the position. An archive with nothing written gives an empty vector.
std::vector<uint8_t> ArchiveBytes(CSXArch& ar) {
  const int64_t length = ar.GetPosition();
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(length, 0)));
  ar.GetFile()->Seek(0, 0);
  if (!bytes.empty()) ar.GetFile()->Read(bytes.data(), bytes.size(), 0);
  ar.GetFile()->Seek(length, 0);
  return bytes;
}

// Writes the name, then the note if there is one, then the children one tab deeper. A topic "Plan"
// with note "Due" and child "Step" gives "Plan", "Due" and a tab with "Step", each ended by CR LF.
// A topic without a task is left out together with its sub-tree.
void AppendTopicText(SXString& text, ILMBranchPos* topic, int32_t depth) {
  ILPTask* task = topic && topic->GetBranch() ? topic->GetBranch()->GetTask() : nullptr;
  if (!task) return;
  const SXString tabs(static_cast<size_t>(depth), u'\t');
  text += tabs + LMToPlainText(task->GetName()) + u"\r\n";
  const SXString note = LMToPlainText(task->GetNote());
  if (!note.empty()) text += tabs + note + u"\r\n";
  for (int32_t i = 0; i < topic->GetChildCount(); ++i)
    AppendTopicText(text, topic->GetChildBranchPos(i), depth + 1);
}

// Parents come before their children, in child order. WriteTransferRecord lists the tree items in
// this order.
void CollectSubtree(ILMBranchPos* topic, std::vector<ILMBranchPos*>& out) {
  if (!topic) return;
  out.push_back(topic);
  for (int32_t i = 0; i < topic->GetChildCount(); ++i)
    CollectSubtree(topic->GetChildBranchPos(i), out);
}

// The level key of a topic's style: 0 the central topic, 1 main topics, 2 to 5 deeper levels,
// 8 floating topics and 9 below them.
int32_t StyleKeyOf(ILMBranchPos* p) {
  // Climbs until the parent is the page's root, counting the steps. The central topic takes 0
  // steps and its child 1; a topic seven levels down is capped at 5. If the climb ends at a
  // floating topic, the key is 8 for that topic itself and 9 for those below it.
  int32_t depth = 0;
  ILMBranchPos* top = p;
  while (top && top->GetParentBranchPos() && top->GetParentBranchPos()->GetParentBranchPos()) {
    top = top->GetParentBranchPos();
    ++depth;
  }
  if (top && !top->IsCentralTopic()) return depth == 0 ? 8 : 9;
  return std::min(depth, 5);
}

SXRectD RectOf(CSXDDrawing* d) {
  const SXPointD o = d->GetOrigin();
  const SXPointD s = d->GetSize();
  return SXRectD(o.x, o.y, o.x + s.x, o.y + s.y);
}

// The flag is needed because an empty rectangle at 0,0 would otherwise count as part of the area
// and stretch it to the page's origin.
void Unite(SXRectD& area, bool& started, const SXRectD& r) {
  if (!started) {
    area = r;
    started = true;
    return;
  }
  area.left = std::min(area.left, r.left);
  area.top = std::min(area.top, r.top);
  area.right = std::max(area.right, r.right);
  area.bottom = std::max(area.bottom, r.bottom);
}

// Topics inside the sub-tree of another listed topic are carried by it.
std::vector<ILMBranchPos*> OuterTopics(const std::vector<ILMBranchPos*>& topics) {
  // The order of the list is kept. Given A, its child B and an unrelated C, the result is A and C.
  // Without this, B would be copied twice: once inside A and once by itself.
  std::vector<ILMBranchPos*> outer;
  for (ILMBranchPos* t : topics) {
    bool inner = false;
    for (ILMBranchPos* other : topics)
      if (other != t && t->IsDescendantOf(other)) inner = true;
    if (!inner) outer.push_back(t);
  }
  return outer;
}

}  // namespace

// Made at first use and kept by the controller, so what a paste remembers is still there for the
// next one.
SLMPasteMemory& CLMIdeoraViewController::PasteMemory() {
  if (!pasteMemory_) pasteMemory_ = std::make_shared<SLMPasteMemory>();
  return *pasteMemory_;
}

// Null switches the point off through the flag; the old coordinates stay but PasteClipboard does
// not use them then.
void CLMIdeoraViewController::SetPastePoint(const SXPointD* point) {
  SLMPasteMemory& memory = PasteMemory();
  memory.hasPastePoint = point != nullptr;
  if (point) {
    memory.pasteX = point->x;
    memory.pasteY = point->y;
  }
}

// ---- writing

void CLMIdeoraViewController::WriteTransferRecord(const std::vector<CSXDDrawing*>& drawings,
                                                  CSXArch& ar, TKBMContext* picture,
                                                  SXString* text) {
  // Works in stages: sort the given drawings into topics and free drawings, gather the sub-trees
  // with their styles, attachments and relations, collect the pictures, and then write two object
  // sets, an empty outline part and the record itself. ReadTransferRecord reads the same four
  // parts in the same order, so a change to one side needs the matching change to the other. If a
  // precondition fails, nothing is written and the archive stays empty, which the callers notice
  // by its length.
  CLMDocument* doc = document_;
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CLMIdeoraViewControllerProp* links = Links();
  if (!doc || !dm || !links || !drawKernel_) return;
  CSXObjectManager& kernelObjects = *doc->GetKernel()->GetObjectManager();
  CSXObjectManager_RTTIObject& drawObjects = *drawKernel_->GetObjectManager();
  CSXDStyle* defaultStyle =
      dm->GetStyleManager() ? dm->GetStyleManager()->GetDefaultStyle() : nullptr;

  // Topics and free drawings among the given drawings.
  std::vector<ILMBranchPos*> topics;
  std::vector<CSXDDrawing*> free;
  for (CSXDDrawing* d : drawings) {
    if (!d || d->IsDeleted()) continue;
    ILMBranchPos* placement = nullptr;
    // A topic drawing without a placement on this page is treated as a free drawing.
    if (auto* td = dynamic_cast<CLMTopicDrawing*>(d)) placement = FindBranchByDrawing(td);
    if (placement) {
      if (std::find(topics.begin(), topics.end(), placement) == topics.end())
        topics.push_back(placement);
    } else if (std::find(free.begin(), free.end(), d) == free.end()) {
      free.push_back(d);
    }
  }
  // Topics inside another listed topic's sub-tree travel with it.
  const std::vector<ILMBranchPos*> top = OuterTopics(topics);

  SLMTransferRecord record;
  std::map<int32_t, SXPointD> positions;
  SXRectD spread;
  bool spreadStarted = false;
  for (ILMBranchPos* t : top) {
    ILMTopicDrawing* td = FindTopicDrawing(t);
    if (!td) continue;
    // The spread covers the corners of the top-level topics, not their boxes, because the offsets
    // are measured from corner to corner. Hence the rectangle without width or height.
    const SXPointD at = td->AsDrawing()->GetOrigin();
    Unite(spread, spreadStarted, SXRectD(at.x, at.y, at.x, at.y));
    positions[KernelId(t->GetTreeItem())] = at;
  }
  std::vector<ILMBranchPos*> subtree;
  for (ILMBranchPos* t : top) {
    CollectSubtree(t, subtree);
    if (text) AppendTopicText(*text, t, 0);
  }

  SXRectD area;
  bool areaStarted = false;
  if (!drawings.empty() && drawings.back()) Unite(area, areaStarted, RectOf(drawings.back()));
  std::vector<int32_t> kernelIds;
  std::set<int32_t> copiedItems;
  std::vector<CSXDDrawing*> render;
  std::vector<int32_t> styleIds;
  // Notes the style for the drawing object set and returns the id it will be written under. Both
  // have to happen together: an id without the style in the set would resolve to nothing when
  // read. A style used twice is listed once, and null gives -1.
  auto addStyle = [&](CSXDStyle* style) {
    if (!style) return -1;
    const int32_t id = style->GetId();
    if (std::find(styleIds.begin(), styleIds.end(), id) == styleIds.end()) styleIds.push_back(id);
    return drawObjects.GetStoredId(style, id);
  };
  std::vector<std::pair<ILMBranchPos*, const SLMAttachment*>> attached;
  for (ILMBranchPos* t : subtree) {
    auto* td = dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(t));
    const int32_t item = KernelId(t->GetTreeItem());
    // Drawings attached to a copied topic come along as free drawings although they were not
    // selected. Those on the exclusion list are not pulled in this way, and those given directly
    // are in the list already.
    if (const SLMAttachment* entry = FindAttachment(t)) {
      for (CSXDDrawing* d : entry->drawings) {
        if (!d || d->IsDeleted()) continue;
        if (std::find(exclusions_.begin(), exclusions_.end(), d) != exclusions_.end()) continue;
        if (std::find(free.begin(), free.end(), d) == free.end()) free.push_back(d);
      }
      attached.emplace_back(t, entry);
    }
    kernelIds.push_back(item);
    copiedItems.insert(item);
    if (!td) continue;
    render.push_back(td);
    ILMBranch* branch = t->GetBranch();
    if (branch && branch->GetPictureId() > 9999) {
      record.topicPictureIds.emplace_back(item, branch->GetPictureId());
    }
    if (td->GetShapePictureId() >= 0)
      record.shapePictureIds.emplace_back(item, td->GetShapePictureId());
    // The own style goes into the record as it is; nothing is made in the page for a copy.
    if (CSXDStyle* own = td->GetStyle(true); own && own != defaultStyle)
      record.topicStyles.emplace_back(item, addStyle(own));
    Unite(area, areaStarted, RectOf(td));
  }
  // Attached drawings by the ids they are written under.
  for (const auto& [t, entry] : attached) {
    // The ids must be the stored ones, since the reader resolves them through the map from stored
    // ids to new ids.
    SLMTransferAttachment a;
    a.treeItem = KernelId(t->GetTreeItem());
    for (CSXDDrawing* d : entry->drawings)
      if (d && !d->IsDeleted()) a.drawings.push_back(drawObjects.GetStoredId(d, d->GetId()));
    record.attachments.push_back(std::move(a));
  }

  std::vector<int32_t> shapeIds;
  std::vector<int32_t> dependents;
  std::vector<CSXDDrawing*> freeRender;
  for (CSXDDrawing* d : free) {
    if (auto* shape = SXDCast<CSXDShapeDrawing>(d)) {
      shapeIds.push_back(d->GetId());
      // A shape cannot be rebuilt from its own id alone. The objects it depends on are collected
      // here and join the same set.
      shape->CollectDependentIds(dependents, drawObjects);
      freeRender.push_back(d);
      // Every shape is listed, with -1 when it has no style of its own.
      CSXDStyle* own = d->GetStyle(true);
      record.shapeStyles.emplace_back(drawObjects.GetStoredId(d, d->GetId()),
                                      own && own != defaultStyle ? addStyle(own) : -1);
    } else if (SXDCast<CSXDVectorDrawing>(d)) {
      record.pictureDrawings.push_back(drawObjects.GetStoredId(d, d->GetId()));
      d->CollectZoneIds(dependents, drawObjects);
      freeRender.push_back(d);
    }
    exclusions_.push_back(d);
  }

  // Relations whose two ends are both copied, in the order of their placements.
  std::vector<CLMRelationDrawing*> keptRelations;
  // A relation is kept only if both of its branches have a placement on this page and both
  // placements were copied. With A and B copied but not C, the relation A to B travels and B to C
  // is dropped.
  for (const auto& [placement, drawing] : links->relationDrawings) {
    ILMRelation* relation = placement && Alive(placement) ? placement->GetRelation() : nullptr;
    ILMBranch* a = relation ? relation->GetBranch1() : nullptr;
    ILMBranch* b = relation ? relation->GetBranch2() : nullptr;
    ILMBranchPos* pa = a && page_ ? a->GetBranchPos(page_) : nullptr;
    ILMBranchPos* pb = b && page_ ? b->GetBranchPos(page_) : nullptr;
    if (!pa || !pb) continue;
    const int32_t ia = KernelId(pa->GetTreeItem());
    const int32_t ib = KernelId(pb->GetTreeItem());
    if (!copiedItems.count(ia) || !copiedItems.count(ib)) continue;
    // The index is the relation's number within this record. The relation's style refers to it,
    // because the relation itself is not written as an object and so has no stored id.
    const auto index = static_cast<int32_t>(record.relations.size());
    record.relations.push_back({index, ia, ib});
    if (drawing) {
      keptRelations.push_back(drawing);
      CSXDStyle* own = drawing->GetStyle(true);
      if (own && own != defaultStyle) record.relationStyles.emplace_back(index, addStyle(own));
    }
  }

  // The anchor is the place of the top-level topic that comes first in the offsets, so that the
  // reader can find the copy it belongs to whatever styles the topics have.
  if (!positions.empty()) {
    // The positions are ordered by tree item id, so begin() is the topic with the smallest id. The
    // offsets are sorted by the same id below, which puts this topic first there too.
    record.anchorX = positions.begin()->second.x;
    record.anchorY = positions.begin()->second.y;
  }
  for (ILMBranchPos* t : top) {
    auto it = positions.find(KernelId(t->GetTreeItem()));
    if (it == positions.end()) continue;
    // Offsets are measured from the middle of the spread. Corners at (100,100) and (300,200) have
    // their middle at (200,150), which gives (-100,-50) and (100,50). Pasted at (500,500), the
    // copies land at (400,450) and (600,550), so their arrangement is kept.
    const double cx = (spread.left + spread.right) / 2;
    const double cy = (spread.top + spread.bottom) / 2;
    record.offsets.push_back({it->first, it->second.x - cx, it->second.y - cy});
  }
  // The reader compares these two with its own document to find out whether the record was made
  // there by the latest copy. Only then may it try the picture ids as they stand.
  record.sourceToken = LMDocumentTransferToken(doc);
  record.copyNumber = doc->GetCopyCounter();

  // Pictures: those of the copied topics, and every free picture of the document.
  std::set<int32_t> topicPictures;
  std::set<int32_t> shapePictures;
  // Collecting the ids in sets writes a picture once, however many topics show it.
  for (const auto& [item, id] : record.topicPictureIds) topicPictures.insert(id);
  for (const auto& [item, id] : record.shapePictureIds) shapePictures.insert(id);
  for (int32_t id : topicPictures) {
    SLMTransferPicture p;
    p.id = id;
    p.source = doc->GetDocumentPictures() ? doc->GetDocumentPictures()->GetPicture(id) : nullptr;
    if (p.source) record.topicPictures.push_back(std::move(p));
  }
  for (int32_t id : shapePictures) {
    SLMTransferPicture p;
    p.id = id;
    p.source = doc->GetCustomPictures() ? doc->GetCustomPictures()->GetPicture(id) : nullptr;
    if (p.source) record.shapePictures.push_back(std::move(p));
  }
  // The pictures the copied picture drawings show, each once, from the raster store.
  if (CLMVFRasterImageManager* rasters = doc->GetRasterImages()) {
    std::set<int32_t> used;
    for (CSXDDrawing* d : free) {
      auto* v = SXDCast<CSXDVectorDrawing>(d);
      // The null test sits in the loop condition, so drawings that are not vector drawings are
      // passed over.
      for (size_t i = 0; v && i < v->GetRecordCount(); ++i)
        if (v->GetRecordType(i) == VF_TYPE_RASTER)
          used.insert(static_cast<VF_RASTER*>(v->GetRecord(i))->imageId);
    }
    for (int32_t id : used) {
      SLMTransferPicture p;
      p.id = id;
      p.source = id >= 0 ? rasters->GetImage(id) : nullptr;
      if (p.source) record.rasters.push_back(std::move(p));
    }
  }
  std::sort(record.topicPictureIds.begin(), record.topicPictureIds.end());
  std::sort(record.shapePictureIds.begin(), record.shapePictureIds.end());
  std::sort(record.topicStyles.begin(), record.topicStyles.end());
  std::sort(record.shapeStyles.begin(), record.shapeStyles.end());
  // The anchor depends on this order: the reader takes the first offset it can place as the topic
  // the anchor belongs to.
  std::sort(record.offsets.begin(), record.offsets.end(),
            [](const auto& x, const auto& y) { return x.treeItem < y.treeItem; });

  // Field 1: the topics' tree items and what the managers add to them.
  kernelObjects.WriteObjectSet(ar, kernelIds);
  // Field 2: styles, shapes, picture drawings and the objects they are made of.
  std::vector<int32_t> drawIds = styleIds;
  drawIds.insert(drawIds.end(), shapeIds.begin(), shapeIds.end());
  for (CSXDDrawing* d : free)
    if (SXDCast<CSXDVectorDrawing>(d)) drawIds.push_back(d->GetId());
  drawIds.insert(drawIds.end(), dependents.begin(), dependents.end());
  drawObjects.WriteObjectSet(ar, drawIds);
  // Field 3: the outline keeps no rows of its own for the record.
  ar.WriteLong(CSXObjectManager::kCurrentVersion);
  // A row count of zero follows the version. The reader refuses the record if either value
  // differs.
  ar.WriteLong(0);
  record.Write(ar);

  // What follows only paints the picture. Duplicating and moving to a page pass null and stop here
  // with a complete record.
  if (!picture) return;
  for (CSXDDrawing* d : freeRender) Unite(area, areaStarted, RectOf(d));
  for (CLMRelationDrawing* r : keptRelations) Unite(area, areaStarted, RectOf(r));
  // An empty area would make a picture without size, so none is created. The callers then see a
  // width that is not above 0 and offer no picture.
  if (!areaStarted || area.Width() <= 0 || area.Height() <= 0) return;
  if (!picture->Create(area.Width(), area.Height())) return;
  CSXKernelProperty* properties = doc->GetProperties();
  // The colour is packed with red in the lowest byte, then green, blue and alpha. 0xFF0000FF is
  // therefore opaque red, and the fallback, with all bits set, is opaque white.
  const auto background = static_cast<uint32_t>(
      properties ? properties->GetInt(kPropBackgroundColour, -1) : 0xFFFFFFFF);
  picture->Image().fill(QColor(
      static_cast<int>(background & 0xFF), static_cast<int>((background >> 8) & 0xFF),
      static_cast<int>((background >> 16) & 0xFF), static_cast<int>((background >> 24) & 0xFF)));
  render.insert(render.end(), freeRender.begin(), freeRender.end());
  render.insert(render.end(), keptRelations.begin(), keptRelations.end());
  // The count is fixed before the loop because the loop appends tails to the same vector: the
  // tails are not visited themselves. Indexing is needed, since an append may move the elements
  // and would invalidate iterators.
  for (size_t i = 0, n = render.size(); i < n; ++i) {
    if (auto* td = dynamic_cast<CLMTopicDrawing*>(render[i]))
      if (CSXDConnector* tail = td->GetOwnTail();
          tail && std::find(render.begin(), render.end(), tail) == render.end())
        render.push_back(tail);
  }
  dm->DrawToBitmap(*picture, SXRectD(0, 0, 0, 0), false, &area, nullptr, &render, 0);
}

// ---- reading

bool CLMIdeoraViewController::ReadTransferRecord(CSXArch& ar, const SXPointD* point,
                                                 ILPTreeItem* target, bool repeat) {
  // Reads a record under the target in one undo command. The object sets and the record are read
  // and checked first; a refusal cancels everything and returns false. After that the free
  // drawings join the page, the kernel batch ends and makes the topic drawings, and relations,
  // styles, places, attachments and pictures follow. Those later steps skip an entry that does not
  // resolve and go on, so one missing style does not fail a paste.
  CLMDocument* doc = document_;
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CLMBranchManager* branches = Branches(doc);
  CLMRelationManager* relations = Relations(doc);
  if (!doc || !dm || !branches || !relations || !drawKernel_ || !page_ || !undo_ || IsDeleted())
    return false;
  // The target must be a topic on this controller's page, or that page's own root. The root has no
  // parent, so it is compared directly.
  ILMBranchPos* targetPos = Alive(target) ? branches->FindBranchPosByTreeItem(target) : nullptr;
  if (!targetPos || (targetPos->GetParentBranchPos() && !IsOnPage(targetPos))) return false;
  if (!targetPos->GetParentBranchPos() && RootPlacement() != targetPos) return false;
  CSXKernel& kernel = *doc->GetKernel();
  CSXObjectManager& kernelObjects = *kernel.GetObjectManager();
  CSXObjectManager_RTTIObject& drawObjects = *drawKernel_->GetObjectManager();
  CSXDContext& drawContext = *drawKernel_->GetContext();

  // Everything is read before anything is kept: a record that does not read whole, or that
  // brings what a record must not hold, is cancelled with its bracket.
  undo_->BeginCommand(0);
  kernel.BeginChange();
  drawContext.BeginChange();
  SXParameterMap kernelMap;
  SXParameterMap drawMap;
  SLMTransferRecord record;
  bool ok = kernelObjects.ReadObjectSet(ar, {{0, KernelId(target)}, {1, target->GetChildCount()}},
                                        kernelMap);
  // Once ok is false it stays false, and the later look-ups are skipped. A stored id whose object
  // cannot be found is a refusal too.
  for (const auto& [stored, now] : kernelMap) {
    CSXObject* o = ok ? kernelObjects.FindObject(now) : nullptr;
    ok = ok && o && IsTransferKernelClass(o->GetClassID());
  }
  ok = ok && ResourcesBelongToAssignments(kernelObjects, kernelMap);
  ok = ok && drawObjects.ReadObjectSet(ar, {}, drawMap);
  for (const auto& [stored, now] : drawMap)
    ok = ok && IsTransferDrawingObject(drawObjects.FindObject(now));
  int32_t outlineVersion = 0;
  // It starts at -1 so that a count that was not read cannot pass the test for zero below.
  int32_t outlineCount = -1;
  if (ok) {
    ar.ReadLong(outlineVersion);
    ar.ReadLong(outlineCount);
  }
  ok = ok && !ar.HasError() && outlineVersion == CSXObjectManager::kCurrentVersion &&
       outlineCount == 0 && record.Read(ar);
  // Free drawings must be top-level shapes and picture drawings that nothing holds yet.
  std::set<const CSXDDrawing*> held;
  // Drawings that are children of other drawings in the set already have a holder. Adding one to
  // the page as well would give it two.
  for (const auto& [stored, now] : drawMap) {
    if (auto* d = ok ? SXDCast<CSXDDrawing>(drawObjects.FindObject(now)) : nullptr)
      for (const auto& child : d->Children()) held.insert(child.Get());
  }
  // The flag chooses the class that is expected: a vector drawing when true, a shape when false.
  // An id listed under the wrong kind gives null, as does a drawing that is deleted, held or
  // already in a storage.
  auto freeDrawing = [&](int32_t stored, bool picture) -> CSXDDrawing* {
    auto* d = SXDCast<CSXDDrawing>(drawObjects.FindObject(Mapped(drawMap, stored)));
    if (!d || held.count(d) || d->GetParentStorage() || d->IsDeleted()) return nullptr;
    if (picture ? !SXDCast<CSXDVectorDrawing>(d) : !SXDCast<CSXDShapeDrawing>(d)) return nullptr;
    return d;
  };
  std::vector<CSXDDrawing*> freeDrawings;
  for (const auto& [shape, style] : record.shapeStyles)
    if (CSXDDrawing* d = ok ? freeDrawing(shape, false) : nullptr)
      if (std::find(freeDrawings.begin(), freeDrawings.end(), d) == freeDrawings.end())
        freeDrawings.push_back(d);
  for (int32_t id : record.pictureDrawings)
    if (CSXDDrawing* d = ok ? freeDrawing(id, true) : nullptr)
      if (std::find(freeDrawings.begin(), freeDrawings.end(), d) == freeDrawings.end())
        freeDrawings.push_back(d);
  // An attachment does not say which kind its drawing is, so both are tried. At most one of them
  // matches, and drawings already found through the lists above are not added twice.
  for (const auto& a : record.attachments)
    for (int32_t id : a.drawings)
      for (bool picture : {false, true})
        if (CSXDDrawing* d = ok ? freeDrawing(id, picture) : nullptr)
          if (std::find(freeDrawings.begin(), freeDrawings.end(), d) == freeDrawings.end())
            freeDrawings.push_back(d);
  // Found once, before they join the page (and so stop being free of a storage).
  std::map<std::pair<int32_t, bool>, CSXDDrawing*> freeById;
  for (const auto& [shape, style] : record.shapeStyles)
    if (CSXDDrawing* d = ok ? freeDrawing(shape, false) : nullptr) freeById[{shape, false}] = d;
  for (int32_t id : record.pictureDrawings)
    if (CSXDDrawing* d = ok ? freeDrawing(id, true) : nullptr) freeById[{id, true}] = d;
  auto freeOf = [&](int32_t stored, bool picture) -> CSXDDrawing* {
    auto it = freeById.find({stored, picture});
    return it == freeById.end() ? nullptr : it->second;
  };
  if (!ok) {
    // Cancelled in the reverse order of opening, and the undo command last, as it encloses both
    // batches.
    drawContext.CancelChange();
    kernel.CancelChange();
    undo_->CancelCommand();
    return false;
  }
  // The free drawings join the page; the rest of the drawing set (styles, figures, handles)
  // belongs to them.
  for (CSXDDrawing* d : freeDrawings) dm->AddDrawing(d);
  drawContext.EndChange();
  // The end of this batch makes the drawings of the new topics.
  kernel.EndChange();

  auto placementOf = [&](int32_t storedItem) -> ILMBranchPos* {
    auto* item =
        dynamic_cast<CLPTreeItem*>(kernelObjects.FindObject(Mapped(kernelMap, storedItem)));
    ILMBranchPos* p = item ? branches->FindBranchPosByTreeItem(item) : nullptr;
    return IsOnPage(p) ? p : nullptr;
  };
  // A style that was not in the record, or has been deleted since, gives null; callers then leave
  // the drawing as it is.
  auto styleOf = [&](int32_t stored) -> CSXDStyle* {
    auto* style = SXDCast<CSXDStyle>(drawObjects.FindObject(Mapped(drawMap, stored)));
    return style && !style->IsDeleted() ? style : nullptr;
  };
  auto levelStyle = [&](int32_t key) -> CSXDStyle* {
    auto it = levelStyles_.find(key);
    return it == levelStyles_.end() ? nullptr : it->second;
  };

  // Relations between the copies of their ends.
  std::map<int32_t, ILMRelation*> newRelations;
  // Relations get a batch of their own, closed before the style step, because that step looks up
  // their drawings. They need the new placements, so they cannot go into the first batch.
  kernel.BeginChange();
  for (const auto& r : record.relations) {
    ILMBranchPos* a = placementOf(r.source);
    ILMBranchPos* b = placementOf(r.target);
    // An entry is skipped when an end did not arrive, when both ends are the same topic, or when
    // its index has been used already.
    if (!a || !b || a == b || newRelations.count(r.index)) continue;
    if (relations->FindRelation(a->GetBranch(), b->GetBranch())) continue;
    if (ILMRelation* relation = relations->AddRelation(a->GetBranch(), b->GetBranch()))
      newRelations[r.index] = relation;
  }
  previewSuspended_ = true;
  kernel.EndChange();
  previewSuspended_ = false;

  dm->BeginUpdate();
  kernel.BeginChange();
  // Own styles of topics: based on this page's style of their level.
  std::set<CSXDStyle*> usedStyles;
  // These hold the place of the first top-level copy after positioning. Without such a copy, free
  // drawings are centred on the point instead.
  bool haveFirst = false;
  SXPointD first;
  for (const auto& [item, stored] : record.topicStyles) {
    ILMBranchPos* p = placementOf(item);
    auto* td = p ? dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(p)) : nullptr;
    CSXDStyle* style = styleOf(stored);
    if (!td || !style || usedStyles.count(style)) continue;
    // One style object gets one owner. Should the record name it again for another drawing, that
    // entry is skipped, since two owners would change together with a later edit.
    usedStyles.insert(style);
    // A style that is already in the base's own chain must not get that base: the chain would run
    // in a circle.
    if (CSXDStyle* base = levelStyle(StyleKeyOf(p)); base && !base->ChainHolds(style))
      style->SetBaseStyle(base);
    td->SetOwnStyle(style);
    // The topic's attributes and the style's owner are recorded in the controller too, in the same
    // way as when a style is made for a topic by AddPictureTopic.
    std::vector<int32_t> ids;
    style->GetAttribIds(ids);
    for (int32_t id : ids) RecordStyleAttribute(p, id);
    RecordStyleOwner(style, p->GetBranch());
    MarkTopic(p, kChanged);
  }
  for (const auto& [index, stored] : record.relationStyles) {
    auto it = newRelations.find(index);
    ILMRelationPos* rp = it == newRelations.end() ? nullptr : it->second->GetRelationPos(page_);
    CLMRelationDrawing* rd = rp ? FindRelationDrawing(rp) : nullptr;
    CSXDStyle* style = styleOf(stored);
    if (!rd || !style || usedStyles.count(style)) continue;
    usedStyles.insert(style);
    if (CSXDStyle* base = levelStyle(kRelationStyleKey); base && !base->ChainHolds(style))
      style->SetBaseStyle(base);
    rd->SetOwnStyle(style);
  }
  SXRectD freeArea;
  bool freeStarted = false;
  // Measured before anything is shifted. The centring below needs the area as it came from the
  // record.
  for (CSXDDrawing* d : freeDrawings) Unite(freeArea, freeStarted, RectOf(d));
  for (const auto& [shape, stored] : record.shapeStyles) {
    CSXDDrawing* d = freeOf(shape, false);
    CSXDStyle* style = styleOf(stored);
    if (!d || !style || usedStyles.count(style)) continue;
    usedStyles.insert(style);
    d->SetOwnStyle(style);
  }
  // Top-level copies around the point, each by its offset; the first of them is where the
  // anchor went. Pasted onto the page itself they float, and a callout among them is one no more.
  const bool ontoPage = targetPos == RootPlacement();
  for (const auto& o : record.offsets) {
    ILMBranchPos* p = placementOf(o.treeItem);
    if (!p) continue;
    if (ontoPage && IsCallout(p)) p->GetBranch()->SetFlagged(kCalloutFlagId, false);
    // Without a point the copies keep the place the kernel gave them. The offsets come from
    // outside this document, so values that are not finite are left out.
    if (point && std::isfinite(o.dx) && std::isfinite(o.dy))
      p->SetPosition(point->x + o.dx, point->y + o.dy, false, false, true);
    // Read after SetPosition, so that the free drawings follow the place the topic really took.
    if (!haveFirst) {
      first = SXPointD(p->GetPosition().x, p->GetPosition().y);
      haveFirst = true;
    }
  }

  // Attached drawings hang on the copies of their topics.
  for (const auto& a : record.attachments) {
    ILMBranchPos* p = placementOf(a.treeItem);
    if (!p) continue;
    for (int32_t id : a.drawings) {
      auto* d = SXDCast<CSXDDrawing>(drawObjects.FindObject(Mapped(drawMap, id)));
      // Only a drawing accepted as free above may be attached; an attachment that names some other
      // object of the set is ignored.
      if (d && std::find(freeDrawings.begin(), freeDrawings.end(), d) != freeDrawings.end())
        AttachDrawing(p, d);
    }
  }
  // Pictures: a repeat of the same clipboard content reuses what the first paste added.
  SLMPasteMemory& memory = PasteMemory();
  // CopySelection raises the copy counter before it writes, so a record from the latest copy
  // matches and one from an earlier copy does not. Duplicates are written and read without raising
  // it, so they match as well.
  const bool sameSource = record.sourceToken == LMDocumentTransferToken(doc) &&
                          record.copyNumber == doc->GetCopyCounter();
  ISXClipboardController* clipboard = GetClipboardController();
  const int32_t sequence = clipboard ? clipboard->GetSequenceNumber() : -1;
  // Clipboard and drop pastes pass repeat as true, duplicates and page moves as false. If the
  // clipboard's sequence number is unchanged, the remembered picture maps are used and the
  // record's pictures are not stored a second time.
  const bool isRepeat = repeat && memory.valid && memory.sequence == sequence;
  if (!isRepeat) {
    memory.valid = true;
    memory.sequence = sequence;
    memory.topicPictureMap.clear();
    memory.shapePictureMap.clear();
    memory.rasterMap.clear();
    auto take = [&](std::vector<SLMTransferPicture>& pictures, CSXImageStore* store,
                    std::map<int32_t, int32_t>& map) {
      // Reuse is given up at the first picture that differs from what the store holds under its
      // id. From then on the ids are taken to belong to other pictures, and the rest go through
      // the store's own look-up.
      bool reuse = sameSource;
      for (auto& p : pictures) {
        if (!store || !p.picture) continue;
        if (reuse && LMSamePicture(store->GetPicture(p.id), p.picture.get())) {
          map[p.id] = p.id;
          continue;
        }
        reuse = false;
        const int32_t id = store->GetOrAddId(p.picture.get());
        // A picture the store refuses gets no entry in the map, and the topics that name it keep
        // what they have.
        if (id < 0) continue;
        p.picture.release();  // the store owns it now
        map[p.id] = id;
      }
    };
    take(record.topicPictures, doc->GetDocumentPictures(), memory.topicPictureMap);
    take(record.shapePictures, doc->GetCustomPictures(), memory.shapePictureMap);
    if (CLMVFRasterImageManager* rasters = doc->GetRasterImages()) {
      for (auto& p : record.rasters) {
        auto* image = dynamic_cast<TKBMContext*>(p.picture.get());
        if (!image) continue;
        if (sameSource && LMSamePicture(rasters->GetImage(p.id), image)) {
          memory.rasterMap[p.id] = p.id;
          continue;
        }
        const int32_t id = rasters->AddImage(static_cast<const TKBMContext&>(*image));
        if (id >= 0) memory.rasterMap[p.id] = id;
      }
    }
  }
  // The record's ids are translated through the map. If picture 10005 was stored here as 10012,
  // the copied topic is given 10012; an id without an entry changes nothing.
  for (const auto& [item, picture] : record.topicPictureIds) {
    ILMBranchPos* p = placementOf(item);
    auto it = memory.topicPictureMap.find(picture);
    if (p && it != memory.topicPictureMap.end()) branches->SetPictureId(p->GetBranch(), it->second);
  }
  for (const auto& [item, picture] : record.shapePictureIds) {
    ILMBranchPos* p = placementOf(item);
    auto* td = p ? dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(p)) : nullptr;
    auto it = memory.shapePictureMap.find(picture);
    if (td && it != memory.shapePictureMap.end()) td->SetShapePictureId(it->second);
  }
  for (int32_t id : record.pictureDrawings) {
    if (auto* v = SXDCast<CSXDVectorDrawing>(freeOf(id, true))) {
      // The copy is new in this step: its pictures are named by this document's store ids.
      for (size_t i = 0; i < v->GetRecordCount(); ++i) {
        if (v->GetRecordType(i) != VF_TYPE_RASTER) continue;
        // A raster names its image by the source document's id. Left alone, that number could show
        // a different image of this document, or none.
        auto* raster = static_cast<VF_RASTER*>(v->GetRecord(i));
        auto mapped = memory.rasterMap.find(raster->imageId);
        if (raster->imageId >= 0 && mapped != memory.rasterMap.end())
          raster->imageId = mapped->second;
      }
      v->SetRasterImages(doc->GetRasterImages());
      v->InvalidateAll();
    }
  }

  // Free drawings keep their place beside the first topic, or are centred on the point (the
  // visible area's centre without one, cascading when the same content is pasted again).
  if (!freeDrawings.empty() && freeStarted) {
    SXPointD delta;
    if (haveFirst) {
      // The shift that took the anchor to its copy is applied to all free drawings. With the
      // anchor at (100,100) and its copy at (400,450) the shift is (300,350), and a drawing at
      // (150,120) goes to (450,470).
      delta = SXPointD(first.x - record.anchorX, first.y - record.anchorY);
    } else {
      SXPointD reference;
      if (point) {
        reference = *point;
      } else {
        const SXRectD visible = dm->GetVisibleArea();
        reference =
            SXPointD((visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2);
        double& cascade = LMTransferCascadeOffset();
        // The first paste lands in the middle of the visible area, the second 10 further right and
        // down, the third 20, so copies do not hide one another. New content starts again at 0.
        cascade = isRepeat ? cascade + 10.0 : 0.0;
        reference.x += cascade;
        reference.y += cascade;
      }
      delta = SXPointD(reference.x - (freeArea.left + freeArea.right) / 2,
                       reference.y - (freeArea.top + freeArea.bottom) / 2);
    }
    // The anchor comes from the record and may not be finite; the drawings then stay where they
    // were.
    if (std::isfinite(delta.x) && std::isfinite(delta.y))
      for (CSXDDrawing* d : freeDrawings) d->Offset(delta);
  } else if (!point && !isRepeat) {
    // New content without free drawings also resets the shift, so the next cascade does not
    // continue an older one.
    LMTransferCascadeOffset() = 0.0;
  }
  kernel.EndChange();
  dm->EndUpdate();
  undo_->EndCommand();
  return true;
}

// Chooses the target and runs ReadTransferRecord on a private copy of the bytes, as the archive is
// given a writable buffer. Only the first selected drawing is looked at. If it is no topic of this
// page, the copy goes under the page's root and floats.
bool CLMIdeoraViewController::PasteTransferRecord(const void* bytes, size_t count,
                                                  const SXPointD* point) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CLMBranchManager* branches = Branches(document_);
  if (!bytes || count == 0 || !dm || !branches || !page_) return false;
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(bytes),
                            static_cast<const uint8_t*>(bytes) + count);
  CSXArch ar(copy.data(), copy.size(), true);
  // Under the first selected topic, else floating on the page itself.
  std::vector<CSXDDrawing*> selected =
      dm->GetSelection() ? dm->GetSelection()->GetSelected() : std::vector<CSXDDrawing*>();
  ILMBranchPos* target = nullptr;
  if (!selected.empty())
    if (auto* td = dynamic_cast<CLMTopicDrawing*>(selected.front()))
      target = FindBranchByDrawing(td);
  if (!target) target = RootPlacement();
  if (!target) return false;
  // The point counts only if nothing is selected. With a selection the new topics are left where
  // the kernel lays them out.
  return ReadTransferRecord(ar, selected.empty() ? point : nullptr, target->GetTreeItem(), true);
}

// Copies by writing a record to memory and reading it straight back, so a duplicate follows the
// same rules as a paste while the clipboard stays untouched. False means that nothing was written
// or that the read was refused and cancelled.
bool CLMIdeoraViewController::DuplicateDrawings(const std::vector<CSXDDrawing*>& drawings,
                                                ILPTreeItem* target, const SXPointD* point) {
  CSXArch out(nullptr, 0, false);
  SXString scratch;
  WriteTransferRecord(drawings, out, nullptr, &scratch);
  if (out.HasError()) return false;
  std::vector<uint8_t> bytes = ArchiveBytes(out);
  if (bytes.empty()) return false;
  CSXArch in(bytes.data(), bytes.size(), true);
  return ReadTransferRecord(in, point, target, false);
}

// ---- new topics made here

namespace {

// The topic a paste or drop goes under when nothing is selected: the central topic.
ILMBranchPos* CentralOf(CLMBranchManager& branches, ILPProject* page) {
  auto* project = dynamic_cast<CLPProject*>(page);
  CLPTreeItem* root = project ? project->GetTreeItemOf() : nullptr;
  if (!root) return nullptr;
  // The central topic is the first child of the page's root item. On a page whose root has no
  // children, the root's own placement is returned; callers that must tell the two apart compare
  // with it.
  ILPTreeItem* item = root->GetChildCount() > 0 ? root->GetChild(0) : root;
  return branches.FindBranchPosByTreeItem(item);
}

}  // namespace

void CLMIdeoraViewController::FinishTransferredTopic(ILMBranchPos* topic) {
  if (topic && IsOnPage(topic)) FinishNewTopic(topic);
}

// Only the first selected drawing is considered. If it is a shape, the fallback is returned even
// when a topic follows in the selection.
ILMBranchPos* CLMIdeoraViewController::SelectedTopicOr(ILMBranchPos* fallback) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  std::vector<CSXDDrawing*> selected =
      dm && dm->GetSelection() ? dm->GetSelection()->GetSelected() : std::vector<CSXDDrawing*>();
  if (!selected.empty())
    if (auto* td = dynamic_cast<CLMTopicDrawing*>(selected.front()))
      if (ILMBranchPos* p = FindBranchByDrawing(td)) return p;
  return fallback;
}

// On the map the parent is the selected topic, or else the central one, and a given point places
// the new topic. Off the map the topic goes under the central topic and is laid out; a point is
// required there although its value is not used.
bool CLMIdeoraViewController::AddTextTopic(const SXString& text, const SXPointD* point, bool add,
                                           bool onMap) {
  CLMBranchManager* branches = Branches(document_);
  if (!add || !branches || !undo_ || !page_ || (!onMap && !point)) return false;
  CSXKernel& kernel = *document_->GetKernel();
  undo_->BeginCommand(0);
  kernel.BeginChange();
  ILMBranchPos* parent = nullptr;
  if (onMap) parent = SelectedTopicOr(nullptr);
  if (!parent) parent = CentralOf(*branches, page_);
  ILMBranchPos* topic = nullptr;
  if (parent) {
    topic = onMap && point ? branches->AddBranchPos(parent, point->x, point->y, false, nullptr)
                           : branches->AddBranchPos(parent, 0.0, 0.0, true, nullptr);
  }
  if (!topic || !topic->GetBranch() || !topic->GetBranch()->GetTask()) {
    // The kernel refused the topic: nothing of the drop is kept.
    kernel.CancelChange();
    undo_->CancelCommand();
    return false;
  }
  topic->GetBranch()->GetTask()->SetName(text);
  kernel.EndChange();
  // Called after the batch has ended, since the end of a batch is what makes a new topic's
  // drawing, but still within the undo command.
  FinishTransferredTopic(topic);
  undo_->EndCommand();
  return true;
}

namespace {

// A dropped line that names a picture file (a file manager offers "file://" addresses): the
// picture, read with the same limits as pictures from the clipboard; null for anything else.
std::unique_ptr<TKBMContext> PictureFileOf(const SXString& line) {
  const QString text = QString::fromStdU16String(line).trimmed();
  QString path;
  // Two forms count as a path: a file URL, which is decoded, and text that begins with a slash. A
  // relative name such as "photo.png" stays ordinary text and becomes a topic.
  if (text.startsWith(QStringLiteral("file://"))) {
    path = QUrl(text).toLocalFile();
  } else if (text.startsWith(u'/')) {
    path = text;
  }
  if (path.isEmpty()) return nullptr;
  const QFileInfo info(path);
  static const QStringList kSuffixes = {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff"};
  if (!info.isFile() || !kSuffixes.contains(info.suffix().toLower())) return nullptr;
  QImageReader reader(path);
  // The size is asked for before decoding, so a picture beyond the limits is refused without its
  // pixels being loaded. A format that cannot tell its size in advance is refused as well.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kTKMaxPictureSide || size.height() > kTKMaxPictureSide)
    return nullptr;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return nullptr;
  auto picture = std::make_unique<TKBMContext>();
  picture->SetFromImage(image);
  return picture;
}

// CR and LF both end a line and empty lines are dropped, so "a", CR LF, CR LF, "b" gives two
// lines. A line made of spaces counts as text. The last line needs no line end.
std::vector<SXString> NonEmptyLines(const SXString& text) {
  std::vector<SXString> lines;
  SXString line;
  for (char16_t c : text) {
    if (c == u'\r' || c == u'\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void CLMIdeoraViewController::DropText(const SXString& text, double x, double y, CSXView* view) {
  const SXPointD point(x, y);
  CSXView* map = GetDrawManager();
  auto* outline = dynamic_cast<CSXView*>(LMOutlineViewOf(gridKernel_));
  const bool onMap = view && view == map;
  CLMBranchManager* branches = Branches(document_);
  if ((onMap || (view && view == outline)) && branches && undo_) {
    // Each line is a topic of its own, in one step; a line that names a picture file makes a
    // topic that shows the picture.
    const std::vector<SXString> lines = NonEmptyLines(text);
    // On the map the selected topic is the parent; a drop on the outline goes under the central
    // topic whatever is selected.
    ILMBranchPos* parent = onMap ? SelectedTopicOr(nullptr) : nullptr;
    if (!parent) parent = CentralOf(*branches, page_);
    undo_->BeginCommand(0);
    bool first = true;
    for (const SXString& line : lines) {
      if (std::unique_ptr<TKBMContext> picture = PictureFileOf(line)) {
        CSXImageStore* pictures = document_->GetDocumentPictures();
        const int32_t id = pictures ? pictures->GetOrAddId(picture.get()) : -1;
        // A picture the store does not take makes no topic; its line is skipped and the remaining
        // lines go on.
        if (id >= 0) {
          picture.release();
          if (parent) AddPictureTopic(parent, id);
        }
      } else if (parent) {
        // The first line goes where it was dropped on the map; the others are laid out.
        CSXKernel& kernel = *document_->GetKernel();
        // Each text line has its own batch, so its drawing exists before the topic is finished and
        // the next line begins. The undo command around the loop still makes the drop one step.
        kernel.BeginChange();
        ILMBranchPos* topic = onMap && first
                                  ? branches->AddBranchPos(parent, point.x, point.y, false, nullptr)
                                  : branches->AddBranchPos(parent, 0.0, 0.0, true, nullptr);
        if (topic && topic->GetBranch() && topic->GetBranch()->GetTask())
          topic->GetBranch()->GetTask()->SetName(line);
        kernel.EndChange();
        if (topic) FinishTransferredTopic(topic);
      }
      // A picture line uses up the first place too: if line one names a picture, the text on line
      // two is laid out and not put at the drop point.
      first = false;
    }
    undo_->EndCommand();
  }
  ClearDragState();
}

void CLMIdeoraViewController::ClearDragState() {
  if (CLMIdeoraDrawManager* dm = GetDrawManager()) dm->SetHotDrawing(nullptr);
}

// Makes a topic with an empty name that shows the picture. It opens no undo command, so the
// callers here wrap it in one. On failure only its own batch is cancelled and null is returned,
// which leaves the caller's command open.
ILMBranchPos* CLMIdeoraViewController::AddPictureTopic(ILMBranchPos* parent, int32_t pictureId) {
  CLMBranchManager* branches = Branches(document_);
  if (!branches || !parent || !document_) return nullptr;
  CSXKernel& kernel = *document_->GetKernel();
  kernel.BeginChange();
  ILMBranchPos* topic = branches->AddBranchPos(parent, 0.0, 0.0, true, nullptr);
  if (!topic || !topic->GetBranch() || !topic->GetBranch()->GetTask()) {
    kernel.CancelChange();
    return nullptr;
  }
  branches->SetPictureId(topic->GetBranch(), pictureId);
  topic->GetBranch()->GetTask()->SetName(SXString());
  kernel.EndChange();
  // The style needs the topic's drawing, so this comes after the kernel batch has ended. Spacing 0
  // and margins of 2 on all sides make the box fit closely around the picture.
  if (auto* td = dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(topic))) {
    drawKernel_->GetContext()->BeginChange();
    if (CSXDStyle* own = td->MakeOwnStyle()) {
      own->AddAttrib(kLMTopicSpacing, &CSXDStyleAttribVariant::classID);
      // The attribute is fetched again after being added, and a value is set only if it has the
      // expected type.
      if (auto* gap = dynamic_cast<CSXDStyleAttribVariant*>(own->GetOwnAttrib(kLMTopicSpacing))) {
        CSXVariant zero;
        zero.SetLong(0);
        gap->SetValue(zero);
      }
      own->AddAttrib(kLMTopicMargins, &CSXDStyleAttribRect::classID);
      if (auto* margins = dynamic_cast<CSXDStyleAttribRect*>(own->GetOwnAttrib(kLMTopicMargins)))
        margins->SetRect(SXRectD(2.0, 2.0, 2.0, 2.0));
      RecordStyleOwner(own, topic->GetBranch());
      RecordStyleAttribute(topic, kLMTopicSpacing);
      RecordStyleAttribute(topic, kLMTopicMargins);
    }
    drawKernel_->GetContext()->EndChange();
    // The layout is refreshed once the drawing batch is closed, so that it works with the new
    // spacing and margins.
    td->RefreshLayout();
  }
  FinishTransferredTopic(topic);
  return topic;
}

// ---- pictures put into the map

void CLMIdeoraViewController::GiveTopicPicture(CLMTopicDrawing* drawing, ILMBranchPos* topic,
                                               int32_t pictureId, int32_t area) {
  CLMBranchManager* branches = Branches(document_);
  if (!drawing || !topic || !branches) return;
  // The side and the picture are one edit.
  CLMCommandFrame frame(document_);
  // The four sides of the box say where the picture sits; the middle keeps the topic's choice.
  static constexpr int32_t kPlacement[] = {-1, -1, 0, 1, 2, 3};
  // Areas 2 to 5 give placements 0 to 3, so area 4 stores 2. The range test also keeps the table
  // index within its six entries. For 0 and 1 no own style is made just for the placement.
  if (area >= 2 && area <= 5) {
    drawKernel_->GetContext()->BeginChange();
    if (CSXDStyle* own = drawing->MakeOwnStyle()) {
      own->AddAttrib(kLMPicturePlacement, &CSXDStyleAttribVariant::classID);
      if (auto* a = dynamic_cast<CSXDStyleAttribVariant*>(own->GetOwnAttrib(kLMPicturePlacement))) {
        CSXVariant value;
        value.SetLong(kPlacement[area]);
        a->SetValue(value);
      }
      RecordStyleOwner(own, topic->GetBranch());
      RecordStyleAttribute(topic, kLMPicturePlacement);
    }
    drawKernel_->GetContext()->EndChange();
  }
  document_->GetKernel()->BeginChange();
  branches->SetPictureId(topic->GetBranch(), pictureId);
  document_->GetKernel()->EndChange();
  drawing->RefreshLayout();
}

// With a target the picture goes to that topic or to a new topic below it; without one it becomes
// a free drawing. The bitmap stays the caller's, which is why the picture store is given copies.
void CLMIdeoraViewController::InsertPicture(const TKBMContext* bitmap, const SXPointD* point,
                                            ILMTopicDrawing* target, bool addToStore,
                                            bool pictureTopic) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CLMBranchManager* branches = Branches(document_);
  if (!bitmap || bitmap->GetWidth() <= 0 || !dm || !branches || !document_) return;
  // One insert, one step, whatever it makes (a picture topic, a side, a free picture).
  CLMCommandFrame frame(document_);
  CSXImageStore* pictures = document_->GetDocumentPictures();
  if (target) {
    auto* td = dynamic_cast<CLMTopicDrawing*>(target);
    ILMBranchPos* topic = td ? FindBranchByDrawing(td) : nullptr;
    if (!topic || !pictures) return;
    // An equal picture already stored keeps its id.
    int32_t id = -1;
    // The stored pictures are compared first, so pasting one picture onto several topics adds it
    // once and the others get the same id.
    for (const auto& [stored, picture] : pictures->GetPictures())
      if (LMSamePicture(picture, bitmap)) id = stored;
    if (id < 0) {
      auto copy = std::make_unique<TKBMContext>();
      copy->SetFromImage(bitmap->Image());
      id = pictures->GetOrAddId(copy.get());
      if (id < 0) return;
      copy.release();
    }
    // Without a point the area stays 0, and the picture goes to the topic itself with its
    // placement unchanged.
    int32_t area = 0;
    if (point)
      area =
          td->HitTestDropArea(SXPointD(point->x - td->GetOrigin().x, point->y - td->GetOrigin().y));
    // Area 1 makes a new topic below the target if the caller allows it. An image drop passes true
    // for that, a paste false, so a pasted picture goes onto the selected topic itself.
    if (area == 1 && pictureTopic) {
      AddPictureTopic(topic, id);
      return;
    }
    GiveTopicPicture(td, topic, id, area);
    return;
  }
  // A free picture: centred on the point, or on the visible area, cascading when the same
  // clipboard content is inserted again.
  SLMPasteMemory& memory = PasteMemory();
  ISXClipboardController* clipboard = GetClipboardController();
  const int32_t sequence = clipboard ? clipboard->GetSequenceNumber() : -1;
  // An unchanged sequence number means the clipboard still holds the same content. The shift
  // counts up, but it moves the picture only when no point is given, as the point takes precedence
  // below.
  const bool again = memory.pictureSequenceValid && memory.pictureSequence == sequence;
  double& cascade = LMTransferCascadeOffset();
  const SXRectD visible = dm->GetVisibleArea();
  SXPointD at((visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2);
  if (again) {
    cascade += 10.0;
    at.x += cascade;
    at.y += cascade;
  } else {
    memory.pictureSequence = sequence;
    memory.pictureSequenceValid = true;
    cascade = 0.0;
  }
  dm->BeginUpdate();
  auto* drawing = SXDCast<CSXDVectorDrawing>(dm->CreateDrawing(&CSXDVectorDrawing::classID));
  if (!drawing) {
    dm->CancelUpdate();
    return;
  }
  drawing->SetRasterImages(document_->GetRasterImages());
  drawing->BeginRecording();
  drawing->NewShape();
  VF_RASTER raster;
  raster.placement = {0, 0, double(bitmap->GetWidth()), double(bitmap->GetHeight())};
  raster.hasSize = true;
  raster.SetImage(const_cast<TKBMContext*>(bitmap), false);
  drawing->DrawRaster(raster);
  drawing->EndRecording();
  SXPointD size = drawing->GetSize();
  // The longer side is limited to 300 and the proportions are kept: 1200 by 600 is scaled by 0.25
  // to 300 by 150. Smaller pictures keep their size.
  if (size.x > 300.0 || size.y > 300.0) {
    const double scale = 300.0 / std::max(size.x, size.y);
    size = SXPointD(size.x * scale, size.y * scale);
    drawing->SetSize(size);
  }
  const SXPointD centre = point ? *point : at;
  drawing->SetOriginXY(centre.x - size.x / 2, centre.y - size.y / 2);
  dm->DeselectAll();
  dm->Select(drawing);
  if (!again) dm->ScrollDrawingIntoView(drawing, false);
  dm->EndUpdate();
  // Only when asked, a copy also joins the document's picture store. The free drawing itself works
  // with the raster store set above.
  if (addToStore && pictures) {
    auto copy = std::make_unique<TKBMContext>();
    copy->SetFromImage(bitmap->Image());
    if (pictures->GetOrAddId(copy.get()) >= 0) copy.release();
  }
}

// ---- the clipboard

bool CLMIdeoraViewController::CopySelection() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ISXClipboardController* clipboard = GetClipboardController();
  if (!dm || !dm->GetSelection() || !clipboard || !document_) return false;
  const std::vector<CSXDDrawing*> selected = dm->GetSelection()->GetSelected();
  if (selected.empty()) return false;
  CSXArch ar(nullptr, 0, false);
  // Raised before writing, so that the record carries the new number. Raised afterwards, the
  // record would look out of date to the next paste, which would then not try its picture ids
  // directly.
  document_->NextCopyCounter();
  TKBMContext picture;
  SXString text;
  WriteTransferRecord(selected, ar, &picture, &text);
  if (ar.HasError()) return false;
  const std::vector<uint8_t> bytes = ArchiveBytes(ar);
  // The clipboard is opened only when the bytes are ready. A copy that fails before this leaves
  // the earlier content in place.
  if (bytes.empty() || !clipboard->OpenClip(false)) return false;
  const bool ok =
      clipboard->SetFormatData(kCbfLmBranch, bytes.data(), static_cast<int32_t>(bytes.size()));
  // Picture and text go along for other programs. The result depends on the record alone, and
  // CutSelection deletes nothing unless that arrived.
  if (picture.GetWidth() > 0) clipboard->SetClipImage(picture);
  clipboard->SetClipText(text);
  clipboard->CloseClip();
  return ok;
}

void CLMIdeoraViewController::CutSelection() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm || !dm->GetSelection() || !undo_) return;
  // What did not reach the clipboard is not deleted.
  if (!CopySelection()) {
    ShowMessageBox(u"The selection could not be put on the clipboard; nothing was cut.", u"Cut",
                   kSXMBIconError);
    return;
  }
  undo_->BeginCommand(0);
  DeleteSelection();
  undo_->EndCommand();
}

void CLMIdeoraViewController::PasteClipboard() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ISXClipboardController* clipboard = GetClipboardController();
  if (!dm || !clipboard || !document_ || clipboard->CountFormats() == 0) return;
  if (!clipboard->OpenClip(true)) return;
  SLMPasteMemory& memory = PasteMemory();
  // A local copy of the remembered point: the pointer below refers to it for the rest of the
  // paste.
  const SXPointD pastePoint(memory.pasteX, memory.pasteY);
  const SXPointD* point = memory.hasPastePoint ? &pastePoint : nullptr;
  const std::vector<CSXDDrawing*> selected =
      dm->GetSelection() ? dm->GetSelection()->GetSelected() : std::vector<CSXDDrawing*>();
  // The richest form first: the program's own record, a clipart, text, a picture.
  if (clipboard->IsFormatAvailable(kCbfLmBranch)) {
    const int32_t size = clipboard->GetFormatDataSize(kCbfLmBranch);
    if (size > 0) {
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      if (clipboard->GetFormatData(kCbfLmBranch, bytes.data(), size) &&
          PasteTransferRecord(bytes.data(), bytes.size(), point)) {
        clipboard->CloseClip();
        return;
      }
    }
    clipboard->CloseClip();
    ShowMessageBox(u"The topics on the clipboard could not be pasted; the map is unchanged.",
                   u"Paste", kSXMBIconError);
    return;
  }
  if (clipboard->IsFormatAvailable(kCbfLmClipart)) {
    int32_t index = -1;
    // Another program's number may name no picture of the library: the paste changes nothing.
    if (clipboard->GetFormatDataSize(kCbfLmClipart) != 4 ||
        !clipboard->GetFormatData(kCbfLmClipart, &index, 4) || !dm->NamesPicture(index)) {
      clipboard->CloseClip();
      return;
    }
    {
      CLMBranchManager* branches = Branches(document_);
      std::vector<ILMBranchPos*> topics;
      // The picture goes to every selected topic that has a placement on this page; other selected
      // drawings are passed over. If there is no such topic, it is inserted as a free picture.
      for (CSXDDrawing* d : selected)
        if (auto* td = dynamic_cast<CLMTopicDrawing*>(d))
          if (ILMBranchPos* p = FindBranchByDrawing(td)) topics.push_back(p);
      if (!topics.empty() && branches && undo_) {
        undo_->BeginCommand(0);
        document_->GetKernel()->BeginChange();
        for (ILMBranchPos* p : topics) branches->SetPictureId(p->GetBranch(), index);
        document_->GetKernel()->EndChange();
        undo_->EndCommand();
      } else if (auto* image = dynamic_cast<TKBMContext*>(dm->GetImageById(index))) {
        InsertPicture(image, point, nullptr, false, false);
      }
    }
  } else if (clipboard->IsFormatAvailable(kSXUnicodeString)) {
    SXString text;
    if (clipboard->GetClipText(text)) AddTextTopic(text, point, true, true);
  } else if (clipboard->IsFormatAvailable(kSXImage)) {
    std::unique_ptr<TKBMContext> image;
    if (clipboard->GetClipImage(image) && image) {
      // However many topics take it, the paste is one step.
      CLMCommandFrame frame(document_);
      if (selected.empty()) {
        InsertPicture(image.get(), point, nullptr, true, false);
      } else {
        // Selected drawings that are no topics are skipped. InsertPicture finds the stored picture
        // again from the second topic on, so it is kept once.
        for (CSXDDrawing* d : selected)
          if (auto* td = dynamic_cast<CLMTopicDrawing*>(d))
            InsertPicture(image.get(), point, td, true, false);
      }
    }
  }
  clipboard->CloseClip();
  document_->SetModified(true);
}

// ---- moving, re-parenting and copying by dragging

int CLMIdeoraViewController::OnMoveDrawings(CSXDDrawKernelEventMoveDrawing& event) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm || !undo_ || !document_) return 0;
  exclusions_.clear();
  undo_->BeginCommand(0);
  std::vector<ILMBranchPos*> topics;
  std::map<ILMBranchPos*, SXPointD> places;
  for (const SXDDrawingPosition& entry : event.GetEntries()) {
    auto* d = dynamic_cast<CSXDDrawing*>(entry.drawing);
    if (!d || d->IsDeleted()) continue;
    auto* td = dynamic_cast<CLMTopicDrawing*>(d);
    if (ILMBranchPos* p = td ? FindBranchByDrawing(td) : nullptr) {
      topics.push_back(p);
      places[p] = SXPointD(entry.x, entry.y);
    } else {
      exclusions_.push_back(d);
    }
  }
  // A dragged topic inside another dragged sub-tree is left out, because it moves along with its
  // ancestor.
  topics = OuterTopics(topics);
  auto* target = dynamic_cast<CLMTopicDrawing*>(dm->GetHotDrawing());
  ILMBranchPos* targetTopic = target ? FindBranchByDrawing(target) : nullptr;
  // Let go over one of the dragged topics or inside one's own sub-tree, the topics move.
  const bool reparent =
      targetTopic && std::none_of(topics.begin(), topics.end(), [&](ILMBranchPos* p) {
        // One unsuitable topic is enough to turn the whole drop into a move. Dragging A onto its
        // own child B must not put A under B.
        return p == targetTopic || targetTopic->IsDescendantOf(p);
      });
  auto moveTo = [&](ILMBranchPos* p) {
    document_->GetKernel()->BeginChange();
    p->MoveTo(places[p].x, places[p].y);
    document_->GetKernel()->EndChange();
  };
  if (reparent) {
    // The central topic stays the page's root whatever it was let go on: it only moves (after
    // the attaching, which takes the exclusions before a kernel batch empties them).
    std::vector<ILMBranchPos*> attached = topics;
    // AttachToTopic would skip the central topic as well. It is taken out here and moved
    // separately afterwards, so that its drag still has an effect.
    std::erase_if(attached, [](ILMBranchPos* p) { return p->IsCentralTopic(); });
    AttachToTopic(target, attached, exclusions_, true);
    for (ILMBranchPos* p : topics)
      if (p->IsCentralTopic()) moveTo(p);
  } else {
    for (ILMBranchPos* p : topics) moveTo(p);
  }
  undo_->EndCommand();
  exclusions_.clear();
  EndDropTarget();
  return 0;
}

void CLMIdeoraViewController::EndDropTarget() {
  if (canvas_) canvas_->SetDropTarget(nullptr);
  if (CLMIdeoraDrawManager* dm = GetDrawManager()) dm->SetHotDrawing(nullptr);
}

// Puts the topics under the target in order, each in its own batch, and then attaches the free
// drawings. Drawings that are deleted or already belong to a topic are left alone. Without a
// target topic the method returns before it opens a command.
void CLMIdeoraViewController::AttachToTopic(ILMTopicDrawing* target,
                                            const std::vector<ILMBranchPos*>& topics,
                                            const std::vector<CSXDDrawing*>& given, bool front) {
  // The list may be the exclusion list, which the end of every kernel batch empties.
  const std::vector<CSXDDrawing*> drawings = given;
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CLMBranchManager* branches = Branches(document_);
  if (!dm || !branches || !undo_) return;
  dm->SetHotDrawing(nullptr);
  ILMBranchPos* targetTopic = target ? FindBranchByDrawing(target) : nullptr;
  if (!targetTopic) return;
  undo_->BeginCommand(0);
  for (ILMBranchPos* topic : topics) {
    // A topic cannot go under itself or its own sub-tree, nor the central topic under any.
    if (topic->IsCentralTopic() || topic == targetTopic || targetTopic->IsDescendantOf(topic))
      continue;
    document_->GetKernel()->BeginChange();
    // The old parent must be read before SetParent changes it; PlaceTopic is given both.
    ILMBranchPos* oldParent = topic->GetParentBranchPos();
    topic->SetParent(targetTopic, -1);
    branches->PlaceTopic(topic, oldParent, targetTopic);
    document_->GetKernel()->EndChange();
    FinishNewTopic(topic);
  }
  bool firstPlaced = false;
  SXPointD move;
  drawKernel_->GetContext()->BeginChange();
  for (CSXDDrawing* d : drawings) {
    if (!d || d->IsDeleted() || FindDrawingOwner(d)) continue;
    if (!AttachDrawing(targetTopic, d)) continue;
    if (front) {
      if (CSXDDrawingStorage* storage = d->GetParentStorage()) storage->BringToFront(d);
    }
    const SXPointD at = d->GetOrigin();
    if (!firstPlaced) {
      // Beside the target on its outer side, 5 above its top.
      const SXRectD t = RectOf(target->AsDrawing());
      ILMBranchPos* parent = targetTopic->GetParentBranchPos();
      ILMTopicDrawing* pd = parent ? FindTopicDrawing(parent) : nullptr;
      // Where the parent has no drawing, the target's left edge stands in, so a target of positive
      // width gets its drawings on the right.
      const double parentCentre =
          pd ? RectOf(pd->AsDrawing()).left + pd->AsDrawing()->GetSize().x / 2 : t.left;
      // Take a target box from x 100 to 200 with top 50, a parent centred at 0 and a drawing of 40
      // by 30: it goes to (205,15). With the parent centred at 400 it goes to the left side, to
      // (55,15).
      const double x =
          (t.left + t.right) / 2 > parentCentre ? t.right + 5.0 : t.left - d->GetSize().x - 5.0;
      const double y = t.top - d->GetSize().y - 5.0;
      move = SXPointD(x - at.x, y - at.y);
      firstPlaced = true;
    }
    // The shift worked out for the first drawing applies to the others too, so a group keeps its
    // arrangement.
    d->SetOriginXY(at.x + move.x, at.y + move.y);
  }
  drawKernel_->GetContext()->EndChange();
  undo_->EndCommand();
}

// Turns a drag into a copy if bit 0x2 of the modifiers is set, and otherwise leaves the event
// alone. The veto is set, and the originals are not moved here. All copies run inside one undo
// command, so they can be taken back together.
int CLMIdeoraViewController::OnBeforeEndMoving(CSXDDrawKernelEventBeforeEndMoving& event) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CLMBranchManager* branches = Branches(document_);
  if (!(event.modifiers & 0x2) || !dm || !branches || !undo_) return 0;
  if (event.veto) *event.veto = 1;
  auto* target = dynamic_cast<CLMTopicDrawing*>(dm->GetHotDrawing());
  dm->DeselectAll();
  undo_->BeginCommand(0);
  exclusions_.clear();
  std::vector<ILMBranchPos*> topics;
  std::vector<CSXDDrawing*> free;
  SXRectD freeArea;
  bool freeStarted = false;
  for (const SXDDrawingPosition& entry : event.GetEntries()) {
    auto* d = dynamic_cast<CSXDDrawing*>(entry.drawing);
    if (!d || d->IsDeleted()) continue;
    auto* td = dynamic_cast<CLMTopicDrawing*>(d);
    if (ILMBranchPos* p = td ? FindBranchByDrawing(td) : nullptr) {
      topics.push_back(p);
    } else {
      free.push_back(d);
      exclusions_.push_back(d);
      Unite(freeArea, freeStarted, RectOf(d));
    }
  }
  topics = OuterTopics(topics);
  ILMBranchPos* targetTopic = target ? FindBranchByDrawing(target) : nullptr;
  CSXDTemporaryDrawingStorage storage;
  bool copied = true;
  // Three cases. Over a topic, everything goes below it in one record. Elsewhere, the topics are
  // copied one by one under their own parents. If only free drawings were dragged, they are copied
  // alone around their new centre.
  if (targetTopic) {
    for (ILMBranchPos* t : topics)
      if (ILMTopicDrawing* td = FindTopicDrawing(t)) storage.Add(td->AsDrawing());
    for (CSXDDrawing* d : free) storage.Add(d);
    copied = DuplicateDrawings(storage.Drawings(), targetTopic->GetTreeItem(), nullptr);
  } else if (!topics.empty()) {
    // The free drawings are added before the loop and the storage is emptied after a copy, so they
    // travel with the first topic copied and not again with the next.
    for (CSXDDrawing* d : free) storage.Add(d);
    for (ILMBranchPos* t : topics) {
      ILMTopicDrawing* td = FindTopicDrawing(t);
      ILMBranchPos* parent = t->GetParentBranchPos();
      // A topic without a parent or a drawing has nowhere to be copied and is passed over.
      if (!td || !parent) continue;
      storage.Add(td->AsDrawing());
      // A topic's place is its box's corner: the copy goes where the dragged box was let go.
      const SXPointD at = td->AsDrawing()->GetOrigin();
      // A single topic has offset 0 in its record, so its copy lands exactly here. A box at
      // (100,50) dragged by (30,-10) gives a copy at (130,40).
      const SXPointD released(at.x + event.dx, at.y + event.dy);
      // After the first refusal no further topic is copied, and the command is cancelled below.
      copied = copied && DuplicateDrawings(storage.Drawings(), parent->GetTreeItem(), &released);
      storage.RemoveAll();
    }
  } else if (freeStarted) {
    // A record without topics is centred on the point, so the point has to be the middle of the
    // dragged area and not its corner.
    const SXPointD centre((freeArea.left + freeArea.right) / 2 + event.dx,
                          (freeArea.top + freeArea.bottom) / 2 + event.dy);
    ILMBranchPos* central = CentralOf(*branches, page_);
    for (CSXDDrawing* d : free) storage.Add(d);
    if (central) copied = DuplicateDrawings(storage.Drawings(), central->GetTreeItem(), &centre);
  }
  exclusions_.clear();
  EndDropTarget();
  // A copy that was refused has cancelled the whole drag; the user is told.
  if (!copied) {
    undo_->CancelCommand();
    ShowMessageBox(u"The dragged topics could not be copied; the map is unchanged.", u"Copy",
                   kSXMBIconError);
    return 0;
  }
  undo_->EndCommand();
  return 0;
}

// ---- topics moved to new pages

namespace {

// Both methods below that take an index count in this list, so the same index names the same topic
// in each. The central topic, repeated entries and topics inside another selected sub-tree are
// left out.
std::vector<ILMBranchPos*> PageCandidates(CLMIdeoraViewController& c,
                                          const std::vector<CSXDDrawing*>& selection) {
  std::vector<ILMBranchPos*> topics;
  for (CSXDDrawing* d : selection) {
    auto* td = dynamic_cast<CLMTopicDrawing*>(d);
    ILMBranchPos* p = td ? c.FindBranchByDrawing(td) : nullptr;
    if (p && !p->IsCentralTopic() && std::find(topics.begin(), topics.end(), p) == topics.end())
      topics.push_back(p);
  }
  return OuterTopics(topics);
}

HyperLinkRecord TopicLink(ILPTask* task) {
  HyperLinkRecord link;
  link.kind = kLinkTopic;
  link.target = MakeTopicLinkTarget(KernelId(task));
  return link;
}

}  // namespace

// A false answer for an index past the end is what finishes the loop in MoveSelectionToNewPages. A
// topic without a task still counts and gives an empty text.
bool CLMIdeoraViewController::GetSelectedBranchText(const std::vector<CSXDDrawing*>& selection,
                                                    int32_t index, SXString& text) {
  const std::vector<ILMBranchPos*> topics = PageCandidates(*this, selection);
  if (index < 0 || static_cast<size_t>(index) >= topics.size()) return false;
  ILPTask* task = topics[static_cast<size_t>(index)]->GetBranch()->GetTask();
  text = task ? task->GetName() : SXString();
  return true;
}

bool CLMIdeoraViewController::MoveSelectedBranchToPage(const std::vector<CSXDDrawing*>& selection,
                                                       int32_t index,
                                                       CLMIdeoraViewController* source,
                                                       CLMIdeoraViewController* target) {
  const std::vector<ILMBranchPos*> topics = PageCandidates(*this, selection);
  if (index < 0 || static_cast<size_t>(index) >= topics.size()) return false;
  return MoveBranchToPage(topics[static_cast<size_t>(index)], source ? source : this,
                          target ? target : this);
}

// Copies the sub-tree through a record to the target page, links the two topics to each other, and
// then deletes the children of the original. The original itself stays, so indices into the list
// of candidates keep their meaning during a longer command.
bool CLMIdeoraViewController::MoveBranchToPage(ILMBranchPos* topic, CLMIdeoraViewController* source,
                                               CLMIdeoraViewController* target) {
  CLMBranchManager* branches = Branches(document_);
  if (!topic || !source || !target || !branches || !undo_ || !target->GetPage()) return false;
  ILMTopicDrawing* drawing = source->FindTopicDrawing(topic);
  ILMBranchPos* targetRoot = target->RootPlacement();
  if (!drawing || !targetRoot) return false;
  undo_->BeginCommand(0);
  CSXDTemporaryDrawingStorage storage;
  storage.Add(drawing->AsDrawing());
  CSXArch out(nullptr, 0, false);
  // The record is written before the target page is touched, and it needs no picture or text.
  source->WriteTransferRecord(storage.Drawings(), out, nullptr, nullptr);
  std::vector<uint8_t> bytes = ArchiveBytes(out);
  CSXKernel& kernel = *document_->GetKernel();
  if (ILMBranchPos* central = CentralOf(*branches, target->GetPage());
      central && central != targetRoot) {
    // The page's own central topic is removed first, so that the moved topic can take its place as
    // the first child of the root. Its relations go before the branch does.
    kernel.BeginChange();
    target->DeleteRelationsOfSubtree(central);
    branches->DeleteBranch(central);
    kernel.EndChange();
  }
  CSXArch in(bytes.data(), bytes.size(), true);
  const SXPointD at(777.0, 777.0);
  // A refused record has cancelled the whole step it is part of: the caller is told.
  const bool taken =
      !bytes.empty() && target->ReadTransferRecord(in, &at, targetRoot->GetTreeItem(), false);
  if (taken) {
    target->ArrangeMap(32875);
    // Looked up again, as the central topic is now the copy that was just read. If the root itself
    // comes back, the page has no topic to link to.
    ILMBranchPos* moved = CentralOf(*branches, target->GetPage());
    ILPTask* from = topic->GetBranch()->GetTask();
    ILPTask* to = moved && moved->GetBranch() ? moved->GetBranch()->GetTask() : nullptr;
    if (from && to && moved != targetRoot) {
      kernel.BeginChange();
      CLMSingleHyperLink there;
      there.AddLink(TopicLink(to));
      from->SetHyperlink(there.ToString(), -1);
      CLMSingleHyperLink back;
      back.AddLink(TopicLink(from));
      to->SetHyperlink(back.ToString(), -1);
      kernel.EndChange();
      if (ILMTopicDrawing* d = target->FindTopicDrawing(moved)) d->AsDrawing()->InvalidateAll();
    }
    // The source topic stays with its text and its new link; its sub-tree went to the page.
    kernel.BeginChange();
    // The first child is deleted repeatedly because the rest move up. The loop ends if a child
    // cannot be deleted; otherwise it would go on for ever.
    while (topic->GetChildCount() > 0) {
      ILMBranchPos* child = topic->GetChildBranchPos(0);
      if (!child) break;
      source->DeleteRelationsOfSubtree(child);
      if (!branches->DeleteBranch(child)) break;
    }
    kernel.EndChange();
  }
  undo_->EndCommand();
  return taken;
}

int32_t CLMIdeoraViewController::MoveSelectionToNewPages(CLMViewManager& views) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm || !dm->GetSelection() || !undo_ || !document_) return 0;
  // The selection is taken as a copy before any page is added, so later changes to the live
  // selection do not disturb the indices.
  const std::vector<CSXDDrawing*> selection = dm->GetSelection()->GetSelected();
  int32_t made = 0;
  bool failed = false;
  undo_->BeginCommand(0);
  SXString text;
  // Each pass makes one page named after one topic's plain text and moves that topic there. The
  // loop ends when the index runs past the candidates or a step fails.
  for (int32_t i = 0; !failed && GetSelectedBranchText(selection, i, text); ++i) {
    ILPProject* page = document_->AddPage();
    failed = page == nullptr;
    if (failed) break;
    document_->GetKernel()->BeginChange();
    page->SetName(LMToPlainText(text));
    document_->GetKernel()->EndChange();
    CLMIdeoraViewController* target = views.GetController(CLMViewManager::PageIdOf(page));
    failed = !target || !MoveSelectedBranchToPage(selection, i, this, target);
    if (!failed) ++made;
  }
  // One topic that cannot move takes the whole command back: no page stays empty or half made.
  if (failed) {
    undo_->CancelCommand();
    ShowMessageBox(u"The topics could not be moved to new pages; the map is unchanged.",
                   u"Move Topics to New Pages", kSXMBIconError);
    return 0;
  }
  undo_->EndCommand();
  return made;
}

// ---- the program's own data dropped on the map

CLMControllerDragDrop* CLMIdeoraViewController::GetDragDrop() {
  // Made at first use with a reference back to this controller, which also keeps it alive.
  if (!dragDrop_) dragDrop_ = std::make_shared<CLMControllerDragDrop>(*this);
  return dragDrop_.get();
}

void CLMIdeoraViewController::DropItems(const void* data, int32_t count, int32_t format,
                                        const SXPointD& point, CSXView* view) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CLMBranchManager* branches = Branches(document_);
  // Takes drops on the map only. A drop on another view returns here, and OnDropData clears the
  // feedback itself afterwards.
  if (!dm || !branches || !undo_ || view != dm || !data || count <= 0) return;
  CLMTopicDrawing* target = GetDragDrop()->GetDropTarget();
  ILMBranchPos* targetTopic = target ? FindBranchByDrawing(target) : nullptr;
  auto readIndex = [&](int32_t& value) {
    // A number is accepted only if the data is exactly four bytes long. It is copied out byte by
    // byte because the pointer need not be aligned for an integer.
    if (count != 4) return false;
    std::memcpy(&value, data, 4);
    return true;
  };
  // Gives a library picture its own place at the drop point. Pictures of another type, or null,
  // are ignored, and nothing is added to the document's picture store.
  auto free = [&](ISXPicture* picture) {
    if (auto* image = dynamic_cast<TKBMContext*>(picture))
      InsertPicture(image, &point, nullptr, false, false);
  };
  if (format == kCbfLmBranch) {
    PasteTransferRecord(data, static_cast<size_t>(count), &point);
  } else if (format == kCbfLmQSymbol) {
    int32_t symbol = 0;
    // Dragged data may come from another program: a number outside the library drops nothing.
    if (!readIndex(symbol) || symbol < 0 || symbol >= CLMQSymbolLibrary::kSymbolCount) return;
    undo_->BeginCommand(0);
    if (targetTopic) {
      static const CLMQSymbolLibrary groups;
      document_->GetKernel()->BeginChange();
      groups.ToggleSymbol(targetTopic->GetBranch(), symbol);
      document_->GetKernel()->EndChange();
    } else {
      free(dm->GetQuickSymbolImage(symbol));
    }
    undo_->EndCommand();
  } else if (format == kCbfLmClipart) {
    int32_t index = -1;
    if (!readIndex(index) || !dm->NamesPicture(index)) return;
    undo_->BeginCommand(0);
    if (targetTopic) {
      const SXPointD local(point.x - target->GetOrigin().x, point.y - target->GetOrigin().y);
      const int32_t area = target->HitTestDropArea(local);
      // Area 1 makes a new topic with the picture below the target. Any other area gives the
      // picture to the target itself, with areas 2 to 5 also choosing its side.
      if (area == 1) {
        AddPictureTopic(targetTopic, index);
      } else {
        GiveTopicPicture(target, targetTopic, index, area);
      }
    } else {
      free(dm->GetImageById(index));
    }
    undo_->EndCommand();
  }
  GetDragDrop()->ClearDragFeedback();
}

// ---- the views' side

void CLMIdeoraViewController::InstallTransfer() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  GetDragDrop()->Install(dm, dynamic_cast<CSXView*>(LMOutlineViewOf(gridKernel_)));
  // The method may run again for the same page. Without this test a second registration could
  // start the drag twice for one notification.
  if (dm && !dm->HasListener(this)) dm->AddListener(this);
}

bool CLMIdeoraViewController::HandleTransferNotification(CSXBroadcaster* sender,
                                                         CSXNotification* notification) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  auto* message = dynamic_cast<CSXDrawKernelNotificationMessage*>(notification);
  // Messages from other senders, or those arriving while the controller is not listening, are left
  // for other handlers by returning false.
  if (!message || !dm || sender != dm || !listening_) return false;
  if (message->GetCode() != CSXDrawKernelNotificationMessage::kDragOut) return false;
  // The selection leaves the map as a drag with its record, text and picture; unless the drag
  // was taken back by the map itself the mouse tool starts over.
  const int32_t answer = GetDragDrop()->StartSelectionDrag();
  if (answer != 3) dm->GetStateMachine().SetState(0);
  if (CSXDState* state = dm->GetMouseState()) state->OnMouseMove(0, SXPointD(0, 0));
  message->SetAnswer(answer);
  return true;
}
