/*
 * Exercises a store that maps integer ids to pictures and either owns them or merely points to
 * them. New ids come from an upward walk that fills gaps, and a picture added again keeps the id
 * it has. Destruction is observed through a set that tracked pictures enter when built and leave
 * when destroyed. The file tests swap the picture loader and put the previous one back afterwards.
 */
#include "framework/values/CSXImageStore.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Pictures that report their own destruction.
class TestPicture : public ISXPicture {
 public:
  // The set has to outlive the picture, since the destructor writes to it. With null the picture
  // is not tracked.
  explicit TestPicture(std::set<const ISXPicture*>* alive = nullptr) : m_alive(alive) {
    if (m_alive) m_alive->insert(this);
  }
  ~TestPicture() override {
    if (m_alive) m_alive->erase(this);
  }
  int32_t GetWidth() const override { return 4; }
  int32_t GetHeight() const override { return 3; }

 private:
  std::set<const ISXPicture*>* m_alive;
};

// Restores the process's loader after each test.
class ImageStoreFile : public ::testing::Test {
 protected:
  // The lambda captures this, so it must not stay registered once the test object is gone;
  // TearDown sees to that. Each path is recorded before the extension is looked at, so failed
  // requests appear in the list too.
  void SetUp() override {
    m_previous =
        SXSetPictureFileLoader([this](const SXString& path) -> std::unique_ptr<ISXPicture> {
          requested.push_back(path);
          if (path.ends_with(u".png")) return std::make_unique<TestPicture>(&alive);
          return nullptr;
        });
  }
  void TearDown() override { SXSetPictureFileLoader(std::move(m_previous)); }

  std::set<const ISXPicture*> alive;
  std::vector<SXString> requested;

 private:
  SXPictureFileLoader m_previous;
};

}  // namespace

TEST(ImageStore, IdsStartAtTheFirstIdAndFillGaps) {
  struct Case {
    int32_t firstId;
    std::vector<int32_t> stored;
    int32_t next;
  };
  // The walk starts at the first id or the smallest stored id, whichever is lower, and stops at
  // the first free one. With first id 10000 and ids 5 and 10000 stored, it starts at 5 and gives
  // 6.
  const Case cases[] = {
      {0, {}, 0},
      {10000, {}, 10000},
      {10000, {10000, 10001, 10002}, 10003},
      {10000, {10000, 10002}, 10001},
      {10000, {10001}, 10000},
      {10000, {9999, 10000}, 10001},  // ids below the first id take part in the walk
      {10000, {5, 6}, 7},             // ... the same way, even apart from the run
      {10000, {5, 10000}, 6},
      {0, {-1, 0, 1}, 2},
      {0, {-3}, -2},
      {2147483646, {2147483646, 2147483647}, -1},  // nothing left: no wrap-round
  };
  for (const auto& c : cases) {
    CSXImageStore store(false, c.firstId);
    // The vector gets its final size at once because the store keeps the elements' addresses. The
    // pictures are destroyed before the store, so a store that does not own them must not touch
    // them in its destructor.
    std::vector<TestPicture> pictures(c.stored.size());
    for (size_t i = 0; i < c.stored.size(); ++i) {
      ASSERT_EQ(store.AddWithId(c.stored[i], &pictures[i]), c.stored[i]);
    }
    EXPECT_EQ(store.NextFreeId(), c.next) << c.firstId << " with " << c.stored.size();
  }
}

TEST(ImageStore, HandsOutConsecutiveIdsAndReusesRemovedOnes) {
  std::set<const ISXPicture*> alive;
  CSXImageStore store(true, 10000);
  // Ownership passes to the store when the id is handed out, so nothing is deleted by hand.
  auto* a = new TestPicture(&alive);
  auto* b = new TestPicture(&alive);
  auto* c = new TestPicture(&alive);
  EXPECT_EQ(store.GetOrAddId(a), 10000);
  EXPECT_EQ(store.GetOrAddId(b), 10001);
  EXPECT_EQ(store.GetOrAddId(c), 10002);
  EXPECT_EQ(store.GetOrAddId(b), 10001);  // the same picture is stored once
  EXPECT_EQ(store.GetPictures().size(), 3u);

  store.Remove(10001);
  // Checked before d is created, because a new picture could land at the freed address.
  EXPECT_EQ(alive.count(b), 0u);  // an owning store frees what it removes
  EXPECT_EQ(store.GetPicture(10001), nullptr);
  EXPECT_EQ(store.NextFreeId(), 10001);
  store.Remove(10001);  // not stored: ignored
  auto* d = new TestPicture(&alive);
  EXPECT_EQ(store.GetOrAddId(d), 10001);
  EXPECT_EQ(store.GetPicture(10001), d);
  EXPECT_EQ(store.GetOrAddId(nullptr), -1);

  store.Clear();
  EXPECT_TRUE(alive.empty());
  EXPECT_EQ(store.NextFreeId(), 10000);
}

