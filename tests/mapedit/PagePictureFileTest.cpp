// Free pictures on a page keep only an id in their display list; the pixels go through the
// document's raster store. The page views and the store are separate items of the file, so a
// picture survives a save only when both agree on its id.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "drawing/vector/CSXDVectorDrawing.h"
#include "drawing/vector/VFRecords.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/raster/CLMVFRasterImageManager.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

// Every pixel different, with some translucency, so that a lossy or reordered copy shows.
std::unique_ptr<TKBMContext> Pattern(int w, int h, int seed) {
  auto p = std::make_unique<TKBMContext>();
  p->Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p->Image().setPixel(x, y,
                          qRgba((x * 29 + seed) & 0xFF, (y * 53 + seed) & 0xFF,
                                (x * y + seed * 7) & 0xFF, 255 - ((x + y) % 3) * 60));
  return p;
}

// A free picture as the page shows it: where, how big, which store id and which pixels.
struct Shown {
  double x, y, w, h;
  int32_t id;
  QImage pixels;
};

std::vector<Shown> FreePictures(MapEditDoc& m, CLPProject* page) {
  std::vector<Shown> out;
  CLMIdeoraDrawManager* dm = m.Controller(page)->GetDrawManager();
  for (int32_t i = 0; i < dm->GetCount(); ++i) {
    auto* v = SXDCast<CSXDVectorDrawing>(dm->GetAt(i));
    for (size_t r = 0; v && r < v->GetRecordCount(); ++r) {
      if (v->GetRecordType(r) != VF_TYPE_RASTER) continue;
      const int32_t id = static_cast<VF_RASTER*>(v->GetRecord(r))->imageId;
      auto* image = dynamic_cast<TKBMContext*>(m.doc->GetRasterImages()->GetImage(id));
      out.push_back({v->GetOrigin().x, v->GetOrigin().y, v->GetSize().x, v->GetSize().y, id,
                     image ? image->Image().convertToFormat(QImage::Format_ARGB32) : QImage()});
    }
  }
  return out;
}

void ExpectSame(const std::vector<Shown>& a, const std::vector<Shown>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_DOUBLE_EQ(a[i].x, b[i].x) << i;
    EXPECT_DOUBLE_EQ(a[i].y, b[i].y) << i;
    EXPECT_DOUBLE_EQ(a[i].w, b[i].w) << i;
    EXPECT_DOUBLE_EQ(a[i].h, b[i].h) << i;
    EXPECT_EQ(a[i].id, b[i].id) << i;
    ASSERT_FALSE(b[i].pixels.isNull()) << i;
    EXPECT_EQ(a[i].pixels, b[i].pixels) << i;
  }
}

TEST(PagePictureFileTest, FreePicturesComeBackFromTheFileOncePerPicture) {
  MapEditDoc m;
  auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
  CLMIdeoraViewController* c = m.Controller(page);
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  const auto shared = Pattern(9, 7, 1);
  const auto dropped = Pattern(5, 5, 2);
  const auto other = Pattern(12, 4, 3);
  auto insert = [&](const TKBMContext& picture, double x, double y) {
    const SXPointD at(x, y);
    m.Undo().BeginCommand(0);
    c->InsertPicture(&picture, &at, nullptr, false, false);
    m.Undo().EndCommand();
    return dm->GetAt(dm->GetCount() - 1);
  };
  insert(*shared, 100, 100);
  CSXDDrawing* gone = insert(*dropped, 200, 100);
  insert(*other, 300, 120);
  insert(*shared, 400, 160);  // the same pixels again: the same id, written once
  const int32_t droppedId = FreePictures(m, page)[1].id;
  // A picture deleted before the save is not written; the others keep their ids.
  m.Undo().BeginCommand(0);
  c->GetDrawKernel()->GetContext()->BeginChange();
  dm->DeleteDrawing(gone);
  c->GetDrawKernel()->GetContext()->EndChange();
  m.Undo().EndCommand();

  const std::vector<Shown> before = FreePictures(m, page);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0].id, before[2].id);
  EXPECT_NE(before[0].id, before[1].id);
  EXPECT_EQ(before[0].pixels, shared->Image().convertToFormat(QImage::Format_ARGB32));
  const std::set<int32_t> usedIds{before[0].id, before[1].id};

  TempDir dir;
  const fs::path path = dir.file("pictures.qvid");
  ASSERT_TRUE(m.doc->SaveToFile(SXFromUtf8(path.string())));
  const std::vector<uint8_t> first = ReadWholeFile(path);

  MapEditDoc loaded;
  ASSERT_TRUE(loaded.doc->LoadFromFile(SXFromUtf8(path.string())));
  CLPProject* loadedPage = loaded.Pages().front();
  ExpectSame(before, FreePictures(loaded, loadedPage));
  // The store read exactly the pictures the page shows, each once.
  std::set<int32_t> read;
  for (const auto& [id, picture] : loaded.doc->GetRasterImages()->GetPictures().GetPictures()) {
    EXPECT_NE(picture, nullptr);
    read.insert(id);
  }
  EXPECT_EQ(read, usedIds);

  ASSERT_TRUE(loaded.doc->SaveToFile(SXFromUtf8(path.string())));
  EXPECT_EQ(ReadWholeFile(path), first);
  MapEditDoc again;
  ASSERT_TRUE(again.doc->LoadFromFile(SXFromUtf8(path.string())));
  ExpectSame(before, FreePictures(again, again.Pages().front()));
  ASSERT_TRUE(again.doc->SaveToFile(SXFromUtf8(path.string())));
  EXPECT_EQ(ReadWholeFile(path), first);

  // A picture added after the load takes the id the deleted one left free, and is saved too.
  const auto later = Pattern(3, 8, 4);
  CLMIdeoraViewController* lc = loaded.Controller(loadedPage);
  const SXPointD at(500, 100);
  loaded.Undo().BeginCommand(0);
  lc->InsertPicture(later.get(), &at, nullptr, false, false);
  loaded.Undo().EndCommand();
  const std::vector<Shown> grown = FreePictures(loaded, loadedPage);
  ASSERT_EQ(grown.size(), 4u);
  EXPECT_EQ(grown.back().id, droppedId);
  ASSERT_TRUE(loaded.doc->SaveToFile(SXFromUtf8(path.string())));
  MapEditDoc last;
  ASSERT_TRUE(last.doc->LoadFromFile(SXFromUtf8(path.string())));
  ExpectSame(grown, FreePictures(last, last.Pages().front()));
}

}  // namespace
}  // namespace ideora::test
