/*
 * Turns clicks on zones into inner messages that BroadcastNotification sends out. A trigger zone
 * first adds the click to a counter that its property object holds and its record saves, while a
 * text zone sends only the click point, measured from the zone's position. Inactive zones ignore
 * clicks, and a zone already sending or broadcasting starts no second message.
 */
#include "drawing/zones/CSXDClickZones.h"

#include <utility>

#include "drawing/drawings/CSXDDrawing.h"
#include "framework/io/CSXArch.h"
#include "drawing/zones/SXDBeingRead.h"

SX_IMPLEMENT_RTTI(CSXDInnerMessageClickZone, CSXDInnerMessage)
SX_IMPLEMENT_RTTI(CSXDInnerMessageTextZone, CSXDInnerMessage)
SX_IMPLEMENT_RTTI(CSXDClicableActiveZone, CSXDActiveZone)
SX_IMPLEMENT_RTTI(CSXDTriggerActiveZone, CSXDClicableActiveZone)
SX_IMPLEMENT_RTTI(CSXDEditTextActiveZone, CSXDClicableActiveZone)

bool CSXDTriggerActiveZoneProp::EqualValues(const CSXDObjectProp& other) const {
  // The cast itself checks nothing, so other has to be a CSXDTriggerActiveZoneProp.
  return CSXDActiveZoneProp::EqualValues(other) &&
         triggerState == static_cast<const CSXDTriggerActiveZoneProp&>(other).triggerState;
}

void CSXDTriggerActiveZoneProp::CopyValues(const CSXDObjectProp& other) {
  CSXDActiveZoneProp::CopyValues(other);
  triggerState = static_cast<const CSXDTriggerActiveZoneProp&>(other).triggerState;
}

void CSXDTriggerActiveZone::Serialize(CSXArch& ar) {
  CSXDActiveZone::Serialize(ar);
  auto* f = Prop<CSXDTriggerActiveZoneProp>();
  // After a failed read of the zone record the state keeps its value.
  if (!f || ar.HasError()) return;
  if (ar.IsStoring()) {
    ar.WriteLong(f->triggerState);
  } else {
    ar.ReadLong(f->triggerState);
  }
}

void CSXDTriggerActiveZone::InitDefaults() {
  CSXDActiveZone::InitDefaults();
  // The record being read supplies triggerState, so a default must not overwrite it.
  if (SXDBeingRead(this)) return;
  if (auto* f = Prop<CSXDTriggerActiveZoneProp>()) f->triggerState = 0;
}

int32_t CSXDTriggerActiveZone::GetTriggerState() const {
  const auto* f = std::as_const(*this).Prop<CSXDTriggerActiveZoneProp>();
  return f ? f->triggerState : 0;
}

void CSXDTriggerActiveZone::SetTriggerState(int32_t state) {
  auto* f = Prop<CSXDTriggerActiveZoneProp>();
  // Setting the same state again redraws nothing.
  if (!f || f->triggerState == state) return;
  f->triggerState = state;
  if (CSXDDrawing* d = GetDrawing()) d->InvalidateAll();
}

void CSXDTriggerActiveZone::OnClick(const SXPointD&) {
  if (!IsActive()) return;
  // From 0, the first click gives 1 (on) and the second gives 2 (off).
  SetTriggerState(GetTriggerState() + 1);
  // A click that arrives while this zone is still telling about another one is only counted.
  if (IsSending() || IsBroadcasting()) return;
  CSXDInnerMessageClickZone message(this);
  BroadcastNotification(&message);
}

void CSXDEditTextActiveZone::SendTextMessage(const SXPointD& point, bool wholeText) {
  if (!IsActive() || IsSending() || IsBroadcasting()) return;
  // For a zone at (10, 20), a click at (13, 25) is sent as (3, 5).
  const SXPointD at = GetPosition();
  CSXDInnerMessageTextZone message(this, point.x - at.x, point.y - at.y, wholeText);
  BroadcastNotification(&message);
}

void CSXDEditTextActiveZone::OnClick(const SXPointD& point) {
  SendTextMessage(point, false);
}

void CSXDEditTextActiveZone::BeginEditAll(const SXPointD& point) {
  SendTextMessage(point, true);
}
