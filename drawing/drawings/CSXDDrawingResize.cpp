// The resize handles of a drawing and the edge and corner resizes they drive.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/drawings/CSXDRestingZones.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/vector/CSXDVectorDrawing.h"
#include "drawing/zones/CSXDClickZones.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {
const ClassID* const kHandleClasses[] = {
    &CSXDHLActiveZone::classID, &CSXDHRActiveZone::classID, &CSXDVTActiveZone::classID,
    &CSXDVBActiveZone::classID, &CSXDRTActiveZone::classID, &CSXDRBActiveZone::classID,
    &CSXDLBActiveZone::classID, &CSXDLTActiveZone::classID,
};

// Where the handle of a bit stands on a drawing of the size: the side handles leave room for
// the corner handles on the left that the drawing has (top, bottom).
SXDGeometry HandlePlace(int32_t bit, const SXPointD& size, bool top, bool bottom) {
  const double w = size.x;
  const double h = size.y;
  const double a = std::max(1.0, w < 16.0 ? w * 0.25 : 4.0);
  const double b = std::max(1.0, h < 16.0 ? h * 0.25 : 4.0);
  const double t = top ? b : 0.0;
  const double u = bottom ? b : 0.0;
  SXDGeometry at;
  switch (bit) {
    case CSXDHLActiveZone::kBit:
      at.origin = {-4.0, t};
      at.size = {a + 4.0, h - t - u};
      break;
    case CSXDHRActiveZone::kBit:
      at.origin = {w - a, t};
      at.size = {a + 4.0, h - t - u};
      break;
    case CSXDVTActiveZone::kBit:
      at.origin = {a, -b};
      at.size = {w - 2 * a, b + 4.0};
      break;
    case CSXDVBActiveZone::kBit:
      at.origin = {a, h - 4.0};
      at.size = {w - 2 * a, b + 4.0};
      break;
    case CSXDRTActiveZone::kBit:
      at.origin = {w - a, -4.0};
      at.size = {a + 4.0, b + 4.0};
      break;
    case CSXDRBActiveZone::kBit:
      at.origin = {w - a, h - b};
      at.size = {a + 4.0, b + 4.0};
      break;
    case CSXDLBActiveZone::kBit:
      at.origin = {-4.0, h - b};
      at.size = {a + 4.0, b + 4.0};
      break;
    case CSXDLTActiveZone::kBit:
      at.origin = {-4.0, -4.0};
      at.size = {a + 4.0, b + 4.0};
      break;
    default:
      break;
  }
  return at;
}

// A handle as it is made: the zone's defaults, then the handle's tag, at the place given.
SXDRestingRecord NewHandleRecord(int32_t bit, CSXDRestingZoneReader& reader,
                                 const SXDGeometry& place) {
  SXDRestingRecord record;
  record.geometry = reader.KeepGeometry(place);
  record.tag = ISXDActiveZoneService::Instance().GetHandleTag(bit);
  record.kind = static_cast<uint8_t>(std::countr_zero(static_cast<uint32_t>(bit)));
  return record;
}

// The same where LayoutHandles lays it on a drawing of the size.
SXDRestingRecord LaidHandleRecord(int32_t bit, CSXDRestingZoneReader& reader, const SXPointD& size,
                                  bool top, bool bottom) {
  SXDRestingRecord record;
  record.geometry = reader.KeepHandleGeometry(bit, size, top, bottom,
                                              [&] { return HandlePlace(bit, size, top, bottom); });
  record.tag = ISXDActiveZoneService::Instance().GetHandleTag(bit);
  record.kind = static_cast<uint8_t>(std::countr_zero(static_cast<uint32_t>(bit)));
  return record;
}
}  // namespace

bool CSXDDrawing::ShowHandle(const ClassID* handleClass, int32_t mask) {
  const int32_t bit = SXDHandleBit(handleClass);
  if (bit == 0) return false;
  if (CSXDActiveZone* existing = FindZoneByClass(handleClass)) {
    existing->SetActive((mask & bit) != 0);
    return false;
  }
  if ((mask & bit) == 0) return false;
  CSXDActiveZone* handle =
      CreateZone(ISXDActiveZoneService::Instance().GetHandleTag(bit), handleClass);
  if (!handle) return false;
  handle->Activate();
  return true;
}

