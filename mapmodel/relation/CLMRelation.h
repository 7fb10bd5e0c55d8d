/*
 * Declares the relation objects, their positions and their manager, each behind an abstract
 * interface. The concrete classes keep their data in separate field structs wrapped by CLPStateT
 * and reach it through Fields(), which can answer null. Relations and positions refer to other
 * objects by CSXObjectPtrT, and the manager's two multimaps lead from topic to relation and from
 * relation to position. Code that changes a relation's topic has to keep its fields and the topic
 * index in step, because they are written by different methods.
 */
#pragma once
// Relations: free links between two topics. A relation joins two branches; per page on which
// both topics stand it has a relation position with the curve's end points and control vectors.
// The relation manager keeps an index by branch and one by relation, and keeps the end points
// on the border of their topics when a topic moves.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/kernel/CSXEventManager.h"
#include "framework/kernel/CSXObjectManager.h"
#include "mapmodel/layout/LMLayoutGeometry.h"
#include "planning/core/CLPStateT.h"

// Declarations are enough here because only pointers and references to these types are used; the
// casts between interface and class need the full types and are done in the source file.
class ILMBranch;
class ILPProject;
class CLMBranch;
class CLPProject;
class ILMRelationPos;
class CLMRelationManager;

// A setter changes only the end stored in the relation; the manager's index is moved separately by
// ReplaceRelationBranch.
class ILMRelation {
 public:
  virtual ~ILMRelation() = default;
  virtual void SetBranch1(ILMBranch* branch) = 0;
  virtual ILMBranch* GetBranch1() const = 0;
  virtual void SetBranch2(ILMBranch* branch) = 0;
  virtual ILMBranch* GetBranch2() const = 0;
  virtual ILMRelationPos* GetRelationPos(ILPProject* page) const = 0;
};

// The point and vector setters answer false for a value that is not finite or equals the current
// one, so false does not always mean an error.
class ILMRelationPos {
 public:
  virtual ~ILMRelationPos() = default;
  virtual ILMRelation* GetRelation() const = 0;
  virtual bool SetBeginPoint(double x, double y) = 0;
  virtual SLMPoint GetBeginPoint() const = 0;
  virtual bool SetEndPoint(double x, double y) = 0;
  virtual SLMPoint GetEndPoint() const = 0;
  virtual bool SetBeginVector(double x, double y) = 0;
  virtual SLMPoint GetBeginVector() const = 0;
  virtual bool SetEndVector(double x, double y) = 0;
  virtual SLMPoint GetEndVector() const = 0;
  virtual bool SetFlag(bool flag) = 0;
  virtual bool GetFlag() const = 0;
};

// Topics and relations are passed as interfaces but have to be the concrete classes of this model;
// others are treated like null.
class ILMRelationManager {
 public:
  virtual ~ILMRelationManager() = default;
  virtual ILMRelation* FindRelation(ILMBranch* first, ILMBranch* second) const = 0;
  // Answers the existing relation if there is one from first to second, and null if the topics are
  // the same or have no common page.
  virtual ILMRelation* AddRelation(ILMBranch* first, ILMBranch* second) = 0;
  virtual void DeleteRelationsOfBranch(ILMBranch* branch) = 0;
  // Unlike FindRelation, this accepts the relation in either direction, and it removes at most
  // one.
  virtual void DeleteRelation(ILMBranch* first, ILMBranch* second) = 0;
  virtual void DeleteRelation(ILMRelation* relation) = 0;
  virtual void ReplaceRelationBranch(ILMRelation* relation, ILMBranch* newBranch,
                                     ILMBranch* oldBranch) = 0;
};

struct SLMRelationFields {
  CSXObjectPtrT<CLMBranch> first;
  CSXObjectPtrT<CLMBranch> second;
  // Order counts: a relation from A to B is not equal to one from B to A.
  bool Equals(const SLMRelationFields& o) const {
    return first.GetID() == o.first.GetID() && second.GetID() == o.second.GetID();
  }
};
using CLMRelationProp = CLPStateT<SLMRelationFields>;

// Holds just its two ends; the curve's geometry lives in CLMRelationPos, because it differs from
// page to page.
class CLMRelation : public ILMRelation, public CSXKernelObject {
 public:
  static constexpr ll_ClassID kClassID = ll_LMRelation;
  explicit CLMRelation(CSXContext* context) : CSXKernelObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLMRelation(context); }
  ll_ClassID GetClassID() const override { return kClassID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kClassID; }
  void Serialize(CSXArch& ar) override;
  // The type made here has to be the one Fields() asks LPFieldsOf for. The same pairing holds for
  // the other two classes.
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMRelationProp>();
  }

  void SetBranch1(ILMBranch* branch) override;
  ILMBranch* GetBranch1() const override;
  void SetBranch2(ILMBranch* branch) override;
  ILMBranch* GetBranch2() const override;
  ILMRelationPos* GetRelationPos(ILPProject* page) const override;

  // The ends as concrete branches, for use inside the model; either can be null when there is no
  // state or the reference is empty.
  CLMBranch* First() const;
  CLMBranch* Second() const;
  SLMRelationFields* Fields();
  const SLMRelationFields* Fields() const;
};

