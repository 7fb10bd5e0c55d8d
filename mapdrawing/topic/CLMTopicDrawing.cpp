/*
 * Holds a map topic as a snapshot of its fields, which undo, copying and the file record work on,
 * and keeps its companions in step: buttons, text and symbol zones, picture and lines. A topic's
 * own line starts at the topic and ends at its parent, so the parent is read from the line; the
 * parent in turn lists the lines of its sub-topics and finds each child at the line's source.
 * Fields in the `extras` and `branch` blocks are read through the block and changed through
 * Write(). Text changes raise flags, and layout results come back through StoreLayout.
 */
#include "mapdrawing/topic/CLMTopicDrawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "drawing/zones/CSXDClickZones.h"
#include "drawing/zones/SXDFinite.h"
#include "framework/core/CSXSmallPool.h"
#include "framework/io/CSXArch.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMReleasingPool.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"

SX_IMPLEMENT_RTTI(CLMTopicDrawing, CSXDDrawing)

namespace {

template <class T>
bool SameRefs(const std::vector<SXDRef<T>>& a, const std::vector<SXDRef<T>>& b) {
  // Both ends are passed, so lists of different length are unequal, and the same references in
  // another order are unequal too.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const SXDRef<T>& x, const SXDRef<T>& y) { return SXDSameRef(x, y); });
}

void WritePoint(CSXArch& ar, const SXPointD& p) {
  ar.WriteDouble(p.x);
  ar.WriteDouble(p.y);
}

void ReadPoint(CSXArch& ar, SXPointD& p) {
  ar.ReadDouble(p.x);
  ar.ReadDouble(p.y);
}

// A count read from the file: none for 0 or less; the error when the data cannot hold it.
int32_t ReadCount(CSXArch& ar, uint64_t entrySize) {
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count <= 0) return 0;
  // Checked before anything is resized, so a damaged count cannot ask for a huge vector.
  // `entrySize` is the bytes an entry takes in the file, such as 8 for a zone and symbol pair of
  // two longs.
  if (!ar.CheckCount(static_cast<uint64_t>(count), entrySize)) return 0;
  return count;
}

}  // namespace

// ---- snapshot

namespace {

// Compares bits where == would not do: -0.0 equals 0.0 under ==, yet a block dropped as default
// would give back 0.0 in its place.
template <size_t N>
bool SameBits(const double (&a)[N], const double (&b)[N]) {
  return std::equal(std::begin(a), std::end(a), std::begin(b),
                    [](double x, double y) { return SXSameBits(x, y); });
}

template <class T>
bool IsNone(const SXDRef<T>& ref) {
  // A reference that has an id but no object yet still counts as set, so a block read from a file
  // is not taken for an empty one before its references are bound.
  return ref.GetID() == -1 && ref.GetObjectBase() == nullptr;
}

}  // namespace

bool SLMTopicBranchFields::Equals(const SLMTopicBranchFields& o) const {
  return SXDSameRef(expandButton, o.expandButton) && SameRefs(childLines, o.childLines) &&
         std::equal(std::begin(spreadMax), std::end(spreadMax), std::begin(o.spreadMax)) &&
         std::equal(std::begin(spreadMin), std::end(spreadMin), std::begin(o.spreadMin));
}

bool SLMTopicBranchFields::IsDefault() const {
  const SLMTopicBranchFields& d = TLMSharedBlock<SLMTopicBranchFields>::Defaults();
  return IsNone(expandButton) && childLines.empty() && SameBits(spreadMax, d.spreadMax) &&
         SameBits(spreadMin, d.spreadMin);
}

bool SLMTopicExtraFields::Equals(const SLMTopicExtraFields& o) const {
  return SXDSameRef(taskNoteButton, o.taskNoteButton) &&
         SXDSameRef(taskInfoButton, o.taskInfoButton) &&
         SXDSameRef(hyperlinkButton, o.hyperlinkButton) && symbolWidth == o.symbolWidth &&
         symbolHeight == o.symbolHeight && pictureId == o.pictureId &&
         shapePictureId == o.shapePictureId && numberSize == o.numberSize &&
         symbolStripSize == o.symbolStripSize && pictureAreaSize == o.pictureAreaSize &&
         requestedWrap == o.requestedWrap && numberText == o.numberText &&
         symbolIds == o.symbolIds && symbolZones == o.symbolZones &&
         SameRefs(relations, o.relations) && optionB == o.optionB && optionA == o.optionA &&
         textWidth == o.textWidth;
}

// Decides whether the block may be let go, so each field of the block has to be tested here: a
// value in an untested field would vanish with the block. References and lists must be empty,
// numbers must match the defaults bit for bit.
bool SLMTopicExtraFields::IsDefault() const {
  const SLMTopicExtraFields& d = TLMSharedBlock<SLMTopicExtraFields>::Defaults();
  return IsNone(taskNoteButton) && IsNone(taskInfoButton) && IsNone(hyperlinkButton) &&
         symbolWidth == d.symbolWidth && symbolHeight == d.symbolHeight &&
         pictureId == d.pictureId && shapePictureId == d.shapePictureId &&
         LMSameBits(numberSize, d.numberSize) && LMSameBits(symbolStripSize, d.symbolStripSize) &&
         LMSameBits(pictureAreaSize, d.pictureAreaSize) &&
         SXSameBits(requestedWrap, d.requestedWrap) && numberText.empty() && symbolIds.empty() &&
         symbolZones.empty() && relations.empty() && optionB == d.optionB && optionA == d.optionA &&
         SXSameBits(textWidth, d.textWidth);
}

// `other` must be a snapshot of this same class, as the cast is unchecked. A field added to the
// snapshot belongs here and in CopyValues, else a change to it alone goes unnoticed or is lost in
// the copy.
bool CLMTopicDrawingProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CLMTopicDrawingProp&>(other);
  return CSXDDrawingProp::EqualValues(other) && SXDSameRef(textZone, o.textZone) &&
         SXDSameRef(pictureDrawing, o.pictureDrawing) && SXDSameRef(branchLine, o.branchLine) &&
         textSize == o.textSize && numberOffset == o.numberOffset &&
         symbolStripOffset == o.symbolStripOffset && pictureOffset == o.pictureOffset &&
         textOffset == o.textOffset && box == o.box && text == o.text && branch.Equals(o.branch) &&
         extras.Equals(o.extras) && editData == o.editData;
}

