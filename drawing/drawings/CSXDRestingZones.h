#pragma once
// Zones of loaded drawings kept as their records until first used. A large page holds ten
// resize handles per topic, nearly all of them never touched: each is a record of a few dozen
// bytes instead of an object with its snapshots. The store reserves their ids; a look-up by id,
// a walk over the drawing's zones or any change makes the zone, equal to the one a load would
// have made and at rest (no undo step).

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "drawing/zones/CSXDActiveZone.h"

class CSXDDrawing;

// The records one drawing keeps; the source of their ids. A record names its geometry in the
// reader's table: the handles of drawings of one size stand alike, so few geometries are kept.
struct SXDRestingRecord {
  uint32_t geometry = 0;  // in the table
  int32_t id = -1;
  int32_t tag = 1;
  uint8_t handle = 0;  // the handle bit's place, 0 for bit 1
  bool active = true;
  bool heard = false;
  bool heardLoaded = false;
};

// The whole record of a zone from its compact one and the table its geometry is in.
SXDRestingZone SXDExpandResting(const SXDRestingRecord& record,
                                const std::vector<SXDGeometry>& geometries);

class CSXDRestingZones final : public ISXRestingSourceT<SXDClassID> {
 public:
  using SRecord = SXDRestingRecord;

  CSXDRestingZones(CSXDDrawing& owner, const std::vector<SXDGeometry>& geometries)
      : owner_(owner), geometries_(geometries) {}

  SXDClassID GetRestingClass(int32_t id) const override;
  bool IsRestingAlive(int32_t id) const override;
  CSXObjectT<SXDClassID>* GetRestingExemplar(int32_t id) const override;
  void StoreResting(int32_t id, CSXArch& ar) const override;
  CSXObjectT<SXDClassID>* MakeResting(int32_t id) override;

  SRecord* Find(int32_t id);
  const SRecord* Find(int32_t id) const;
  const SXDGeometry& GeometryOf(const SRecord& record) const {
    return geometries_[record.geometry];
  }
  // The whole record of the zone.
  SXDRestingZone Expand(const SRecord& record) const;

  std::vector<SRecord> records;

 private:
  CSXDDrawing& owner_;
  const std::vector<SXDGeometry>& geometries_;
};

// Keeps the resize handles of a load at rest: the records it read go to their drawings once the
// load has bound its references, when the load starts the undo history and the drawing's own
// zone list is all that names them.
class CSXDRestingZoneReader final : public ISXRestingReaderT<SXDClassID> {
 public:
  bool KeepsAtRest(SXDClassID classId) const override;
  void ExpectResting(size_t objects) override;
  bool ReadResting(CSXArch& ar, SXDClassID classId, int32_t storedId, int32_t id) override;
  void EndRestingLoad(CSXObjectManager_RTTIObject& store, bool ok) override;

  // A record of the load under way is made only when the load has ended.
  SXDClassID GetRestingClass(int32_t id) const override;
  bool IsRestingAlive(int32_t id) const override;
  CSXObjectT<SXDClassID>* GetRestingExemplar(int32_t id) const override;
  void StoreResting(int32_t id, CSXArch& ar) const override;
  CSXObjectT<SXDClassID>* MakeResting(int32_t id) override;

 private:
  // Compact from the start: a large page reads a million of them before the load ends.
  struct SPending {
    SXDRestingRecord record;
    int32_t storedParent = -1;
  };
  const SPending* Find(int32_t id) const;
  // The place of the geometry in the table, added when new.
  uint32_t GeometryIndex(const SXDGeometry& geometry);

  std::vector<SPending> pending_;
  // The size of the table before the load under way, which a failed load cuts it back to.
  uint32_t geometriesBefore_ = 0;
  // Geometries of records kept, by their bits (a geometry stores as its bits, so -0.0 is not 0.0).
  std::vector<SXDGeometry> geometries_;
  std::map<std::array<uint64_t, 5>, uint32_t> geometryIndex_;
};

// A zone of the class outside any store, for type checks; null for a class that is no zone.
CSXDActiveZone* SXDZoneExemplar(const ClassID* record);
