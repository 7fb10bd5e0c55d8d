#include "interchange/xml/IX5TagTable.h"

#include <string>

#include "tests/interchange/xml/IX5TestTags.h"
#include "gtest/gtest.h"

namespace {

TEST(IX5HashTableTest, BucketsHashBytesAsSignedValues) {
  CIX5HashTable table(512);
  struct Case {
    std::string name;
    uint16_t bucket;
  };
  const Case cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", (97 << 1) ^ 98},
      {"\xC3", 0xFFC3 % 512},      // sign-extended
      {"\xC3\x41", 0xFFC6 % 512},  // rotated 0xFF87, then xor 0x41,
  };
  for (const Case& c : cases) EXPECT_EQ(table.BucketIndex(c.name), c.bucket) << c.name;
  EXPECT_EQ(CIX5HashTable::FullHash("a"), 97u);
  EXPECT_EQ(CIX5HashTable::FullHash("ab"), (97u << 3) ^ 98u);
  EXPECT_EQ(CIX5HashTable::FullHash("\xFF"), 0u);  // all ones wraps to 0
}

TEST(IX5HashTableTest, ChainsKeepTheirOtherItemsWhenOneIsRemoved) {
  for (const char* removed : {"one", "two", "three"}) {
    CIX5HashTable table(1);  // one bucket: every name in one chain
    ASSERT_TRUE(table.Add("one"));
    ASSERT_TRUE(table.Add("two"));
    ASSERT_TRUE(table.Add("three"));
    EXPECT_FALSE(table.Add("two"));
    EXPECT_TRUE(table.Remove(removed));
    EXPECT_FALSE(table.Remove(removed));
    for (const char* name : {"one", "two", "three"})
      EXPECT_EQ(table.Find(name) != nullptr, std::string(name) != removed) << removed << name;
    EXPECT_EQ(table.FindChainTail(0, "four"),
              table.Find(removed == std::string("three") ? "two" : "three"));
    EXPECT_EQ(table.FindChainTail(0, "one"),
              removed == std::string("one") ? table.Find("three") : nullptr);
  }
}

TEST(IX5HashTableTest, RefusalsLeaveTheTableAsItWas) {
  CIX5HashTable empty(0);
  EXPECT_FALSE(empty.Add("x"));
  EXPECT_EQ(empty.Find("x"), nullptr);
  EXPECT_FALSE(empty.Remove("x"));
  CIX5HashTable table(512);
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
  EXPECT_EQ(x->GetAllowedParents().size(), 3u);
  EXPECT_FALSE(x->IsAllowedUnder(nullptr));
  EXPECT_TRUE(x->IsAllowedUnder(tags.Lookup("b")));
  // "c" keeps the self-skipping handler of its first registration.
  const CIX5TagDelegateVoid* first = tags.Lookup("c")->GetDelegate();
  ASSERT_TRUE(tags.AddTag(
      "c", "doc", std::make_unique<CIX5TagDelegate<IX5TestTags>>(&tags, nullptr, nullptr), 3));
  EXPECT_EQ(tags.Lookup("c")->GetDelegate(), first);
  EXPECT_TRUE(tags.Lookup("doc")->IsAllowedUnder(nullptr));
  EXPECT_FALSE(tags.Lookup("doc")->IsAllowedUnder(tags.Lookup("a")));
  const auto* doc = tags.Lookup("doc");  // before the read: argument order is unspecified
  EXPECT_EQ(tags.GetLastFound(), doc);
  EXPECT_EQ(tags.FindWide(u"leaf"), tags.Lookup("leaf"));
}

TEST(IX5TagTableTest, DefaultCellsUnderlieEachOccurrence) {
  IX5TestTags tags;
  ASSERT_TRUE(tags.AddTagV("d", "NULL", nullptr, 3, "deftext", {"k", "1", "m", "2"}));
  CIX5TagItem* d = tags.Lookup("d");
  ASSERT_NE(d->GetDefaultCell(), nullptr);
  CIX5NewParamCell given;
  given.SetAttribute("m", "9");
  given.SetAttribute("n", "3");
  d->SetCurrentCell(given);
  const CIX5NewParamCell* cell = d->GetCurrentCell();
  EXPECT_EQ(cell->GetText(), "deftext");
  ASSERT_EQ(cell->GetAttributes().GetCount(), 3u);
  EXPECT_EQ(*cell->GetAttribute("k"), "1");
  EXPECT_EQ(*cell->GetAttribute("m"), "9");
  EXPECT_EQ(*cell->GetAttribute("n"), "3");
  given.AppendText("own");
  d->SetCurrentCell(given);
  EXPECT_EQ(d->GetCurrentCell()->GetText(), "own");
  d->ClearCurrentCell();
  EXPECT_EQ(tags.GetCell("d"), nullptr);
  // Without defaults no default cell is kept.
  ASSERT_TRUE(tags.AddTag("e", "NULL", nullptr, 3));
  EXPECT_EQ(tags.Lookup("e")->GetDefaultCell(), nullptr);
}

TEST(IX5TagTableTest, CellsKeepOnlyWhatTheirFlagsAllow) {
  const char* list[] = {"F", "a,b,,c", "G", "a,b", "odd", nullptr};
  struct Case {
    int flags;
    const char* text;
    size_t attributes;
  };
  for (const Case c : {Case{0, "", 0}, Case{1, "", 2}, Case{2, "t", 0}, Case{3, "t", 2}}) {
    CIX5NewParamCell cell("t", list, 0, c.flags);
    EXPECT_EQ(cell.GetText(), c.text) << c.flags;
    EXPECT_EQ(cell.GetAttributes().GetCount(), c.attributes) << c.flags;
    EXPECT_EQ(cell.SetAttribute("x", "y"), (c.flags & 1) != 0);
  }
  CIX5NewParamCell cell("t", list, 2, 3);
  EXPECT_EQ(*cell.GetAttribute("F"), "a;b;;c");
  EXPECT_EQ(cell.GetAttribute("G"), nullptr);  // beyond the count
  const char* pairs[] = {"k", "1", "k", "2", nullptr};
  EXPECT_EQ(*CIX5NewParamCell::FromPairs(pairs, 3)->GetAttribute("k"), "2");
  EXPECT_FALSE(CIX5NewParamCell(3).HasDefaults());
  EXPECT_TRUE(CIX5NewParamCell("x", nullptr, 0, 3).HasDefaults());
}

}  // namespace
