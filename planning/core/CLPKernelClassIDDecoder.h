#pragma once
// The class ids of planning files of version 9 and before, which numbered their classes from 0,
// translated to the ids of today's planning classes.

#include "framework/kernel/CSXObjectManager.h"
#include "framework/kernel/ll_ClassID.h"

class CLPKernelClassIDDecoder : public CSXClassIDDecoderT<ll_ClassID> {
 public:
  // Versions above 9 keep their ids; an old id without a class gives ll_None.
  ll_ClassID Decode(ll_ClassID stored, int32_t loadedVersion) const override;
};
