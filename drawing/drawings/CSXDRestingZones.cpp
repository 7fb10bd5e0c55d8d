#include "drawing/drawings/CSXDRestingZones.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/zones/CSXDClickZones.h"
#include "framework/core/CSXSmallPool.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {

// The zone classes kept at rest in the order of the record kinds: the handles by the place of
// their bit, then the text zone.
constexpr size_t kKinds = SXDRestingRecord::kEditText + 1;
const ClassID* const kKindClasses[kKinds] = {
    &CSXDHLActiveZone::classID, &CSXDHRActiveZone::classID, &CSXDVTActiveZone::classID,
    &CSXDVBActiveZone::classID, &CSXDRTActiveZone::classID, &CSXDRBActiveZone::classID,
    &CSXDLBActiveZone::classID, &CSXDLTActiveZone::classID, &CSXDEditTextActiveZone::classID,
};

// Their exemplars, in the same order. Made once and never freed: references are checked against
// them during every load, and a resting zone's is found by its kind without asking any class.
CSXDActiveZone* const* KindExemplars() {
  static CSXDActiveZone* const kZones[kKinds] = {
      new CSXDHLActiveZone(nullptr),       new CSXDHRActiveZone(nullptr),
      new CSXDVTActiveZone(nullptr),       new CSXDVBActiveZone(nullptr),
      new CSXDRTActiveZone(nullptr),       new CSXDRBActiveZone(nullptr),
      new CSXDLBActiveZone(nullptr),       new CSXDLTActiveZone(nullptr),
      new CSXDEditTextActiveZone(nullptr),
  };
  return kZones;
}

}  // namespace

CSXDActiveZone* SXDZoneExemplar(const ClassID* record) {
  for (size_t kind = 0; kind < kKinds; ++kind) {
    if (kKindClasses[kind] == record) return KindExemplars()[kind];
  }
  return nullptr;
}

CSXDActiveZone* SXDRestingExemplar(const SXDRestingRecord& record) {
  return record.kind < kKinds ? KindExemplars()[record.kind] : nullptr;
}

const ClassID* SXDRestingClass(const SXDRestingRecord& record) {
  if (record.kind == SXDRestingRecord::kEditText) return &CSXDEditTextActiveZone::classID;
  return record.kind < 8 ? SXDHandleRecord(int32_t{1} << record.kind) : nullptr;
}

int32_t SXDRestingHandleBit(const SXDRestingRecord& record) {
  return record.kind < 8 ? int32_t{1} << record.kind : 0;
}

namespace {

// The ids a zone list names without an object, on the stack: every drawing of a large page is
// asked for them as its load ends, and holds a dozen zones at most. A longer list is searched
// where it lies.
class CNamedAlone {
 public:
  explicit CNamedAlone(const SXDRefList<CSXDActiveZone>& zones) {
    for (const auto& ref : zones) {
      if (ref.GetObjectBase()) continue;
      if (count_ == kFew) {
        rest_ = zones;
        return;
      }
      const int32_t id = ref.GetID();
      if (count_ > 0 && ids_[count_ - 1] >= id) rising_ = false;
      ids_[count_++] = id;
    }
  }
  int32_t Count(int32_t id) const {
    if (rest_) {
      return static_cast<int32_t>(std::count_if(rest_->begin(), rest_->end(), [id](const auto& r) {
        return !r.GetObjectBase() && r.GetID() == id;
      }));
    }
    if (!rising_) return static_cast<int32_t>(std::count(ids_.begin(), ids_.begin() + count_, id));
    // Rising ids name each zone once, and the records are asked in the list's order: the one
    // after the last found is tried before the list is searched.
    if (next_ < count_ && ids_[next_] == id) {
      ++next_;
      return 1;
    }
    const auto end = ids_.begin() + count_;
    const auto at = std::lower_bound(ids_.begin(), end, id);
    if (at == end || *at != id) return 0;
    next_ = static_cast<size_t>(at - ids_.begin()) + 1;
    return 1;
  }

 private:
  static constexpr size_t kFew = 16;
  std::array<int32_t, kFew> ids_;
  size_t count_ = 0;
  bool rising_ = true;
  mutable size_t next_ = 0;
  std::optional<SXDRefList<CSXDActiveZone>> rest_;
};

}  // namespace

// ---- the lists of records

