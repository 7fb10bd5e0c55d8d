/*
 * These tests check that a topic's look, given by a theme style per level, by a page style based
 * on it and by attributes set by hand, stays the same in three places: the drawing's style, the
 * rich text held in the task's name, and the controller's record of hand-set attributes. The
 * fixture builds a small map, and each test then selects topics, calls the controller and reads
 * those places back. Edits go through the current selection, so a topic must be selected before a
 * format call. Later tests carry the styles through undo, theme files and saved documents.
 */
#include <gtest/gtest.h>

#include "document/presets/CLMStylePresetManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "framework/kernel/CSXKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/text/CSXRichTextService.h"

namespace ideora::test {
namespace {

// Colours here have red in the lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000
// is blue.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

// The text format of a topic as its rich text carries it.
struct TextLook {
  SXString face;
  // Twentieths of a point, while the styles hold whole points: 18 points in a style is 360 here.
  // That is why the comparisons below multiply by 20.
  int32_t twips = 0;
  uint32_t effects = 0;
  uint32_t colour = 0;
};

// The map is a central topic with children A and B, and A has children A1 and A2. Their style keys
// are therefore 0 for the centre, 1 for A and B, and 2 for A1 and A2.
class LevelStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    central = m.Central(page);
    a = NewTopic(central, u"A");
    b = NewTopic(central, u"B");
    a1 = NewTopic(a, u"A1");
    a2 = NewTopic(a, u"A2");
  }
  // A topic as a command adds it: finished last.
  ILMBranchPos* NewTopic(ILMBranchPos* parent, const SXString& name) {
    // The topic is added first and finished in a command of its own. Finishing gives it its
    // level's style and also selects it, so tests must set their own selection afterwards.
    ILMBranchPos* p = m.AddTopic(parent, name);
    m.Undo().BeginCommand(0);
    c->FinishNewTopic(p);
    m.Undo().EndCommand();
    return p;
  }
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  // Replaces the selection. The order of the list matters, since the selection queries answer for
  // the first topic.
  void Select(std::initializer_list<ILMBranchPos*> topics) {
    CLMIdeoraDrawManager* dm = c->GetDrawManager();
    dm->GetSelection()->ClearSelection();
    for (ILMBranchPos* p : topics) dm->Select(DrawingOf(p));
  }
  static TextLook Look(ILMBranchPos* p) {
    auto text = CreateRichTextService();
    text->SetText(SXStringView(p->GetBranch()->GetTask()->GetName()));
    // The range from 0 to -1 covers the whole text, so the getters below report on all of it and
    // not on a caret position.
    text->SetSelection(0, -1);
    TextLook look;
    text->GetFaceName(look.face);
    text->GetFontSize(look.twips);
    text->GetEffects(look.effects);
    text->GetTextColor(look.colour);
    return look;
  }
  std::vector<int32_t> Recorded(ILMBranchPos* p) {
    auto it = c->GetLinks()->explicitAttributes.find(p);
    // A topic without an entry and one with an empty list both give an empty result, so callers
    // can't tell them apart.
    return it == c->GetLinks()->explicitAttributes.end() ? std::vector<int32_t>{} : it->second;
  }
  // Reads the theme's style rather than the page's copy, so that expectations don't depend on the
  // styles under test.
  SXString ThemeFont(int32_t key) { return c->GetThemeStyle(key)->ReadString(SXDFontName); }

  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* a = nullptr;
  ILMBranchPos* b = nullptr;
  ILMBranchPos* a1 = nullptr;
  ILMBranchPos* a2 = nullptr;
};

TEST_F(LevelStyleTest, StyleKeysFollowTheTopicsPlaceInTheTree) {
  // A chain going down from A1: deep[0] is at depth 2 and deep[4] at depth 6. Keys follow the
  // depth up to 5 and stay there, so deep[3] and deep[4] share key 5. Topics hung on the centre's
  // own parent are floating and use 8, and their children 9.
  ILMBranchPos* deep[5] = {a1};
  for (int i = 1; i < 5; ++i) deep[i] = m.AddTopic(deep[i - 1], u"D");
  ILMBranchPos* root = central->GetParentBranchPos();
  ASSERT_NE(root, nullptr);
  ILMBranchPos* floating = m.AddTopic(root, u"F");
  ILMBranchPos* belowFloating = m.AddTopic(floating, u"G");
  const std::pair<ILMBranchPos*, int32_t> cases[] = {
      {central, 0}, {a, 1},       {deep[0], 2},  {deep[1], 3},      {deep[2], 4},
      {deep[3], 5}, {deep[4], 5}, {floating, 8}, {belowFloating, 9}};
  for (const auto& [topic, key] : cases) EXPECT_EQ(c->GetStyleLevelKey(topic), key);
}

