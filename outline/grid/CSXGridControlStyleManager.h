#pragma once
// The style manager of a grid kernel: it registers the style and attribute classes, owns the
// single default and current styles and the styles rows and cells make for themselves.

#include <cstdint>
#include <vector>

#include "outline/grid/CSXGridControlStyle.h"

struct SXGridStyleManagerFields : SXGridObjectFields {
  SXGridRefList<CSXGridControlStyle> styles;
  // Stored and restored; nothing of the grid adds to it.
  SXGridRefList<CSXGridControlStyle> second;
  CSXGridRef<CSXGridControlDefaultStyle> defaultStyle;
  CSXGridRef<CSXGridControlStyle> currentStyle;
  bool Equals(const SXGridStyleManagerFields& o) const;
};

class CSXGridControlStyleManager : public CSXGridControlManager {
  SX_DECLARE_RTTI(CSXGridControlStyleManager)

 public:
  explicit CSXGridControlStyleManager(CSXGridContextBase* context);
  static CSXGridObjectBase* Create(CSXGridContextBase* c) {
    return new CSXGridControlStyleManager(c);
  }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override;
  // Owner id, the style list, the second list, the default and the current style.
  void Serialize(CSXArch& ar) override;

  // Manager hooks: factories, default objects, after-load, dependencies, relinking.
  void GetCreators(SXGridCreatorMap& creators) override;
  void OnRegistered() override;
  void OnEndLoad() override;
  void AddDependentObjects(SXDependentObjectsT<const ClassID*>& record) override;
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override;

  CSXGridControlStyle* CreateStyle();
  // With derive, a style that inherits from `style`; without, a copy of it.
  CSXGridControlStyle* CreateStyleFrom(CSXGridControlStyle* style, bool derive);
  void RemoveStyle(CSXGridControlStyle* style);
  CSXGridControlDefaultStyle* GetDefaultStyle() const;
  CSXGridControlStyle* GetCurrentStyle() const;
  const SXGridRefList<CSXGridControlStyle>& GetStyles() const;

  // Its styles' notifications are handled and go no further.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  void OnDelete() override;

 protected:
  void OnRestored() override;
};
