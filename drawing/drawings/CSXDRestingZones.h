#pragma once
// Zones of loaded drawings kept as their records until first used. A large page holds ten
// resize handles and a text zone per topic, nearly all of them never touched: each is a record
// of a few dozen bytes instead of an object with its snapshots. The store reserves their ids; a
// look-up by id, a walk over the drawing's zones or any change makes the zone, equal to the one a
// load would have made and at rest (no undo step).

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "drawing/zones/CSXDActiveZone.h"

class CSXDDrawing;

// The record of one zone kept at rest. A record names its geometry in the reader's table: the
// handles of drawings of one size stand alike, so few geometries are kept.
struct SXDRestingRecord {
  // The kinds after the handles' (each the place of its handle bit, 0 for bit 1).
  static constexpr uint8_t kEditText = 8;

  uint32_t geometry = 0;  // in the table
  int32_t id = -1;
  int32_t tag = 1;
  uint8_t kind = 0;
  bool active = true;
  bool heard = false;
  bool heardLoaded = false;
  bool operator==(const SXDRestingRecord&) const = default;
};

struct SXDRestingKept;

// The geometries and the record lists of the drawings of a kernel. A list is kept once for all
// drawings whose records differ only by where their ids start (every picture of a large page
// holds the same eight handles), its ids counted from its drawing's first; it is never changed,
// and a drawing that changes its records holds another list.
class CSXDRestingTable {
 public:
  struct SList {
    std::vector<SXDRestingRecord> records;  // ids from the first record's, which is 0
    mutable uint32_t holders = 0;
    // The same records, each read to be heard now heard (see HearLoaded), held for this list:
    // every drawing that holds this one comes to it as its load ends.
    mutable const SList* heard = nullptr;
    // The table that keeps the list: a drawing reaches it through the list it holds, and
    // needs no place of its own for it (a large page holds hundreds of thousands of them).
    CSXDRestingTable* table = nullptr;
    // Whether a drawing whose zone list names these records in their order holds only handles
    // at rest where its size lays them (CSXDDrawing::OnlyRestingHandlesWhereLaid), for the size
    // last asked: every move of a drawing asks, and the drawings of one list share a size.
    mutable SXPointD laidSize{};
    mutable int8_t laid = -1;  // -1 while not asked
    // These records and one text zone of the holder's own after them, held for this list, and
    // that record as the list keeps it: every new topic of a page built in one go adds its text
    // zone to the handles it holds alike.
    mutable const SList* withOwn = nullptr;
    mutable SXDRestingRecord ownAdded{};
  };

  // The list of the records given (ids from the first), held once more; null for none. The
  // records are lent for the look-up, as they were on return, and copied only into a list not
  // kept yet.
  const SList* Hold(std::vector<SXDRestingRecord>& records);
  // The records given (each with its own id and geometry, rewritten to the list's) as a
  // drawing holds them, held once more.
  SXDRestingKept Keep(std::vector<SXDRestingRecord>& records);
  // The list held once more.
  static const SList* HoldAgain(const SList* list);
  // The list's records and the text zone record after them (as a list keeps its holder's own),
  // held once more; the list must hold no text zone.
  const SList* HoldWithOwn(const SList* list, const SXDRestingRecord& own);
  void Release(const SList* list);
  // Releases the list in the table that keeps it; nothing for none.
  static void Drop(const SList* list) {
    if (list) list->table->Release(list);
  }
  // The list's records heard, held once more for the caller.
  const SList* Heard(const SList* list);

  std::vector<SXDGeometry> geometries;

  // What a list names for its first text zone's geometry and id: those its holder keeps.
  static constexpr uint32_t kOwnGeometry = ~uint32_t{0};
  static constexpr int32_t kOwnId = INT32_MIN;

 private:
  struct Hash {
    size_t operator()(const SList& list) const;
  };
  struct Same {
    bool operator()(const SList& a, const SList& b) const { return a.records == b.records; }
  };
  std::unordered_set<SList, Hash, Same> lists_;
  // The list last held of each short length: the handles of a page's pictures, and the text
  // zones its topics keep apart, are lists alike one after the other, found without the hash.
  static constexpr size_t kLastHeld = 16;
  std::array<const SList*, kLastHeld> lastHeld_{};
  // The key a look-up compares, its records lent by the caller: nearly every list asked for
  // is kept already, and is found without a copy.
  SList probe_;
};