// Every list of a load is looked up as it is read: a record is hashed as the two words its
// fields fill without a gap.
static_assert(sizeof(SXDRestingRecord) == 2 * sizeof(uint64_t));

size_t CSXDRestingTable::Hash::operator()(const SList& list) const {
  uint64_t h = list.records.size();
  for (const SXDRestingRecord& r : list.records) {
    uint64_t words[2];
    std::memcpy(words, &r, sizeof words);
    h = (h ^ words[0]) * 0x9E3779B97F4A7C15ull;
    h = (h ^ words[1]) * 0x9E3779B97F4A7C15ull;
  }
  return static_cast<size_t>(h ^ (h >> 32));
}

const CSXDRestingTable::SList* CSXDRestingTable::Hold(std::vector<SXDRestingRecord>& records) {
  if (records.empty()) return nullptr;
  const SList** last = records.size() < kLastHeld ? &lastHeld_[records.size()] : nullptr;
  if (last && *last && (*last)->records == records) {
    ++(*last)->holders;
    return *last;
  }
  probe_.records.swap(records);
  auto it = lists_.find(probe_);
  probe_.records.swap(records);
  if (it == lists_.end()) it = lists_.insert(SList{records, 0, nullptr, this}).first;
  ++it->holders;
  if (last) *last = &*it;
  return &*it;
}

SXDRestingKept CSXDRestingTable::Keep(std::vector<SXDRestingRecord>& records) {
  SXDRestingKept kept;
  kept.first = records.empty() ? 0 : records.front().id;
  bool owned = false;
  for (SXDRestingRecord& record : records) {
    if (!owned && record.kind == SXDRestingRecord::kEditText) {
      kept.own = record.geometry;
      kept.ownId = record.id;
      record.geometry = kOwnGeometry;
      record.id = kOwnId;
      owned = true;
    } else {
      record.id -= kept.first;
    }
  }
  kept.list = Hold(records);
  return kept;
}

SXDRestingRecord SXDRestingKept::At(size_t index) const {
  SXDRestingRecord record = list->records[index];
  record.id = IdOf(record);
  if (record.geometry == CSXDRestingTable::kOwnGeometry) record.geometry = own;
  return record;
}

const CSXDRestingTable::SList* CSXDRestingTable::HoldAgain(const SList* list) {
  if (list) ++list->holders;
  return list;
}

const CSXDRestingTable::SList* CSXDRestingTable::HoldWithOwn(const SList* list,
                                                             const SXDRestingRecord& own) {
  if (!list->withOwn || !(list->ownAdded == own)) {
    std::vector<SXDRestingRecord> records;
    records.reserve(list->records.size() + 1);
    records = list->records;
    records.push_back(own);
    const SList* next = Hold(records);
    Release(std::exchange(list->withOwn, next));
    list->ownAdded = own;
  }
  return HoldAgain(list->withOwn);
}

void CSXDRestingTable::Release(const SList* list) {
  if (!list || --list->holders != 0) return;
  const SList* heard = list->heard;
  const SList* withOwn = list->withOwn;
  const size_t length = list->records.size();
  if (length < kLastHeld && lastHeld_[length] == list) lastHeld_[length] = nullptr;
  lists_.erase(lists_.find(*list));
  Release(heard);
  Release(withOwn);
}

const CSXDRestingTable::SList* CSXDRestingTable::Heard(const SList* list) {
  if (!list->heard) {
    std::vector<SXDRestingRecord> records = list->records;
    bool changed = false;
    for (SXDRestingRecord& r : records) {
      if (!r.heardLoaded) continue;
      r.heardLoaded = false;
      r.heard = true;
      changed = true;
    }
    // A list without such records is its own heard form, and holds no link to itself.
    if (!changed) return HoldAgain(list);
    list->heard = Hold(records);
  }
  return HoldAgain(list->heard);
}

// ---- the records of one drawing

void* CSXDRestingZones::operator new(size_t size) {
  return SXSmallAllocate(size);
}

void CSXDRestingZones::operator delete(void* block, size_t size) {
  SXSmallFree(block, size);
}

CSXDRestingZones::SRecord CSXDRestingZones::At(size_t index) const {
  return kept_.At(index);
}

std::optional<CSXDRestingZones::SRecord> CSXDRestingZones::Find(int32_t id) const {
  const SRecord* stored = FindStored(id);
  if (!stored) return std::nullopt;
  SRecord found = *stored;
  found.id = id;
  if (found.geometry == CSXDRestingTable::kOwnGeometry) found.geometry = kept_.own;
  return found;
}

