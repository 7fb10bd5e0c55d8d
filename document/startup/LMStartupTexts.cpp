/*
 * Holds the map side's fixed user-interface texts in static tables and hands them to the string
 * manager once. Texts with a fixed id are registered under that id, while keyed texts get a
 * running number that is kept in the array behind Numbers(). Callers pass an ELMText, which is the
 * index into both the keyed table and that array. The order of registration is part of the result,
 * since the running numbers depend on it.
 */
#include "document/startup/LMStartupTexts.h"

#include <array>
#include <iterator>

#include "framework/format/CLLFormatManager.h"
#include "framework/strings/CSXStringManager.h"

namespace {

// A text whose id is chosen here and not by the string manager, so a new id has to stay clear of
// those in use; the quick-symbol names take 450 to 549.
struct FixedText {
  int32_t id;
  const char16_t* text;
};

// The string manager keeps these pointers, so they are static.
constexpr FixedText kFixedTexts[] = {
    {6, u"No Arrows"},
    {7, u"No Fill"},
    {9, u"Automatic"},
    {10, u"None"},
    {11, u"Line"},
    {12, u"Rectangle"},
    {13, u"Rounded rectangle"},
    {14, u"Hexagon"},
    {15, u"Octagon"},
    {16, u"Circle"},
    {17, u"Oval"},
    {18, u"Custom image"},
    {25, u"No Line"},
    {26, u"Straight"},
    {27, u"Arc"},
    {28, u"Curve"},
    {29, u"Elbow"},
    // Line kinds 5 and 6 are named by their look: 5 cuts the corner, 6 rounds it.
    {30, u"Sheared Elbow"},
    {31, u"Rounded Elbow"},
    {32, u"Angle"},
    {80, u"Callout line"},
    {81, u"Rectangle balloon"},
    {82, u"Rounded balloon"},
    {83, u"Oval ballon"},
    {84, u"Thought bubble"},
    {85, u"Highlight"},
    {86, u"Cloudy"},
};

// Indexed by quick-symbol number, so entries cannot be moved or inserted freely: 5 is "Happy" and
// 81 is "Task start", and the group tables of the symbol library use the same numbers.
constexpr const char16_t* kSymbolNames[kLMSymbolCount] = {
    u"Idea!",
    u"Time limited",
    u"On - hold",
    u"Completed",
    u"Cancel",
    u"Happy",
    u"Neutral",
    u"Sad",
    u"Unhappy",
    u"Furious",
    u"High priority",
    u"Normal priority",
    u"Low priority",
    u"Reference",
    u"Both ways",
    u"Risk",
    u"Progress",
    u"Go",
    u"Careful",
    u"Possibility",
    u"Caution",
    u"For discussion",
    u"Important",
    u"Not sure",
    u"Hight risk",
    u"Danger",
    u"Key",
    u"Information",
    u"Stop",
    u"No way!",
    u"Costs a lot",
    u"Costs a lot",
    u"Black Marker",
    u"Blue Marker",
    u"Green Marker",
    u"Purple Marker",
    u"Orange Marker",
    u"Red Marker",
    u"Yellow Marker",
    u"Return",
    u"Lock",
    u"Unlock",
    u"Remember",
    u"Open",
    u"Note",
    u"Organizer",
    u"Deliver",
    u"Investigate",
    u"Brainstorm",
    u"Read this",
    u"Look",
    u"Tell everyone",
    u"Takes time",
    u"Attention",
    u"Notice",
    u"Emergency",
    u"Have a break",
    u"Address",
    u"Write letter",
    u"Search Internet",
    u"Contact",
    u"Mailbox",
    u"Meeting",
    u"Fax",
    u"Mobile",
    u"Call",
    u"Thumb Up",
    u"Thumb Down",
    u"OK",
    u"Resource",
    u"Client",
    u"More information",
    u"Disconnect",
    u"Photo",
    u"Date",
    u"Decision",
    u"Regulate",
    u"Love it",
    u"To be on foot",
    u"Prospect",
    u"Think over",
    u"Task start",
    u"Complete (%): 10%",
    u"Quarter done",
    u"Complete (%): 35%",
    u"Half done",
    u"Complete (%): 65%",
    u"Three quarters done",
    u"Complete (%): 90%",
    u"Task done",
    u"One",
    u"Two",
    u"Three",
    u"Four",
    u"Five",
    u"Six",
    u"Seven",
    u"Eight",
    u"Nine",
    u"Zero",
};

// A text registered under a string key, for which the string manager answers with a number.
struct KeyedText {
  const char* key;
  const char16_t* text;
};

// Entries stand in the order of ELMText, whose values index this table. The size is fixed at
// kCount, so a forgotten entry would still compile and leave null pointers at the end.
constexpr KeyedText kKeyedTexts[static_cast<size_t>(ELMText::kCount)] = {
    {"LM_START_DATE", u"Start Date: "},
    {"LM_DUE_DATE", u"Due Date: "},
    {"LM_DURATION", u"Duration, "},
    {"LM_COMPLETE", u"Complete, %: "},
    {"LM_RESOURCES", u"Resources: "},
    {"LM_HL_TYPE_URL", u"URL: "},
    {"LM_HL_TYPE_TOPICID", u"Topic: "},
    {"LM_HL_TYPE_FILE", u"File: "},
    {"LM_HL_TYPE_FOLDER", u"Folder: "},
    {"LM_HL_TYPE_EMAIL", u"Mail To: "},
    {"IDS_ERR_DIR_EXIST_REPLACE_DATA",
     u"This directory is exist. It's content would replaced. Are you sure want continue?"},
    {"IDS_ERR_DIR_PATH_NOT_FOUND", u"Path wasn't fount. Make sure it's correct."},
    {"IDS_IPOD_EXPORT_OUTLINE_CAPTION", u"Export Outline to iPod"},
    {"IDS_IPOD_EXPORT_OUTLINE_RES_GOOD", u"Outline export to iPod success"},
    {"IDS_IPOD_EXPORT_OUTLINE_RES_BAD", u"Outline export to iPod unsuccess"},
    {"IDS_IPOD_EXPORT_NOTES_CAPTION", u"Export Text Notes to iPod"},
    {"IDS_IPOD_EXPORT_NOTES_RES_GOOD", u"Export notes to iPod success"},
    {"IDS_IPOD_EXPORT_NOTES_RES_BAD", u"Export notes to iPod unsuccess"},
    {"IDS_IPOD_ERR_WASNT_FIND", u"iPod wasn't found."},
    {"IDS_IPOD_EXPORT_MAP_SYNC_MES_1", u"Map success exported to pictures in folder"},
    {"IDS_LINK_TO_TASK_INVALID",
     u"The link to topic was not found.\nDo you want to create new link?"},
    {"IDS_LINK_TO_FILE_INVALID",
     u"The link to file was not found.\nDo you want to create new link?"},
    {"IDS_LINK_TO_FOLDER_INVALID",
     u"The link to folder was not found.\nDo you want to create new link?"},
    {"IDS_LINK_INVALID", u"The target was not found."},
    {"IDR_MAINFRAME", u"Quorvane IDEORA 5"},
    {"IDS_PRINT_TEXT_NOTES_NOT_FOUND", u"Text Notes were not found in the document"},
    {"IDS_FILE_FORMAT7", u"xml"},
    {"IDS_FILE_FORMAT8", u"txt"},
    {"IDS_FILE_FORMAT9", u"rtf"},
    {"IDS_FILE_FORMAT11", u"pdf"},
    {"IDS_FILE_FORMAT12", u"ppt"},
    {"IDS_FILE_FORMAT13", u"opml"},
    {"LM_MAIN_IDEA_DEFAULT_TEXT", u"Main Idea"},
    {"LM_MAIN_TOPIC_DEFAULT_TEXT", u"Main Topic"},
    {"LM_SUBTOPIC_DEFAULT_TEXT", u"Subtopic"},
    {"LM_FLOATING_TOPIC_DEFAULT_TEXT", u"Floating Topic"},
    {"LM_CALLOUT_DEFAULT_TEXT", u"Callout"},
};

// A static inside a function, so the array exists whenever the registration runs, even if a static
// initialiser of another source file gets here before this file's own.
std::array<int32_t, static_cast<size_t>(ELMText::kCount)>& Numbers() {
  static std::array<int32_t, static_cast<size_t>(ELMText::kCount)> numbers{};
  return numbers;
}

// Registered during static initialisation, as the program always did before it ran.
[[maybe_unused]] const bool kRegisteredAtStartup = (LMRegisterStartupTexts(), true);

}  // namespace

