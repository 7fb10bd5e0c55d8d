/*
 * Tests the style presets of a document: the built-in preset, adding and removing, theme files,
 * and presets stored inside a document. Most checks read single style attributes through small
 * helpers that return a recognisable fallback when an attribute is missing. AliveStyles counts the
 * living styles of a document, and comparing counts before and after an operation shows whether
 * styles were left over or lost. Theme tests save from one document and load into another, so that
 * nothing is found merely because it was already there.
 */
#include "document/presets/CLMStylePresetManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/CSXArch.h"
#include "framework/undo/CSXUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "tests/document/DocumentFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace ideora::test;

SXString U(const fs::path& p) {
  return SXFromUtf8(p.string());
}

// Returns -999 when the attribute is absent or of another kind, so a check against a real value
// fails instead of crashing. When two styles are compared, an attribute missing from both counts
// as equal.
int32_t Long(CSXDStyle* style, int32_t id) {
  auto* a = dynamic_cast<ISXStyleAttribVariant*>(style->GetAttrib(id, false, false));
  return a ? a->GetValue().GetLong() : -999;
}
double Number(CSXDStyle* style, int32_t id) {
  auto* a = dynamic_cast<ISXStyleAttribVariant*>(style->GetAttrib(id, false, false));
  return a ? a->GetValue().GetDouble() : -999;
}
SXString Text(CSXDStyle* style, int32_t id) {
  auto* a = dynamic_cast<ISXStyleAttribVariant*>(style->GetAttrib(id, false, false));
  return a ? a->GetValue().GetString() : u"?";
}
// The fallback is an unlikely colour with four different channels, so a missing attribute does not
// pass for black or white.
TK_COLOR Colour(CSXDStyle* style, int32_t id) {
  auto* a = dynamic_cast<ISXStyleAttribColor*>(style->GetAttrib(id, false, false));
  return a ? a->GetColor() : TK_COLOR::FromARGB(1, 2, 3, 4);
}
// Only the left side is read and stands for the whole rectangle; a difference in the other sides
// goes unnoticed.
double Margin(CSXDStyle* style) {
  auto* a = dynamic_cast<ISXStyleAttribRect*>(style->GetAttrib(kLMTopicMargins, false, false));
  return a ? a->GetRect().left : -999;
}

// Skips objects that the walk still visits but that are no longer alive, so a removal shows as a
// lower count. The total includes styles outside the presets, which is why the tests compare
// counts instead of expecting a fixed number.
int32_t AliveStyles(CLMDocument& doc) {
  int32_t n = 0;
  doc.GetDrawKernel()->GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (o->IsAlive() && SXDCast<CSXDStyle>(o)) ++n;
  });
  return n;
}

