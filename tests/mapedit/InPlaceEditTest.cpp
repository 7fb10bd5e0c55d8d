#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <array>

#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMControllerLooks.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/platform/CSXRichEditWnd.h"
#include "view/platform/CWSXView.h"
#include "view/platform/CWSXViewWin.h"

namespace ideora::test {
namespace {

SXString PlainOf(const SXString& text) {
  auto service = CreateRichTextService();
  service->SetText(SXStringView(text));
  return service->GetText(false);
}

// A page whose draw manager is bound to a real map canvas window, edited with real key events.
class InPlaceEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(640, 480);
    window.show();
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    c = m.Controller(page);
    dm = c->GetDrawManager();
    window.GetHostView()->AddListener(static_cast<CSXView*>(dm));
    a = m.AddTopic(m.Central(page), u"Alpha");
    b = m.AddTopic(m.Central(page), u"Beta");
    editor = dynamic_cast<CLMTopicTextEditor*>(c->GetMapTextEditor());
  }
  void TearDown() override { window.GetHostView()->RemoveListener(static_cast<CSXView*>(dm)); }

  CSXDActiveZone* TextZoneOf(ILMBranchPos* p) {
    auto* drawing = dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
    if (!drawing) return nullptr;
    for (const auto& ref : drawing->Zones())
      if (drawing->IsTextZone(ref.Get())) return ref.Get();
    return nullptr;
  }
  SXString Name(ILMBranchPos* p) { return p->GetBranch()->GetTask()->GetName(); }
  CSXRichEditWnd* EditWindow() { return editor->GetService().GetEditWindow(); }
  void Type(const char* text) { QTest::keyClicks(EditWindow(), text); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(EditWindow(), key, modifiers);
  }

  CWSXViewWin window;
  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  CLMIdeoraDrawManager* dm = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* b = nullptr;
  CLMTopicTextEditor* editor = nullptr;
};

TEST_F(InPlaceEditTest, EnterStoresTheTextAsRtfInOneUndoStep) {
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(dm->GetInplaceEdit(0), editor);
  // Typing on a selected topic replaces its text by the typed character.
  dm->GetSelection()->ClearSelection();
  dm->Select(c->FindTopicDrawing(a)->AsDrawing());
  dm->OnChar('Z', 0);
  ASSERT_TRUE(editor->IsOpen());
  EXPECT_EQ(EditWindow()->parentWidget(), window.viewport()) << "the editor lies over the canvas";
  EXPECT_EQ(editor->GetService().GetText(false), u"Z");
  Type("ed");
  EXPECT_EQ(Name(a), u"Alpha") << "nothing is stored while editing";
  Key(Qt::Key_Return);
  EXPECT_FALSE(editor->IsOpen());
  EXPECT_TRUE(CSXRichTextService::IsRtfText(SXStringView(Name(a))));
  EXPECT_EQ(PlainOf(Name(a)), u"Zed");
  // The drawing shows the new text.
  EXPECT_EQ(SXString(c->FindTopicDrawing(a)->AsDrawing()->GetText()), Name(a));
  // One undo step takes the whole edit back, and nothing more.
  m.Undo().Undo();
  EXPECT_EQ(Name(a), u"Alpha");
  EXPECT_EQ(Name(b), u"Beta");
  m.Undo().Redo();
  EXPECT_EQ(PlainOf(Name(a)), u"Zed");
}

TEST_F(InPlaceEditTest, EscapeStoresNothing) {
  const bool couldRedo = m.Undo().CanRedo();
  ASSERT_NE(dm->BeginTextEdit(TextZoneOf(a), -1), nullptr);
  ASSERT_TRUE(editor->IsOpen());
  // The Edit Text start selects the whole text: typing replaces it.
  Type("gone");
  EXPECT_EQ(editor->GetService().GetText(false), u"gone");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(editor->IsOpen());
  EXPECT_EQ(Name(a), u"Alpha");
  EXPECT_EQ(m.Undo().CanRedo(), couldRedo);
  // The undo history still ends with the topic's creation.
  m.Undo().Undo();
  EXPECT_EQ(c->FindTopicDrawing(b), nullptr);
}

