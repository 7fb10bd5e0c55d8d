#pragma once
// How two tasks stand to each other in the projects' trees: the project they share, and
// whether one lies in the line of the other's ancestors.

class ILPTask;
class ILPTreeItem;
class CLPTask;
class CLPProject;
class CLPTreeItem;
class CLPLinkManager;

CLPTask* LPTaskImpl(ILPTask* task);
CLPProject* LPProjectOfItem(const ILPTreeItem* item);
// A project that shows both tasks (their own, or one that holds the other's through a
// placement); null when there is none.
CLPProject* LPGetRelatedProject(ILPTask* a, ILPTask* b);
// Whether `task`'s item lies below `other`'s item in some project of `task`; a project in
// which `other` has no item counts as an ancestor too.
bool LPIsTaskUnder(ILPTask* task, ILPTask* other);
// Whether the task's item in the project of `phase`'s item lies below `phase`'s item.
bool LPIsBelowPhase(ILPTask* task, ILPTask* phase);
