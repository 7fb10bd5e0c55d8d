#pragma once
// Turns one imported map (a map record tree) into a new page of a document: its topics with
// their texts, notes, links, quick symbols, task values, resources and relations. The page is
// two undo steps: the topics with their data, then their places on the page.

#include <cstdint>
#include <set>

#include "framework/core/SXString.h"
#include "interchange/records/MMan5Records.h"

class CLMDocument;
class CLMBranchManager;
class CLMRelationManager;
class CLPResourceManager;
class CLPAssignmentManager;
class ILMBranch;
class ILMBranchPos;
class ILPProject;
class ILPTask;

class CLMMapRecordConverter {
 public:
  enum Mode : int32_t { kOlderFormat = 0, kMindManager = 1 };

  CLMMapRecordConverter(CLMDocument& document, const MMan5TopicList& map, int32_t mode);
  CLMMapRecordConverter(const CLMMapRecordConverter&) = delete;
  CLMMapRecordConverter& operator=(const CLMMapRecordConverter&) = delete;

  // Builds the page; false (and nothing changed) when the document has no kernel to build in.
  bool Convert();
  ILPProject* GetPage() const { return page_; }

  // The day number of a "dd.mm.yyyy" text at the given time of day; false when it does not
  // match, so that nothing is set from it.
  static bool ParseDate(const std::string& text, double secondsIntoDay, double& dayNumber);
  // A topic text with its runs and alignment as the rich text a task name holds; plain when
  // there is nothing to format.
  static SXString TextToRtf(const MMan5TopicRecord& record);

 private:
  void CreateSubtree(MMan5TopicRecord& record, ILMBranchPos* position);
  ILMBranchPos* AddPosition(ILMBranchPos* parent, const MMan5TopicRecord& record);
  void ApplySubtree(MMan5TopicRecord& record, bool dataPass);
  void ApplyRecord(MMan5TopicRecord& record, bool dataPass);
  void ApplyBranchAttributes(const MMan5TopicRecord& record, ILMBranch& branch);
  void ApplyPosition(const MMan5TopicRecord& record, ILMBranchPos& position);
  void ApplyTaskData(const MMan5TopicRecord& record, ILMBranch& branch);
  void AssignResources(const std::string& text, ILPTask& task);

  CLMDocument& document_;
  const MMan5TopicList& map_;
  int32_t mode_;
  ILPProject* page_ = nullptr;
  CLMBranchManager* branches_ = nullptr;
  CLMRelationManager* relations_ = nullptr;
  CLPResourceManager* resources_ = nullptr;
  CLPAssignmentManager* assignments_ = nullptr;
  std::set<SXString> resourceNames_;
  double pixelsPerMmX_ = 96 * 0.03937007874015748;
  double pixelsPerMmY_ = 96 * 0.03937007874015748;
};
