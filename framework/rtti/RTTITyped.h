#pragma once
// Numeric typing facet of kernel objects (keyed by ll_ClassID) and kernel events (keyed by
// CSXEventEnum), beside the class records of RTTIObject.

template <class Enum>
class RTTITyped {
 public:
  virtual ~RTTITyped() = default;
  virtual Enum GetClassID() const = 0;
  virtual bool IsKindOf(Enum /*value*/) const { return false; }
};