void CLMTopicDrawingProp::CopyValues(const CSXDObjectProp& other) {
  CSXDDrawingProp::CopyValues(other);
  const auto& o = static_cast<const CLMTopicDrawingProp&>(other);
  textZone = o.textZone;
  pictureDrawing = o.pictureDrawing;
  branchLine = o.branchLine;
  // Assigns just the base part that holds the laid-out places, so the text size, box and offsets
  // are copied in one step and need no lines of their own here.
  static_cast<SLMTopicLaidPlaces&>(*this) = o;
  text = o.text;
  branch = o.branch;
  extras = o.extras;
  editData = o.editData;
}

namespace {

CLMReleasingPool& PropPool() {
  // Never destroyed, as the small pools: a snapshot may be freed by a static destructor.
  static CLMReleasingPool* pool = new CLMReleasingPool(sizeof(CLMTopicDrawingProp));
  return *pool;
}

}  // namespace

void* CLMTopicDrawingProp::operator new(size_t size) {
  // The pool hands out blocks of exactly one size, so a derived class of another size goes to the
  // small allocator. Operator delete must choose by the same test, or a block would return to the
  // wrong pool.
  return size == sizeof(CLMTopicDrawingProp) ? PropPool().Allocate() : SXSmallAllocate(size);
}

void CLMTopicDrawingProp::operator delete(void* block, size_t size) {
  if (size == sizeof(CLMTopicDrawingProp)) {
    PropPool().Free(block);
  } else {
    SXSmallFree(block, size);
  }
}

// ---- construction and the drawing part

namespace {
// The innermost CMadeAt scope of this thread, or null. InitDefaults takes it and leaves null
// behind, so only the first topic made in a scope gets its place.
thread_local const CLMTopicDrawing::CMadeAt* tMadeAt = nullptr;
}  // namespace

// Not-a-number coordinates fail the finite test in InitDefaults, so no box is written. The scope
// is still seen there, and the new topic's line is left out of the topic's own list.
CLMTopicDrawing::CMadeAt::CMadeAt()
    : CMadeAt({std::nan(""), std::nan("")}, {std::nan(""), std::nan("")}) {}

CLMTopicDrawing::CMadeAt::CMadeAt(const SXPointD& origin, const SXPointD& size)
    : origin_(origin), size_(size), outer_(tMadeAt) {
  // Scopes form a chain through `outer_` and must end in the reverse order of their start, as
  // local variables do; each end puts the enclosing scope back, even when a topic has already
  // taken this one.
  tMadeAt = this;
}

CLMTopicDrawing::CMadeAt::~CMadeAt() {
  tMadeAt = outer_;
}

CLMIdeoraDrawManager* CLMTopicDrawing::MapManager() const {
  return dynamic_cast<CLMIdeoraDrawManager*>(GetDrawManager());
}

void CLMTopicDrawing::InitDefaults() {
  CSXDDrawing::InitDefaults();
  CSXObjectManager_RTTIObject* om = GetObjects();
  // A topic being loaded gets its line and picture from its file record; making them here as well
  // would leave it with a second pair.
  if (!om || om->IsLoading()) return;
  // Taken by this drawing alone: its line and picture, made below, are no topics.
  const CMadeAt* at = std::exchange(tMadeAt, nullptr);
  if (at && SXDIsFinite(at->origin_) && SXDIsFinite(at->size_)) {
    // Nothing hears it yet and it holds no zone to lay: its box alone is written. (Not SetSize,
    // the user's resize, which asks the text for another wrap width.)
    WriteOrigin(at->origin_);
    WriteSize(at->size_);
    madeSized_ = 1;
  }
  // Only the side handles: dragging them changes the wrap width of the text.
  ShowHandles(3);
  // A store without the class makes none (null), as it asks the class tables once.
  if (auto* line = SXDCast<CSXDConnector>(om->CreateObject(&CLMTopicTail::classID))) {
    line->SetSource(this);
    if (line->GetListeners().empty()) {
      // Heard by nobody and never painted: hidden without a repaint of its place or a notice.
      if (auto* f = static_cast<CSXDDrawingProp*>(line->GetCurrentState())) f->visible = false;
    } else {
      line->Hide();
    }
    // Listed here, a line made with a topic that its manager lists at once would only be
    // taken out again as the manager lists it with the topic (SetParent).
    if (!at) Add(line);
    if (CLMTopicDrawingProp* f = MutableTopicFields()) f->branchLine.Set(line);
  }
  // The picture comes at the origin and at no size (CLMTopicImageDrawing::InitDefaults).
  if (auto* picture = SXDCast<CSXDDrawing>(om->CreateObject(&CLMTopicImageDrawing::classID))) {
    Add(picture);
    if (CLMTopicDrawingProp* f = MutableTopicFields()) f->pictureDrawing.Set(picture);
  }
}

// Moves the topic's own line along with the topic. In a manager's list the line stands beside the
// topic as a sibling; under another kind of parent, or in the drag feedback, it stays where it is,
// or joins the topic's own list when it has no parent. A null parent leaves the line untouched.
void CLMTopicDrawing::SetParent(CSXDObject* parent) {
  CSXDDrawing::SetParent(parent);
  if (!parent) return;
  auto* storage = SXCastTo<CSXDDrawingStorage>(static_cast<RTTIObject*>(parent));
  CSXDConnector* line = GetOwnTail();
  // The drag feedback shows copies; the line stays with the real topic.
  static const ClassID* const feedback = FindClassID("CSXDWYSIWYGManager");
  if (!storage || (feedback && parent->IsKindOf(feedback))) {
    // One made to go straight into a manager's list has its line nowhere yet.
    if (line && !line->GetParent()) Add(line);
    return;
  }
  if (!line || line->GetParent() == parent) return;
  // The line leaves its old list before it joins the new one, so it never stands in two. The old
  // storage may be this topic itself, as InitDefaults lists the line there.
  if (CSXDDrawingStorage* old = line->GetParentStorage()) old->Remove(line);
  storage->Add(line);
  // Leaving this drawing's list unsubscribed the line; it still follows this topic as its source.
  if (line->GetSource() == this) AddListener(line->AsListener());
}

