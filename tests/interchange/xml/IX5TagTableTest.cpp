/*
 * Tests the name table, the tag table and the cells that the XML reading rests on. The hash table
 * keeps unique names in chained buckets. The tag table adds allowed parents, handlers and a memory
 * of recent look-ups, which must stay in step with adding and removing. A tag's current cell is
 * built from its defaults with the occurrence's own text and attributes laid over them.
 */
#include "interchange/xml/IX5TagTable.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/interchange/xml/IX5TestTags.h"
#include "gtest/gtest.h"

namespace {

TEST(IX5HashTableTest, BucketsHashBytesAsSignedValues) {
  CIX5HashTable table(512);
  struct Case {
    std::string name;
    uint16_t bucket;
  };
  // The running value has 16 bits and is rotated left by one before each byte is xored in: "ab"
  // gives 194 ^ 98 = 160. The sign matters for bytes from 0x80 up: 0xC3 lands in bucket 451, where
  // an unsigned byte would land in 195.
  const Case cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", (97 << 1) ^ 98},
      {"\xC3", 0xFFC3 % 512},      // sign-extended
      {"\xC3\x41", 0xFFC6 % 512},  // rotated 0xFF87, then xor 0x41,
  };
  for (const Case& c : cases) EXPECT_EQ(table.BucketIndex(c.name), c.bucket) << c.name;
  EXPECT_EQ(CIX5HashTable::FullHash("a"), 97u);
  // The full hash shifts by three, not one, and is not reduced to a bucket: 776 ^ 98 = 874.
  EXPECT_EQ(CIX5HashTable::FullHash("ab"), (97u << 3) ^ 98u);
  EXPECT_EQ(CIX5HashTable::FullHash("\xFF"), 0u);  // all ones wraps to 0
}

TEST(IX5HashTableTest, ChainsKeepTheirOtherItemsWhenOneIsRemoved) {
  // New names go to the end of the chain, so these three cases remove its head, its middle and its
  // tail.
  for (const char* removed : {"one", "two", "three"}) {
    CIX5HashTable table(1);  // one bucket: every name in one chain
    ASSERT_TRUE(table.Add("one"));
    ASSERT_TRUE(table.Add("two"));
    ASSERT_TRUE(table.Add("three"));
    // Had this refused Add left a second "two" behind, the second Remove below would succeed and
    // Find would still return an item.
    EXPECT_FALSE(table.Add("two"));
    EXPECT_TRUE(table.Remove(removed));
    EXPECT_FALSE(table.Remove(removed));
    for (const char* name : {"one", "two", "three"})
      EXPECT_EQ(table.Find(name) != nullptr, std::string(name) != removed) << removed << name;
    // For a name that is not in the chain the result is the chain's last item: "two" once "three"
    // is gone, otherwise "three". For a name that is there it is null, as the next check shows.
    EXPECT_EQ(table.FindChainTail(0, "four"),
              table.Find(removed == std::string("three") ? "two" : "three"));
    EXPECT_EQ(table.FindChainTail(0, "one"),
              removed == std::string("one") ? table.Find("three") : nullptr);
  }
}

TEST(IX5HashTableTest, RefusalsLeaveTheTableAsItWas) {
  // With no buckets there is no index to compute, so each call has to refuse before taking a
  // remainder by 0.
  CIX5HashTable empty(0);
  EXPECT_FALSE(empty.Add("x"));
  EXPECT_EQ(empty.Find("x"), nullptr);
  EXPECT_FALSE(empty.Remove("x"));
  CIX5HashTable table(512);
  // 63 characters is the longest name accepted.
  EXPECT_FALSE(table.Add(std::string(64, 'n')));
  EXPECT_TRUE(table.Add(std::string(63, 'n')));
  auto item = std::make_unique<CIX5HashItem>(std::string(63, 'n'));
  EXPECT_FALSE(table.Insert(std::move(item)));
  table.DeleteAll();
  EXPECT_EQ(table.Find(std::string(63, 'n')), nullptr);
}

