/*
 * Checks a format manager through its public calls: the text it makes of numbers, when listeners
 * are called, and the bytes of its stored record. Each test builds its own manager, so settings
 * changed in one do not reach the next. The listener that counts calls serves two tests, one
 * expecting a call for each batch of changes and one expecting none while a record loads.
 */
#include "framework/format/CLLFormatManager.h"

#include <gtest/gtest.h>

#include "tests/framework/kernel/KernelTestObjects.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

struct Counter : CLLFormatManagerListener {
  void OnFormatsChanged(CLLFormatManager&) override { ++calls; }
  int calls = 0;
};

TEST(FormatManagerTest, FormatsNumbersWithSymbolsAndUnits) {
  CLLFormatManager f;
  EXPECT_EQ(f.GetCurrencyPlacement(), 3);
  EXPECT_EQ(f.GetDecimals(), 2);
  EXPECT_EQ(f.FormatCurrency(12.5), u"12.50 $");
  EXPECT_EQ(f.FormatDuration(2.26, 1), u"2.3 h");
  EXPECT_EQ(f.FormatRate(10, 1), u"10.00 $/h");
  EXPECT_EQ(f.FormatPercent(49.6), u"50 %");
  EXPECT_EQ(f.GetUnitSymbol(4, true), u"mo");
  EXPECT_EQ(f.GetUnitSymbol(5, true), u"");
  EXPECT_EQ(f.GetResourceTypeName(true), u"Worker");
  EXPECT_EQ(f.GetResourceTypeName(false), u"Material");
  EXPECT_EQ(f.GetLinkTypeName(2), u"Finish to Start");
  EXPECT_EQ(f.GetLinkTypeName(4), u"");
  const struct {
    int32_t placement;
    int32_t decimals;
    double value;
    const char16_t* text;
  } cases[] = {
      {0, 0, 12.6, u"$13"},   {1, 1, 3.25, u"3.2$"}, {2, 3, -1.5, u"$ -1.500"},
      {3, 2, 0.0, u"0.00 $"}, {7, 2, 1.0, u""},      {3, 99, 1.0, u"1.0000000000 $"},
  };
  // One manager serves all the rows, so both settings are written before formatting. 99 decimals
  // come out as ten digits, and placement 7 gives an empty text.
  for (const auto& c : cases) {
    f.SetCurrencyPlacement(c.placement);
    f.SetDecimals(c.decimals);
    EXPECT_EQ(f.FormatCurrency(c.value), c.text) << c.placement << " " << c.decimals;
  }
}

TEST(FormatManagerTest, ObserversHearOfChangesOnceABatch) {
  CLLFormatManager f;
  Counter c;
  f.AddObserver(&c);
  // 2 is already the default, so nothing changes and no call is due.
  f.SetDecimals(2);
  EXPECT_EQ(c.calls, 0);
  f.SetDecimals(3);
  EXPECT_EQ(c.calls, 1);
  f.BeginUpdate();
  f.SetDecimals(4);
  f.SetCurrencySymbol(u"EUR");
  EXPECT_EQ(c.calls, 1);
  f.EndUpdate();
  EXPECT_EQ(c.calls, 2);
  {
    // Destroyed before the next change; a manager still holding its address would then call a dead
    // object.
    Counter gone;
    f.AddObserver(&gone);
  }
  f.SetCurrencyPlacement(0);
  EXPECT_EQ(c.calls, 3);
}

TEST(FormatManagerTest, TheRecordRoundTripsWithoutNotifying) {
  CLLFormatManager source;
  source.SetCurrencyPlacement(0);
  source.SetDecimals(1);
  source.SetCurrencySymbol(u"");
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { source.Serialize(ar); });
  EXPECT_EQ(bytes, Bytes().i32(0).i32(1).u32(0).data());
  CLLFormatManager target;
  Counter c;
  target.AddObserver(&c);
  ASSERT_TRUE(Load(bytes, [&](CSXArch& ar) { return target.Serialize(ar); }));
  // The target began with "$", so a stored count of 0 must clear the symbol, although ReadWString
  // by itself keeps the old text.
  EXPECT_EQ(target.GetCurrencySymbol(), u"");
  EXPECT_EQ(target.GetDecimals(), 1);
  EXPECT_EQ(c.calls, 0);
  // Decimals from a file are kept within bounds.
  ASSERT_TRUE(Load(Bytes().i32(3).i32(100000).u32(2).utf16(u"$").data(),
                   [&](CSXArch& ar) { return target.Serialize(ar); }));
  EXPECT_EQ(target.GetDecimals(), CLLFormatManager::kMaxDecimals);
  EXPECT_FALSE(Load(Bytes().i32(3).data(), [&](CSXArch& ar) { return target.Serialize(ar); }));
}

}  // namespace
