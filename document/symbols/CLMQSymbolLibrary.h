#pragma once
// The application's quick-symbol pictures: two sets ("Classic" and "Modern") of up to 100
// numbered pictures loaded once at start-up, and five exclusive groups of which a topic
// carries at most one symbol each.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/values/CSXImageStore.h"

class ILMBranch;

class CLMQSymbolLibrary {
 public:
  static constexpr int32_t kSymbolCount = 100;
  static constexpr int32_t kSetModern = 0;
  static constexpr int32_t kSetClassic = 1;

  CLMQSymbolLibrary();
  ~CLMQSymbolLibrary();
  CLMQSymbolLibrary(const CLMQSymbolLibrary&) = delete;
  CLMQSymbolLibrary& operator=(const CLMQSymbolLibrary&) = delete;

  // Makes the picture store and loads both sets from the application's icons folder.
  void Load();

  // Null outside 0 to 99. A symbol not loaded in the set shows the first picture stored.
  ISXPicture* GetSymbol(int32_t set, int32_t symbol);
  void CopySymbols(int32_t set, CSXImageStore* target);
  SXString GetSymbolName(int32_t symbol) const;
  std::vector<SXString> GetSymbolNames() const;
  int32_t GetSymbolGroup(int32_t symbol) const;
  int32_t GetNextInGroup(int32_t symbol) const;
  // Adds the symbol, puts it in the place of another of its group, or takes it off again.
  void ToggleSymbol(ILMBranch* topic, int32_t symbol) const;
  // The topic's symbols (in its order) that are in the list; all of them for an empty list.
  void IntersectSymbols(const ILMBranch* topic, std::vector<int32_t>& symbols) const;

  const std::map<int32_t, int32_t>& GetSetIds(int32_t set) const {
    return set == kSetClassic ? classic_ : modern_;
  }

 private:
  void LoadSet(const SXString& name, std::map<int32_t, int32_t>& ids);

  std::unique_ptr<CSXImageStore> store_;
  std::map<int32_t, int32_t> classic_;
  std::map<int32_t, int32_t> modern_;
  std::vector<SXString> names_;
  std::vector<SXString> namesAgain_;
  std::vector<const int32_t*> groups_;
  std::vector<int32_t> groupSizes_;
};
