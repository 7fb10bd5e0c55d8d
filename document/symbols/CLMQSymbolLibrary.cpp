/*
 * Keeps the quick-symbol pictures and the rules for putting symbols on a topic. Load fills one
 * picture store with both sets, each with its own map from symbol number to store id, and
 * GetSymbol goes through map and store to find a picture. The group tables are fixed and work
 * without Load; they decide which symbol takes the place of which when ToggleSymbol changes a
 * topic.
 */
#include "document/symbols/CLMQSymbolLibrary.h"

#include <algorithm>

#include "document/services/ILMAppFunctions.h"
#include "mapmodel/branch/ILMBranch.h"

namespace {

constexpr int32_t kGroup0[] = {5, 6, 7, 8, 9};
constexpr int32_t kGroup1[] = {15, 16, 17, 18, 19, 20, 21};
constexpr int32_t kGroup2[] = {81, 82, 83, 84, 85, 86, 87, 88, 89};
constexpr int32_t kGroup3[] = {90, 91, 92, 93, 94, 95, 96, 97, 98, 99};
constexpr int32_t kGroup4[] = {10, 11, 12, 13, 14};

}  // namespace

// The bare pointers do not carry the table lengths, so groupSizes_ repeats them in the same order;
// a table and its size have to change together.
CLMQSymbolLibrary::CLMQSymbolLibrary()
    : groups_{kGroup0, kGroup1, kGroup2, kGroup3, kGroup4}, groupSizes_{5, 7, 9, 10, 5} {}

CLMQSymbolLibrary::~CLMQSymbolLibrary() = default;

void CLMQSymbolLibrary::LoadSet(const SXString& name, std::map<int32_t, int32_t>& ids) {
  std::vector<SXString> files;
  LMAppFunctions::Instance()->ListNumberedImages(files, name);
  for (size_t k = 0; k < files.size(); ++k) {
    // The k-th file listed becomes symbol k, so the order of the listing fixes the numbers.
    ids[static_cast<int32_t>(k)] = store_->AddFromFile(files[k]);
  }
}

void CLMQSymbolLibrary::Load() {
  store_ = std::make_unique<CSXImageStore>(true, 0);
  classic_.clear();
  modern_.clear();
  LoadSet(u"Classic", classic_);
  LoadSet(u"Modern", modern_);
  names_.push_back(u"Idea!");
  namesAgain_.push_back(u"Idea!");
}

ISXPicture* CLMQSymbolLibrary::GetSymbol(int32_t set, int32_t symbol) {
  if (symbol < 0 || symbol >= kSymbolCount) return nullptr;
  int32_t id = 0;
  if (set == kSetClassic || set == kSetModern) {
    // An absent symbol takes id 0, and the set keeps that entry.
    id = (set == kSetClassic ? classic_ : modern_)[symbol];
  }
  return store_ ? store_->GetPicture(id) : nullptr;
}

void CLMQSymbolLibrary::CopySymbols(int32_t set, CSXImageStore* target) {
  if (!target) return;
  for (int32_t symbol = 0; symbol < kSymbolCount; ++symbol) {
    target->GetOrAddId(GetSymbol(set, symbol));
  }
}

SXString CLMQSymbolLibrary::GetSymbolName(int32_t symbol) const {
  if (symbol < 0 || symbol >= kSymbolCount || static_cast<size_t>(symbol) >= names_.size()) {
    return SXString();
  }
  return names_[static_cast<size_t>(symbol)];
}

std::vector<SXString> CLMQSymbolLibrary::GetSymbolNames() const {
  std::vector<SXString> names;
  for (int32_t symbol = 0; symbol < kSymbolCount; ++symbol) names.push_back(GetSymbolName(symbol));
  return names;
}

int32_t CLMQSymbolLibrary::GetSymbolGroup(int32_t symbol) const {
  for (size_t g = 0; g < groups_.size(); ++g) {
    for (int32_t i = 0; i < groupSizes_[g]; ++i) {
      if (groups_[g][i] == symbol) return static_cast<int32_t>(g);
    }
  }
  // No group: ToggleSymbol then lets the symbol stand beside any others.
  return -1;
}

int32_t CLMQSymbolLibrary::GetNextInGroup(int32_t symbol) const {
  for (size_t g = 0; g < groups_.size(); ++g) {
    for (int32_t i = 0; i < groupSizes_[g]; ++i) {
      // The remainder wraps from the last member to the first: 14 is followed by 10, and 99 by 90.
      if (groups_[g][i] == symbol) return groups_[g][(i + 1) % groupSizes_[g]];
    }
  }
  return -1;
}

void CLMQSymbolLibrary::ToggleSymbol(ILMBranch* topic, int32_t symbol) const {
  if (!topic) return;
  const int32_t group = GetSymbolGroup(symbol);
  for (int32_t i = 0; i < topic->GetQuickSymbolCount(); ++i) {
    const int32_t present = topic->GetQuickSymbol(i);
    if (present == symbol) {
      topic->RemoveQuickSymbolAt(i);
      return;
    }
    if (group != -1 && GetSymbolGroup(present) == group) {
      topic->AddQuickSymbol(symbol, i);
      // The new symbol went in at i and pushed the old one to i + 1. Replacing it this way keeps
      // the place in the topic's row.
      topic->RemoveQuickSymbolAt(i + 1);
      return;
    }
  }
  topic->AddQuickSymbol(symbol, -1);
}

void CLMQSymbolLibrary::IntersectSymbols(const ILMBranch* topic,
                                         std::vector<int32_t>& symbols) const {
  if (!topic) return;
  std::vector<int32_t> common;
  for (int32_t i = 0; i < topic->GetQuickSymbolCount(); ++i) {
    const int32_t s = topic->GetQuickSymbol(i);
    if (symbols.empty() || std::find(symbols.begin(), symbols.end(), s) != symbols.end()) {
      common.push_back(s);
    }
  }
  symbols = std::move(common);
}
