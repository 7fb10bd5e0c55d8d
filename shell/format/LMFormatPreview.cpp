/*
 * Paints picker cells through the graphics it is given and keeps nothing between calls. Line-end
 * samples take their picture from LoadPreviewPicture, which draws the arrow pictures in code and
 * reads other ids from the program's resources; line, fill and weight samples are drawn straight
 * into the cell. Where a value means "none", the line, line-end and fill painters write a caption
 * instead, through DrawPreviewCaption.
 */
#include "shell/format/LMFormatPreview.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <cmath>

#include "framework/strings/CSXStringManager.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKFont.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKColor.h"
#include "view/graphics/TKPen.h"

namespace lmpreview {
namespace {
constexpr uint32_t kBlack = 0xFF000000;

// The palette's base colour in the byte order TK_COLOR is given here: alpha, blue, green, red from
// the top. Red 255, green 250, blue 240 becomes 0xFFF0FAFF.
uint32_t SystemWindowColor() {
  const QColor c = QGuiApplication::palette().color(QPalette::Base);
  return 0xFF000000u | (static_cast<uint32_t>(c.blue()) << 16) |
         (static_cast<uint32_t>(c.green()) << 8) | static_cast<uint32_t>(c.red());
}

void StrokeLine(ITKGraphics& g, double x1, double y, double x2, const TK_PEN& pen) {
  g.BeginPath();
  g.AddLine(x1, y, x2, y);
  g.StrokePath(pen);
}

// One arrow head at half the map's size, its tip at (x, y); angle 0 points left.
void PaintHead(ITKGraphics& g, double x, double y, int32_t kind, int angle, const TK_PEN& pen) {
  // The shape is drawn at the origin of a moved and halved space. The pop must follow, since
  // PaintLineEnds may draw a second head with the same graphics.
  g.PushTransform();
  g.Translate(x, y);
  g.Scale(0.5, 0.5);
  DrawLineEndShape(g, 0.0, 0.0, kind, angle, TK_COLOR(kBlack), pen);
  g.PopTransform();
}

// A horizontal line with the arrow heads of the two kinds (0 none) at its ends.
void PaintLineEnds(TKBMContext& out, int32_t startKind, int32_t endKind) {
  out.Create(kPreviewPictureWidth, kPreviewPictureHeight);
  CTKGdiPlusDraw g(out);
  g.SetAntialias(true);
  TK_PEN pen;
  pen.InitWith(TK_COLOR(kBlack), 1.0, TKPenSolid);
  const double y = kPreviewPictureHeight / 2.0;
  // At an end with a head the line stops 6 pixels from the edge, behind the tip at 2, so it does
  // not show past the point. A start head alone gives a line from 6 to 58.
  const double x1 = startKind > 0 ? 6.0 : 2.0;
  const double x2 = kPreviewPictureWidth - (endKind > 0 ? 6.0 : 2.0);
  StrokeLine(g, x1, y, x2, pen);
  if (startKind > 0) PaintHead(g, 2.0, y, startKind, 0, pen);
  if (endKind > 0) PaintHead(g, kPreviewPictureWidth - 2.0, y, endKind, 180, pen);
}
}  // namespace

bool LoadPreviewPicture(int32_t id, TKBMContext& out) {
  static constexpr int32_t kBothEndKinds[] = {1, 5, 2, 4};
  // The ranges touch, so the base itself is excluded: 32962 is the start arrow of kind 5, and
  // 32963 the end arrow of kind 1.
  if (id > kStartArrowBase && id <= kStartArrowBase + 5) {
    PaintLineEnds(out, id - kStartArrowBase, 0);
    return true;
  }
  if (id > kEndArrowBase && id <= kEndArrowBase + 5) {
    PaintLineEnds(out, 0, id - kEndArrowBase);
    return true;
  }
  if (id > kBothEndsBase && id <= kBothEndsBase + 4) {
    // The id gives a position in the table, not a kind: 32969 is the second entry, so both heads
    // are of kind 5.
    const int32_t kind = kBothEndKinds[id - kBothEndsBase - 1];
    PaintLineEnds(out, kind, kind);
    return true;
  }
  const QString path = QStringLiteral(":/ideora/bitmaps/%1.png").arg(id);
  if (QFile::exists(path)) {
    out.SetFromImage(QImage(path));
    // A resource that exists but cannot be decoded leaves the picture empty and counts as unknown
    // too.
    return !out.IsEmpty();
  }
  // Clears what the caller's context held before, so a failed load cannot show an earlier picture.
  out.Image() = QImage();
  return false;
}

double CaptionLeft(double left, int dpi) {
  if (dpi == 96) return left + 50.0;
  // Whole-number arithmetic drops the fraction: 120 dpi gives 6000 / 96 = 62 pixels, not 62.5.
  return left + (dpi * 50 / 96);
}

int32_t LineWidthPixels(int32_t width) {
  // The division truncates, so 5 gives 1920 / 318 = 6, and 0 is raised to 1.
  return std::max(1, width * 384 / 318);
}

void DrawPreviewCaption(ITKGraphics& g, const SXRectD& cell, const SXString& text, double size,
                        int32_t flags) {
  // The application's own face stands in for the dialog face of the original pickers.
  const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  // The font is given a view into this string, so the string needs a name and must outlive the
  // constructor call.
  const std::u16string face = family.toStdU16String();
  CTKFont font(SXStringView(face.data(), face.size()), size, 0, TKUnitPoint);
  CTKBrush brush;
  g.DrawText(cell.left + 2, cell.top + 2, cell.right - cell.left - 4, cell.bottom - cell.top - 4,
             text.c_str(), static_cast<int>(text.size()), font, brush, flags);
}

void DrawTextPreview(ITKGraphics& g, const SXRectD& cell, int32_t index, int32_t bitmapBase,
                     int32_t stringBase, double offsetX, double offsetY) {
  // Only the caption's left edge follows the resolution; the picture's offsets are used as given.
  // The one index selects both picture and text, so the two id ranges must run in the same order.
  // Without a picture the caption is still drawn.
  const double captionLeft = CaptionLeft(cell.left, g.GetDpi());
  TKBMContext picture;
  if (LoadPreviewPicture(index + bitmapBase, picture)) {
    g.DrawImage(cell.left + offsetX, cell.top + offsetY, picture, nullptr);
  }
  SXRectD captionCell = cell;
  captionCell.left = captionLeft;
  DrawPreviewCaption(g, captionCell, SXLoadText(index + stringBase), 8, kLeftCentredVertically);
}

void DrawLinePreview(ITKGraphics& g, const SXRectD& cell, int32_t lineStyle, double captionSize) {
  g.PushClipRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
  TK_PEN pen;
  MakeDashedPen(pen, lineStyle, TK_COLOR(kBlack), 1.0);
  if (lineStyle > 0)
    StrokeLine(g, cell.left + 4, (cell.top + cell.bottom) * 0.5, cell.right - 4, pen);
  // The clip ends before the caption is drawn, and is popped whether or not a line was painted,
  // which keeps push and pop paired.
  g.PopClip();
  if (lineStyle < 1) {
    DrawPreviewCaption(g, cell, SXLoadText(kNoLineText), captionSize, kCentredAtTop);
  }
}

void DrawPicturePreview(ITKGraphics& g, const SXRectD& cell, int32_t kind, bool start,
                        bool alternate) {
  if (kind <= 0) {
    DrawPreviewCaption(g, cell, SXLoadText(kNoArrowsText), 7, kCentredAtTop);
    return;
  }
  // With alternate set, start is ignored and kind is a position from 1 to 4 among the both-ends
  // pictures: 2 gives 32969, which shows heads of kind 5.
  const int32_t id =
      alternate ? kBothEndsBase + kind : (start ? kStartArrowBase + kind : kEndArrowBase + kind);
  TKBMContext picture;
  if (!LoadPreviewPicture(id, picture)) return;
  const double width = picture.GetWidth();
  // Truncation keeps the offset in whole pixels: a 60-pixel picture in a 75-pixel cell starts 7
  // in. In a 50-pixel cell the offset is -5, so the picture is placed by the side its head is on.
  double x = cell.left + std::trunc(((cell.right - cell.left) - width) * 0.5);
  if (x < cell.left) {
    // Wider than the cell: keep the arrow head in sight.
    x = start ? cell.left + 3 : cell.right - width - 3;
  }
  const double y = cell.top + std::trunc(((cell.bottom - cell.top) - picture.GetHeight()) * 0.5);
  const SXRectD clip(cell.left + 3, cell.top, cell.right - 3, cell.bottom);
  g.DrawImage(x, y, picture, &clip);
}

void DrawFillPreview(ITKGraphics& g, const SXRectD& cell, int32_t fillStyle, uint32_t first,
                     uint32_t second, double captionSize) {
  // Style 0 is the only one captioned; it uses neither colour.
  if (fillStyle != 0) {
    DrawFillSample(g, cell, fillStyle, first, second);
    return;
  }
  DrawPreviewCaption(g, cell, SXLoadText(kNoFillText), captionSize, kCentredAtTop);
}

void DrawLineWidthSample(ITKGraphics& g, const SXRectD& cell, int32_t width) {
  // Only a negative width leaves the cell empty; 0 still draws a line one pixel wide.
  if (width < 0) return;
  TK_PEN pen;
  pen.InitWith(TK_COLOR(kBlack), LineWidthPixels(width), TKPenSolid);
  StrokeLine(g, cell.left + 4, (cell.top + cell.bottom) * 0.5, cell.right - 4, pen);
}

void DrawSelectionFrame(ITKGraphics& g, uint32_t state, const SXRectD& cell) {
  // The edit-part bit wins over the selected bit, so 0x1001 gets the plain frame. That frame is
  // still stroked, in the window colour, and so covers a selection frame painted there earlier.
  // With blue in the third byte, 0xFFFF0000 is pure blue.
  const bool selected = (state & 1u) != 0 && (state & 0x1000u) == 0;
  TK_PEN pen;
  pen.InitWith(TK_COLOR(selected ? 0xFFFF0000u : SystemWindowColor()), 1.0, TKPenSolid);
  g.BeginPath();
  // One less in width and height puts the right and bottom edges on the cell's last pixels.
  g.AddRectangle(cell.left, cell.top, cell.right - cell.left - 1, cell.bottom - cell.top - 1);
  g.StrokePath(pen);
}

void DrawAlignmentCell(ITKGraphics& g, const SXRectD& client, int32_t bitmapId, bool selected,
                       double inset) {
  TKBMContext picture;
  if (LoadPreviewPicture(bitmapId, picture)) {
    const double x = client.left + (client.Width() - picture.GetWidth()) * 0.5;
    const double y = client.top + (client.Height() - picture.GetHeight()) * 0.5;
    g.DrawImage(x, y, picture, &client);
  }
  SXRectD frame(client.left + inset, client.top + inset, client.right - inset,
                client.bottom - inset);
  // The frame comes after the picture, so it stays visible where they overlap. 0x20 sets neither
  // bit that DrawSelectionFrame tests, which gives the unselected frame.
  DrawSelectionFrame(g, selected ? 1u : 0x20u, frame);
}
}  // namespace lmpreview
