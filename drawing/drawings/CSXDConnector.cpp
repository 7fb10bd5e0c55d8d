/*
 * Stores the two ends of a connector and keeps its subscriptions in step with them. The ends are
 * references in the property fields, while listening is arranged separately, so a setter that
 * changes a reference also leaves the old end and hears the new one. The subscriptions are
 * repaired after an undo or redo, dropped on deletion, and settled from the two end ids after a
 * load.
 */
#include "drawing/drawings/CSXDConnector.h"

#include <utility>

#include "framework/io/CSXArch.h"

SX_IMPLEMENT_RTTI(CSXDConnector, CSXDDrawing)

bool CSXDConnectorProp::EqualValues(const CSXDObjectProp& other) const {
  const auto& o = static_cast<const CSXDConnectorProp&>(other);
  return CSXDDrawingProp::EqualValues(other) && SXDSameRef(source, o.source) &&
         SXDSameRef(destination, o.destination);
}

void CSXDConnectorProp::CopyValues(const CSXDObjectProp& other) {
  CSXDDrawingProp::CopyValues(other);
  const auto& o = static_cast<const CSXDConnectorProp&>(other);
  source = o.source;
  destination = o.destination;
}

CSXDDrawing* CSXDConnector::GetSource() const {
  // The const path only reads, so asking for an end does not claim the fields for writing.
  const CSXDConnectorProp* f = std::as_const(*this).EndFields();
  return f ? f->source.Get() : nullptr;
}

CSXDDrawing* CSXDConnector::GetDestination() const {
  const CSXDConnectorProp* f = std::as_const(*this).EndFields();
  return f ? f->destination.Get() : nullptr;
}

void CSXDConnector::SetSource(CSXDDrawing* source) {
  CSXDConnectorProp* f = EndFields();
  if (!f) return;
  // The old end is left before the new one is heard, so setting the same drawing again still ends
  // with a subscription.
  if (CSXDDrawing* old = f->source.Get()) old->RemoveListener(AsListener());
  f->source.Set(source);
  if (source) source->AddListener(AsListener());
}

void CSXDConnector::SetDestination(CSXDDrawing* destination) {
  CSXDConnectorProp* f = EndFields();
  if (!f) return;
  if (CSXDDrawing* old = f->destination.Get()) old->RemoveListener(AsListener());
  f->destination.Set(destination);
  if (destination) destination->AddListener(AsListener());
}

void CSXDConnector::SetEnds(CSXDDrawing* source, CSXDDrawing* destination) {
  // One batch around both setters, so the two ends change as one step.
  BeginBatch();
  SetSource(source);
  SetDestination(destination);
  EndBatch();
}

void CSXDConnector::Init(CSXDDrawing* source, CSXDDrawing* destination, int32_t tag) {
  SetTag(tag);
  CSXDConnectorProp* f = EndFields();
  if (!f) return;
  f->source.Set(source);
  if (source) source->AddListener(AsListener());
  f->destination.Set(destination);
  if (destination) destination->AddListener(AsListener());
}

void CSXDConnector::AssignFrom(CSXDConnector& other) {
  if (&other == this) return;
  BeginBatch();
  CopyDrawingMembersFrom(other);
  SetSource(other.GetSource());
  SetDestination(other.GetDestination());
  InvalidateAll();
  EndBatch();
}

void CSXDConnector::OnDelete() {
  // Done while the references can still be read, since they tell which drawings to leave.
  if (CSXDDrawing* s = GetSource()) s->RemoveListener(AsListener());
  if (CSXDDrawing* d = GetDestination()) d->RemoveListener(AsListener());
  CSXDDrawing::OnDelete();
}

void CSXDConnector::OnStateChanged(int kind) {
  CSXDDrawing::OnStateChanged(kind);
  // After kind 3 the drawing is gone, and the base class has already left the drawings it heard.
  if (kind != 1 && kind != 2) return;
  CSXDDrawing* source = GetSource();
  CSXDDrawing* destination = GetDestination();
  // An end the step took back is heard no more: of the drawings it hears, only its ends, its
  // container and the drawings inside it stay.
  const CSXListener::BroadcasterSet heard = AsListener()->GetBroadcasters();
  // Walks a copy, because RemoveListener changes the set it was taken from.
  for (CSXBroadcaster* b : heard) {
    auto* drawing = dynamic_cast<CSXDDrawing*>(b);
    if (!drawing || drawing == source || drawing == destination ||
        drawing == SXDCast<CSXDDrawing>(GetParent()) || drawing->GetParent() == this)
      continue;
    drawing->RemoveListener(AsListener());
  }
  if (source) source->AddListener(AsListener());
  if (destination) destination->AddListener(AsListener());
}

void CSXDConnector::Serialize(CSXArch& ar) {
  CSXDDrawing::Serialize(ar);
  CSXDConnectorProp* f = ar.IsStoring()
                             ? const_cast<CSXDConnectorProp*>(std::as_const(*this).EndFields())
                             : EndFields();
  CSXObjectManager_RTTIObject* om = GetObjects();
  if (!f || !om || ar.HasError()) return;
  if (ar.IsStoring()) {
    om->WriteObjectRef(ar, f->source);
    om->WriteObjectRef(ar, f->destination);
  } else {
    om->ReadObjectRef(ar, f->source);
    om->ReadObjectRef(ar, f->destination);
    // The ends are settled only when both references were read without an error.
    if (!ar.HasError()) SettleLoadedEnds(ar, f->source.GetID(), f->destination.GetID());
  }
}
