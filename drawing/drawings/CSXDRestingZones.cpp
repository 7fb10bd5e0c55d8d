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

SXDRestingZone CSXDRestingZones::Expand(const SRecord& record) const {
  SXDRestingZone zone;
  zone.geometry = GeometryOf(record);
  zone.record = SXDHandleRecord(int32_t{1} << record.handle);
  zone.id = record.id;
  zone.tag = record.tag;
  zone.active = record.active;
  zone.heard = record.heard;
  zone.heardLoaded = record.heardLoaded;
  return zone;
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

bool CSXDRestingZoneReader::ReadResting(CSXArch& ar, SXDClassID classId, int32_t storedId,
                                        int32_t id) {
  (void)storedId;
  SPending pending;
  pending.zone.record = classId;
  pending.zone.id = id;
  if (!CSXDActiveZone::ReadRestingRecord(ar, pending.zone, pending.storedParent)) return false;
  pending_.push_back(pending);
  return true;
}

const CSXDRestingZoneReader::SPending* CSXDRestingZoneReader::Find(int32_t id) const {
  // Records are read in id order.
  auto it = std::lower_bound(pending_.begin(), pending_.end(), id,
                             [](const SPending& p, int32_t key) { return p.zone.id < key; });
  return it != pending_.end() && it->zone.id == id ? &*it : nullptr;
}

SXDClassID CSXDRestingZoneReader::GetRestingClass(int32_t id) const {
  const SPending* p = Find(id);
  return p ? p->zone.record : nullptr;
}

bool CSXDRestingZoneReader::IsRestingAlive(int32_t id) const {
  return Find(id) != nullptr;
}

CSXObjectT<SXDClassID>* CSXDRestingZoneReader::GetRestingExemplar(int32_t id) const {
  const SPending* p = Find(id);
  return p ? SXDZoneExemplar(p->zone.record) : nullptr;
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
    for (const SPending& p : pending) store.ForgetResting(p.zone.id, this);
    return;
  }
  // Only a load that starts the history (a document's open): a zone made after a load that
  // can be undone would miss from the load's step.
  CSXStateUndoManager* undo = store.GetContext() ? store.GetContext()->GetUndoManager() : nullptr;
  const bool atRest = undo && undo->IsStepBaseline();
  for (const SPending& p : pending) {
    const int32_t id = p.zone.id;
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
      SXDRestingRecord record;
      record.geometry = GeometryIndex(p.zone.geometry);
      record.id = id;
      record.tag = p.zone.tag;
      record.handle = static_cast<uint8_t>(
          std::countr_zero(static_cast<uint32_t>(SXDHandleBit(p.zone.record))));
      record.active = p.zone.active;
      record.heard = p.zone.heard;
      record.heardLoaded = p.zone.heardLoaded;
      drawing->AdoptRestingZone(record, geometries_, store, this);
      continue;
    }
    // Made as the load would have made it: the load's step records it.
    auto* zone = SXDCast<CSXDActiveZone>(store.MakeReserved(p.zone.record, id));
    if (zone) zone->TakeRestingRecord(p.zone, parent);
  }
}
