#include "framework/undo/CSXChunkedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Small chunks, so that a few dozen entries already split and merge chunks.
using SmallList = CSXChunkedList<int, 4>;

template <class List>
std::set<const void*> ChunksOf(const List& list) {
  std::set<const void*> ids;
  list.ForEachChunk([&](const void* id, size_t) { ids.insert(id); });
  return ids;
}

template <class List>
size_t SharedChunks(const List& a, const List& b) {
  const std::set<const void*> x = ChunksOf(a);
  size_t shared = 0;
  for (const void* id : ChunksOf(b)) shared += x.count(id);
  return shared;
}

template <class List>
void ExpectSame(const List& list, const std::vector<int>& model) {
  ASSERT_EQ(list.size(), model.size());
  EXPECT_EQ(list.empty(), model.empty());
  EXPECT_EQ(list.ToVector(), model);
  for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]) << "at " << i;
  EXPECT_TRUE(std::equal(list.rbegin(), list.rend(), model.rbegin(), model.rend()));
}

// Every operation on the list and on a std::vector side by side; earlier copies of the list
// must keep their contents whatever happens to the later ones.
TEST(ChunkedListTest, RandomEditsMatchAVectorAndNeverReachEarlierCopies) {
  std::mt19937 rng(7);
  SmallList list;
  std::vector<int> model;
  std::vector<std::pair<SmallList, std::vector<int>>> copies;
  int next = 0;
  for (int round = 0; round < 4000; ++round) {
    const auto pick = [&](size_t bound) {
      return std::uniform_int_distribution<size_t>(0, bound)(rng);
    };
    switch (pick(9)) {
      case 0:
      case 1:
        list.push_back(next);
        model.push_back(next++);
        break;
      case 2:
      case 3: {
        const size_t at = pick(model.size());
        list.insert(at, next);
        model.insert(model.begin() + static_cast<long>(at), next++);
        break;
      }
      case 4:
        if (!model.empty()) {
          const size_t at = pick(model.size() - 1);
          list.erase(at);
          model.erase(model.begin() + static_cast<long>(at));
        }
        break;
      case 5:
        if (!model.empty()) {
          const size_t first = pick(model.size() - 1);
          const size_t last = std::min(model.size(), first + pick(12));
          list.erase(first, last);
          model.erase(model.begin() + static_cast<long>(first),
                      model.begin() + static_cast<long>(last));
        }
        break;
      case 6:
        if (!model.empty()) {
          const size_t at = pick(model.size() - 1);
          list.Set(at, -next);
          model[at] = -next++;
        }
        break;
      case 7: {
        const int mod = static_cast<int>(pick(5)) + 7;
        const auto pred = [mod](int v) { return v % mod == 3; };
        EXPECT_EQ(list.EraseIf(pred), static_cast<size_t>(std::erase_if(model, pred)));
        break;
      }
      case 8:
        copies.emplace_back(list, model);
        break;
      default:
        if (pick(40) == 0) {
          list.clear();
          model.clear();
        }
        break;
    }
    ASSERT_EQ(list.size(), model.size());
  }
  ExpectSame(list, model);
  for (const auto& [copy, expected] : copies) ExpectSame(copy, expected);
}