std::vector<CSXDRestingZones::SRecord> CSXDRestingZones::Records() const {
  std::vector<SRecord> records;
  records.reserve(size());
  for (size_t i = 0; i < size(); ++i) records.push_back(At(i));
  return records;
}

void CSXDRestingZones::Assign(std::vector<SRecord>& records, CSXDRestingTable& table) {
  // Held before the old one goes: both may be the same list.
  const SXDRestingKept kept = table.Keep(records);
  CSXDRestingTable::Drop(kept_.list);
  kept_ = kept;
}

void CSXDRestingZones::Take(const SXDRestingKept& kept) {
  CSXDRestingTable::Drop(kept_.list);
  kept_ = kept;
}

template <class F>
void CSXDRestingZones::Rewrite(F change) {
  if (!kept_.list) return;
  std::vector<SRecord> records = Records();
  bool changed = false;
  for (SRecord& record : records) changed = change(record) || changed;
  if (changed) Assign(records, *kept_.list->table);
}

void CSXDRestingZones::Append(std::span<const SRecord> added, CSXDRestingTable& table) {
  if (added.empty()) return;
  // A text zone after records that hold none becomes the own one, the list's other records
  // unchanged (as Keep makes them): the list that adds it is kept with the list.
  const CSXDRestingTable::SList* list = kept_.list;
  if (added.size() == 1 && added[0].kind == SRecord::kEditText && list && list->table == &table &&
      std::none_of(list->records.begin(), list->records.end(),
                   [](const SRecord& r) { return r.kind == SRecord::kEditText; })) {
    SRecord own = added[0];
    own.id = CSXDRestingTable::kOwnId;
    own.geometry = CSXDRestingTable::kOwnGeometry;
    kept_.list = table.HoldWithOwn(list, own);
    kept_.own = added[0].geometry;
    kept_.ownId = added[0].id;
    CSXDRestingTable::Drop(list);
    return;
  }
  // Every new topic and its picture append their handles: the room of the records is kept
  // between calls, taken so that a call made meanwhile finds none and makes its own.
  thread_local std::vector<SRecord> spare;
  std::vector<SRecord> records = std::exchange(spare, {});
  records.clear();
  records.reserve(size() + added.size());
  for (size_t i = 0; i < size(); ++i) records.push_back(At(i));
  records.insert(records.end(), added.begin(), added.end());
  Assign(records, table);
  spare = std::move(records);
}

void CSXDRestingZones::HearLoaded(const SXDRefList<CSXDActiveZone>& zones) {
  const CSXDRestingTable::SList* list = kept_.list;
  if (!list || std::none_of(list->records.begin(), list->records.end(),
                            [](const SRecord& r) { return r.heardLoaded; })) {
    return;
  }
  const CNamedAlone named(zones);
  // Nearly always every record waits for a list that names it: the list's heard form is then
  // the one every drawing holding this list comes to.
  if (std::all_of(list->records.begin(), list->records.end(), [&](const SRecord& r) {
        return !r.heardLoaded || named.Count(kept_.IdOf(r)) > 0;
      })) {
    const CSXDRestingTable::SList* heard = list->table->Heard(list);
    CSXDRestingTable::Drop(list);
    kept_.list = heard;
    return;
  }
  Rewrite([&](SRecord& r) {
    if (!r.heardLoaded || named.Count(r.id) == 0) return false;
    r.heardLoaded = false;
    r.heard = true;
    return true;
  });
}

void CSXDRestingZones::Erase(int32_t id) {
  if (!kept_.list) return;
  std::vector<SRecord> records = Records();
  if (std::erase_if(records, [id](const SRecord& r) { return r.id == id; }) > 0) {
    Assign(records, *kept_.list->table);
  }
}

void CSXDRestingZones::Replace(const std::vector<SRecord>& records) {
  Rewrite([&](SRecord& r) {
    for (const SRecord& given : records) {
      if (given.id != r.id) continue;
      if (given == r) return false;
      r = given;
      return true;
    }
    return false;
  });
}

