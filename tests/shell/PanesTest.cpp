// The panes over a real map in a real document window, under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <set>

#include "dialogs/platform/CLMDlgPreferences.h"
#include "drawing/vector/CSXDVectorDrawing.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/document/CWLMDocument.h"
#include "shell/panes/CLLImageListControl.h"
#include "shell/panes/CLMClipartView.h"
#include "shell/panes/CLMIconView.h"
#include "shell/panes/CLMPageView.h"
#include "shell/panes/CLMTextNoteView.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CMainFrame.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "view/platform/CSXRichEditWithSpellCheck.h"
#include "view/platform/QtStrings.h"
#include "view/text/CSXRtfReader.h"

namespace {

namespace fs = std::filesystem;

void SavePng(const fs::path& path, QColor colour, int side = 20) {
  fs::create_directories(path.parent_path());
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

using ideora::test::WaitFor;

class Panes : public ideora::test::ShellDocumentWindowFixture {
 protected:
  void SetUp() override {
    // Five symbols of each set, beside a program folder of the test's own.
    UseOwnProgramFolder("Ideora pane tests");
    for (int n = 1; n <= 5; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.png", n);
      SavePng(dir_.path() / "Icons" / "Modern" / name, QColor(40 * n, 0, 0));
      SavePng(dir_.path() / "Icons" / "Classic" / name, QColor(0, 40 * n, 0));
    }
    SavePng(dir_.path() / "Cliparts" / "Animals" / "cat.png", Qt::black, 64);
    SavePng(dir_.path() / "Cliparts" / "Animals" / "dog.png", Qt::gray, 64);
    ideora::test::WriteWholeFile(dir_.path() / "Cliparts" / "Animals" / "bad.png", {1, 2, 3});
    SavePng(dir_.path() / "Cliparts" / "Plants" / "tree.png", Qt::green, 64);
    StartApplication();
    application_->nickName = u"Kim";
    application_->LoadThemes();

    ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(true));
    ASSERT_NE(Controller(), nullptr);
  }
  void TearDown() override {
    frame_.reset();
    ShellAppFixture::TearDown();
  }

  ILMBranchPos* Central() { return Controller()->GetCentralTopic(); }
  void Select(std::vector<ILMBranchPos*> topics) {
    CLMIdeoraDrawManager* dm = Controller()->GetDrawManager();
    dm->DeselectAll();
    for (ILMBranchPos* t : topics) dm->Select(Controller()->FindTopicDrawing(t)->AsDrawing());
  }
  // Two topics under the central topic.
  std::pair<ILMBranchPos*, ILMBranchPos*> TwoTopics() {
    Select({});
    Controller()->AddTopic(false);
    Controller()->AddTopic(false);
    ILMBranchPos* central = Central();
    return {central->GetChildBranchPos(0), central->GetChildBranchPos(1)};
  }
  LMControllerSource Source() {
    return [this] { return Controller(); };
  }
  bool Undo() { return doc_->GetLMDocument()->GetStateUndoManager()->Undo(); }
  // Clicks the thumbnail at an index of a list.
  static void Click(CLLImageListControl& list, int32_t index) {
    const SXRectD r = list.GetItemRect(index);
    const double x = (r.left + r.right) / 2;
    const double y = (r.top + r.bottom) / 2;
    list.OnLButtonDown(x, y, 0, 0);
    list.OnLButtonUp(x, y, 0, 0);
  }
};

QString PlainOf(const SXString& rtf) {
  return ToQString(RtfToPlainText(rtf)).trimmed();
}

TEST_F(Panes, TheNoteStartsWithTheNickNameAndRoundTripsItsRtf) {
  CLMTextNoteView note(application_.get(), Source());
  note.resize(300, 200);
  note.show();
  // Nothing selected: the hint instead of the editor.
  Select({});
  note.UpdateFromController();
  EXPECT_TRUE(note.Hint()->isVisible());
  EXPECT_FALSE(note.Editor()->isVisible());

  ILMBranchPos* central = Central();
  Select({central});
  note.UpdateFromController();
  EXPECT_FALSE(note.Hint()->isVisible());
  EXPECT_EQ(note.Editor()->toPlainText(), QStringLiteral("Kim: "));
  // Filling wrote nothing into the topic.
  EXPECT_TRUE(lmpane::NoteOf(central).empty());

  QTextCursor cursor = note.Editor()->textCursor();
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  cursor.insertText(QStringLiteral("ship it"), bold);
  const SXString stored = lmpane::NoteOf(central);
  EXPECT_EQ(stored.rfind(u"{\\rtf", 0), 0u);
  EXPECT_EQ(PlainOf(stored), QStringLiteral("Kim: ship it"));

  // Away and back: the note comes back from its RTF with its bold words.
  Select({});
  note.UpdateFromController();
  Select({central});
  note.UpdateFromController();
  EXPECT_EQ(note.Editor()->toPlainText(), QStringLiteral("Kim: ship it"));
  QTextCursor check(note.Editor()->document());
  check.setPosition(8);
  EXPECT_EQ(check.charFormat().fontWeight(), QFont::Bold);

  // Every change is one undo step; deleting every character stores no note at all.
  note.Editor()->selectAll();
  note.Editor()->textCursor().removeSelectedText();
  EXPECT_TRUE(lmpane::NoteOf(central).empty());
  ASSERT_TRUE(Undo());
  EXPECT_EQ(PlainOf(lmpane::NoteOf(central)), QStringLiteral("Kim: ship it"));
}

// "Use Nickname for Text Notes" turned off, or no nick name at all: a topic without a note
// opens with an empty editor, not with a name or a lone colon.
TEST_F(Panes, TheNickNameStartsANoteOnlyWhenThePreferencesAskForIt) {
  struct Case {
    bool use;
    const char16_t* nick;
    const char* shown;
  } const cases[] = {{true, u"Kim", "Kim: "}, {false, u"Kim", ""}, {true, u"", ""}};
  ILMBranchPos* central = Central();
  for (const Case& k : cases) {
    application_->useNickName = k.use;
    application_->nickName = k.nick;
    CLMTextNoteView note(application_.get(), Source());
    note.show();
    Select({central});
    note.UpdateFromController();
    EXPECT_EQ(note.Editor()->toPlainText(), QString::fromUtf8(k.shown)) << k.use;
    EXPECT_TRUE(lmpane::NoteOf(central).empty());
    note.Editor()->moveCursor(QTextCursor::End);
    note.Editor()->insertPlainText(QStringLiteral("typed"));
    EXPECT_EQ(PlainOf(lmpane::NoteOf(central)),
              QString::fromUtf8(k.shown) + QStringLiteral("typed"))
        << k.use;
    lmpane::SetNote(Controller(), {central}, SXString());
  }
}

TEST_F(Panes, NotesOfAnyLengthAreKeptWhole) {
  ILMBranchPos* central = Central();
  const QString longText(6000, QLatin1Char('x'));
  const std::string rtf = "{\\rtf1\\ansi " + longText.toStdString() + "}";
  Select({central});
  lmpane::SetNote(Controller(), {central}, SXString(rtf.begin(), rtf.end()));
  CLMTextNoteView note(application_.get(), Source());
  note.show();
  note.UpdateFromController();
  EXPECT_EQ(note.Editor()->toPlainText(), longText);
  QTextCursor cursor = note.Editor()->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral("!"));
  EXPECT_EQ(PlainOf(lmpane::NoteOf(central)), longText + QStringLiteral("!"));
}

