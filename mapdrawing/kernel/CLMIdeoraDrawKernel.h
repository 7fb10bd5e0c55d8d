#pragma once
// The drawing kernel of a map: the drawing kernel with the map's style attributes in its
// default style and the map's draw manager.

#include "drawing/kernel/CSXDrawKernel.h"

class CSXDStyleManager;
class CLMIdeoraDrawManager;

class CLMIdeoraDrawKernel : public CSXDrawKernel {
 public:
  explicit CLMIdeoraDrawKernel(CSXStateUndoManager* undoManager = nullptr)
      : CSXDrawKernel(undoManager) {}

  // The drawing kernel's own set-up, then attributes 285 to 297 with their defaults, and
  // attribute 7 set to 0.
  void InitializeKernel() override;
  bool RegisterDrawManagerFactory() override;

  CLMIdeoraDrawManager* GetMapDrawManager() const;
  CSXDStyleManager* GetStyles() const { return styles_; }

 private:
  CSXDStyleManager* styles_ = nullptr;
};
