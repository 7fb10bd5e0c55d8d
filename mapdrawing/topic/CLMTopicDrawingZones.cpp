// The topic's buttons, text zone and quick-symbol zones: creation, placement, clicks, the drop
// areas of its box and the side handles that change the wrap width.

#include <algorithm>

#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/zones/CSXDClickZones.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"

namespace {

constexpr double kButtonSize = 16.0;
constexpr double kSymbolGap = 2.0;
constexpr double kDropEdge = 1e-8;

bool Inside(const SXRectD& r, const SXPointD& p) {
  return p.x >= r.left - kDropEdge && p.x <= r.right + kDropEdge && p.y >= r.top - kDropEdge &&
         p.y <= r.bottom + kDropEdge;
}

}  // namespace

const SXDRef<CSXDActiveZone>* CLMTopicDrawing::ButtonRef(int32_t number) const {
  if (IsDeleted()) return nullptr;
  switch (number) {
    case kZoneTaskNote:
      return &ReadExtras().taskNoteButton;
    case kZoneTaskInfo:
      return &ReadExtras().taskInfoButton;
    case kZoneHyperlink:
      return &ReadExtras().hyperlinkButton;
    case kZoneExpand:
      return &ReadBranch().expandButton;
    case kZoneText:
      return ReadTextZoneRef();
    default:
      return nullptr;
  }
}

SXDRef<CSXDActiveZone>* CLMTopicDrawing::ButtonField(int32_t number) {
  CLMTopicDrawingProp* f = MutableTopicFields();
  if (!f) return nullptr;
  switch (number) {
    case kZoneTaskNote:
      return &f->extras.Write().taskNoteButton;
    case kZoneTaskInfo:
      return &f->extras.Write().taskInfoButton;
    case kZoneHyperlink:
      return &f->extras.Write().hyperlinkButton;
    case kZoneExpand:
      return &f->branch.Write().expandButton;
    case kZoneText:
      return &f->textZone;
    default:
      return nullptr;
  }
}

// The zone classes of the drawing kernel when its store makes them; plain zones otherwise.
const ClassID* CLMTopicDrawing::ZoneClass(const ClassID* record) const {
  CSXObjectManager_RTTIObject* om = GetObjects();
  return om && om->HasCreator(record) ? record : &CSXDActiveZone::classID;
}

std::optional<SXDRestingZone> CLMTopicDrawing::RestingTextZone() const {
  const SXDRef<CSXDActiveZone>* ref = ReadTextZoneRef();
  if (!ref || ref->GetObjectBase() || ref->GetID() < 0) return std::nullopt;
  return PeekRestingZone(ref->GetID());
}

CSXDActiveZone* CLMTopicDrawing::GetTextZone() {
  const CLMTopicDrawingProp* f = TopicFields();
  if (!f) return nullptr;
  if (CSXDActiveZone* zone = f->textZone.Get()) return zone;
  return RestingTextZone() ? MakeRestingZone(f->textZone.GetID()) : nullptr;
}

bool CLMTopicDrawing::IsTextZoneShown() const {
  const CLMTopicDrawingProp* f = TopicFields();
  if (!f) return false;
  if (const CSXDActiveZone* zone = f->textZone.Get()) return zone->IsActive();
  const std::optional<SXDRestingZone> resting = RestingTextZone();
  return resting && resting->active;
}

SXDGeometry CLMTopicDrawing::TextZonePlace() const {
  SXDGeometry at;
  if (LaidPlaces laid; ReadLaidPlaces(laid)) {
    at.origin = {laid.box.left + laid.textOffset.x, laid.box.top + laid.textOffset.y};
    at.size = laid.textSize;
  }
  return at;
}

int32_t CLMTopicDrawing::CountZoneFieldRefs(int32_t id) const {
  // Asked by the load of a topic it may have put to rest already.
  const SXDRef<CSXDActiveZone>* textZone = ReadTextZoneRef();
  return textZone && !textZone->GetObjectBase() && textZone->GetID() == id ? 1 : 0;
}

void CLMTopicDrawing::BindZoneFieldRefs(const CSXDDrawingProp& fields, CSXDActiveZone* zone) const {
  // Fields shared between snapshots are bound for all of them: naming the object of the id the
  // reference holds changes no value.
  SXDRef<CSXDActiveZone>& ref =
      const_cast<CLMTopicDrawingProp&>(static_cast<const CLMTopicDrawingProp&>(fields)).textZone;
  if (!ref.GetObjectBase() && ref.GetID() == zone->GetId()) ref.Set(zone);
}

