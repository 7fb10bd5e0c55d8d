#pragma once
// Value states let a dialog's data object track, per dialog value, whether the value is uniform
// over the selected objects. A data object constructs its group before its value members, so
// each member joins the data object's own group. Groups and values are built on the
// user-interface thread, one data object at a time.

#include <cstdint>
#include <utility>
#include <vector>

class CSXBaseValueState;

// State the dialogs set for a value on which the selected objects disagree.
constexpr int32_t kSXValueStateMixed = 2;

class CSXValueStateGroup {
 public:
  // An empty group that becomes the current group.
  CSXValueStateGroup();
  ~CSXValueStateGroup();
  CSXValueStateGroup(const CSXValueStateGroup&) = delete;
  CSXValueStateGroup& operator=(const CSXValueStateGroup&) = delete;

  // The first value of the group with the id gets the state; nothing else changes.
  void SetState(int32_t id, int32_t state);
  // The state of the first value with the id, or 0 when the group has none.
  int32_t GetState(int32_t id) const;
  const std::vector<CSXBaseValueState*>& GetValues() const { return m_values; }

  // The group that new values join; null when there is none.
  static CSXValueStateGroup* GetCurrent();

 private:
  friend class CSXBaseValueState;
  std::vector<CSXBaseValueState*> m_values;
};

class CSXBaseValueState {
 public:
  // Joins the current group, when there is one.
  explicit CSXBaseValueState(int32_t id);
  virtual ~CSXBaseValueState();
  CSXBaseValueState(const CSXBaseValueState&) = delete;
  CSXBaseValueState& operator=(const CSXBaseValueState&) = delete;

  int32_t GetId() const { return m_nId; }
  int32_t GetState() const { return m_nState; }
  void SetState(int32_t state) { m_nState = state; }
  bool IsMixed() const { return m_nState == kSXValueStateMixed; }
  CSXValueStateGroup* GetGroup() const { return m_pGroup; }

 private:
  friend class CSXValueStateGroup;
  CSXValueStateGroup* m_pGroup;
  int32_t m_nState = 0;
  int32_t m_nId;
};

// A dialog value with its state.
template <class T>
class CSXValueStateT : public CSXBaseValueState {
 public:
  explicit CSXValueStateT(int32_t id, T value = T{})
      : CSXBaseValueState(id), m_value(std::move(value)) {}

  const T& GetValue() const { return m_value; }
  void SetValue(T value) { m_value = std::move(value); }

 private:
  T m_value;
};
