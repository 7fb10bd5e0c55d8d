#pragma once
// Keeps what a snapshot lets go of while an undo manager commits or reverts a step until its walk
// over the step's objects ends: a snapshot may own objects (a page's view owns its drawings)
// that the walk reaches after it. Outside a walk it is let go at once.

#include <memory>

class CSXStateUndoManager;

void SXKeepUntilWalked(CSXStateUndoManager& undo, std::shared_ptr<void> kept);