TEST_F(InPlaceEditTest, ShiftOrCtrlEnterStayInTheText) {
  ASSERT_NE(dm->BeginTextEdit(TextZoneOf(a), -1), nullptr);
  Type("one");
  Key(Qt::Key_Return, Qt::ShiftModifier);
  Type("two");
  Key(Qt::Key_Return, Qt::ControlModifier);
  Type("three");
  EXPECT_TRUE(editor->IsOpen());
  EXPECT_EQ(Name(a), u"Alpha");
  Key(Qt::Key_Return);
  const SXString stored = PlainOf(Name(a));
  EXPECT_NE(stored.find(u"one"), SXString::npos);
  EXPECT_NE(stored.find(u"three"), SXString::npos);
  EXPECT_NE(stored.find_first_of(u"\r\n\u2029\u2028"), SXString::npos) << SXToUtf8(stored);
}

TEST_F(InPlaceEditTest, EditingAnotherTopicStoresTheFirstBeforeTheSecondOpens) {
  ASSERT_NE(dm->BeginTextEdit(TextZoneOf(a), -1), nullptr);
  Type("First");
  ASSERT_NE(dm->BeginTextEdit(TextZoneOf(b), -1), nullptr);
  EXPECT_EQ(PlainOf(Name(a)), u"First");
  EXPECT_TRUE(editor->IsOpen());
  EXPECT_EQ(editor->GetService().GetText(false), u"Beta");
  Key(Qt::Key_Escape);
  EXPECT_EQ(Name(b), u"Beta");
}

TEST_F(InPlaceEditTest, AClickPutsTheCaretAtThePointNotAtTheEnd) {
  CSXDActiveZone* zone = TextZoneOf(a);
  ASSERT_NE(zone, nullptr);
  ASSERT_NE(dm->BeginTextEditAt(zone, {0, 0}), nullptr);
  // At the very start of the text: what is typed comes first.
  Type("X");
  Key(Qt::Key_Return);
  EXPECT_EQ(PlainOf(Name(a)).substr(0, 1), u"X");
  EXPECT_EQ(PlainOf(Name(a)).size(), 6u);
}

TEST_F(InPlaceEditTest, EditTextCommandAndItsEnd) {
  dm->GetSelection()->ClearSelection();
  EXPECT_FALSE(c->EditSelectedTopicText());
  EXPECT_FALSE(c->EndTopicTextEdit(true));
  dm->Select(c->FindTopicDrawing(b)->AsDrawing());
  ASSERT_TRUE(c->EditSelectedTopicText());
  Type("Gamma");
  EXPECT_TRUE(c->EndTopicTextEdit(false));
  EXPECT_EQ(Name(b), u"Beta");
  ASSERT_TRUE(c->EditSelectedTopicText());
  Type("Gamma");
  EXPECT_TRUE(c->EndTopicTextEdit(true));
  EXPECT_EQ(PlainOf(Name(b)), u"Gamma");
  EXPECT_FALSE(editor->IsOpen());
}

// Data of another kind is neither loaded nor stored.
TEST(TopicTextEditorTest, OtherDataIsLeftAlone) {
  struct Other : CSXInplaceEditBaseData {};
  struct Substrate : CSXSubstrateInplaceEdit {
    void FocusView() override {}
  } substrate;
  CLMTopicTextEditor editor(nullptr, &CLLMTopicData::GetInplaceText,
                            &CLLMTopicData::SetInplaceText);
  substrate.AttachEditor(&editor);
  Other other;
  editor.GetService().SetText(u"kept");
  ASSERT_NE(substrate.BeginEdit(&editor, &other, SXRectD(0, 0, 50, 20), -1), nullptr);
  EXPECT_EQ(editor.GetService().GetText(false), u"kept");
  EXPECT_FALSE(editor.OnEditKey(nullptr, 'a'));
  EXPECT_TRUE(editor.OnEditKey(nullptr, CSXCustomInplaceEdit::kEscape));
  EXPECT_FALSE(editor.IsOpen());
}

