/*
 * Links dialog values to the group that is current when they are constructed and passes their
 * changes to its listener. Constructing a group makes it current; values then enlist themselves
 * and leave again on destruction. Whichever dies first, group or value, undoes the link.
 */
#include "framework/values/CSXValueState.h"

#include <algorithm>

namespace {
CSXValueStateGroup* g_pCurrentGroup = nullptr;
}  // namespace

CSXValueStateGroup::CSXValueStateGroup() {
  g_pCurrentGroup = this;
}

CSXValueStateGroup::~CSXValueStateGroup() {
  // Values that outlive their group (or groups that outlive their data object) must not point
  // at it, nor may later values join it.
  for (CSXBaseValueState* value : m_values) value->m_pGroup = nullptr;
  // No earlier group becomes current again; until a new one is built, values join none.
  if (g_pCurrentGroup == this) g_pCurrentGroup = nullptr;
}

void CSXValueStateGroup::SetState(int32_t id, int32_t state) {
  for (CSXBaseValueState* value : m_values) {
    if (value->GetId() == id) {
      value->SetState(state);
      return;
    }
  }
}

int32_t CSXValueStateGroup::GetState(int32_t id) const {
  for (const CSXBaseValueState* value : m_values) {
    if (value->GetId() == id) return value->GetState();
  }
  return 0;
}

CSXValueStateGroup* CSXValueStateGroup::GetCurrent() {
  return g_pCurrentGroup;
}

CSXBaseValueState::CSXBaseValueState(int32_t id) : m_pGroup(g_pCurrentGroup), m_nId(id) {
  if (m_pGroup != nullptr) m_pGroup->m_values.push_back(this);
}

CSXBaseValueState::~CSXBaseValueState() {
  if (m_pGroup == nullptr) return;
  auto& values = m_pGroup->m_values;
  // Keeps the order of the rest, on which the first match by id depends.
  values.erase(std::remove(values.begin(), values.end(), this), values.end());
}

void CSXBaseValueState::NotifyChanged() {
  CSXValueStateListener* listener = m_pGroup ? m_pGroup->GetListener() : nullptr;
  if (listener && listener->IsListenerEnabled()) listener->OnValueStateChanged(this, m_nId);
}