void CLMTopicDrawing::LayoutHandles() {
  if (!movingAlone_) {
    CSXDDrawing::LayoutHandles();
    return;
  }
  // Once: whatever the move's notices lay is laid in full.
  movingAlone_ = 0;
  if (IsDeleted()) return;
  if (CSXDActiveZone* button = ReadBranch().expandButton.Get()) LayoutZone(button);
}

void CLMTopicDrawing::LayoutOwnZones() {
  if (IsDeleted()) return;
  // Buttons and symbol zones are made zones of the list: a topic with no text zone yet and
  // none made, as a page built in one go lays each before its text zone, has nothing to lay.
  if (const SXDRef<CSXDActiveZone>* text = ReadTextZoneRef();
      text && !text->GetObjectBase() && text->GetID() < 0) {
    const SXDRefList<CSXDActiveZone>& zones = ReadZoneRefs();
    if (std::none_of(zones.begin(), zones.end(), [](const auto& ref) { return ref.Get(); })) return;
  }
  const SLMTopicExtraFields& extras = ReadExtras();
  // Whether a zone was laid: laying one may write the topic, whose fields are then read again.
  bool laidAny = false;
  for (const SXDRef<CSXDActiveZone>* button :
       {&extras.taskNoteButton, &extras.taskInfoButton, &extras.hyperlinkButton,
        &ReadBranch().expandButton}) {
    if (CSXDActiveZone* zone = button->Get()) {
      LayoutZone(zone);
      laidAny = true;
    }
  }
  if (const SXDRef<CSXDActiveZone>* text = ReadTextZoneRef()) {
    if (CSXDActiveZone* zone = text->Get()) {
      LayoutZone(zone);
      laidAny = true;
    } else if (!text->GetObjectBase() && text->GetID() >= 0 && PeekRestingZone(text->GetID())) {
      // As RestingTextZone reads the reference.
      LayoutRestingClickZone(text->GetID());
      laidAny = true;
    }
  }
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om || (laidAny ? ReadExtras() : extras).symbolZones.empty()) return;
  // Copied: laying a zone no longer shown writes the topic.
  const std::map<int32_t, int32_t> symbols = ReadExtras().symbolZones;
  for (const auto& [zoneId, id] : symbols) {
    (void)id;
    if (auto* zone = SXDCast<CSXDActiveZone>(om->FindObject(zoneId))) LayoutZone(zone);
  }
}

void CLMTopicDrawing::LayoutRestingClickZone(int32_t id) {
  const SXDRef<CSXDActiveZone>* textZone = ReadTextZoneRef();
  const std::optional<SXDRestingZone> resting = PeekRestingZone(id);
  if (!textZone || !resting) return;
  if (textZone->GetID() == id) {
    const SXDGeometry at = TextZonePlace();
    if (resting->geometry.origin == at.origin && resting->geometry.size == at.size) return;
    SXDGeometry moved = resting->geometry;
    moved.origin = at.origin;
    moved.size = at.size;
    if (PlaceRestingZone(id, moved, resting->active)) return;
  }
  LayoutZone(MakeRestingZone(id));
}

