/*
 * Checks the arithmetic and parsing rules behind the format controls with tables of inputs and
 * expected results. Font sizes are held in twips, 20 to the point, while the list of standard
 * sizes is in points. Input that has no valid meaning comes back as an empty optional, except for
 * zoom text, which is always clamped into range.
 */
#include <gtest/gtest.h>

#include "shell/format/LMFormatRules.h"

using namespace lmformat;

TEST(FormatRules, FontSizesStepThroughTheStandardSizes) {
  const struct {
    int32_t twips;
    bool up;
    int32_t result;
  } cases[] = {
      {220, true, 240},     // 11 pt to 12
      {240, true, 280},     // 12 to 14
      {100, true, 120},     // 5 pt, below the table: one point more
      {1430, true, 1440},   // just below 72 pt
      {180, false, 160},    // 9 pt to 8
      {2000, false, 1980},  // 100 pt: one point less
      {1440, false, 960},   // 72 to 48
      {730, false, 720},    // between 36 and 48 to 36
      {730, true, 960},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StepFontSize(c.twips, c.up), c.result) << c.twips << (c.up ? " up" : " down");
  }
  // The limits are exclusive: stepping up needs a size from 0 to below 1440 twips (72 pt),
  // stepping down one above 160 (8 pt).
  EXPECT_TRUE(CanStepFontSizeUp(1439));
  EXPECT_FALSE(CanStepFontSizeUp(1440));
  EXPECT_FALSE(CanStepFontSizeUp(-1));
  EXPECT_TRUE(CanStepFontSizeDown(161));
  EXPECT_FALSE(CanStepFontSizeDown(160));
}

TEST(FormatRules, TheSizeBoxListsTheStepsAndReadsWhatIsTyped) {
  // The box lists the sizes the steps go through, and reads back what it shows.
  const std::vector<int32_t>& sizes = StandardFontSizes();
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int32_t twips = TwipsOfPoints(sizes[i]);
    // The largest size has no successor in the list, so only its text round trip is checked.
    if (i + 1 < sizes.size()) {
      EXPECT_EQ(StepFontSize(twips, true), TwipsOfPoints(sizes[i + 1]));
    }
    EXPECT_EQ(ParseFontSize(FontSizeText(twips)), twips) << sizes[i];
  }
  EXPECT_EQ(StandardFontSizes().front(), 8);
  EXPECT_EQ(StandardFontSizes().back(), 72);
  EXPECT_EQ(StandardFontSizes().size(), 16u);
  // The whole text must be a number: "12pt" is refused, while "1e3" is read as 1000 pt, or 20000
  // twips. 0.04 pt is 0.8 twips and rounds to 1. The upper bound lies between 1638 and 1639 pt.
  const struct {
    const char* text;
    std::optional<int32_t> twips;
  } cases[] = {{"10.5", 210}, {" 14 ", 280}, {"0.04", 1},  {"1638", 32760},
               {"1639", {}},  {"0", {}},     {"-12", {}},  {"abc", {}},
               {"", {}},      {"nan", {}},   {"12pt", {}}, {"1e3", 20000}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseFontSize(QString::fromLatin1(c.text)), c.twips) << c.text;
  EXPECT_EQ(FontSizeText(210), QStringLiteral("10.5"));
  EXPECT_EQ(FontSizeText(240), QStringLiteral("12"));
  EXPECT_EQ(TwipsOfPoints(10.52), 210);
}

// Unlike the font size box, trailing text is tolerated here. Text without a number ends at the
// minimum of 5, and a value too large for 32 bits must end at 400 instead of wrapping round.
TEST(FormatRules, TheZoomBoxReadsTheLeadingNumberAndClamps) {
  const struct {
    const char* text;
    int32_t zoom;
  } cases[] = {{"125%", 125}, {"abc", 5}, {"", 5},      {" 90 %", 90},       {"1000%", 400},
               {"-20", 5},    {"4", 5},   {"400", 400}, {"99999999999", 400}};
  for (const auto& c : cases) {
    EXPECT_EQ(ClampZoom(LeadingNumber(QString::fromLatin1(c.text))), c.zoom) << c.text;
  }
  EXPECT_EQ(ZoomText(5), QStringLiteral("5%"));
}

TEST(FormatRules, NextThemeCyclesWithinTheListAndIdsPastItAreIgnored) {
  // A new map starts at 45000: with three themes the button applies 2, 3, 1, 2.
  int32_t command = 45000;
  std::vector<int32_t> applied;
  for (int i = 0; i < 4; ++i) {
    // Each result is fed back in as the current command: 45000 gives 45001, then 45002, then wraps
    // to 45000.
    command = NextThemeCommand(command, 3);
    // The index counts from 0, so 45001 has index 1 and is recorded as theme 2.
    applied.push_back(*ThemeIndexOfCommand(command, 3) + 1);
  }
  EXPECT_EQ(applied, (std::vector<int32_t>{2, 3, 1, 2}));
  EXPECT_EQ(NextThemeCommand(45000, 1), 45000);
  // With three themes the valid ids are 45000 to 45002; an empty list accepts none.
  EXPECT_FALSE(ThemeIndexOfCommand(45003, 3).has_value());
  EXPECT_FALSE(ThemeIndexOfCommand(45999, 3).has_value());
  EXPECT_FALSE(ThemeIndexOfCommand(45000, 0).has_value());
}

TEST(FormatRules, LineEndPreviewsShowWhatTheirEntriesSet) {
  // Each item's preview shows the ends its command sets: start arrows, end arrows, both ends.
  static constexpr int32_t kBothEndKinds[] = {1, 5, 2, 4};
  // Values 0 to 12 pair with commands 354 to 366, so both tables must end together, at 13 and 367.
  for (int32_t value = 0; value <= 12; ++value) {
    const auto ends = LineEndsOfCommand(354 + value);
    const auto preview = LineEndPreviewOfValue(value);
    // Both optionals are dereferenced below, so a missing one has to stop the test.
    ASSERT_TRUE(ends && preview) << value;
    if (preview->kind == 0) {
      EXPECT_EQ(ends->start + ends->finish, 0);
    } else if (preview->alternate) {
      // For both-end pictures `kind` is a position counted from 1, not the end style: kind 2
      // stands for style 5. The single-end branches compare `kind` directly.
      EXPECT_EQ(ends->start, kBothEndKinds[preview->kind - 1]) << value;
      EXPECT_EQ(ends->finish, ends->start) << value;
    } else if (preview->start) {
      EXPECT_EQ(ends->start, preview->kind) << value;
      EXPECT_EQ(ends->finish, 0) << value;
    } else {
      EXPECT_EQ(ends->finish, preview->kind) << value;
      EXPECT_EQ(ends->start, 0) << value;
    }
  }
  EXPECT_FALSE(LineEndsOfCommand(367));
  EXPECT_FALSE(LineEndPreviewOfValue(13));
}
