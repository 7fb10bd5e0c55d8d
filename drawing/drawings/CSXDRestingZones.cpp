#include "drawing/drawings/CSXDRestingZones.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "drawing/drawings/CSXDDrawing.h"
#include "framework/undo/CSXStateUndoManager.h"

CSXDActiveZone* SXDZoneExemplar(const ClassID* record) {
  // Made once and never freed: references are checked against them during every load.
  static CSXDActiveZone* const kHandles[] = {
      new CSXDHLActiveZone(nullptr), new CSXDHRActiveZone(nullptr), new CSXDVTActiveZone(nullptr),
      new CSXDVBActiveZone(nullptr), new CSXDRTActiveZone(nullptr), new CSXDRBActiveZone(nullptr),
      new CSXDLBActiveZone(nullptr), new CSXDLTActiveZone(nullptr),
  };
  for (CSXDActiveZone* zone : kHandles) {
    if (zone->GetClassID() == record) return zone;
  }
  return nullptr;
}

// ---- the records of one drawing

CSXDRestingZones::SRecord* CSXDRestingZones::Find(int32_t id) {
  for (SRecord& record : records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

const CSXDRestingZones::SRecord* CSXDRestingZones::Find(int32_t id) const {
  return const_cast<CSXDRestingZones*>(this)->Find(id);
}

SXDRestingZone SXDExpandResting(const SXDRestingRecord& record,
                                const std::vector<SXDGeometry>& geometries) {
  SXDRestingZone zone;
  zone.geometry = geometries[record.geometry];
  zone.record = SXDHandleRecord(int32_t{1} << record.handle);
  zone.id = record.id;
  zone.tag = record.tag;
  zone.active = record.active;
  zone.heard = record.heard;
  zone.heardLoaded = record.heardLoaded;
  return zone;
}

SXDRestingZone CSXDRestingZones::Expand(const SRecord& record) const {
  return SXDExpandResting(record, geometries_);
}

SXDClassID CSXDRestingZones::GetRestingClass(int32_t id) const {
  const SRecord* record = Find(id);
  return record ? SXDHandleRecord(int32_t{1} << record->handle) : nullptr;
}

bool CSXDRestingZones::IsRestingAlive(int32_t id) const {
  return Find(id) && !owner_.IsDeleted();
}

CSXObjectT<SXDClassID>* CSXDRestingZones::GetRestingExemplar(int32_t id) const {
  return SXDZoneExemplar(GetRestingClass(id));
}

void CSXDRestingZones::StoreResting(int32_t id, CSXArch& ar) const {
  const SRecord* record = Find(id);
  CSXObjectManager_RTTIObject* om = owner_.GetObjects();
  if (!record || !om) {
    ar.SetError();
    return;
  }
  CSXDActiveZone::StoreRestingRecord(ar, *om, Expand(*record), &owner_);
}

CSXObjectT<SXDClassID>* CSXDRestingZones::MakeResting(int32_t id) {
  // The owner may free this list as it makes the last record: nothing of it is touched after.
  return owner_.MakeRestingZone(id);
}

// ---- the reader of a load

bool CSXDRestingZoneReader::KeepsAtRest(SXDClassID classId) const {
  return SXDHandleBit(classId) != 0;
}

void CSXDRestingZoneReader::ExpectResting(size_t objects) {
  if (pending_.empty()) geometriesBefore_ = static_cast<uint32_t>(geometries_.size());
  // At most one record per object: the room is reserved once instead of copied as it grows.
  pending_.reserve(pending_.size() + objects);
}

bool CSXDRestingZoneReader::ReadResting(CSXArch& ar, SXDClassID classId, int32_t storedId,
                                        int32_t id) {
  (void)storedId;
  if (pending_.empty()) geometriesBefore_ = static_cast<uint32_t>(geometries_.size());
  SXDRestingZone zone;
  zone.record = classId;
  zone.id = id;
  SPending pending;
  if (!CSXDActiveZone::ReadRestingRecord(ar, zone, pending.storedParent)) return false;
  SXDRestingRecord& record = pending.record;
  record.geometry = GeometryIndex(zone.geometry);
  record.id = id;
  record.tag = zone.tag;
  record.handle =
      static_cast<uint8_t>(std::countr_zero(static_cast<uint32_t>(SXDHandleBit(classId))));
  record.active = zone.active;
  record.heard = zone.heard;
  record.heardLoaded = zone.heardLoaded;
  pending_.push_back(pending);
  return true;
}

const CSXDRestingZoneReader::SPending* CSXDRestingZoneReader::Find(int32_t id) const {
  // Records are read in id order.
  auto it = std::lower_bound(pending_.begin(), pending_.end(), id,
                             [](const SPending& p, int32_t key) { return p.record.id < key; });
  return it != pending_.end() && it->record.id == id ? &*it : nullptr;
}

SXDClassID CSXDRestingZoneReader::GetRestingClass(int32_t id) const {
  const SPending* p = Find(id);
  return p ? SXDHandleRecord(int32_t{1} << p->record.handle) : nullptr;
}

bool CSXDRestingZoneReader::IsRestingAlive(int32_t id) const {
  return Find(id) != nullptr;
}

CSXObjectT<SXDClassID>* CSXDRestingZoneReader::GetRestingExemplar(int32_t id) const {
  return SXDZoneExemplar(GetRestingClass(id));
}

void CSXDRestingZoneReader::StoreResting(int32_t id, CSXArch& ar) const {
  // No store runs while a load is open.
  (void)id;
  ar.SetError();
}

CSXObjectT<SXDClassID>* CSXDRestingZoneReader::MakeResting(int32_t id) {
  (void)id;
  return nullptr;
}

uint32_t CSXDRestingZoneReader::GeometryIndex(const SXDGeometry& geometry) {
  static_assert(sizeof(SXDGeometry) == sizeof(std::array<uint64_t, 5>));
  std::array<uint64_t, 5> bits;
  std::memcpy(bits.data(), &geometry, sizeof bits);
  auto [it, added] = geometryIndex_.try_emplace(bits, static_cast<uint32_t>(geometries_.size()));
  if (added) geometries_.push_back(geometry);
  return it->second;
}

void CSXDRestingZoneReader::EndRestingLoad(CSXObjectManager_RTTIObject& store, bool ok) {
  std::vector<SPending> pending;
  pending.swap(pending_);
  if (!ok) {
    for (const SPending& p : pending) store.ForgetResting(p.record.id, this);
    // The geometries only this load's records named go with them.
    if (!pending.empty() && geometriesBefore_ < geometries_.size()) {
      geometries_.resize(geometriesBefore_);
      std::erase_if(geometryIndex_,
                    [this](const auto& entry) { return entry.second >= geometriesBefore_; });
    }
    return;
  }
  // Only a load that starts the history (a document's open): a zone made after a load that
  // can be undone would miss from the load's step.
  CSXStateUndoManager* undo = store.GetContext() ? store.GetContext()->GetUndoManager() : nullptr;
  const bool atRest = undo && undo->IsStepBaseline();
  for (const SPending& p : pending) {
    const int32_t id = p.record.id;
    // The parent as the load binds references: an object read in this load.
    const int32_t parentId = p.storedParent == -1 ? -1 : store.FindLoadedId(p.storedParent);
    CSXObjectT<SXDClassID>* found = parentId >= 0 ? store.FindObject(parentId) : nullptr;
    auto* parent = SXDCast<CSXDObject>(found);
    auto* drawing = SXDCast<CSXDDrawing>(found);
    // Kept at rest when the drawing's own list is all that names the zone: a made zone is bound
    // in every reference, a zone at rest only in that list.
    int32_t listed = 0;
    if (drawing && drawing->IsAlive()) {
      for (const auto& ref : drawing->ZoneRefs()) {
        if (!ref.GetObjectBase() && ref.GetID() == id) ++listed;
      }
    }
    if (atRest && listed > 0 && listed == store.CountRestingRefs(id)) {
      drawing->AdoptRestingZone(p.record, geometries_, store, this);
      continue;
    }
    // Made as the load would have made it: the load's step records it.
    const SXDRestingZone zone = SXDExpandResting(p.record, geometries_);
    auto* made = SXDCast<CSXDActiveZone>(store.MakeReserved(zone.record, id));
    if (made) made->TakeRestingRecord(zone, parent);
  }
}
