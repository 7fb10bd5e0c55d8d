// How a topic keeps its size in step with its text and picture, and how it paints itself: box,
// number text, buttons, quick symbols, main text and the hover, selection and drop frames.

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "drawing/styles/CSXDStyle.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTextMeasurer.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKPen.h"
#include "view/text/CSXRichTextService.h"
#include "view/views/CSXSubstrateInplaceEdit.h"

namespace {

// Whether a CLMTopicDrawing::CMadeSizeKnown stands on this thread.
thread_local bool tMadeSizeKnown = false;

constexpr double kFailedTextWidth = 100.0;
constexpr double kFailedTextHeight = 30.0;
constexpr double kPictureSide = 200.0;
constexpr double kPictureFrame = 4.0;
constexpr uint8_t kFrameAlpha = 48;
constexpr uint8_t kDropAlpha = 80;

const TK_COLOR kAmber = TK_COLOR::FromARGB(255, 252, 187, 11);
const TK_COLOR kNavy = TK_COLOR::FromARGB(255, 0, 0, 128);
const TK_COLOR kBlue = TK_COLOR::FromARGB(255, 0, 0, 255);
const TK_COLOR kGreen = TK_COLOR::FromARGB(255, 0, 128, 0);
const TK_COLOR kLightGreen = TK_COLOR::FromARGB(255, 0, 255, 0);

TK_COLOR WithAlpha(TK_COLOR c, uint8_t alpha) {
  return TK_COLOR::FromARGB(alpha, c.Red(), c.Green(), c.Blue());
}

TK_PEN Pen(const TK_COLOR& colour) {
  TK_PEN pen;
  pen.InitWith(colour, 1.0, TKPenSolid);
  return pen;
}

void FillRect(ITKGraphics& g, const SXRectD& r, const TK_COLOR& fill, const TK_PEN* pen) {
  g.BeginPath();
  g.AddRectangle(r.left, r.top, r.Width(), r.Height());
  const CTKBrush brush(TKBrushSolid, fill, fill);
  if (pen) {
    g.FillStrokePath(*pen, brush);
  } else {
    g.FillPath(brush);
  }
}

void OutlineRect(ITKGraphics& g, const SXRectD& r, const TK_PEN& pen) {
  g.BeginPath();
  g.AddRectangle(r.left, r.top, r.Width(), r.Height());
  g.StrokePath(pen);
}

void DrawPicture(ITKGraphics& g, const ISXPicture* picture, const SXRectD& r) {
  const auto* bitmap = dynamic_cast<const TKBMContext*>(picture);
  if (bitmap && r.Width() > 0 && r.Height() > 0) {
    g.DrawImage(r.left, r.top, r.Width(), r.Height(), bitmap, nullptr);
  }
}

SXRectD ZoneRect(const CSXDActiveZone* zone) {
  const SXPointD o = zone->GetOrigin();
  const SXPointD s = zone->GetSize();
  return {o.x, o.y, o.x + s.x, o.y + s.y};
}

}  // namespace

// ---- measuring and layout

bool CLMTopicDrawing::MeasureWith(SXStringView text, double wrapWidth, SXPointD& size) {
  if (calculator_ && calculator_->MeasureText(text, wrapWidth, size)) return true;
  if (!CLMTextMeasurer::CanMeasure()) return false;
  CLMIdeoraDrawManager* dm = MapManager();
  CSXRichTextService* service = dm ? dm->GetRichTextService() : nullptr;
  if (!service) return false;
  double w = size.x;
  double h = size.y;
  if (!service->Measure(w, h, text, wrapWidth)) return false;
  size = {w, h};
  return true;
}

void CLMTopicDrawing::MeasureText(SXPointD& size, double wrapWidth) {
  if (!MutableTopicFields()) return;
  size = MeasureLaidText(wrapWidth);
  if (CLMTopicDrawingProp* f = MutableTopicFields()) f->textSize = size;
}

SXPointD CLMTopicDrawing::MeasureLaidText(double wrapWidth) {
  StoredText stored;
  if (!ReadStoredText(stored)) return {};
  if ((changeFlags_ & kTextChanged) == 0) return stored.textSize;
  const double requested = stored.extras->requestedWrap;
  if (wrapWidth <= 0) wrapWidth = stored.extras->textWidth;
  if (requested > 0) wrapWidth = requested;
  if (!SXSameBits(requested, -1.0)) {
    // Wakes a topic at rest: what was read from its record is read again.
    if (CLMTopicDrawingProp* f = MutableTopicFields()) f->extras.Write().requestedWrap = -1.0;
    if (!ReadStoredText(stored)) return {};
  }
  SXPointD measured{GetSize().x, stored.textSize.y};
  // Measuring reads nothing of this drawing, so the text is measured where it stands.
  if (!MeasureWith(stored.text, wrapWidth, measured)) {
    measured = {kFailedTextWidth, kFailedTextHeight};
    changeFlags_ &= ~static_cast<uint32_t>(kTextChanged);
  }
  layoutNeeded_ = 1;
  return measured;
}

