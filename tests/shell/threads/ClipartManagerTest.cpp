// The clipart manager over a folder of its own. Plain C++: these tests also run under
// ThreadSanitizer (shell_thread_tests).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "shell/app/CLMClipartManager.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A picture that remembers which file it came from through its width (the file's size).
class SizedPicture : public ISXPicture {
 public:
  explicit SizedPicture(int32_t width) : width_(width) {}
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return 1; }

 private:
  int32_t width_;
};

// Files that start with the PNG signature load; anything else is unreadable.
std::unique_ptr<ISXPicture> LoadFake(const SXString& path) {
  std::ifstream in(SXToUtf8(path), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.rfind("\x89PNG", 0) != 0) return nullptr;
  return std::make_unique<SizedPicture>(static_cast<int32_t>(bytes.size()));
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string Png(size_t size) {
  std::string s = "\x89PNG";
  s.resize(size, 'x');
  return s;
}

// The user-interface thread's queue: posted calls run when the test drains it.
class UiQueue {
 public:
  CLMClipartManager::Poster Poster() {
    return [this](std::function<void()> call) {
      std::lock_guard<std::mutex> guard(lock_);
      calls_.push_back(std::move(call));
      ready_.notify_all();
    };
  }
  // Runs what has been posted; waits up to a second for at least `atLeast` calls.
  int Drain(int atLeast = 0) {
    std::unique_lock<std::mutex> guard(lock_);
    ready_.wait_for(guard, std::chrono::seconds(1),
                    [&] { return static_cast<int>(calls_.size()) >= atLeast; });
    std::deque<std::function<void()>> calls = std::move(calls_);
    calls_.clear();
    guard.unlock();
    for (auto& call : calls) call();
    return static_cast<int>(calls.size());
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> calls_;
};

class LoadRecorder : public CSXListener {
 public:
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (auto* m = SXCastTo<CLMClipartLoadNotificationMessage>(n)) {
      std::lock_guard<std::mutex> guard(lock);
      names.push_back(m->GetCategory());
      threads.push_back(std::this_thread::get_id());
    }
    return false;
  }
  std::mutex lock;
  std::vector<SXString> names;
  std::vector<std::thread::id> threads;
};

class ClipartManager : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = SXSetPictureFileLoader(LoadFake);
    cliparts_ = dir_.path() / "Cliparts";
    // "Shapes" sorts before "arrows": upper case first.
    WriteFile(cliparts_ / "arrows" / "left.png", Png(40));
    WriteFile(cliparts_ / "arrows" / "right.png", Png(41));
    WriteFile(cliparts_ / "Shapes" / "a.png", Png(10));
    WriteFile(cliparts_ / "Shapes" / "b.png", "not a picture");
    WriteFile(cliparts_ / "Shapes" / "c.png", Png(12));
    WriteFile(cliparts_ / "Shapes" / "readme.txt", "ignored");
    WriteFile(dir_.path() / "Pictures" / "me.jpg", Png(70));
  }
  void TearDown() override { SXSetPictureFileLoader(previous_); }

  SXString Folder(const fs::path& p) { return SXFromUtf8(p.string()); }

  ideora::test::TempDir dir_;
  fs::path cliparts_;
  SXPictureFileLoader previous_;
  UiQueue ui_;
};

