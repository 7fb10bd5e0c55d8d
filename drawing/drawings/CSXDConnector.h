#pragma once
// A connector joins a source and a destination drawing and listens to both, so that it hears
// when either moves, is hidden or deleted; the map's branch lines and relations derive from it.

#include <memory>

#include "drawing/drawings/CSXDDrawing.h"

class CSXDConnectorProp : public CSXDDrawingProp {
 public:
  SXDRef<CSXDDrawing> source;
  SXDRef<CSXDDrawing> destination;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDConnector : public CSXDDrawing {
  SX_DECLARE_RTTI(CSXDConnector)

 public:
  using CSXDDrawing::CSXDDrawing;

  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDConnectorProp>();
  }
  void OnDelete() override;
  void OnStateChanged(int kind) override;
  // The base draws nothing; subclasses supply geometry and painting.
  void DrawContent(ITKGraphics&) override {}

  // Takes over the other's values and ends; id, history and subscriptions stay its own.
  virtual void AssignFrom(CSXDConnector& other);
  virtual void SetEnds(CSXDDrawing* source, CSXDDrawing* destination);
  virtual void SetSource(CSXDDrawing* source);
  virtual void SetDestination(CSXDDrawing* destination);
  virtual CSXDDrawing* GetSource() const;
  virtual CSXDDrawing* GetDestination() const;
  // Tag and both ends, subscribing without unsubscribing anything first.
  void Init(CSXDDrawing* source, CSXDDrawing* destination, int32_t tag);

 protected:
  // A line is heard by its ends (one at least: a topic hears the lines of its sub-topics).
  bool HasLoadedEnds() const override { return true; }
  CSXDObject* GetLoadedEnd(uint8_t end) const override {
    return end == kSourceHeard ? GetSource() : GetDestination();
  }

 private:
  CSXDConnectorProp* EndFields() { return Prop<CSXDConnectorProp>(); }
  const CSXDConnectorProp* EndFields() const { return Prop<CSXDConnectorProp>(); }
};
