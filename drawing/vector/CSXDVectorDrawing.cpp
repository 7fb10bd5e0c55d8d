/*
 * Joins a recorded display list to a drawing zone, so that the list is painted, resized, hit and
 * copied as one drawing. Two sizes are kept, the zone's and the list's; when they differ, the
 * records are scaled by the ratio and the outlines are rebuilt from them. Recording runs from
 * BeginRecording to EndRecording, which takes the drawing's size from the content. While the list
 * is played, pens, brushes and fonts not given by the records come from the drawing's style.
 */
#include "drawing/vector/CSXDVectorDrawing.h"

#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/vector/ISXDVFRasterImagesManager.h"
#include "framework/io/CSXArch.h"
#include "view/graphics/ITKGraphics.h"

SX_IMPLEMENT_RTTI(CSXDVectorDrawing, CSXDDrawing)

namespace {

// New over old, 1 when there was no old size.
double Factor(double now, double before) {
  // A negative old size counts as none too. Growing from 50 to 75 gives 1.5.
  return before <= 0.0 ? 1.0 : now / before;
}

}  // namespace

CSXDVectorDrawing::CSXDVectorDrawing(CSXDContextBase* context)
    : CSXDVectorFormat(1.0, true), CSXDDrawing(context) {}

CSXDVectorDrawing::~CSXDVectorDrawing() {
  outlines_.Clear();
}

void CSXDVectorDrawing::Serialize(CSXArch& ar) {
  CSXDDrawing::Serialize(ar);
  if (ar.HasError()) return;
  CSXDVectorFormat::Serialize(ar);
  // Outlines built from the earlier list must not outlive it; GetContentBounds builds them again
  // when they are missing.
  if (ar.IsLoading()) outlines_.Clear();
}

// ---- recording

void CSXDVectorDrawing::BeginRecording() {
  StartRecording();
  // The flag keeps BeginUpdate and EndUpdate paired: a second BeginRecording before the end opens
  // no second batch.
  if (CSXDDrawManager* dm = GetDrawManager(); dm && !recordingBatch_) {
    dm->BeginUpdate();
    recordingBatch_ = true;
  }
}

void CSXDVectorDrawing::EndRecording() {
  // Open geometry and shapes are closed first, so that the outlines and the size taken from them
  // cover the whole recording.
  FinishRecording();
  RebuildOutlines();
  const SXRectD bounds = GetContentBounds();
  // The zone's size alone: the records are already at their size.
  CSXDDrawing::SetSize({bounds.right, bounds.bottom});
  // The list gets the same size as the zone, otherwise FollowZoneSize would see a difference and
  // scale the fresh records.
  SetListSize({bounds.right, bounds.bottom});
  if (recordingBatch_) {
    recordingBatch_ = false;
    if (CSXDDrawManager* dm = GetDrawManager()) dm->EndUpdate();
  }
}

// ---- size and content

void CSXDVectorDrawing::FitToSize(const SXPointD& size) {
  const SXPointD old = GetSize();
  CSXDDrawing::SetSize(size);
  SetListSize(size);
  // The size is read back, so the factors follow what the base class stored. From 100 by 50 to 200
  // by 50 they are 2 and 1.
  const SXPointD now = GetSize();
  if (now.x != old.x || now.y != old.y) {
    ScaleRecords(Factor(now.x, old.x), Factor(now.y, old.y));
    RebuildOutlines();
  }
}

// The list size tells which size the records are scaled for. If an undo brings the zone back from
// 200 to 100 wide, the list still says 200 and the records are scaled by 0.5. Equal sizes return
// at once, so calling this on every state change costs little.
void CSXDVectorDrawing::FollowZoneSize() {
  const SXPointD zone = GetSize();
  const SXPointD list = GetListSize();
  if (zone.x == list.x && zone.y == list.y) return;
  SetListSize(zone);
  ScaleRecords(Factor(zone.x, list.x), Factor(zone.y, list.y));
  RebuildOutlines();
}

void CSXDVectorDrawing::OnStateChanged(int kind) {
  // The listener is switched before the base class handles the change.
  if (kind == 3) AsListener()->SetEnabled(false);
  if (kind == 1) AsListener()->SetEnabled(true);
  CSXDDrawing::OnStateChanged(kind);
  if (!IsDeleted()) FollowZoneSize();
}

void CSXDVectorDrawing::RebuildOutlines() {
  outlines_.Rebuild(*this, *this);
}

SXRectD CSXDVectorDrawing::GetContentBounds() {
  if (!outlines_.IsBuilt()) RebuildOutlines();
  return outlines_.ComputeBounds();
}

// ---- drawing operations

void CSXDVectorDrawing::CollectInRect(SXDZoneList& out, const SXRectD& rect) {
  if (!IsVisible()) return;
  const SXRectD b = GetBounds();
  if (b.right < rect.left || b.left > rect.right || b.bottom < rect.top || b.top > rect.bottom) {
    return;
  }
  out.push_back(this);
}

// An unselected drawing must pass the zone's own test as well as the bounds test; a selected one
// needs only the bounds. When selected, the base class may answer with a more specific zone first.
CSXDActiveZone* CSXDVectorDrawing::HitTest(const SXPointD& point) {
  if (!IsVisible()) return nullptr;
  if (!CSXDActiveZone::HitTest(point) && !IsSelected()) return nullptr;
  if (!GetBounds().ContainsPoint(point.x, point.y)) return nullptr;
  if (IsSelected()) {
    if (CSXDActiveZone* zone = CSXDDrawing::HitTest(point)) return zone;
  }
  return this;
}

