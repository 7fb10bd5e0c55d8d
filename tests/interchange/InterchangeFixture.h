#pragma once
// Map documents for the exchange-format tests: building topic trees and dumping them as text.

#include <memory>
#include <string>

#include "document/CLMDocument.h"
#include "framework/core/TSXRect.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"

class CSXDDrawManager;

namespace ideora::test {

// A document with the program's managers and no page.
std::unique_ptr<CLMDocument> EmptyDocument();
// A document with one page whose main topic is "Main".
std::unique_ptr<CLMDocument> OnePageDocument();
int32_t PageCount(CLMDocument& doc);
ILMBranchPos* MainTopic(CLMDocument& doc, int32_t page);
// A sub-topic with name, note and stored hyperlink text, in its own kernel change.
ILMBranchPos* Add(CLMDocument& doc, ILMBranchPos* parent, const std::u16string& name,
                  const std::u16string& note = {}, const std::u16string& link = {});
// One line per topic of a page from its main topic: two blanks per level, the plain name, then
// " [note]" with the note's line breaks as "|", then " <link>" with the stored hyperlink.
std::string DumpPage(CLMDocument& doc, int32_t page);
// The content extent a page keeps equals the one counted again from all its drawings, which is
// returned.
SXRectD ExpectKeptExtentAsCounted(CSXDDrawManager& dm);

}  // namespace ideora::test
