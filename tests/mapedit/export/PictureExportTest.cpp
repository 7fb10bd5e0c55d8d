/*
 * Runs the picture export from the dialog's answer to the written files and reads those files
 * back. The fixture puts a recording shell and a scripted dialog in place for each test, so a test
 * fills dialog.answer, calls ExportGraphicFile on the page's controller and then looks at the
 * folder, the message requests and the list of opened files. Tests that need no dialog hand a
 * choice straight to CLMPictureExport. FrameTheMap gives the page known bounds of 400 by 300, from
 * which the expected picture sizes are worked out. Names and page pictures are checked through the
 * free functions at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/services/ILMAppShell.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "framework/platform/SXMessageBox.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/export/CLMPictureExport.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/PictureReaders.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/QtImageService.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

// Records what the export asks the desktop to open.
struct RecordingShell : CLMDesktopAppShell {
  // Opened files in the order they were asked for. The list is not emptied between exports of one
  // test, so an empty list at the end covers all of its cases.
  std::vector<SXString> opened;
  bool OpenUrl(const SXString& url) override {
    opened.push_back(url);
    return true;
  }
};

// Stands in for the export dialog. It keeps the proposal even when it is cancelled, but copies the
// answer into the choice only when ok is set, so a cancelled run leaves the caller's choice
// untouched.
struct FakeDialog : ILMImageExportDialog {
  SLMImageExportChoice answer;
  SLMImageExportProposal told;
  bool ok = true;
  int runs = 0;
  bool Run(SLMImageExportChoice& choice, const SLMImageExportProposal& proposal) override {
    ++runs;
    told = proposal;
    if (ok) choice = answer;
    return ok;
  }
};

class PictureExport : public ::testing::Test {
 protected:
  void SetUp() override {
    SXRegisterQtImageService();
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    central = m.Central(page);
    // The former shell and dialog are kept because the new ones are members of this fixture:
    // TearDown has to put the old ones back before the members are destroyed.
    shellScope = LMSetAppShell(&shell);
    previousDialog = LMSetImageExportDialog(&dialog);
  }
  void TearDown() override {
    LMSetAppShell(shellScope);
    LMSetImageExportDialog(previousDialog);
  }
  // A frame of exactly 400 by 300 units around the central topic: the page's content bounds.
  void FrameTheMap() {
    const SXPointD at = DrawingOf(central)->GetOrigin();
    m.Undo().BeginCommand(0);
    c->GetDrawKernel()->GetContext()->BeginChange();
    CSXDDrawing* frame = c->GetDrawManager()->CreateDrawing(&CSXDShapeDrawing::classID);
    // The frame starts 100 units left of and above the topic's origin, so the topic has to fit in
    // the remaining 300 by 200. If it grew past that, the bounds would no longer be those of the
    // frame and the two checks below would fail.
    frame->SetOriginXY(at.x - 100, at.y - 100);
    frame->SetSize({400, 300});
    c->GetDrawKernel()->GetContext()->EndChange();
    m.Undo().EndCommand();
    // Measured after the command has ended. The sizes expected in the tests rest on these exact
    // numbers, so a wrong frame is reported here first.
    const SXRectD bounds = c->GetDrawManager()->GetContentBounds(false);
    ASSERT_DOUBLE_EQ(bounds.Width(), 400);
    ASSERT_DOUBLE_EQ(bounds.Height(), 300);
  }
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  SXString PathOf(const std::string& name) { return SXFromUtf8(dir.file(name).string()); }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
  TempDir dir;
  RecordingShell shell;
  ILMAppShell* shellScope = nullptr;
  FakeDialog dialog;
  ILMImageExportDialog* previousDialog = nullptr;
};

TEST_F(PictureExport, OriginalSizeAt150PercentIs620By470InEveryFormat) {
  FrameTheMap();
  // The order is that of formatIndex, 0 for bmp up to 4 for png. The path is given without an
  // extension, and the export adds the one of the format.
  const char* const names[] = {"map.bmp", "map.jpg", "map.gif", "map.tiff", "map.png"};
  for (int32_t format = 0; format < 5; ++format) {
    SCOPED_TRACE(names[format]);
    dialog.answer = SLMImageExportChoice();
    dialog.answer.sizeMode = 1;
    dialog.answer.zoomPercent = 150;
    dialog.answer.formatIndex = format;
    dialog.answer.path = PathOf("map");
    ASSERT_EQ(c->ExportGraphicFile(), 1);
    const ReadPicture read = ReadPictureFile(dir.file(names[format]));
    // 400 by 300 units at 150 percent are 600 by 450 dots, and the margins add 20 to each side
    // length: 620 by 470. The margins are not zoomed.
    EXPECT_EQ(read.width, 620);
    EXPECT_EQ(read.height, 470);
    // The margin shows the page's background colour (0x00FEF6F4 by default); the topic is drawn
    // inside it.
    const uint32_t ground = read.At(2, 2);
    // The page colour has red in its low byte and the read pixel has it in bits 16 to 23, so 0xF4
    // is expected there and 0xFE in the low byte. The tolerance of 8 leaves room for JPEG loss and
    // the GIF palette, yet is below the 10 between the two values, so exactly swapped channels
    // still fail.
    EXPECT_NEAR(static_cast<int>((ground >> 16) & 255), 0xF4, 8) << std::hex << ground;
    EXPECT_NEAR(static_cast<int>(ground & 255), 0xFE, 8) << std::hex << ground;
    // Only the upper four bits of each channel are compared, so small shifts in the ground's
    // colour within the same sixteen levels do not count as ink.
    int inked = 0;
    for (uint32_t p : read.pixels)
      if ((p & 0xF0F0F0u) != (ground & 0xF0F0F0u)) ++inked;
    EXPECT_GT(inked, 200);
  }
  // The proposal of the last run gives the page's own width of 400, without zoom or margins.
  EXPECT_EQ(dialog.told.pageCount, 1);
  EXPECT_DOUBLE_EQ(dialog.told.pageWidth, 400);
}

// The topics' texts are in the picture: a lone central topic is the only dark ink there is.
TEST_F(PictureExport, TheTopicsTextIsDrawnIntoThePicture) {
  dialog.answer = SLMImageExportChoice();
  dialog.answer.sizeMode = 1;
  dialog.answer.zoomPercent = 100;
  dialog.answer.formatIndex = 4;
  dialog.answer.path = PathOf("text");
  ASSERT_EQ(c->ExportGraphicFile(), 1);
  const ReadPicture read = ReadPictureFile(dir.file("text.png"));
  // The margins alone take 20 dots, so a width above 40 shows that there is room for the topic
  // too.
  ASSERT_GT(read.width, 40);
  // A pixel counts as dark only when all three channels are below 128, which leaves out the pale
  // ground and strongly coloured strokes.
  int dark = 0;
  for (uint32_t p : read.pixels)
    if (((p >> 16) & 255) < 0x80 && ((p >> 8) & 255) < 0x80 && (p & 255) < 0x80) ++dark;
  EXPECT_GT(dark, 30);
}

TEST_F(PictureExport, SizesOfOriginalAndFitToSize) {
  FrameTheMap();
  struct Case {
    int32_t sizeMode, zoom, width, height;
    int expectWidth, expectHeight;
  };
  // Size mode 1 zooms the 400 by 300 page and adds 20: at 50 percent that is 200 by 150, so 220 by
  // 170. Size mode 0 yields just the width and height asked for, with the margins inside them.
  const Case cases[] = {
      {1, 100, 0, 0, 420, 320},
      {0, 100, 800, 600, 800, 600},
      {1, 50, 0, 0, 220, 170},
  };
  for (const Case& k : cases) {
    SLMImageExportChoice choice;
    choice.sizeMode = k.sizeMode;
    choice.zoomPercent = k.zoom;
    choice.width = k.width;
    choice.height = k.height;
    // Every case writes to the same name, so the file is read back before the next case replaces
    // it. The name already ends in .png and gets no second extension.
    choice.path = PathOf("size.png");
    CLMPictureExport exporter(*m.doc);
    ASSERT_TRUE(exporter.Export(*c, choice));
    const ReadPicture read = ReadPng(dir.file("size.png"));
    EXPECT_EQ(read.width, k.expectWidth);
    EXPECT_EQ(read.height, k.expectHeight);
  }
}

TEST_F(PictureExport, SlideShowWritesThePageThenOneSlidePerTopicWithChildren) {
  ILMBranchPos* a = m.AddTopic(central, u"A");
  ILMBranchPos* b = m.AddTopic(central, u"B");
  m.AddTopic(a, u"A1");
  m.AddTopic(b, u"B1");
  ILMBranchPos* root = m.Branches().FindPos(page->GetTreeItemOf());
  ILMBranchPos* floating = nullptr;
  const SLMPoint at = central->GetPosition();
  // The floating topic hangs from the page's root beside the central topic, 150 units lower. It
  // has no children and still gets a slide, while the childless A1 and B1 get none.
  m.Command([&] { floating = m.Branches().AddBranchPos(root, at.x, at.y + 150, false, nullptr); });
  ASSERT_NE(floating, nullptr);
  SLMImageExportChoice choice;
  choice.objects = 2;
  choice.sizeMode = 0;
  choice.width = 160;
  choice.height = 120;
  choice.formatIndex = 4;
  choice.path = PathOf("show");
  CLMPictureExport exporter(*m.doc);
  ASSERT_TRUE(exporter.Export(*c, choice));
  // The page, the central topic, A, B and the floating topic.
  const fs::path folder = dir.file("show");
  for (const char* name :
       {"show.png", "show (2).png", "show (3).png", "show (4).png", "show (5).png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadPng(folder / name).width, 160);
  }
  // Five pictures are numbered up to (5), as the first has no number. A sixth would mean that A1
  // or B1 was given a slide as well.
  EXPECT_FALSE(fs::exists(folder / "show (6).png"));
  EXPECT_EQ(exporter.GetLastRun().counter, 5);
}

TEST_F(PictureExport, SelectedTopicsTakeTheBranchLineOnlyWhenTheParentCameFirst) {
  ILMBranchPos* child = m.AddTopic(central, u"Child");
  CSXDDrawing* parentDrawing = DrawingOf(central);
  CSXDDrawing* childDrawing = DrawingOf(child);
  CSXDDrawing* line = DrawingOf(child)->GetOwnTail();
  ASSERT_NE(line, nullptr);
  using List = std::vector<CSXDDrawing*>;
  // The order of the list decides: the child's line is added behind the child only if its parent
  // was already in the list. With the child first, or alone, the line stays out.
  EXPECT_EQ(LMExportSelectionList({parentDrawing, childDrawing}),
            (List{parentDrawing, childDrawing, line}));
  EXPECT_EQ(LMExportSelectionList({childDrawing, parentDrawing}),
            (List{childDrawing, parentDrawing}));
  EXPECT_EQ(LMExportSelectionList({childDrawing}), (List{childDrawing}));

  // Rendering the selection leaves every drawing as it was, and records nothing to undo.
  m.Command([&] { line->Show(); });
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  dm->DeselectAll();
  dm->Select(childDrawing);
  SLMImageExportChoice choice;
  choice.objects = 0;
  choice.path = PathOf("selection.png");
  CLMPictureExport exporter(*m.doc);
  ASSERT_TRUE(exporter.Export(*c, choice));
  const SXRectD childBounds = dm->GetContentBounds(true);
  // The selection is drawn at one dot per unit, with the same 20 dots of margins as a whole page.
  // The cast drops the fraction of the width.
  EXPECT_EQ(ReadPng(dir.file("selection.png")).width, static_cast<int>(childBounds.Width()) + 20);
  EXPECT_TRUE(line->IsVisible());
  // The last step is still the one that showed the line.
  m.Undo().Undo();
  EXPECT_FALSE(line->IsVisible());
}

TEST_F(PictureExport, FailuresAreReportedAndNothingIsShown) {
  CSXHeadlessMessageBoxPresenter presenter;
  CSXMessageBoxPresenterScope scope(&presenter);
  // 400 characters are more than the 255 that common file systems allow for one name. The second
  // case fails for another reason: its folder does not exist.
  const std::string longName(400, 'n');
  struct Case {
    std::string path;
    int32_t objects;
    bool currentPageOnly;
  };
  const Case cases[] = {
      // A name longer than the file system takes is not cut to another name.
      {dir.file(longName).string(), 1, true},
      {(dir.path() / "missing" / "map").string(), 1, true},
      {dir.file(longName).string(), 2, true},
      {dir.file(longName).string(), 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path.size());
    // Requests of the case before are dropped, so that exactly one message is counted for each
    // export.
    presenter.Clear();
    dialog.answer = SLMImageExportChoice();
    dialog.answer.objects = k.objects;
    dialog.answer.currentPageOnly = k.currentPageOnly;
    dialog.answer.path = SXFromUtf8(k.path);
    dialog.answer.showAfterExport = true;
    // The result is 1 although nothing could be written. It tells that the dialog was accepted,
    // and a failed export shows only in the message.
    EXPECT_EQ(c->ExportGraphicFile(), 1);
    ASSERT_EQ(presenter.Requests().size(), 1u);
    EXPECT_NE(presenter.Requests().front().text.find(u"could not be written"), SXString::npos);
  }
  EXPECT_TRUE(shell.opened.empty());
  // Every name is built in full: nothing shorter was written instead.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

// A zoom of zero or less, or a fitted size of zero or less, makes no picture: the export is
// refused with a message, and nothing is written or shown, for the page, a slide show and every
// page alike.
TEST_F(PictureExport, ANegativeZoomOrAnEmptySizeIsRefused) {
  FrameTheMap();
  CSXHeadlessMessageBoxPresenter presenter;
  CSXMessageBoxPresenterScope scope(&presenter);
  struct Case {
    int32_t sizeMode, zoom, width, height;
  };
  // Each case spoils only what its size mode uses: the zoom in mode 1, the width or height in mode
  // 0, where the zoom is a valid 100. The last has both sides negative, so their product is
  // positive and a check of the area alone would let it through.
  const Case cases[] = {
      {1, -50, 0, 0}, {1, 0, 0, 0}, {0, 100, 0, 600}, {0, 100, 800, 0}, {0, 100, -800, -600},
  };
  // The pairs are the current page, a slide show and every page, so the five cases make fifteen
  // exports.
  const std::pair<int32_t, bool> scopes[] = {{1, true}, {2, true}, {1, false}};
  for (const Case& k : cases) {
    for (const auto& [objects, currentPageOnly] : scopes) {
      SCOPED_TRACE(std::to_string(k.sizeMode) + " " + std::to_string(k.zoom) + " " +
                   std::to_string(k.width) + "x" + std::to_string(k.height) + " objects " +
                   std::to_string(objects) + (currentPageOnly ? " this page" : " every page"));
      presenter.Clear();
      dialog.answer = SLMImageExportChoice();
      dialog.answer.sizeMode = k.sizeMode;
      dialog.answer.zoomPercent = k.zoom;
      dialog.answer.width = k.width;
      dialog.answer.height = k.height;
      dialog.answer.objects = objects;
      dialog.answer.currentPageOnly = currentPageOnly;
      dialog.answer.path = PathOf("refused.png");
      dialog.answer.showAfterExport = true;
      EXPECT_EQ(c->ExportGraphicFile(), 1);
      ASSERT_EQ(presenter.Requests().size(), 1u);
      EXPECT_NE(presenter.Requests().front().text.find(u"could not be written"), SXString::npos);
    }
  }
  EXPECT_TRUE(shell.opened.empty());
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

TEST_F(PictureExport, ShowAfterExportOpensTheWrittenFileAndCancelWritesNothing) {
  dialog.answer.path = PathOf("shown.png");
  dialog.answer.showAfterExport = true;
  ASSERT_EQ(c->ExportGraphicFile(), 1);
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_NE(shell.opened.front().find(u"shown.png"), SXString::npos);
  EXPECT_TRUE(fs::exists(dir.file("shown.png")));

  // A cancelled dialog gives 0 instead of 1, and the new path never reaches the choice.
  dialog.ok = false;
  dialog.answer.path = PathOf("cancelled.png");
  EXPECT_EQ(c->ExportGraphicFile(), 0);
  EXPECT_FALSE(fs::exists(dir.file("cancelled.png")));
}

TEST_F(PictureExport, EveryPageIntoAFolderWithCountedNames) {
  auto* second = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(second, nullptr);
  SLMImageExportChoice choice;
  choice.objects = 1;
  choice.currentPageOnly = false;
  choice.formatIndex = 2;
  choice.path = PathOf("pages.gif");
  CLMPictureExport exporter(*m.doc);
  ASSERT_TRUE(exporter.Export(*c, choice));
  // The folder takes its name from the path without the extension, and the pages inside are
  // counted like slides: pages.gif, then pages (2).gif.
  EXPECT_GT(ReadGif(dir.file("pages") / "pages.gif").width, 0);
  EXPECT_GT(ReadGif(dir.file("pages") / "pages (2).gif").width, 0);
}

TEST_F(PictureExport, PagePicturesShowEachPageThenEachTopicWithItsSubtopics) {
  for (const char16_t* name : {u"One", u"Two", u"Three"}) m.AddTopic(central, name);
  std::vector<std::unique_ptr<TKBMContext>> pictures;
  LMRenderPagePictures(*m.doc, 0, 0, 120, 90, pictures);
  // The page, and the main topic with its three subtopics.
  ASSERT_EQ(pictures.size(), 2u);
  for (const auto& p : pictures) {
    EXPECT_EQ(p->GetWidth(), 120);
    EXPECT_EQ(p->GetHeight(), 90);
    // Topics are drawn over the ground: more than one colour.
    const QImage& image = p->Image();
    // Both loops stop at the first pixel that differs from the top left one. A picture of one flat
    // colour is searched to its end and fails.
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; ++y)
      for (int x = 0; x < image.width() && !varied; ++x)
        varied = image.pixel(x, y) != image.pixel(0, 0);
    EXPECT_TRUE(varied);
  }
  auto* second = dynamic_cast<CLPProject*>(m.doc->AddPage());
  ASSERT_NE(second, nullptr);
  // Emptied first, so that the four pictures counted below come from the second call alone: two
  // for the first page, then two for the new one.
  pictures.clear();
  LMRenderPagePictures(*m.doc, 10, 10, 90, 70, pictures);
  // A lone main topic still gets its picture: page, topic for the new page.
  ASSERT_EQ(pictures.size(), 4u);
  // The four numbers are edges, not a size: 90 - 10 gives a width of 80, and 70 - 10 a height of
  // 60.
  EXPECT_EQ(pictures[2]->GetWidth(), 80);
  EXPECT_EQ(pictures[2]->GetHeight(), 60);
}

TEST(ExportFileName, CountsFromTwoAndHasNoLengthLimit) {
  // The index counts from zero and the number in the name from one, with the first left bare:
  // index 1 gives (2), index 11 gives (12).
  EXPECT_EQ(LMExportFileName(u"/a/map", u"png", 0), u"/a/map.png");
  EXPECT_EQ(LMExportFileName(u"/a/map", u"png", 1), u"/a/map (2).png");
  EXPECT_EQ(LMExportFileName(u"/a/map", u"jpg", 11), u"/a/map (12).jpg");
  const SXString longBase(1000, u'x');
  EXPECT_EQ(LMExportFileName(longBase, u"tiff", 2), longBase + u" (3).tiff");
  EXPECT_EQ(LMExportExtension(3), u"tiff");
  // The five formats have indexes 0 to 4, so 5 is the first one without an extension.
  EXPECT_TRUE(LMExportExtension(5).empty());
}

}  // namespace
}  // namespace ideora::test
