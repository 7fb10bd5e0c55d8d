#pragma once
// The pages of a document: creates a project with its tree and root task, deletes projects,
// keeps their order and creates projects, tree-item managers and tree items in the store.

#include <cstdint>
#include <vector>

#include "framework/kernel/CSXObjectManager.h"
#include "framework/undo/CSXChunkedList.h"
#include "planning/core/CLPStateT.h"
#include "planning/core/IteratorT.h"
#include "planning/project/CLPProject.h"

class ILPProjectManager {
 public:
  virtual ~ILPProjectManager() = default;
  virtual ILPProject* AddProject() = 0;
  virtual void DeleteProject(ILPProject* project) = 0;
  virtual void DeleteProjectAt(int32_t index) = 0;
  virtual int32_t GetProjectCount() const = 0;
  virtual IteratorT<ILPProject*> GetProjects() const = 0;
  virtual IteratorT<ILPProject*> GetProjectsBackward() const = 0;
};

struct SLPProjectManagerFields {
  CSXChunkedList<CSXObjectPtrT<CLPProject>> projects;
  bool Equals(const SLPProjectManagerFields& o) const;
};
using CLPProjectManagerProp = CLPStateT<SLPProjectManagerFields>;

class CLPProjectManager : public ILPProjectManager, public CSXKernelManager {
 public:
  explicit CLPProjectManager(CSXContext* context) : CSXKernelManager(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLPProjectManager(context); }

  ll_ClassID GetClassID() const override { return ll_LPProjectManager; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPProjectManager; }
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPProjectManagerProp>();
  }
  void GetCreators(SXCreatorMap& creators) override;
  void OnEndLoad() override;
  void AddDependentObjects(SXDependentObjects& record) override;
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override;

  // ILPProjectManager.
  ILPProject* AddProject() override { return CreateProject(); }
  void DeleteProject(ILPProject* project) override;
  void DeleteProjectAt(int32_t index) override;
  int32_t GetProjectCount() const override { return GetListCount(); }
  IteratorT<ILPProject*> GetProjects() const override;
  IteratorT<ILPProject*> GetProjectsBackward() const override;
  IteratorT<CLPProject*> Projects() const;

  CLPProject* CreateProject();
  void SetStartDate(CLPProject* project, double date);
  void SetFinishDate(CLPProject* project, double date);
  void SetAuthor(CLPProject* project, const SXString& text);
  void SetCompany(CLPProject* project, const SXString& text);
  void SetProjectName(CLPProject* project, const SXString& text);
  // -1 for null, the list length when absent.
  int32_t IndexOf(const CLPProject* project) const;
  // Moves a page to another place of the page order, as one change; false when either index
  // lies outside the list.
  bool MoveProject(int32_t from, int32_t to);
  void Register(CLPProject* project);

  // The list the iterators walk.
  int32_t GetListCount() const;
  CLPProject* GetListItem(int32_t index) const;

 private:
  SLPProjectManagerFields* Fields();
  const SLPProjectManagerFields* Fields() const;
};

using CProjectAlgFull = CLPListAlgT<ILPProject*, CLPProjectManager>;