TEST(StylePresets, TheDefaultPreset) {
  auto doc = NewDocument();
  CLMStylePresetManager& presets = *doc->GetStylePresets();
  ASSERT_EQ(presets.GetPresets().size(), 1u);
  CLMStylePreset* preset = presets.GetCurrentPreset();
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(presets.GetCurrentId(), 0);
  EXPECT_EQ(preset->name, u"DefaultPreset");
  EXPECT_EQ(preset->kind, 5);
  ASSERT_EQ(preset->styles.size(), 11u);
  for (const auto& [key, style] : preset->styles) {
    SCOPED_TRACE(key);
    EXPECT_EQ(style->GetBaseStyle(), doc->GetStyleManager()->GetDefaultStyle());
    EXPECT_EQ(Colour(style, 19), MakeColorFromRGB(0xFFFFFFFF));
    // Key 10, checked as the relation further down, is the only one with 5 for attributes 21 and
    // 22; the other ten styles have 0.
    EXPECT_EQ(Long(style, 21), key == 10 ? 5 : 0);
    EXPECT_EQ(Long(style, 22), key == 10 ? 5 : 0);
  }
  // One row for each topic style: its key, then the values expected for attributes 13, 14 and 15,
  // the left margin, shape, anchor and line width. A row such as {1, Tahoma, 12, 1, 10, 3, 0, 1}
  // expects font size 12 and margin 10.
  const struct {
    int32_t key;
    const char16_t* font;
    int32_t size, effects;
    double margin;
    int32_t shape, anchor, width;
  } topics[] = {{0, u"Arial", 14, 1, 12, 3, 1, 2}, {1, u"Tahoma", 12, 1, 10, 3, 0, 1},
                {2, u"Arial", 10, 0, 8, 1, 0, 1},  {5, u"Arial", 10, 0, 8, 1, 0, 1},
                {7, u"Arial", 10, 0, 8, 1, 0, 1},  {6, u"Tahoma", 12, 0, 17, 13, 0, 1},
                {8, u"Tahoma", 10, 0, 8, 1, 0, 1}};
  for (const auto& t : topics) {
    SCOPED_TRACE(t.key);
    CSXDStyle* style = preset->styles.at(t.key);
    EXPECT_EQ(Text(style, 13), t.font);
    EXPECT_EQ(Long(style, 14), t.size);
    EXPECT_EQ(Long(style, 15), t.effects);
    EXPECT_EQ(Margin(style), t.margin);
    EXPECT_EQ(Long(style, kLMTopicShape), t.shape);
    EXPECT_EQ(Long(style, kLMSubtopicAnchor), t.anchor);
    EXPECT_EQ(Number(style, 3), t.width);
  }
  CSXDStyle* central = preset->styles.at(0);
  EXPECT_EQ(Colour(central, 18), MakeColorFromRGB(0xFF414141));
  EXPECT_EQ(Colour(central, 6), MakeColorFromRGB(0xFFDDFAE9));
  EXPECT_EQ(Colour(central, 5), MakeColorFromRGB(0xFFB4F3CE));
  EXPECT_EQ(Long(central, 7), 42);
  EXPECT_EQ(Colour(central, 1), MakeColorFromRGB(0xFF7CCF9C));
  EXPECT_EQ(Colour(preset->styles.at(6), 1), MakeColorFromRGB(0xFF0088E3));
  EXPECT_EQ(Long(preset->styles.at(8), 7), 0);
  CSXDStyle* relation = preset->styles.at(10);
  EXPECT_EQ(Long(relation, 4), 5);
  EXPECT_EQ(Number(relation, 3), 3);
  EXPECT_EQ(Colour(relation, 1), MakeColorFromRGB(0xFF700000));
  EXPECT_EQ(Long(relation, 7), 0);
  // Keys 2 to 5 keep the inherited line colour: not an attribute of their own.
  EXPECT_EQ(preset->styles.at(3)->GetOwnAttrib(1), nullptr);
  // Building the default preset must not count as an edit, or a new document would start with
  // something to undo.
  EXPECT_FALSE(doc->GetUndoManager()->CanUndo());
}

TEST(StylePresets, AddSelectAndRemove) {
  auto doc = NewDocument();
  CLMStylePresetManager& presets = *doc->GetStylePresets();
  // The new preset is given a style that preset 0 already uses, which matters when preset 0 is
  // removed below.
  std::map<int32_t, CSXDStyle*> styles{{0, presets.FindPreset(0)->styles.at(0)}};
  EXPECT_EQ(presets.AddPreset(u"", 1, styles), -1);
  // A preset without styles is refused with -1, and the current preset stays as it was.
  EXPECT_EQ(presets.AddPreset(u"Empty", 1, {}), -1);
  EXPECT_EQ(presets.GetCurrentId(), 0);
  EXPECT_EQ(presets.AddPreset(u"Mine", 2, styles), 1);
  // Adding a preset also selects it.
  EXPECT_EQ(presets.GetCurrentId(), 1);
  // No preset has id 7, so the selection does not move.
  presets.SelectPreset(7);
  EXPECT_EQ(presets.GetCurrentId(), 1);
  presets.SelectPreset(0);
  EXPECT_EQ(presets.GetCurrentId(), 0);
  const int32_t before = AliveStyles(*doc);
  EXPECT_TRUE(presets.RemovePreset(0));
  // Removing the current preset leaves none selected; the manager does not fall back to preset 1,
  // which still exists.
  EXPECT_EQ(presets.GetCurrentPreset(), nullptr);
  // All eleven styles of the default preset go, even though one of them was also passed to the
  // preset Mine.
  EXPECT_EQ(AliveStyles(*doc), before - 11);
  EXPECT_FALSE(presets.RemovePreset(0));
  // Id 0 was removed above, so there is nothing to save under it.
  EXPECT_FALSE(presets.SaveThemeFile(0, u"/tmp/x.ixsp"));
  EXPECT_FALSE(presets.SaveThemeFile(1, u""));
}

class ThemeFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ThemeFileTest, RoundTripTakesTheFileName) {
  auto doc = NewDocument();
  CLMStylePresetManager& presets = *doc->GetStylePresets();
  const fs::path path = dir_.file("Blue.old.ixsp");
  ASSERT_TRUE(presets.SaveCurrentTheme(U(path)));
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  Bytes head;
  // The expected start of a theme file: tag, version 1001, 11 styles, the name's length in bytes
  // and the name, then kind 5. Blue.old has 8 characters of two bytes each, hence 16. Only the
  // last extension was dropped from the file name.
  head.raw("PSIX").i32(1001).i32(11).u32(16).utf16(u"Blue.old").i32(5).i32(0);
  // Guards the next line, which would otherwise build an iterator past the end of a short file.
  ASSERT_GT(bytes.size(), head.data().size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.data().size()), head.data());

  auto other = NewDocument();
  const int32_t stylesBefore = AliveStyles(*other);
  const int32_t id = other->GetStylePresets()->LoadThemeFile(U(path));
  ASSERT_EQ(id, 1);
  EXPECT_EQ(other->GetStylePresets()->GetCurrentId(), 1);
  CLMStylePreset* loaded = other->GetStylePresets()->FindPreset(1);
  EXPECT_EQ(loaded->name, u"Blue.old");
  EXPECT_EQ(loaded->kind, 5);
  ASSERT_EQ(loaded->styles.size(), 11u);
  // The load creates eleven styles of its own, in addition to those of the default preset.
  EXPECT_EQ(AliveStyles(*other), stylesBefore + 11);
  CLMStylePreset* original = presets.FindPreset(0);
  for (int32_t key : {0, 1, 4, 6, 10}) {
    SCOPED_TRACE(key);
    CSXDStyle* a = original->styles.at(key);
    CSXDStyle* b = loaded->styles.at(key);
    // Loaded styles hang from the default style of the document that loads them, not from the one
    // that saved them. The rest is compared by value, because the two documents hold different
    // objects.
    EXPECT_EQ(b->GetBaseStyle(), other->GetStyleManager()->GetDefaultStyle());
    for (int32_t attr : {13, 14, 15, 4, 7, 285, 287}) EXPECT_EQ(Long(a, attr), Long(b, attr));
    for (int32_t attr : {1, 5, 6, 18, 19}) EXPECT_EQ(Colour(a, attr), Colour(b, attr));
    EXPECT_EQ(Margin(a), Margin(b));
    EXPECT_EQ(Text(a, 13), Text(b, 13));
  }
  // A name without a dot is taken whole.
  ASSERT_TRUE(presets.SaveCurrentTheme(U(dir_.file("Plain"))));
  // Ids go on counting: the first theme took 1, so this one gets 2.
  EXPECT_EQ(other->GetStylePresets()->LoadThemeFile(U(dir_.file("Plain"))), 2);
  EXPECT_EQ(other->GetStylePresets()->FindPreset(2)->name, u"Plain");
}

TEST_F(ThemeFileTest, RefusedFilesAddNothing) {
  auto doc = NewDocument();
  const fs::path path = dir_.file("Theme.ixsp");
  ASSERT_TRUE(doc->GetStylePresets()->SaveCurrentTheme(U(path)));
  std::vector<uint8_t> bytes = ReadWholeFile(path);

  auto target = NewDocument();
  CLMStylePresetManager& presets = *target->GetStylePresets();
  const int32_t styles = AliveStyles(*target);
  // Writes the damaged bytes over the same file each time and checks that the load returned -1 and
  // left presets, selection and styles unchanged. The style count catches styles that were read
  // before the damage was met and then left behind.
  auto refused = [&](const std::vector<uint8_t>& damaged, const char* what) {
    WriteWholeFile(dir_.file("damaged.ixsp"), damaged);
    EXPECT_EQ(presets.LoadThemeFile(U(dir_.file("damaged.ixsp"))), -1) << what;
    EXPECT_EQ(presets.GetPresets().size(), 1u) << what;
    EXPECT_EQ(presets.GetCurrentId(), 0) << what;
    EXPECT_EQ(AliveStyles(*target), styles) << what;
  };
  std::vector<uint8_t> newer = bytes;
  // The version follows the four-byte tag. 1001 is 0x3E9, so raising its low byte from 0xE9 to
  // 0xEA gives 1002.
  newer[4] = 0xEA;  // 1002
  refused(newer, "version 1002");
  // Starts with no bytes at all and stops short of the full length. As 31 is not a multiple of 4,
  // the cuts at 31, 62 and 93 fall at different places within a four-byte number.
  for (size_t cut = 0; cut < bytes.size(); cut += 31) {
    refused(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), "cut");
  }
  EXPECT_EQ(presets.LoadThemeFile(U(dir_.file("missing.ixsp"))), -1);

  // A theme whose objects are not styles: a layer of the drawing kernel.
  {
    // The block closes the archive before the file is read back below.
    CSXArch ar(U(dir_.file("layer.ixsp")), false);
    // With the low byte first this is PSIX, so the header is a valid one and only the kind of
    // object can cause the refusal.
    ar.WriteInt(0x58495350);
    ar.WriteLong(1001);
    ar.WriteLong(1);
    ar.WriteWString(u"layer");
    ar.WriteLong(5);
    ar.WriteLong(0);
    // Stays -1 when the walk finds no layer; the assertion then stops the test before a
    // meaningless id is written.
    int32_t layerId = -1;
    target->GetDrawKernel()->GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
      if (std::string(o->GetClassID()->GetName()) == "CSXDLayer") layerId = o->GetID();
    });
    ASSERT_NE(layerId, -1);
    ar.WriteLong(layerId);
    target->GetDrawKernel()->GetObjectManager()->WriteObjectSet(ar, {layerId});
  }
  refused(ReadWholeFile(dir_.file("layer.ixsp")), "layer");

  // A wrong tag with the right version is read.
  std::vector<uint8_t> tag = bytes;
  tag[0] = 'X';
  WriteWholeFile(dir_.file("tag.ixsp"), tag);
  // The result is 1, the first id after the default preset, so none of the refused loads above
  // used up an id.
  EXPECT_EQ(presets.LoadThemeFile(U(dir_.file("tag.ixsp"))), 1);
}

