#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMMapDialogs.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/CLMDocument.h"
#include "document/file/CLMTopicDataManager.h"
#include "document/presets/CLMStylePresetManager.h"
#include "drawing/layers/CSXDLayer.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapmodel/attached/CLMAttachedObject.h"
#include "mapmodel/branch/CLMBranch.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "mapmodel/events/CLMEvents.h"
#include "mapmodel/relation/CLMRelation.h"
#include "mapedit/controller/CLMOwedRows.h"
#include "outline/page/CLMGridControl.h"
#include "outline/page/CLMOutlineEditor.h"
#include "planning/events/CLPEvent.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

// Sets a flag for a scope and gives it back its value afterwards.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), was_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = was_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool was_;
};

// The links of the topics a batch of many draws, set into the map at once after the batch has
// made them all: set one at a time, each was searched into its place both ways. Sub-topics come
// in a row under their parent, whose place is read once for them all instead of each following
// the chain of anchors up to the central topic again.
struct SMadeLinks {
  const CLMIdeoraViewController* controller;
  std::vector<std::pair<ILMBranchPos*, ILMTopicDrawing*>> entries;
  const CLMBranchPos* parent = nullptr;
  SLMPoint parentAt{};
};
thread_local SMadeLinks* tMadeLinks = nullptr;

class MadeLinksScope {
 public:
  // A batch of few topics inside another sets its own links at once.
  explicit MadeLinksScope(SMadeLinks* own) : outer_(std::exchange(tMadeLinks, own)) {}
  ~MadeLinksScope() { tMadeLinks = outer_; }
  MadeLinksScope(const MadeLinksScope&) = delete;
  MadeLinksScope& operator=(const MadeLinksScope&) = delete;

 private:
  SMadeLinks* outer_;
};

// Where a topic drawn in the batch stands (GetPosition), its parent's place read once for the
// sub-topics in a row under it: the tree stands still while the batch is applied.
SLMPoint MadePosition(ILMBranchPos* placement) {
  SMadeLinks* made = tMadeLinks;
  const auto* pos = made ? SXCachedCast<CLMBranchPos>(placement) : nullptr;
  const auto* parent = pos ? SXCachedCast<CLMBranchPos>(pos->GetParentBranchPos()) : nullptr;
  if (!parent) return placement->GetPosition();
  if (parent != made->parent) {
    made->parent = parent;
    made->parentAt = parent->GetPosition();
  }
  return pos->GetPositionUnder(parent, made->parentAt);
}

template <class T>
bool IsAliveObject(T* object) {
  auto* o = SXCachedCast<const CSXObject>(object);
  return o && o->IsAlive();
}

// The depths of the topics a batch changed, each counted from the nearest ancestor counted
// before: a moved subtree lists its topics parents first, so each asks for one parent instead
// of walking to the central topic. The tree stands still while the batch is applied.
class CDepths {
 public:
  explicit CDepths(size_t expected) { known_.reserve(expected); }
  // The topics from placement up to the central topic, both counted.
  int32_t Of(ILMBranchPos* placement) {
    path_.clear();
    int32_t depth = 0;
    for (ILMBranchPos* p = placement; p; p = p->GetParentBranchPos()) {
      if (auto it = known_.find(p); it != known_.end()) {
        depth = it->second;
        break;
      }
      path_.push_back(p);
    }
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) known_.emplace(*it, ++depth);
    return depth;
  }

 private:
  std::unordered_map<ILMBranchPos*, int32_t> known_;
  std::vector<ILMBranchPos*> path_;
};

}  // namespace

bool CLMIdeoraViewControllerProp::IsEqual(const ISXStateUndoObjectData& other) const {
  const auto& o = static_cast<const CLMIdeoraViewControllerProp&>(other);
  return topicDrawings == o.topicDrawings && relationDrawings == o.relationDrawings &&
         drawingOwners == o.drawingOwners && attachments == o.attachments &&
         styleOwners == o.styleOwners && explicitAttributes == o.explicitAttributes &&
         presetId == o.presetId;
}

void CLMIdeoraViewControllerProp::CopyFrom(const ISXStateUndoObjectData& other) {
  if (&other == this) return;
  const auto& o = static_cast<const CLMIdeoraViewControllerProp&>(other);
  topicDrawings = o.topicDrawings;
  relationDrawings = o.relationDrawings;
  drawingOwners = o.drawingOwners;
  attachments = o.attachments;
  styleOwners = o.styleOwners;
  explicitAttributes = o.explicitAttributes;
  presetId = o.presetId;
}

CLMIdeoraViewController::CLMIdeoraViewController(CLMDocument* document, CSXStateUndoManager* undo)
    : CSXStateUndoObject(undo), document_(document), undo_(undo) {}

CLMIdeoraViewController::~CLMIdeoraViewController() {
  // The outline outlives this page view for a moment: a batch left open by put-off rows ends.
  CloseOwedRowsBatch();
  builtPageHold_.reset();
  SetListening(false);
  LMForgetSelectionOf(this);
  // The topic data must not keep drawings that go with this page view.
  auto* links = static_cast<CLMIdeoraViewControllerProp*>(PeekCurrentState());
  if (CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr; links) {
    if (data) data->ReleaseLinks(this);
    for (const auto& [placement, drawing] : links->topicDrawings)
      if (data->FindTopicDrawing(placement) == drawing) data->RemoveTopicData(placement);
  }
  if (document_ && document_->GetKernel()) {
    if (auto* events = document_->GetKernel()->GetEventManager()) events->DetachListener(this);
  }
  if (undo_) undo_->RemoveListener(this);
}

CLMIdeoraDrawManager* CLMIdeoraViewController::GetDrawManager() const {
  return drawKernel_ ? drawKernel_->GetMapDrawManager() : nullptr;
}

void CLMIdeoraViewController::BindKernels(CLMIdeoraDrawKernel* drawKernel,
                                          CSXGridKernel* gridKernel) {
  drawKernel_ = drawKernel;
  gridKernel_ = gridKernel;
  if (CLMIdeoraDrawManager* dm = GetDrawManager(); dm && document_) {
    document_->ConnectDrawManager(*dm);
    if (CLMIdeoraDrawManager* own = document_->GetDrawKernel()
                                        ? document_->GetDrawKernel()->GetMapDrawManager()
                                        : nullptr) {
      for (const auto& [key, image] : own->MarkerImages()) dm->SetMarkerImage(key, image);
    }
  }
  if (!attached_ && document_ && document_->GetKernel()) {
    if (auto* events = document_->GetKernel()->GetEventManager()) events->AttachListener(this);
    if (undo_) undo_->AddListener(this);
    attached_ = true;
  }
  BindCanvas();
  SetListening(true);
  InstallTransfer();
}

