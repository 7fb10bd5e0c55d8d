/*
 * Settles a zone's listener list that is read before the ids of its source and destination.
 * SXDLookOverListeners scans the ids, SXDKeepLoadedEnds holds the result for the thread, and
 * SettleLoadedEnds compares it with the ends once they are read. If the kept ids are just those
 * ends, two bits replace the references; otherwise the archive goes back and reads the list in
 * full.
 */
#include "drawing/zones/SXDLoadedEnds.h"

#include <utility>

#include "drawing/zones/CSXDActiveZone.h"
#include "framework/io/CSXArch.h"

namespace {
thread_local SLoadedEnds t_ends;
}  // namespace

int32_t SXDLookOverListeners(CSXArch& ar, int32_t count, int32_t parentId, bool mayBeEnds,
                             int32_t& parentAt, SLoadedEnds& ends) {
  int32_t looked = 0;
  while (looked < count && (parentAt < 0 || mayBeEnds)) {
    const int32_t id = ar.ReadObjectRef();
    // Only the first match is taken as the parent; a repeat of its id counts among the others.
    if (parentAt < 0 && id != -1 && id == parentId) {
      parentAt = looked;
    } else if (ends.others < 2) {
      ends.ids[ends.others] = id;
      ++ends.others;
    } else {
      ends.others = 3;
    }
    ++looked;
  }
  // May be less than count: with the parent at index 1 and mayBeEnds false, the scan stops after 2
  // ids.
  return looked;
}

void SXDKeepLoadedEnds(const SLoadedEnds& ends) {
  t_ends = ends;
}

void SXDForgetLoadedEnds(const CSXDActiveZone* zone) {
  if (t_ends.zone == zone) t_ends.zone = nullptr;
}

void CSXDActiveZone::ReadListenerRefs(CSXArch& ar, CSXObjectManager_RTTIObject& om, int32_t count,
                                      int32_t parentAt) {
  // Sized before the references are read into it: the load binds them where they are, and
  // moving the vector keeps those places.
  ListenerRefs listeners(static_cast<size_t>(count - (parentAt >= 0 ? 1 : 0)));
  auto next = listeners.begin();
  for (int32_t i = 0; i < count; ++i) {
    // The parent's id is read only to move past it: 4 ids with parentAt 2 fill 3 slots.
    if (i == parentAt) {
      (void)ar.ReadObjectRef();
    } else {
      om.ReadObjectRef(ar, *next++);
    }
  }
  if (ar.HasError()) return;
  Loose().listenerRefs = std::move(listeners);
}

bool CSXDActiveZone::SettleLoadedEnds(CSXArch& ar, int32_t sourceId, int32_t destinationId) {
  if (t_ends.zone != this) return true;
  const SLoadedEnds ends = t_ends;
  // Cleared before any outcome, so a kept list is settled at most once.
  t_ends.zone = nullptr;
  uint8_t heard = 0;
  bool all = true;
  for (int32_t i = 0; i < ends.others; ++i) {
    const int32_t id = ends.ids[i];
    // Each end is matched once: ids 7 and 7 pass only if source and destination are both 7.
    if (id != -1 && id == destinationId && !(heard & kDestinationHeard)) {
      heard |= kDestinationHeard;
    } else if (id != -1 && id == sourceId && !(heard & kSourceHeard)) {
      heard |= kSourceHeard;
    } else {
      all = false;
    }
  }
  if (all) {
    endsHeardLoaded_ = heard;
    return true;
  }
  // Others than the ends: the references as the zone's own read would have made them.
  CSXObjectManager_RTTIObject* om = GetObjects();
  // The ends were read after the list, so this position is restored once the list has been read
  // again.
  const int64_t at = ar.GetPosition();
  if (!om || !ar.Seek(ends.listAt, kSXSeekBegin)) {
    ar.SetError();
    return false;
  }
  ReadListenerRefs(ar, *om, ends.count, ends.parentAt);
  if (ar.HasError() || !ar.Seek(at, kSXSeekBegin)) {
    ar.SetError();
    return false;
  }
  return true;
}