CSXDDrawing::SHandles CSXDDrawing::FindHandles() const {
  // One walk over the list as it is: a handle kept at rest stays so while it need not change.
  SHandles found;
  // The list names the records kept in their order.
  size_t place = 0;
  for (const auto& ref : ReadZoneRefs()) {
    CSXDActiveZone* zone = ref.Get();
    const std::optional<SXDRestingRecord> resting =
        !zone && resting_ ? resting_->FindAt(ref.GetID(), place++) : std::nullopt;
    const int32_t bit = zone      ? SXDHandleBit(zone->GetClassID())
                        : resting ? SXDRestingHandleBit(*resting)
                                  : 0;
    if (bit == 0) continue;
    const int i = std::countr_zero(static_cast<uint32_t>(bit));
    if (found.Has(i)) continue;
    if (zone) {
      found.made[i] = zone;
    } else {
      found.resting[i] = resting->id;
    }
  }
  return found;
}

namespace {
// Whether each zone is a handle kept at rest where a drawing of the size lays it.
bool RestingHandlesLaidAt(const CSXDRestingZones& resting, const SXDRefList<CSXDActiveZone>& zones,
                          const SXPointD& size) {
  // One walk: each zone is a handle at rest, the first of each class kept as the handle
  // FindHandles would find.
  std::array<SXDRestingRecord, std::size(kHandleClasses)> first;
  uint32_t found = 0;
  size_t place = 0;
  for (const auto& ref : zones) {
    const std::optional<SXDRestingRecord> kept =
        ref.Get() ? std::nullopt : resting.FindAt(ref.GetID(), place++);
    const int32_t bit = kept ? SXDRestingHandleBit(*kept) : 0;
    if (bit == 0) return false;
    const auto flag = static_cast<uint32_t>(bit);
    if ((found & flag) != 0) continue;
    found |= flag;
    first[static_cast<size_t>(std::countr_zero(static_cast<uint32_t>(bit)))] = *kept;
  }
  // A file may hold a handle elsewhere than its drawing lays it: it is laid as the drawing
  // moves, as a made one is.
  const bool top = (found & static_cast<uint32_t>(CSXDLTActiveZone::kBit)) != 0;
  const bool bottom = (found & static_cast<uint32_t>(CSXDLBActiveZone::kBit)) != 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if ((found & (uint32_t{1} << i)) == 0) continue;
    const SXDGeometry& at = resting.GeometryOf(first[i]);
    const SXDGeometry laid = HandlePlace(int32_t{1} << i, size, top, bottom);
    if (!(at.origin == laid.origin && at.size == laid.size)) return false;
  }
  return true;
}
}  // namespace

bool CSXDDrawing::OnlyRestingHandlesWhereLaid() const {
  if (!resting_) return false;
  const SXDRefList<CSXDActiveZone>& zones = ReadZoneRefs();
  // A zone list that names the kept list's records in their order, none made (as a drawing made
  // or read at rest has it), has the answer of every other such list at the size: the list
  // keeps it.
  const SXDRestingKept& kept = resting_->Kept();
  const CSXDRestingTable::SList* list = kept.list;
  bool inOrder = list && zones.size() == list->records.size();
  if (inOrder) {
    size_t i = 0;
    for (const auto& ref : zones) {
      if (ref.Get() || ref.GetID() != kept.IdOf(list->records[i++])) {
        inOrder = false;
        break;
      }
    }
  }
  const SXPointD size = GetSize();
  if (inOrder && list->laid >= 0 && std::memcmp(&list->laidSize, &size, sizeof size) == 0)
    return list->laid != 0;
  const bool laid = RestingHandlesLaidAt(*resting_, zones, size);
  if (inOrder) {
    list->laidSize = size;
    list->laid = laid ? 1 : 0;
  }
  return laid;
}

