#include "framework/rtti/ClassID.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace {

// Records are made and dropped at start-up and exit (and by tests at any time): each change
// starts the answers kept below afresh, as one at a dropped record's address may be wrong.
std::atomic<uint64_t> gRecordsChanged{1};

// Loads and end-of-load passes ask the same few questions of hundreds of thousands of objects,
// and a negative answer walks every base of a deep hierarchy.
struct SDerivedAnswers {
  struct SEntry {
    const ClassID* record;
    const ClassID* other;
    bool derived;
  };
  uint64_t generation = 0;
  std::array<SEntry, 256> entries{};
};
thread_local SDerivedAnswers tDerivedAnswers;

bool DerivedThroughBases(const ClassID& record, const ClassID* other) {
  for (const ClassID* base : record.GetBases()) {
    if (base == other || (base != nullptr && DerivedThroughBases(*base, other))) return true;
  }
  return false;
}

}  // namespace

ClassID::~ClassID() {
  gRecordsChanged.fetch_add(1, std::memory_order_acq_rel);
  // A record that goes away before the process ends must not stay findable.
  if (!m_bRegistered) return;
  SXClassRegistry& registry = GetClassRegistry();
  auto it = registry.find(m_nRegistryKey);
  if (it != registry.end() && it->second == this) registry.erase(it);
}

void ClassID::Register() {
  gRecordsChanged.fetch_add(1, std::memory_order_acq_rel);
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
  SDerivedAnswers& answers = tDerivedAnswers;
  const uint64_t generation = gRecordsChanged.load(std::memory_order_acquire);
  if (answers.generation != generation) {
    answers.entries = {};
    answers.generation = generation;
  }
  const auto a = reinterpret_cast<uintptr_t>(this);
  const auto b = reinterpret_cast<uintptr_t>(other);
  SDerivedAnswers::SEntry& entry = answers.entries[((a >> 4) ^ (b >> 3) ^ (b >> 11)) % 256];
  if (entry.record == this && entry.other == other) return entry.derived;
  const bool derived = DerivedThroughBases(*this, other);
  entry = {this, other, derived};
  return derived;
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