void CLMTopicDrawing::OnStateChanged(int kind) {
  CSXDDrawing::OnStateChanged(kind);
  if (kind != 1 && kind != 2) return;
  // Listening is in no snapshot: the lines that came back with undo are heard again, and a line
  // the step took to another parent is heard no more.
  const std::vector<CSXDConnector*> lines = GetChildTails();
  // Held by value, so unsubscribing inside the loop cannot disturb the walk. Only broadcasters
  // that are topic lines are judged; whatever else the topic hears is kept.
  const CSXListener::BroadcasterSet heard = AsListener()->GetBroadcasters();
  for (CSXBroadcaster* b : heard) {
    auto* line = dynamic_cast<CLMTopicTail*>(b);
    if (line && std::find(lines.begin(), lines.end(), line) == lines.end())
      line->RemoveListener(AsListener());
  }
  for (CSXDConnector* line : lines) line->AddListener(AsListener());
}

// Brings a topic read from a file into the form the other methods count on: symbol zones keyed by
// their present ids, sub-topic lines sorted by id, and this topic listening to those lines. Both
// corrections need all objects to be loaded, as they look up zones and ids.
void CLMTopicDrawing::ReconnectListeners(CSXListener* listener) {
  CSXDDrawing::ReconnectListeners(listener);
  CSXObjectManager_RTTIObject* om = GetObjects();
  // A page reconnects every topic it read: one its load put to rest stays so unless its
  // record needs either change below.
  const auto& lines = ReadBranch().childLines;
  const bool keepsRest =
      IsAtRest() && ReadExtras().symbolZones.empty() &&
      std::is_sorted(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.GetID() < b.GetID(); });
  if (CLMTopicDrawingProp* f = keepsRest ? nullptr : MutableTopicFields(); f && om) {
    if (!f->extras->symbolZones.empty()) {
      // A new map is filled, because old and new numbers can overlap. If stored 5 becomes 7 while
      // stored 7 becomes 9, changing keys in place could overwrite the second entry before it was
      // read.
      std::map<int32_t, int32_t> rekeyed;
      for (const auto& [storedId, symbol] : f->extras->symbolZones) {
        // An entry whose zone did not come with the file is dropped.
        if (auto* zone = SXDCast<CSXDActiveZone>(om->FindObject(storedId, true))) {
          rekeyed[zone->GetId()] = symbol;
        }
      }
      f->extras.Write().symbolZones = std::move(rekeyed);
    }
    SortChildLines();
  }
  ShowHandles(3);
  for (CSXDConnector* line : GetChildTails()) line->AddListener(AsListener());
  changeFlags_ = ~0u;
}

void CLMTopicDrawing::Delete() {
  if (IsDeleted()) return;
  BeginBatch();
  // What stood against this topic stays where it stands (undo brings the anchor back with
  // this step).
  if (const CLMTopicDrawingProp* f = TopicFields()) {
    // A copy of the list is walked, so a change to the topic's snapshot made while a child is
    // placed cannot pull the list away from the loop.
    for (const auto& ref : std::vector<SXDRef<CSXDConnector>>(f->branch->childLines)) {
      CSXDDrawing* child = ref.Get() ? ref->GetSource() : nullptr;
      if (child && child->GetPlacementAnchor() == this) child->PlaceAgainst(nullptr);
    }
  }
  // The line usually stands in the manager's list, not in this topic's, so the deletion of the
  // topic would not reach it. It is deleted through the storage that holds it, or directly when it
  // has none, within the same batch.
  if (CSXDConnector* line = GetOwnTail(); line && !line->IsDeleted()) {
    if (CSXDDrawingStorage* storage = line->GetParentStorage()) {
      storage->DeleteChild(line);
    } else {
      line->Delete();
    }
  }
  CSXDDrawing::Delete();
  EndBatch();
}

bool CLMTopicDrawing::OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  if (auto* gone = SXCastTo<CSXDInnerMessageDeleteDrawing>(notification)) {
    auto* line = dynamic_cast<CSXDConnector*>(gone->GetDrawing());
    const CLMTopicDrawingProp* f = TopicFields();
    // The topic's own line is left to the base class; only a deleted sub-topic line is taken off
    // the list. It is matched by id, so a connector that is not listed, such as a relation, also
    // goes on to the base class.
    if (line && f && line != GetOwnTail()) {
      const auto& lines = f->branch->childLines;
      const bool mine = std::any_of(lines.begin(), lines.end(),
                                    [&](const auto& r) { return r.GetID() == line->GetId(); });
      if (mine) {
        RemoveChildTail(line);
        return true;
      }
    }
  }
  return CSXDDrawing::OnObjectNotification(sender, notification);
}

CSXDDrawing* CLMTopicDrawing::Clone() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  auto* copy = om ? SXDCast<CLMTopicDrawing>(om->CreateObject(&CLMTopicDrawing::classID)) : nullptr;
  if (!copy) return nullptr;
  copy->CopyFrom(*this);
  return copy;
}