TEST_F(ThemeFileTest, TheApplicationsDefaultThemeStartsANewDocument) {
  auto doc = NewDocument();
  const fs::path path = dir_.file("Forest.ixsp");
  ASSERT_TRUE(doc->GetStylePresets()->SaveCurrentTheme(U(path)));
  LMSetDefaultThemePath(U(path));
  auto themed = NewDocument();
  // The path outlives the document, so it is replaced before the first assertion: a failed ASSERT
  // would leave the test early, and later documents would start with Forest.
  LMSetDefaultThemePath(u"");
  // The theme takes the place of the built-in preset and does not stand next to it.
  ASSERT_EQ(themed->GetStylePresets()->GetPresets().size(), 1u);
  EXPECT_EQ(themed->GetStylePresets()->GetCurrentPreset()->name, u"Forest");
  EXPECT_FALSE(themed->GetUndoManager()->CanUndo());
}

TEST_F(ThemeFileTest, StoredPresetsReplaceTheNewDocumentsOnes) {
  auto doc = NewDocument();
  doc->AddPage();
  // Both presets refer to the same style object for key 3, so the saved file must record a shared
  // style.
  std::map<int32_t, CSXDStyle*> one{{3, doc->GetStylePresets()->FindPreset(0)->styles.at(3)}};
  ASSERT_EQ(doc->GetStylePresets()->AddPreset(u"Second", 7, one), 1);
  ASSERT_TRUE(doc->SaveToFile(U(dir_.file("map.qvid"))));

  auto loaded = NewDocument();
  ASSERT_TRUE(loaded->LoadFromFile(U(dir_.file("map.qvid"))));
  CLMStylePresetManager& presets = *loaded->GetStylePresets();
  ASSERT_EQ(presets.GetPresets().size(), 2u);
  CLMStylePreset* first = presets.FindPreset(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, u"DefaultPreset");
  ASSERT_EQ(first->styles.size(), 11u);
  EXPECT_EQ(Long(first->styles.at(0), 14), 14);
  EXPECT_EQ(presets.FindPreset(1)->name, u"Second");
  // Compares pointers: after loading, the two presets still share one style and have not received
  // a copy each.
  EXPECT_EQ(presets.FindPreset(1)->styles.at(3), first->styles.at(3));
  // The new document's own preset went with its styles.
  EXPECT_EQ(AliveStyles(*loaded), AliveStyles(*doc));
  // Guards against a preset that keeps pointers to styles removed while the stored ones replaced
  // the new document's.
  for (const auto& [key, style] : first->styles) EXPECT_TRUE(style->IsAlive());
  // A theme loaded now takes an id past the stored ones.
  ASSERT_TRUE(presets.SaveThemeFile(0, U(dir_.file("T.ixsp"))));
  // Ids 0 and 1 came from the file, so the next is 2. Reusing 1 would overwrite the preset Second,
  // which the last check rules out.
  EXPECT_EQ(presets.LoadThemeFile(U(dir_.file("T.ixsp"))), 2);
  EXPECT_EQ(presets.FindPreset(1)->name, u"Second");
}

}  // namespace