CSXDRestingZoneReader* CSXDDrawing::ZonesMadeAtRest() const {
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!om || om->IsLoading() || IsDeleted() || IsResting()) return nullptr;
  CSXStateUndoManager* undo = GetContext() ? GetContext()->GetUndoManager() : nullptr;
  // Only in a step that starts the history (an import opening a document): a zone made later
  // stands as if made with its drawing, which only such a step, never undone, leaves true.
  if (!undo || !undo->IsInStep() || !undo->IsStepBaseline() || !undo->IsNewInStep(this))
    return nullptr;
  return SXCachedCast<CSXDRestingZoneReader>(om->GetRestingReader());
}

namespace {
// The records a drawing lists at rest in one go: every new topic and its picture list some, so
// the room is kept between calls, taken so that a call made meanwhile finds none.
class CAddedRecords {
 public:
  CAddedRecords() : records_(std::exchange(Spare(), {})) { records_.clear(); }
  CAddedRecords(const CAddedRecords&) = delete;
  CAddedRecords& operator=(const CAddedRecords&) = delete;
  ~CAddedRecords() { Spare() = std::move(records_); }
  std::vector<SXDRestingRecord>& operator*() { return records_; }

 private:
  static std::vector<SXDRestingRecord>& Spare() {
    thread_local std::vector<SXDRestingRecord> spare;
    return spare;
  }
  std::vector<SXDRestingRecord> records_;
};

// Reserves the record's id for the drawing's zones at rest and lists the record; false when the
// store reserves none.
bool ReserveRestingRecord(CSXDDrawing& drawing, CSXObjectManager_RTTIObject& om,
                          std::unique_ptr<CSXDRestingZones>& resting, SXDRestingRecord record,
                          std::vector<SXDRestingRecord>& records) {
  if (!resting) resting = std::make_unique<CSXDRestingZones>(drawing);
  record.id = om.ReserveResting(resting.get());
  if (record.id < 0) {
    if (resting->empty() && records.empty()) resting.reset();
    return false;
  }
  // Made zones are active and heard by their drawing.
  record.active = true;
  record.heard = true;
  records.push_back(record);
  return true;
}
}  // namespace

bool CSXDDrawing::AddRestingRecord(SXDRestingRecord record,
                                   std::vector<SXDRestingRecord>& records) {
  CSXObjectManager_RTTIObject* om = GetObjects();
  CSXDDrawingProp* f = Fields();
  if (!om || !f || !ReserveRestingRecord(*this, *om, resting_, record, records)) return false;
  f->zones.push_back(SXDRef<CSXDActiveZone>::NamingId(records.back().id));
  return true;
}

int32_t CSXDDrawing::AddRestingZone(const ClassID* record, int32_t tag,
                                    const SXDGeometry& geometry) {
  const int32_t bit = SXDHandleBit(record);
  CSXDRestingZoneReader* reader = ZonesMadeAtRest();
  if (!reader || (bit == 0 && record != &CSXDEditTextActiveZone::classID)) return -1;
  // Nor when the store makes no zone of the class, which the record makes as it wakes.
  if (!reader->StoreMakes(*GetObjects(), record)) return -1;
  SXDRestingRecord made;
  made.kind = static_cast<uint8_t>(bit != 0 ? std::countr_zero(static_cast<uint32_t>(bit))
                                            : SXDRestingRecord::kEditText);
  made.tag = tag;
  made.geometry = reader->KeepGeometry(geometry);
  CAddedRecords room;
  std::vector<SXDRestingRecord>& added = *room;
  if (!AddRestingRecord(made, added)) return -1;
  resting_->Append(added, reader->Table());
  return added.back().id;
}

bool CSXDDrawing::PlaceRestingZone(int32_t id, const SXDGeometry& geometry, bool active) {
  CSXDRestingZoneReader* reader = ZonesMadeAtRest();
  std::optional<SXDRestingRecord> record = reader && resting_ ? resting_->Find(id) : std::nullopt;
  if (!record) return false;
  record->geometry = reader->KeepGeometry(geometry);
  record->active = active;
  resting_->Replace({*record});
  return true;
}