// A list as one drawing holds it: its ids counted from `first`, and the geometry and id of its
// first text zone kept apart (a text zone stands where its drawing's text does), so that the
// handles of drawings alike share the list.
struct SXDRestingKept {
  const CSXDRestingTable::SList* list = nullptr;
  int32_t first = 0;
  uint32_t own = 0;
  int32_t ownId = -1;

  size_t size() const { return list ? list->records.size() : 0; }
  // The record at the place with its own id and geometry.
  SXDRestingRecord At(size_t index) const;
  int32_t IdOf(const SXDRestingRecord& stored) const {
    return stored.id == CSXDRestingTable::kOwnId ? ownId : stored.id + first;
  }
};

// The class of the record's zone.
const ClassID* SXDRestingClass(const SXDRestingRecord& record);
// The zone of that class outside any store (as SXDZoneExemplar gives it), null for none.
CSXDActiveZone* SXDRestingExemplar(const SXDRestingRecord& record);
// The handle bit of the record's zone, 0 for a zone that is no handle.
int32_t SXDRestingHandleBit(const SXDRestingRecord& record);

// The whole record of a zone from its compact one and the table its geometry is in.
SXDRestingZone SXDExpandResting(const SXDRestingRecord& record,
                                const std::vector<SXDGeometry>& geometries);

// The records one drawing keeps, the source of their ids: a list of the table, where its ids
// start, and the id and geometry of its text zone. A text zone stands where its drawing's text
// does, and is made apart from its handles: kept beside the list, these leave the list shared.
class CSXDRestingZones final : public ISXRestingSourceT<SXDClassID> {
 public:
  using SRecord = SXDRestingRecord;

  explicit CSXDRestingZones(CSXDDrawing& owner) : owner_(owner) {}
  CSXDRestingZones(const CSXDRestingZones&) = delete;
  CSXDRestingZones& operator=(const CSXDRestingZones&) = delete;
  ~CSXDRestingZones() override { CSXDRestingTable::Drop(kept_.list); }

  // One for each drawing with a handle at rest: from the small pools.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  SXDClassID GetRestingClass(int32_t id) const override;
  bool IsRestingAlive(int32_t id) const override;
  CSXObjectT<SXDClassID>* GetRestingExemplar(int32_t id) const override;
  void StoreResting(int32_t id, CSXArch& ar) const override;
  CSXObjectT<SXDClassID>* MakeResting(int32_t id) override;

  size_t size() const { return kept_.size(); }
  bool empty() const { return size() == 0; }
  const SXDRestingKept& Kept() const { return kept_; }
  // The record at the place, its id the zone's own.
  SRecord At(size_t index) const;
  std::optional<SRecord> Find(int32_t id) const;
  // The same, tried first at the place given: a walk over a zone list meets the records in
  // their order, and finds each where it looks first.
  std::optional<SRecord> FindAt(int32_t id, size_t place) const {
    if (kept_.list && place < kept_.list->records.size() &&
        kept_.IdOf(kept_.list->records[place]) == id) {
      return kept_.At(place);
    }
    return Find(id);
  }
  // Adds the records (each with its own id, their geometries in the table) after those kept.
  void Append(std::span<const SRecord> records, CSXDRestingTable& table);
  // Keeps the list held for the caller in place of none: a load's records of one drawing.
  void Take(const SXDRestingKept& kept);
  void Erase(int32_t id);
  // Puts each record given (its own id, its geometry in the table) in place of the one kept under
  // its id; one not kept is left out.
  void Replace(const std::vector<SRecord>& records);
  // As a load's end does to a made zone: each record the list names by its id alone that was
  // read with its parent listening is now heard by it.
  void HearLoaded(const SXDRefList<CSXDActiveZone>& zones);
  const SXDGeometry& GeometryOf(const SRecord& record) const {
    return kept_.list->table->geometries[record.geometry];
  }
  // The whole record of the zone.
  SXDRestingZone Expand(const SRecord& record) const;