TEST_F(Panes, ClickingASymbolTogglesItOnBothSelectedTopics) {
  auto [first, second] = TwoTopics();
  CLMIconView symbols(application_.get(), Source());
  symbols.resize(200, 300);
  symbols.show();
  ASSERT_EQ(symbols.List()->GetItemCount(), 5);
  // Only the first topic carries symbol 2 before the click.
  lmpane::ToggleSymbol(Controller(), application_->GetSymbolLibrary(), {first}, 2);
  Select({first, second});
  symbols.UpdateFromController();
  EXPECT_TRUE(symbols.List()->GetSelection().empty());

  Click(*symbols.List(), 2);
  auto carries = [](ILMBranchPos* t, int32_t s) {
    ILMBranch* b = t->GetBranch();
    for (int32_t i = 0; i < b->GetQuickSymbolCount(); ++i) {
      if (b->GetQuickSymbol(i) == s) return true;
    }
    return false;
  };
  EXPECT_TRUE(carries(first, 2));
  EXPECT_TRUE(carries(second, 2));
  EXPECT_EQ(symbols.List()->GetSelection(), (std::vector<int32_t>{2}));
  // Both carry it now: the next click takes it off both, in one undo step.
  Click(*symbols.List(), 2);
  EXPECT_FALSE(carries(first, 2));
  EXPECT_FALSE(carries(second, 2));
  EXPECT_TRUE(symbols.List()->GetSelection().empty());
  ASSERT_TRUE(Undo());
  EXPECT_TRUE(carries(first, 2));
  EXPECT_TRUE(carries(second, 2));

  // The other set reloads the thumbnails and is kept as the preference.
  symbols.ChooseSet(1);
  EXPECT_EQ(application_->qSymbolSetStyle, 1);
  EXPECT_EQ(symbols.List()->GetItemCount(), 5);
}

