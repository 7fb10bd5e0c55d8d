#pragma once
// A small undoable object for the undo tests: one number and one text.

#include <memory>
#include <string>
#include <vector>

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
  // Read as the document's classes read: the snapshot as it stands, without splitting a working
  // one off (the first read of an object without one makes it).
  int Value() {
    if (IsDeleted()) return -999;
    if (const auto* state = static_cast<const SampleProp*>(PeekCurrentState())) return state->value;
    return State() ? State()->value : -999;
  }
  void OnStateChanged(int kind) override { lastKind = kind; }
  int lastKind = 0;

 private:
  int* destroyed_;
};

// The field block a snapshot shares with others (CSXSharedFieldsT); null for none.
inline const void* SharedBlockOf(const CSXStateUndoObjectData* state) {
  return state ? state->GetSharedBlock() : nullptr;
}

// What an undo history should hold, kept beside the real one by randomized tests: the states
// before each step, the current one, and the undone ones.
template <class S>
struct ExpectedHistory {
  std::vector<S> past, future;
  S now;
  // A finished step that changed something; with a limit, the oldest step falls out.
  void Stepped(const S& after, int32_t limit = 0) {
    if (after == now) return;
    past.push_back(now);
    future.clear();
    if (limit && static_cast<int32_t>(past.size()) > limit) past.erase(past.begin());
    now = after;
  }
  bool Undo() { return Move(past, future); }
  bool Redo() { return Move(future, past); }

 private:
  bool Move(std::vector<S>& from, std::vector<S>& to) {
    if (from.empty()) return false;
    to.push_back(now);
    now = from.back();
    from.pop_back();
    return true;
  }
};

}  // namespace ideora::test