void CLMIdeoraViewController::Initialize(bool restoring) {
  restoring_ = restoring;
  previewSuspended_ = restoring;
  if (!restoring) CreateLevelStyles();
  if (!restoring) BindLevelStylesToTheme(true);
  CreateInplaceEditors();
  SetUpOutline(restoring);
}

void CLMIdeoraViewController::CreateLevelStyles() {
  CLMStylePresetManager* presets = document_ ? document_->GetStylePresets() : nullptr;
  CSXDStyleManager* styles = drawKernel_ ? drawKernel_->GetStyles() : nullptr;
  CLMStylePreset* preset = presets ? presets->GetCurrentPreset() : nullptr;
  if (!preset || !styles) return;
  SetPresetId(presets->GetCurrentId());
  // The page's styles live in the page's own drawing kernel; the theme's styles, in the
  // document's, are not referenced from here (a reference cannot cross two stores).
  drawKernel_->GetContext()->BeginChange();
  for (const auto& [key, style] : preset->styles) {
    (void)style;
    if (CSXDStyle* own = styles->CreateStyleFrom(true, true)) levelStyles_[key] = own;
  }
  drawKernel_->GetContext()->EndChange();
}

void CLMIdeoraViewController::SetListening(bool on) {
  listening_ = on;
  CSXEventListenerT<CSXEventEnum>::SetEnabled(on);
  CSXListener::SetEnabled(on);
}

// ---- snapshot access

CLMIdeoraViewControllerProp* CLMIdeoraViewController::Links() {
  return static_cast<CLMIdeoraViewControllerProp*>(GetCurrentState());
}

const CLMIdeoraViewControllerProp* CLMIdeoraViewController::GetLinks() {
  return Links();
}

ILMTopicDrawing* CLMIdeoraViewController::FindTopicDrawing(ILMBranchPos* placement) {
  CLMIdeoraViewControllerProp* links = Links();
  if (!links) return nullptr;
  auto it = links->topicDrawings.find(placement);
  return it == links->topicDrawings.end() ? nullptr : it->second;
}

CLMRelationDrawing* CLMIdeoraViewController::FindRelationDrawing(ILMRelationPos* placement) {
  CLMIdeoraViewControllerProp* links = Links();
  if (!links) return nullptr;
  auto it = links->relationDrawings.find(placement);
  return it == links->relationDrawings.end() ? nullptr : it->second;
}

ILMBranchPos* CLMIdeoraViewController::FindBranchByDrawing(ILMTopicDrawing* drawing) {
  CLMIdeoraViewControllerProp* links = Links();
  return links && drawing ? links->topicDrawings.KeyOf(drawing) : nullptr;
}

ILMRelationPos* CLMIdeoraViewController::FindRelationByDrawing(CLMRelationDrawing* drawing) {
  CLMIdeoraViewControllerProp* links = Links();
  return links && drawing ? links->relationDrawings.KeyOf(drawing) : nullptr;
}

ILMBranchPos* CLMIdeoraViewController::FindDrawingOwner(CSXDDrawing* drawing) {
  CLMIdeoraViewControllerProp* links = Links();
  if (!links) return nullptr;
  auto it = links->drawingOwners.find(drawing);
  return it == links->drawingOwners.end() ? nullptr : it->second;
}

const SLMAttachment* CLMIdeoraViewController::FindAttachment(ILMBranchPos* placement) {
  CLMIdeoraViewControllerProp* links = Links();
  if (!links) return nullptr;
  auto it = links->attachments.find(placement);
  return it == links->attachments.end() ? nullptr : &it->second;
}

ILMBranch* CLMIdeoraViewController::FindStyleOwner(CSXDStyle* style) {
  CLMIdeoraViewControllerProp* links = Links();
  if (!links) return nullptr;
  auto it = links->styleOwners.find(style);
  return it == links->styleOwners.end() ? nullptr : it->second;
}

void CLMIdeoraViewController::RecordStyleOwner(CSXDStyle* style, ILMBranch* owner) {
  if (CLMIdeoraViewControllerProp* links = Links(); links && style)
    links->styleOwners.Set(style, owner);
}

void CLMIdeoraViewController::RecordStyleAttribute(ILMBranchPos* placement, int32_t attributeId) {
  if (CLMIdeoraViewControllerProp* links = Links(); links && placement)
    links->explicitAttributes.Mutable(placement).push_back(attributeId);
}

bool CLMIdeoraViewController::IsStyleAttributeRecorded(ILMBranchPos* placement,
                                                       int32_t attributeId) {
  CLMIdeoraViewControllerProp* links = Links();
  if (!links) return false;
  auto it = links->explicitAttributes.find(placement);
  if (it == links->explicitAttributes.end()) return false;
  return std::find(it->second.rbegin(), it->second.rend(), attributeId) != it->second.rend();
}

bool CLMIdeoraViewController::AttachDrawing(ILMBranchPos* placement, CSXDDrawing* drawing) {
  CLMIdeoraViewControllerProp* links = Links();
  if (!links || !placement || !drawing || links->drawingOwners.count(drawing)) return false;
  SLMAttachment& entry = links->attachments.Mutable(placement);
  if (entry.drawings.empty()) {
    const SLMPoint at = placement->GetPosition();
    entry.x = at.x;
    entry.y = at.y;
  }
  entry.drawings.push_back(drawing);
  links->drawingOwners.Set(drawing, placement);
  return true;
}

