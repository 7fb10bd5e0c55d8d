#pragma once
// User-interface texts of the platform-neutral layers, registered once at start-up and looked up
// by number: under a fixed id chosen by the registering code, or under a string key for which the
// manager hands out a new id. Fixed ids and keyed ids are separate number spaces. Registration
// and look-up take no lock: texts are registered during static initialisation and read on the
// user-interface thread.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "framework/core/SXString.h"

class ISXStringManager {
 public:
  virtual ~ISXStringManager() = default;
  // Keeps the pointer itself (the text must live as long as the process); a null text registers
  // nothing. Answers the id in every case.
  virtual int32_t RegisterText(int32_t id, const char16_t* text) = 0;
  // Copies key and text under a new keyed id and answers it; a null or empty key registers
  // nothing and answers the last id handed out.
  virtual int32_t RegisterKeyedText(const char* key, const char16_t* text) = 0;
  // The text for the keyed id (replaced by the key hook's text when it has one), or null.
  virtual const char16_t* GetKeyedText(int32_t id) = 0;
  // The fixed text registered under the id, or null.
  virtual const char16_t* GetText(int32_t id) const = 0;
};

class CSXStringManager : public ISXStringManager {
 public:
  CSXStringManager() = default;
  CSXStringManager(const CSXStringManager&) = delete;
  CSXStringManager& operator=(const CSXStringManager&) = delete;

  int32_t RegisterText(int32_t id, const char16_t* text) override;
  int32_t RegisterKeyedText(const char* key, const char16_t* text) override;
  const char16_t* GetKeyedText(int32_t id) override;
  const char16_t* GetText(int32_t id) const override;

  // Hook for translated texts: may supply a text for a key. This system has none.
  virtual bool LookUpKey(const char* key, SXString& text);

 private:
  std::map<int32_t, SXString> m_resolved;
  std::map<int32_t, const char16_t*> m_fixed;
  std::map<int32_t, std::pair<std::string, SXString>> m_keyed;
  int32_t m_nLastKeyedId = 0;
};

// The one instance, built on first use (static initialisers call it) and destroyed at exit.
ISXStringManager* GetStringManager();

// A fixed or keyed text as a string; empty when the id is not registered.
SXString SXLoadText(int32_t id);
SXString SXLoadKeyedText(int32_t id);
