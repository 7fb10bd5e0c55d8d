#pragma once
// A file item whose content belongs to a part of the document this build does not hold yet
// (the page views of item 420, the topic data of item 440). It writes the item's empty form, a
// run of counts of 0, and reads only that form: any count above 0 fails the load, since the
// records behind it have no length and cannot be passed over.

#include <cstdint>

#include "framework/serialize/CSXSerializationManager.h"

class CLMReservedItem : public ISXSerializationItem {
 public:
  // The page views: one count.
  static constexpr int32_t kPageViewsId = 420;
  static constexpr int32_t kPageViewsCounts = 1;
  // The topic data: the entry count and the two picture-group counts.
  static constexpr int32_t kTopicDataId = 440;
  static constexpr int32_t kTopicDataCounts = 3;

  CLMReservedItem(int32_t id, int32_t counts) : id_(id), counts_(counts) {}

  bool Serialize(CSXArch& ar) override;
  int32_t GetId() const override { return id_; }

 private:
  int32_t id_;
  int32_t counts_;
};