void CSXDDrawing::ShowHandles(int32_t mask) {
  // One walk over the zones finds the first handle of each class (every loaded topic shows its
  // handles again); only a missing handle is looked for again as it is made.
  SHandles handles = FindHandles();
  const auto madeZone = [this](int32_t id) -> CSXDActiveZone* {
    for (const auto& ref : ZoneRefs()) {
      if (ref.GetID() == id && ref.Get()) return ref.Get();
    }
    return nullptr;
  };
  // A page built in one go makes hundreds of thousands of handles that are never touched.
  CSXDRestingZoneReader* atRest = ZonesMadeAtRest();
  // A drawing with no zone yet that makes every handle shown at rest makes each where it is
  // laid: nothing is left to lay after.
  const SXPointD size = GetSize();
  const int32_t asked = mask & ((int32_t{1} << std::size(kHandleClasses)) - 1);
  const bool placeMade = atRest && ReadZoneRefs().empty();
  const bool top = (asked & CSXDLTActiveZone::kBit) != 0;
  const bool bottom = (asked & CSXDLBActiveZone::kBit) != 0;
  CSXObjectManager_RTTIObject* om = GetObjects();
  // Every topic of a page built in one go and its picture come here bare: their records are
  // those of every other drawing of the size, and the ids the store reserves for them follow
  // one another, so the table's list for them is held again as it stands.
  if (placeMade && asked != 0 && om && (!resting_ || resting_->empty())) {
    CSXDDrawingProp* f = Fields();
    const bool fresh = !resting_;
    if (fresh && f) resting_ = std::make_unique<CSXDRestingZones>(*this);
    // The store refuses a call's reservations all or none (while ids are being adopted).
    const int32_t first = f ? om->ReserveResting(resting_.get()) : -1;
    if (first < 0) {
      if (fresh) resting_.reset();
    } else {
      std::array<int32_t, std::size(kHandleClasses)> ids;
      std::array<SXDRef<CSXDActiveZone>, std::size(kHandleClasses)> refs;
      size_t count = 0;
      bool inRow = true;
      for (size_t i = 0; i < std::size(kHandleClasses); ++i) {
        if ((asked & (int32_t{1} << i)) == 0) continue;
        const int32_t id = count == 0 ? first : om->ReserveResting(resting_.get());
        inRow = inRow && id == first + static_cast<int32_t>(count);
        ids[count] = id;
        refs[count++] = SXDRef<CSXDActiveZone>::NamingId(id);
      }
      BeginBatch();
      f->zones.assign(refs.begin(), refs.begin() + static_cast<std::ptrdiff_t>(count));
      SXDRestingKept kept;
      kept.first = first;
      kept.list = inRow ? atRest->HoldBareHandles(asked, size) : nullptr;
      if (!kept.list) {
        CAddedRecords room;
        std::vector<SXDRestingRecord>& records = *room;
        for (size_t i = 0; i < std::size(kHandleClasses); ++i) {
          const int32_t bit = int32_t{1} << i;
          if ((asked & bit) == 0) continue;
          SXDRestingRecord record = LaidHandleRecord(bit, *atRest, size, top, bottom);
          const size_t k = records.size();
          // Counted from the first, as the table keeps a list.
          record.id = inRow ? static_cast<int32_t>(k) : ids[k];
          record.active = true;
          record.heard = true;
          records.push_back(record);
        }
        if (inRow) {
          kept.list = atRest->Table().Hold(records);
          atRest->RememberBareHandles(asked, size, kept.list);
        } else {
          resting_->Append(records, atRest->Table());
        }
      }
      if (kept.list) resting_->Take(kept);
      EndBatch();
      return;
    }
  }
  int32_t madeInPlace = 0;
  // Kept together once all are listed: each keeping looks the drawing's records up again.
  CAddedRecords room;
  std::vector<SXDRestingRecord>& added = *room;
  added.reserve(std::size(kHandleClasses));
  // A drawing with no zone yet lists the new ones together as well, its list made once at its
  // size rather than grown one zone at a time (every new topic's picture makes eight).
  size_t unlisted = 0;
  const auto keepAdded = [&] {
    if (unlisted > 0) {
      std::array<SXDRef<CSXDActiveZone>, std::size(kHandleClasses)> refs;
      const size_t from = added.size() - unlisted;
      for (size_t k = 0; k < unlisted; ++k)
        refs[k] = SXDRef<CSXDActiveZone>::NamingId(added[from + k].id);
      SXDRefList<CSXDActiveZone>& zones = Fields()->zones;
      if (zones.empty()) {
        zones.assign(refs.begin(), refs.begin() + static_cast<std::ptrdiff_t>(unlisted));
      } else {
        for (size_t k = 0; k < unlisted; ++k) zones.push_back(std::move(refs[k]));
      }
      unlisted = 0;
    }
    if (!added.empty()) resting_->Append(added, atRest->Table());
    added.clear();
  };
  // Asked once: every handle laid in place asks whether the drawing has its fields.
  int hasFields = -1;
  const auto fields = [&] {
    if (hasFields < 0) hasFields = Fields() != nullptr;
    return hasFields != 0;
  };
  bool created = false;
  BeginBatch();
  // The classes are listed in the order of their bits.
  for (size_t i = 0; i < std::size(kHandleClasses); ++i) {
    const int32_t bit = int32_t{1} << i;
    const bool show = (mask & bit) != 0;
    if (const int32_t id = handles.resting[i]; id >= 0) {
      const std::optional<SXDRestingRecord> resting = resting_ ? resting_->Find(id) : std::nullopt;
      if (resting && resting->active == show) continue;
      if (resting && atRest) {
        SXDRestingRecord shown = *resting;
        shown.active = show;
        resting_->Replace({shown});
        continue;
      }
      // A handle made above lists every zone, which makes those still at rest: it is made now.
      handles.made[i] = resting ? MakeRestingZone(id) : madeZone(id);
    }
    if (CSXDActiveZone* existing = handles.made[i]) {
      existing->SetActive(show);
    } else if (show && atRest && placeMade && om && fields() &&
               ReserveRestingRecord(*this, *om, resting_,
                                    LaidHandleRecord(bit, *atRest, size, top, bottom), added)) {
      created = true;
      madeInPlace |= bit;
      ++unlisted;
    } else if (show && atRest && !placeMade &&
               AddRestingRecord(NewHandleRecord(bit, *atRest, SXDGeometry{}), added)) {
      created = true;
    } else if (show) {
      keepAdded();
      created = ShowHandle(kHandleClasses[i], mask) || created;
    }
  }
  keepAdded();
  if (created && !(placeMade && madeInPlace == asked)) LayoutHandles();
  EndBatch();
}