namespace {

// RebindTopicData after an undo or redo, for the topics its changes name.
void RebindChangedTopicData(CLMIdeoraViewController& controller,
                            const SXStateUndoChanges& changes) {
  CLMDocument* document = controller.GetDocument();
  CLMTopicDataManager* data = document ? document->GetTopicDataManager() : nullptr;
  const CLMIdeoraViewControllerProp* links = controller.GetLinks();
  if (!data || !links) return;
  // Only the topics the step named, or whose drawings it named, can have changed their drawing:
  // the bindings of every other topic stand as the step found them.
  std::vector<ILMBranchPos*> named;
  for (const SXStateUndoChange& change : changes) {
    if (auto* pos = SXCachedCast<CLMBranchPos>(change.object)) {
      named.push_back(pos);
    } else if (auto* drawing = SXCachedCast<CSXDDrawing>(change.object)) {
      if (ILMBranchPos* const* owner = links->drawingOwners.Get(drawing)) named.push_back(*owner);
      if (auto* td = SXCachedCast<CLMTopicDrawing>(drawing)) {
        if (ILMBranchPos* p = data->FindBranchPos(td)) named.push_back(p);
      }
    }
  }
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  for (ILMBranchPos* placement : named) {
    auto* undoable = dynamic_cast<CSXStateUndoObject*>(placement);
    if (!placement || (undoable && undoable->IsDeleted()) || !IsAliveObject(placement)) {
      data->RemoveTopicData(placement);
      continue;
    }
    ILMTopicDrawing* const* drawing = links->topicDrawings.Get(placement);
    auto* td = drawing ? dynamic_cast<CLMTopicDrawing*>(*drawing) : nullptr;
    // As a rebind of all: a drawing taken away keeps what it was bound to.
    if (!td || td->IsDeleted()) continue;
    td->SetTopicData(data);
    data->RemoveTopicData(placement);
    data->BindTopicData(placement, *drawing);
  }
}

}  // namespace

// ---- undo

void CLMIdeoraViewController::OnStateChanged(int kind) {
  stateRestored_ = true;
  if (kind == 1 || kind == 2) RestorePresetId();
}

bool CLMIdeoraViewController::HandleNotification(CSXBroadcaster* sender,
                                                 CSXNotification* notification) {
  if (HandleControllerNotification(sender, notification)) return true;
  auto* step = dynamic_cast<CSXStateUndoNotification*>(notification);
  if (!step || sender != undo_ || !listening_) return false;
  // The put-off rows are made from the tree as the step finds it.
  if (step->GetId() == CSXStateUndoNotification::kStepBegins) MakeOwedRows();
  // Undo and redo put the drawings and links back without kernel events; only the topic data
  // manager's binding of topics to drawings lies outside the undo history.
  if (step->GetId() == CSXStateUndoNotification::kUndo ||
      step->GetId() == CSXStateUndoNotification::kRedo) {
    if (const SXStateUndoChanges* changes = step->GetChanges()) {
      RebindChangedTopicData(*this, *changes);
      if (!SyncChangedOutlineRows(*changes)) SyncOutlineRows();
    } else {
      RebindTopicData();
      SyncOutlineRows();
    }
    ForgetOutlineHistory();
    FollowSelectionAfterUndo(*step);
  }
  return false;
}

void CLMIdeoraViewController::RebindTopicData() {
  CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr;
  CLMIdeoraViewControllerProp* links = Links();
  if (!data || !links) return;
  data->ForgetDeletedPositions();
  // Nothing bound yet (a page just read): when every link would be bound, the links themselves
  // answer for the bindings rather than a second table of the same pairs.
  bool bindEach = true;
  if (data->CanTakeLinks() &&
      std::all_of(links->topicDrawings.begin(), links->topicDrawings.end(), [](const auto& link) {
        auto* td = SXCachedCast<CLMTopicDrawing>(link.second);
        return link.first && td && !td->IsDeleted() && IsAliveObject(link.first);
      }))
    bindEach = !data->TakeLinks(this, links->topicDrawings.Links(), links->topicDrawings.Keys());
  for (const auto& [placement, drawing] : links->topicDrawings) {
    if (!placement || !drawing || !IsAliveObject(placement)) continue;
    if (auto* td = dynamic_cast<CLMTopicDrawing*>(drawing); td && !td->IsDeleted()) {
      td->SetTopicData(data);
      // Whatever drawing was bound to the topic before is forgotten both ways.
      if (bindEach) {
        data->RemoveTopicData(placement);
        data->BindTopicData(placement, drawing);
      }
    }
  }
}

// ---- kernel batches

bool CLMIdeoraViewController::IsOnPage(ILMBranchPos* placement) const {
  // Asked of every topic a batch moves: the placement answers without casts.
  return placement && page_ && placement->IsPlacementOn(page_);
}

void CLMIdeoraViewController::MarkTopic(ILMBranchPos* placement, int32_t flags) {
  if (placement) pendingTopics_.Mark(placement, flags);
}

void CLMIdeoraViewController::MarkBranchPosAdded(ILMBranchPos* placement) {
  if (!IsOnPage(placement)) return;
  MarkTopic(placement, kAdded | kChanged);
  ILMBranchPos* parent = placement->GetParentBranchPos();
  if (parent && parent->GetParentBranchPos()) MarkTopic(parent, kChanged);
}

void CLMIdeoraViewController::MarkBranchPosChanged(ILMBranchPos* placement) {
  if (IsOnPage(placement)) MarkTopic(placement, kChanged);
}

void CLMIdeoraViewController::MarkRelation(ILMRelationPos* placement, int32_t flags) {
  if (placement) pendingRelations_[placement] |= flags;
}

void CLMIdeoraViewController::MarkRelationEnds(ILMRelationPos* placement) {
  ILMRelation* relation = placement ? placement->GetRelation() : nullptr;
  if (!relation || !page_) return;
  for (ILMBranch* end : {relation->GetBranch1(), relation->GetBranch2()})
    if (end && IsAliveObject(end)) MarkBranchPosChanged(end->GetBranchPos(page_));
}

bool CLMIdeoraViewController::AutoNumbering() const {
  CSXKernelProperty* properties = document_ ? document_->GetProperties() : nullptr;
  return properties && properties->GetBool(kPropAutoNumbering, false);
}

ILMBranchPos* CLMIdeoraViewController::RootPlacement() const {
  auto* project = dynamic_cast<CLPProject*>(page_);
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  if (!project || !kernel || !IsAliveObject(project)) return nullptr;
  auto* branches = GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager);
  return branches ? branches->FindPos(project->GetTreeItemOf()) : nullptr;
}

void CLMIdeoraViewController::MarkAllChanged() {
  // Once a batch: every position event of a numbered map asks again, and a topic that comes
  // later in the batch is marked by its own event.
  if (allMarked_) return;
  ILMBranchPos* root = RootPlacement();
  if (!root) return;
  allMarked_ = true;
  std::vector<ILMBranchPos*> stack{root};
  while (!stack.empty()) {
    ILMBranchPos* p = stack.back();
    stack.pop_back();
    MarkBranchPosChanged(p);
    for (int32_t i = 0; i < p->GetChildCount(); ++i)
      if (ILMBranchPos* child = p->GetChildBranchPos(i)) stack.push_back(child);
  }
}

