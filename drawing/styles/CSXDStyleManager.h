#pragma once
// The style manager: the styles of one drawing kernel in creation order, the single default
// style (the end of every chain) and the single current style.

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/kernel/CSXDObject.h"
#include "drawing/styles/CSXDStyle.h"

class CSXDStyleManagerProp : public CSXDObjectProp {
 public:
  SXDRefList<CSXDStyle> styles;
  SXDRefList<CSXDStyle> second;
  SXDRef<CSXDDefaultStyle> defaultStyle;
  SXDRef<CSXDStyle> currentStyle;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDStyleManager : public CSXDManager {
  SX_DECLARE_RTTI(CSXDStyleManager)

 public:
  using CSXDManager::CSXDManager;

  void Serialize(CSXArch& ar) override;
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDStyleManagerProp>();
  }
  bool OnObjectNotification(CSXBroadcaster*, CSXNotification*) override { return true; }

  void RegisterCreators(SXCreatorMapT<SXDClassID>& creators) override;
  void Reset() override;
  void OnEndLoad() override;
  void AddDependentObjects(SXDependentObjectsT<SXDClassID>& record) override;
  void OnObjectsRead(const std::vector<int32_t>& ids, SXParameterMap parameters) override;

  CSXDStyle* CreateStyle(CSXDStyle* source, bool derive);
  CSXDStyle* CreateStyleFrom(bool fromDefault, bool derive);
  void RemoveStyle(CSXDStyle* style);

  CSXDDefaultStyle* GetDefaultStyle() const;
  CSXDStyle* GetCurrentStyle() const;
  int32_t GetStyleCount() const;
  CSXDStyle* GetStyleAt(int32_t index) const;
  const SXDRefList<CSXDStyle>& GetSecondList() const;

 private:
  CSXDStyleManagerProp* Fields() { return Prop<CSXDStyleManagerProp>(); }
  const CSXDStyleManagerProp* Fields() const { return Prop<CSXDStyleManagerProp>(); }
  // Cuts every cycle of base references a file may hold, at the style that closes it.
  void BreakBaseCycles();
};
