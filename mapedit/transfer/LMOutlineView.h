#pragma once
// The outline's grid control of a page as a view. Kept apart: the outline's style headers and
// the drawing kernel's cannot meet in one source file.

class CSXGridKernel;
class ISXView;

ISXView* LMOutlineViewOf(CSXGridKernel* kernel);
