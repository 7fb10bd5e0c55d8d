#pragma once
// A small undoable object for the undo tests: one number and one text.

#include <memory>
#include <string>

#include "framework/undo/CSXStateUndoManager.h"

namespace ideora::test {

struct SampleProp : CSXStateUndoObjectData {
  int value = 0;
  std::string text;
  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    const auto& o = static_cast<const SampleProp&>(other);
    return value == o.value && text == o.text;
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    if (&other == this) return;
    const auto& o = static_cast<const SampleProp&>(other);
    value = o.value;
    text = o.text;
  }
};

class SampleObject : public CSXStateUndoObject {
 public:
  explicit SampleObject(CSXStateUndoManager* owner, int* destroyed = nullptr)
      : CSXStateUndoObject(owner), destroyed_(destroyed) {}
  ~SampleObject() override {
    if (destroyed_) ++*destroyed_;
  }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<SampleProp>();
  }
  SampleProp* State() { return static_cast<SampleProp*>(GetCurrentState()); }
  int Value() { return State() ? State()->value : -999; }
  void OnStateChanged(int kind) override { lastKind = kind; }
  int lastKind = 0;

 private:
  int* destroyed_;
};

}  // namespace ideora::test