void CSXDVectorDrawing::ReconnectListeners(CSXListener* listener) {
  CSXDDrawing::ReconnectListeners(listener);
  if (CSXDDrawManager* dm = GetDrawManager()) SetRasterImages(dm->GetRasterImages());
  RebuildOutlines();
  GetContentBounds();
}

void CSXDVectorDrawing::CopyFrom(CSXDDrawing& other) {
  if (&other == this) return;
  CSXDDrawing::CopyFrom(other);
  // A source of another drawing class gives only what the base class copies.
  auto* source = SXDCast<CSXDVectorDrawing>(&other);
  if (!source) return;
  // A copy in another document keeps its pictures in that document's store.
  CSXDDrawManager* dm = GetDrawManager();
  // The store is set before the list is copied, because the list's CopyFrom puts pictures into it.
  // Without a store of its own the drawing shares the source's.
  SetRasterImages(dm && dm->GetRasterImages() ? dm->GetRasterImages() : source->GetRasterImages());
  BeginBatch();
  CSXDVectorFormat::CopyFrom(*source);
  // Pictures held by id in the source's store come over as pictures of this store.
  if (GetRasterImages() && GetRasterImages() != source->GetRasterImages()) {
    for (size_t i = 0; i < GetRecordCount(); ++i) {
      if (GetRecordType(i) != VF_TYPE_RASTER) continue;
      auto* raster = static_cast<VF_RASTER*>(GetRecord(i));
      if (raster->imageId < 0) continue;
      TKBMContext* picture = source->GetRasterImage(raster->imageId);
      raster->imageId = picture ? GetRasterImages()->AddImage(*picture) : -1;
    }
  }
  RebuildOutlines();
  const SXRectD b = GetContentBounds();
  CSXDDrawing::SetSize({b.right - b.left, b.bottom - b.top});
  EndBatch();
}

void CSXDVectorDrawing::DrawContent(ITKGraphics& g) {
  if (GetRecordCount() == 0) return;
  SXDVectorSpan first;
  // A list without a single closed shape paints nothing, not even the selection frame.
  if (!FirstShape(first)) return;
  {
    CSXDVectorPlayer player(*this, *this);
    player.PlayAll(g);
  }
  CSXDDrawManager* dm = GetDrawManager();
  // The frame belongs to the screen only, so printing and rendering to a bitmap leave it out.
  if (!IsSelected() || g.IsPrinting() || (dm && dm->IsRenderingToBitmap())) return;
  const SXPointD size = GetSize();
  g.BeginPath();
  g.AddRectangle(0.0, 0.0, size.x, size.y);
  g.NewFigure(false);
  TK_PEN pen;
  pen.InitWith(TK_COLOR::FromARGB(255, 0, 255, 0, TKColorRGB), 1.0, TKPenSolid);
  const TK_COLOR fill = TK_COLOR::FromARGB(kFrameAlpha, 0, 128, 0);
  g.FillStrokePath(pen, CTKBrush(TKBrushSolid, fill, fill));
}

// Makes room around a selected drawing: bounds of 0, 0, 100, 50 become -1, -1, 105, 55.
void CSXDVectorDrawing::AdjustBounds(SXRectD& bounds) {
  if (!IsSelected()) return;
  bounds.left -= 1.0;
  bounds.top -= 1.0;
  bounds.right += 5.0;
  bounds.bottom += 5.0;
}

// ---- style defaults

SXRectD CSXDVectorDrawing::StyleBox() const {
  const SXPointD size = GetSize();
  return {0.0, 0.0, size.x, size.y};
}

// Without a style the pen stays as constructed, and the same holds for the brushes and the font
// below. Selection swaps the line colour for SXDColor2.
TK_PEN CSXDVectorDrawing::DefaultPen() {
  TK_PEN pen;
  if (CSXDStyle* style = GetStyle(false)) {
    style->MakePen(pen, IsSelected() ? SXDColor2 : SXDLineColor, SXDLineStyle, SXDLineWidth, false);
  }
  return pen;
}

CTKBrush CSXDVectorDrawing::DefaultBrush() {
  CTKBrush brush;
  if (CSXDStyle* style = GetStyle(false)) {
    style->MakeBrush(brush, SXDFillColor, SXDFillBackColor, SXDFillStyle, IsDragging(), StyleBox());
  }
  return brush;
}

CTKFont CSXDVectorDrawing::DefaultFont() {
  CTKFont font;
  if (CSXDStyle* style = GetStyle(false)) {
    style->MakeFont(font, SXDFontName, SXDFontSize, SXDFontStyle, SXDFontUnit);
  }
  return font;
}

CTKBrush CSXDVectorDrawing::DefaultTextBrush() {
  CTKBrush brush;
  if (CSXDStyle* style = GetStyle(false)) {
    style->MakeBrush(brush, SXDTextColor, SXDFillColor, SXDFillStyle, false, StyleBox());
  }
  return brush;
}

// Besides returning the brush, it writes the shadow's angle and distance into the play state;
// without a style the state keeps its values.
CTKBrush CSXDVectorDrawing::DefaultShadowBrush(VFPlayState& state) {
  CTKBrush brush;
  CSXDStyle* style = GetStyle(false);
  if (!style) return brush;
  state.shadowAngle = style->ReadDouble(SXDShadowAngle);
  state.shadowDistance = style->ReadDouble(SXDShadowOffset);
  style->MakeBrush(brush, SXDShadowColor, SXDShadowBackColor, SXDShadowFillStyle, IsDragging(),
                   StyleBox());
  return brush;
}

bool CSXDVectorDrawing::WantsOpaquePictureGround() {
  CSXDDrawManager* dm = GetDrawManager();
  return dm && dm->WantsOpaquePictureGround();
}
