/*
 * Declares the record of an attached object and the manager that adds, resizes and removes such
 * records. An object's branch and size live in a state snapshot reached through Fields(), and the
 * manager's own snapshot holds the index from a branch to its objects. Each of the two classes
 * builds its snapshot type in CreateStateData, and each snapshot type compares states through
 * Equals. The abstract interfaces stand first, so that callers can work without the concrete
 * classes.
 */
#pragma once
// Attached objects: kernel objects with a size of their own that hang on one topic. The
// manager keeps an index from each topic to its objects and deletes them with their topic.
// Placements of attached objects on pages have no class, so their index stays empty.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXObjectManager.h"
#include "mapmodel/layout/LMLayoutGeometry.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/core/CLPStateT.h"

class ILMBranch;
class ILMBranchPos;
class ILMAttachedObjectPos;
class CLMBranch;

class ILMAttachedObject {
 public:
  virtual ~ILMAttachedObject() = default;
  virtual ILMBranch* GetBranch() const = 0;
  virtual bool SetSize(double width, double height) = 0;
  virtual SLMSize GetSize() const = 0;
  virtual ILMAttachedObjectPos* GetAttachedObjectPos(ILPProject* page) const = 0;
};

class ILMAttachedObjectManager {
 public:
  virtual ~ILMAttachedObjectManager() = default;
  virtual ILMAttachedObject* AddAttachedObjectAt(ILMBranchPos* pos, double x, double y) = 0;
  virtual ILMAttachedObject* AddAttachedObject(ILMBranch* branch) = 0;
  virtual void DeleteAttachedObject(ILMAttachedObject* object) = 0;
};

struct SLMAttachedObjectFields {
  CSXObjectPtrT<CLMBranch> branch;
  double width = 0;
  double height = 0;
  // The branch is compared by id, the size by exact value, so the smallest change of width or
  // height counts. A new field must be added here too, or two states that differ only in it would
  // pass for equal.
  bool Equals(const SLMAttachedObjectFields& o) const {
    return branch.GetID() == o.branch.GetID() && width == o.width && height == o.height;
  }
};
using CLMAttachedObjectProp = CLPStateT<SLMAttachedObjectFields>;

class CLMAttachedObject : public ILMAttachedObject, public CSXKernelObject {
 public:
  static constexpr ll_ClassID kClassID = ll_LMAttachedObject;
  explicit CLMAttachedObject(CSXContext* context) : CSXKernelObject(context) {}
  // Hands out a bare new object, so the caller takes over its ownership.
  static CSXObject* Create(CSXContext* context) { return new CLMAttachedObject(context); }
  ll_ClassID GetClassID() const override { return kClassID; }
  // Answers to its own class id alone; an id of a base or an interface gives false.
  bool IsKindOf(ll_ClassID id) const override { return id == kClassID; }
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMAttachedObjectProp>();
  }

  ILMBranch* GetBranch() const override;
  bool SetSize(double width, double height) override;
  SLMSize GetSize() const override;
  // Null for every page, so a caller must be ready to get no placement.
  ILMAttachedObjectPos* GetAttachedObjectPos(ILPProject*) const override { return nullptr; }

  // On a non-const object the compiler picks this overload even for a plain read; std::as_const
  // gives the read-only one below.
  SLMAttachedObjectFields* Fields();
  const SLMAttachedObjectFields* Fields() const;
};

struct SLMAttachedObjectManagerFields {
  // Repeats, seen from the branch, what each object's branch field says. The two must change
  // together, or a lookup by branch would miss an object or find one that has left.
  TLMRefIndex<CLMBranch, CLMAttachedObject> byBranch;
  bool Equals(const SLMAttachedObjectManagerFields& o) const;
};
using CLMAttachedObjectManagerProp = CLPStateT<SLMAttachedObjectManagerFields>;

class CLMAttachedObjectManager : public ILMAttachedObjectManager,
                                 public CSXKernelManager,
                                 public CSXEventListenerT<CSXEventEnum> {
 public:
  static constexpr ll_ClassID kClassID = ll_LMAttachedObjectManager;
  explicit CLMAttachedObjectManager(CSXContext* context);
  static CSXObject* Create(CSXContext* context) { return new CLMAttachedObjectManager(context); }

  ll_ClassID GetClassID() const override { return kClassID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kClassID; }
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMAttachedObjectManagerProp>();
  }
  void GetCreators(SXCreatorMap& creators) override;
  void OnEndLoad() override;

  ILMAttachedObject* AddAttachedObjectAt(ILMBranchPos* pos, double x, double y) override;
  ILMAttachedObject* AddAttachedObject(ILMBranch* branch) override;
  void DeleteAttachedObject(ILMAttachedObject* object) override;

  bool SetSize(CLMAttachedObject* object, double width, double height);
  // The list is the caller's own copy, so it doesn't change when objects are added or deleted
  // while it is walked; a pointer in it can outlive its object's place in the index.
  std::vector<CLMAttachedObject*> GetObjectsOf(const CLMBranch* branch) const;
  SLMAttachedObjectManagerFields* Fields();
  const SLMAttachedObjectManagerFields* Fields() const;

 private:
  void Remove(CLMAttachedObject* object);
};

CLMAttachedObjectManager* GetLMAttachedObjectManager(const CSXObject& object);
