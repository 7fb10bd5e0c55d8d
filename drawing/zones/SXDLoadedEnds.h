#pragma once
// The listeners of a zone whose ends are read after them (CSXDActiveZone::HasLoadedEnds), from
// its record's read to the read of its ends: one zone is read at a time. Apart from the zone's
// read, which reads every zone of a page and is kept small.

#include <cstdint>

class CSXArch;
class CSXDActiveZone;

struct SLoadedEnds {
  const CSXDActiveZone* zone = nullptr;
  int64_t listAt = 0;  // where the list's ids start
  int32_t count = 0;
  int32_t parentAt = -1;
  int32_t others = 0;  // 3: more than two
  int32_t ids[2] = {-1, -1};
};

// Looks over a list of `count` listener ids for the parent's, and (mayBeEnds: the whole list)
// keeps the first two others; how many ids were read.
int32_t SXDLookOverListeners(CSXArch& ar, int32_t count, int32_t parentId, bool mayBeEnds,
                             int32_t& parentAt, SLoadedEnds& ends);
void SXDKeepLoadedEnds(const SLoadedEnds& ends);
// Forgets what a read of `zone` kept, if anything.
void SXDForgetLoadedEnds(const CSXDActiveZone* zone);
