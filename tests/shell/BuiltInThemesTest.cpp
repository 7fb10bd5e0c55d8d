/*
 * Writes the built-in themes to a temporary folder and loads each file into a fresh map's preset
 * manager. Each preset must carry its file's name, hold the full number of style keys and fill the
 * central topic in a colour that no other theme uses. FillOf supplies the colours for that
 * comparison.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <set>

#include "document/CLMDocument.h"
#include "document/presets/CLMStylePresetManager.h"
#include "document/startup/LMStartup.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "shell/app/LMBuiltInThemes.h"
#include "tests/support/TestSupport.h"
#include "view/platform/QtStrings.h"

namespace {

// The red, green and blue of a style key's fill in a preset; -1 when it has none.
int64_t FillOf(const CLMStylePreset& preset, int32_t key) {
  // A key that is absent or has a null style, or a style without a fill colour, gives -1.
  auto it = preset.styles.find(key);
  if (it == preset.styles.end() || it->second == nullptr) return -1;
  auto* fill =
      dynamic_cast<ISXStyleAttribColor*>(it->second->GetAttrib(SXDFillColor, false, false));
  if (fill == nullptr) return -1;
  const TK_COLOR& c = fill->GetColor();
  // Red 0x12, green 0x34 and blue 0x56 give 0x123456. A packed colour is never negative, so it
  // cannot be mistaken for -1.
  return (int64_t{c.Red()} << 16) | (int64_t{c.Green()} << 8) | c.Blue();
}

TEST(BuiltInThemes, EachThemeFileLoadsIntoAMapWithItsOwnColoursAndName) {
  LMDocumentStartup();
  ideora::test::TempDir dir;
  const QString folder = QString::fromStdString((dir.path() / "Themes").string());
  const QStringList names = LMWriteBuiltInThemes(folder);
  ASSERT_EQ(names.size(), 4) << names.join(QLatin1Char(' ')).toStdString();

  CLMDocument map;
  ASSERT_TRUE(map.InitDocument());
  CLMStylePresetManager* presets = map.GetStylePresets();
  ASSERT_NE(presets, nullptr);
  // Starts with the fill of the map's own theme, so the written themes must differ from that one
  // too.
  std::set<int64_t> fills{FillOf(*presets->GetCurrentPreset(), 0)};
  for (const QString& name : names) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".ixsp"));
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    const int32_t id = presets->LoadThemeFile(FromQString(path));
    ASSERT_GE(id, 0) << path.toStdString();
    const CLMStylePreset* preset = presets->FindPreset(id);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->name, FromQString(name));
    EXPECT_EQ(preset->styles.size(), size_t{CLMStylePresetManager::kStyleKeyCount});
    // Every theme fills the central topic in a colour of its own.
    EXPECT_TRUE(fills.insert(FillOf(*preset, 0)).second) << name.toStdString();
  }
}

}  // namespace