TEST(IX5TagTableTest, LaterRegistrationsOnlyAddParents) {
  IX5TestTags tags;
  ASSERT_TRUE(tags.RegisterTags());
  ASSERT_TRUE(tags.AddTag("x", "doc", nullptr, 3));
  ASSERT_TRUE(tags.AddTag("x", "a", nullptr, 3));
  ASSERT_TRUE(tags.AddTag("x", "b", nullptr, 3));
  ASSERT_TRUE(tags.AddTag("x", "b", nullptr, 3));
  CIX5TagItem* x = tags.Lookup("x");
  ASSERT_NE(x, nullptr);
  // Four registrations leave three parents, because the repeated "b" is not stored twice.
  EXPECT_EQ(x->GetAllowedParents().size(), 3u);
  // A null parent stands for the top of the document, where doc may appear and x may not.
  EXPECT_FALSE(x->IsAllowedUnder(nullptr));
  EXPECT_TRUE(x->IsAllowedUnder(tags.Lookup("b")));
  // "c" keeps the self-skipping handler of its first registration.
  const CIX5TagDelegateVoid* first = tags.Lookup("c")->GetDelegate();
  // This delegate has no handlers. If it replaced the first one, c would no longer skip itself;
  // only the new parent is taken over.
  ASSERT_TRUE(tags.AddTag(
      "c", "doc", std::make_unique<CIX5TagDelegate<IX5TestTags>>(&tags, nullptr, nullptr), 3));
  EXPECT_EQ(tags.Lookup("c")->GetDelegate(), first);
  EXPECT_TRUE(tags.Lookup("doc")->IsAllowedUnder(nullptr));
  EXPECT_FALSE(tags.Lookup("doc")->IsAllowedUnder(tags.Lookup("a")));
  const auto* doc = tags.Lookup("doc");  // before the read: argument order is unspecified
  EXPECT_EQ(tags.GetLastFound(), doc);
  EXPECT_EQ(tags.FindWide(u"leaf"), tags.Lookup("leaf"));
}

TEST(IX5TagTableTest, LookUpsFollowTheNameAndTheTableNotWhereTheNameLies) {
  IX5TestTags tags;
  ASSERT_TRUE(tags.RegisterTags());
  // One buffer holds each name in turn, as a parser's or a caller's reused storage would.
  char name[16] = {};
  const auto lookUp = [&](const char* text) {
    std::snprintf(name, sizeof name, "%s", text);
    return tags.Lookup(name);
  };
  struct Case {
    const char* name;
    const char* registered;  // null: not held
  };
  // "ab" and "lea" are longer and shorter than a name just found, so comparing only a common
  // beginning would give a wrong hit. The repeated names must still give the same item after a
  // miss in between.
  const Case cases[] = {{"a", "a"},       {"b", "b"},       {"a", "a"},
                        {"ab", nullptr},  {"a", "a"},       {"", nullptr},
                        {"leaf", "leaf"}, {"lea", nullptr}, {"leaf", "leaf"}};
  for (const Case& c : cases) {
    // Find answers without the recent look-ups.
    CIX5HashItem* expected = c.registered ? tags.Find(c.registered) : nullptr;
    ASSERT_EQ(expected == nullptr, c.registered == nullptr) << c.name;
    EXPECT_EQ(lookUp(c.name), expected) << c.name;
  }
  // A name looked up before it was registered, or after it was removed, is found as it is now.
  EXPECT_EQ(lookUp("late"), nullptr);
  // The miss just above must not be remembered past this registration, nor the hit past the
  // removal further down.
  ASSERT_TRUE(tags.AddTag("late", "doc", nullptr, 3));
  CIX5HashItem* late = tags.Find("late");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(lookUp("late"), late);
  EXPECT_TRUE(tags.Remove("late"));
  EXPECT_EQ(lookUp("late"), nullptr);
  // Finding doc here makes it a recent look-up, which DeleteAll then has to forget along with the
  // items.
  EXPECT_NE(lookUp("doc"), nullptr);
  tags.DeleteAll();
  EXPECT_EQ(lookUp("doc"), nullptr);
}

TEST(IX5TagTableTest, DefaultCellsUnderlieEachOccurrence) {
  IX5TestTags tags;
  // The last list alternates names and values, so the defaults are k = 1 and m = 2.
  ASSERT_TRUE(tags.AddTagV("d", "NULL", nullptr, 3, "deftext", {"k", "1", "m", "2"}));
  CIX5TagItem* d = tags.Lookup("d");
  ASSERT_NE(d->GetDefaultCell(), nullptr);
  CIX5NewParamCell given;
  given.SetAttribute("m", "9");
  given.SetAttribute("n", "3");
  // The given cell is laid over the defaults: k stays 1, m becomes 9 and n is added. It has no
  // text yet, so the default text stands in.
  d->SetCurrentCell(given);
  const CIX5NewParamCell* cell = d->GetCurrentCell();
  EXPECT_EQ(cell->GetText(), "deftext");
  ASSERT_EQ(cell->GetAttributes().GetCount(), 3u);
  EXPECT_EQ(*cell->GetAttribute("k"), "1");
  EXPECT_EQ(*cell->GetAttribute("m"), "9");
  EXPECT_EQ(*cell->GetAttribute("n"), "3");
  given.AppendText("own");
  d->SetCurrentCell(given);
  // Text of its own replaces the default text; the two are not joined.
  EXPECT_EQ(d->GetCurrentCell()->GetText(), "own");
  d->ClearCurrentCell();
  EXPECT_EQ(tags.GetCell("d"), nullptr);
  // Without defaults no default cell is kept.
  ASSERT_TRUE(tags.AddTag("e", "NULL", nullptr, 3));
  EXPECT_EQ(tags.Lookup("e")->GetDefaultCell(), nullptr);
}