TEST_F(LevelStyleTest, PageStylesCarryTheThemeAndTopicsTheirLevel) {
  // Each page style holds its theme style's look, in the page's own drawing kernel.
  for (const auto& [key, style] : c->GetLevelStyles()) {
    CSXDStyle* theme = c->GetThemeStyle(key);
    ASSERT_NE(theme, nullptr) << key;
    EXPECT_EQ(style->ReadLong(SXDFontSize), theme->ReadLong(SXDFontSize)) << key;
  }
  EXPECT_EQ(DrawingOf(a)->GetBaseStyleId(), c->GetLevelStyles().at(1)->GetID());
  EXPECT_EQ(DrawingOf(a1)->GetBaseStyleId(), c->GetLevelStyles().at(2)->GetID());
  // A main topic's text takes its level's font; a sub-topic takes its own level's size and the
  // font its level leaves open from its parent.
  const TextLook main = Look(a);
  EXPECT_EQ(main.face, ThemeFont(1));
  EXPECT_EQ(main.twips, c->GetThemeStyle(1)->ReadLong(SXDFontSize) * 20);
  // Masked so that only the bold bit counts, whatever other effects the text carries.
  EXPECT_EQ(main.effects & CSXRichTextService::kBold, CSXRichTextService::kBold);
  const TextLook sub = Look(a1);
  EXPECT_EQ(sub.face, main.face);
  EXPECT_EQ(sub.twips, c->GetThemeStyle(2)->ReadLong(SXDFontSize) * 20);
  EXPECT_EQ(sub.effects & CSXRichTextService::kBold, 0u);
}

TEST_F(LevelStyleTest, HandSetFontSurvivesAMoveToAnotherLevel) {
  Select({a});
  ASSERT_TRUE(c->SetSelectionFontName(u"Courier"));
  // Only the attribute that was set is recorded. This record is what lets the font outlast a
  // change of level while size and weight follow the new one.
  EXPECT_EQ(Recorded(a), (std::vector<int32_t>{SXDFontName}));
  EXPECT_EQ(DrawingOf(a)->GetStyle(true)->ReadString(SXDFontName), u"Courier");
  // Indented under B: the font stays, the rest follows the new level.
  m.Command([&] { a->SetParent(b, 0); });
  m.Undo().BeginCommand(0);
  // The level style is applied after the move, because the key comes from the topic's new place:
  // under B, A goes from key 1 to key 2.
  c->ApplyLevelStyle(a, CLMIdeoraViewController::kWholeSubtree);
  m.Undo().EndCommand();
  const TextLook moved = Look(a);
  EXPECT_EQ(moved.face, u"Courier");
  EXPECT_EQ(moved.twips, c->GetThemeStyle(2)->ReadLong(SXDFontSize) * 20);
  EXPECT_EQ(moved.effects & CSXRichTextService::kBold, 0u);
  EXPECT_EQ(DrawingOf(a)->GetBaseStyleId(), c->GetLevelStyles().at(2)->GetID());
}

TEST_F(LevelStyleTest, ApplyThemeDropsHandSetAttributes) {
  Select({a, b});
  ASSERT_TRUE(c->SetSelectionFontName(u"Courier"));
  ASSERT_TRUE(c->SetSelectionTextColor(kRed));
  ASSERT_EQ(Look(b).face, u"Courier");
  // The theme already in use is applied again, so whatever changes comes from dropping the
  // hand-set attributes, not from a different theme.
  c->ApplyTheme(m.doc->GetStylePresets()->GetCurrentId());
  for (ILMBranchPos* p : {a, b}) {
    EXPECT_TRUE(Recorded(p).empty());
    const TextLook look = Look(p);
    EXPECT_EQ(look.face, ThemeFont(1));
    EXPECT_NE(look.colour, kRed);
  }
  // GetStyle(true) gives only the topic's own style and may be null, while GetStyle(false) also
  // yields what comes from the level.
  EXPECT_EQ(DrawingOf(b)->GetStyle(true), nullptr) << "a main topic needs no own style";
  EXPECT_EQ(Look(a1).face, ThemeFont(1));
}