SXDRestingZone SXDExpandResting(const SXDRestingRecord& record,
                                const std::vector<SXDGeometry>& geometries) {
  SXDRestingZone zone;
  zone.geometry = geometries[record.geometry];
  zone.record = SXDRestingClass(record);
  zone.id = record.id;
  zone.tag = record.tag;
  zone.active = record.active;
  zone.heard = record.heard;
  zone.heardLoaded = record.heardLoaded;
  return zone;
}

SXDRestingZone CSXDRestingZones::Expand(const SRecord& record) const {
  return SXDExpandResting(record, kept_.list->table->geometries);
}

SXDClassID CSXDRestingZones::GetRestingClass(int32_t id) const {
  const SRecord* stored = FindStored(id);
  return stored ? SXDRestingClass(*stored) : nullptr;
}

bool CSXDRestingZones::IsRestingAlive(int32_t id) const {
  return FindStored(id) && !owner_.IsDeleted();
}

CSXObjectT<SXDClassID>* CSXDRestingZones::GetRestingExemplar(int32_t id) const {
  const SRecord* stored = FindStored(id);
  return stored ? SXDRestingExemplar(*stored) : nullptr;
}

void CSXDRestingZones::StoreResting(int32_t id, CSXArch& ar) const {
  const std::optional<SRecord> record = Find(id);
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
  return SXDHandleBit(classId) != 0 || classId == &CSXDEditTextActiveZone::classID;
}

void CSXDRestingZoneReader::ExpectResting(size_t objects) {
  // The groups are a small part of the objects and grow as they come: room reserved for every
  // object would stand empty.
  (void)objects;
  if (!Reading()) geometriesBefore_ = static_cast<uint32_t>(table_.geometries.size());
}

bool CSXDRestingZoneReader::ReadResting(CSXArch& ar, SXDClassID classId, int32_t storedId,
                                        int32_t id) {
  (void)storedId;
  if (!Reading()) geometriesBefore_ = static_cast<uint32_t>(table_.geometries.size());
  SXDRestingZone zone;
  zone.record = classId;
  zone.id = id;
  int32_t storedParent = -1;
  if (!CSXDActiveZone::ReadRestingRecord(ar, zone, storedParent)) return false;
  SXDRestingRecord record;
  record.id = id;
  record.tag = zone.tag;
  const int32_t bit = SXDHandleBit(classId);
  record.kind = bit != 0 ? static_cast<uint8_t>(std::countr_zero(static_cast<uint32_t>(bit)))
                         : SXDRestingRecord::kEditText;
  // Compared by bits, as the table keeps them.
  SLastGeometry& last = lastGeometry_[record.kind];
  if (last.index != UINT32_MAX &&
      std::memcmp(&last.geometry, &zone.geometry, sizeof(SXDGeometry)) == 0) {
    record.geometry = last.index;
  } else {
    record.geometry = GeometryIndex(zone.geometry);
    last = {zone.geometry, record.geometry};
  }
  record.active = zone.active;
  record.heard = zone.heard;
  record.heardLoaded = zone.heardLoaded;
  // A record without a parent stands alone: it is made as the load ends.
  if (storedParent != readingParent_ || storedParent == -1) EndGroup();
  readingParent_ = storedParent;
  reading_.push_back(record);
  return true;
}

void CSXDRestingZoneReader::CGroups::push_back(const SGroup& group) {
  static_assert(kBlockBytes == CSXSmallPool::kSlabBytes);
  static_assert(std::is_trivially_destructible_v<SGroup>);
  if (size_ == blocks_.size() * kPerBlock) {
    blocks_.push_back(static_cast<SGroup*>(::operator new(kBlockBytes)));
  }
  new (&blocks_[size_ / kPerBlock][size_ % kPerBlock]) SGroup(group);
  ++size_;
}

void CSXDRestingZoneReader::CGroups::Release(size_t block) {
  ::operator delete(blocks_[block]);
  blocks_[block] = nullptr;
}

void CSXDRestingZoneReader::CGroups::clear() {
  for (SGroup* block : blocks_) ::operator delete(block);
  std::vector<SGroup*>().swap(blocks_);
  size_ = 0;
}

void CSXDRestingZoneReader::EndGroup() {
  if (reading_.empty()) return;
  const SXDRestingKept kept = table_.Keep(reading_);
  groups_.push_back({kept.list, kept.first, kept.own, kept.ownId, readingParent_});
  // The records' storage serves the next group.
  reading_.clear();
}