// Records the thread each load notification arrives on.
class ThreadProbe : public CSXListener {
 public:
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (SXCastTo<CLMClipartLoadNotificationMessage>(n) != nullptr) {
      onUiThread.push_back(QThread::currentThread() == QApplication::instance()->thread());
    }
    return false;
  }
  std::vector<bool> onUiThread;
};

TEST_F(Panes, TheClipartListFillsAfterTheLoadNotification) {
  ThreadProbe probe;
  application_->GetClipartManager().AddListener(&probe);
  CLMClipartView pane(application_.get(), Source());
  pane.resize(240, 300);
  pane.show();
  ASSERT_EQ(pane.CategoryBox()->count(), 2);
  EXPECT_EQ(pane.CategoryBox()->currentText(), QStringLiteral("Animals"));
  // The first showing only asked for the load: the list is empty until the notification.
  EXPECT_EQ(pane.List()->GetItemCount(), 0);
  ASSERT_TRUE(WaitFor([&] { return pane.List()->GetItemCount() > 0; }));
  // Two readable pictures; the unreadable file is skipped, with its error kept.
  EXPECT_EQ(pane.List()->GetItemCount(), 2);
  ASSERT_FALSE(probe.onUiThread.empty());
  for (bool ui : probe.onUiThread) EXPECT_TRUE(ui);
  bool told = false;
  for (const SXString& e : application_->GetClipartManager().TakeLoadErrors()) {
    told = told || e.find(u"bad.png") != SXString::npos;
  }
  EXPECT_TRUE(told);

  // A click gives the picture to both selected topics, by its global index.
  auto [first, second] = TwoTopics();
  Select({first, second});
  pane.UpdateFromController();
  Click(*pane.List(), 1);
  CLMClipartManager& clipart = application_->GetClipartManager();
  // "dog.png" is the third file of "Animals" ("bad", "cat", "dog"): its place stays 2.
  const int32_t dog = clipart.GetGlobalIndex(2, u"Animals");
  EXPECT_EQ(dog, 2);
  EXPECT_EQ(first->GetBranch()->GetPictureId(), dog);
  EXPECT_EQ(second->GetBranch()->GetPictureId(), dog);
  EXPECT_NE(clipart.GetImage(dog), nullptr);

  // A double click with no topic selected puts the picture on the map by itself.
  auto freeDrawings = [&] {
    int count = 0;
    CLMIdeoraDrawManager* dm = Controller()->GetDrawManager();
    for (int32_t i = 0; i < dm->GetCount(); ++i) {
      if (Controller()->TopicOf(dm->GetAt(i)) == nullptr &&
          SXDCast<CSXDVectorDrawing>(dm->GetAt(i)) != nullptr) {
        ++count;
      }
    }
    return count;
  };
  Select({});
  const int before = freeDrawings();
  const SXRectD cat = pane.List()->GetItemRect(0);
  pane.List()->OnLButtonDblClk(cat.left + 5, cat.top + 5, 0, 0);
  EXPECT_EQ(freeDrawings(), before + 1);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(freeDrawings(), before);

  // Another category: empty until its own notification; a notification for another category
  // changes nothing.
  pane.ChooseCategory(QStringLiteral("Plants"));
  EXPECT_EQ(pane.List()->GetItemCount(), 0);
  ASSERT_TRUE(WaitFor([&] { return pane.List()->GetItemCount() == 1; }));
  clipart.RequestCategoryLoad(u"Animals");
  clipart.WaitIdle();
  QApplication::processEvents();
  EXPECT_EQ(pane.List()->GetItemCount(), 1);
  application_->GetClipartManager().RemoveListener(&probe);
}

