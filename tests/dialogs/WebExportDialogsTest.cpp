/*
 * Tests the web path rules, the two HTML export dialogs and the result dialog that follows them.
 * The fixture makes a document with a page, an author and an email the active one, then fetches
 * the outline and map dialogs through their controllers. A typical test calls
 * UpdateFromController() to fill the widgets, changes them as a user would, calls Confirm() and
 * checks what reached the controller's data or the document. The shell is replaced by a recording
 * one, so previews can be checked by the address they ask for.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>

#include "dialogs/docprop/CLMDocPropDlgController.h"
#include "dialogs/export/CLMHtmlExportDlgController.h"
#include "dialogs/platform/CFTPClientDlg.h"
#include "dialogs/platform/CLMDlgHtmlExport.h"
#include "dialogs/platform/LMDialogRegistration.h"
#include "document/services/ILMAppShell.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/platform/QtStrings.h"

namespace ideora::test {
namespace {

// Reports success for each address and keeps them in order, so a test can check both what was
// opened and that a later step opened nothing more.
struct RecordingShell : CLMDesktopAppShell {
  std::vector<SXString> opened;
  bool OpenUrl(const SXString& url) override {
    opened.push_back(url);
    return true;
  }
};

TEST(WebExportRules, PathsGetHtmlAndPreviewFindsTheFirstPage) {
  EXPECT_EQ(LMWebPathWithExtension(u"/site/Plan"), u"/site/Plan.html");
  EXPECT_EQ(LMWebPathWithExtension(u"/site/Plan.htm"), u"/site/Plan.htm");
  // Only the last path component counts: the dot in "/my.site" is no extension, so ".html" is
  // still appended.
  EXPECT_EQ(LMWebPathWithExtension(u"/my.site/Plan"), u"/my.site/Plan.html");
  EXPECT_EQ(LMWebPathWithoutExtension(u"/site/Plan.htm"), u"/site/Plan");
  // Ideas of what is a page ignore case, yet the entry comes back as it was listed: "a.png" is
  // passed over, and "b.HTML" wins over the later "c.html".
  EXPECT_EQ(LMFirstWebPage(u"/s/a.png\r\n/s/b.HTML\r\n/s/c.html\r\n"), u"/s/b.HTML");
  EXPECT_EQ(LMFirstWebPage(u"\r\n\n/s/x.Htm\n"), u"/s/x.Htm");
  EXPECT_EQ(LMFirstWebPage(u"/s/a.png\r\n/s/IXLogo.gif\r\n"), u"");
  // The folder is named like a page, but the entry itself is "a", so nothing is found.
  EXPECT_EQ(LMFirstWebPage(u"/s.html/a\r\n"), u"");
  EXPECT_EQ(LMFirstWebPage(u""), u"");
}

class WebExportDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration comes first, because the controllers and windows looked up below come from the
    // dialog factory.
    LMRegisterDialogs();
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    m.Command([&] {
      m.doc->GetProperties()->SetString(kPropAuthor, u"Ann");
      m.doc->GetProperties()->SetString(kPropEmail, u"ann@example.com");
    });
    LMActivateDocument(m.doc.get());
    outline = Window(lmdlg::kHtmlExportOutline);
    map = Window(lmdlg::kHtmlExportMap);
    // A fatal failure here makes gtest skip the test body, so the tests can use both windows
    // without checking them again.
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->IsMapWindow());
    ASSERT_FALSE(outline->IsMapWindow());
    outline->quietMessages = map->quietMessages = true;
    // The old shell is kept so that TearDown can put it back; the recording one is a member and
    // ends with the fixture.
    previousShell = LMSetAppShell(&shell);
  }
  // Runs before the members are destroyed, so the shell and the active document are withdrawn
  // while both objects still exist.
  void TearDown() override {
    LMSetAppShell(previousShell);
    LMActivateDocument(nullptr);
    LMReleaseDialogs();
  }
  static CLMHtmlExportDlgController* Options(int32_t key) {
    return CSXDialogFactory::Instance().GetControllerAs<CLMHtmlExportDlgController>(key);
  }
  // The key must belong to a registered export controller, since the result of Options() is used
  // unchecked. A dialog of another type gives null, which SetUp asserts against.
  static CLMDlgHtmlExport* Window(int32_t key) {
    return dynamic_cast<CLMDlgHtmlExport*>(Options(key)->GetDialog());
  }
  SXString Author() { return m.doc->GetProperties()->GetString(kPropAuthor); }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMDlgHtmlExport* outline = nullptr;
  CLMDlgHtmlExport* map = nullptr;
  TempDir dir;
  RecordingShell shell;
  ILMAppShell* previousShell = nullptr;
};

TEST_F(WebExportDialogs, ThePathGetsHtmlOnOkAndItsFolderMustExist) {
  // The name has to be set before the update, which builds the proposed path from it.
  Options(lmdlg::kHtmlExportOutline)->SetDefaultName(u"Plan");
  outline->UpdateFromController();
  // The proposal is the documents folder and the document's title, as a page.
  EXPECT_TRUE(outline->Path()->text().endsWith(QStringLiteral("/Plan.html")))
      << outline->Path()->text().toStdString();

  const QString folder = QString::fromStdString(dir.path().string());
  // Confirm() writes the completed path back into the field as well as into the data: "/Site"
  // becomes "/Site.html" in both.
  outline->Path()->setText(folder + QStringLiteral("/Site"));
  EXPECT_TRUE(outline->Confirm());
  EXPECT_EQ(outline->Path()->text(), folder + QStringLiteral("/Site.html"));
  EXPECT_EQ(Options(lmdlg::kHtmlExportOutline)->Data()->GetFilePath(),
            FromQString(folder + QStringLiteral("/Site.html")));

  // A bare name without a folder is refused too, but leaves LastProblem() empty, unlike the
  // missing folder below.
  outline->Path()->setText(QStringLiteral("Site"));
  EXPECT_FALSE(outline->Confirm());
  EXPECT_TRUE(outline->LastProblem().isEmpty());

  // The extension is added even though the folder check fails, which is why the field ends in
  // "/missing/Site.html" after the refusal.
  outline->Path()->setText(folder + QStringLiteral("/missing/Site"));
  EXPECT_FALSE(outline->Confirm());
  EXPECT_EQ(outline->LastProblem(), QStringLiteral("Invalid path!"));
  // The user's values stay.
  EXPECT_EQ(outline->Path()->text(), folder + QStringLiteral("/missing/Site.html"));
}

TEST_F(WebExportDialogs, OptionsReachTheDataAndStayForTheNextRun) {
  outline->UpdateFromController();
  // Boxes 0 to 4 start checked and box 5 unchecked. Flipping 1 and 5 covers a change in each
  // direction.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(outline->Include(i)->isChecked()) << i;
  EXPECT_FALSE(outline->Include(5)->isChecked());
  outline->Include(1)->setChecked(false);
  outline->Include(5)->setChecked(true);
  outline->Path()->setText(QString::fromStdString(dir.file("Plan").string()));
  ASSERT_TRUE(outline->Confirm());
  // Box 1 is the only one left unchecked, so it is the one behind includeNotes. The pointer is
  // used again after the map dialog has confirmed, to compare the two paths.
  const CLMHtmlExportDlgData* d = Options(lmdlg::kHtmlExportOutline)->Data();
  EXPECT_FALSE(d->outline.includeNotes);
  EXPECT_TRUE(d->outline.useNumeration);
  EXPECT_TRUE(d->outline.includeSymbols);

  map->UpdateFromController();
  EXPECT_EQ(map->Zoom()->value(), 100);
  map->Zoom()->setValue(150);
  map->Path()->setText(QString::fromStdString(dir.file("Map").string()));
  ASSERT_TRUE(map->Confirm());
  EXPECT_EQ(Options(lmdlg::kHtmlExportMap)->Data()->map.zoom, 150);
  // The two dialogs keep their own values.
  EXPECT_NE(Options(lmdlg::kHtmlExportMap)->Data()->GetFilePath(), d->GetFilePath());
  // The update fills the boxes from the controller again, so box 1 would come back checked if
  // Confirm() had not stored the choice.
  outline->UpdateFromController();
  EXPECT_FALSE(outline->Include(1)->isChecked());
  // A zoom outside what a picture can take is not offered.
  map->Zoom()->setValue(100000);
  // QSpinBox clamps setValue() to its range, so 100000 ends at the maximum instead of being
  // rejected.
  EXPECT_EQ(map->Zoom()->value(), kLMWebZoomMax);
}

TEST_F(WebExportDialogs, ThePreviewBarIsOfferedOnlyForSeveralPages) {
  map->UpdateFromController();
  EXPECT_FALSE(map->PreviewBar()->isChecked());
  EXPECT_FALSE(map->PreviewBar()->isEnabled());
  // The bar depends on the document that is active when UpdateFromController() runs, so activating
  // another one has no effect on the dialog until the next update.
  MapEditDoc three;
  for (int i = 0; i < 3; ++i) three.doc->AddPage();
  LMActivateDocument(three.doc.get());
  map->UpdateFromController();
  EXPECT_TRUE(map->PreviewBar()->isChecked());
  EXPECT_TRUE(map->PreviewBar()->isEnabled());
  // The local document dies at the end of this test, before TearDown, so it must not stay the
  // active one.
  LMActivateDocument(m.doc.get());
}

TEST_F(WebExportDialogs, AuthorAndEmailEditTheDocumentOnlyWhenExported) {
  map->UpdateFromController();
  EXPECT_EQ(map->Author()->text(), QStringLiteral("Ann"));
  EXPECT_EQ(map->Email()->text(), QStringLiteral("ann@example.com"));
  EXPECT_TRUE(map->Author()->isEnabled());
  // The box starts checked, so this click turns the export of the author off. A disabled line edit
  // still accepts setText(), which gives Confirm() a changed name that it has to ignore.
  map->ExportAuthor()->click();
  EXPECT_FALSE(map->Author()->isEnabled());
  map->Author()->setText(QStringLiteral("Someone else"));
  map->Path()->setText(QString::fromStdString(dir.file("Map").string()));
  ASSERT_TRUE(map->Confirm());
  EXPECT_EQ(Author(), u"Ann");
  EXPECT_FALSE(Options(lmdlg::kHtmlExportMap)->Data()->map.exportAuthor);

  // The second click turns the export on again. The path from the first run is still in the field,
  // so only the name needs setting before "Bob" reaches the document.
  map->ExportAuthor()->click();
  EXPECT_TRUE(map->Author()->isEnabled());
  map->Author()->setText(QStringLiteral("Bob"));
  ASSERT_TRUE(map->Confirm());
  EXPECT_EQ(Author(), u"Bob");
}

TEST_F(WebExportDialogs, ResultListsTheFilesAndPreviewOpensTheFirstPage) {
  auto* result =
      CSXDialogFactory::Instance().GetControllerAs<CLMHtmlResultDlgController>(lmdlg::kHtmlResult);
  ASSERT_NE(result, nullptr);
  auto* window = dynamic_cast<CLMDlgHtmlResult*>(result->GetDialog());
  ASSERT_NE(window, nullptr);
  // The result holds the written files separated by CRLF, whether the export finished, and the
  // problem text. The paths need not exist, as the recording shell opens nothing.
  result->SetResult({u"/site/Plan/Ideas.png\r\n/site/Plan.HTML\r\n", true, {}});
  window->UpdateFromController();
  EXPECT_EQ(window->Outcome()->text(), QStringLiteral("Export to HTML complete."));
  EXPECT_EQ(window->Files()->toPlainText(),
            QStringLiteral("/site/Plan/Ideas.png\n/site/Plan.HTML\n"));
  EXPECT_TRUE(window->Preview());
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0], u"file:///site/Plan.HTML");

  // A failed export says so, with what it wrote before.
  result->SetResult({u"/site/Plan/IXLogo.gif\r\n", false, u"The page could not be written."});
  window->UpdateFromController();
  EXPECT_EQ(window->Outcome()->text(),
            QStringLiteral("The export did not finish: The page could not be written."));
  // The list has only a picture, so there is no page to open; the count stays at the one address
  // from the successful run.
  EXPECT_FALSE(window->Preview());
  EXPECT_EQ(shell.opened.size(), 1u);
}

TEST_F(WebExportDialogs, UploadSendsTheListedSiteInFolderMode) {
  auto* result =
      CSXDialogFactory::Instance().GetControllerAs<CLMHtmlResultDlgController>(lmdlg::kHtmlResult);
  auto* window = dynamic_cast<CLMDlgHtmlResult*>(result->GetDialog());
  ASSERT_NE(window, nullptr);
  result->SetResult({u"/site/Plan.html\r\n/site/Plan/Ideas.png\r\n", true, {}});
  // The ampersand shows that the folder name reaches the request unchanged.
  window->SetUploadFolder(u"Plan & Co");
  window->UpdateFromController();
  // The FTP dialog opens over the result, as an upload of the whole list; cancelling it sends
  // nothing.
  SLMFtpRequest seen;
  bool opened = false;
  // The timer must be queued before the click, because the click does not return until the modal
  // dialog closes. The callback runs inside that dialog's event loop, copies the request and
  // closes it.
  QTimer::singleShot(0, [&] {
    // A dialog of another type is rejected as well, so the click returns and the test fails on
    // "opened" instead of hanging.
    if (auto* ftp = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      if (auto* client = dynamic_cast<CFTPClientDlg*>(ftp)) {
        opened = true;
        seen = client->Request();
        EXPECT_EQ(client->windowTitle(), QStringLiteral("Save to FTP Server"));
      }
      ftp->reject();
    }
  });
  window->UploadButton()->click();
  ASSERT_TRUE(opened);
  EXPECT_FALSE(seen.download);
  EXPECT_TRUE(seen.folderMode);
  // The whole list is passed on with its CRLF separators, page and picture alike.
  EXPECT_EQ(seen.local, QStringLiteral("/site/Plan.html\r\n/site/Plan/Ideas.png\r\n"));
  EXPECT_EQ(seen.subFolder, QStringLiteral("Plan & Co"));
}

}  // namespace
}  // namespace ideora::test