std::optional<SXDRestingRecord> CSXDRestingZoneReader::Find(int32_t id) const {
  auto find = [id](const SXDRestingKept& kept) -> std::optional<SXDRestingRecord> {
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept.IdOf(kept.list->records[i]) == id) return kept.At(i);
    }
    return std::nullopt;
  };
  for (const SXDRestingRecord& record : reading_) {
    if (record.id == id) return record;
  }
  // Records are read in id order: the group is the last that starts at or before the id.
  size_t low = 0;
  size_t high = groups_.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (id < groups_[mid].first) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low != 0 ? find(groups_[low - 1].Kept()) : std::nullopt;
}

SXDClassID CSXDRestingZoneReader::GetRestingClass(int32_t id) const {
  const std::optional<SXDRestingRecord> record = Find(id);
  return record ? SXDRestingClass(*record) : nullptr;
}

bool CSXDRestingZoneReader::IsRestingAlive(int32_t id) const {
  return Find(id).has_value();
}

CSXObjectT<SXDClassID>* CSXDRestingZoneReader::GetRestingExemplar(int32_t id) const {
  const std::optional<SXDRestingRecord> record = Find(id);
  return record ? SXDRestingExemplar(*record) : nullptr;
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

namespace {

using GeometryBits = std::array<uint64_t, 5>;

GeometryBits BitsOf(const SXDGeometry& geometry) {
  static_assert(sizeof(SXDGeometry) == sizeof(GeometryBits));
  GeometryBits bits;
  std::memcpy(bits.data(), &geometry, sizeof bits);
  return bits;
}

// The top bits of the product: only they depend on every bit of the values, and the values of
// a geometry (sizes and places in whole points) differ in their top bits.
size_t HomeOf(const GeometryBits& bits, size_t tableSize) {
  uint64_t h = 0;
  for (uint64_t v : bits) h = (h ^ v) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> (64 - std::countr_zero(tableSize)));
}

}  // namespace

void CSXDRestingZoneReader::IndexGeometries(size_t count) {
  size_t size = 64;
  while (size < 2 * count) size *= 2;
  geometryPlaces_.assign(size, 0);
  laidHandles_ = {};
  ForgetBareHandles();
  lastGeometry_ = {};
  nextLaid_ = 0;
  const size_t mask = size - 1;
  for (size_t i = 0; i < table_.geometries.size(); ++i) {
    size_t at = HomeOf(BitsOf(table_.geometries[i]), size);
    while (geometryPlaces_[at] != 0) at = (at + 1) & mask;
    geometryPlaces_[at] = static_cast<uint32_t>(i + 1);
  }
}

uint32_t CSXDRestingZoneReader::GeometryIndex(const SXDGeometry& geometry) {
  const size_t count = table_.geometries.size();
  if (2 * (count + 1) > geometryPlaces_.size()) IndexGeometries(count + 1);
  const GeometryBits bits = BitsOf(geometry);
  const size_t mask = geometryPlaces_.size() - 1;
  for (size_t at = HomeOf(bits, geometryPlaces_.size());; at = (at + 1) & mask) {
    const uint32_t place = geometryPlaces_[at];
    if (place == 0) {
      geometryPlaces_[at] = static_cast<uint32_t>(count + 1);
      table_.geometries.push_back(geometry);
      return static_cast<uint32_t>(count);
    }
    if (BitsOf(table_.geometries[place - 1]) == bits) return place - 1;
  }
}