int CLMIdeoraViewController::OnEventsBegin(const Group&) {
  pendingAttached_.clear();
  pendingTopics_.clear();
  allMarked_ = false;
  pendingRelations_.clear();
  return 0;
}

int CLMIdeoraViewController::OnEvent(Event& event) {
  const CSXEventEnum id = event.GetID();
  // A kernel property: every task added counts itself in one, so that an imported page
  // brings one such event for each of its topics. Told apart before the casts below.
  if (id == CSXEventUpdateKernelProp::kID)
    if (auto* e = dynamic_cast<CSXEventUpdateKernelProp*>(&event)) {
      // Every number appears or goes, on the map and in the outline (which takes the switch
      // when the batch ends).
      if (e->GetPropertyID() == kPropAutoNumbering) MarkAllChanged();
      return 0;
    }
  // The events a moved subtree sends for each of its topics are told by their ids.
  const bool moveOfAPlacement =
      id == kEvBranchPosUpdatePos || id == kEvBranchPosMirrorAttachedShapes;
  if (auto* e = moveOfAPlacement ? static_cast<CLMEventBranchPos*>(&event)
                                 : dynamic_cast<CLMEventBranchPos*>(&event)) {
    ILMBranchPos* placement = e->GetObject();
    switch (id) {
      case kEvBranchPosAdd:
        MarkBranchPosAdded(placement);
        if (AutoNumbering()) MarkAllChanged();
        break;
      case kEvBranchPosDel:
        MarkTopic(placement, kRemoved);
        if (AutoNumbering()) MarkAllChanged();
        break;
      case kEvBranchPosUpdatePos:
        // A moved subtree sends its root's move alone: the topics below stand against it, and
        // their drawings and branch lines against its drawing, so all go along with it. The
        // answer goes with the mark, so that applying the batch need not ask again. A page
        // that attaches no drawing to a topic leaves the question to the batch, where a topic's
        // drawing answers it: a subtree turned over sends this for each of its topics.
        if (const CLMIdeoraViewControllerProp* links = page_ ? Links() : nullptr;
            links && links->attachments.empty()) {
          MarkTopic(placement, kMoved);
        } else if (IsOnPage(placement)) {
          MoveAttachedDrawings(placement);
          MarkTopic(placement, kMoved | kOnPage);
        }
        if (AutoNumbering()) MarkAllChanged();
        break;
      case kEvBranchPosUpdateVisible:
        if (IsOnPage(placement))
          ShowTopic(placement, static_cast<CLMEventBranchPosUpdateVisible*>(e)->IsVisible());
        MarkBranchPosChanged(placement);
        break;
      case kEvBranchPosMirrorAttachedShapes:
        // Sent for every topic of a subtree that changes sides; few carry drawings.
        if (FindAttachment(placement) && IsOnPage(placement)) MirrorAttachedDrawings(placement);
        break;
      default:
        MarkBranchPosChanged(placement);
        break;
    }
    return 0;
  }
  if (auto* e = dynamic_cast<CLMEventBranch*>(&event)) {
    ILMBranch* branch = e->GetObject();
    if (!branch || !page_ || !IsAliveObject(branch)) return 0;
    ILMBranchPos* placement = branch->GetBranchPos(page_);
    // A size the topic's drawing has already is the one it reported: updating the drawing in
    // full for it would lay it out again to the same size, for every topic of an import.
    if (id == kEvBranchUpdateSize && placement)
      if (ILMTopicDrawing* drawing = FindTopicDrawing(placement);
          drawing && !drawing->AsDrawing()->IsDeleted()) {
        const SXPointD shown = drawing->AsDrawing()->GetSize();
        const SLMSize size = branch->GetSize();
        if (shown.x == size.width && shown.y == size.height) return 0;
      }
    MarkBranchPosChanged(placement);
    return 0;
  }
  if (auto* e = dynamic_cast<CLMEventRelationPos*>(&event)) {
    ILMRelationPos* placement = e->GetObject();
    if (id == kEvRelationPosDel) {
      MarkRelation(placement, kRemoved);
      return 0;
    }
    auto* pos = dynamic_cast<CLMRelationPos*>(placement);
    if (!pos || !pos->IsAlive() || pos->GetPage() != page_) return 0;
    MarkRelation(placement, id == kEvRelationPosAdd ? kAdded : kChanged);
    MarkRelationEnds(placement);
    return 0;
  }
  if (auto* e = dynamic_cast<CLMEventRelation*>(&event)) {
    ILMRelation* relation = e->GetObject();
    ILMRelationPos* placement =
        relation && page_ && IsAliveObject(relation) ? relation->GetRelationPos(page_) : nullptr;
    if (placement) {
      MarkRelation(placement, kChanged);
      if (id == kEvRelationUpdateBranch) MarkRelationEnds(placement);
    }
    return 0;
  }
  if (auto* e = dynamic_cast<CLMEventAttachedObject*>(&event)) {
    ILMAttachedObject* object = e->GetObject();
    pendingAttached_[object] |= id == kEvAttachedObjectAdd   ? kAdded
                                : id == kEvAttachedObjectDel ? kRemoved
                                                             : kChanged;
    ILMBranch* branch = object && IsAliveObject(object) ? object->GetBranch() : nullptr;
    if (branch && page_ && IsAliveObject(branch)) MarkBranchPosChanged(branch->GetBranchPos(page_));
    return 0;
  }
  if (auto* e = dynamic_cast<CLMEventAttachedObjectPos*>(&event)) {
    pendingAttached_[e->GetObject()] |= id == kEvAttachedObjectPosAdd   ? kAdded
                                        : id == kEvAttachedObjectPosDel ? kRemoved
                                                                        : kChanged;
    return 0;
  }
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  auto* branches =
      kernel ? GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager)
             : nullptr;
  if (!branches) return -1;
  if (auto* e = dynamic_cast<CLPEventTask*>(&event)) {
    ILPTask* task = e->GetObject();
    auto* project = dynamic_cast<CLPProject*>(page_);
    if (!task || (project && project->GetTaskOf() == task)) return 0;
    ILMBranch* branch = IsAliveObject(task) ? branches->FindBranchByTask(task) : nullptr;
    if (branch && page_) MarkBranchPosChanged(branch->GetBranchPos(page_));
    return 0;
  }
  if (auto* e = dynamic_cast<CLPEventAssignment*>(&event)) {
    (void)e;
    return 0;
  }
  // A renumbering: neither a topic's drawing nor its row shows the tree position, and an
  // item that really moved has its own event. An add renumbers every item after it.
  if (id == CLPEventTreeItemChangeTreePos::kID) return 0;
  if (auto* e = dynamic_cast<CLPEventTreeItem*>(&event)) {
    ILPTreeItem* item = e->GetObject();
    if (item && IsAliveObject(item)) MarkBranchPosChanged(branches->FindBranchPosByTreeItem(item));
    // A topic that changed its parent or its place among its siblings renumbers the others,
    // whether or not it moved on the map (Detach Topic moves nothing).
    if ((id == LPEventID::TreeItemChangeParent || id == LPEventID::TreeItemMoveUp ||
         id == LPEventID::TreeItemMoveDown) &&
        AutoNumbering())
      MarkAllChanged();
    return 0;
  }
  return -1;
}