void CSXDDrawing::LayoutHandles() {
  const SXDRefList<CSXDActiveZone> zones = ReadZoneRefs();
  if (zones.empty()) return;
  const SXPointD size = GetSize();
  // One walk over the zones finds the first handle of each class (a drawing is laid out again
  // after every move, and most hold no handle at all).
  const SHandles handles = FindHandles();
  auto index = [](int32_t bit) { return std::countr_zero(static_cast<uint32_t>(bit)); };
  CSXDRestingZoneReader* atRest = ZonesMadeAtRest();
  // Handles at rest placed anew, kept together once all are placed.
  std::vector<SXDRestingRecord> placed;
  const bool top = handles.Has(index(CSXDLTActiveZone::kBit));
  const bool bottom = handles.Has(index(CSXDLBActiveZone::kBit));
  auto place = [&](int32_t bit) {
    if (!handles.Has(index(bit))) return;
    const SXDGeometry laid = HandlePlace(bit, size, top, bottom);
    const SXPointD origin = laid.origin;
    const SXPointD extent = laid.size;
    CSXDActiveZone* handle = handles.made[index(bit)];
    if (const int32_t id = handles.resting[index(bit)]; id >= 0) {
      // A handle at rest where it is placed stays at rest.
      const std::optional<SXDRestingRecord> resting = resting_ ? resting_->Find(id) : std::nullopt;
      const SXDGeometry* at = resting ? &resting_->GeometryOf(*resting) : nullptr;
      if (at && at->origin == origin && at->size == extent) return;
      if (at && atRest) {
        SXDRestingRecord moved = *resting;
        moved.geometry = atRest->KeepGeometry({origin, extent, at->angle});
        placed.push_back(moved);
        return;
      }
      handle = MakeRestingZone(id);
    }
    if (handle) {
      handle->SetOrigin(origin);
      handle->SetSize(extent);
    }
  };
  // In the order of their bits.
  for (size_t i = 0; i < std::size(kHandleClasses); ++i) place(int32_t{1} << i);
  if (!placed.empty()) resting_->Replace(placed);
  for (const auto& ref : zones) {
    if (CSXDActiveZone* zone = ref.Get()) {
      if (SXDHandleBit(zone->GetClassID()) == 0) LayoutClickZone(zone);
    } else if (const std::optional<SXDRestingRecord> resting =
                   resting_ ? resting_->Find(ref.GetID()) : std::nullopt;
               resting && SXDRestingHandleBit(*resting) == 0) {
      LayoutRestingClickZone(resting->id);
    }
  }
}