// Makes this topic look like `other` while it keeps its own identity: values are copied,
// companions are matched by showing or hiding this topic's own. Copying from itself, or into a
// deleted topic, does nothing.
CLMTopicDrawing* CLMTopicDrawing::CopyFrom(CLMTopicDrawing& other) {
  if (&other == this || IsDeleted()) return this;
  BeginBatch();
  // The drawing part without its children and zones: those are the topic's own companions,
  // which the steps below keep in step one by one.
  CopyZoneFrom(other);
  if (CSXDDrawingProp* f = MutableTopicFields()) {
    // Written straight into the field, since Show and Hide would also switch the line.
    // SetParentDrawing below reads this visibility to decide about the line, so it has to be set
    // first.
    f->visible = other.TopicFields() && other.TopicFields()->visible;
  }
  if (CSXDStyle* otherOwn = other.GetStyle(true)) {
    CSXDStyleManager* sm = GetDContext()->GetStyleManager();
    SetOwnStyle(sm ? sm->CreateStyle(otherOwn, false) : nullptr);
  }
  SetBaseStyleId(other.GetBaseStyleId());
  ShowHandles(3);

  SetParentDrawing(other.GetParentTopicDrawing());
  CSXDDrawing* picture = GetPictureDrawing();
  CSXDDrawing* otherPicture = other.GetPictureDrawing();
  if (picture && otherPicture) picture->CopyFrom(*otherPicture);

  const CLMTopicDrawingProp* o = other.TopicFields();
  if (CLMTopicDrawingProp* f = MutableTopicFields(); f && o) {
    static_cast<SLMTopicLaidPlaces&>(*f) = *o;
    f->text = o->text;
    // The buttons, symbol zones, sub-topic lines and relations stay this topic's own.
    SLMTopicExtraFields& x = f->extras.Write();
    const SLMTopicExtraFields& ox = *o->extras;
    x.symbolWidth = ox.symbolWidth;
    x.symbolHeight = ox.symbolHeight;
    x.pictureId = ox.pictureId;
    x.shapePictureId = ox.shapePictureId;
    x.numberSize = ox.numberSize;
    x.symbolStripSize = ox.symbolStripSize;
    x.pictureAreaSize = ox.pictureAreaSize;
    x.numberText = ox.numberText;
    x.requestedWrap = ox.requestedWrap;
    x.textWidth = ox.textWidth;
    x.symbolIds = ox.symbolIds;
    // The keys are ids of the other topic's zones and mean nothing here. UpdateSymbolZones, called
    // further down, works from the symbol ids copied just above.
    x.symbolZones.clear();
    x.optionB = ox.optionB;
    x.optionA = ox.optionA;
    f->extras.DropIfDefault();
    SLMTopicBranchFields& b = f->branch.Write();
    // The spreads are taken over but not the lines, because a sub-topic's line hangs on one topic
    // only. The copy therefore starts without sub-topics.
    b.childLines.clear();
    std::copy(std::begin(o->branch->spreadMax), std::end(o->branch->spreadMax),
              std::begin(b.spreadMax));
    std::copy(std::begin(o->branch->spreadMin), std::end(o->branch->spreadMin),
              std::begin(b.spreadMin));
    f->branch.DropIfDefault();
  }

  auto shown = [](const SXDRef<CSXDActiveZone>& ref) { return ref.Get() && ref->IsActive(); };
  const CLMTopicDrawingProp* theirs = other.TopicFields();
  for (int32_t button = kZoneTaskNote; button <= kZoneExpand; ++button) {
    bool visible = false;
    if (theirs) {
      // Indexed by the zone constant itself, so the order here must be that of the constants, from
      // kZoneTaskNote as 0 to kZoneExpand as 3. A constant put between them needs an entry at the
      // same place.
      const SXDRef<CSXDActiveZone>* refs[] = {
          &theirs->extras->taskNoteButton, &theirs->extras->taskInfoButton,
          &theirs->extras->hyperlinkButton, &theirs->branch->expandButton};
      visible = shown(*refs[button]);
    }
    ShowZone(button, visible, true);
  }
  ShowZone(kZoneText, other.IsTextZoneShown(), true);
  // The expanded state is kept in the expand button, so this must follow the loop that shows the
  // buttons; with no button it has no effect.
  SetExpanded(other.IsExpanded());
  UpdateSymbolZones();
  EndBatch();
  layoutNeeded_ = 1;
  return this;
}

void CLMTopicDrawing::Show() {
  CSXDDrawing::Show();
  CSXDConnector* line = GetOwnTail();
  // A line is shown only when it leads to a parent. A topic without one keeps its line hidden, as
  // there is nowhere to draw it to.
  if (line && GetParentTopicDrawing()) line->Show();
}

void CLMTopicDrawing::Hide() {
  if (CSXDConnector* line = GetOwnTail()) line->Hide();
  CSXDDrawing::Hide();
}

void CLMTopicDrawing::Select() {
  CSXDDrawing::Select();
  pictureSelected_ = 0;
}

void CLMTopicDrawing::SetSize(const SXPointD& size) {
  const SXPointD old = GetSize();
  if (size == old || !SXDIsFinite(size)) return;
  // A manual resize asks the next measurement for the width the box gained or lost.
  if (CLMTopicDrawingProp* f = MutableTopicFields()) {
    // The width beside the text is assumed to stay the same: with a text 120 wide and a box pulled
    // from 160 to 200, the requested wrap is 120 + 40 = 160. The old size must be read before the
    // base class stores the new one.
    f->extras.Write().requestedWrap = f->textSize.x + (size.x - old.x);
  }
  changeFlags_ |= kTextChanged;
  CSXDDrawing::SetSize(size);
}

const char16_t* CLMTopicDrawing::GetText() {
  const CLMTopicDrawingProp* f = TopicFields();
  // The pointer leads into the snapshot's own string, so it holds only until the text is next
  // changed.
  return f ? f->text.c_str() : u"";
}

int32_t CLMTopicDrawing::GetTextLength() {
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? static_cast<int32_t>(f->text.size()) : 0;
}

CSXDDrawing* CLMTopicDrawing::SetText(const char16_t* text) {
  // Only stores the text and marks the layout as due; measuring is left for later. The overload
  // that takes an SXString measures and lays out at once. Null counts as an empty text.
  if (CLMTopicDrawingProp* f = MutableTopicFields()) f->text = text ? SXString(text) : SXString();
  changeFlags_ |= kTextChanged;
  layoutNeeded_ = 1;
  return this;
}

void CLMTopicDrawing::TakeText(SXString&& text) {
  if (CLMTopicDrawingProp* f = MutableTopicFields()) f->text = std::move(text);
  changeFlags_ |= kTextChanged;
  layoutNeeded_ = 1;
}

bool CLMTopicDrawing::FilterZone(const CSXDActiveZone* zone) const {
  // Answers false for the topic itself and for its buttons, text zone and symbols, so these are
  // the zones the filter leaves alone; a foreign zone gives true.
  if (!zone || zone == this) return false;
  return !IsOwnClickZone(zone);
}

CSXCustomInplaceEdit* CLMTopicDrawing::GetInplaceEditFor(const CSXDActiveZone* zone) const {
  CSXDDrawManager* dm = GetDrawManager();
  return dm && IsTextZone(zone) ? dm->GetInplaceEdit(0) : nullptr;
}

// ---- the file record