int CLMIdeoraViewController::OnEventsEnd(const Group&) {
  ApplyPendingChanges();
  if (!previewSuspended_) InvalidatePagePreview();
  if (document_) document_->SetModified(true);
  return 0;
}

// ---- applying a batch

void CLMIdeoraViewController::ShowTopic(ILMBranchPos* placement, bool visible) {
  ILMTopicDrawing* drawing = FindTopicDrawing(placement);
  CSXDDrawing* d = drawing ? drawing->AsDrawing() : nullptr;
  if (!d || !drawKernel_) return;
  drawKernel_->GetContext()->BeginChange();
  visible ? d->Show() : d->Hide();
  if (const SLMAttachment* entry = FindAttachment(placement))
    for (CSXDDrawing* attached : entry->drawings)
      if (attached) visible ? attached->Show() : attached->Hide();
  drawKernel_->GetContext()->EndChange();
}

void CLMIdeoraViewController::MoveAttachedDrawings(ILMBranchPos* placement) {
  CLMIdeoraViewControllerProp* links = Links();
  // Asked for every topic of a subtree handed over, on maps that mostly attach nothing.
  if (!links || !drawKernel_ || links->attachments.empty()) return;
  // The topics below went along with the moved one; the drawings attached to them follow here.
  std::vector<ILMBranchPos*> owners{placement};
  if (placement->GetChildCount() > 0) {
    for (const auto& [owner, entry] : links->attachments) {
      (void)entry;
      if (owner != placement && IsAliveObject(owner) && owner->IsDescendantOf(placement))
        owners.push_back(owner);
    }
  }
  for (ILMBranchPos* owner : owners)
    if (owner->AreSubBranchesVisible()) MoveAttachedDrawingsOf(owner);
}

void CLMIdeoraViewController::MoveAttachedDrawingsOf(ILMBranchPos* placement) {
  CLMIdeoraViewControllerProp* links = Links();
  const SLMAttachment* entry = links ? links->attachments.Get(placement) : nullptr;
  if (!entry || !drawKernel_) return;
  const SLMPoint now = placement->GetPosition();
  const double dx = now.x - entry->x;
  const double dy = now.y - entry->y;
  if (dx == 0 && dy == 0) return;
  // The entry is copied first: moving drawings may write the links.
  const std::vector<CSXDDrawing*> drawings = entry->drawings;
  drawKernel_->GetContext()->BeginChange();
  for (CSXDDrawing* d : drawings) {
    if (!d || std::find(exclusions_.begin(), exclusions_.end(), d) != exclusions_.end()) continue;
    const SXPointD at = d->GetOrigin();
    d->SetOriginXY(at.x + dx, at.y + dy);
  }
  drawKernel_->GetContext()->EndChange();
  if (links->attachments.contains(placement)) {
    SLMAttachment& moved = links->attachments.Mutable(placement);
    moved.x = now.x;
    moved.y = now.y;
  }
}

void CLMIdeoraViewController::MirrorAttachedDrawings(ILMBranchPos* placement) {
  const SLMAttachment* entry = FindAttachment(placement);
  ILMTopicDrawing* topic = FindTopicDrawing(placement);
  if (!entry || !topic || !drawKernel_) return;
  const double axis = placement->GetPosition().x;
  const double topicWidth = topic->AsDrawing()->GetSize().x;
  drawKernel_->GetContext()->BeginChange();
  for (CSXDDrawing* d : entry->drawings) {
    if (!d || std::find(exclusions_.begin(), exclusions_.end(), d) != exclusions_.end()) continue;
    const SXPointD at = d->GetOrigin();
    d->SetOriginXY(at.x + 2 * (axis - at.x) + (topicWidth - d->GetSize().x), at.y);
  }
  drawKernel_->GetContext()->EndChange();
}

void CLMIdeoraViewController::RemoveTopicDrawings(ILMBranchPos* placement) {
  CLMIdeoraViewControllerProp* links = Links();
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ILMTopicDrawing* const* found = links->topicDrawings.Get(placement);
  if (!found) return;
  ILMTopicDrawing* drawing = *found;
  if (const SLMAttachment* a = links->attachments.Get(placement)) {
    const std::vector<CSXDDrawing*> attached = a->drawings;
    for (CSXDDrawing* d : attached) {
      links->drawingOwners.erase(d);
      if (d && dm) dm->DeleteDrawing(d);
    }
    links->attachments.erase(placement);
  }
  links->topicDrawings.erase(placement);
  if (auto* td = dynamic_cast<CLMTopicDrawing*>(drawing); td && dm) {
    CSXDConnector* line = td->GetOwnTail();
    if (auto* parent = dynamic_cast<CLMTopicDrawing*>(td->GetParentTopicDrawing()); parent && line)
      parent->RemoveChildTail(line);
    dm->DeleteDrawing(td);
  }
  links->explicitAttributes.erase(placement);
  if (CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr)
    if (data->FindTopicDrawing(placement) == drawing) data->RemoveTopicData(placement);
}

void CLMIdeoraViewController::CreateTopicDrawing(ILMBranchPos* placement) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CLMIdeoraViewControllerProp* links = Links();
  if (!dm || !links || links->topicDrawings.count(placement)) return;
  // A page measured before it is drawn was laid out with its topics' sizes: each drawing is
  // made where it stands, at that size, and its handles and zones with it.
  ILMBranch* branch = drawingUndrawnBuild_ ? placement->GetBranch() : nullptr;
  std::optional<CLMTopicDrawing::CMadeAt> madeAt;
  if (branch) {
    const SLMPoint at = MadePosition(placement);
    const SLMSize size = branch->GetSize();
    madeAt.emplace(SXPointD{at.x, at.y}, SXPointD{size.width, size.height});
  } else {
    madeAt.emplace();
  }
  auto* drawing = SXDCast<CLMTopicDrawing>(dm->CreateDrawing(&CLMTopicDrawing::classID));
  madeAt.reset();
  if (!drawing) return;
  if (newTopicsFollowLevels_) {
    auto level = levelStyles_.find(FollowedLevelKey(placement));
    if (level != levelStyles_.end() && level->second && level->second->IsAlive())
      drawing->SetBaseStyleId(level->second->GetID());
  }
  CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr;
  if (data) drawing->SetTopicData(data);
  if (tMadeLinks && tMadeLinks->controller == this) {
    tMadeLinks->entries.emplace_back(placement, drawing);
  } else {
    links->topicDrawings.Set(placement, drawing);
  }
  if (data) data->BindTopicData(placement, drawing);
}

