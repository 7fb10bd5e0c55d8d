#pragma once
// Small zones of a drawing that react to a click: a plain clickable zone the drawing is told
// about, a trigger that also counts its clicks (a show/hide toggle), and a text zone whose click
// starts in-place editing of the drawing's text.

#include <cstdint>
#include <memory>

#include "drawing/zones/CSXDActiveZone.h"

class CSXDInnerMessageClickZone : public CSXDInnerMessage {
  SX_DECLARE_RTTI(CSXDInnerMessageClickZone)

 public:
  explicit CSXDInnerMessageClickZone(CSXDActiveZone* zone) : zone_(zone) {}
  CSXDActiveZone* GetZone() const { return zone_; }

 private:
  CSXDActiveZone* zone_;
};

// The click point relative to the zone's position; whole text selects everything.
class CSXDInnerMessageTextZone : public CSXDInnerMessage {
  SX_DECLARE_RTTI(CSXDInnerMessageTextZone)

 public:
  CSXDInnerMessageTextZone(CSXDActiveZone* zone, double dx, double dy, bool wholeText)
      : zone_(zone), dx_(dx), dy_(dy), wholeText_(wholeText) {}
  CSXDActiveZone* GetZone() const { return zone_; }
  double GetDX() const { return dx_; }
  double GetDY() const { return dy_; }
  bool IsWholeText() const { return wholeText_; }

 private:
  CSXDActiveZone* zone_;
  double dx_;
  double dy_;
  bool wholeText_;
};

class CSXDClicableActiveZone : public CSXDActiveZone {
  SX_DECLARE_RTTI(CSXDClicableActiveZone)

 public:
  explicit CSXDClicableActiveZone(CSXDContextBase* context) : CSXDActiveZone(context) {}
};

class CSXDTriggerActiveZoneProp : public CSXDActiveZoneProp {
 public:
  int32_t triggerState = 0;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDTriggerActiveZone : public CSXDClicableActiveZone {
  SX_DECLARE_RTTI(CSXDTriggerActiveZone)

 public:
  explicit CSXDTriggerActiveZone(CSXDContextBase* context) : CSXDClicableActiveZone(context) {}
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDTriggerActiveZoneProp>();
  }
  // The zone record, then the state.
  void Serialize(CSXArch& ar) override;
  void InitDefaults() override;
  // Counts the click (bit 0 is on or off) and tells the drawing.
  void OnClick(const SXPointD& point) override;
  bool IsOn() const override { return (GetTriggerState() & 1) != 0; }
  int32_t GetTriggerState() const override;
  void SetOn(bool on) { SetTriggerState(on ? 1 : 0); }
  void SetTriggerState(int32_t state);
};

class CSXDEditTextActiveZone : public CSXDClicableActiveZone {
  SX_DECLARE_RTTI(CSXDEditTextActiveZone)

 public:
  explicit CSXDEditTextActiveZone(CSXDContextBase* context) : CSXDClicableActiveZone(context) {}
  // Asks the drawing to edit the text with the caret at the point.
  void OnClick(const SXPointD& point) override;
  // The same with the whole text selected.
  void BeginEditAll(const SXPointD& point);

 private:
  void SendTextMessage(const SXPointD& point, bool wholeText);
};
