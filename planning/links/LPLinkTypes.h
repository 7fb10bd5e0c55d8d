#pragma once
// Link types: which date of the successor is bound to which date of the predecessor.

#include <cstdint>

enum ELPLinkType : int32_t {
  LPStartToStart = 0,
  LPStartToFinish = 1,
  LPFinishToStart = 2,
  LPFinishToFinish = 3,
};

// Result codes of adding and changing links.
enum ELPLinkResult : int32_t {
  LPLinkAccepted = 0,
  LPLinkCycle = 1,      // would close a cycle, or joins a task with its own ancestor
  LPLinkNoProject = 2,  // the two tasks share no project
  LPLinkDuplicate = 3,  // a link between the same two tasks exists
  LPLinkNullTask = 4,   // a task is null
  LPLinkBadLag = 5,     // the lag is not a real number, or its working-time walk from the
                        // predecessor leaves the supported dates
};