CSXDActiveZone* CLMTopicDrawing::ShowZone(int32_t number, bool show, bool place) {
  if (number < 0) return nullptr;
  CSXDActiveZone* zone = nullptr;
  if (number <= kZoneText) {
    const SXDRef<CSXDActiveZone>* ref = ButtonRef(number);
    zone = ref ? ref->Get() : nullptr;
    // The text zone's reference is the one RestingTextZone reads.
    if (const std::optional<SXDRestingZone> resting =
            !zone && number == kZoneText && ref && !ref->GetObjectBase() && ref->GetID() >= 0
                ? PeekRestingZone(ref->GetID())
                : std::nullopt) {
      // A text zone at rest that stands as asked stays so.
      const SXDGeometry at = TextZonePlace();
      if (resting->active == show &&
          (!show || !place ||
           (resting->geometry.origin == at.origin && resting->geometry.size == at.size))) {
        if (show && place) InvalidateAll();
        return nullptr;
      }
      SXDGeometry moved = resting->geometry;
      if (show && place) {
        moved.origin = at.origin;
        moved.size = at.size;
      }
      if (PlaceRestingZone(resting->id, moved, show)) {
        if (show && place) InvalidateAll();
        return nullptr;
      }
      zone = MakeRestingZone(resting->id);
    }
    if (!zone && show) {
      const bool text = number == kZoneText;
      const int32_t tag = text ? kTextZoneTag : number == kZoneExpand ? kExpandedTag : kLinkTag;
      // Kept at rest only as the class itself, which the store then makes (AddRestingZone): the
      // class is looked up only for a zone made now.
      const ClassID* wanted =
          text ? &CSXDEditTextActiveZone::classID : &CSXDTriggerActiveZone::classID;
      // A topic of a page built as a document opens keeps its text zone at rest, placed as a
      // made one would be.
      SXDGeometry made;
      if (text && place) {
        const SXDGeometry at = TextZonePlace();
        made.origin = at.origin;
        made.size = at.size;
      }
      if (const int32_t id = text ? AddRestingZone(wanted, tag, made) : -1; id >= 0) {
        if (SXDRef<CSXDActiveZone>* field = ButtonField(number))
          *field = SXDRef<CSXDActiveZone>::NamingId(id);
        if (place) InvalidateAll();
        return nullptr;
      }
      zone = CreateZone(tag, ZoneClass(wanted));
      SXDRef<CSXDActiveZone>* field = zone ? ButtonField(number) : nullptr;
      if (field) field->Set(zone);
    }
  } else {
    const int32_t symbol = number - kZoneFirstSymbol;
    CSXObjectManager_RTTIObject* om = GetObjects();
    if (om && !IsDeleted()) {
      for (const auto& [zoneId, id] : ReadExtras().symbolZones) {
        if (id != symbol || zoneId < 0) continue;
        zone = SXDCast<CSXDActiveZone>(om->FindObject(zoneId));
        if (zone) break;
      }
    }
    if (!zone && show) zone = CreateZone(kSymbolTag, ZoneClass(&CSXDTriggerActiveZone::classID));
  }
  if (!zone) return nullptr;
  zone->SetActive(show);
  if (show && place) {
    LayoutZone(zone);
    InvalidateAll();
  }
  return zone;
}

void CLMTopicDrawing::UpdateSymbolZones() {
  // Most topics show no symbol and never did.
  if (const SLMTopicExtraFields& x = ReadExtras(); x.symbolIds.empty() && x.symbolZones.empty())
    return;
  const std::vector<int32_t> ids = GetSymbolIds();
  for (int32_t id : ids) {
    if (id < 0) continue;  // a damaged file; no zone number stands for it
    CSXDActiveZone* zone = ShowZone(kZoneFirstSymbol + id, true, false);
    if (!zone) continue;
    const auto& known = ReadExtras().symbolZones;
    auto at = known.find(zone->GetId());
    if (at == known.end() || at->second != id) {
      if (CLMTopicDrawingProp* f = MutableTopicFields())
        f->extras.Write().symbolZones[zone->GetId()] = id;
    }
    LayoutZone(zone);
  }
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om || IsDeleted() || ReadExtras().symbolZones.empty()) return;
  const std::map<int32_t, int32_t> zones = ReadExtras().symbolZones;
  for (const auto& [zoneId, id] : zones) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    if (auto* zone = SXDCast<CSXDActiveZone>(om->FindObject(zoneId))) zone->SetActive(false);
  }
}

bool CLMTopicDrawing::IsShownSymbolZone(const CSXDActiveZone* zone) const {
  return zone && SymbolIdOfZone(zone->GetId()) >= 0 && zone->IsActive();
}

void CLMTopicDrawing::LayoutZone(CSXDActiveZone* zone) {
  // Read at rest as awake: the zone's place follows from what the topic keeps.
  LaidPlaces laid;
  const SXDRef<CSXDActiveZone>* textZone = ReadTextZoneRef();
  if (!zone || !textZone || !ReadLaidPlaces(laid)) return;
  const SLMTopicExtraFields& extras = ReadExtras();
  const SXPointD size = GetSize();
  const double w = size.x;
  const double h = size.y;
  const double bx = laid.box.left;
  const double by = laid.box.top;
  auto place = [zone](double x, double y, double width, double height) {
    zone->SetOrigin({x, y});
    zone->SetSize({width, height});
  };
  // Which of the topic's zones it is, from the fields read once.
  const int32_t id = zone->GetId();
  const auto is = [id](const SXDRef<CSXDActiveZone>& ref) {
    return ref.Get() && ref->GetId() == id;
  };
  if (is(extras.taskNoteButton)) {
    place(w - 21, -kButtonSize, kButtonSize, kButtonSize);
  } else if (is(extras.hyperlinkButton)) {
    place(w - 36, -kButtonSize, kButtonSize, kButtonSize);
  } else if (is(extras.taskInfoButton)) {
    place(w - 51, -kButtonSize, kButtonSize, kButtonSize);
  } else if (is(ReadBranch().expandButton)) {
    CSXDStyle* style = GetStyle(false);
    CSXDDrawing* parent = GetParentTopicDrawing();
    double x = w;
    double y = h / 2 - 8;
    if (style && parent) {
      if (GetTopicShape() == 1) y = h - 8;
      const SXPointD p = GetPosition();
      const SXPointD q = parent->GetPosition();
      const SXPointD qs = parent->GetSize();
      x = p.x + w / 2 < q.x + qs.x / 2 ? -kButtonSize : w;
    }
    place(x, y, kButtonSize, kButtonSize);
  } else if (is(*textZone)) {
    const SXDGeometry at = TextZonePlace();
    place(at.origin.x, at.origin.y, at.size.x, at.size.y);
  } else {
    auto known = extras.symbolZones.find(zone->GetId());
    const int32_t symbol = known == extras.symbolZones.end() ? -1 : known->second;
    const auto& ids = extras.symbolIds;
    auto at = std::find(ids.begin(), ids.end(), symbol);
    if (symbol < 0 || at == ids.end()) {
      zone->SetActive(false);
      return;
    }
    const double i = static_cast<double>(at - ids.begin());
    const double sw = extras.symbolWidth;
    const double sh = extras.symbolHeight;
    place(bx + laid.symbolStripOffset.x + i * (sw + kSymbolGap), by + laid.symbolStripOffset.y, sw,
          sh);
  }
}