CLMTopicDrawing::CMadeSizeKnown::CMadeSizeKnown() : outer_(std::exchange(tMadeSizeKnown, true)) {}

CLMTopicDrawing::CMadeSizeKnown::~CMadeSizeKnown() {
  tMadeSizeKnown = outer_;
}

void CLMTopicDrawing::PostResize(const SXPointD& size) {
  CSXDDrawManager* dm = GetDrawManager();
  if (!dm) return;
  CSXDDrawKernelEventManager& events = dm->GetEventManager();
  events.SetKeepDelivering(true);
  // A resize posted while the map view handles an event must still reach it; the manager
  // refuses such posts again afterwards, as it does from its construction on.
  events.SetDropWhileDelivering(false);
  dm->PostEvent(
      new CSXDDrawKernelEventResizeDrawing(static_cast<ISXDDrawing*>(this), size.x, size.y), true);
  events.SetDropWhileDelivering(true);
}

void CLMTopicDrawing::Relayout(const SXPointD& size) {
  InvalidateAll();
  if (IsDragging()) {
    if (size.x > 0 || size.y > 0) CSXDDrawing::SetSize(size);
    return;
  }
  const SXPointD current = GetSize();
  SXPointD computed = current;
  // Given the drawing, the calculator sizes the drawing's own text as it stands: no copy of it.
  if (calculator_) computed = calculator_->CalculateTopicSize(SXString(), GetStyle(false), this);
  // A drawing made at its size reports it as one made empty would, unless its maker knows it.
  const bool made = std::exchange(madeSized_, uint8_t{0}) != 0;
  const bool report = made && !tMadeSizeKnown;
  bool posted = false;
  if ((report || computed.x != current.x || computed.y != current.y) && computed.x > 2 &&
      computed.y > 2) {
    PostResize(computed);
    posted = true;
  }
  // A posted resize may have been handled at once.
  const SXPointD laid = posted ? GetSize() : current;
  CSXDDrawing::SetSize(computed);
  // A resize laid the handles and zones already; the same size lays the zones for the text.
  // The handles of a drawing made at its size stand where it was made, against the size alone.
  if (GetSize() == laid) made && !movingAlone_ ? LayoutOwnZones() : LayoutHandles();
  InvalidateAll();
}

void CLMTopicDrawing::SetImageId(int32_t id) {
  SXPointD area;
  CLMIdeoraDrawManager* dm = MapManager();
  const ISXPicture* picture = id != -1 && dm ? dm->GetImageById(id) : nullptr;
  if (picture && picture->GetWidth() > 0 && picture->GetHeight() > 0) {
    const double w = picture->GetWidth();
    const double h = picture->GetHeight();
    if (w > kPictureSide || h > kPictureSide) {
      area = w > h ? SXPointD{kPictureSide, h / w * kPictureSide}
                   : SXPointD{w / h * kPictureSide, kPictureSide};
    } else {
      area = {w, h};
    }
    area = {area.x + kPictureFrame, area.y + kPictureFrame};
  }
  if (CLMTopicDrawingProp* f = MutableTopicFields()) {
    const SLMTopicExtraFields& x = *f->extras;
    if (x.pictureId != id || !LMSameBits(x.pictureAreaSize, area)) {
      SLMTopicExtraFields& w = f->extras.Write();
      w.pictureId = id;
      w.pictureAreaSize = area;
    }
  }
}

void CLMTopicDrawing::UpdatePicture() {
  CSXDDrawManager* dm = GetDrawManager();
  ISXDDrawingSelection* selection = dm ? dm->GetSelection() : nullptr;
  // The selection is asked about only for a selected topic: most topics laid out are not.
  if (!IsSelected() || (selection && selection->GetSelected().size() > 1)) pictureSelected_ = 0;
  auto* picture = SXDCast<CLMTopicImageDrawing>(GetPictureDrawing());
  LaidPlaces laid;
  if (!picture || !ReadLaidPlaces(laid)) return;
  const SLMTopicExtraFields& extras = ReadExtras();
  const int32_t id = extras.pictureId;
  const SXPointD area = extras.pictureAreaSize;
  const SXPointD at{laid.box.left + laid.pictureOffset.x, laid.box.top + laid.pictureOffset.y};
  if (picture->GetPictureId() != id) {
    picture->SetPictureId(id);
    // The picture's own resize ignores an empty size: it only ever reports what the user did.
    if (id == -1) picture->CSXDDrawing::SetSize({0.0, 0.0});
  }
  if (id != -1) {
    if (picture->GetSize() != area) picture->SetSize(area);
    if (picture->GetOrigin() != at) picture->SetOrigin(at);
    return;
  }
  // A bare picture of a page being built rests as made and is moved where the topic lays it at
  // rest: moved awake, its snapshot would be written only to be dropped.
  picture->RestAsMade();
  if (picture->GetOrigin() == at || picture->MoveAtRest(at)) return;
  picture->SetOrigin(at);
  picture->RestAsMade();
}

