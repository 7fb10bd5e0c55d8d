/*
 * Pins the numbers and wording of the texts registered at startup, and the clipboard format ids of
 * the map. Texts are reached in two ways: by fixed id, or by a key whose number follows from the
 * order of registration. The number checks therefore depend on static initialisation having run in
 * the expected sequence.
 */
#include "document/startup/LMStartupTexts.h"

#include <gtest/gtest.h>

#include "framework/format/CLLFormatManager.h"
#include "framework/strings/CSXStringManager.h"

namespace {

TEST(LMStartupTexts, FixedIds) {
  const struct {
    int32_t id;
    const char16_t* text;
  } cases[] = {
      {6, u"No Arrows"},    {7, u"No Fill"},       {9, u"Automatic"},      {18, u"Custom image"},
      {25, u"No Line"},     {32, u"Angle"},        {30, u"Sheared Elbow"}, {31, u"Rounded Elbow"},
      {83, u"Oval ballon"}, {86, u"Cloudy"},       {450, u"Idea!"},        {467, u"Go"},
      {474, u"Hight risk"}, {480, u"Costs a lot"}, {481, u"Costs a lot"},  {518, u"OK"},
      {531, u"Task start"}, {539, u"Task done"},   {540, u"One"},          {549, u"Zero"}};
  for (const auto& c : cases) EXPECT_EQ(SXLoadText(c.id), c.text) << c.id;
  // Ids in a gap or past the end give a null pointer, not an empty string, so callers of GetText
  // have to tell the two apart.
  EXPECT_EQ(GetStringManager()->GetText(8), nullptr);
  EXPECT_EQ(GetStringManager()->GetText(550), nullptr);
}

TEST(LMStartupTexts, KeysAreNumberedInRegistrationOrder) {
  // Static initialisation registered the keys before anything else in this program.
  EXPECT_EQ(LMTextNumber(ELMText::kStartDate), 1);
  EXPECT_EQ(LMTextNumber(ELMText::kFileFormat13), 32);
  // The format manager's keys take 33 to 49, directly after the 32 startup keys, and the default
  // topic names go on from 50. A key added earlier in the sequence shifts all the later numbers.
  EXPECT_EQ(GetFormatManagerTextIds().front(), 33);
  EXPECT_EQ(GetFormatManagerTextIds().back(), 49);
  EXPECT_EQ(LMTextNumber(ELMText::kMainIdeaDefault), 50);
  EXPECT_EQ(LMTextNumber(ELMText::kCalloutDefault), 54);
  EXPECT_EQ(SXLoadKeyedText(50), u"Main Idea");
  EXPECT_EQ(LMText(ELMText::kDuration), u"Duration, ");
  EXPECT_EQ(LMText(ELMText::kMainFrame), u"Quorvane IDEORA 5");
  EXPECT_EQ(LMText(ELMText::kErrDirPathNotFound), u"Path wasn't fount. Make sure it's correct.");
  // The link questions are two lines joined by a line feed alone.
  EXPECT_EQ(LMText(ELMText::kLinkToFolderInvalid),
            u"The link to folder was not found.\nDo you want to create new link?");
  EXPECT_STREQ(LMTextKey(ELMText::kFileFormat11), "IDS_FILE_FORMAT11");
  EXPECT_STREQ(LMTextKey(ELMText::kFileFormat9), "IDS_FILE_FORMAT9");
  // Registering again changes no number.
  LMRegisterStartupTexts();
  EXPECT_EQ(LMTextNumber(ELMText::kMainIdeaDefault), 50);
}

}  // namespace

#include "document/startup/LMStartup.h"
#include "view/platform/CSXClipboard.h"

namespace {

TEST(LMStartup, ClipboardFormatsOfTheMap) {
  CSXClpBrdFormatManager* formats = GetClipboardFormatManager();
  const int32_t branch = LMClipboardFormat(ELMClipboardFormat::kBranch);
  // Zero is not a valid id here. The map's own format is offered under a MIME type made from its
  // name, while text, image and rich text reuse the ids the manager already has.
  ASSERT_NE(branch, 0);
  EXPECT_EQ(formats->GetNativeFormats(branch).value(0),
            CSXClpBrdFormatManager::MimeTypeForName(u"CBF_LM_BRANCH"));
  EXPECT_NE(LMClipboardFormat(ELMClipboardFormat::kQSymbol), branch);
  EXPECT_EQ(LMClipboardFormat(ELMClipboardFormat::kText), formats->GetTextId());
  EXPECT_EQ(LMClipboardFormat(ELMClipboardFormat::kImage), formats->GetImageId());
  EXPECT_EQ(LMClipboardFormat(ELMClipboardFormat::kRichText), formats->GetRichTextId());
}

}  // namespace
