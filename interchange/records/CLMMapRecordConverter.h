#pragma once
// Turns one imported map (a map record tree) into a new page of a document: its topics with
// their texts, notes, links, quick symbols, task values, resources, pictures and relations, and
// the look of their drawings (colours, shapes, lines, margins, relation arrows and dashes). The
// page is two undo steps: the topics with their data, then their places and looks on the page.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"
#include "interchange/records/MMan5Records.h"
#include "view/graphics/TKColor.h"

class CLMDocument;
class CSXKernel;
class CSXDContext;
class CLMIdeoraViewController;
class CLMTopicDrawing;
class CSXDStyle;
class ILMRelation;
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
  // For a caller that drops the records after the conversion: the converter drops the top
  // records' sub-topics, relations and page topics itself once it has read them for the last
  // time, before the page is arranged (a tree the page build lays out: before its drawings
  // are made), so that the page reuses their memory instead of growing the heap. Off unless
  // asked for.
  void SetDropRecords(bool drop) { dropRecords_ = drop; }
  // For how many topics the first step gives texts, notes and task values in one change at most
  // (at least 1). The events of a change wait, each in a block of its own, until the change
  // closes: a large map's would take more memory than its topics. In changes of a few thousand
  // topics (still one undo step), the next change reuses the memory of the events of the last.
  static constexpr size_t kTopicsPerChange = 4096;
  void SetTopicsPerChange(size_t count) { topicsPerChange_ = count > 0 ? count : 1; }
  ILPProject* GetPage() const { return page_; }
  // The central topic's sub-topics made as one page build (no event per topic, the page
  // brought up to date once at its end) or, off, one by one. Both make the same page; on unless
  // turned off.
  void SetPageBuild(bool on) { pageBuild_ = on; }
  // The page's level styles start as the map's look of each kind of topic. On: a topic holds
  // in a style of its own only the values its level does not give. Off: every topic holds
  // every value of its look itself. Both show the same values; on unless turned off.
  void SetShareLevelStyles(bool on) { shareLevelStyles_ = on; }
  // As an opening, a map whose records leave nothing that moves or resizes a topic after the
  // central topic's tree is built (see LaidOutByBuild) is laid out by that build, before its
  // drawings are made; off, it is laid out after the looks as any other. Both make the same
  // page; on unless turned off.
  void SetLayOutByBuild(bool on) { layOutByBuild_ = on; }

  // One value of a topic's look as a style attribute of its drawing.
  struct LookValue {
    enum class Kind { kLong, kDouble, kColour, kRect };
    int32_t id = 0;
    Kind kind = Kind::kLong;
    int32_t number = 0;
    double real = 0.0;
    TK_COLOR colour{};
    TSXRect<double> rect{};
  };

  // A line kind of the older format as the kind of the lines to the sub-topics and the factor
  // of their width: kinds 8 to 13 are thicker straight (8-10) and curved (11-13) lines.
  static std::pair<int32_t, double> SplitImportLineKind(int32_t kind);
  // The day number of a "dd.mm.yyyy" text at the given time of day; false when it does not
  // match, so that nothing is set from it.
  static bool ParseDate(const std::string& text, double secondsIntoDay, double& dayNumber);
  // A topic text with its runs and alignment as the rich text a task name holds; plain when
  // there is nothing to format.
  static SXString TextToRtf(const MMan5TopicRecord& record);

 private:
  // The central topic's sub-topics (but callouts) with their texts, in one page build.
  void BuildCentralSubtree(MMan5TopicRecord& central);
  // Sub-topics one by one, each brought up to date as it is added; callouts are gathered for
  // later.
  void CreateTopicsNow(MMan5TopicRecord& record, ILMBranchPos* position);
  ILMBranchPos* AddPosition(ILMBranchPos* parent, const MMan5TopicRecord& record);
  ILMBranchPos* AddCallout(ILMBranchPos* parent);
  void DropRecords();
  // The sub-topics of the floating topics, placed as the map places each added sub-topic.
  void PlaceFloatingSubtopics();
  void MakePageView();
  // Whether nothing the import gives the central topic's tree after its page build (task values,
  // pictures, symbols, distances, positions, looks of their own, relations, callouts, other
  // top-level topics) changes where its topics are laid out: the build then lays the tree out
  // before the drawings are made, so that they are made where they end instead of being moved
  // there. Asked before the build ends, with the level looks given.
  bool LaidOutByBuild(MMan5TopicRecord& central, CLMIdeoraViewController& view);
  // Remembers what the layout read of the central topic's tree that the import may change yet.
  // `built`: the branches of the tree's topics, the central topic's first.
  void NoteLaidOut(const std::vector<const ILMBranch*>& built);
  // Whether all is as NoteLaidOut saw it: laid out again, the tree would stay as it stands.
  bool StillAsLaidOut(int32_t arrangement, int32_t ordering) const;
  // Closes the open change and opens the next.
  void NextChange();

  void ApplySubtree(MMan5TopicRecord& record, bool dataPass);
  // `built`: the page build made the topic and gave it its texts.
  void ApplyRecord(MMan5TopicRecord& record, bool dataPass, bool built);
  void ApplyBranchAttributes(const MMan5TopicRecord& record, ILMBranch& branch);
  void ApplyPosition(const MMan5TopicRecord& record, ILMBranchPos& position);
  // Name, note and link.
  void ApplyTexts(const MMan5TopicRecord& record, ILMBranch& branch);
  // Dates, duration, completion and resources.
  void ApplyTaskData(const MMan5TopicRecord& record, ILMBranch& branch);
  void AssignResources(const std::string& text, ILPTask& task);
  void ApplyPicture(const MMan5TopicRecord& record, ILMBranch& branch);
  // The drawing pass: the look of the record's topic drawing and of its relations' drawings.
  // `drawnInBuild`: the page build drew the topic, with its level's style.
  void ApplyTopicAppearance(const MMan5TopicRecord& record, CLMIdeoraViewController& view,
                            bool drawnInBuild);
  // The values the record gives a topic's drawing, in the order they are set, in place of what
  // `look` held: a look asked of every topic reuses one list. What it reads of the record is
  // listed in SameLookInputs too.
  void LookOf(const MMan5TopicRecord& record, std::vector<LookValue>& look) const;
  // Which of the look's values the shared style gives already (see Gives), answered from the
  // last look met with that style when it is the same: most topics of a map look alike.
  const std::vector<bool>& GivenBy(CSXDStyle& shared, const std::vector<LookValue>& look);
  // The page's level styles take the map's look of each kind of topic. Given before the page
  // build draws its topics, each value written into an attribute made for it is listed in
  // `early`.
  void ApplyLevelDefaults(CLMIdeoraViewController& view,
                          std::vector<std::pair<CSXDStyle*, LookValue>>* early);
  // The values listed early are written again into attributes made anew: the page build's
  // drawings came after the early ones.
  void RenewLevelLooks();
  void ApplyRelationAppearance(const MMan5RelationEntry& entry, ILMRelation& relation,
                               CLMIdeoraViewController& view);
  // A new own style for the topic, derived from its level's so that what the import leaves
  // unset keeps following the level; the drawing takes it with GiveOwnStyle once it is filled.
  CSXDStyle* NewOwnStyleFor(CLMTopicDrawing& drawing, CLMIdeoraViewController& view);
  void GiveOwnStyle(CLMTopicDrawing& drawing, CSXDStyle& own, ILMBranchPos& position,
                    CLMIdeoraViewController& view);

  CLMDocument& document_;
  const MMan5TopicList& map_;
  int32_t mode_;
  ILPProject* page_ = nullptr;
  CLMBranchManager* branches_ = nullptr;
  CLMRelationManager* relations_ = nullptr;
  CLPResourceManager* resources_ = nullptr;
  CLPAssignmentManager* assignments_ = nullptr;
  std::set<SXString> resourceNames_;
  std::vector<MMan5TopicRecord*> callouts_;
  // The relations made, with the entries whose look their drawings take.
  std::vector<std::pair<const MMan5RelationEntry*, ILMRelation*>> madeRelations_;
  bool dropRecords_ = false;
  CSXKernel* kernel_ = nullptr;
  size_t madeInChange_ = 0;
  size_t topicsPerChange_ = kTopicsPerChange;
  bool pageViewMade_ = false;
  // The import is the document's one step (an opening): the page's draw batch is held from its
  // view's making to the import's end (heldDrawings_), so that the page is measured once.
  bool holdDrawings_ = false;
  CSXDContext* heldDrawings_ = nullptr;
  // The lines the import lays once, at its end, while Convert runs (an opening).
  struct SLaidOnce;
  SLaidOnce* laidOnce_ = nullptr;
  bool pageBuild_ = true;
  bool builtAtOnce_ = false;
  bool shareLevelStyles_ = true;
  bool layOutByBuild_ = true;
  // The map's look of a level differs from the page's: topics laid out before it was given are
  // laid out again.
  bool levelsRestyled_ = false;
  // The level looks given before the page build drew its topics, in the order written.
  std::vector<std::pair<CSXDStyle*, LookValue>> earlyLevelLooks_;
  // For each shared style, the last look asked about and which of its values the style gives.
  // The shared styles stay as they are while the topics are given their looks.
  struct SGivenLook {
    const CSXDStyle* shared = nullptr;
    std::vector<LookValue> look;
    std::vector<bool> given;
  };
  std::vector<SGivenLook> givenLooks_;
  // The look of the topic at hand, while the topics are gone through one by one.
  std::vector<LookValue> look_;
  // The size of the topic as the model holds it.
  static std::pair<double, double> SizeOf(const ILMBranch& branch);
  // The topics of the central topic's tree with the sizes the page build laid them out with;
  // empty when the build did not lay it out.
  struct SLaidOutTopic {
    const ILMBranch* branch = nullptr;
    std::pair<double, double> size;
  };
  std::vector<SLaidOutTopic> laidOut_;
  int32_t laidOutSide_ = 0;
  int32_t laidOutOrdering_ = 0;
  double pixelsPerMmX_ = 96 * 0.03937007874015748;
  double pixelsPerMmY_ = 96 * 0.03937007874015748;
};
