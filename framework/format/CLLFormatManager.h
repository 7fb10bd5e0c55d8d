#pragma once
// Turns the planning model's numbers into display text: costs with the document's currency
// symbol, durations and rates with unit symbols, percentages, dates and type names. Its three
// settings are file item 60.

#include <cstdint>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/serialize/CSXSerializationManager.h"

class CLLFormatManager;

class CLLFormatManagerListener {
 public:
  CLLFormatManagerListener() = default;
  CLLFormatManagerListener(const CLLFormatManagerListener&) = delete;
  CLLFormatManagerListener& operator=(const CLLFormatManagerListener&) = delete;
  virtual ~CLLFormatManagerListener();
  virtual void OnFormatsChanged(CLLFormatManager& manager) = 0;
  CLLFormatManager* GetFormatManager() const { return manager_; }

 private:
  friend class CLLFormatManager;
  CLLFormatManager* manager_ = nullptr;
};

class ILLFormatManager {
 public:
  virtual ~ILLFormatManager() = default;
  virtual SXString FormatDuration(double value, int32_t unit) const = 0;
  virtual SXString FormatCurrency(double value) const = 0;
  virtual SXString FormatRate(double value, int32_t unit) const = 0;
  virtual SXString FormatPercent(double value) const = 0;
  virtual SXString GetResourceTypeName(bool worker) const = 0;
  virtual SXString GetLinkTypeName(int32_t type) const = 0;
  virtual SXString FormatDate(double dayNumber) const = 0;
};

class CLLFormatManager : public ISXSerializationItem, public ILLFormatManager {
 public:
  static constexpr int32_t kItemId = 60;
  static constexpr int32_t kMaxDecimals = 10;
  enum Placement : int32_t { kBefore = 0, kAfter = 1, kBeforeSpaced = 2, kAfterSpaced = 3 };

  CLLFormatManager();
  ~CLLFormatManager() override;

  bool Serialize(CSXArch& ar) override;
  int32_t GetId() const override { return kItemId; }

  SXString FormatDuration(double value, int32_t unit) const override;
  SXString FormatCurrency(double value) const override;
  SXString FormatRate(double value, int32_t unit) const override;
  SXString FormatPercent(double value) const override;
  SXString GetResourceTypeName(bool worker) const override;
  SXString GetLinkTypeName(int32_t type) const override;
  SXString FormatDate(double dayNumber) const override;

  void AddObserver(CLLFormatManagerListener* observer);
  void RemoveObserver(CLLFormatManagerListener* observer);
  void BeginUpdate();
  void EndUpdate();
  // 0 minutes, 1 hours, 2 days, 3 weeks, 4 months; empty for any other unit.
  SXString GetUnitSymbol(int32_t unit, bool shortForm) const;
  void SetCurrencyPlacement(int32_t placement);
  int32_t GetCurrencyPlacement() const { return placement_; }
  // Clamped to 0..kMaxDecimals.
  void SetDecimals(int32_t decimals);
  int32_t GetDecimals() const { return decimals_; }
  void SetCurrencySymbol(const SXString& symbol);
  const SXString& GetCurrencySymbol() const { return symbol_; }

 private:
  void Notify();

  std::vector<CLLFormatManagerListener*> observers_;
  bool updating_ = false;
  bool changed_ = false;
  SXString long_[5];
  SXString short_[5];
  int32_t placement_ = kAfterSpaced;
  int32_t decimals_ = 2;
  SXString symbol_;
};

// Registers the format manager's texts with the string manager (once) and answers the keyed id
// of each, in the order of the keys.
const std::vector<int32_t>& GetFormatManagerTextIds();
