#pragma once
// Common base of tasks and projects: a kernel object that sits in a project's tree.

#include <cstdint>

#include "framework/kernel/CSXObjectManager.h"
#include "planning/tree/CLPTreeItem.h"

class ILPTask;
class CLPProject;

class CLPTreeItemObject : public CSXKernelObject {
 public:
  using CSXKernelObject::CSXKernelObject;

  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPTreeItemObject; }

  virtual bool IsTreeObject() const = 0;
  virtual bool IsRootTask() const = 0;
  virtual ILPTask* GetTaskOf() const = 0;
  virtual CLPProject* GetProjectOf() const = 0;
  virtual CLPTreeItem* GetTreeItemOf() const = 0;
  virtual CLPTreeItem* GetPlacementOf(int32_t index) const;
  virtual int32_t GetPlacementCountOf() const;

 protected:
  LPTreeItemRef treeItem_;
};
