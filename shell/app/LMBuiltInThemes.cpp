/*
 * Builds each colour theme by making a fresh document in memory, repainting the styles of its
 * current preset from one row of a colour table, and saving that preset as a theme file. Colours
 * stay as RGB in the table and are swapped to the stored byte order only when they are set. A
 * theme that fails at some step is skipped, so the returned list holds just the names that were
 * saved.
 */
#include "shell/app/LMBuiltInThemes.h"

#include <QDir>

#include "document/CLMDocument.h"
#include "document/presets/CLMStylePresetManager.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "view/graphics/TKColor.h"
#include "view/platform/QtStrings.h"

namespace {

// Colours as 0xRRGGBB.
struct Palette {
  const char* name;
  uint32_t centralFill, centralFillBack, centralLine;
  uint32_t mainFill, mainFillBack, mainLine;
  uint32_t text, relation;
};

constexpr Palette kThemes[] = {
    {"Ocean", 0x9CC9F0, 0xDCEBFA, 0x3A7BC8, 0xD6E6F7, 0xFFFFFF, 0x6A9AD0, 0x1F3550, 0x1F5FA0},
    {"Sunset", 0xF7B27A, 0xFDE3CC, 0xD0652B, 0xFBE0C8, 0xFFFFFF, 0xE09A66, 0x4A2A14, 0xB5451B},
    {"Forest", 0x8CC98A, 0xDDF2DB, 0x3E8E41, 0xD5EDD3, 0xFFFFFF, 0x7DB77F, 0x1F3A20, 0x2E6B30},
    {"Slate", 0xB8BEC6, 0xE8EBEE, 0x5A6470, 0xE3E6EA, 0xFFFFFF, 0x9AA3AD, 0x20262D, 0x4A5560},
};

// The style keys take colours in the stored order, 0x00BBGGRR.
uint32_t Stored(uint32_t rgb) {
  // Red and blue trade places and green stays: 0x9CC9F0 becomes 0xF0C99C.
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

void SetColour(CSXDStyle& style, int32_t id, uint32_t rgb) {
  // An attribute that is missing or holds no colour fails the cast, and the style is left as it
  // was.
  if (auto* a = dynamic_cast<ISXStyleAttribColor*>(style.GetAttrib(id, true, true))) {
    a->SetColor(MakeColorFromRGB(Stored(rgb), 0xFF));
  }
}

void Recolour(CSXDStyle& style, int32_t key, const Palette& p) {
  // Returns before the text colour is set, so relations keep the text colour of the preset.
  if (key == 10) {  // relations
    SetColour(style, SXDLineColor, p.relation);
    SetColour(style, SXDFillColor, p.relation);
    SetColour(style, SXDFillBackColor, p.relation);
    return;
  }
  SetColour(style, SXDTextColor, p.text);
  if (key == 0) {
    SetColour(style, SXDFillColor, p.centralFill);
    SetColour(style, SXDFillBackColor, p.centralFillBack);
    SetColour(style, SXDLineColor, p.centralLine);
  } else if (key == 1 || key == 6) {
    SetColour(style, SXDFillColor, p.mainFill);
    SetColour(style, SXDFillBackColor, p.mainFillBack);
    SetColour(style, SXDLineColor, p.mainLine);
  } else {
    // Other keys get the text and line colours only; their fill stays that of the preset.
    SetColour(style, SXDLineColor, p.mainLine);
  }
}

}  // namespace

QStringList LMWriteBuiltInThemes(const QString& folder) {
  QStringList written;
  if (!QDir().mkpath(folder)) return written;
  for (const Palette& palette : kThemes) {
    // A map of its own for each theme, so that each file holds only its own styles.
    CLMDocument document;
    if (!document.InitDocument()) continue;
    CLMStylePresetManager* presets = document.GetStylePresets();
    CLMStylePreset* preset = presets != nullptr ? presets->GetCurrentPreset() : nullptr;
    CLMIdeoraDrawKernel* kernel = document.GetDrawKernel();
    if (preset == nullptr || kernel == nullptr) continue;
    // Nothing between here and EndChange leaves the loop body, so the two calls stay paired.
    kernel->GetContext()->BeginChange();
    for (const auto& [key, style] : preset->styles) {
      if (style != nullptr) Recolour(*style, key, palette);
    }
    kernel->GetContext()->EndChange();
    const QString name = QString::fromLatin1(palette.name);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".ixsp"));
    if (presets->SaveCurrentTheme(FromQString(path))) written.append(name);
  }
  return written;
}