TEST_F(ClipartManager, GlobalIndexesAreTheSameBeforeAndAfterTheLazyLoad) {
  CLMClipartManager manager(ui_.Poster());
  manager.Scan(Folder(cliparts_), Folder(dir_.path() / "Pictures"));
  std::vector<SXString> names;
  manager.GetCategoryNames(names);
  ASSERT_EQ(names, (std::vector<SXString>{u"Shapes", u"arrows"}));
  EXPECT_EQ(manager.GetClipartTotal(), 5);

  auto table = [&] {
    std::vector<int32_t> indexes;
    for (const SXString& name : names) {
      for (int32_t place = 0; place < manager.GetCategoryFileCount(name); ++place) {
        const int32_t index = manager.GetGlobalIndex(place, name);
        int32_t back = -1;
        EXPECT_TRUE(manager.GetLocalIndex(index, name, back));
        EXPECT_EQ(back, place);
        indexes.push_back(index);
      }
    }
    return indexes;
  };
  const std::vector<int32_t> before = table();
  EXPECT_EQ(before, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  // Nothing is decoded before a load: an index in an unloaded category gives no picture.
  EXPECT_EQ(manager.GetImage(0), nullptr);
  EXPECT_FALSE(manager.IsCategoryLoaded(u"Shapes"));

  for (const SXString& name : names) manager.RequestCategoryLoad(name);
  manager.WaitIdle();
  ui_.Drain(2);
  EXPECT_TRUE(manager.IsCategoryLoaded(u"Shapes"));
  EXPECT_EQ(table(), before);

  // Each index shows its own file; the unreadable one leaves its slot empty.
  const int32_t widths[] = {10, -1, 12, 40, 41};
  for (int32_t index = 0; index < 5; ++index) {
    ISXPicture* picture = manager.GetImage(index);
    if (widths[index] < 0) {
      EXPECT_EQ(picture, nullptr) << index;
    } else {
      ASSERT_NE(picture, nullptr) << index;
      EXPECT_EQ(picture->GetWidth(), widths[index]) << index;
    }
  }
  // The pictures folder follows the cliparts; the thumbnails say which place each came from.
  EXPECT_EQ(manager.GetImage(5)->GetWidth(), 70);
  CSXImageStore shown(false, 0);
  std::vector<int32_t> places;
  manager.CopyCategoryPictures(u"Shapes", &shown, &places);
  EXPECT_EQ(places, (std::vector<int32_t>{0, 2}));
  const auto errors = manager.TakeLoadErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(u"b.png: not a readable picture"), SXString::npos);
}

TEST_F(ClipartManager, TheLoadNotificationArrivesOnTheUserInterfaceThread) {
  LoadRecorder recorder;
  CLMClipartManager manager(ui_.Poster());
  manager.AddListener(&recorder);
  manager.Scan(Folder(cliparts_), SXString());
  manager.RequestCategoryLoad(u"arrows");
  manager.WaitIdle();
  // Posted, not delivered on the worker.
  {
    std::lock_guard<std::mutex> guard(recorder.lock);
    EXPECT_TRUE(recorder.names.empty());
  }
  EXPECT_EQ(ui_.Drain(1), 1);
  // A category that is loaded already is announced again; an unknown name is not.
  manager.RequestCategoryLoad(u"arrows");
  manager.RequestCategoryLoad(u"nothing");
  manager.WaitIdle();
  ui_.Drain(1);
  std::lock_guard<std::mutex> guard(recorder.lock);
  EXPECT_EQ(recorder.names, (std::vector<SXString>{u"arrows", u"arrows"}));
  for (std::thread::id id : recorder.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(ClipartManager, LookupsRunWhileTheWorkerLoadsAndTheManagerCanGoMidLoad) {
  for (int i = 0; i < 40; ++i) {
    WriteFile(cliparts_ / "Many" / ("p" + std::to_string(100 + i) + ".png"), Png(100 + i));
  }
  {
    CLMClipartManager manager(ui_.Poster());
    manager.Scan(Folder(cliparts_), SXString());
    manager.RequestCategoryLoad(u"Many");
    manager.RequestCategoryLoad(u"Shapes");
    // The user-interface thread keeps asking while the worker installs its pictures.
    int seen = 0;
    for (int round = 0; round < 2000 && seen < 40; ++round) {
      seen = 0;
      for (int32_t index = 0; index < 40; ++index) {
        if (ISXPicture* p = manager.GetImage(index)) {
          EXPECT_EQ(p->GetWidth(), 100 + index);
          ++seen;
        }
      }
      manager.IsCategoryLoading(u"Many");
      std::this_thread::yield();
    }
    manager.LoadCategory(u"Many");  // waits for the worker's load instead of loading twice
    EXPECT_NE(manager.GetImage(39), nullptr);
    manager.RequestCategoryLoad(u"arrows");
    // Destroyed with a load queued: the worker stops and nothing is delivered later.
  }
  ui_.Drain();
}

TEST_F(ClipartManager, RangesThatWouldReachTheUserPicturesAreRefused) {
  for (int i = 0; i < 4996; ++i) {
    WriteFile(cliparts_ / "Huge" / ("h" + std::to_string(i) + ".png"), "");
  }
  CLMClipartManager manager(ui_.Poster());
  manager.Scan(Folder(cliparts_), Folder(dir_.path() / "Pictures"));
  std::vector<SXString> names;
  manager.GetCategoryNames(names);
  // "Huge" sorts first (0 to 4995), "Shapes" still fits (4996 to 4998), "arrows" would reach
  // 5000 and stays out; the pictures folder gets the one index left below the user range.
  EXPECT_EQ(names, (std::vector<SXString>{u"Huge", u"Shapes"}));
  EXPECT_EQ(manager.GetClipartTotal(), 4999);
  EXPECT_EQ(manager.GetGlobalIndex(0, u"arrows"), -1);
  EXPECT_EQ(manager.GetGlobalIndex(2, u"Shapes"), 4998);
  int32_t place = -1;
  EXPECT_TRUE(manager.GetLocalIndex(4999, u"", place));
  EXPECT_EQ(place, 0);
  const auto errors = manager.TakeLoadErrors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].rfind(u"arrows: too many cliparts", 0), 0u);
}