TEST_F(LevelStyleTest, UndoOfAFormatEditRestoresTextStyleAndRecordTogether) {
  const SXString before = a->GetBranch()->GetTask()->GetName();
  Select({a});
  ASSERT_TRUE(c->SetSelectionFontSize(18 * 20));
  EXPECT_EQ(Look(a).twips, 18 * 20);
  EXPECT_EQ(DrawingOf(a)->GetStyle(true)->ReadLong(SXDFontSize), 18);
  EXPECT_EQ(Recorded(a), (std::vector<int32_t>{SXDFontSize}));
  m.Undo().Undo();
  EXPECT_EQ(a->GetBranch()->GetTask()->GetName(), before);
  EXPECT_TRUE(Recorded(a).empty());
  CSXDStyle* own = DrawingOf(a)->GetStyle(true);
  // Undo may leave no own style at all or one without a font size; either way the size comes from
  // the level again.
  EXPECT_TRUE(own == nullptr || own->GetOwnAttrib(SXDFontSize) == nullptr);
  m.Undo().Redo();
  EXPECT_EQ(Look(a).twips, 18 * 20);
  EXPECT_EQ(Recorded(a), (std::vector<int32_t>{SXDFontSize}));
}

TEST_F(LevelStyleTest, FontSizesKeepWholePointsInTextAndStyle) {
  Select({a});
  // 230 twips are 11.5 points. The half point is dropped, not rounded up, leaving 11 points, which
  // is 220 twips in the text.
  ASSERT_TRUE(c->SetSelectionFontSize(230));
  int32_t twips = 0;
  ASSERT_TRUE(c->GetSelectionFontSize(twips));
  EXPECT_EQ(twips, 220);
  EXPECT_EQ(DrawingOf(a)->GetStyle(true)->ReadLong(SXDFontSize), 11);
}

TEST_F(LevelStyleTest, FontStepsFollowTheSizeList) {
  struct Case {
    int32_t points;
    bool grow;
    int32_t expected;
  };
  // Inside the list a step goes to the neighbouring entry, so 14 shrinks to 12 and 48 grows to 72.
  // Past either end it moves by one point: 72 grows to 73 and 8 shrinks to 7.
  const Case cases[] = {{9, false, 8},  {8, false, 7},  {48, true, 72},
                        {72, true, 73}, {11, true, 12}, {14, false, 12}};
  Select({a});
  for (const Case& k : cases) {
    // Sets the starting size anew, so no case depends on the one before.
    ASSERT_TRUE(c->SetSelectionFontSize(k.points * 20));
    ASSERT_TRUE(c->StepSelectionFontSize(k.grow));
    int32_t twips = 0;
    ASSERT_TRUE(c->GetSelectionFontSize(twips));
    EXPECT_EQ(twips, k.expected * 20) << k.points << (k.grow ? " grown" : " shrunk");
    EXPECT_EQ(DrawingOf(a)->GetStyle(true)->ReadLong(SXDFontSize), k.expected);
  }
  c->GetDrawManager()->GetSelection()->ClearSelection();
  EXPECT_FALSE(c->StepSelectionFontSize(true));
}

TEST_F(LevelStyleTest, TextColourReachesSubTopicsButNotWhatTheySetThemselves) {
  // A2 gets its colour first, so that the later change to A meets a value A2 already holds as its
  // own.
  Select({a2});
  ASSERT_TRUE(c->SetSelectionTextColor(kBlue));
  Select({a});
  ASSERT_TRUE(c->SetSelectionTextColor(kRed));
  EXPECT_EQ(Look(a).colour, kRed);
  EXPECT_EQ(Look(a1).colour, kRed);
  EXPECT_EQ(Look(a2).colour, kBlue);
  // The colour arrives in the rich text without the style colour's alpha.
  int32_t colour = 0;
  ASSERT_TRUE(c->GetSelectionTextColor(colour));
  EXPECT_EQ(static_cast<uint32_t>(colour), kRed);
  EXPECT_EQ(DrawingOf(a)->GetStyle(true)->ReadColor(SXDTextColor).Alpha(), 255);
}