void CSXDDrawing::OnHandleMoved(CSXDActiveZone* handle, double dx, double dy) {
  const SXPointD before = GetSize();
  if (!dragging_) SetDragRemainder({});
  const SXPointD remainder = GetDragRemainder();
  CSXDDrawManager* dm = GetDrawManager();
  const ClassID* record = handle->GetClassID();
  const int32_t bit = SXDHandleBit(record);
  const bool corner = bit == CSXDRTActiveZone::kBit || bit == CSXDRBActiveZone::kBit ||
                      bit == CSXDLBActiveZone::kBit || bit == CSXDLTActiveZone::kBit;
  // A picture keeps its proportions from a corner unless the switch says otherwise.
  const bool keep =
      (dm && dm->GetKeepProportions()) != (corner && IsKindOf(&CSXDVectorDrawing::classID));
  const double l = dx - remainder.x;
  const double m = dy - remainder.y;
  switch (bit) {
    case CSXDHLActiveZone::kBit:
      ResizeLeft(l, keep);
      break;
    case CSXDHRActiveZone::kBit:
      ResizeRight(l, keep);
      break;
    case CSXDVTActiveZone::kBit:
      ResizeTop(m, keep);
      break;
    case CSXDVBActiveZone::kBit:
      ResizeBottom(m, keep);
      break;
    case CSXDRTActiveZone::kBit:
      ResizeRightTop(l, m, keep);
      break;
    case CSXDRBActiveZone::kBit:
      ResizeRightBottom(l, m, keep);
      break;
    case CSXDLBActiveZone::kBit:
      ResizeLeftBottom(l, m, keep);
      break;
    case CSXDLTActiveZone::kBit:
      ResizeLeftTop(l, m, keep);
      break;
    default:
      return;
  }
  const SXPointD after = GetSize();
  const bool right = bit == CSXDHRActiveZone::kBit || bit == CSXDRTActiveZone::kBit ||
                     bit == CSXDRBActiveZone::kBit;
  const bool left = bit == CSXDHLActiveZone::kBit || bit == CSXDLBActiveZone::kBit ||
                    bit == CSXDLTActiveZone::kBit;
  const bool bottom = bit == CSXDVBActiveZone::kBit || bit == CSXDRBActiveZone::kBit ||
                      bit == CSXDLBActiveZone::kBit;
  const bool top = bit == CSXDVTActiveZone::kBit || bit == CSXDRTActiveZone::kBit ||
                   bit == CSXDLTActiveZone::kBit;
  SXPointD now = GetDragRemainder();
  if (right) now.x += (after.x - before.x) - dx;
  if (left) now.x -= (after.x - before.x) + dx;
  if (bottom) now.y += (after.y - before.y) - dy;
  if (top) now.y -= (after.y - before.y) + dy;
  SetDragRemainder(now);
}

void CSXDDrawing::SetDragRemainder(const SXPointD& remainder) {
  if (!PeekDrag() && remainder == SXPointD()) return;
  Drag().dragRemainder = remainder;
  ReleaseLoose();
}