TEST(IX5TagTableTest, CellsKeepOnlyWhatTheirFlagsAllow) {
  // Names and values alternate up to the null. "odd" has no value and is dropped, which leaves two
  // attributes.
  const char* list[] = {"F", "a,b,,c", "G", "a,b", "odd", nullptr};
  struct Case {
    int flags;
    const char* text;
    size_t attributes;
  };
  // Bit 1 of the flags lets attributes in and bit 2 lets text in. SetAttribute obeys the same bit
  // after construction.
  for (const Case c : {Case{0, "", 0}, Case{1, "", 2}, Case{2, "t", 0}, Case{3, "t", 2}}) {
    CIX5NewParamCell cell("t", list, 0, c.flags);
    EXPECT_EQ(cell.GetText(), c.text) << c.flags;
    EXPECT_EQ(cell.GetAttributes().GetCount(), c.attributes) << c.flags;
    EXPECT_EQ(cell.SetAttribute("x", "y"), (c.flags & 1) != 0);
  }
  // The count is in list entries, not pairs: 2 covers only F and its value, while the 0 used above
  // reads up to the null. The commas in F's value become semicolons, and the empty part between
  // two of them is kept.
  CIX5NewParamCell cell("t", list, 2, 3);
  EXPECT_EQ(*cell.GetAttribute("F"), "a;b;;c");
  EXPECT_EQ(cell.GetAttribute("G"), nullptr);  // beyond the count
  const char* pairs[] = {"k", "1", "k", "2", nullptr};
  EXPECT_EQ(*CIX5NewParamCell::FromPairs(pairs, 3)->GetAttribute("k"), "2");
  // A cell started again holds only what the new occurrence gives, whatever the last one held.
  CIX5NewParamCell reused(3);
  struct Occurrence {
    std::vector<std::pair<const char*, const char*>> given;
    std::vector<std::pair<const char*, const char*>> held;
  };
  // The order of the held attributes counts too. In the third case z is given twice and keeps its
  // first place with the last value, 5.
  const Occurrence occurrences[] = {
      {{{"x", "a long value that does not fit in place"}, {"y", "1"}},
       {{"x", "a long value that does not fit in place"}, {"y", "1"}}},
      {{{"y", "2"}}, {{"y", "2"}}},
      {{{"z", "3"}, {"x", "4"}, {"z", "5"}}, {{"z", "5"}, {"x", "4"}}},
      {{}, {}},
      {{{"F", "a,b"}}, {{"F", "a;b"}}},
  };
  for (const Occurrence& o : occurrences) {
    reused.Reset(3);
    for (const auto& [n, v] : o.given) reused.SetAttribute(n, v);
    std::vector<std::pair<std::string, std::string>> held;
    for (const auto& [n, v] : reused.GetAttributes().Items()) held.emplace_back(n, v);
    EXPECT_EQ(held,
              (std::vector<std::pair<std::string, std::string>>(o.held.begin(), o.held.end())))
        << o.given.size();
    EXPECT_EQ(reused.GetAttributes().GetCount(), o.held.size());
    // Any attribute is enough for HasDefaults, and so is text alone, as the last check of this
    // test shows.
    EXPECT_EQ(reused.HasDefaults(), !o.held.empty());
    for (const char* absent : {"x", "y", "z", "F"})
      if (std::none_of(o.held.begin(), o.held.end(),
                       [&](const auto& h) { return std::string(h.first) == absent; }))
        EXPECT_EQ(reused.GetAttribute(absent), nullptr) << absent;
  }
  EXPECT_FALSE(CIX5NewParamCell(3).HasDefaults());
  EXPECT_TRUE(CIX5NewParamCell("x", nullptr, 0, 3).HasDefaults());
}

}  // namespace
