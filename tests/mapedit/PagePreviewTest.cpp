#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "framework/kernel/CSXKernelProperty.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMBackgroundPicture.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

// The default page colour 0x00FEF6F4: red 0xF4, green 0xF6, blue 0xFE.
const QColor kPageColour(0xF4, 0xF6, 0xFE);

QColor PixelOf(const TKBMContext& bitmap, int x, int y) {
  return QColor::fromRgba(bitmap.Image().pixel(x, y));
}

class PagePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    c = m.Controller(page);
  }
  CSXKernelProperty& Properties() { return *m.doc->GetProperties(); }
  void SetProperties(int32_t selector, const SXString& file) {
    m.Command([&] {
      Properties().SetInt(kPropBackgroundPicture, selector);
      Properties().SetString(kPropBackgroundFile, file);
    });
  }
  std::string WritePicture(const std::string& name, QColor colour) {
    const fs::path path = dir.file(name);
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return path.string();
  }

  TempDir dir;
  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
};

TEST_F(PagePreviewTest, PreviewShowsTheMapInsideTheFrameOnTheBackground) {
  const TKBMContext* preview = c->GetPagePreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetWidth(), 270);
  EXPECT_EQ(preview->GetHeight(), 170);
  // The map's corner, inside the margins, is background; the frame's corner is not the map.
  EXPECT_EQ(PixelOf(*preview, 14 + 2, 10 + 2), kPageColour);
  EXPECT_EQ(PixelOf(*preview, 0, 0).alpha(), 0);
  // The central topic is drawn inside the work area.
  int drawn = 0;
  for (int y = 10; y < 160; ++y)
    for (int x = 14; x < 256; ++x) drawn += PixelOf(*preview, x, y) != kPageColour;
  EXPECT_GT(drawn, 100);
}

TEST_F(PagePreviewTest, ALargeMapShowsWhereItsTopicsLie) {
  // 1,000 topics: 20 main topics, the rest five to a topic below them, arranged about the
  // central topic. Drawn one by one at the preview's scale every topic is far below a pixel,
  // and the preview showed a blank page.
  m.Command([&] {
    std::vector<ILPTask*> parents{m.Central(page)->GetBranch()->GetTask()};
    for (int i = 1; i < 1000; ++i) {
      ILPTask* task = parents[static_cast<size_t>(i < 21 ? 0 : (i - 1) / 5)]->AddSubtask(-1);
      task->SetName(u"Topic " + SXFromUtf8(std::to_string(i)));
      parents.push_back(task);
    }
  });
  constexpr int32_t kArrangeRadial = 32875;
  c->ArrangeMap(kArrangeRadial);
  const TKBMContext* preview = c->GetPagePreview();
  ASSERT_NE(preview, nullptr);
  // The map lies inside the frame's work area; arranged, it is a tall column, its height fitted
  // to the work area's, with topics on both sides of the central one.
  int drawn = 0;
  std::set<int> rows;
  std::set<int> columns;
  for (int y = 10; y < 160; ++y) {
    for (int x = 14; x < 256; ++x) {
      if (PixelOf(*preview, x, y) == kPageColour) continue;
      ++drawn;
      rows.insert(y);
      columns.insert(x);
    }
  }
  EXPECT_GT(drawn, 500);
  EXPECT_GT(rows.size(), 100u);
  EXPECT_GE(columns.size(), 4u);
}

TEST_F(PagePreviewTest, RefreshedAfterAnEditNotWhenMerelySelected) {
  ASSERT_NE(c->GetPagePreview(), nullptr);
  const int32_t rendered = c->GetPreviewRenderCount();
  c->GetPagePreview();
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  dm->Select(c->FindTopicDrawing(m.Central(page))->AsDrawing());
  c->GetPagePreview();
  EXPECT_EQ(c->GetPreviewRenderCount(), rendered);
  m.AddTopic(m.Central(page), u"More");
  c->GetPagePreview();
  EXPECT_EQ(c->GetPreviewRenderCount(), rendered + 1);
  // Paths that run many batches suspend it and render once at the end.
  c->SetPreviewSuspended(true);
  m.AddTopic(m.Central(page), u"Quiet");
  c->GetPagePreview();
  EXPECT_EQ(c->GetPreviewRenderCount(), rendered + 1);
  c->SetPreviewSuspended(false);
  c->UpdatePagePreview();
  EXPECT_EQ(c->GetPreviewRenderCount(), rendered + 2);
}

TEST_F(PagePreviewTest, ARenderAfterAnEditShowsNothingOfTheOneBefore) {
  // The pictures of a render are kept for the next: the frame's shadow, half transparent,
  // painted on the last one would darken, and topics gone would still be seen.
  const TKBMContext* preview = c->GetPagePreview();
  ASSERT_NE(preview, nullptr);
  const QImage first = preview->Image().copy();
  for (int i = 0; i < 8; ++i) m.AddTopic(m.Central(page), u"Topic");
  preview = c->GetPagePreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_NE(preview->Image(), first);
  for (int i = 0; i < 8; ++i) m.Undo().Undo();
  preview = c->GetPagePreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->Image(), first);
}

// The page list as the map sees it: through the dialog factory's page-list key.
class CountingPageList : public ILMPageListDialogController {
 public:
  void RedrawPages() override { ++redraws; }
  int redraws = 0;
};