// ---- painting

void CLMTopicDrawing::DrawContent(ITKGraphics& g) {
  const SXPointD size = GetSize();
  DrawBody(g, SXRectD(0, 0, size.x, size.y));
  PaintFrames(g, size);
  // Zones kept at rest are handles, which are drawn with the selection, and the text zone. A
  // topic at rest is drawn from what it keeps: a paint of an opened map wakes none of them.
  const SXDRef<CSXDActiveZone>* textRef = ReadTextZoneRef();
  const std::optional<int32_t> textId =
      textRef ? std::optional<int32_t>(textRef->GetID()) : std::nullopt;
  const SXDRefList<CSXDActiveZone>* kept = ReadRestingZoneRefs();
  const SXDRefList<CSXDActiveZone> zones = kept ? *kept : ZoneRefs();
  for (const auto& ref : zones) {
    if (CSXDActiveZone* zone = ref.Get()) {
      if (IsOwnClickZone(zone)) DrawZone(g, zone);
    } else if (textId && ref.GetID() == *textId) {
      if (const std::optional<SXDRestingZone> text = RestingTextZone()) {
        const SXDGeometry& at = text->geometry;
        DrawTextZone(g,
                     {at.origin.x, at.origin.y, at.origin.x + at.size.x, at.origin.y + at.size.y});
      }
    }
  }
}

void CLMTopicDrawing::PaintFrames(ITKGraphics& g, const SXPointD& size) {
  CSXDDrawManager* dm = GetDrawManager();
  const bool screen = !g.IsPrinting() && !(dm && dm->IsRenderingToBitmap());
  const double w = size.x;
  const double h = size.y;
  if (IsHover() && screen) {
    const TK_PEN pen = Pen(kAmber);
    FillRect(g, SXRectD(-2, -2, w + 2, h + 2), WithAlpha(kAmber, kFrameAlpha), &pen);
    if (dropArea_ != 0) PaintDropAreas(g, size);
  }
  const bool marked = dm && dm->IsHotDrawing(this);
  if (marked) {
    const TK_PEN pen = Pen(kBlue);
    FillRect(g, SXRectD(-4, -4, w + 4, h + 4), WithAlpha(kNavy, kFrameAlpha), &pen);
  } else if (IsSelected() && screen) {
    const TK_PEN pen = Pen(kLightGreen);
    FillRect(g, SXRectD(-2, -2, w + 2, h + 2), WithAlpha(kGreen, kFrameAlpha), &pen);
  }
}

void CLMTopicDrawing::PaintDropAreas(ITKGraphics& g, const SXPointD& size) {
  const double w = size.x;
  const double h = size.y;
  const double mw = 0.1 * w;
  const double mh = 0.1 * h;
  const double iw = w - 2 * mw;
  const double ih = h - 2 * mh;
  const double t = iw / 3;
  const TK_PEN pen = Pen(kAmber);
  OutlineRect(g, SXRectD(mw, mh, mw + iw, mh + ih), pen);
  OutlineRect(g, SXRectD(mw + t, mh, mw + 2 * t, mh + ih / 2), pen);
  OutlineRect(g, SXRectD(mw + t, mh + ih / 2, mw + 2 * t, mh + ih), pen);
  const TK_COLOR fill = WithAlpha(kAmber, kDropAlpha);
  switch (dropArea_) {
    case 1:
      FillRect(g, SXRectD(0, 0, w, mh), fill, nullptr);
      FillRect(g, SXRectD(0, mh + ih, w, h), fill, nullptr);
      FillRect(g, SXRectD(0, mh, mw, mh + ih), fill, nullptr);
      FillRect(g, SXRectD(mw + iw, mh, w, mh + ih), fill, nullptr);
      break;
    case 2:
      FillRect(g, SXRectD(mw, mh, mw + t, mh + ih), fill, nullptr);
      break;
    case 3:
      FillRect(g, SXRectD(mw + 2 * t, mh, mw + 3 * t, mh + ih), fill, nullptr);
      break;
    case 4:
      FillRect(g, SXRectD(mw + t, mh, mw + 2 * t, mh + ih / 2), fill, nullptr);
      break;
    case 5:
      FillRect(g, SXRectD(mw + t, mh + ih / 2, mw + 2 * t, mh + ih), fill, nullptr);
      break;
    default:
      break;
  }
}

