/*
 * Keeps fixed and keyed texts in separate maps and answers look-ups with pointers into them. A
 * keyed look-up tries the resolved texts, then the hook, then the registered text.
 */
#include "framework/strings/CSXStringManager.h"

int32_t CSXStringManager::RegisterText(int32_t id, const char16_t* text) {
  // Registering the same id again replaces the earlier pointer.
  if (text != nullptr) m_fixed[id] = text;
  return id;
}

int32_t CSXStringManager::RegisterKeyedText(const char* key, const char16_t* text) {
  // Before the first keyed registration this answers 0; real ids start at 1.
  if (key == nullptr || *key == '\0') return m_nLastKeyedId;
  ++m_nLastKeyedId;
  m_keyed[m_nLastKeyedId] = {key, text != nullptr ? SXString(text) : SXString()};
  return m_nLastKeyedId;
}

const char16_t* CSXStringManager::GetKeyedText(int32_t id) {
  auto resolved = m_resolved.find(id);
  if (resolved != m_resolved.end()) return resolved->second.c_str();
  auto keyed = m_keyed.find(id);
  if (keyed == m_keyed.end()) return nullptr;
  SXString text;
  if (LookUpKey(keyed->second.first.c_str(), text)) {
    // A text from the hook is kept, so the hook is not asked again for that id. Map nodes do not
    // move, so the pointer survives later insertions.
    return m_resolved.emplace(id, std::move(text)).first->second.c_str();
  }
  return keyed->second.second.c_str();
}

const char16_t* CSXStringManager::GetText(int32_t id) const {
  auto fixed = m_fixed.find(id);
  return fixed == m_fixed.end() ? nullptr : fixed->second;
}

bool CSXStringManager::LookUpKey(const char* /*key*/, SXString& /*text*/) {
  return false;
}

ISXStringManager* GetStringManager() {
  static CSXStringManager manager;
  return &manager;
}

SXString SXLoadText(int32_t id) {
  const char16_t* text = GetStringManager()->GetText(id);
  return text != nullptr ? SXString(text) : SXString();
}

SXString SXLoadKeyedText(int32_t id) {
  const char16_t* text = GetStringManager()->GetKeyedText(id);
  return text != nullptr ? SXString(text) : SXString();
}