void CLMTopicDrawing::Serialize(CSXArch& ar) {
  // The two halves below must name the same fields in the same order, since the record carries no
  // field names: a value written but not read shifts everything after it. The rest state is noted
  // before the base class is called and restored once the record is stored.
  const bool resting = ar.IsStoring() && Resting();
  CSXObjectManager_RTTIObject* om = GetObjects();
  // Taken before the base part is read, so that RestAfterRead learns where the pending references
  // of this record begin.
  const size_t mark = om && !ar.IsStoring() ? om->GetPendingRefCount() : 0;
  CSXDDrawing::Serialize(ar);
  if (ar.IsStoring()) {
    const CLMTopicDrawingProp* c = std::as_const(*this).TopicFields();
    if (!c || !om || ar.HasError()) return;
    const SLMTopicExtraFields& x = *c->extras;
    const SLMTopicBranchFields& b = *c->branch;
    for (const SXPointD* p :
         {&x.numberSize, &x.symbolStripSize, &x.pictureAreaSize, &c->textSize, &c->numberOffset,
          &c->symbolStripOffset, &c->pictureOffset, &c->textOffset}) {
      WritePoint(ar, *p);
    }
    ar.WriteDouble(c->box.left);
    ar.WriteDouble(c->box.top);
    ar.WriteDouble(c->box.right);
    ar.WriteDouble(c->box.bottom);
    for (const auto* ref : {&x.taskNoteButton, &x.taskInfoButton, &x.hyperlinkButton,
                            &b.expandButton, &c->textZone}) {
      om->WriteObjectRef(ar, *ref);
    }
    ar.WriteLong(x.symbolWidth);
    ar.WriteLong(x.symbolHeight);
    ar.WriteDouble(x.textWidth);
    ar.WriteLong(x.pictureId);
    ar.WriteLong(x.shapePictureId);
    ar.WriteDouble(x.requestedWrap);
    ar.WriteWString(x.numberText);
    ar.WriteWString(c->text);
    om->WriteObjectRef(ar, c->branchLine);
    om->WriteObjectRef(ar, c->pictureDrawing);
    ar.WriteLong(static_cast<int32_t>(x.symbolIds.size()));
    for (int32_t id : x.symbolIds) ar.WriteLong(id);
    ar.WriteLong(static_cast<int32_t>(x.symbolZones.size()));
    for (const auto& [zone, symbol] : x.symbolZones) {
      // The number the zone is stored under, which differs from its id in a compacted store.
      const int32_t stored = om->GetStoredId(om->FindObject(zone), zone);
      // A zone with id 940 that the store numbers 12 is written as 12, and ReconnectListeners
      // turns 12 back into the id the zone has after loading. When no stored number is known, the
      // id itself is written.
      ar.WriteLong(stored == -1 ? zone : stored);
      ar.WriteLong(symbol);
    }
    om->WriteObjectRefVector(ar, b.childLines);
    for (double v : b.spreadMax) ar.WriteDouble(v);
    for (double v : b.spreadMin) ar.WriteDouble(v);
    ar.WriteLong(x.optionB);
    ar.WriteLong(x.optionA);
    om->WriteObjectRefVector(ar, x.relations);
    // Reading it for the store changed nothing.
    if (resting) Rest();
    return;
  }
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (!f || !om || ar.HasError()) return;
  // Read into blocks of their own, which a topic that holds only defaults lets go again;
  // pending references point into them until the load binds them.
  SLMTopicExtraFields& x = f->extras.Write();
  SLMTopicBranchFields& b = f->branch.Write();
  for (SXPointD* p : {&x.numberSize, &x.symbolStripSize, &x.pictureAreaSize, &f->textSize,
                      &f->numberOffset, &f->symbolStripOffset, &f->pictureOffset, &f->textOffset}) {
    ReadPoint(ar, *p);
  }
  ar.ReadDouble(f->box.left);
  ar.ReadDouble(f->box.top);
  ar.ReadDouble(f->box.right);
  ar.ReadDouble(f->box.bottom);
  for (auto* ref :
       {&x.taskNoteButton, &x.taskInfoButton, &x.hyperlinkButton, &b.expandButton, &f->textZone}) {
    om->ReadObjectRef(ar, *ref);
  }
  ar.ReadLong(x.symbolWidth);
  ar.ReadLong(x.symbolHeight);
  ar.ReadDouble(x.textWidth);
  ar.ReadLong(x.pictureId);
  ar.ReadLong(x.shapePictureId);
  ar.ReadDouble(x.requestedWrap);
  x.numberText.clear();
  ar.ReadWString(x.numberText);
  f->text.clear();
  ar.ReadWString(f->text);
  om->ReadObjectRef(ar, f->branchLine);
  om->ReadObjectRef(ar, f->pictureDrawing);
  const int32_t symbols = ReadCount(ar, 4);
  for (int32_t i = 0; i < symbols && !ar.HasError(); ++i) {
    int32_t id = 0;
    ar.ReadLong(id);
    x.symbolIds.push_back(id);
  }
  const int32_t zones = ReadCount(ar, 8);
  for (int32_t i = 0; i < zones && !ar.HasError(); ++i) {
    int32_t zone = 0;
    int32_t symbol = 0;
    ar.ReadLong(zone);
    ar.ReadLong(symbol);
    // Keyed by the stored number for now; nothing can be looked up by zone id until
    // ReconnectListeners has put the present ids in.
    x.symbolZones[zone] = symbol;
  }
  // Sized before reading: pending references point into the vectors until the load binds them.
  b.childLines.clear();
  b.childLines.resize(static_cast<size_t>(ReadCount(ar, 4)));
  for (auto& ref : b.childLines) om->ReadObjectRef(ar, ref);
  for (double& v : b.spreadMax) ar.ReadDouble(v);
  for (double& v : b.spreadMin) ar.ReadDouble(v);
  ar.ReadLong(x.optionB);
  ar.ReadLong(x.optionA);
  x.relations.clear();
  x.relations.resize(static_cast<size_t>(ReadCount(ar, 4)));
  for (auto& ref : x.relations) om->ReadObjectRef(ar, ref);
  // A block with a bound reference, or one that has an id, does not count as default and stays, so
  // the places that pending references point to are not freed.
  f->extras.DropIfDefault();
  f->branch.DropIfDefault();
  // A record that broke off with an error is not put to rest, so a half-read topic stays awake.
  if (!ar.HasError()) RestAfterRead(*om, mark);
}

// ---- ILMTopicDrawing

void CLMTopicDrawing::SetTopicOrigin(const SXPointD& point) {
  SetOriginXY(point.x, point.y);
}

void CLMTopicDrawing::MoveTopicTo(const SXPointD& point) {
  // The flag stands only for the length of this one call, so code run by the move can tell it from
  // an ordinary SetTopicOrigin.
  movingAlone_ = 1;
  SetOriginXY(point.x, point.y);
  movingAlone_ = 0;
}

