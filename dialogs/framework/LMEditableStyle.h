#pragma once
// The style a dialog writes a drawing's attributes into.

class CLMIdeoraViewController;
class CSXDDrawing;
class CSXDStyle;
class ILMBranchPos;

// The drawing's own style, made when it has none. A topic's derives from its level's style, so
// that what it does not set still follows the level, and is known as the topic's; any other
// drawing takes a copy of its style.
CSXDStyle* LMEditableStyleOf(CLMIdeoraViewController* view, CSXDDrawing* drawing,
                             ILMBranchPos* placement);