TEST_F(Panes, ThePageListShowsEachPageAndMovesPagesInTheDocument) {
  CLMDocument* map = doc_->GetLMDocument();
  map->AddPage();
  map->AddPage();
  std::vector<ILPProject*> pages = lmpane::Pages(map);
  ASSERT_EQ(pages.size(), 3u);
  lmpane::RenamePage(map, pages[0], u"First");
  std::vector<ILPProject*> shown;
  CLMPageView::Hooks hooks;
  hooks.documents = [map] {
    return std::vector<std::pair<CLMDocument*, QString>>{{map, QStringLiteral("Map")}};
  };
  hooks.active = [map] { return map; };
  hooks.shownPage = [&](CLMDocument*) { return shown.empty() ? pages[0] : shown.back(); };
  hooks.showPage = [&](CLMDocument*, ILPProject* page) { shown.push_back(page); };
  CLMPageView view(hooks);
  view.resize(260, 500);
  view.show();
  view.UpdateFromController();
  ASSERT_EQ(view.List()->GetItemCount(), 3);
  EXPECT_EQ(view.List()->GetItem(0)->GetText(), u"First");
  EXPECT_EQ(view.List()->GetCurrent(), 0);
  EXPECT_EQ(view.Tabs()->count(), 1);

  // A click shows the page.
  Click(*view.List(), 1);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), pages[1]);

  // Dragging the first thumbnail onto the last moves the page in the document.
  const SXRectD from = view.List()->GetItemRect(0);
  const SXRectD to = view.List()->GetItemRect(2);
  view.List()->OnLButtonDown(from.left + 5, from.top + 5, 0, 0);
  view.List()->OnMouseMove(to.left + 5, to.top + 5, 0, 0);
  view.List()->OnLButtonUp(to.left + 5, to.top + 5, 0, 0);
  std::vector<ILPProject*> after = lmpane::Pages(map);
  EXPECT_EQ(after, (std::vector<ILPProject*>{pages[1], pages[2], pages[0]}));
  EXPECT_EQ(view.List()->GetItem(2)->GetText(), u"First");
  EXPECT_EQ(view.List()->GetCurrent(), 2);
  // One undo step puts it back; the list follows.
  ASSERT_TRUE(Undo());
  EXPECT_EQ(lmpane::Pages(map), pages);
  view.UpdateFromController();
  EXPECT_EQ(view.List()->GetItem(0)->GetText(), u"First");
  // Ctrl+Right on the last page does nothing.
  view.SelectPage(2);
  view.List()->OnKeyDown(0x27, 2);
  EXPECT_EQ(lmpane::Pages(map), pages);
}

}  // namespace

