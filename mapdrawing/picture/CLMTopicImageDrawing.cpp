#include "mapdrawing/picture/CLMTopicImageDrawing.h"

#include <algorithm>

#include "drawing/manager/CSXDDrawManager.h"
#include "framework/io/CSXArch.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/views/ISXViewService.h"

SX_IMPLEMENT_RTTI(CLMTopicImageDrawing, CSXDDrawing)

namespace {
constexpr int32_t kAllHandles = 255;
}  // namespace

bool CLMTopicImageDrawingProp::EqualValues(const CSXDObjectProp& other) const {
  return CSXDDrawingProp::EqualValues(other) &&
         pictureId == static_cast<const CLMTopicImageDrawingProp&>(other).pictureId;
}

void CLMTopicImageDrawingProp::CopyValues(const CSXDObjectProp& other) {
  CSXDDrawingProp::CopyValues(other);
  pictureId = static_cast<const CLMTopicImageDrawingProp&>(other).pictureId;
}

void CLMTopicImageDrawing::Serialize(CSXArch& ar) {
  CSXDDrawing::Serialize(ar);
  CLMTopicImageDrawingProp* f = PictureFields();
  if (!f || ar.HasError()) return;
  if (ar.IsStoring()) {
    ar.WriteLong(f->pictureId);
  } else {
    ar.ReadLong(f->pictureId);
  }
}

void CLMTopicImageDrawing::Attach() {
  CSXDDrawing::Attach();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (om && !om->IsLoading()) ShowHandles(kAllHandles);
}

void CLMTopicImageDrawing::SetPictureId(int32_t id) {
  CLMTopicImageDrawingProp* f = PictureFields();
  if (!f || f->pictureId == id) return;
  BeginBatch();
  if ((f = PictureFields())) f->pictureId = id;
  EndBatch();
  Invalidate();
}

int32_t CLMTopicImageDrawing::GetPictureId() const {
  const CLMTopicImageDrawingProp* f = PictureFields();
  return f ? f->pictureId : kNoPicture;
}

CSXDDrawing* CLMTopicImageDrawing::GetOwnerTopic() const {
  auto* parent = SXDCast<CSXDDrawing>(GetParent());
  return parent && dynamic_cast<ILMTopicPictureOwner*>(parent) ? parent : nullptr;
}

ILMTopicPictureOwner* CLMTopicImageDrawing::Owner() const {
  return dynamic_cast<ILMTopicPictureOwner*>(GetOwnerTopic());
}

bool CLMTopicImageDrawing::IsSelected() const {
  const CSXDDrawing* topic = GetOwnerTopic();
  return topic && topic->IsSelected();
}

// ---- size

void CLMTopicImageDrawing::SetSize(const SXPointD& size) {
  if (size.x == 0.0 && size.y == 0.0) return;
  BeginBatch();
  CSXDDrawing::SetSize(size);
  CSXDDrawing* topic = GetOwnerTopic();
  if (!IsDragging() && topic) {
    Owner()->SetPictureAreaSize(size);
    if (CSXDDrawManager* dm = GetDrawManager()) {
      dm->PostEvent(
          new CSXDDrawKernelEventTopicUdpateImage(static_cast<ISXDDrawing*>(topic), size.x, size.y),
          true);
    }
  }
  EndBatch();
}

// ---- selection and hit testing

CSXDActiveZone* CLMTopicImageDrawing::HitTest(const SXPointD& point) {
  const CSXDDrawing* topic = GetOwnerTopic();
  const SXPointD s = GetSize();
  if (!topic || !topic->IsSelected() || s.x == 0.0 || s.y == 0.0) return nullptr;
  if (Owner()->IsPictureSelected()) return CSXDDrawing::HitTest(point);
  return CSXDActiveZone::HitTest(point);
}

void CLMTopicImageDrawing::SetActive(bool active) {
  CSXDDrawing::SetActive(active);
  CSXDDrawing* topic = GetOwnerTopic();
  if (!active || !topic || !topic->IsSelected()) return;
  ILMTopicPictureOwner* owner = Owner();
  if (owner->IsPictureSelected()) return;
  owner->SetPictureSelected(true);
  topic->InvalidateAll();
}

void CLMTopicImageDrawing::InvalidateAll() {
  // The topic's own invalidation reaches this picture again as its child.
  static thread_local bool inside = false;
  CSXDDrawing::InvalidateAll();
  if (inside || GetPictureId() < 1) return;
  if (ILMTopicPictureOwner* owner = Owner()) {
    inside = true;
    owner->UpdatePictureSelection();
    inside = false;
  }
}

// ---- messages

bool CLMTopicImageDrawing::OnObjectNotification(CSXBroadcaster* sender,
                                                CSXNotification* notification) {
  // Origins of children are relative to their parent, so the picture follows its topic without
  // moving itself; the drawing's own handling still applies.
  return CSXDDrawing::OnObjectNotification(sender, notification);
}

// ---- copies

void CLMTopicImageDrawing::CopyFrom(CSXDDrawing& other) {
  if (&other == this) return;
  BeginBatch();
  CSXDDrawing::CopyFrom(other);
  if (auto* picture = SXDCast<CLMTopicImageDrawing>(&other)) {
    if (CLMTopicImageDrawingProp* f = PictureFields()) f->pictureId = picture->GetPictureId();
  }
  EndBatch();
}

CSXDDrawing* CLMTopicImageDrawing::Clone() {
  CSXObjectManager_RTTIObject* om = GetObjects();
  auto* copy = om ? SXDCast<CLMTopicImageDrawing>(om->CreateObject(&classID)) : nullptr;
  if (!copy) return nullptr;
  copy->CopyFrom(*this);
  if (const CSXDDrawing* topic = GetOwnerTopic()) {
    copy->copyOrigin_ = std::make_unique<SXPointD>(topic->GetOrigin());
  }
  return copy;
}

// ---- painting

void CLMTopicImageDrawing::DrawContent(ITKGraphics& g) {
  CSXDDrawing* topic = GetOwnerTopic();
  const bool tracking = IsDragging();
  if (!topic && !tracking) return;
  const SXPointD s = GetSize();
  SXRectD rect(0.0, 0.0, s.x, s.y);
  if (tracking && !topic) {
    const SXPointD at = GetCopyOrigin();
    rect.left += at.x;
    rect.right += at.x;
    rect.top += at.y;
    rect.bottom += at.y;
  }
  auto* dm = dynamic_cast<CLMIdeoraDrawManager*>(GetDrawManager());
  const int32_t id = GetPictureId();
  if (id != kNoPicture && dm) {
    if (auto* picture = dynamic_cast<const TKBMContext*>(dm->GetImageById(id))) {
      g.DrawImage(rect.left + kPictureInset, rect.top + kPictureInset,
                  rect.Width() - 2 * kPictureInset, rect.Height() - 2 * kPictureInset, picture,
                  nullptr);
    }
  }
  if (tracking || !topic || !dm || dm->IsPrinting() || !Owner()->IsPictureSelected() ||
      topic->IsDragging()) {
    return;
  }
  ISXViewService* service = dm->GetService();
  if (!service) return;
  TK_PEN pen;
  pen.color = TK_COLOR(kFrameColour);
  CTKBrush brush;
  brush.foreground = TK_COLOR::FromARGB(0, 255, 255, 255);
  service->DrawFrame(&g, rect, &pen, &brush);
}