void CLMTopicDrawing::DrawBody(ITKGraphics& g, const SXRectD& rect) {
  DrawTopicShape(g, rect);
  LaidPlaces laid;
  CLMIdeoraDrawManager* dm = MapManager();
  CSXRichTextService* service = dm ? dm->GetRichTextService() : nullptr;
  if (!service || !ReadLaidPlaces(laid)) return;
  const SLMTopicExtraFields& x = ReadExtras();
  if (x.numberText.empty()) return;
  SXRectD r(rect.left + laid.box.left + laid.numberOffset.x,
            rect.top + laid.box.top + laid.numberOffset.y, 0, 0);
  r.right = r.left + x.numberSize.x;
  r.bottom = r.top + x.numberSize.y;
  if (service->GetDrawMode() == 1) {
    const SXPointD o = GetOrigin();
    r = SXRectD(r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y);
  }
  service->DrawTextAt(g, r, x.numberText, nullptr,
                      static_cast<int32_t>(std::ceil(std::max(x.numberSize.x, 1.0))));
}

void CLMTopicDrawing::DrawZone(ITKGraphics& g, CSXDActiveZone* zone) {
  CLMIdeoraDrawManager* dm = MapManager();
  StoredText stored;
  if (!zone || !dm || !ReadStoredText(stored)) return;
  const SXRectD r = ZoneRect(zone);
  const bool bitmap = dm->IsRenderingToBitmap();
  if (IsTextZone(zone)) {
    DrawTextZone(g, r);
    return;
  }
  const int32_t symbol = SymbolIdOfZone(zone->GetId());
  if (symbol >= 0) {
    if (zone->IsActive()) DrawPicture(g, dm->GetQuickSymbolImage(symbol), r);
    return;
  }
  if (bitmap || !zone->IsActive()) return;
  int32_t marker = -1;
  if (IsTaskNoteButton(zone)) {
    marker = CLMIdeoraDrawManager::kMarkerTaskNote;
  } else if (IsTaskInfoButton(zone)) {
    marker = CLMIdeoraDrawManager::kMarkerTaskInfo;
  } else if (IsHyperlinkButton(zone)) {
    marker = CLMIdeoraDrawManager::kMarkerHyperlink;
  } else if (IsExpandButton(zone) && !g.IsPrinting()) {
    marker = IsExpanded() ? CLMIdeoraDrawManager::kMarkerMinus : CLMIdeoraDrawManager::kMarkerPlus;
  }
  if (marker < 0) return;
  const auto& markers = dm->MarkerImages();
  auto it = markers.find(marker);
  if (it != markers.end() && it->second) DrawPicture(g, it->second, r);
}

void CLMTopicDrawing::DrawTextZone(ITKGraphics& g, const SXRectD& r) {
  CLMIdeoraDrawManager* dm = MapManager();
  StoredText stored;
  if (!dm || !ReadStoredText(stored)) return;
  CSXCustomInplaceEdit* editor = dm->GetInplaceEdit(0);
  CSXSubstrateInplaceEdit* substrate = editor ? editor->GetSubstrate() : nullptr;
  const bool editing = substrate && substrate->GetCurrentEditor() == editor &&
                       editor->GetEditData() &&
                       (editor->GetEditData() == static_cast<CSXInplaceEditBaseData*>(this) ||
                        editor->GetEditData() == PeekEditData());
  CSXRichTextService* service = dm->GetRichTextService();
  if ((editing && !dm->IsRenderingToBitmap()) || !service) return;
  SXRectD at = r;
  if (service->GetDrawMode() == 1) {
    const SXPointD o = GetOrigin();
    at = SXRectD(r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y);
  }
  // Read again: nothing above may have kept the topic at rest.
  if (!ReadStoredText(stored)) return;
  service->DrawTextAt(g, at, stored.text, nullptr,
                      static_cast<int32_t>(std::ceil(std::max(stored.extras->textWidth, 1.0))));
}

// ---- repaint area

SXRectD CLMTopicDrawing::GrowInvalidArea(const SXRectD& rect) {
  SXRectD r(rect.left - 16, rect.top - 15, rect.right + 16, rect.bottom + 8);
  const int32_t shape = GetTopicShape();
  CSXDDrawing* parent = GetParentTopicDrawing();
  if (shape >= 9 && shape <= 17 && !IsDragging() && parent) {
    const SXRectD p = parent->GetBounds();
    r = SXRectD(std::min(r.left, p.left), std::min(r.top, p.top), std::max(r.right, p.right),
                std::max(r.bottom, p.bottom));
  }
  return r;
}

void CLMTopicDrawing::AdjustBounds(SXRectD& bounds) {
  bounds = GrowInvalidArea(bounds);
}