void CLMTopicDrawing::OnZoneClick(CSXDActiveZone* zone) {
  CSXDDrawManager* dm = GetDrawManager();
  ISXDDrawing* self = this;
  CSXDDrawKernelEvent* event = nullptr;
  if (IsHyperlinkButton(zone)) {
    event = new CSXDTopicHyperlinkButtonClick(self);
  } else if (IsTaskNoteButton(zone)) {
    event = new CSXDTopicTaskNoteButtonClick(self);
  } else if (IsTaskInfoButton(zone)) {
    event = new CSXDTopicTaskInfoButtonClick(self);
  } else if (IsExpandButton(zone)) {
    // The click has flipped the trigger; the button's tag, which the drawing and the map read
    // as the expanded state, follows it before the map folds or unfolds the topic.
    if (auto* trigger = SXDCast<CSXDTriggerActiveZone>(zone)) SetExpanded(trigger->IsOn());
    event = new CSXDTopicShowHideButtonClick(self);
  } else if (zone) {
    const int32_t symbol = SymbolIdOfZone(zone->GetId());
    const std::vector<int32_t>& ids = GetSymbolIds();
    auto at = std::find(ids.begin(), ids.end(), symbol);
    if (symbol >= 0 && at != ids.end()) {
      event = new CSXDTopicIconClickEvent(self, static_cast<int32_t>(at - ids.begin()));
    }
  }
  if (event && dm) {
    dm->PostEvent(event, true);
  } else {
    delete event;
  }
  InvalidateAll();
}

int32_t CLMTopicDrawing::HitTestDropArea(const SXPointD& point) const {
  const SXPointD size = GetSize();
  const double w = size.x;
  const double h = size.y;
  const double mw = 0.1 * w;
  const double mh = 0.1 * h;
  const double t = (w - 2 * mw) / 3;
  const double ih = h - 2 * mh;
  if (!Inside(SXRectD(0, 0, w, h), point)) return 0;
  if (point.x > w / 2) {
    if (Inside(SXRectD(mw + 2 * t, mh, mw + 3 * t, mh + ih), point)) return 3;
  } else if (Inside(SXRectD(mw, mh, mw + t, mh + ih), point)) {
    return 2;
  }
  if (point.y < mh + ih / 2) {
    if (Inside(SXRectD(mw + t, mh, mw + 2 * t, mh + ih / 2), point)) return 4;
  } else if (Inside(SXRectD(mw + t, mh + ih / 2, mw + 2 * t, mh + ih), point)) {
    return 5;
  }
  return 1;
}

void CLMTopicDrawing::ResizeLeft(double d, bool keepAspect) {
  if (IsDragging()) {
    CSXDDrawing::ResizeLeft(d, keepAspect);
    return;
  }
  CSXDActiveZone* text = d != 0.0 ? GetTextZone() : nullptr;
  if (!text) return;
  SetTextWidth(std::max(kMinTextWidth, text->GetSize().x - d));
}

void CLMTopicDrawing::ResizeRight(double d, bool keepAspect) {
  if (IsDragging()) {
    CSXDDrawing::ResizeRight(d, keepAspect);
    return;
  }
  CSXDActiveZone* text = d != 0.0 ? GetTextZone() : nullptr;
  if (!text) return;
  SetTextWidth(std::max(kMinTextWidth, text->GetSize().x + d));
}