TEST_F(PagePreviewTest, ThePageListIsToldOfEachNewOrStalePreviewNotOfASelection) {
  CountingPageList list;
  CSXDialogFactory::Instance().Register(lmdlg::kPageView, &list);
  ASSERT_NE(c->GetPagePreview(), nullptr);
  list.redraws = 0;
  c->GetDrawManager()->Select(c->FindTopicDrawing(m.Central(page))->AsDrawing());
  c->GetPagePreview();
  EXPECT_EQ(list.redraws, 0);
  // An edit makes the preview stale: the list hears of it before anything is rendered, and
  // again once the list's ask renders it.
  m.AddTopic(m.Central(page), u"More");
  EXPECT_TRUE(c->IsPagePreviewStale());
  const int afterEdit = list.redraws;
  EXPECT_GE(afterEdit, 1);
  c->GetPagePreview();
  EXPECT_FALSE(c->IsPagePreviewStale());
  EXPECT_EQ(list.redraws, afterEdit + 1);
  c->UpdatePagePreview();
  EXPECT_EQ(list.redraws, afterEdit + 2);
  // Without a page list the previews are drawn all the same.
  CSXDialogFactory::Instance().Register(lmdlg::kPageView, nullptr);
  m.AddTopic(m.Central(page), u"Alone");
  c->UpdatePagePreview();
  EXPECT_EQ(list.redraws, afterEdit + 2);
  EXPECT_FALSE(c->IsPagePreviewStale());
}

TEST_F(PagePreviewTest, BitmapLargerThanTheMapIsAllBackground) {
  TKBMContext bitmap;
  ASSERT_TRUE(bitmap.Create(1000, 800));
  m.Command([&] { Properties().SetInt(kPropBackgroundColour, 0x00336699); });
  c->DrawBackgroundToBitmap(bitmap);
  for (auto [x, y] : {std::pair{0, 0}, {999, 799}, {500, 400}})
    EXPECT_EQ(PixelOf(bitmap, x, y), QColor(0x99, 0x66, 0x33)) << x << "," << y;
}

TEST_F(PagePreviewTest, BackgroundPictureIsLoadedOncePerPath) {
  const std::string green = WritePicture("green.png", Qt::green);
  const std::string red = WritePicture("red.png", Qt::red);
  SetProperties(0, SXFromUtf8(green));
  TKBMContext bitmap;
  ASSERT_TRUE(bitmap.Create(40, 30));
  c->DrawBackgroundToBitmap(bitmap);
  c->DrawBackgroundToBitmap(bitmap);
  // Stretched over the whole bitmap from the origin.
  EXPECT_EQ(PixelOf(bitmap, 39, 29), QColor(Qt::green));
  SetProperties(0, SXFromUtf8(red));
  c->DrawBackgroundToBitmap(bitmap);
  c->DrawBackgroundToBitmap(bitmap);
  EXPECT_EQ(PixelOf(bitmap, 39, 29), QColor(Qt::red));
  // A picture that is refused leaves the background unpainted.
  SetProperties(0, u"/dev/zero");
  TKBMContext clear;
  ASSERT_TRUE(clear.Create(10, 10));
  c->DrawBackgroundToBitmap(clear);
  EXPECT_EQ(PixelOf(clear, 5, 5).alpha(), 0);
}

TEST(BackgroundPictureTest, OnlyLocalRegularFilesOfASaneSizeAreOpened) {
  TempDir dir;
  const fs::path folder = dir.path() / "maps";
  fs::create_directories(folder / "pics");
  const std::string doc = (folder / "plan.qvid").string();
  auto touch = [](const fs::path& p, std::uintmax_t size) {
    std::ofstream(p) << "x";
    fs::resize_file(p, size);
  };
  touch(folder / "pics" / "a.png", 100);
  touch(dir.path() / "up.png", 100);
  touch(folder / "huge.png", CLMBackgroundPicture::kMaxFileBytes + 1);
  touch(folder / "empty.png", 0);
  ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
  struct Case {
    const char16_t* stored;
    std::string expected;
  };
  const Case cases[] = {
      {u"pics/a.png", (folder / "pics" / "a.png").string()},
      {u"pics\\a.png", (folder / "pics" / "a.png").string()},
      {u"..\\pics\\a.png", (folder / "pics" / "a.png").string()},
      {u"..\\..\\up.png", (dir.path() / "up.png").string()},
      {u"", ""},
      {u"missing.png", ""},
      {u"pics", ""},
      {u"huge.png", ""},
      {u"empty.png", ""},
      {u"pipe.png", ""},
      {u"/dev/zero", ""},
      {u"//server/share/a.png", ""},
      {u"\\\\server\\share\\a.png", ""},
      {u"http://example.org/a.png", ""},
  };
  for (const Case& k : cases)
    EXPECT_EQ(CLMBackgroundPicture::Resolve(k.stored, SXFromUtf8(doc)), k.expected)
        << SXToUtf8(k.stored);
  // A relative path means nothing for a document that was never saved.
  EXPECT_EQ(CLMBackgroundPicture::Resolve(u"pics/a.png", u""), "");
  EXPECT_EQ(CLMBackgroundPicture::Resolve(SXFromUtf8((folder / "pics" / "a.png").string()), u""),
            (folder / "pics" / "a.png").string());
}

TEST(BackgroundPictureTest, CacheOpensAFileOnlyWhenThePathChanges) {
  TempDir dir;
  const fs::path file = dir.file("p.png");
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
  CLMBackgroundPicture cache;
  const SXString path = SXFromUtf8(file.string());
  for (int i = 0; i < 3; ++i) EXPECT_NE(cache.Get(path, u""), nullptr);
  EXPECT_EQ(cache.GetLoadCount(), 1);
  EXPECT_EQ(cache.Get(u"/nope.png", u""), nullptr);
  EXPECT_EQ(cache.Get(path, u""), cache.Get(path, u""));
  EXPECT_EQ(cache.GetLoadCount(), 2);
}

}  // namespace
}  // namespace ideora::test