// Whether a number names a picture, as a paste or drop of another program's data asks it: every
// clip-art place before its category is read, afterwards all but the unreadable file, the
// pictures folder's and the added pictures, and nothing else.
TEST_F(ClipartManager, ANumberNamesAPictureOnlyWhereTheLibraryHasOne) {
  CLMClipartManager manager(ui_.Poster());
  manager.Scan(Folder(cliparts_), Folder(dir_.path() / "Pictures"));
  const int32_t added = manager.AddPicture(new SizedPicture(3));
  const struct {
    int32_t index;
    bool unread, read;
  } cases[] = {{-1, false, false},   {0, true, true},           {1, true, false},
               {4, true, true},      {5, true, true},           {6, false, false},
               {4999, false, false}, {added, true, true},       {added + 1, false, false},
               {9999, false, false}, {0x7FFFFFFF, false, false}};
  for (const auto& c : cases) EXPECT_EQ(manager.HasPicture(c.index), c.unread) << c.index;
  manager.LoadCategory(u"Shapes");
  manager.LoadCategory(u"arrows");
  for (const auto& c : cases) EXPECT_EQ(manager.HasPicture(c.index), c.read) << c.index;
}

TEST_F(ClipartManager, UserPicturesTakeIndexesFrom5000AndAFailureIsMinusOne) {
  CLMClipartManager manager(ui_.Poster());
  manager.Scan(Folder(cliparts_), SXString());
  EXPECT_EQ(manager.AddPictureFromFile(Folder(cliparts_ / "Shapes" / "b.png")), -1);
  EXPECT_EQ(manager.AddPictureFromFile(Folder(cliparts_ / "missing.png")), -1);
  const int32_t first = manager.AddPictureFromFile(Folder(cliparts_ / "Shapes" / "a.png"));
  EXPECT_EQ(first, 5000);
  auto* picture = new SizedPicture(3);
  const int32_t added = manager.AddPicture(picture);
  EXPECT_EQ(manager.AddPicture(picture), added);
  EXPECT_EQ(manager.GetImage(added), picture);
  EXPECT_EQ(manager.GetImage(-1), nullptr);
  EXPECT_EQ(manager.GetImage(4999), nullptr);
}

}  // namespace
