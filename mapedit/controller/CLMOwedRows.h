#pragma once
// The outline rows a large import put off, and how far their making has come.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QObject>

#include "mapedit/controller/CLMIdeoraViewController.h"

struct CLMIdeoraViewController::SOwedRows {
  // The first slice waits for the opened window to be drawn; each takes about kSliceMs, and
  // waits kWaitMs while a batch is on its way.
  static constexpr int32_t kRestMs = 100;
  static constexpr double kSliceMs = 4.0;
  static constexpr int32_t kWaitMs = 20;
  // The topics added, in their batch's order, then those whose rows the batches would have
  // updated, parents first in each batch (true: added by it).
  std::vector<ILMBranchPos*> rows;
  std::vector<std::pair<ILMBranchPos*, bool>> updates;
  // Made so far: the rows, then the updates, then the parents whose rows are put in order.
  size_t rowsMade = 0;
  size_t updatesMade = 0;
  size_t parentsOrdered = 0;
  // The topics whose rows were made under their parent's row (their update came with them).
  std::unordered_set<ILMBranchPos*> madeUnder;
  std::vector<ILMBranchPos*> parents;
  // The places among siblings listed by the slices before: the tree stands still between them.
  std::unordered_map<const void*, std::unordered_map<int32_t, int32_t>> places;
  // Slices asked of the event loop go with it.
  std::unique_ptr<QObject> slices;
  bool making = false;
  // The outline batch the slices share is open.
  bool batchOpen = false;

  // Nothing owed: the lists give their memory back; the slices' object stays, as one may be
  // running.
  void Forget() {
    rows = {};
    updates = {};
    rowsMade = updatesMade = parentsOrdered = 0;
    madeUnder = {};
    parents = {};
    places = {};
  }
};