void CSXDDrawing::ResizeLeft(double d, bool keepAspect) {
  if (d == 0.0) return;
  const SXPointD s = GetSize();
  if (keepAspect && s.x != 0.0) {
    const double c = d * s.y / s.x;
    ResizeTop(c / 2, false);
    ResizeBottom(-c / 2, false);
    ResizeLeft(d, false);
    return;
  }
  const SXPointD min = GetMinSize();
  if (s.x - d < min.x) d = std::max(0.0, s.x - min.x);
  if (d == 0.0) return;
  const SXPointD o = GetOrigin();
  SetSizeBatched({s.x - d, s.y});
  if (EdgeResizeMovesOrigin()) SetOrigin({o.x + d, o.y});
}

void CSXDDrawing::ResizeRight(double d, bool keepAspect) {
  if (d == 0.0) return;
  const SXPointD s = GetSize();
  if (keepAspect && s.x != 0.0) {
    const double c = d * s.y / s.x;
    ResizeTop(-c / 2, false);
    ResizeBottom(c / 2, false);
    ResizeRight(d, false);
    return;
  }
  SetSizeBatched({std::max(s.x + d, GetMinSize().x), s.y});
}

void CSXDDrawing::ResizeTop(double d, bool keepAspect) {
  if (d == 0.0) return;
  const SXPointD s = GetSize();
  if (keepAspect && s.y != 0.0) {
    const double c = d * s.x / s.y;
    ResizeLeft(c / 2, false);
    ResizeRight(-c / 2, false);
    ResizeTop(d, false);
    return;
  }
  const SXPointD min = GetMinSize();
  if (s.y - d < min.y) d = std::max(0.0, s.y - min.y);
  if (d == 0.0) return;
  const SXPointD o = GetOrigin();
  SetSizeBatched({s.x, s.y - d});
  if (EdgeResizeMovesOrigin()) SetOrigin({o.x, o.y + d});
}

void CSXDDrawing::ResizeBottom(double d, bool keepAspect) {
  if (d == 0.0) return;
  const SXPointD s = GetSize();
  if (keepAspect && s.y != 0.0) {
    const double c = d * s.x / s.y;
    ResizeLeft(-c / 2, false);
    ResizeRight(c / 2, false);
    ResizeBottom(d, false);
    return;
  }
  SetSizeBatched({s.x, std::max(s.y + d, GetMinSize().y)});
}

void CSXDDrawing::ResizeLeftTop(double dx, double dy, bool keepAspect) {
  const SXPointD s = GetSize();
  if (keepAspect && s.y != 0.0) {
    const double f = s.x / s.y;
    if (s.x - dx <= f * (s.y - dy)) {
      dx = f * dy;
    } else {
      dy = dx / f;
    }
  }
  ResizeLeft(dx, false);
  ResizeTop(dy, false);
}

void CSXDDrawing::ResizeRightTop(double dx, double dy, bool keepAspect) {
  const SXPointD s = GetSize();
  if (keepAspect && s.y != 0.0) {
    const double f = s.x / s.y;
    if (dx + s.x <= (s.y - dy) * f) {
      dx = -(dy * f);
    } else {
      dy = -dx / f;
    }
  }
  ResizeRight(dx, false);
  ResizeTop(dy, false);
}

void CSXDDrawing::ResizeLeftBottom(double dx, double dy, bool keepAspect) {
  const SXPointD s = GetSize();
  if (keepAspect && s.y != 0.0) {
    const double f = s.x / s.y;
    if (s.x - dx <= (s.y + dy) * f) {
      dx = -(dy * f);
    } else {
      dy = -dx / f;
    }
  }
  ResizeLeft(dx, false);
  ResizeBottom(dy, false);
}

void CSXDDrawing::ResizeRightBottom(double dx, double dy, bool keepAspect) {
  const SXPointD s = GetSize();
  if (keepAspect && s.y != 0.0) {
    const double f = s.x / s.y;
    if (s.x + dx <= f * (s.y + dy)) {
      dx = f * dy;
    } else {
      dy = dx / f;
    }
  }
  ResizeRight(dx, false);
  ResizeBottom(dy, false);
}
