#pragma once
// An object store's table by id. An entry is none (0), the address of a made object, or the
// address of the source of an id kept at rest with its lowest bit set (kAtRest); both addresses
// are aligned to eight bytes. A large map's stores hold millions of ids, so each entry takes
// four bytes: its distance from a base chosen at the first entry (within 8 GB either side of
// it), in steps of four. The base lies four bytes past a multiple of eight, so that a made
// object's slot is odd and decodes in one addition, an entry at rest's is even and not zero,
// and no address needs a case of its own. An address out of that reach keeps its slot kFar and
// is held whole in a side map: every address decodes exactly, wherever it lies.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CSXIdTable {
 public:
  static constexpr uintptr_t kAtRest = 1;

  size_t size() const { return slots_.size(); }
  size_t capacity() const { return slots_.capacity(); }
  void reserve(size_t n) { slots_.reserve(n); }
  void clear();

  // Ids are handed out in turn: the table mostly grows by the one entry, which a load does for
  // every record of the file.
  void MakeRoomFor(size_t id) {
    if (id == slots_.size()) {
      slots_.push_back(0);
    } else if (id > slots_.size()) {
      slots_.resize(id + 1);
    }
  }
  void Prefetch(size_t id) const { __builtin_prefetch(slots_.data() + id); }

  // The made object of an id below size(); 0 for none and for an id at rest.
  uintptr_t Made(size_t id) const {
    const uint32_t s = slots_[id];
    if ((s & 1) != 0) return base_ + 4 * uintptr_t{s};
    return s == kFar ? FarMade(id) : 0;
  }
  // The source of an id at rest (without kAtRest); 0 for none and for a made object.
  uintptr_t Resting(size_t id) const {
    const uint32_t s = slots_[id];
    if ((s & 1) != 0 || s == 0) return 0;
    return s == kFar ? FarResting(id) : base_ - 4 + 4 * uintptr_t{s};
  }
  bool IsAtRest(size_t id) const {
    const uint32_t s = slots_[id];
    if ((s & 1) != 0 || s == 0) return false;
    return s != kFar || FarResting(id) != 0;
  }
  // The whole entry.
  uintptr_t Entry(size_t id) const {
    const uint32_t s = slots_[id];
    if ((s & 1) != 0) return base_ + 4 * uintptr_t{s};
    if (s == 0) return 0;
    return s == kFar ? Far(id) : base_ - 3 + 4 * uintptr_t{s};
  }
  // Whether the id's entry is `entry`, comparing slots.
  bool Holds(size_t id, uintptr_t entry) const {
    const uint64_t d = Distance(entry);
    if (InReach(d)) return slots_[id] == static_cast<uint32_t>(d >> 2);
    return HoldsFar(id, entry);
  }

  void Set(size_t id, uintptr_t entry) {
    const uint64_t d = Distance(entry);
    uint32_t& s = slots_[id];
    if (InReach(d) && s != kFar) [[likely]] {
      s = static_cast<uint32_t>(d >> 2);
      return;
    }
    SetFar(id, entry);
  }
  void Clear(size_t id) {
    uint32_t& s = slots_[id];
    if (s == kFar) [[unlikely]]
      DropFar(id);
    s = 0;
  }

  // The base and the entries held whole, for the tests of the encoding.
  uintptr_t GetBase() const { return base_; }
  size_t GetFarCount() const { return far_.size(); }

 private:
  static constexpr uint32_t kFar = 0xFFFFFFFEu;
  // Distances from the base less three that encode below kFar.
  static constexpr uint64_t kReach = uint64_t{4} * kFar;
  // Before the first entry: every address lies out of reach.
  static constexpr uintptr_t kNoBase = (uintptr_t{1} << 63) | 4;

  uint64_t Distance(uintptr_t entry) const { return uint64_t{entry} + 3 - base_; }
  // A distance below four would encode as none: a source at rest just below the base is far.
  static bool InReach(uint64_t d) { return d - 4 < kReach - 4; }
  uintptr_t Far(size_t id) const;
  uintptr_t FarMade(size_t id) const;
  uintptr_t FarResting(size_t id) const;
  bool HoldsFar(size_t id, uintptr_t entry) const;
  void SetFar(size_t id, uintptr_t entry);
  void DropFar(size_t id);

  std::vector<uint32_t> slots_;
  uintptr_t base_ = kNoBase;
  std::unordered_map<size_t, uintptr_t> far_;
};