void CSXDRestingZoneReader::EndRestingLoad(CSXObjectManager_RTTIObject& store, bool ok) {
  EndGroup();
  readingParent_ = -1;
  CGroups groups;
  groups.swap(groups_);
  if (!ok) {
    for (size_t k = 0; k < groups.size(); ++k) {
      const SXDRestingKept kept = groups[k].Kept();
      for (size_t i = 0; i < kept.size(); ++i) store.ForgetResting(kept.At(i).id, this);
      table_.Release(kept.list);
    }
    // The geometries only this load's records named go with them.
    if (!groups.empty() && geometriesBefore_ < table_.geometries.size()) {
      table_.geometries.resize(geometriesBefore_);
      IndexGeometries(table_.geometries.size());
    }
    return;
  }
  // Only a load that starts the history (a document's open): a zone made after a load that
  // can be undone would miss from the load's step.
  CSXStateUndoManager* undo = store.GetContext() ? store.GetContext()->GetUndoManager() : nullptr;
  const bool atRest = undo && undo->IsStepBaseline();
  CSXDDrawing* adopting = nullptr;
  std::vector<SXDRestingRecord> adopted;
  // The records of one drawing are read one after the other: its list is looked at once.
  CSXDDrawing* gathered = nullptr;
  std::optional<CNamedAlone> named;
  auto adopt = [&] {
    if (adopting) adopting->AdoptRestingZones(adopted, table_, store, this);
    adopted.clear();
    adopting = nullptr;
  };
  // The records of one parent come one after the other: it is found once for all of them.
  int32_t lastStoredParent = -1;
  CSXDObject* parent = nullptr;
  CSXDDrawing* drawing = nullptr;
  for (size_t k = 0; k < groups.size(); ++k) {
    groups.ReleaseBefore(k);
    const SGroup& g = groups[k];
    const SXDRestingKept kept = g.Kept();
    for (size_t i = 0; i < kept.size(); ++i) {
      const SXDRestingRecord record = kept.At(i);
      const int32_t id = record.id;
      if (g.storedParent != lastStoredParent || g.storedParent == -1) {
        lastStoredParent = g.storedParent;
        // The parent as the load binds references: an object read in this load.
        const int32_t parentId = g.storedParent == -1 ? -1 : store.FindLoadedId(g.storedParent);
        CSXObjectT<SXDClassID>* found = parentId >= 0 ? store.FindObject(parentId) : nullptr;
        parent = SXDCast<CSXDObject>(found);
        drawing = SXDCast<CSXDDrawing>(found);
      }
      // Kept at rest when the drawing is all that names the zone: a made zone is bound in
      // every reference, a zone at rest only in the drawing's list and the fields it binds as
      // it makes the zone.
      int32_t listed = 0;
      if (drawing && drawing->IsAlive()) {
        if (drawing != gathered) {
          named.emplace(drawing->ZoneRefs());
          gathered = drawing;
        }
        listed = named->Count(id);
        if (listed > 0) listed += drawing->CountZoneFieldRefs(id);
      }
      if (atRest && listed > 0 && listed == store.CountRestingRefs(id)) {
        // The records of one drawing in the group go to it together.
        if (drawing != adopting) adopt();
        adopting = drawing;
        adopted.push_back(record);
        continue;
      }
      // Made as the load would have made it: the load's step records it.
      const SXDRestingZone zone = SXDExpandResting(record, table_.geometries);
      auto* made = SXDCast<CSXDActiveZone>(store.MakeReserved(zone.record, id));
      if (made) made->TakeRestingRecord(zone, parent);
      // The zone made may be the next record's parent.
      lastStoredParent = -1;
    }
    // A drawing that keeps every record of the group alone takes the group's list as it is;
    // other records go now, so that the next group starts alone (a drawing whose records come
    // in two groups, around a child's, has the second appended as before).
    if (adopted.size() == kept.size() && adopting &&
        adopting->AdoptRestingZones(kept, store, this)) {
      adopted.clear();
      adopting = nullptr;
    }
    adopt();
    table_.Release(kept.list);
  }
  adopt();
}

const CSXDRestingTable::SList* CSXDRestingZoneReader::HoldBareHandles(int32_t asked,
                                                                      const SXPointD& size) {
  for (SBareHandles& bare : bareHandles_) {
    if (bare.list && bare.asked == asked && std::memcmp(&bare.size, &size, sizeof size) == 0) {
      ++bare.asks;
      return CSXDRestingTable::HoldAgain(bare.list);
    }
  }
  return nullptr;
}

void CSXDRestingZoneReader::RememberBareHandles(int32_t asked, const SXPointD& size,
                                                const CSXDRestingTable::SList* list) {
  if (!list) return;
  // Most topics of a page have sizes of their own; their pictures share one.
  SBareHandles* least = &bareHandles_[0];
  for (SBareHandles& bare : bareHandles_) {
    if (!bare.list) {
      least = &bare;
      break;
    }
    if (bare.asks < least->asks) least = &bare;
  }
  CSXDRestingTable::Drop(least->list);
  *least = {size, asked, 0, CSXDRestingTable::HoldAgain(list)};
}

void CSXDRestingZoneReader::ForgetBareHandles() {
  for (SBareHandles& bare : bareHandles_) {
    CSXDRestingTable::Drop(bare.list);
    bare = {};
  }
}