void LMRegisterStartupTexts() {
  static bool done = false;
  if (done) return;
  done = true;
  ISXStringManager* strings = GetStringManager();
  for (const FixedText& t : kFixedTexts) strings->RegisterText(t.id, t.text);
  for (int32_t n = 0; n < kLMSymbolCount; ++n) {
    // Symbol 0 gets id 450 and the last one, 99, gets 549.
    strings->RegisterText(kLMSymbolNameBase + n, kSymbolNames[n]);
  }
  // The keyed texts go in two runs around those of the number-format manager: 32 here, then its
  // seventeen, then the five default topic texts. With no key registered earlier, "Start Date: "
  // gets number 1 and "Main Idea" gets 50.
  const auto firstDefault = static_cast<size_t>(ELMText::kMainIdeaDefault);
  for (size_t i = 0; i < firstDefault; ++i) {
    Numbers()[i] = strings->RegisterKeyedText(kKeyedTexts[i].key, kKeyedTexts[i].text);
  }
  // Called only for its effect of registering the format manager's texts at this point. Without it
  // the default topic texts would follow directly and "Main Idea" would get 33.
  GetFormatManagerTextIds();
  for (size_t i = firstDefault; i < std::size(kKeyedTexts); ++i) {
    Numbers()[i] = strings->RegisterKeyedText(kKeyedTexts[i].key, kKeyedTexts[i].text);
  }
}

// Registers first, since code in another static initialiser may ask before this file's own has
// run. The index is not checked, so the value must be below kCount.
int32_t LMTextNumber(ELMText text) {
  LMRegisterStartupTexts();
  return Numbers()[static_cast<size_t>(text)];
}

SXString LMText(ELMText text) {
  return SXLoadKeyedText(LMTextNumber(text));
}

// Reads the constant table alone and so needs no registration first.
const char* LMTextKey(ELMText text) {
  return kKeyedTexts[static_cast<size_t>(text)].key;
}
