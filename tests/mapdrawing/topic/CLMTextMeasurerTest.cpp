#include "mapdrawing/topic/CLMTextMeasurer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "view/text/CSXRichTextService.h"

namespace {

// Sizes that follow from the text and the width alone, and a count of the texts laid out.
class CountingService : public CSXRichTextService {
 public:
  explicit CountingService(int* calls) : calls_(calls) {}
  bool Measure(double& width, double& height, SXStringView text, double wrapAt) override {
    ++*calls_;
    width = static_cast<double>(text.size()) * 7.0 + wrapAt / 1000.0;
    height = 12.0 + static_cast<double>(text.size() % 5) + (text.empty() ? 0 : text.back());
    return true;
  }

 private:
  int* calls_;
};

TSXPoint<double> Expected(const SXString& text, double wrap) {
  return {static_cast<double>(text.size()) * 7.0 + wrap / 1000.0,
          12.0 + static_cast<double>(text.size() % 5) + (text.empty() ? 0 : text.back())};
}

// Texts of every length and kind the measurer packs differently (none, short, longer than a
// quarter of a text block; in bytes or in wide characters), texts that begin with another, hold a
// null, differ in their last character or only above the low byte of one, and many more than the
// table first holds: each is laid out once per width, then answered from memory with its own
// size, until the memory is cleared.
TEST(CLMTextMeasurer, RemembersEachTextAndWidthApart) {
  int calls = 0;
  CLMTextMeasurer measurer;
  measurer.SetService(std::make_unique<CountingService>(&calls));
  std::vector<SXString> texts = {u"", u"a", u"ab", u"abc", u"ab\0c", u"Topic 1", u"Topic 2"};
  texts[4] = SXString(u"ab\0c", 4);
  texts.push_back(SXString(5000, u'x'));
  texts.push_back(SXString(5000, u'x') + u"y");
  texts.push_back(SXString(5000, u'x') + u"\u0179");
  for (const char16_t* text : {u"Gr\u00f6\u00dfe", u"A\u00ff", u"A\u0141", u"\u0141", u"A",
                               u"\u6f22\u5b57 topic", u"{\\rtf1\\ansi Topic}"}) {
    texts.push_back(text);
  }
  for (int i = 0; i < 3000; ++i) texts.push_back(u"Topic " + SXFromUtf8(std::to_string(i * 7)));
  const double widths[] = {227.0, 10000.0};
  for (int pass = 0; pass < 2; ++pass) {
    for (double wrap : widths) {
      for (const SXString& text : texts) {
        TSXPoint<double> size;
        ASSERT_TRUE(measurer.Measure(text, wrap, size));
        ASSERT_EQ(size, Expected(text, wrap)) << SXToUtf8(text) << " " << wrap << " " << pass;
      }
    }
    EXPECT_EQ(calls, static_cast<int>(texts.size() * 2)) << pass;
  }
  EXPECT_EQ(measurer.GetEntryCount(), texts.size() * 2);
  measurer.Clear();
  EXPECT_EQ(measurer.GetEntryCount(), 0u);
  TSXPoint<double> size;
  ASSERT_TRUE(measurer.Measure(texts[5], 227.0, size));
  EXPECT_EQ(calls, static_cast<int>(texts.size() * 2) + 1);
}

// A size taken from a file answers without a layout but never replaces an answer already there;
// measuring anew replaces it.
TEST(CLMTextMeasurer, RememberedSizesAnswerUntilMeasuredAnew) {
  int calls = 0;
  CLMTextMeasurer measurer;
  measurer.SetService(std::make_unique<CountingService>(&calls));
  const SXString stored = u"Stored topic";
  const SXString measured = u"Measured topic";
  TSXPoint<double> size;
  ASSERT_TRUE(measurer.Measure(measured, 227.0, size));
  measurer.Reserve(4);
  measurer.Remember(stored, 227.0, {1.0, 2.0});
  measurer.Remember(measured, 227.0, {3.0, 4.0});
  ASSERT_TRUE(measurer.Measure(stored, 227.0, size));
  EXPECT_EQ(size, (TSXPoint<double>{1.0, 2.0}));
  ASSERT_TRUE(measurer.Measure(measured, 227.0, size));
  EXPECT_EQ(size, Expected(measured, 227.0));
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(measurer.Measure(stored, 300.0, size));
  EXPECT_EQ(size, Expected(stored, 300.0));
  ASSERT_TRUE(measurer.MeasureAnew(stored, 227.0, size));
  ASSERT_TRUE(measurer.Measure(stored, 227.0, size));
  EXPECT_EQ(size, Expected(stored, 227.0));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(measurer.GetEntryCount(), 3u);
}

}  // namespace
