#include "mapdrawing/raster/CLMVFRasterImageManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace {

std::unique_ptr<TKBMContext> Picture(int w, int h, QRgb colour) {
  auto p = std::make_unique<TKBMContext>();
  p->Create(w, h);
  p->Image().fill(colour);
  return p;
}

// Prepare, payload, finish: what the container does around an item.
std::vector<uint8_t> Store(CLMVFRasterImageManager& store, const std::vector<int32_t>& used) {
  CSXArch ar(nullptr, 0, false);
  store.Prepare(ar);
  for (int32_t id : used) store.MarkUsed(id);
  EXPECT_TRUE(store.Serialize(ar));
  store.Finish(ar);
  auto* file = dynamic_cast<CSXMemoryFile*>(ar.GetFile());
  const auto* bytes = static_cast<const uint8_t*>(file->GetBuffer());
  return std::vector<uint8_t>(bytes, bytes + file->GetPosition());
}

bool Load(CLMVFRasterImageManager& store, std::vector<uint8_t> bytes) {
  CSXArch ar(bytes.data(), bytes.size(), true);
  store.Prepare(ar);
  if (!store.Serialize(ar) || ar.HasError()) return false;
  store.Finish(ar);
  return true;
}

int32_t CountOf(const std::vector<uint8_t>& bytes) {
  return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
}

class RasterStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GraphicsStartup(); }
};

TEST_F(RasterStoreTest, WritesOnlyThePicturesMarkedUsed) {
  CLMVFRasterImageManager store;
  auto red = Picture(3, 2, qRgb(255, 0, 0));
  auto green = Picture(5, 4, qRgb(0, 255, 0));
  auto blue = Picture(1, 1, qRgb(0, 0, 255));
  EXPECT_EQ(store.AddImage(red.get()), 0);
  EXPECT_EQ(store.AddImage(green.get()), 1);
  EXPECT_EQ(store.AddImage(red.get()), 0);  // the same picture object keeps its id
  EXPECT_EQ(store.AddImage(blue.get()), 2);
  EXPECT_EQ(store.AddImage(nullptr), -1);

  EXPECT_EQ(CountOf(Store(store, {})), 0);
  // Two records of picture 2, one of a deleted picture (never stored), none of 1.
  const std::vector<uint8_t> bytes = Store(store, {2, 2, 0, 7});
  EXPECT_EQ(CountOf(bytes), 2);
  std::set<int32_t> used{42};
  store.CopyUsedIds(used);
  EXPECT_TRUE(used.empty());  // the save's Finish emptied them

  CLMVFRasterImageManager loaded;
  ASSERT_TRUE(Load(loaded, bytes));
  ASSERT_NE(loaded.GetImage(0), nullptr);
  ASSERT_NE(loaded.GetImage(2), nullptr);
  EXPECT_EQ(loaded.GetImage(1), nullptr);
  EXPECT_EQ(loaded.GetImage(0)->GetWidth(), 3);
  EXPECT_EQ(loaded.GetImage(2)->GetHeight(), 1);
  // A new picture takes the smallest id not read.
  auto more = Picture(2, 2, qRgb(1, 2, 3));
  EXPECT_EQ(loaded.AddImage(more.get()), 1);
  auto again = Picture(2, 2, qRgb(1, 2, 3));
  EXPECT_EQ(loaded.AddImage(again.get()), 3);
  // Storing what was loaded gives the same bytes.
  EXPECT_EQ(Store(loaded, {0, 2}), bytes);
}

TEST_F(RasterStoreTest, DamagedRecordsFailAndChangeNothing) {
  CLMVFRasterImageManager source;
  auto red = Picture(3, 2, qRgb(255, 0, 0));
  auto green = Picture(5, 4, qRgb(0, 255, 0));
  source.AddImage(red.get());
  source.AddImage(green.get());
  const std::vector<uint8_t> bytes = Store(source, {0, 1});

  auto kept = Picture(7, 7, qRgb(9, 9, 9));
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    CLMVFRasterImageManager target;
    target.AddImage(kept.get());
    EXPECT_FALSE(Load(target, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut))) << cut;
    EXPECT_EQ(target.GetImage(0), kept.get());
    EXPECT_EQ(target.GetImage(1), nullptr);
    EXPECT_EQ(target.GetPictures().GetPictures().size(), 1u);
  }
  // A count far beyond the bytes is refused before anything is read.
  std::vector<uint8_t> huge = bytes;
  huge[3] = 0x7F;
  CLMVFRasterImageManager target;
  EXPECT_FALSE(Load(target, huge));
  // A count of 0 or less reads nothing more.
  CLMVFRasterImageManager empty;
  EXPECT_TRUE(Load(empty, {0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(empty.GetPictures().GetPictures().empty());
}

TEST_F(RasterStoreTest, VectorDrawingsShareEqualPicturesAndKeepNoneOfTheirOwn) {
  CLMVFRasterImageManager store;
  ISXDVFRasterImagesManager& images = store;
  auto red = Picture(3, 2, qRgb(255, 0, 0));
  EXPECT_EQ(store.AddImage(red.get()), 0);
  // The same object, then equal pixels in another object: the id of the stored one.
  EXPECT_EQ(images.AddImage(*red), 0);
  auto sameRed = Picture(3, 2, qRgb(255, 0, 0));
  EXPECT_EQ(images.AddImage(*sameRed), 0);
  int32_t greenId = -1;
  {
    auto green = Picture(2, 2, qRgb(0, 255, 0));
    greenId = images.AddImage(*green);
    EXPECT_EQ(greenId, 1);
  }
  // The store keeps a copy of its own: the caller's picture is gone.
  TKBMContext* kept = images.GetImage(greenId);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetWidth(), 2);
  EXPECT_EQ(images.GetImage(7), nullptr);
  images.MarkImageUsed(greenId);
  CSXArch ar(nullptr, 0, false);
  EXPECT_TRUE(store.Serialize(ar));
  auto* file = dynamic_cast<CSXMemoryFile*>(ar.GetFile());
  const auto* bytes = static_cast<const uint8_t*>(file->GetBuffer());
  EXPECT_EQ(CountOf(std::vector<uint8_t>(bytes, bytes + 4)), 1);
}

}  // namespace
