// The page preview shown by the page list, and the page background painted into bitmaps.
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "document/CLMDocument.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMPageThumbnail.h"
#include "mapedit/controller/CLMControllerLooks.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/controller/LMMapDialogs.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/ITKGraphics.h"

namespace {

constexpr int32_t kFrameResource = 395;
constexpr int kFrameWidth = 270;
constexpr int kFrameHeight = 170;
// Where the map sits inside the frame, and its margins there.
constexpr int kInsetX = 14;
constexpr int kInsetY = 10;
constexpr double kMargin = 10.0;

// The frame around a preview: the application's picture when it has one, else a plain frame
// drawn here at the size the page list expects.
const QImage& PreviewFrame() {
  static const QImage frame = [] {
    CSXImageHolder resource;
    if (resource.LoadFromResource(kFrameResource) && resource.GetWidth() > 2 * kInsetX &&
        resource.GetHeight() > 2 * kInsetY)
      return resource.Image().convertToFormat(QImage::Format_ARGB32);
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 48));
    p.drawRoundedRect(
        QRectF(kInsetX - 2, kInsetY, kFrameWidth - 2 * kInsetX + 6, kFrameHeight - 2 * kInsetY + 4),
        3, 3);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(kInsetX - 1.5, kInsetY - 1.5, kFrameWidth - 2 * kInsetX + 2,
                      kFrameHeight - 2 * kInsetY + 2));
    return image;
  }();
  return frame;
}

// The picture at that size, every pixel transparent. The one of the last render is cleared
// when it has the size: the preview is rendered again after each edit, and a fresh block this
// size has each of its pages faulted in and zeroed by the system at its first touch.
bool Blank(TKBMContext& picture, int width, int height) {
  QImage& image = picture.Image();
  if (!picture.IsEmpty() && image.width() == width && image.height() == height &&
      image.format() == QImage::Format_ARGB32) {
    image.fill(Qt::transparent);
    return true;
  }
  return picture.Create(width, height);
}

// The page list, when one is registered, repaints its thumbnails.
void RedrawPageList() {
  if (auto* pages = CSXDialogFactory::Instance().GetControllerAs<ILMPageListDialogController>(
          lmdlg::kPageView))
    pages->RedrawPages();
}

}  // namespace

void CLMIdeoraViewController::InvalidatePagePreview() {
  Looks().previewStale = true;
  RedrawPageList();
}

const TKBMContext* CLMIdeoraViewController::GetPagePreview() {
  SLMControllerLooks& looks = Looks();
  if (looks.previewStale) UpdatePagePreview();
  return looks.preview.IsEmpty() ? nullptr : &looks.preview;
}

bool CLMIdeoraViewController::IsPagePreviewStale() const {
  return Looks().previewStale;
}

int32_t CLMIdeoraViewController::GetPreviewRenderCount() const {
  return Looks().previewRenders;
}

void CLMIdeoraViewController::UpdatePagePreview() {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (!dm) return;
  SLMControllerLooks& looks = Looks();
  const QImage& frame = PreviewFrame();
  TKBMContext& work = looks.previewMap;
  if (!Blank(work, frame.width() - 2 * kInsetX, frame.height() - 2 * kInsetY) ||
      !Blank(looks.preview, frame.width(), frame.height()))
    return;
  DrawBackgroundToBitmap(work);
  // Rendering the drawings into a bitmap paints no background of its own, so the one just
  // painted stays under the map. At this size most topics of a large map are far below a
  // pixel: they are summed into where they lie rather than painted (and laid out) one by one.
  const SXRectD margins(kMargin, kMargin, kMargin, kMargin);
  LMDrawPageThumbnail(*dm, work, margins);
  {
    QPainter p(&looks.preview.Image());
    p.drawImage(0, 0, frame);
    p.drawImage(kInsetX, kInsetY, work.Image());
  }
  looks.previewStale = false;
  ++looks.previewRenders;
  RedrawPageList();
}

void CLMIdeoraViewController::DrawBackgroundToBitmap(TKBMContext& bitmap) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (bitmap.IsEmpty() || !dm) return;
  const SXRectD extent = dm->GetKeptContentBounds();
  const SXRectD area(0.0, 0.0, std::max(extent.Width(), static_cast<double>(bitmap.GetWidth())),
                     std::max(extent.Height(), static_cast<double>(bitmap.GetHeight())));
  CTKGdiPlusDraw g(bitmap);
  PaintPageBackground(g, area);
}

void CLMIdeoraViewController::PaintPageBackground(ITKGraphics& g, const SXRectD& area) {
  CSXKernelProperty* properties = document_ ? document_->GetProperties() : nullptr;
  if (!properties) return;
  if (properties->GetInt(kPropBackgroundPicture, -1) == -1) {
    const auto rgb = static_cast<uint32_t>(properties->GetInt(kPropBackgroundColour, 0x00FEF6F4));
    const TK_COLOR colour =
        TK_COLOR::FromARGB(0, rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF, TKColorRGB);
    g.BeginPath();
    g.AddRectangle(area.left, area.top, area.right - area.left, area.bottom - area.top);
    g.FillPath(CTKBrush(TKBrushSolid, colour, colour));
    return;
  }
  // The picture was loaded when the property last changed, never here on each paint.
  const CSXImageHolder* picture = Looks().background.Get(properties->GetString(kPropBackgroundFile),
                                                         document_->GetDocumentPath());
  if (!picture) return;
  g.DrawHeldImage(0.0, 0.0, *picture, nullptr);
  g.DrawHeldImage(0.0, 0.0, area.right - area.left, area.bottom - area.top, *picture, nullptr);
}
