// The pictures the build draws beside the program, read back the way the program reads them:
// the marker pictures of the topic buttons and the quick-symbol sets named in the symbol pane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QStringList>

#include "document/services/ILMAppFunctions.h"
#include "document/startup/LMStartup.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/views/CLMViewManager.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/LMQtPoster.h"
#include "shell/document/CWLMDocument.h"
#include "shell/panes/CLLImageListControl.h"
#include "shell/panes/CLMIconView.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/QtStrings.h"

namespace {

// One program folder drawn by the build's picture tool for the whole suite.
class ProgramPictures : public testing::Test {
 protected:
  // Runs once before the first test, so the pictures are drawn a single time and the tests share
  // the folder.
  static void SetUpTestSuite() {
    folder_ = new ideora::test::TempDir;
    const int code = QProcess::execute(QStringLiteral(IDEORA_PICTURES_TOOL),
                                       {QString::fromStdString(folder_->path().string())});
    // QProcess::execute waits for the tool to end and returns a negative value if it cannot start
    // or crashes, so 0 alone counts as drawn.
    drawn_ = code == 0;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure here keeps the test body from running without pictures.
    ASSERT_TRUE(drawn_);
    LMDocumentStartup();
    // Static because each test gets a new fixture object. The rising number gives every test its
    // own settings name, so preferences stored by one do not reach the next.
    static int run = 0;
    CLMShellSettings::SetApplicationName(QStringLiteral("Ideora picture tests %1").arg(++run));
    // The folder belongs to a shared instance. It is switched before the application is
    // constructed, and the old value is kept for TearDown.
    oldAppFolder_ = LMAppFunctions::Instance()->GetAppFolder();
    LMAppFunctions::Instance()->SetAppFolder(SXFromUtf8(folder_->path().string()));
    // The program's own folders, as start-up finds them.
    application_ = std::make_unique<CLMApplication>(LMQtPoster());
    application_->LoadThemes();
  }
  void TearDown() override {
    application_.reset();
    LMAppFunctions::Instance()->SetAppFolder(oldAppFolder_);
  }

  static ideora::test::TempDir* folder_;
  static bool drawn_;
  SXString oldAppFolder_;
  std::unique_ptr<CLMApplication> application_;
};

ideora::test::TempDir* ProgramPictures::folder_ = nullptr;
bool ProgramPictures::drawn_ = false;

TEST_F(ProgramPictures, EveryMarkerLoadsAtTheSizeOfATopicButtonAndReachesThePages) {
  // Maps the marker numbers 0 to 6 to picture ids in the marker store; a negative id means the
  // picture did not load.
  const std::map<int32_t, int32_t>& ids = application_->GetMarkerIds();
  ASSERT_EQ(ids.size(), 7u);
  std::set<const ISXPicture*> distinct;
  for (int32_t marker = 0; marker < 7; ++marker) {
    SCOPED_TRACE(marker);
    ASSERT_TRUE(ids.count(marker));
    ASSERT_GE(ids.at(marker), 0) << "not loaded";
    const ISXPicture* picture = application_->GetMarkerStore()->GetPicture(ids.at(marker));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 16);
    EXPECT_EQ(picture->GetHeight(), 16);
    // Something is drawn on it, and no two markers look the same.
    const auto* bitmap = dynamic_cast<const TKBMContext*>(picture);
    ASSERT_NE(bitmap, nullptr);
    bool inked = false;
    for (int y = 0; y < 16 && !inked; ++y) {
      for (int x = 0; x < 16 && !inked; ++x) inked = qAlpha(bitmap->Image().pixel(x, y)) > 0;
    }
    EXPECT_TRUE(inked);
    // Compares pixels with each earlier marker, so the seven markers are checked in all 21 pairs.
    // The cast cannot give null, since a picture enters the set only after the bitmap check above.
    for (const ISXPicture* other : distinct) {
      EXPECT_NE(dynamic_cast<const TKBMContext*>(other)->Image(), bitmap->Image());
    }
    distinct.insert(picture);
  }

  // A map opened by the program hands them to every page's drawings.
  SetLMApplication(application_.get());
  ideora::test::ScriptedPrompts prompts;
  CWLMDocumentManager manager(&prompts);
  CWLMDocument* doc = manager.NewDocument();
  ASSERT_NE(doc, nullptr);
  CLMDocument* map = doc->GetLMDocument();
  CLMViewManager* views = CLMViewManager::Of(*map);
  ASSERT_NE(views, nullptr);
  CLMIdeoraDrawManager* page = views->GetDrawManager(-1);
  ASSERT_NE(page, nullptr);
  // Compares pointers: the page must refer to the store's own pictures, not to equal copies.
  for (int32_t marker = 0; marker < 7; ++marker) {
    EXPECT_EQ(page->MarkerImages()[marker],
              application_->GetMarkerStore()->GetPicture(ids.at(marker)))
        << marker;
  }
  // The documents close while the application and its marker store still exist. The global pointer
  // is cleared next, before TearDown destroys the application.
  manager.CloseAll();
  SetLMApplication(nullptr);
}

// Sends the move directly to the widget, so its handler has finished when this returns and the
// tool tip can be read at once.
void MoveMouse(QWidget* target, QPointF at) {
  QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(target, &move);
}

TEST_F(ProgramPictures, TheSymbolPaneNamesEverySymbolInItsToolTip) {
  CLMIconView pane(application_.get(), {});
  pane.resize(240, 400);
  pane.show();
  CLLImageListControl* list = pane.List();
  // With 100 symbols the indexes run from 0 to 99; the cases below include both ends.
  ASSERT_EQ(list->GetItemCount(), 100);
  QWidget* viewport = pane.Host()->viewport();
  const struct {
    int32_t symbol;
    const char* name;
  } cases[] = {{0, "Idea!"},        {10, "High priority"}, {17, "Go"},
               {31, "Costs a lot"}, {83, "Quarter done"},  {99, "Zero"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    SXRectD r = list->GetItemRect(c.symbol);
    list->EnsureVisible(r);
    // Read again after scrolling, then converted from document to view coordinates. Converting
    // before EnsureVisible would use the old scroll position and aim the mouse at the wrong place.
    r = list->GetItemRect(c.symbol);
    list->DocToViewRect(r);
    MoveMouse(viewport, QPointF((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(pane.Host()->toolTip(), QString::fromLatin1(c.name));
  }
  // Off the symbols the tip goes.
  list->EnsureVisible(list->GetItemRect(0));
  // Two pixels in from the bottom right corner. The hit test confirms that no thumbnail lies
  // there, as otherwise an empty tip would prove nothing.
  const QPointF empty(viewport->width() - 2, viewport->height() - 2);
  ASSERT_LT(list->HitTest({empty.x(), empty.y()}), 0);
  MoveMouse(viewport, empty);
  EXPECT_TRUE(pane.Host()->toolTip().isEmpty());
}

}  // namespace