void CLMTopicDrawing::SetText(const SXString& text) {
  if (CLMTopicDrawingProp* f = MutableTopicFields()) f->text = text;
  changeFlags_ |= kTextChanged;
  layoutNeeded_ = 1;
  // Measured before the relayout, which needs the new text size to place the parts around it. The
  // fields are fetched afresh instead of being kept from the first line.
  if (CLMTopicDrawingProp* f = MutableTopicFields()) MeasureText(f->textSize, -1.0);
  Relayout({0.0, 0.0});
}

void CLMTopicDrawing::RefreshLayout() {
  UpdateSymbolZones();
  // A new topic of a page built as a document opens makes its text zone once the text is laid,
  // where it then stands: made before, it would be placed again. No step reaches the order.
  const SXDRef<CSXDActiveZone>* text = ReadTextZoneRef();
  const bool textLater = text && text->GetID() == -1 && !text->GetObjectBase() && GetOwner() &&
                         GetOwner()->IsStepBaseline();
  if (!textLater) ShowZone(kZoneText, true, true);
  Relayout({0.0, 0.0});
  if (textLater) ShowZone(kZoneText, true, true);
  UpdatePicture();
}

void CLMTopicDrawing::ShowTaskNoteButton(bool show) {
  ShowZone(kZoneTaskNote, show, true);
}

void CLMTopicDrawing::ShowTaskInfoButton(bool show) {
  ShowZone(kZoneTaskInfo, show, true);
}

void CLMTopicDrawing::ShowHyperlinkButton(bool show) {
  ShowZone(kZoneHyperlink, show, true);
}

void CLMTopicDrawing::ShowExpandButton(bool show) {
  ShowZone(kZoneExpand, show, true);
}

void CLMTopicDrawing::SetExpanded(bool expanded) {
  // The button is the only place where the state is kept. Without one this does nothing and
  // IsExpanded answers false, so the button has to be shown before the state is set.
  CSXDActiveZone* button = IsDeleted() ? nullptr : ReadBranch().expandButton.Get();
  if (!button) return;
  const int32_t tag = expanded ? kExpandedTag : kCollapsedTag;
  auto* trigger = SXDCast<CSXDTriggerActiveZone>(button);
  // Set as it stands, it is not written: a parent is set again for each sub-topic hung on it.
  if (button->GetTag() == tag && (!trigger || trigger->GetTriggerState() == (expanded ? 1 : 0)))
    return;
  button->SetTag(tag);
  if (trigger) trigger->SetOn(expanded);
}

bool CLMTopicDrawing::IsExpanded() const {
  CSXDActiveZone* button = ReadBranch().expandButton.Get();
  return button && button->GetTag() == kExpandedTag;
}

int32_t CLMTopicDrawing::GetPictureId() const {
  return ReadExtras().pictureId;
}

void CLMTopicDrawing::SetShapePictureId(int32_t id) {
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (f && f->extras->shapePictureId != id) f->extras.Write().shapePictureId = id;
}

int32_t CLMTopicDrawing::GetShapePictureId() const {
  return ReadExtras().shapePictureId;
}

void CLMTopicDrawing::SetParentDrawing(CSXDDrawing* parent) {
  CSXDConnector* line = GetOwnTail();
  if (!line) return;
  // With a null parent the line loses its end and is hidden, which makes the topic a root. The
  // destination is set before the line is shown, so it does not appear with its former end.
  line->SetDestination(parent);
  // The line is shown with its topic once it has somewhere to go.
  const bool shown = parent && IsVisible();
  if (shown != line->IsVisible()) shown ? line->Show() : line->Hide();
}

bool CLMTopicDrawing::HasPlacedDrawings() const {
  if (CSXDConnector* line = GetOwnTail(); line && line->GetPlacementAnchor() == this) return true;
  if (IsDeleted()) return false;
  for (const auto& ref : ReadBranch().childLines) {
    // The list holds lines, not topics, so the child is the source of the line. An entry whose
    // line is missing, or whose line has no source, is passed over.
    CSXDDrawing* child = ref.Get() ? ref->GetSource() : nullptr;
    if (child && child->GetPlacementAnchor() == this) return true;
  }
  return false;
}

void CLMTopicDrawing::InvalidatePlacedDrawings() {
  CSXDDrawManager* dm = GetDrawManager();
  if (!dm || IsDeleted()) return;
  // A subtree that moves along is repainted whole: walking it would cost what placing it
  // against its root saves. The content bounds carry it with this topic. Read as the topic
  // stands: one at rest stays so.
  for (const auto& ref : ReadBranch().childLines) {
    CSXDDrawing* child = ref.Get() ? ref->GetSource() : nullptr;
    // One child placed against this topic is enough: the whole move is noted once and the walk
    // stops. The topic's own line is looked at only when no such child exists.
    if (child && child->GetPlacementAnchor() == this) {
      dm->InvalidatePlacedMove();
      dm->NotePlacedMove(this);
      return;
    }
  }
  if (CSXDConnector* line = GetOwnTail(); line && line->GetPlacementAnchor() == this) {
    line->InvalidateAll();
    dm->NotePlacedMove(line);
  }
}

CSXDDrawing* CLMTopicDrawing::GetParentTopicDrawing() const {
  CSXDConnector* line = GetOwnTail();
  return line ? line->GetDestination() : nullptr;
}

void CLMTopicDrawing::ShowRelations(bool show) {
  const CLMTopicDrawingProp* f = TopicFields();
  if (!f) return;
  // Copied, so that showing or hiding a relation cannot change the list under the loop.
  const auto relations = f->extras->relations;
  for (const auto& ref : relations) {
    if (!ref.Get()) continue;
    if (show) {
      ref->Show();
    } else {
      ref->Hide();
    }
  }
}

// ---- lines and relations

CLMTopicDrawing* CLMTopicDrawing::SetTopicData(ILMTopicSizeCalculator* calculator) {
  calculator_ = calculator;
  return this;
}

void CLMTopicDrawing::SortChildLines() {
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (!f) return;
  auto byId = [](const auto& a, const auto& b) { return a.GetID() < b.GetID(); };
  const auto& lines = f->branch->childLines;
  // Checked on the read-only view first, so a list already in order takes no writable block.
  // AddChildTail searches this list by halves and would insert at wrong places, or miss
  // duplicates, if the order were broken.
  if (std::is_sorted(lines.begin(), lines.end(), byId)) return;
  auto& sorted = f->branch.Write().childLines;
  std::stable_sort(sorted.begin(), sorted.end(), byId);
}

