#pragma once
// A map document for tests, with helpers to reach its pages and topics and a canonical dump
// of its state to compare before and after a load.

#include <memory>
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"

namespace ideora::test {

std::unique_ptr<CLMDocument> NewDocument();
std::vector<CLPProject*> Pages(CLMDocument& doc);
CLMBranchManager& Branches(CLMDocument& doc);
ILMBranchPos* Central(CLMDocument& doc, CLPProject* page);
// A sub-topic in its own kernel change.
ILMBranchPos* AddTopic(CLMDocument& doc, ILMBranchPos* parent, const SXString& name);
// Pages, topics (name, position, link, note) and properties as text, ids left out.
std::string Dump(CLMDocument& doc);
// Every item's payload as the file would hold it.
std::vector<uint8_t> ItemBytes(ISXSerializationItem& item);

}  // namespace ideora::test
