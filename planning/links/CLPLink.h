#pragma once
// A link: the successor task (to) comes after the predecessor (from), by its type and lag.
// Every change runs through the link manager.

#include <cstdint>

#include "framework/kernel/CSXObjectManager.h"
#include "planning/core/CLPStateT.h"
#include "planning/links/LPLinkTypes.h"

class ILPTask;
class CLPTask;
class CLPLinkManager;

class ILPLink {
 public:
  virtual ~ILPLink() = default;
  virtual int32_t SetFrom(ILPTask* task) = 0;
  virtual ILPTask* GetFrom() const = 0;
  virtual int32_t SetTo(ILPTask* task) = 0;
  virtual ILPTask* GetTo() const = 0;
  virtual int32_t SetType(int32_t type) = 0;
  virtual int32_t GetType() const = 0;
  virtual void SetLag(double days, int32_t unit) = 0;
  virtual void SetLagInUnit(double value, int32_t unit) = 0;
  virtual double GetLag() const = 0;
  virtual double GetLagInUnit() const = 0;
  virtual int32_t GetLagUnit() const = 0;
};

struct SLPLinkFields {
  CSXObjectPtrT<CLPTask> from;
  CSXObjectPtrT<CLPTask> to;
  int32_t type = -1;
  double lag = 0.0;  // days of 24 hours
  int32_t lagUnit = 2;
  bool Equals(const SLPLinkFields& o) const;
};
using CLPLinkProp = CLPStateT<SLPLinkFields>;

class CLPLink : public ILPLink, public CSXKernelObject {
 public:
  explicit CLPLink(CSXContext* context) : CSXKernelObject(context) {}
  static CSXObject* Create(CSXContext* context) { return new CLPLink(context); }

  ll_ClassID GetClassID() const override { return ll_LPLink; }
  bool IsKindOf(ll_ClassID id) const override { return id == ll_LPLink; }
  // Versions 1 and 2 have no lag unit; a lag that is not finite fails the load.
  void Serialize(CSXArch& ar) override;
  void Attach() override;
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLPLinkProp>();
  }

  int32_t SetFrom(ILPTask* task) override;
  ILPTask* GetFrom() const override;
  int32_t SetTo(ILPTask* task) override;
  ILPTask* GetTo() const override;
  int32_t SetType(int32_t type) override;
  int32_t GetType() const override;
  void SetLag(double days, int32_t unit) override;
  void SetLagInUnit(double value, int32_t unit) override;
  double GetLag() const override;
  double GetLagInUnit() const override;
  int32_t GetLagUnit() const override;

  CLPTask* FromTask() const;
  CLPTask* ToTask() const;
  // The working snapshot; null when deleted.
  SLPLinkFields* Fields();
  const SLPLinkFields* Fields() const;

 private:
  CLPLinkManager* Manager() const;
};