TEST_F(LevelStyleTest, QueriesReadTheFirstSelectedTopic) {
  c->GetDrawManager()->GetSelection()->ClearSelection();
  SXString face;
  EXPECT_FALSE(c->GetSelectionFontName(face));
  Select({a1});
  ASSERT_TRUE(c->SetSelectionFontSize(30 * 20));
  // A1 comes first, so its 600 twips are expected although A is selected too.
  Select({a1, a});
  int32_t twips = 0;
  ASSERT_TRUE(c->GetSelectionFontSize(twips));
  EXPECT_EQ(twips, 30 * 20);
  // Font names are not cut to a fixed field.
  const SXString longName(40, u'x');
  ASSERT_TRUE(c->SetSelectionFontName(longName));
  ASSERT_TRUE(c->GetSelectionFontName(face));
  EXPECT_EQ(face, longName);
}

TEST_F(LevelStyleTest, ResetLevelKeepsTheSiblingsOwnLook) {
  Select({a, b});
  ASSERT_TRUE(c->SetSelectionFontName(u"Courier"));
  Select({a});
  // A and B share level 1, but only the selected A loses its font and its record.
  ASSERT_TRUE(c->ResetLevelToThemeDefault());
  EXPECT_EQ(Look(a).face, ThemeFont(1));
  EXPECT_TRUE(Recorded(a).empty());
  EXPECT_EQ(Look(b).face, u"Courier");
  EXPECT_EQ(Recorded(b), (std::vector<int32_t>{SXDFontName}));
}

TEST_F(LevelStyleTest, LevelStyleFromATopicBecomesTheThemesStyle) {
  TempDir dir;
  Select({a});
  ASSERT_TRUE(c->SetSelectionFontSize(26 * 20));
  ASSERT_TRUE(c->SetLevelStyleFromTopic());
  EXPECT_EQ(c->GetThemeStyle(1)->ReadLong(SXDFontSize), 26);
  for (ILMBranchPos* p : {a, b}) {
    EXPECT_EQ(Look(p).twips, 26 * 20);
    // A's size is now the level's, so it no longer counts as set by hand; B takes it without
    // having been edited.
    EXPECT_TRUE(Recorded(p).empty());
  }
  // A theme saved now carries it.
  const SXString path = SXFromUtf8(dir.file("mine.ixsp").string());
  ASSERT_TRUE(c->SaveThemeAs(path));
  MapEditDoc other;
  auto* otherPage = dynamic_cast<CLPProject*>(other.doc->AddPage());
  CLMIdeoraViewController* oc = other.Controller(otherPage);
  ASSERT_TRUE(oc->LoadThemeFromFile(path));
  EXPECT_EQ(oc->GetThemeStyle(1)->ReadLong(SXDFontSize), 26);
  // Loading must reach both the theme style and the page style built from it.
  EXPECT_EQ(oc->GetLevelStyles().at(1)->ReadLong(SXDFontSize), 26);
  EXPECT_FALSE(oc->LoadThemeFromFile(SXFromUtf8(dir.file("missing.ixsp").string())));
}

TEST_F(LevelStyleTest, NewTopicIsStyledSelectedAndShown) {
  // A is collapsed beforehand, so finishing the new topic has to open it again.
  m.Command([&] { m.Branches().SetSubBranchesVisible(dynamic_cast<CLMBranchPos*>(a), false); });
  ILMBranchPos* added = m.AddTopic(a, u"New");
  m.Undo().BeginCommand(0);
  c->FinishNewTopic(added);
  m.Undo().EndCommand();
  EXPECT_TRUE(a->AreSubBranchesVisible());
  EXPECT_EQ(c->GetDrawManager()->GetSelection()->GetSelected(),
            (std::vector<CSXDDrawing*>{DrawingOf(added)}));
  EXPECT_EQ(DrawingOf(added)->GetBaseStyleId(), c->GetLevelStyles().at(2)->GetID());
  EXPECT_EQ(Look(added).face, Look(a).face);
}

