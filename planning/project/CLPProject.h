/*
 * Splits a project into values and structure. The values sit in SLPProjectFields inside a
 * CLPStateT, which CreateStateData supplies, while the tree hangs on a member outside that state.
 * As a tree item object the project stands for its own root: it returns itself as the project and
 * the root task as its task.
 */
#pragma once
// A project: one page of a document. It owns a tree of tree items whose root item carries the
// project's root task, and keeps its dates, author, company and a copy of its name.

#include <cstdint>

#include "framework/core/SXString.h"
#include "planning/core/CLPStateT.h"
#include "planning/task/CLPTreeItemObject.h"

class ILPTask;
class ILPTreeItemManager;
class CLPTreeItemManager;
class CLPProjectManager;

class ILPProject {
 public:
  virtual ~ILPProject() = default;
  virtual ILPTreeItemManager* GetTreeItemManager() const = 0;
  virtual void SetStartDate(double date) = 0;
  virtual double GetStartDate() const = 0;
  virtual void SetFinishDate(double date) = 0;
  virtual double GetFinishDate() const = 0;
  virtual void SetName(const SXString& name) = 0;
  virtual SXString GetName() const = 0;
  virtual void SetAuthor(const SXString& author) = 0;
  virtual SXString GetAuthor() const = 0;
  virtual void SetCompany(const SXString& company) = 0;
  virtual SXString GetCompany() const = 0;
  virtual ILPTask* GetRootTask() const = 0;
  virtual int32_t GetIndex() const = 0;
};

struct SLPProjectFields {
  SXString name;
  SXString author;
  SXString company;
  double start = 0.0;
  double finish = 0.0;
  // Dates are compared exactly, without tolerance. A new field has to be added here, or two states
  // differing only in it would count as equal, and also to Serialize if it is to be stored.
  bool Equals(const SLPProjectFields& o) const {
    return name == o.name && author == o.author && company == o.company && start == o.start &&
           finish == o.finish;
  }
};
using CLPProjectProp = CLPStateT<SLPProjectFields>;

class CLPProject : public ILPProject, public CLPTreeItemObject {
 public:
  explicit CLPProject(CSXContext* context) : CLPTreeItemObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLPProject(context); }

  ll_ClassID GetClassID() const override { return ll_LPProject; }
  // Accepts the class's own id and that of its base, listed by hand; the base's version is not
  // consulted.
  bool IsKindOf(ll_ClassID id) const override {
    return id == ll_LPProject || id == ll_LPTreeItemObject;
  }
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  void OnDelete() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPProjectProp>();
  }

  bool IsTreeObject() const override { return true; }
  bool IsRootTask() const override { return true; }
  ILPTask* GetTaskOf() const override;
  // The cast is needed because a const method has to hand out a pointer through which the project
  // can be changed.
  CLPProject* GetProjectOf() const override { return const_cast<CLPProject*>(this); }
  CLPTreeItem* GetTreeItemOf() const override;

  // ILPProject.
  ILPTreeItemManager* GetTreeItemManager() const override;
  void SetStartDate(double date) override;
  double GetStartDate() const override;
  void SetFinishDate(double date) override;
  double GetFinishDate() const override;
  void SetName(const SXString& name) override;
  SXString GetName() const override;
  void SetAuthor(const SXString& author) override;
  SXString GetAuthor() const override;
  void SetCompany(const SXString& company) override;
  SXString GetCompany() const override;
  // Null until Initialise or a load has provided a tree with a root task.
  ILPTask* GetRootTask() const override { return GetTaskOf(); }
  int32_t GetIndex() const override;

  CLPTreeItemManager* TreeItemManager() const;
  // Creates the tree-item manager, the root item and the root task.
  void Initialise();
  // Can return null, so test the result before use; the getters then fall back to 0.0 or an empty
  // string.
  SLPProjectFields* Fields();
  const SLPProjectFields* Fields() const;

 private:
  CLPProjectManager* Manager() const;
  // Set by Initialise for a new project and by Serialize for a loaded one. Equals does not see it,
  // since it is not among the fields.
  CSXObjectPtrT<CLPTreeItemManager> treeManager_;
};