struct SLMRelationPosFields {
  CSXObjectPtrT<CLMRelation> relation;
  CSXObjectPtrT<CLPProject> page;
  SLMPoint begin;
  SLMPoint end;
  SLMPoint beginVector;
  SLMPoint endVector;
  // Takes part in Equals, so switching it counts as a difference in state, but it is left out of
  // the archive.
  bool flag = false;
  bool Equals(const SLMRelationPosFields& o) const {
    return relation.GetID() == o.relation.GetID() && page.GetID() == o.page.GetID() &&
           begin == o.begin && end == o.end && beginVector == o.beginVector &&
           endVector == o.endVector && flag == o.flag;
  }
};
using CLMRelationPosProp = CLPStateT<SLMRelationPosFields>;

// The geometry of one relation on one page. The manager finds it by relation id first and then by
// comparing the page.
class CLMRelationPos : public ILMRelationPos, public CSXKernelObject {
 public:
  static constexpr ll_ClassID kClassID = ll_LMRelationPos;
  explicit CLMRelationPos(CSXContext* context) : CSXKernelObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLMRelationPos(context); }
  ll_ClassID GetClassID() const override { return kClassID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kClassID; }
  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMRelationPosProp>();
  }

  ILMRelation* GetRelation() const override;
  bool SetBeginPoint(double x, double y) override;
  SLMPoint GetBeginPoint() const override;
  bool SetEndPoint(double x, double y) override;
  SLMPoint GetEndPoint() const override;
  bool SetBeginVector(double x, double y) override;
  SLMPoint GetBeginVector() const override;
  bool SetEndVector(double x, double y) override;
  SLMPoint GetEndVector() const override;
  bool SetFlag(bool flag) override;
  bool GetFlag() const override;

  CLPProject* GetPage() const;
  SLMRelationPosFields* Fields();
  const SLMRelationPosFields* Fields() const;

 private:
  // Which pair a setter changes: begin or end point, begin or end vector.
  enum Pair { kBegin, kEnd, kBeginVector, kEndVector };
  // The single write path for points and vectors, so the checks, the change and the event are the
  // same for all four.
  bool SetPair(Pair which, double x, double y);
  SLMPoint GetPair(Pair which) const;
};

// Ordered by the key's object id; equal keys keep the order in which they were inserted.
template <class K, class V>
using TLMRefIndex = std::multimap<int32_t, std::pair<CSXObjectPtrT<K>, CSXObjectPtrT<V>>>;

// AddRelation enters a relation in byBranch once under each end, and in byRelation once per
// position. Relation 12 between topics 5 and 9 on two common pages gives byBranch entries under 5
// and 9, and two byRelation entries under 12.
struct SLMRelationManagerFields {
  TLMRefIndex<CLMBranch, CLMRelation> byBranch;
  TLMRefIndex<CLMRelation, CLMRelationPos> byRelation;
  bool Equals(const SLMRelationManagerFields& o) const;
};
using CLMRelationManagerProp = CLPStateT<SLMRelationManagerFields>;

// Both indexes are part of the manager's own state, so changes to them are made inside an LPChange
// on the manager.
class CLMRelationManager : public ILMRelationManager,
                           public CSXKernelManager,
                           public CSXEventListenerT<CSXEventEnum> {
 public:
  static constexpr ll_ClassID kClassID = ll_LMRelationManager;
  explicit CLMRelationManager(CSXContext* context);
  static CSXObject* Create(CSXContext* context) { return new CLMRelationManager(context); }

  ll_ClassID GetClassID() const override { return kClassID; }
  bool IsKindOf(ll_ClassID id) const override { return id == kClassID; }
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMRelationManagerProp>();
  }
  void GetCreators(SXCreatorMap& creators) override;
  void OnEndLoad() override;
  // Relations are never part of a pasted set: the paste adds them itself.
  bool CheckObjectsRead(const std::vector<int32_t>& ids, const SXParameterMap& parameters) override;

  ILMRelation* FindRelation(ILMBranch* first, ILMBranch* second) const override;
  ILMRelation* AddRelation(ILMBranch* first, ILMBranch* second) override;
  void DeleteRelationsOfBranch(ILMBranch* branch) override;
  void DeleteRelation(ILMBranch* first, ILMBranch* second) override;
  void DeleteRelation(ILMRelation* relation) override;
  void ReplaceRelationBranch(ILMRelation* relation, ILMBranch* newBranch,
                             ILMBranch* oldBranch) override;

  // The flag chooses the end: true for the first topic, false for the second.
  void SetBranch(CLMRelation* relation, ILMBranch* branch, bool first);
  CLMRelationPos* FindRelationPos(const CLMRelation* relation, const CLPProject* page) const;
  // The relations indexed under a branch, in index order.
  std::vector<CLMRelation*> GetRelationsOf(const CLMBranch* branch) const;
  // One entry for each page position that still resolves, in the order they were added.
  std::vector<CLMRelationPos*> GetPositionsOf(const CLMRelation* relation) const;
  SLMRelationManagerFields* Fields();
  const SLMRelationManagerFields* Fields() const;

 private:
  // Expects a relation that is not null and a change already opened by the caller.
  void RemoveRelation(CLMRelation* relation);
  // Ignores events of another type and positions that are no longer alive. Curve ends are updated
  // only on the page of the moved position.
  void OnBranchPosMoved(CSXEventT<CSXEventEnum>& event);
};

CLMRelationManager* GetLMRelationManager(const CSXObject& object);
