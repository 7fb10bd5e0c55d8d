#pragma once
// Run-time class records: one static record per framework class, naming the class and the records
// of its direct bases, registered process-wide so that a class can be found from its name.

#include <cstdint>
#include <map>
#include <type_traits>
#include <vector>

class ClassID {
 public:
  // Bases are given in declaration order; the list may end early with a null pointer. The
  // record registers itself under its numeric id, or under its name hash when the id is 0.
  template <class... Bases>
  ClassID(int32_t kind, uint32_t numericId, const char* name, Bases... bases)
      : m_nKind(kind), m_nNumericId(numericId), m_pszName(name) {
    static_assert((std::is_convertible_v<Bases, const ClassID*> && ...),
                  "bases of a class record are class records");
    const ClassID* const list[] = {static_cast<const ClassID*>(bases)..., nullptr};
    for (const ClassID* base : list) {
      if (base == nullptr) break;
      m_bases.push_back(base);
    }
    Register();
  }
  ~ClassID();
  ClassID(const ClassID&) = delete;
  ClassID& operator=(const ClassID&) = delete;

  int32_t GetKind() const { return m_nKind; }
  uint32_t GetNumericId() const { return m_nNumericId; }
  const char* GetName() const { return m_pszName; }
  const std::vector<const ClassID*>& GetBases() const { return m_bases; }

  // True for the record itself and for every record reachable through the bases, depth-first.
  bool IsDerivedFrom(const ClassID* other) const;

 private:
  void Register();

  int32_t m_nKind;
  uint32_t m_nNumericId;
  const char* m_pszName;
  std::vector<const ClassID*> m_bases;
  bool m_bRegistered = false;
  uint32_t m_nRegistryKey = 0;
};

using SXClassRegistry = std::map<uint32_t, const ClassID*>;

// Built on first use, destroyed at exit.
SXClassRegistry& GetClassRegistry();

// Byte-wise rotate-and-add hash of a class name; names that hash to 0 are never registered.
uint32_t SXClassNameHash(const char* name);

// The record registered under the name's hash, or null.
const ClassID* FindClassID(const char* name);
