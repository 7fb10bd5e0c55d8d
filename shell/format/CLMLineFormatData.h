#pragma once
// The values of the Line & Fill settings that the Format toolbar's colour, weight, style, end
// and pattern entries change: colours as 0x00BBGGRR with alpha on top, the rest as indexes.
// Every change is told to the listener (the Line & Fill pane, when it shows them).

#include <cstdint>
#include <functional>

struct LMLineFormatValues {
  uint32_t lineColor = 0xFF000000;
  uint32_t fillColor = 0xFFFFFFFF;
  int32_t lineWeight = 0;
  int32_t lineStyle = 1;
  int32_t fillPattern = 1;
  int32_t startEnd = 0;
  int32_t finishEnd = 0;
  bool operator==(const LMLineFormatValues&) const = default;
};

class CLMLineFormatData {
 public:
  const LMLineFormatValues& Values() const { return values_; }
  // A picked colour replaces the low 24 bits; the alpha byte stays.
  void SetLineColor(uint32_t rgb);
  void SetFillColor(uint32_t rgb);
  void SetLineWeight(int32_t index);
  void SetLineStyle(int32_t index);
  void SetFillPattern(int32_t index);
  void SetLineEnds(int32_t start, int32_t finish);

  std::function<void(const LMLineFormatValues&)> onChanged;
  // Set by the Line & Fill pane while it shows: writes its controls into the values.
  std::function<void()> applyPane;

 private:
  void Changed();
  LMLineFormatValues values_;
};

// Singleton of the application: the data of the Line & Fill dialog controller.
CLMLineFormatData& GetLineFormatData();
