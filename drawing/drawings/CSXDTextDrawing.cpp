/*
 * Keeps a drawing's text in its snapshot fields and serves reads, writes, copies and the paint
 * test from there. Reads go through the const field accessor, which leaves shared snapshots
 * shared, while writes take the mutable one and then invalidate. Deleted drawings yield no fields,
 * so they read as empty text.
 */
#include "drawing/drawings/CSXDTextDrawing.h"

#include <utility>

#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/styles/CSXDStyle.h"

SX_IMPLEMENT_RTTI(CSXDTextDrawing, CSXDDrawing)

bool CSXDTextDrawingProp::EqualValues(const CSXDObjectProp& other) const {
  return CSXDDrawingProp::EqualValues(other) &&
         text == static_cast<const CSXDTextDrawingProp&>(other).text;
}

void CSXDTextDrawingProp::CopyValues(const CSXDObjectProp& other) {
  CSXDDrawingProp::CopyValues(other);
  text = static_cast<const CSXDTextDrawingProp&>(other).text;
}

CSXDDrawing* CSXDTextDrawing::Clone() {
  CSXDDrawManager* dm = GetDrawManager();
  CSXDDrawing* made = dm ? dm->CreateDrawingForTag(nullptr, GetTag()) : nullptr;
  // The cast passes null through, so a manager that makes nothing leads to a null result without a
  // copy.
  if (auto* text = SXDCast<CSXDTextDrawing>(made)) text->CopyFrom(*this);
  return made;
}

int32_t CSXDTextDrawing::GetTextLength() {
  const CSXDTextDrawingProp* f = std::as_const(*this).TextFields();
  return f ? static_cast<int32_t>(f->text.size()) : 0;
}

const char16_t* CSXDTextDrawing::GetText() {
  const CSXDTextDrawingProp* f = std::as_const(*this).TextFields();
  return f ? f->text.c_str() : u"";
}

CSXDDrawing* CSXDTextDrawing::SetText(const char16_t* text) {
  if (CSXDTextDrawingProp* f = TextFields()) f->text = text ? SXString(text) : SXString();
  InvalidateAll();
  return this;
}

bool CSXDTextDrawing::NeedsPaint(const SXRectD* clip) {
  const SXRectD b = GetBounds();
  if (b.Width() != 0.0 && b.Height() != 0.0) return CSXDDrawing::NeedsPaint(clip);
  if (!IsVisible()) return false;
  CSXDStyle* style = GetStyle(false);
  const int32_t flags = style ? style->ReadLong(SXDTextFlags) : 0;
  // With flags 0x10000 the mask leaves a bit set and the test goes on; with 0x8000 it leaves 0 and
  // nothing is painted.
  if ((flags & kPaintEmptyBoxMask) == 0 || GetTextLength() == 0) return false;
  // A box without area is tested by its top left corner alone.
  if (clip && !clip->ContainsPoint(b.left, b.top)) return false;
  CSXDDrawManager* dm = GetDrawManager();
  return !dm || dm->IsPointInUpdateRegion(b.left, b.top);
}

void CSXDTextDrawing::CopyFrom(CSXDTextDrawing& other) {
  if (&other == this) return;
  BeginBatch();
  CopyDrawingMembersFrom(other);
  if (CSXDTextDrawingProp* f = TextFields()) {
    const CSXDTextDrawingProp* o = other.TextFields();
    // A deleted source has no fields and empties the text here.
    f->text = o ? o->text : SXString();
  }
  Invalidate();
  EndBatch();
}