// The level styles and hand-set attributes survive a save and a load.
TEST_F(LevelStyleTest, StylesSurviveSaveAndLoad) {
  TempDir dir;
  Select({a});
  ASSERT_TRUE(c->SetSelectionFontName(u"Courier"));
  const SXString path = SXFromUtf8(dir.file("styled.qvid").string());
  ASSERT_TRUE(m.doc->SaveToFile(path));
  MapEditDoc loaded;
  ASSERT_TRUE(loaded.doc->LoadFromFile(path));
  CLPProject* p = loaded.Pages().back();
  CLMIdeoraViewController* lc = loaded.Controller(p);
  ASSERT_EQ(lc->GetLevelStyles().size(), c->GetLevelStyles().size());
  EXPECT_EQ(lc->GetLevelStyles().at(1)->ReadString(SXDFontName), ThemeFont(1));
  // A was the first child added in SetUp, hence index 0.
  ILMBranchPos* la = loaded.Central(p)->GetChildBranchPos(0);
  auto* drawing = dynamic_cast<CLMTopicDrawing*>(lc->FindTopicDrawing(la));
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(drawing->GetStyle(false)->ReadString(SXDFontName), u"Courier");
  EXPECT_TRUE(lc->IsStyleAttributeRecorded(la, SXDFontName));
  // The theme still drops it after the load.
  lc->ApplyTheme(lc->GetCurrentPresetId());
  EXPECT_FALSE(lc->IsStyleAttributeRecorded(la, SXDFontName));
  EXPECT_EQ(drawing->GetStyle(true), nullptr);
  EXPECT_EQ(drawing->GetStyle(false)->ReadString(SXDFontName), ThemeFont(1));
  EXPECT_EQ(Look(la).face, ThemeFont(1));
  // A page added after the load has no current theme to go by; it takes the document's first.
  auto* added = dynamic_cast<CLPProject*>(loaded.doc->AddPage());
  EXPECT_EQ(loaded.Controller(added)->GetLevelStyles().size(), c->GetLevelStyles().size());
}

// A page keeps the theme it was given through a save and a load, even though the page views are
// read back before the document's themes are.
TEST_F(LevelStyleTest, PageKeepsItsOwnThemeThroughSaveAndLoad) {
  TempDir dir;
  Select({a});
  ASSERT_TRUE(c->SetSelectionFontSize(28 * 20));
  ASSERT_TRUE(c->SetLevelStyleFromTopic());
  const SXString theme = SXFromUtf8(dir.file("big.ixsp").string());
  ASSERT_TRUE(c->SaveThemeAs(theme));
  // Back to a small font on the default theme, then the saved theme on this page only.
  ILMBranchPos* other = NewTopic(central, u"Other");
  (void)other;
  auto* second = dynamic_cast<CLPProject*>(m.doc->AddPage());
  CLMIdeoraViewController* sc = m.Controller(second);
  ASSERT_TRUE(sc->LoadThemeFromFile(theme));
  const int32_t themeId = sc->GetCurrentPresetId();
  // The ids must differ for the last checks to mean anything: both themes have 28 points at level
  // 1, so only the id shows which page uses which.
  ASSERT_NE(themeId, c->GetCurrentPresetId());
  const SXString path = SXFromUtf8(dir.file("two.qvid").string());
  ASSERT_TRUE(m.doc->SaveToFile(path));
  MapEditDoc loaded;
  ASSERT_TRUE(loaded.doc->LoadFromFile(path));
  CLMIdeoraViewController* lc = loaded.Controller(loaded.Pages().back());
  EXPECT_EQ(lc->GetCurrentPresetId(), themeId);
  ASSERT_NE(lc->GetThemeStyle(1), nullptr);
  EXPECT_EQ(lc->GetThemeStyle(1)->ReadLong(SXDFontSize), 28);
  // The second page was added right after the fixture's page, so that one is next to last.
  EXPECT_EQ(loaded.Controller(loaded.Pages()[loaded.Pages().size() - 2])->GetCurrentPresetId(),
            c->GetCurrentPresetId());
}

}  // namespace
}  // namespace ideora::test