TEST(ImageStore, AddWithIdKeepsExistingEntries) {
  CSXImageStore store(false);
  TestPicture a, b, c;
  EXPECT_EQ(store.AddWithId(5, &a), 5);
  EXPECT_EQ(store.AddWithId(9, &a), 5);   // already stored: its id
  EXPECT_EQ(store.AddWithId(5, &b), -1);  // taken: nothing stored, the caller keeps it
  EXPECT_EQ(store.GetPicture(5), &a);
  EXPECT_EQ(store.AddWithId(6, nullptr), -1);
  EXPECT_EQ(store.GetPictures().size(), 1u);
  // A negative id is accepted when it is given explicitly, even below the first id.
  EXPECT_EQ(store.AddWithId(-7, &c), -7);
  EXPECT_EQ(store.GetPicture(-7), &c);
}

TEST(ImageStore, StoreThatDoesNotOwnLeavesPicturesAlive) {
  std::set<const ISXPicture*> alive;
  TestPicture a(&alive), b(&alive);
  {
    CSXImageStore store(false, 1);
    store.GetOrAddId(&a);
    store.GetOrAddId(&b);
    store.Remove(1);
    store.Clear();
    // Leaves an entry behind, so that the destructor runs on a store that is not empty.
    store.GetOrAddId(&a);
  }
  EXPECT_EQ(alive.size(), 2u);

  {
    CSXImageStore owning(true);
    owning.GetOrAddId(new TestPicture(&alive));
    EXPECT_EQ(alive.size(), 3u);
  }
  EXPECT_EQ(alive.size(), 2u);  // the destructor clears an owning store
}

TEST_F(ImageStoreFile, AddFromFileUsesTheRegisteredLoader) {
  {
    CSXImageStore store(true, 100);
    store.AddWithId(100, new TestPicture(&alive));
    // Id 100 is taken, so the files get 101 and 102; the failed load between them uses up no id.
    EXPECT_EQ(store.AddFromFile(u"/maps/a.png"), 101);
    EXPECT_EQ(store.AddFromFile(u"/maps/broken.txt"), -1);
    EXPECT_EQ(store.AddFromFile(u"/maps/b.png"), 102);
    EXPECT_EQ(requested,
              (std::vector<SXString>{u"/maps/a.png", u"/maps/broken.txt", u"/maps/b.png"}));
    ASSERT_NE(store.GetPicture(101), nullptr);
    EXPECT_EQ(store.GetPicture(101)->GetWidth(), 4);
    EXPECT_EQ(alive.size(), 3u);
  }
  EXPECT_TRUE(alive.empty());
}

TEST_F(ImageStoreFile, NonOwningStoreFreesOnlyWhatItLoadedItself) {
  TestPicture external(&alive);
  {
    CSXImageStore store(false);
    store.GetOrAddId(&external);
    // The external picture took the default first id, 0, so the loaded one gets 1.
    EXPECT_EQ(store.AddFromFile(u"x.png"), 1);
    EXPECT_EQ(alive.size(), 2u);
  }
  // The picture loaded by the store is gone. The external one lives on the stack and must not be
  // deleted by the store.
  EXPECT_EQ(alive, (std::set<const ISXPicture*>{&external}));
}

TEST(ImageStore, NoLoaderMeansNoPictureFile) {
  // The loader is shared by all tests in the process, so the old one is kept and put back at the
  // end.
  SXPictureFileLoader previous = SXSetPictureFileLoader(nullptr);
  CSXImageStore store;
  EXPECT_EQ(store.AddFromFile(u"a.png"), -1);
  EXPECT_EQ(SXLoadPictureFile(u"a.png"), nullptr);
  EXPECT_TRUE(store.GetPictures().empty());
  SXSetPictureFileLoader(std::move(previous));
}