CLMRelationDrawing* CLMIdeoraViewController::CreateRelationDrawing(ILMRelationPos* placement) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ILMRelation* relation = placement ? placement->GetRelation() : nullptr;
  if (!dm || !relation || !page_) return nullptr;
  ILMBranch* first = relation->GetBranch1();
  ILMBranch* second = relation->GetBranch2();
  ILMTopicDrawing* from = first ? FindTopicDrawing(first->GetBranchPos(page_)) : nullptr;
  ILMTopicDrawing* to = second ? FindTopicDrawing(second->GetBranchPos(page_)) : nullptr;
  if (!from || !to) return nullptr;
  auto* drawing = SXDCast<CLMRelationDrawing>(dm->CreateDrawing(&CLMRelationDrawing::classID));
  if (!drawing) return nullptr;
  drawing->Connect(from->AsDrawing(), to->AsDrawing());
  auto style = levelStyles_.find(kRelationStyleKey);
  if (style != levelStyles_.end() && style->second) drawing->SetBaseStyleId(style->second->GetID());
  // Every relation drawing is recorded, whoever made it, so that it is saved and cleared.
  Links()->relationDrawings.Set(placement, drawing);
  return drawing;
}

void CLMIdeoraViewController::UpdateTopicDrawing(ILMTopicDrawing* drawing,
                                                 ILMBranchPos* placement) {
  ILMBranchPos* parent = placement ? placement->GetParentBranchPos() : nullptr;
  CSXDDrawing* parentDrawing = nullptr;
  if (parent && parent->GetParentBranchPos())
    if (ILMTopicDrawing* p = FindTopicDrawing(parent)) parentDrawing = p->AsDrawing();
  UpdateTopicDrawingUnder(drawing, placement, parent, parentDrawing);
}

void CLMIdeoraViewController::UpdateTopicDrawingUnder(ILMTopicDrawing* drawing,
                                                      ILMBranchPos* placement, ILMBranchPos* parent,
                                                      CSXDDrawing* parentDrawing) {
  // Run for every topic of a page that is opened: the casts keep their answers.
  auto* td = SXCachedCast<CLMTopicDrawing>(drawing);
  ILMBranch* branch = placement ? placement->GetBranch() : nullptr;
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  if (!td || !task) return;
  const bool hasChildren = placement->GetChildCount() > 0;
  CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr;
  const bool bound = data && data->FindTopicDrawing(placement) == drawing;
  // A bound topic is laid out below, its buttons with it (unless dragged): the button is only
  // shown here.
  td->ShowZone(CLMTopicDrawing::kZoneExpand, hasChildren, !bound || td->IsDragging());
  PlaceTopicDrawing(td, placement, parentDrawing);
  td->ShowHyperlinkButton(!task->GetHyperlink().empty() || task->GetHyperlinkNumber() != -1);
  td->ShowTaskNoteButton(!task->GetNote().empty());
  // Read as the topic stands: a topic at rest that is laid as stored is not woken.
  SXString name = task->GetName();
  CLMTopicDrawing::StoredText stored;
  if (name != (td->ReadStoredText(stored) ? stored.text : SXStringView())) {
    // A bound topic is measured and laid out with its new text just below, once.
    if (bound && name.find(u'\0') == SXString::npos) {
      td->TakeText(std::move(name));
    } else {
      td->SetText(name);
    }
  }
  if (bound) {
    data->UpdateBoundTopicDrawing(placement, td, restoring_, branch);
  } else if (branch->GetPictureId() != td->GetPictureId()) {
    td->SetImageId(branch->GetPictureId());
    td->RefreshLayout();
  }
  // The button's state is set once the layout has made the button.
  if (hasChildren && td->IsExpanded() != placement->AreSubBranchesVisible())
    td->SetExpanded(placement->AreSubBranchesVisible());
  if (CSXDDrawing* before = td->GetParentTopicDrawing(); before != parentDrawing) {
    CSXDConnector* line = td->GetOwnTail();
    if (auto* old = SXCachedCast<CLMTopicDrawing>(before); old && line) old->RemoveChildTail(line);
    td->SetParentDrawing(parentDrawing);
    // Hanging a line opens the parent's button; the parent's own flag decides. A branch line
    // hangs itself as its end is set.
    if (auto* now = SXCachedCast<CLMTopicDrawing>(parentDrawing); now && line) {
      if (!SXCachedCast<CLMTopicTail>(line)) now->AddChildTail(line);
      now->SetExpanded(parent->AreSubBranchesVisible());
    }
  }
  // The branch line is laid against its parent as both stand now. One an open put to rest
  // between these two topics keeps what its record holds: a topic or a spread that changes here
  // lays it through their notices.
  if (auto* line = SXCachedCast<CLMTopicTail>(td->GetOwnTail()); line && parentDrawing) {
    const bool asRead = restoring_ && line->GetSource() == td &&
                        line->GetDestination() == parentDrawing && line->PlaceAsLaid();
    if (!asRead) line->RequestGeometry();
  }
  // Its sub-topics' lines that follow a move are laid in full: their kind and anchors come
  // from this topic's look.
  if (!td->IsDeleted()) {
    for (const auto& child : td->ReadBranch().childLines)
      if (auto* line = SXCachedCast<CLMTopicTail>(child.Get())) line->ForbidTranslation();
  }
  if (placement->IsVisible() != td->IsVisible()) placement->IsVisible() ? td->Show() : td->Hide();
}