// Any letter typed on a selected topic starts its edit with that letter: Latin-1 ones, others
// of the 16-bit range, and those beyond it, which arrive as one code point and go into the text
// as their two units, the caret after them.
TEST_F(InPlaceEditTest, AnyLetterTypedStartsTheEditWithIt) {
  const struct {
    int32_t character;
    SXString text;
  } cases[] = {
      {0xE9, u"\u00e9"}, {0xFC, u"\u00fc"},  {0xF1, u"\u00f1"},        {0xDF, u"\u00df"},
      {0xC5, u"\u00c5"}, {0x44F, u"\u044f"}, {0x20000, u"\U00020000"}, {0x1D41A, u"\U0001D41A"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.character);
    dm->GetSelection()->ClearSelection();
    dm->Select(c->FindTopicDrawing(a)->AsDrawing());
    dm->OnChar(t.character, 0);
    ASSERT_TRUE(editor->IsOpen());
    EXPECT_EQ(editor->GetService().GetText(false), t.text);
    Type("x");
    EXPECT_EQ(editor->GetService().GetText(false), t.text + u"x") << "the caret after it";
    Key(Qt::Key_Escape);
    EXPECT_FALSE(editor->IsOpen());
    EXPECT_EQ(Name(a), u"Alpha");
  }
}

// The editor grows as its topic grows once the text is stored: a topic right of its parent to
// the right, one left of it to the left (away from the central topic), the central topic both
// ways.
TEST_F(InPlaceEditTest, TheEditorGrowsTheWayItsTopicGrows) {
  ILMBranchPos* central = m.Central(page);
  m.Command([&] {
    const SLMPoint at = central->GetPosition();
    a->MoveTo(at.x + 260, at.y);
    b->MoveTo(at.x - 260, at.y);
  });
  ASSERT_EQ(b->GetBranch()->GetSide(), 2);
  enum Edge { kLeft, kRight, kMiddle };
  const struct {
    ILMBranchPos* topic;
    Edge kept;
    const char* name;
  } cases[] = {{a, kLeft, "right topic"}, {b, kRight, "left topic"}, {central, kMiddle, "central"}};
  CWSXView* view = window.GetHostView();
  // Where an edge of the window stands on the page (the view may scroll while typing).
  const auto edges = [&] {
    const QRect g = EditWindow()->geometry();
    const double x = view->GetScrollPos().x;
    return std::array<double, 3>{g.x() + x, g.x() + g.width() + x, g.x() + g.width() / 2.0 + x};
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    CSXDDrawing* drawing = c->FindTopicDrawing(k.topic)->AsDrawing();
    const SXRectD box = drawing->GetBounds();
    ASSERT_NE(dm->BeginTextEdit(TextZoneOf(k.topic), -1), nullptr);
    const auto opened = edges();
    Key(Qt::Key_End);
    Type(" and more");
    const auto grown = edges();
    EXPECT_GT(grown[1] - grown[0], opened[1] - opened[0]);
    EXPECT_NEAR(grown[k.kept], opened[k.kept], 1);
    Key(Qt::Key_Return);
    const SXRectD stored = drawing->GetBounds();
    ASSERT_GT(stored.Width(), box.Width());
    const double before[] = {box.left, box.right, (box.left + box.right) / 2};
    const double after[] = {stored.left, stored.right, (stored.left + stored.right) / 2};
    EXPECT_NEAR(after[k.kept], before[k.kept], 1);
  }
}

}  // namespace
}  // namespace ideora::test