 private:
  // Names the list of the records the function changed (each given with its own id; it answers
  // whether it changed the record).
  template <class F>
  void Rewrite(F change);
  std::vector<SRecord> Records() const;
  // Keeps the records given (their ids and geometries rewritten to the list's).
  void Assign(std::vector<SRecord>& records, CSXDRestingTable& table);
  // The first record of the list its id names, as the list keeps it; null for none.
  const SRecord* FindStored(int32_t id) const {
    if (!kept_.list) return nullptr;
    for (const SRecord& record : kept_.list->records) {
      if (kept_.IdOf(record) == id) return &record;
    }
    return nullptr;
  }

  CSXDDrawing& owner_;
  SXDRestingKept kept_;
};

// Keeps the resize handles and text zones of a load at rest: the records it read go to their
// drawings once the load has bound its references, when the load starts the undo history and
// nothing but the drawing names them (its zone list, and what CountZoneFieldRefs counts).
class CSXDRestingZoneReader final : public ISXRestingReaderT<SXDClassID> {
 public:
  CSXDRestingZoneReader() = default;
  CSXDRestingZoneReader(const CSXDRestingZoneReader&) = delete;
  CSXDRestingZoneReader& operator=(const CSXDRestingZoneReader&) = delete;
  ~CSXDRestingZoneReader() override { ForgetBareHandles(); }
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

  // For records of zones made at rest outside a load (by a drawing new in the open step): the
  // table they are kept in, and the place of a geometry there, added when new.
  CSXDRestingTable& Table() { return table_; }
  uint32_t KeepGeometry(const SXDGeometry& geometry) { return GeometryIndex(geometry); }
  // Whether the store, this reader's own, makes zones of the class: a zone made at rest is made
  // of its record's class when it wakes. A store's creators are only added, so a yes is kept
  // (every new topic of a page built in one go asks for its text zone's class).
  bool StoreMakes(CSXObjectManager_RTTIObject& store, const ClassID* record) {
    for (const ClassID* made : storeMakes_) {
      if (made == record) return true;
    }
    if (!store.HasCreator(record)) return false;
    storeMakes_[nextMakes_] = record;
    nextMakes_ = (nextMakes_ + 1) % storeMakes_.size();
    return true;
  }
  // The same for the geometry `place` gives a handle laid on a drawing of the size, its corner
  // handles at the top and bottom or not. The places of the last few sizes asked are
  // remembered: every new topic's picture is made at one size.
  template <class F>
  uint32_t KeepHandleGeometry(int32_t bit, const SXPointD& size, bool top, bool bottom, F place);
  // The list of the handles `asked` laid at rest on a bare drawing of the size (ids from 0),
  // held once more for the caller; null when not remembered. Every new picture of a page built
  // in one go holds the same one.
  const CSXDRestingTable::SList* HoldBareHandles(int32_t asked, const SXPointD& size);
  // Remembers the list (held by the caller) for the handles and size, in place of the one least
  // asked for.
  void RememberBareHandles(int32_t asked, const SXPointD& size,
                           const CSXDRestingTable::SList* list);

 private:
  // The records of one parent kept as a drawing keeps them: a large page reads a million
  // records before the load ends, nearly all of them in lists that many drawings share, and a
  // drawing that keeps all of its own takes the list as it is.
  struct SGroup {
    // The kept list's fields laid out flat, with the parent in what would be its padding.
    const CSXDRestingTable::SList* list = nullptr;
    int32_t first = 0;
    uint32_t own = 0;
    int32_t ownId = -1;
    int32_t storedParent = -1;
    SXDRestingKept Kept() const { return {list, first, own, ownId}; }
  };

  // The groups of a load, hundreds of thousands on a large page, in blocks the size of the
  // small pools' slabs: a list grown by doubling stood at the top of the open's memory beside
  // its last copy, and a block given back as the load's end walks past it serves a slab.
  class CGroups {
   public:
    CGroups() = default;
    CGroups(const CGroups&) = delete;
    CGroups& operator=(const CGroups&) = delete;
    ~CGroups() { clear(); }
    void swap(CGroups& other) noexcept {
      blocks_.swap(other.blocks_);
      std::swap(size_, other.size_);
    }

    void push_back(const SGroup& group);
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const SGroup& operator[](size_t i) const { return blocks_[i / kPerBlock][i % kPerBlock]; }
    // Gives back the block that ends before `i`, asked with each place in turn from the first:
    // the groups before it are never read again.
    void ReleaseBefore(size_t i) {
      if (i % kPerBlock == 0 && i != 0) Release(i / kPerBlock - 1);
    }
    void clear();