void CLMTopicDrawing::AddChildTail(CSXDConnector* line) {
  if (!line) return;
  bool hung = false;
  if (CLMTopicDrawingProp* f = MutableTopicFields()) {
    auto& lines = f->branch.Write().childLines;
    hung = !lines.empty();
    // Keeps the list sorted and free of duplicates: with ids 4 and 9 present, 7 goes between them,
    // while a second 9 is not inserted. The steps after it, such as listening, run in either case.
    auto at = std::lower_bound(lines.begin(), lines.end(), line->GetId(),
                               [](const auto& r, int32_t id) { return r.GetID() < id; });
    if (at == lines.end() || at->GetID() != line->GetId()) lines.insert(at, line);
  }
  // A button shown for the lines hung before stands where the topic's moves and layouts laid
  // it: a topic of many sub-topics laid it again for every line.
  const CSXDActiveZone* button = hung ? ReadBranch().expandButton.Get() : nullptr;
  if (!button || !button->IsActive()) ShowExpandButton(true);
  // Hanging a sub-topic on a collapsed topic opens it. The button was made sure of just above, as
  // the state has nowhere else to go.
  SetExpanded(true);
  line->AddListener(AsListener());
  InvalidateAll();
}

void CLMTopicDrawing::RemoveChildTail(CSXDConnector* line) {
  if (!line) return;
  bool empty = true;
  if (CLMTopicDrawingProp* f = MutableTopicFields()) {
    const auto& lines = f->branch->childLines;
    const int32_t id = line->GetId();
    // Searched before Write() is called, so a line that is not listed leaves the block untouched.
    // Such a line is still unsubscribed, and the button is set by what remains: it goes with the
    // last line.
    if (std::any_of(lines.begin(), lines.end(), [&](const auto& r) { return r.GetID() == id; })) {
      std::erase_if(f->branch.Write().childLines, [&](const auto& r) { return r.GetID() == id; });
    }
    empty = f->branch->childLines.empty();
  }
  line->RemoveListener(AsListener());
  ShowExpandButton(!empty);
  InvalidateAll();
}

std::vector<CSXDConnector*> CLMTopicDrawing::GetChildTails() const {
  std::vector<CSXDConnector*> lines;
  for (const auto& ref : ReadBranch().childLines) {
    // References that lead to no object are left out, so the answer may be shorter than the stored
    // list and its positions need not match it.
    if (ref.Get()) lines.push_back(ref.Get());
  }
  return lines;
}

void CLMTopicDrawing::AddRelation(CSXDConnector* relation) {
  if (CLMTopicDrawingProp* f = MutableTopicFields(); f && relation) {
    // Appended without a look for duplicates, so a relation added twice stands twice;
    // RemoveRelation takes out the first entry with its id, one for each call. The order of
    // arrival is what GetLastRelation relies on.
    f->extras.Write().relations.emplace_back(relation);
  }
}

void CLMTopicDrawing::RemoveRelation(CSXDConnector* relation) {
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (!f || !relation) return;
  auto same = [&](const auto& r) { return r.GetID() == relation->GetId(); };
  const auto& relations = f->extras->relations;
  if (std::none_of(relations.begin(), relations.end(), same)) return;
  auto& mine = f->extras.Write().relations;
  mine.erase(std::find_if(mine.begin(), mine.end(), same));
}

CSXDConnector* CLMTopicDrawing::GetRelationAt(int32_t index) const {
  const CLMTopicDrawingProp* f = TopicFields();
  // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
  // Null can also mean an entry whose relation is not there.
  if (!f || index < 0 || static_cast<size_t>(index) >= f->extras->relations.size()) return nullptr;
  return f->extras->relations[static_cast<size_t>(index)].Get();
}

CLMRelationDrawing* CLMTopicDrawing::GetLastRelation() const {
  const CLMTopicDrawingProp* f = TopicFields();
  if (!f) return nullptr;
  const auto& relations = f->extras->relations;
  return relations.empty() ? nullptr : SXDCast<CLMRelationDrawing>(relations.back().Get());
}

void CLMTopicDrawing::SetHighlighted(bool on) {
  // An unchanged state returns early, so a drag that stays over the same topic does not repaint it
  // at each step.
  if (IsHover() == on) return;
  SetHover(on);
  InvalidateAll();
}

void CLMTopicDrawing::SetPictureAreaSize(const SXPointD& size) {
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (f && f->extras->pictureAreaSize != size) f->extras.Write().pictureAreaSize = size;
}

int32_t CLMTopicDrawing::GetRelationCount() const {
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? static_cast<int32_t>(f->extras->relations.size()) : 0;
}

SXPointD CLMTopicDrawing::GetPictureAreaSize() const {
  return IsDeleted() ? SXPointD() : ReadExtras().pictureAreaSize;
}

void CLMTopicDrawing::UpdatePictureSelection() {
  CSXDDrawManager* dm = GetDrawManager();
  ISXDDrawingSelection* selection = dm ? dm->GetSelection() : nullptr;
  const size_t count = selection ? selection->GetSelected().size() : 0;
  // Only ever clears the mark. The picture can stay selected while its topic is selected, no
  // second drawing is selected with it, and the topic has a picture, whose id is then not -1.
  if (!(IsSelected() && count <= 1 && GetPictureId() != -1)) pictureSelected_ = 0;
}

// These ask what the topic keeps, at rest as awake: a paint asks them of every zone it draws.
int32_t CLMTopicDrawing::SymbolIdOfZone(int32_t zoneId) const {
  const auto& zones = ReadExtras().symbolZones;
  auto it = zones.find(zoneId);
  // -1 says that the zone is no symbol of this topic; IsOwnClickZone counts any answer of 0 or
  // more as a symbol.
  return it == zones.end() ? -1 : it->second;
}

namespace {
bool SameZone(const SXDRef<CSXDActiveZone>& ref, const CSXDActiveZone* zone) {
  // Compared by id rather than by address. An empty reference or a null zone matches nothing, so
  // two missing zones are never taken for the same one.
  return zone && ref.Get() && ref->GetId() == zone->GetId();
}
}  // namespace

bool CLMTopicDrawing::IsTaskNoteButton(const CSXDActiveZone* zone) const {
  return SameZone(ReadExtras().taskNoteButton, zone);
}

bool CLMTopicDrawing::IsTaskInfoButton(const CSXDActiveZone* zone) const {
  return SameZone(ReadExtras().taskInfoButton, zone);
}