TEST(ChunkedListTest, ACopySharesAllChunksAndAWriteCopiesOnlyItsChunk) {
  CSXChunkedList<int> base;
  for (int i = 0; i < 10000; ++i) base.push_back(i);
  const size_t chunks = base.GetChunkCount();
  ASSERT_GE(chunks, 10000 / CSXChunkedList<int>::kChunkSize);

  struct Case {
    const char* name;
    void (*write)(CSXChunkedList<int>&);
    size_t expectUnshared;
  };
  const Case cases[] = {
      {"set", [](CSXChunkedList<int>& l) { l.Set(5000, -1); }, 1},
      {"mutable", [](CSXChunkedList<int>& l) { l.Mutable(0) = -1; }, 1},
      {"push_back", [](CSXChunkedList<int>& l) { l.push_back(-1); }, 1},
      {"insert", [](CSXChunkedList<int>& l) { l.insert(300, -1); }, 1},
      {"erase", [](CSXChunkedList<int>& l) { l.erase(9000); }, 1},
      {"erase_if one", [](CSXChunkedList<int>& l) { erase_if(l, [](int v) { return v == 7; }); },
       1},
      {"erase_if none", [](CSXChunkedList<int>& l) { l.EraseIf([](int v) { return v < 0; }); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSXChunkedList<int> copy = base;
    EXPECT_EQ(SharedChunks(base, copy), chunks);
    EXPECT_EQ(copy.GetSpineIdentity(), base.GetSpineIdentity());
    c.write(copy);
    // A write takes a spine of its own; a call that changes nothing keeps sharing it.
    EXPECT_EQ(copy.GetSpineIdentity() != base.GetSpineIdentity(), c.expectUnshared != 0);
    // Chunks of the original that the copy no longer holds.
    const size_t unshared = chunks - SharedChunks(base, copy);
    EXPECT_EQ(unshared, c.expectUnshared);
    EXPECT_EQ(base.size(), 10000u);
    EXPECT_EQ(base[5000], 5000);
    EXPECT_EQ(base[0], 0);
  }
}

// Long lists hold their chunks in pages: edits that split, merge and drop chunks anywhere move
// chunks between pages, and copies taken on the way share pages with the list. Each copy must
// keep what it held, and equality must match the entries however the chunks lie.
TEST(ChunkedListTest, LongListsKeepEntriesAndCopiesThroughEditsAcrossPages) {
  std::mt19937 rng(23);
  SmallList list;
  std::vector<int> model;
  std::vector<std::pair<SmallList, std::vector<int>>> copies;
  int next = 0;
  // Grows to a few thousand entries (some twenty pages of chunks of four), then shrinks.
  for (int round = 0; round < 12000; ++round) {
    const size_t at = model.empty() ? 0 : rng() % model.size();
    const bool growing = round < 7000;
    switch (rng() % 10) {
      case 0:
      case 1:
      case 2:
        if (growing) {
          list.insert(at, next);
          model.insert(model.begin() + static_cast<long>(at), next++);
          break;
        }
        [[fallthrough]];
      case 3:
        if (!model.empty()) {
          const size_t last = std::min(model.size(), at + rng() % 9);
          list.erase(at, last);
          model.erase(model.begin() + static_cast<long>(at),
                      model.begin() + static_cast<long>(last));
        }
        break;
      case 4:
        list.push_back(next);
        model.push_back(next++);
        break;
      case 5:
        if (!model.empty()) {
          list.Set(at, -next);
          model[at] = -next++;
        }
        break;
      case 6:
        if (rng() % 25 == 0) {
          const int mod = static_cast<int>(rng() % 5) + 2;
          const auto pred = [mod](int v) { return v % mod == 1; };
          ASSERT_EQ(list.EraseIf(pred), static_cast<size_t>(std::erase_if(model, pred)));
        }
        break;
      case 7:
        if (rng() % 8 == 0) copies.emplace_back(list, model);
        break;
      default:
        if (!model.empty()) {
          ASSERT_EQ(list[at], model[at]) << round;
          ASSERT_EQ(*(list.begin() + static_cast<long>(at)), model[at]) << round;
        }
        break;
    }
    ASSERT_EQ(list.size(), model.size()) << round;
    if (round % 500 == 0) {
      ExpectSame(list, model);
      // The same entries made whole in one pass lie in other chunks and pages.
      const SmallList made(model.begin(), model.end());
      EXPECT_TRUE(made == list);
      EXPECT_TRUE(list == made);
    }
  }
  ExpectSame(list, model);
  for (const auto& [copy, expected] : copies) {
    ExpectSame(copy, expected);
    EXPECT_EQ(copy == list, expected == model);
  }
}

// A write to a copy of a long list takes new blocks only for the top of the spine, the one page
// and the one chunk it changes: the undo history keeps what the write left behind of them.
TEST(ChunkedListTest, AWriteToALongListCopiesOnePageOfItsSpine) {
  CSXChunkedList<int> base;
  for (int i = 0; i < 100000; ++i) base.push_back(i);
  const auto blocksOf = [](const CSXChunkedList<int>& list) {
    std::set<const void*> blocks;
    list.ForEachSpineBlock([&](const void* block, size_t) { blocks.insert(block); });
    return blocks;
  };
  const std::set<const void*> before = blocksOf(base);
  ASSERT_GT(before.size(), 4u);
  struct Case {
    const char* name;
    void (*write)(CSXChunkedList<int>&);
  };
  const Case cases[] = {
      {"set", [](CSXChunkedList<int>& l) { l.Set(50000, -1); }},
      {"insert", [](CSXChunkedList<int>& l) { l.insert(30001, -1); }},
      {"erase", [](CSXChunkedList<int>& l) { l.erase(70002); }},
      {"push_back", [](CSXChunkedList<int>& l) { l.push_back(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSXChunkedList<int> copy = base;
    c.write(copy);
    size_t fresh = 0;
    for (const void* block : blocksOf(copy)) fresh += before.count(block) == 0 ? 1 : 0;
    // The top and one page, or the two halves of a full page that split.
    EXPECT_GE(fresh, 2u);
    EXPECT_LE(fresh, 3u);
    EXPECT_EQ(SharedChunks(base, copy), base.GetChunkCount() - 1);
    EXPECT_EQ(base.size(), 100000u);
    EXPECT_EQ(base[50000], 50000);
    EXPECT_EQ(base[30001], 30001);
    EXPECT_EQ(base[70002], 70002);
  }
}

TEST(ChunkedListTest, EqualityLooksOnlyAtChunksTheListsDoNotShare) {
  CSXChunkedList<int> a;
  for (int i = 0; i < 5000; ++i) a.push_back(i);
  int calls = 0;
  const auto eq = [&calls](int x, int y) {
    ++calls;
    return x == y;
  };

  CSXChunkedList<int> b = a;
  EXPECT_TRUE(a.Equals(b, eq));
  EXPECT_EQ(calls, 0);

  b.Set(4000, 4000);  // same value, now in a chunk of its own
  EXPECT_TRUE(a.Equals(b, eq));
  EXPECT_GT(calls, 0);
  EXPECT_LE(calls, static_cast<int>(CSXChunkedList<int>::kChunkSize));

  b.Set(4001, -1);
  EXPECT_FALSE(a == b);
  b.Set(4001, 4001);
  b.push_back(1);
  EXPECT_FALSE(a == b);
  b.pop_back();
  EXPECT_TRUE(a == b);
}

// Callers keep state in the predicate (a set of entries already seen, for one).
TEST(ChunkedListTest, EraseIfAsksThePredicateOnceForEveryEntryInOrder) {
  SmallList list;
  for (int i = 0; i < 40; ++i) list.push_back(i % 10);
  SmallList copy = list;
  std::vector<int> asked;
  std::set<int> seen;
  const size_t removed = list.EraseIf([&](int v) {
    asked.push_back(v);
    return !seen.insert(v).second;
  });
  EXPECT_EQ(removed, 30u);
  EXPECT_EQ(asked, copy.ToVector());
  ExpectSame(list, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(copy.size(), 40u);
}

TEST(ChunkedListTest, ListsWithTheSameEntriesInOtherChunksAreEqual) {
  SmallList appended, inserted;
  for (int i = 0; i < 50; ++i) appended.push_back(i);
  for (int i = 49; i >= 0; --i) inserted.insert(0, i);  // splits chunks at other places
  EXPECT_EQ(appended, inserted);
  EXPECT_EQ(inserted, appended);
  inserted.Set(31, 0);
  EXPECT_FALSE(appended == inserted);
  EXPECT_FALSE(SmallList() == appended);
  EXPECT_TRUE(SmallList() == SmallList());
}

TEST(ChunkedListTest, SearchAndIteratorsBehaveLikeAVector) {
  SmallList list{5, 8, 13, 21, 34, 55, 89, 144};
  EXPECT_EQ(list.IndexOf(21), 3);
  EXPECT_EQ(list.IndexOf(22), -1);
  EXPECT_TRUE(list.Contains(144));
  EXPECT_EQ(list.FindIndexIf([](int v) { return v > 50; }), 5);
  EXPECT_EQ(list.find(89) - list.begin(), 6);
  EXPECT_EQ(list.find(90), list.end());
  EXPECT_EQ(*std::lower_bound(list.begin(), list.end(), 30), 34);
  EXPECT_EQ(list.end() - list.begin(), 8);
  EXPECT_EQ(*(list.begin() + 7), 144);
  EXPECT_EQ(*(list.end() - 8), 5);
  EXPECT_EQ(list.front(), 5);
  EXPECT_EQ(list.back(), 144);

  auto it = list.erase(list.find(13));
  EXPECT_EQ(*it, 21);
  it = list.insert(list.begin() + 2, 12);
  EXPECT_EQ(*it, 12);
  EXPECT_TRUE(list.Remove(144));
  EXPECT_FALSE(list.Remove(144));
  list.ModifyEach([](int& v) { v *= 2; });
  ExpectSame(list, {10, 16, 24, 42, 68, 110, 178});
  it = list.erase(list.begin() + 1, list.begin() + 6);
  EXPECT_EQ(*it, 178);
  ExpectSame(list, {10, 178});

  SmallList moved = std::move(list);
  EXPECT_TRUE(list.empty());  // NOLINT: a moved-from list is empty by design
  EXPECT_EQ(moved.size(), 2u);
  moved.resize(5, 1);
  ExpectSame(moved, {10, 178, 1, 1, 1});
  moved.resize(1);
  ExpectSame(moved, {10});
}

// A list filled whole (as a load fills it) is made in chunks of the size it needs; every edit
// afterwards must work on them as on chunks grown entry by entry.
TEST(ChunkedListTest, ListsAssignedWholeBehaveLikeListsGrownByAppends) {
  for (const size_t count : {0, 1, 3, 4, 5, 8, 9, 14}) {
    SCOPED_TRACE(count);
    std::vector<int> model(count);
    for (size_t i = 0; i < count; ++i) model[i] = static_cast<int>(i);
    SmallList fromRange;
    fromRange.assign(model.begin(), model.end());
    ExpectSame(fromRange, model);
    EXPECT_EQ(fromRange.GetChunkCount(), (count + 3) / 4);
    SmallList filled;
    filled.assign(count, 7);
    ExpectSame(filled, std::vector<int>(count, 7));
    const SmallList before = fromRange;

    fromRange.push_back(100);
    model.push_back(100);
    fromRange.insert(count / 2, 101);
    model.insert(model.begin() + static_cast<long>(count / 2), 101);
    fromRange.erase(0);
    model.erase(model.begin());
    fromRange.Set(fromRange.size() - 1, 102);
    model.back() = 102;
    ExpectSame(fromRange, model);
    EXPECT_TRUE(before == SmallList(before.begin(), before.end()));
    EXPECT_EQ(before.size(), count);
  }
}

// A list of one chunk holds it without a spine; edits that take a list past one chunk or back
// to one change how it holds its chunks, and must keep its entries, the copies taken before,
// and the next edits right.
TEST(ChunkedListTest, ListsCrossingBetweenOneChunkAndSeveralKeepEntriesAndCopies) {
  struct Case {
    const char* name;
    size_t count;  // entries 0, 1, ... filled whole before the edit
    void (*edit)(SmallList&, std::vector<int>&);
  };
  const Case cases[] = {
      {"append to a full chunk", 4,
       [](SmallList& l, std::vector<int>& m) {
         l.push_back(4);
         m.push_back(4);
       }},
      {"insert into a full chunk", 4,
       [](SmallList& l, std::vector<int>& m) {
         l.insert(1, 9);
         m.insert(m.begin() + 1, 9);
       }},
      {"insert into a chunk with room", 3,
       [](SmallList& l, std::vector<int>& m) {
         l.insert(0, 9);
         m.insert(m.begin(), 9);
       }},
      {"erase the last chunk", 6,
       [](SmallList& l, std::vector<int>& m) {
         l.erase(4, 6);
         m.erase(m.begin() + 4, m.end());
       }},
      {"erase across chunks", 7,
       [](SmallList& l, std::vector<int>& m) {
         l.erase(1, 5);
         m.erase(m.begin() + 1, m.begin() + 5);
       }},
      {"erase everything", 6,
       [](SmallList& l, std::vector<int>& m) {
         l.erase(0, 6);
         m.clear();
       }},
      {"erase from one chunk", 4,
       [](SmallList& l, std::vector<int>& m) {
         l.erase(1);
         m.erase(m.begin() + 1);
       }},
      {"erase_if down to one chunk", 9,
       [](SmallList& l, std::vector<int>& m) {
         const auto pred = [](int v) { return v % 3 != 0; };
         EXPECT_EQ(l.EraseIf(pred), static_cast<size_t>(std::erase_if(m, pred)));
       }},
      {"erase_if everything in one chunk", 3,
       [](SmallList& l, std::vector<int>& m) {
         l.EraseIf([](int) { return true; });
         m.clear();
       }},
      {"change in one chunk", 2,
       [](SmallList& l, std::vector<int>& m) {
         l.Set(1, 7);
         m[1] = 7;
       }},
      {"fill whole past one chunk", 0,
       [](SmallList& l, std::vector<int>& m) {
         m = {5, 6, 7, 8, 9};
         l.assign(m.begin(), m.end());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> model(c.count);
    for (size_t i = 0; i < c.count; ++i) model[i] = static_cast<int>(i);
    SmallList list(model.begin(), model.end());
    const SmallList before = list;
    const std::vector<int> expectedBefore = model;
    c.edit(list, model);
    ExpectSame(list, model);
    ExpectSame(before, expectedBefore);
    EXPECT_EQ(list.GetSpineBytes() == 0, list.GetChunkCount() <= 1);
    EXPECT_EQ(list == before, model == expectedBefore);
    // The list goes on working from whatever it holds now.
    SmallList again = list;
    for (int v : {100, 101, 102, 103, 104}) {
      list.insert(list.size() / 2, v);
      model.insert(model.begin() + static_cast<long>(model.size() / 2), v);
    }
    list.erase(0);
    model.erase(model.begin());
    ExpectSame(list, model);
    EXPECT_EQ(list.GetSpineBytes() == 0, list.GetChunkCount() <= 1);
    ExpectSame(before, expectedBefore);
    EXPECT_EQ(again.size(), model.size() - 4);
  }
}

TEST(ChunkedListTest, EntriesThatOwnMemoryAreCopiedOnlyWithTheirChunk) {
  CSXChunkedList<std::string, 8> names;
  for (int i = 0; i < 64; ++i) names.push_back("name " + std::to_string(i));
  CSXChunkedList<std::string, 8> copy = names;
  const std::string* before = &copy[40];
  EXPECT_EQ(before, &names[40]);
  copy.Mutable(10) += "!";
  EXPECT_EQ(&copy[40], before);
  EXPECT_NE(&copy[10], &names[10]);
  EXPECT_EQ(names[10], "name 10");
  EXPECT_EQ(copy[10], "name 10!");
}

// Entries that own heap memory (as object references do): every entry is built, moved and
// destroyed exactly once through splits, merges, copies on write and erasures.
TEST(ChunkedListTest, EntriesThatOwnMemorySurviveEveryEdit) {
  std::mt19937 rng(11);
  CSXChunkedList<std::string, 4> list;
  std::vector<std::string> model;
  std::vector<std::pair<CSXChunkedList<std::string, 4>, std::vector<std::string>>> copies;
  auto text = [](size_t n) { return std::string(20 + n % 7, static_cast<char>('a' + n % 26)); };
  for (size_t round = 0; round < 3000; ++round) {
    const size_t at = model.empty() ? 0 : rng() % model.size();
    switch (rng() % 7) {
      case 0:
        list.push_back(text(round));
        model.push_back(text(round));
        break;
      case 1:
        list.insert(at, text(round));
        model.insert(model.begin() + static_cast<long>(at), text(round));
        break;
      case 2:
        if (!model.empty()) {
          const size_t last = std::min(model.size(), at + rng() % 9);
          list.erase(at, last);
          model.erase(model.begin() + static_cast<long>(at),
                      model.begin() + static_cast<long>(last));
        }
        break;
      case 3:
        if (!model.empty()) {
          list.Mutable(at) += "x";
          model[at] += "x";
        }
        break;
      case 4: {
        const char c = static_cast<char>('a' + rng() % 26);
        auto pred = [c](const std::string& s) { return s[0] == c; };
        ASSERT_EQ(list.EraseIf(pred), static_cast<size_t>(std::erase_if(model, pred)));
        break;
      }
      case 5:
        copies.emplace_back(list, model);
        break;
      default:
        if (rng() % 30 == 0) {
          list = CSXChunkedList<std::string, 4>(model.begin(), model.end());
        }
        break;
    }
    ASSERT_EQ(list.ToVector(), model) << round;
  }
  for (const auto& [copy, expected] : copies) EXPECT_EQ(copy.ToVector(), expected);
}

}  // namespace

namespace {

// Applies the changes a list reports against an earlier version to that version's entries.
template <class List>
bool ApplyChanges(const List& now, const List& before, size_t limit, std::vector<int>& entries,
                  size_t* changed = nullptr) {
  size_t count = 0;
  const bool ok = now.ForEachChange(
      before, limit, std::equal_to<int>(), [&](size_t at, size_t removed, size_t added) {
        const auto where = entries.begin() + static_cast<std::ptrdiff_t>(at);
        entries.erase(where, where + static_cast<std::ptrdiff_t>(removed));
        for (size_t i = 0; i < added; ++i) {
          entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at + i), now[at + i]);
        }
        count += removed + added;
      });
  if (changed) *changed = count;
  return ok;
}

}  // namespace

// A few edits anywhere in a long list (inserts, erases, moves, writes, across chunk splits and
// merges), then the changes the list reports against its copy from before them: applied to the
// copy's entries, they make the list's entries, and they hold little more than the chunks
// touched.
TEST(ChunkedListTest, ChangesAgainstAnEarlierCopyRebuildTheList) {
  std::mt19937 rng(54);
  const auto pick = [&](size_t bound) {
    return std::uniform_int_distribution<size_t>(0, bound)(rng);
  };
  SmallList list;
  int next = 0;
  for (; next < 3000; ++next) list.push_back(next);
  for (int round = 0; round < 300; ++round) {
    const SmallList before = list;
    const size_t edits = 1 + pick(round % 10 == 0 ? 40 : 3);
    for (size_t e = 0; e < edits; ++e) {
      switch (pick(4)) {
        case 0:
          list.insert(pick(list.size()), next++);
          break;
        case 1:
          list.erase(pick(list.size() - 1));
          break;
        case 2: {
          const size_t from = pick(list.size() - 1);
          const int moved = list[from];
          list.erase(from);
          list.insert(pick(list.size()), moved);
          break;
        }
        case 3:
          list.Set(pick(list.size() - 1), next++);
          break;
        default:
          list.push_back(next++);
          break;
      }
    }
    std::vector<int> entries = before.ToVector();
    size_t changed = 0;
    ASSERT_TRUE(ApplyChanges(list, before, list.size() + before.size(), entries, &changed));
    ASSERT_EQ(entries, list.ToVector()) << "round " << round;
    // Entries between two edits of neighbouring chunks may count too, but never much more than
    // the chunks the edits wrote (a move is an erase and an insert).
    EXPECT_LE(changed, 2 * edits * (2 * SmallList::kChunkSize + 2)) << "round " << round;
    // Asked to stop below that, it reports nothing.
    if (changed > 0) {
      std::vector<int> untouched = before.ToVector();
      EXPECT_FALSE(ApplyChanges(list, before, changed - 1, untouched));
      EXPECT_EQ(untouched, before.ToVector());
    }
  }
}

// The changes of one edit, as (at, removed, added); a list against itself or an equal copy has
// none.
TEST(ChunkedListTest, OneEditIsOneChange) {
  struct Case {
    const char* name;
    void (*edit)(SmallList&);
    std::vector<std::array<size_t, 3>> expected;
  };
  const Case cases[] = {
      {"none", [](SmallList&) {}, {}},
      {"insert", [](SmallList& l) { l.insert(37, -1); }, {{37, 0, 1}}},
      {"erase", [](SmallList& l) { l.erase(90); }, {{90, 1, 0}}},
      {"write", [](SmallList& l) { l.Set(5, -1); }, {{5, 1, 1}}},
      {"append", [](SmallList& l) { l.push_back(-1); }, {{200, 0, 1}}},
      {"erase first", [](SmallList& l) { l.erase(0); }, {{0, 1, 0}}},
      {"two places",
       [](SmallList& l) {
         l.erase(150);
         l.insert(10, -1);
       },
       {{10, 0, 1}, {151, 1, 0}}},
  };
  for (const Case& c : cases) {
    SmallList list;
    for (int i = 0; i < 200; ++i) list.push_back(i);
    const SmallList before = list;
    c.edit(list);
    std::vector<std::array<size_t, 3>> got;
    ASSERT_TRUE(list.ForEachChange(before, 1000, std::equal_to<int>(),
                                   [&](size_t at, size_t removed, size_t added) {
                                     got.push_back({at, removed, added});
                                   }))
        << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}
