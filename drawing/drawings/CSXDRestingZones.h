#pragma once
// Zones of loaded drawings kept as their records until first used. A large page holds ten
// resize handles per topic, nearly all of them never touched: each is a record of a few dozen
// bytes instead of an object with its snapshots. The store reserves their ids; a look-up by id,
// a walk over the drawing's zones or any change makes the zone, equal to the one a load would
// have made and at rest (no undo step).

#include <cstdint>
#include <vector>

#include "drawing/zones/CSXDActiveZone.h"

class CSXDDrawing;

// The records one drawing keeps; the source of their ids.
class CSXDRestingZones final : public ISXRestingSourceT<SXDClassID> {
 public:
  explicit CSXDRestingZones(CSXDDrawing& owner) : owner_(owner) {}

  SXDClassID GetRestingClass(int32_t id) const override;
  bool IsRestingAlive(int32_t id) const override;
  CSXObjectT<SXDClassID>* GetRestingExemplar(int32_t id) const override;
  void StoreResting(int32_t id, CSXArch& ar) const override;
  CSXObjectT<SXDClassID>* MakeResting(int32_t id) override;

  SXDRestingZone* Find(int32_t id);
  const SXDRestingZone* Find(int32_t id) const;

  std::vector<SXDRestingZone> records;

 private:
  CSXDDrawing& owner_;
};

// Keeps the resize handles of a load at rest: the records it read go to their drawings once the
// load has bound its references, when the load starts the undo history and the drawing's own
// zone list is all that names them.
class CSXDRestingZoneReader final : public ISXRestingReaderT<SXDClassID> {
 public:
  bool KeepsAtRest(SXDClassID classId) const override;
  bool ReadResting(CSXArch& ar, SXDClassID classId, int32_t storedId, int32_t id) override;
  void EndRestingLoad(CSXObjectManager_RTTIObject& store, bool ok) override;

  // A record of the load under way is made only when the load has ended.
  SXDClassID GetRestingClass(int32_t id) const override;
  bool IsRestingAlive(int32_t id) const override;
  CSXObjectT<SXDClassID>* GetRestingExemplar(int32_t id) const override;
  void StoreResting(int32_t id, CSXArch& ar) const override;
  CSXObjectT<SXDClassID>* MakeResting(int32_t id) override;

 private:
  struct SPending {
    SXDRestingZone zone;
    int32_t storedParent = -1;
  };
  const SPending* Find(int32_t id) const;

  std::vector<SPending> pending_;
};

// A zone of the class outside any store, for type checks; null for a class that is no zone.
CSXDActiveZone* SXDZoneExemplar(const ClassID* record);