namespace {

using PanesInTheMainFrame = ideora::test::ShellAppFixture;

TEST_F(PanesInTheMainFrame, AreDockedAndFollowTheShownPage) {
  UseOwnProgramFolder("Ideora docked pane tests");
  StartApplication();
  application_->nickName = u"Ann";
  InstallApplication();
  {
    CMainFrame frame(&manager_, &app_);
    frame.show();
    EXPECT_EQ(frame.Pane(4003)->widget(), frame.NotePane());
    EXPECT_EQ(frame.Pane(4002)->widget(), frame.SymbolPane());
    EXPECT_EQ(frame.Pane(4004)->widget(), frame.ClipartPane());
    ASSERT_NE(frame.Pane(CMainFrame::kPagesPane), nullptr);
    EXPECT_EQ(frame.Pane(CMainFrame::kPagesPane)->widget(), frame.PagePane());
    EXPECT_EQ(frame.CurrentPageController(), nullptr);

    ASSERT_NE(app_.NewDocument(), nullptr);
    QApplication::processEvents();
    CLMIdeoraViewController* controller = frame.CurrentPageController();
    ASSERT_NE(controller, nullptr);
    frame.Pane(4003)->show();
    frame.Pane(4003)->raise();
    CLMIdeoraDrawManager* dm = controller->GetDrawManager();
    dm->DeselectAll();
    dm->Select(controller->FindTopicDrawing(controller->GetCentralTopic())->AsDrawing());
    frame.UpdatePanes();
    QApplication::processEvents();
    EXPECT_EQ(frame.NotePane()->Editor()->toPlainText(), QStringLiteral("Ann: "));
    EXPECT_EQ(frame.PagePane()->List()->GetItemCount(), 1);
    manager_.CloseAll();
  }
}

// Tools > Preferences, Format page: the note font applied with Apply Now restyles the open
// note while the sheet is still open, stays after Cancel, and is the note font of the next run.
TEST_F(PanesInTheMainFrame, TheNoteFontOfThePreferencesRestylesTheOpenNoteAndTheNextRun) {
  UseOwnProgramFolder("Ideora note font tests");
  StartApplication();
  application_->nickName = u"Ann";
  InstallApplication();
  CMainFrame frame(&manager_, &app_);
  frame.show();
  ASSERT_NE(app_.NewDocument(), nullptr);
  QApplication::processEvents();
  CLMIdeoraViewController* controller = frame.CurrentPageController();
  ASSERT_NE(controller, nullptr);
  controller->GetDrawManager()->DeselectAll();
  controller->GetDrawManager()->Select(
      controller->FindTopicDrawing(controller->GetCentralTopic())->AsDrawing());
  frame.UpdatePanes();
  QTextEdit* editor = frame.NotePane()->Editor();
  ASSERT_EQ(editor->toPlainText(), QStringLiteral("Ann: "));
  const QFont before = editor->document()->defaultFont();
  ASSERT_EQ(before.pointSize(), 10);
  ASSERT_FALSE(before.bold());

  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* sheet = dynamic_cast<CLMDlgPreferences*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    ran = true;
    sheet->Tabs()->setCurrentIndex(3);
    sheet->SizeBox()->setEditText(QStringLiteral("16"));
    sheet->BoldButton()->setChecked(true);
    sheet->ItalicButton()->setChecked(true);
    sheet->SetNoteColor(0x000000C0);  // red
    EXPECT_TRUE(sheet->ApplyNow());
    const QFont font = editor->document()->defaultFont();
    EXPECT_EQ(font.pointSize(), 16);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(editor->font().pointSize(), 16);
    EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(0xC0, 0, 0));
    // The nick name's text has no font of its own: it shows in the note font.
    QTextCursor cursor(editor->document());
    cursor.setPosition(2);
    EXPECT_FALSE(cursor.charFormat().hasProperty(QTextFormat::FontPointSize));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Ann: "));
    sheet->reject();
  });
  ASSERT_TRUE(frame.Router().Execute(lmcmd::kPreferences));
  ASSERT_TRUE(ran);
  EXPECT_EQ(application_->topicFontSize, 16);
  EXPECT_EQ(editor->document()->defaultFont().pointSize(), 16);
  // A note written now carries the font.
  frame.NotePane()->ApplyToData();
  EXPECT_NE(ToQString(lmpane::NoteOf(lmpane::SelectedTopics(controller).front())).indexOf("\\fs32"),
            -1);

  // The next run reads the stored font, and its note pane starts with it.
  CLMApplication next({}, CLMApplication::Folders{});
  EXPECT_EQ(next.topicFontSize, 16);
  EXPECT_TRUE(next.topicFontBold);
  EXPECT_TRUE(next.topicFontItalic);
  EXPECT_EQ(next.topicFontColor & 0xFFFFFFu, 0xC0u);
  CLMTextNoteView pane(&next, {});
  EXPECT_EQ(pane.Editor()->document()->defaultFont().pointSize(), 16);
  EXPECT_TRUE(pane.Editor()->document()->defaultFont().italic());
  EXPECT_EQ(pane.Editor()->palette().color(QPalette::Text), QColor(0xC0, 0, 0));
  for (int i = 0; i < 2; ++i) prompts_.saveChangesAnswers.push_back(ILMShellPrompts::Answer::kNo);
  manager_.CloseAll();
}

// A docked form's mnemonic shares the window with the menu bar: Alt+F reaching a label's buddy
// instead of the File menu left the keyboard user without a menu.
TEST_F(PanesInTheMainFrame, DockedFormsLeaveTheMenuBarsAltKeysAlone) {
  UseOwnProgramFolder("Ideora docked pane mnemonics");
  StartApplication();
  InstallApplication();
  CMainFrame frame(&manager_, &app_);
  frame.show();
  auto mnemonic = [](const QString& text) -> QChar {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != u'&') continue;
      if (text[i + 1] != u'&') return text[i + 1].toLower();
      ++i;
    }
    return QChar();
  };
  std::set<QChar> menuKeys;
  for (QAction* menu : frame.menuBar()->actions()) {
    if (QChar key = mnemonic(menu->text()); !key.isNull()) menuKeys.insert(key);
  }
  ASSERT_TRUE(menuKeys.count(u'f'));
  int docks = 0;
  for (QDockWidget* dock : frame.findChildren<QDockWidget*>()) {
    ++docks;
    QStringList texts;
    for (QLabel* label : dock->findChildren<QLabel*>()) texts << label->text();
    for (QAbstractButton* button : dock->findChildren<QAbstractButton*>()) texts << button->text();
    for (const QString& text : texts) {
      const QChar key = mnemonic(text);
      EXPECT_TRUE(key.isNull() || !menuKeys.count(key))
          << dock->windowTitle().toStdString() << ": " << text.toStdString();
    }
  }
  EXPECT_GT(docks, 3);
}

}  // namespace