   private:
    void Release(size_t block);

    static constexpr size_t kBlockBytes = size_t{32} * 1024;
    static constexpr size_t kPerBlock = kBlockBytes / sizeof(SGroup);
    std::vector<SGroup*> blocks_;
    size_t size_ = 0;
  };

  std::optional<SXDRestingRecord> Find(int32_t id) const;
  // The place of the geometry in the table, added when new.
  uint32_t GeometryIndex(const SXDGeometry& geometry);
  // Keeps the records of the parent being read as a group.
  void EndGroup();
  bool Reading() const { return !groups_.empty() || !reading_.empty(); }

  // In the order they were read, which is that of their ids.
  CGroups groups_;
  // The records of the parent being read, and that parent's stored id.
  std::vector<SXDRestingRecord> reading_;
  int32_t readingParent_ = -1;
  // The size of the table before the load under way, which a failed load cuts it back to.
  uint32_t geometriesBefore_ = 0;
  // Makes the table of places for the geometries kept, with room for at least `count`.
  void IndexGeometries(size_t count);
  // The geometry last kept for each kind of record, and its place: the handles of a page's
  // pictures (most of its records) stand alike, and are placed without the table's hash.
  struct SLastGeometry {
    SXDGeometry geometry;
    uint32_t index = UINT32_MAX;
  };
  std::array<SLastGeometry, SXDRestingRecord::kEditText + 1> lastGeometry_{};

  // What KeepHandleGeometry remembers, for a few sizes (a topic and its picture are made in
  // turn); forgotten whenever the places are made again (a failed load cuts the table back).
  struct SLaidHandles {
    SXPointD size;
    bool top = false;
    bool bottom = false;
    uint32_t known = 0;  // the handle bits whose places are kept
    std::array<uint32_t, 8> geometry{};
    bool Holds(const SXPointD& s, bool t, bool b) const {
      return std::memcmp(&size, &s, sizeof size) == 0 && top == t && bottom == b;
    }
  };
  std::array<SLaidHandles, 4> laidHandles_{};
  size_t nextLaid_ = 0;

  // What HoldBareHandles remembers, each list held once for it; let go whenever the places are
  // made again, as those of KeepHandleGeometry are.
  struct SBareHandles {
    SXPointD size;
    int32_t asked = 0;
    uint32_t asks = 0;
    const CSXDRestingTable::SList* list = nullptr;
  };
  std::array<SBareHandles, 4> bareHandles_{};
  void ForgetBareHandles();

  // Classes the store was found to make (StoreMakes).
  std::array<const ClassID*, 4> storeMakes_{};
  size_t nextMakes_ = 0;

  // Geometries of records kept and the lists of the drawings that keep them.
  CSXDRestingTable table_;
  // The geometries by their bits (a geometry stores as its bits, so -0.0 is not 0.0): each
  // one's place in the table plus one, 0 for none; open addressing, at most half full.
  std::vector<uint32_t> geometryPlaces_;
};

template <class F>
uint32_t CSXDRestingZoneReader::KeepHandleGeometry(int32_t bit, const SXPointD& size, bool top,
                                                   bool bottom, F place) {
  const auto i = static_cast<size_t>(std::countr_zero(static_cast<uint32_t>(bit)));
  const auto known = static_cast<uint32_t>(bit);
  if (i >= SLaidHandles{}.geometry.size()) return GeometryIndex(place());
  for (const SLaidHandles& laid : laidHandles_) {
    if ((laid.known & known) != 0 && laid.Holds(size, top, bottom)) return laid.geometry[i];
  }
  // Kept first: keeping it may make the places again, and forget what was remembered.
  const uint32_t index = GeometryIndex(place());
  SLaidHandles* laid = nullptr;
  for (SLaidHandles& l : laidHandles_) {
    if (l.known != 0 && l.Holds(size, top, bottom)) laid = &l;
  }
  if (!laid) {
    laid = &laidHandles_[nextLaid_];
    nextLaid_ = (nextLaid_ + 1) % laidHandles_.size();
    *laid = {size, top, bottom, 0, {}};
  }
  laid->geometry[i] = index;
  laid->known |= known;
  return index;
}

// A zone of the class outside any store, for type checks; null for a class that is no zone.
CSXDActiveZone* SXDZoneExemplar(const ClassID* record);
