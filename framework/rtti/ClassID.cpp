#include "framework/rtti/ClassID.h"

ClassID::~ClassID() {
  // A record that goes away before the process ends must not stay findable.
  if (!m_bRegistered) return;
  SXClassRegistry& registry = GetClassRegistry();
  auto it = registry.find(m_nRegistryKey);
  if (it != registry.end() && it->second == this) registry.erase(it);
}

void ClassID::Register() {
  uint32_t key = m_nNumericId;
  if (key == 0 && m_pszName != nullptr) key = SXClassNameHash(m_pszName);
  if (key == 0) return;
  GetClassRegistry()[key] = this;
  m_bRegistered = true;
  m_nRegistryKey = key;
}

bool ClassID::IsDerivedFrom(const ClassID* other) const {
  if (other == this) return true;
  if (other == nullptr) return false;
  for (const ClassID* base : m_bases) {
    if (base == other || (base != nullptr && base->IsDerivedFrom(other))) return true;
  }
  return false;
}

SXClassRegistry& GetClassRegistry() {
  static SXClassRegistry registry;
  return registry;
}

uint32_t SXClassNameHash(const char* name) {
  uint32_t h = 0;
  if (name == nullptr) return h;
  for (const char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    h = ((h << 8) | (h >> 24)) + c;
  }
  return h;
}

const ClassID* FindClassID(const char* name) {
  if (name == nullptr) return nullptr;
  const uint32_t key = SXClassNameHash(name);
  if (key == 0) return nullptr;
  const SXClassRegistry& registry = GetClassRegistry();
  auto it = registry.find(key);
  return it == registry.end() ? nullptr : it->second;
}
