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
// The modified override of a setter that keeps what the comparison with the baseline gave.
constexpr int32_t kSXValueStateCompute = 3;

// Hears the changes of the values of a group while it is enabled; it starts disabled, and the
// owner switches it off while it loads values that are not the user's edits.
class CSXValueStateListener {
 public:
  virtual ~CSXValueStateListener() = default;
  virtual void OnValueStateChanged(CSXBaseValueState* state, int32_t id) {
    (void)state;
    (void)id;
  }
  bool IsListenerEnabled() const { return m_bEnabled; }
  void EnableListener(bool on) { m_bEnabled = on; }

 private:
  bool m_bEnabled = false;
};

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
  // Not owned; null for none.
  void SetListener(CSXValueStateListener* listener) { m_pListener = listener; }
  CSXValueStateListener* GetListener() const { return m_pListener; }

  // The group that new values join; null when there is none.
  static CSXValueStateGroup* GetCurrent();

 private:
  friend class CSXBaseValueState;
  std::vector<CSXBaseValueState*> m_values;
  CSXValueStateListener* m_pListener = nullptr;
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
  bool IsModified() const { return m_nState != 0; }
  CSXValueStateGroup* GetGroup() const { return m_pGroup; }

 protected:
  // Tells the group's listener, when it has one and it is enabled.
  void NotifyChanged();

 private:
  friend class CSXValueStateGroup;
  CSXValueStateGroup* m_pGroup;
  int32_t m_nState = 0;
  int32_t m_nId;
};

// A dialog value with its state. The state tells whether the value differs from the value it
// was made with (its baseline), unless a setter overrides it: 0 not modified, 1 modified,
// 2 mixed. Values compare exactly (doubles too: 0.1 + 0.2 is not 0.3).
template <class T>
class CSXValueStateT : public CSXBaseValueState {
 public:
  explicit CSXValueStateT(int32_t id, T value = T{})
      : CSXBaseValueState(id), m_value(value), m_baseline(std::move(value)) {}

  const T& GetValue() const { return m_value; }
  const T& GetBaseline() const { return m_baseline; }
  // A real change stores the value, recomputes the state and tells the listener once; an
  // override other than kSXValueStateCompute then sets the state whether or not it changed.
  void SetValue(T value, int32_t modifiedOverride = kSXValueStateCompute) {
    if (!(value == m_value)) {
      m_value = std::move(value);
      SetState(m_value == m_baseline ? 0 : 1);
      NotifyChanged();
    }
    if (modifiedOverride != kSXValueStateCompute) SetState(modifiedOverride);
  }

 private:
  T m_value;
  T m_baseline;
};