void CLMIdeoraViewController::ApplyPendingChanges() {
  if (!page_) {
    if (!IsDeleted()) ClearAllDrawings();
    return;
  }
  CLMIdeoraViewControllerProp* links = Links();
  if (IsDeleted() || !links || !drawKernel_) return;
  // Merged once: the loops below see the flags as they stand when the batch is applied.
  std::vector<std::pair<ILMBranchPos*, int32_t>> topics = pendingTopics_.Merged();
  // A topic marked as moved alone was not asked whether it stands on this page (see OnEvent):
  // only this page's topics have drawings here, and a move changes nothing but a drawing's
  // place. The drawing found is kept for the move.
  std::vector<ILMTopicDrawing*> movedDrawings(topics.size(), nullptr);
  size_t kept = 0;
  for (size_t i = 0; i < topics.size(); ++i) {
    if (const auto& [placement, flags] = topics[i]; flags == kMoved) {
      ILMTopicDrawing* drawing = IsAliveObject(placement) ? FindTopicDrawing(placement) : nullptr;
      if (!drawing) continue;
      movedDrawings[kept] = drawing;
    }
    topics[kept++] = topics[i];
  }
  topics.resize(kept);
  constexpr size_t kManyTopics = 64;
  // A large import into an outline that was never shown puts its rows off: making them is a
  // good part of the import, and most windows never show the outline. Batches that only change
  // topics keep them off (the rows are made from the tree as it then stands); one that adds or
  // removes topics has them made first, in their order.
  const auto any = [&](int32_t flags) {
    return std::any_of(topics.begin(), topics.end(),
                       [flags](const auto& entry) { return (entry.second & flags) != 0; });
  };
  // Rows begun in slices are finished first: the batch's rows follow theirs.
  const bool keepOwing = rowsOwed_ && !(owed_ && owed_->batchOpen) && !any(kAdded | kRemoved);
  if (!keepOwing) MakeOwedRows();
  const bool oweRows = keepOwing || [&] {
    CLMGridControl* grid = topics.size() >= kManyTopics ? GetOutline() : nullptr;
    return grid && !grid->IsSized() && undo_ && undo_->IsStepBaseline() && !any(kRemoved);
  }();
  if (oweRows && !owed_) owed_ = std::make_unique<SOwedRows>();
  BeginOutlineBatch();
  // The tree stands still while the batch is applied: places among siblings are listed once.
  struct SPlacesScope {
    SSiblingPlaces& places;
    explicit SPlacesScope(SSiblingPlaces& p) : places(p) { ++places.depth; }
    ~SPlacesScope() {
      if (--places.depth == 0) places.byParent.clear();
    }
    SPlacesScope(const SPlacesScope&) = delete;
    SPlacesScope& operator=(const SPlacesScope&) = delete;
  } placesListed(siblingPlaces_);
  drawKernel_->GetContext()->BeginChange();
  // A moved topic's branch line is laid once, when every topic of the batch stands where it goes.
  CLMTopicTail::CLayOnce laidOnce;
  // What went: relations first, so that no relation drawing is left on a deleted topic.
  if (CLMIdeoraDrawManager* dm = GetDrawManager()) {
    for (const auto& [placement, flags] : pendingRelations_) {
      if (!(flags & kRemoved)) continue;
      CLMRelationDrawing* const* drawing = links->relationDrawings.Get(placement);
      if (!drawing) continue;
      if (CLMRelationDrawing* d = *drawing) dm->DeleteDrawing(d);
      links->relationDrawings.erase(placement);
    }
  }
  // Many new branch lines go behind their parents in one pass over the layer at the end.
  std::optional<CSXDBehindBatch> behind;
  if (topics.size() >= kManyTopics) behind.emplace();
  bool removedTopic = false;
  std::vector<ILMBranchPos*> removed;
  for (const auto& [placement, flags] : topics) {
    if (!(flags & kRemoved)) continue;
    removed.push_back(placement);
    RemoveOutlineRow(placement);
    if (!links->topicDrawings.count(placement)) continue;
    RemoveTopicDrawings(placement);
    removedTopic = true;
  }
  if (removedTopic) {
    links->styleOwners.EraseIf(
        [](const auto& entry) { return entry.second && !IsAliveObject(entry.second); });
    if (CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr)
      data->ForgetDeletedPositions(removed);
  }
  // What came.
  struct SChanged {
    int32_t depth;
    ILMBranchPos* placement;
    int32_t flags;
    // Its row was made in this batch under its parent's row, as the tree stands to the batch's
    // end: the row's update at its making holds.
    bool rowMade;
    // Its drawing, when found already.
    ILMTopicDrawing* drawing;
  };
  std::vector<SChanged> changed;
  changed.reserve(topics.size());
  CDepths depths(topics.size());
  // Whether the placement's row hangs under its parent's row (a main topic's under the root).
  const auto rowUnderParentRow = [this](ILMBranchPos* placement) {
    CSXGridControlNode* node = FindGridRow(placement);
    ILMBranchPos* parent = node ? placement->GetParentBranchPos() : nullptr;
    CLMGridControl* grid = parent ? GetOutline() : nullptr;
    if (!grid) return false;
    CSXGridControlNode* under = parent->GetParentBranchPos()
                                    ? FindGridRow(parent)
                                    : static_cast<CSXGridControlNode*>(grid->GetRoot());
    return under && node->GetParent() == under;
  };
  std::optional<SMadeLinks> madeLinks;
  if (topics.size() >= kManyTopics) {
    madeLinks.emplace(SMadeLinks{this, {}});
    madeLinks->entries.reserve(topics.size());
  }
  std::optional<MadeLinksScope> linksMade(std::in_place, madeLinks ? &*madeLinks : nullptr);
  for (size_t i = 0; i < topics.size(); ++i) {
    const auto& [placement, flags] = topics[i];
    if (!(flags & kOnPage) && flags != kMoved && !IsOnPage(placement)) continue;
    bool rowMade = false;
    if (flags & kAdded) {
      const FlagScope drawingNew(drawingNewTopics_, true);
      CreateTopicDrawing(placement);
      if (oweRows) {
        owed_->rows.push_back(placement);
      } else {
        const bool hadRow = FindGridRow(placement) != nullptr;
        CreateOutlineRow(placement);
        rowMade = !hadRow && rowUnderParentRow(placement);
      }
    }
    if (flags & (kAdded | kChanged | kMoved))
      changed.push_back({depths.Of(placement), placement, flags, rowMade, movedDrawings[i]});
  }
  linksMade.reset();
  if (madeLinks) links->topicDrawings.SetAll(std::move(madeLinks->entries));
  for (const auto& [placement, flags] : pendingRelations_) {
    if ((flags & kAdded) && IsAliveObject(placement) && !links->relationDrawings.count(placement))
      CreateRelationDrawing(placement);
  }
  // What changed: a parent before its children, so that a branch line is laid against an
  // updated parent.
  std::stable_sort(changed.begin(), changed.end(),
                   [](const SChanged& a, const SChanged& b) { return a.depth < b.depth; });
  // A topic that only moved keeps everything but its place: most of a large map moves when a
  // topic is added, and updating each moved topic in full would dominate the batch.
  std::set<ILMBranchPos*> parents;
  for (const auto& [depth, placement, flags, rowMade, found] : changed) {
    (void)depth;
    const bool moved = (flags & (kAdded | kChanged)) == 0;
    if (ILMTopicDrawing* drawing = found ? found : FindTopicDrawing(placement)) {
      const FlagScope drawingNew(drawingNewTopics_, drawingNewTopics_ || (flags & kAdded) != 0);
      moved ? MoveTopicDrawing(drawing, placement) : UpdateTopicDrawing(drawing, placement);
    }
    if (moved) continue;
    if (oweRows) {
      owed_->updates.emplace_back(placement, (flags & kAdded) != 0);
      continue;
    }
    if (CSXGridControlNode* row = rowMade ? nullptr : FindGridRow(placement))
      UpdateOutlineRow(row, placement);
    // Siblings' rows take their order once every changed row hangs under its parent's row.
    parents.insert(placement->GetParentBranchPos());
  }
  for (ILMBranchPos* parent : parents) OrderChildRows(parent);
  exclusions_.clear();
  for (const auto& [placement, flags] : pendingRelations_) {
    if (!(flags & kChanged) || !IsAliveObject(placement)) continue;
    CLMRelationDrawing* drawing = FindRelationDrawing(placement);
    if (drawing && !placement->GetFlag()) drawing->UpdateGeometry();
  }
  if (behind) behind->Close();
  laidOnce.Close();
  drawKernel_->GetContext()->EndChange();
  // A topic that only moved keeps its row where it was: the rows are laid out again only when
  // one came, went or changed.
  const bool rowsTouched = std::any_of(topics.begin(), topics.end(), [](const auto& entry) {
    return (entry.second & (kAdded | kChanged | kRemoved)) != 0;
  });
  // A batch that begins to owe rows is an import's: they are made in slices once the window
  // rests, so that the first edit does not wait for them all.
  const bool startsOwing = oweRows && !rowsOwed_;
  rowsOwed_ = oweRows;
  EndOutlineBatch(rowsTouched && !oweRows);
  if (startsOwing) ScheduleOwedRows(SOwedRows::kRestMs);
  pendingTopics_.clear();
  allMarked_ = false;
  pendingRelations_.clear();
  pendingAttached_.clear();
}