bool CLMTopicDrawing::IsHyperlinkButton(const CSXDActiveZone* zone) const {
  return SameZone(ReadExtras().hyperlinkButton, zone);
}

bool CLMTopicDrawing::IsExpandButton(const CSXDActiveZone* zone) const {
  return SameZone(ReadBranch().expandButton, zone);
}

bool CLMTopicDrawing::IsTextZone(const CSXDActiveZone* zone) const {
  const SXDRef<CSXDActiveZone>* text = ReadTextZoneRef();
  return text && SameZone(*text, zone);
}

bool CLMTopicDrawing::IsOwnClickZone(const CSXDActiveZone* zone) const {
  if (!zone) return false;
  return IsTaskNoteButton(zone) || IsTaskInfoButton(zone) || IsHyperlinkButton(zone) ||
         IsExpandButton(zone) || IsTextZone(zone) || SymbolIdOfZone(zone->GetId()) >= 0;
}

// ---- plain values

const SXString& CLMTopicDrawing::GetTopicText() const {
  // The answer is a reference, so the empty text for a topic without fields must outlive the call;
  // a temporary would be gone when the caller reads it.
  static const SXString kEmpty;
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? f->text : kEmpty;
}

const SXString& CLMTopicDrawing::GetNumberText() const {
  static const SXString kEmpty;
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? f->extras->numberText : kEmpty;
}

double CLMTopicDrawing::GetTextWidth() const {
  return ReadExtras().textWidth;
}

void CLMTopicDrawing::SetTextWidth(double width) {
  if (CLMTopicDrawingProp* f = MutableTopicFields();
      f && !SXSameBits(f->extras->textWidth, width)) {
    f->extras.Write().textWidth = width;
  }
  changeFlags_ |= kTextChanged;
  if (CLMTopicDrawingProp* f = MutableTopicFields()) MeasureText(f->textSize, -1.0);
  Relayout({0.0, 0.0});
}

void CLMTopicDrawing::SetTextWidthWhole(double width) {
  // Cuts the fraction off instead of rounding, so 187.9 becomes 187 as long as it is not below the
  // minimum. A smaller width is replaced by kMinTextWidth as it stands.
  SetTextWidth(width < kMinTextWidth ? kMinTextWidth : std::trunc(width));
}

const std::vector<int32_t>& CLMTopicDrawing::GetSymbolIds() const {
  return ReadExtras().symbolIds;
}

void CLMTopicDrawing::SetSymbolIds(const std::vector<int32_t>& ids) {
  // Compared through the reading access first, so setting the same list does not wake a topic at
  // rest. The zones for a new list are not made here; RefreshLayout sees to them through
  // UpdateSymbolZones.
  if (IsDeleted() || ReadExtras().symbolIds == ids) return;
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (f && f->extras->symbolIds != ids) f->extras.Write().symbolIds = ids;
}

int32_t CLMTopicDrawing::GetTopicOptionA() const {
  return ReadExtras().optionA;
}

void CLMTopicDrawing::SetTopicOptionA(int32_t value) {
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (f && f->extras->optionA != value) f->extras.Write().optionA = value;
  // Repaints even when the value was the same; the setter of option B does not repaint at all.
  InvalidateAll();
}

int32_t CLMTopicDrawing::GetTopicOptionB() const {
  return ReadExtras().optionB;
}

void CLMTopicDrawing::SetTopicOptionB(int32_t value) {
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (f && f->extras->optionB != value) f->extras.Write().optionB = value;
}

SXRectD CLMTopicDrawing::GetBoxRect() const {
  const CLMTopicDrawingProp* f = TopicFields();
  return f ? f->box : SXRectD();
}

bool CLMTopicDrawing::IsLayoutStored(const Layout& layout) const {
  LaidPlaces laid;
  // Read without asking for writable fields, so a layout that comes out as before leaves a resting
  // topic at rest. Each value StoreLayout writes has to be compared here, else a change in that
  // value alone would be dropped.
  if (!ReadLaidPlaces(laid)) return false;
  const SLMTopicExtraFields& x = ReadExtras();
  const auto sameRect = [](const SXRectD& a, const SXRectD& b) {
    return SXSameBits(a.left, b.left) && SXSameBits(a.top, b.top) && SXSameBits(a.right, b.right) &&
           SXSameBits(a.bottom, b.bottom);
  };
  return LMSameBits(laid.textSize, layout.textSize) && sameRect(laid.box, layout.box) &&
         LMSameBits(laid.numberOffset, layout.numberOffset) &&
         LMSameBits(laid.symbolStripOffset, layout.symbolStripOffset) &&
         LMSameBits(laid.pictureOffset, layout.pictureOffset) &&
         LMSameBits(laid.textOffset, layout.textOffset) &&
         LMSameBits(x.symbolStripSize, layout.symbolStripSize) &&
         LMSameBits(x.numberSize, layout.numberSize) && x.numberText == layout.numberText &&
         x.symbolWidth == 20 && x.symbolHeight == 20;
}

void CLMTopicDrawing::StoreLayout(const Layout& layout) {
  if (IsLayoutStored(layout)) return;
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (!f) return;
  f->textSize = layout.textSize;
  f->box = layout.box;
  f->numberOffset = layout.numberOffset;
  f->symbolStripOffset = layout.symbolStripOffset;
  f->pictureOffset = layout.pictureOffset;
  f->textOffset = layout.textOffset;
  // A read-only view for the comparison. It must not be used once Write() has been called, as the
  // fields may then live in another block; the lines below go through `w` for that reason.
  const SLMTopicExtraFields& x = *f->extras;
  if (!LMSameBits(x.symbolStripSize, layout.symbolStripSize) ||
      !LMSameBits(x.numberSize, layout.numberSize) || x.numberText != layout.numberText ||
      x.symbolWidth != 20 || x.symbolHeight != 20) {
    SLMTopicExtraFields& w = f->extras.Write();
    w.symbolStripSize = layout.symbolStripSize;
    w.numberSize = layout.numberSize;
    if (w.numberText != layout.numberText) w.numberText = layout.numberText;
    w.symbolWidth = 20;
    w.symbolHeight = 20;
  }
}

int32_t CLMTopicDrawing::GetTopicShape() {
  CSXDStyle* style = GetStyle(false);
  // A topic without a style has shape 1.
  return style ? style->ReadLong(kLMTopicShape) : 1;
}