void CLMIdeoraViewController::ClearAllDrawings() {
  CLMIdeoraViewControllerProp* links = Links();
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!links || !dm || !drawKernel_) return;
  CLMTopicDataManager* data = document_ ? document_->GetTopicDataManager() : nullptr;
  // The links answer for no binding once their drawings are gone.
  if (data) data->ReleaseLinks(this);
  drawKernel_->GetContext()->BeginChange();
  // Relation drawings go as well: nothing else would delete them.
  for (const auto& [placement, drawing] : links->relationDrawings) {
    (void)placement;
    if (drawing && !drawing->IsDeleted()) dm->DeleteDrawing(drawing);
  }
  for (const auto& [placement, drawing] : links->topicDrawings) {
    if (auto* td = dynamic_cast<CLMTopicDrawing*>(drawing); td && !td->IsDeleted())
      dm->DeleteDrawing(td);
    if (data && data->FindTopicDrawing(placement) == drawing) data->RemoveTopicData(placement);
  }
  for (const auto& [placement, entry] : links->attachments) {
    (void)placement;
    for (CSXDDrawing* d : entry.drawings)
      if (d && !d->IsDeleted()) dm->DeleteDrawing(d);
  }
  links->topicDrawings.clear();
  links->relationDrawings.clear();
  links->attachments.clear();
  links->drawingOwners.clear();
  drawKernel_->GetContext()->EndChange();
  ClearOutlineRows();
  ForgetOutlineHistory();
}

void CLMIdeoraViewController::BuildDrawingsFromKernel() {
  const FlagScope building(drawingNewTopics_, true);
  ClearAllDrawings();
  ILMBranchPos* root = RootPlacement();
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  if (!root || !kernel) return;
  auto* relations =
      GetManagerAs<CLMRelationManager>(*kernel->GetObjectManager(), ll_LMRelationManager);
  pendingTopics_.clear();
  allMarked_ = false;
  pendingRelations_.clear();
  pendingAttached_.clear();
  // One update batch of the draw manager for the whole build: every topic's own batch would
  // otherwise measure the whole page again when it ends.
  // Nothing is painted while the page is made: it is invalidated once at the end.
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (dm) {
    dm->BeginUpdate();
    dm->SuspendInvalidation();
  }
  std::vector<ILMBranchPos*> all;
  std::vector<ILMBranchPos*> stack{root};
  while (!stack.empty()) {
    ILMBranchPos* p = stack.back();
    stack.pop_back();
    if (p != root) {
      all.push_back(p);
      MarkBranchPosAdded(p);
    }
    for (int32_t i = p->GetChildCount() - 1; i >= 0; --i)
      if (ILMBranchPos* child = p->GetChildBranchPos(i)) stack.push_back(child);
  }
  // The sizes each new drawing reports reach the kernel in one batch.
  kernel->BeginChange();
  ApplyPendingChanges();
  kernel->EndChange();
  SettleBuiltTopics(all);
  // Every relation from a topic of the page to a topic of the page, found from its placement
  // on the page: through the relations of each topic rather than by trying every pair.
  if (relations && page_) {
    std::set<ILMBranch*> onPage;
    for (ILMBranchPos* p : all) onPage.insert(p->GetBranch());
    for (ILMBranchPos* p : all) {
      auto* first = dynamic_cast<CLMBranch*>(p->GetBranch());
      if (!first) continue;
      for (CLMRelation* relation : relations->GetRelationsOf(first)) {
        if (!relation || !IsAliveObject(relation) || relation->GetBranch1() != first ||
            !onPage.count(relation->GetBranch2()))
          continue;
        ILMRelationPos* placement = relation->GetRelationPos(page_);
        if (placement && IsAliveObject(placement)) MarkRelation(placement, kAdded);
      }
    }
  }
  ApplyPendingChanges();
  if (dm) {
    dm->ResumeInvalidation();
    dm->InvalidateDrawingArea(nullptr, false);
    dm->EndUpdate();
  }
}
